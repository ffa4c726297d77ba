// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read from memory as a Kawai style: by its length, loaded whole into a Z1000
// or CP destination (then saved again and sorted), imported whole as the source of a
// conversion, or one of its parts read into the style buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/records.h"

namespace {

// A small list of each kind of line: a sound, a GM2 variation, a drum kit, an own sound.
void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_kawai_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::ReplaceKawaiGm2Gs = {0, 1, 8, 14, 2, 9, 255, 0, 0};
    qv::SoundList = {"000   0   0 Piano", "000   1   8 Piano 1w", "025 120 127 Kit", "005 130  95 Own"};
    qv::SoundList.resize(16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size > 300000) return 0;
    const std::span<const std::uint8_t> image(data, size);
    // Only what a read records in the fake desktop grows; the rest stays as set up.
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    qv::ResetKawaiState();
    qv::CurrentFileName = "/fuzz/FUZZ";
    qv::DestinationTimeSignature = qv::TimeSignature{};
    qv::SourceTimeSignature = qv::TimeSignature{};
    qv::KawaiDeviceName = (size & 4) != 0 ? "CP205/185/175/155" : "CP110";
    const std::uint8_t model = (size & 8) != 0 ? qv::kKawaiCpModel : qv::kKawaiZ1000Model;
    // A whole file costs some fifty times one part: the whole-file paths take 1 input in 128 each.
    switch (size & 127) {
    case 0:   // the whole load into a destination of either model, then save and sort
        qv::DestinationModel = model;
        qv::TemplateLoad = -1;   // any Kawai file of either model
        if (qv::LoadKawaiImage(image, "/fuzz/FUZZ") != 0) {
            qv::BuildKawaiImage();
            qv::SortKawaiTracks(true);
        }
        break;
    case 64:   // the whole import as a conversion source
        qv::DestinationModel = 33;
        qv::SourcePartCount = qv::KawaiPartCount(model);
        qv::ImpChordGroups = 2;
        qv::ImportKawaiImage(model, image);
        break;
    default: {   // one part of the file into the style buffer, as a load reads it
        const std::uint8_t fileModel = size > 3 && data[0] == 'N' ? qv::kKawaiCpModel : qv::kKawaiZ1000Model;
        qv::DestinationModel = model;
        qv::SetKawaiPartLayout(model);
        qv::ChordGroups = 2;
        qv::TracksPerChord = 8;
        // Parts 0 to 13 are all one part of either file can use; the smaller table keeps the
        // buffer's per-track bookkeeping short.
        if (qv::StyleHeaders.LastPart() != 13 || qv::StyleHeaders.LastSlot() != 15) qv::StyleHeaders.Dim(13, 15);
        for (qv::TrackHeader& h : qv::StyleHeaders.InOrder()) qv::InitTrackHeader(h);
        qv::ClearStyleData();
        const std::uint8_t part = static_cast<std::uint8_t>((size / 16) % qv::KawaiPartCount(fileModel));
        qv::ReadKawaiPart(qv::KawaiReadContext{image, fileModel, true}, part);
        break;
    }
    }
    return 0;
}
