// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a GEM WS file: every part of its first listed style read into the import
// buffer, and the tracks of the main part mapped to GS. Inputs long enough to hold the
// global area are read as a file of the whole memory when bit 0 of byte 3 is set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/gem/gem.h"
#include "makers/gem/ws.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_ws_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::DestinationModel = 33;
    qv::TmpHeaders.Dim(qv::kWsParts, 3 * qv::ImpTrackStride);
    qv::ClearTmpData();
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
    qv::SourceModel = qv::kGemWsModel;
    const std::vector<std::uint8_t> image(data, data + size);
    const bool whole = size > 3 && (data[3] & 1) != 0 && size > static_cast<std::size_t>(qv::kWsAllStyleBase);
    if (!qv::ImportWsImage(image, whole ? qv::kWsAllStyleBase : qv::kWsSeqStyleBase)) return 0;
    // The mapped tracks replace the ones of the input before.
    for (std::uint8_t g = 0; g < 3; ++g)
        for (std::uint8_t t = 0; t < qv::ImpTracksPerChord; ++t) {
            if (t == 0) qv::MapWsDrumsToGs(qv::ImpEvents, 3, g, t);
            else qv::MapWsSoundsToGs(qv::ImpEvents, 3, g, t);
        }
    return 0;
}
