// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read from memory as a pattern file: by its length, decoded by the pattern
// reader of one of the five models, loaded whole into a destination of its model (then saved
// again), or imported whole as the source of a conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/solton/solton.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/records.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_solton_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::AutoVari = 0;
    qv::SoundList = {"000-000-000 Piano ", "009-000-127 Kit "};
    qv::SoundList.resize(16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size > 200000) return 0;
    const std::span<const std::uint8_t> image(data, size);
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    qv::CurrentFileName = "/fuzz/FUZZ.PAT";
    const auto model = static_cast<std::uint8_t>(qv::kSoltonMs5Model + size % 5);
    // A whole load costs some hundred times a parse: the whole-file paths take 1 input in 64.
    switch (size & 63) {
    case 0:   // the whole load into a destination of the model (as its template), then save
        if (model == qv::kSoltonMs5Model) break;
        qv::DestinationModel = model;
        qv::SourceModel = model;
        qv::SetSoltonPartLayout(model);
        qv::TemplateLoad = -1;
        if (qv::LoadSoltonImage(image, "/fuzz/FUZZ.PAT") != 0) {
            qv::TemplateLoad = 0;
            qv::BuildSoltonImage();
            qv::SortSoltonTracks(true, model, 0, 3);
        }
        qv::TemplateLoad = 0;
        break;
    case 32:   // the whole import as a conversion source (the file must name its model)
        qv::DestinationModel = 33;
        qv::SourcePartCount = 15;
        qv::ImpChordGroups = 3;
        qv::ImportSoltonImage(qv::DetectFileFormat(image) <= 27 ? qv::DetectFileFormat(image) : model, image);
        break;
    default:   // the pattern reader of one model
        qv::ParseSoltonPattern(image, model);
        break;
    }
    return 0;
}
