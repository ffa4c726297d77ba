// Format detection must take any bytes: run it on the input as it is and as FileBuffer
// would hold it (with its zero padding), for each source model that changes the answer.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "convert/format_detection.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"

namespace {

void CheckOne(std::span<const std::uint8_t> image) {
    const std::uint8_t model = qv::DetectFileFormat(image);
    if (model > 39 && model != qv::ModelCount) std::abort();
    const int flags = (qv::KnMkaFile ? 1 : 0) + (qv::KnMkbFile ? 1 : 0) + (qv::KorgMFile != qv::kFalse ? 1 : 0);
    if (flags > 1 || (flags == 1 && model != 2 && model != 12)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::ResetFrameState();
    qv::ResetKorgState();
    qv::ResetTechnicsState();
    // A folder that does not exist: no companion file decides the format.
    qv::CurrentFileName = "/nonexistent-qv-fuzz-folder/FILE";
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    padded.resize(size + 17, 0);
    for (const std::uint8_t source : {0, 20, 30, 31, 33}) {
        qv::SourceModel = source;
        CheckOne(bytes);
        CheckOne(padded);
    }
    return 0;
}
