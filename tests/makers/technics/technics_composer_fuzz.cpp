// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a KN composer file loaded into a KN destination chosen by its length (the
// model the file names is taken as the chosen source, so every file model is read), a style
// program file and a sound memory file of any KN model chosen by its length, one note-data stream decoded for a chord
// group, and a ROM sound list parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/records.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_technics_composer_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ComposerParaTable.Resize(qv::kKnComposerColumns, qv::kKnComposerRows);
    qv::ChordGroups = 3;
    qv::TracksPerChord = 5;
    qv::StyleHeaders.Dim(96, 14);
    for (qv::TrackHeader& h : qv::StyleHeaders.InOrder()) qv::InitTrackHeader(h);
    qv::ClearStyleData();
    qv::InitProgramMemory();
}

constexpr std::uint8_t kDestinations[] = {1, 2, 3, 5};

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
    qv::CurrentFileName = "/fuzz/01FUZZ.CMP";
    qv::TemplateLoad = 0;
    qv::DestinationModel = kDestinations[size & 3];
    qv::SetKnDestinationLimits(qv::DestinationModel);
    qv::KnPartResortPending = 0;
    qv::KnClearEmptyPartsPending = 0;

    qv::FileBuffer.assign(data, data + size);
    qv::FileBuffer.resize(size + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(size);
    const std::span<const std::uint8_t> image(data, size);
    qv::SourceModel = qv::DetectFileFormat(image.first(size < 16 ? size : 16));
    qv::LoadComposer();

    // The same bytes as a style program file.
    qv::FileModel = static_cast<std::uint8_t>((size >> 2) % 6);
    qv::LoadStylePrograms();

    // The same bytes as a sound memory of any KN model, its records converted into the
    // destination's form; now and then style slot 2 plays memory sounds.
    qv::SourceModel = static_cast<std::uint8_t>((size >> 4) % 6);
    qv::FileModel = qv::SourceModel;
    if ((size & 32) != 0) {
        qv::ComposerParaTable.At(2, 24) = 0;
        qv::ComposerParaTable.At(2, 25) = 6;
    }
    qv::LoadSoundMemory();

    // The same bytes as one note-data stream of a track.
    std::vector<std::uint8_t> stream(data, data + (size < qv::kKnStreamBytes ? size : qv::kKnStreamBytes));
    std::int16_t flag = 0;
    qv::FileModel = static_cast<std::uint8_t>(size % 6);
    qv::DecodeKnComposerStream(stream, 3, static_cast<std::uint8_t>(size % 3), static_cast<std::uint8_t>(size % 5), flag);

    qv::ParseTechnicsRomSoundList(image, qv::DestinationModel);
    return 0;
}
