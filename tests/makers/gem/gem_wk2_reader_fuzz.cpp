// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a WK2/3 file: its block walk and the tracks of one part read as the
// destination loader reads them; one input in 64 is loaded whole and written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_gem_wk2_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::BuildEmptyGemTemplate(qv::kGemWk2Model);
    qv::SoundList = {"001 001 Piano", "113 002 Kit"};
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
    qv::Fake().feedback.pointerHistory.clear();
    qv::DestinationModel = qv::kGemWk2Model;
    qv::SourceModel = qv::kGemWk2Model;
    qv::TemplateLoad = 0;
    const std::vector<std::uint8_t> image(data, data + size);
    if ((size & 63) == 0) {
        if (qv::LoadGemImages(image, image, "/fuzz/FUZZ.U01")) {
            qv::SaveBuffer.assign(0x20001, 0);
            qv::StoreGemStyleSettings(qv::kGemWk2Model);
            qv::WriteWk2StyleFile();
        }
        return 0;
    }
    qv::WorkBuffer = image;
    qv::FileSize = static_cast<std::int32_t>(size);
    qv::ScanWk2Blocks();
    const std::uint8_t part = static_cast<std::uint8_t>((size / 64) % 16);
    const std::int32_t length = qv::GetWk2PartLength(part);
    for (std::uint8_t v = 0; v < 3; ++v) {
        const std::int32_t offset = qv::GetWk2BlockOffset(part, v);
        if (offset < 0) continue;
        for (std::uint8_t t = 0; t < 5; ++t) qv::ReadWk2BlockEvents(offset, t, part, v, length, qv::BarTicks);
    }
    return 0;
}
