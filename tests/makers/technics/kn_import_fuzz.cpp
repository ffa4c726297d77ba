// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a KN composer file imported as the source of a conversion: the first byte
// chooses the source model (0-5), the rest is the file, whose first three bytes are made
// the model's mark so that every input reaches the records, the block chains and the codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "state/program_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_kn_import_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::DestinationModel = 33;
    qv::ImpChordGroups = 3;
    qv::ImpTracksPerChord = 5;
    qv::ImpTrackStride = 10;
}

// The first bytes of each model's composer file.
constexpr std::uint8_t kMarks[6][3] = {{'K', 0, '8'}, {'E', 0, 'K'}, {'F', 0, 'K'},
                                       {'G', 0, 'K'}, {'L', 'K', 'E'}, {'H', 0, 'K'}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size < 1 || size > 200000) return 0;
    const auto model = static_cast<std::uint8_t>(data[0] % 6);
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    qv::CurrentFileName = "/fuzz/01FUZZ.CMP";
    qv::SourceModel = model;
    qv::SourcePartCount = model == 0 ? 8 : 10;
    for (qv::PartRoleList* list : {&qv::SourceIntroParts, &qv::SourceFillParts, &qv::SourceEndingParts})
        (*list)[1] = (*list)[2] = 99;
    qv::KnPitchBendRange = static_cast<std::uint8_t>(size % 5);
    qv::UserSoundsLoaded = (size & 8) != 0 ? -1 : 0;

    qv::FileBuffer.assign(data + 1, data + size);
    for (std::size_t i = 0; i < 3 && i < qv::FileBuffer.size(); ++i) qv::FileBuffer[i] = kMarks[model][i];
    qv::FileSize = static_cast<std::int32_t>(qv::FileBuffer.size());
    qv::FileBuffer.resize(qv::FileBuffer.size() + qv::kFileGuardBytes, 0);
    qv::ImportKnComposerImage(model);
    return 0;
}
