// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a panel memory file: its first byte picks the file's model, its length the
// destination and whether it is read as a .LSW, a .PMT or a template; the image of each
// destination is kept from one input to the next, as it is between two loads of the program.
// The same bytes are then read as a sound memory of a KN800, KN1000 or KN2000.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/technics_state.h"

namespace {

constexpr std::uint8_t kDestinations[] = {1, 2, 3, 5};

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_technics_panel_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::PanelMemoryImage.assign(qv::kKnPanelImageLast + 1, 0);
    qv::SongHeaderMemory.assign(qv::kKnSongHeaderLast + 1, 0);
    qv::SoundMemoryBuffer.assign(qv::kKnSoundMemoryLast + 1, 0);
    qv::StyleSlotNames.assign(1, "FUZZ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size > 200000) return 0;
    qv::Fake().dialogs.messages.clear();
    qv::CurrentFileName = "/fuzz/01FUZZ.LSW";
    qv::DestinationModel = kDestinations[size & 3];
    qv::FileModel = size == 0 ? qv::kKn5000 : static_cast<std::uint8_t>(data[0] % 6);
    qv::KnMkbFile = (size & 4) != 0;
    qv::TemplateLoad = (size & 24) == 24 ? qv::kTrue : qv::kFalse;
    if (qv::TemplateLoad != 0) qv::FileModel = qv::DestinationModel;
    qv::KnPanelCount = 24;
    qv::KnPmtLoaded = (size & 32) != 0 ? qv::kTrue : qv::kFalse;
    qv::KnPanelMode4 = (size & 64) != 0 ? qv::kTrue : qv::kFalse;
    qv::FileBuffer.assign(data, data + size);
    qv::FileBuffer.resize(size + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(size);
    qv::LoadPanelMemory((size & 8) != 0 && qv::TemplateLoad == 0 ? ".PMT" : ".LSW");
    qv::TemplateLoad = qv::kFalse;

    // The same bytes as a sound memory of an older model, raised to the destination.
    qv::SourceModel = size < 2 ? qv::kKn2000 : static_cast<std::uint8_t>(data[1] % 3);
    qv::FileModel = qv::SourceModel;
    qv::SetKnDestinationLimits(qv::DestinationModel);
    qv::LoadSoundMemory();

    // The same bytes as one record of each layout, converted on.
    std::vector<std::uint8_t> record(data, data + (size < 1200 ? size : 1200));
    record.resize(1200, 0);
    std::vector<std::uint8_t> out(1200, 0);
    std::uint8_t stride = (size & 1) != 0 ? 32 : 24;
    std::int32_t s = 0;
    qv::ConvertKn2000PanelToKn3000(record, s, out, 0, stride);
    qv::ConvertKn3000PanelToKn5000(out, 0, record, 0, stride);
    qv::ConvertKn5000PanelToKn3000(record, 0, out, 0, stride);
    qv::ConvertKn3000PanelToKn2000(out, 0, record, 0, stride);
    qv::ConvertKn2000PanelToKn1000(record, out, -1);
    qv::AdaptKn1500ParamBlock(record, static_cast<std::int32_t>(size % 1200));
    return 0;
}
