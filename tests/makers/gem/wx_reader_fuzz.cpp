// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a WX style folder: byte 0 chooses the maps run afterwards, bytes 1-3 say which
// of the 21 files are present (bit n: file n, 0 the performance file, 1 INFO.@@P, then the
// pattern files), and each present file follows as a 2-byte big-endian length and its bytes
// (cut where the input ends). Every part is read, then tracks of the first part go through the
// WX-to-GS maps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/gem/gem.h"
#include "makers/gem/wx.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_wx_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::DestinationModel = 33;
    qv::SourceModel = qv::kGemWxModel;
    qv::Wx2ToGsPrgs = {1, 1, 0, 0, 11, 3, 50, 0, 255, 0, 0, 0};
    qv::WkToGsPrgs = {1, 1, 0, 0, 255, 0, 0, 0};
    qv::TmpHeaders.Dim(6, 30);
    qv::ClearTmpData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size < 4 || size > 300000) return 0;
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    const std::uint32_t present = static_cast<std::uint32_t>(data[1]) << 16 | static_cast<std::uint32_t>(data[2]) << 8 | data[3];
    qv::WxFolderFiles files;
    std::size_t at = 4;
    for (std::size_t i = 0; i < qv::kWxFileCount; ++i) {
        if ((present >> i & 1) == 0) continue;
        std::size_t length = 0;
        if (at + 2 <= size) length = static_cast<std::size_t>(data[at] << 8 | data[at + 1]);
        at = std::min(at + 2, size);
        length = std::min(length, size - at);
        files[i] = std::vector<std::uint8_t>(data + at, data + at + length);
        at += length;
    }
    qv::GatherWxFiles(files);
    if (!qv::CheckWxFiles().empty()) return 0;
    qv::ImportWxGathered();
    const bool keep = (data[0] & 1) != 0;
    const std::uint8_t slot = static_cast<std::uint8_t>(data[0] >> 1 & 7);
    qv::MapWxDrumsToGs(qv::ImpEvents, 0, 0, 0, slot, keep);
    qv::MapWxSoundsToGs(qv::ImpEvents, 0, 0, 1, slot, keep);
    if ((data[0] & 16) != 0) qv::MapWxUserKitToGs(qv::ImpEvents, 0, 1, 0, keep);
    if ((data[0] & 32) != 0) qv::MapWxKit630ToGs(qv::ImpEvents, 0, 2, 0, keep);
    if ((data[0] & 64) != 0) qv::MapWkDrumsToGs(qv::ImpEvents, 0, 0, 2, false, keep);
    return 0;
}
