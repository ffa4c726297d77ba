// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read from memory as a Roland style: by its length, loaded whole into a
// Roland destination (then written again), imported whole as the source of a conversion, or
// one track of it decoded by the loader's and the import's track readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/records.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace {

// A small list: a sound, a variation, a kit, in two maps.
void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_roland_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::SoundList = {"  1   0   1 Piano", "  1   8   1 Piano 1w", "  1 255   1 Kit", "  1   0   2 Piano", "  1 255   2 Kit"};
    qv::SoundList.resize(16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    static qv::EventList list(16385);
    if (size > 140000) return 0;
    const std::span<const std::uint8_t> image(data, size);
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    qv::ResetRolandState();
    qv::CurrentFileName = "/fuzz/FUZZ";
    qv::DestinationTimeSignature = qv::TimeSignature{};
    qv::SourceTimeSignature = qv::TimeSignature{};
    const std::uint8_t model = static_cast<std::uint8_t>(6 + (size / 2) % 5);
    qv::DestinationModel = model;
    // A whole file costs some hundred times one track: the whole-file paths take 1 input in
    // 512 each. The choice goes by a hash of all bytes, so a mutation of any byte may move an
    // input to another path and no path keeps the fuzzer to itself.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    switch (hash & 511) {
    case 0:   // the whole load into a destination (any Roland file), then the writer
        qv::TemplateLoad = -1;
        qv::SourceModel = model;
        qv::StyleSlotNames.assign(3, std::string());
        if (qv::LoadRolandImage(image, "/fuzz/FUZZ.STL") != 0) qv::BuildRolandStyleFile();
        break;
    case 256:   // the whole import as a conversion source
        qv::DestinationModel = 33;
        qv::SourcePartCount = 12;
        qv::ImpChordGroups = 3;
        qv::ImportRolandImage(model, image, (hash & 1024) != 0);
        break;
    default: {   // one track, at a pointer the input names, as the loader and the import read it
        if (size < 8) break;
        const std::int32_t pointer = (data[0] | data[1] << 8) % static_cast<std::int32_t>(size);
        const std::int32_t length = data[2] | data[3] << 8;
        qv::ChordGroups = 3;
        qv::TracksPerChord = 8;
        if (qv::StyleHeaders.LastPart() != 11 || qv::StyleHeaders.LastSlot() != 23) qv::StyleHeaders.Dim(11, 23);
        const std::uint8_t track = data[4] % 8;
        qv::FileModel = static_cast<std::uint8_t>(6 + data[5] % 5);
        qv::LoadRolandTrack(image, pointer, list, length, 2, 0, track);
        qv::DecodeRolandTrack(image, pointer, list, length, data[6] | data[7] << 8, data[4] % 6);
        break;
    }
    }
    return 0;
}
