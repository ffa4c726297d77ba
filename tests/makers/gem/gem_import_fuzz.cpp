// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a WK style read as the source of a conversion: byte 0 even, the rest is a
// WK2/3 file; odd, bytes 1-2 give the length of the HEADER.HDR that follows, then BANK.BNK.
// The drum and one sound track of the first part then go through the WK-to-GS maps.
#include <algorithm>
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
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_gem_import_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::DestinationModel = 33;
    qv::WkToGsPrgs = {1, 1, 0, 0, 255, 0, 0, 0};
    qv::TmpHeaders.Dim(16, 30);
    qv::ClearTmpData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size < 3 || size > 200000) return 0;
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    bool read = false;
    if ((data[0] & 1) == 0) {
        const std::vector<std::uint8_t> image(data + 1, data + size);
        qv::SourceModel = qv::kGemWk2Model;
        read = qv::ImportGemImages(qv::kGemWk2Model, image, image);
    } else {
        const std::size_t split = std::min<std::size_t>(size - 3, static_cast<std::size_t>(data[1] << 8 | data[2]));
        const std::vector<std::uint8_t> header(data + 3, data + 3 + split);
        const std::vector<std::uint8_t> bank(data + 3 + split, data + size);
        const std::uint8_t model = static_cast<std::uint8_t>(qv::kGemWk4Model + (data[0] >> 1) % 3);
        qv::SourceModel = model;
        read = qv::ImportGemImages(model, bank, header);
    }
    if (read) {
        qv::MapWkDrumsToGs(qv::ImpEvents, 0, 0, 0, (data[0] & 2) != 0, (data[0] & 4) != 0);
        qv::MapWkSoundsToGs(qv::ImpEvents, 0, 0, 1, (data[0] & 4) != 0);
    }
    return 0;
}
