// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a KN song: byte 0 picks the file model, byte 1 the destination, the next 2048
// bytes are song block 0 of the header file and the rest is the sequence data. The header
// file is loaded, then the sequence data (behind the headers as a .SQT for a KN5000 file).
// With bit 2 of byte 1 set, the song then left in memory is decoded into the Song buffer,
// with bit 3 as well encoded again for the KN1000.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/records.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_kn_sequence_fuzz", 0);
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
    qv::SongHeaders.Dim(0, qv::SongTrackCount - 1);
    for (qv::TrackHeader& h : qv::SongHeaders.InOrder()) qv::InitTrackHeader(h);
    qv::ClearSongData();
    qv::ResetKnSequencerState();
    qv::PanelMemoryImage.assign(qv::kKnPanelImageLast + 1, 0);
    qv::SongHeaderMemory.assign(qv::kKnSongHeaderLast + 1, 0);
    qv::SoundMemoryBuffer.assign(qv::kKnSoundMemoryLast + 1, 0);
}

constexpr std::uint8_t kDestinations[] = {1, 2, 3, 5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size < 2 || size > 400000) return 0;
    qv::Fake().dialogs.messages.clear();
    qv::CurrentFileName = "/fuzz/01FUZZ.SEQ";
    qv::TemplateLoad = 0;
    qv::SequencerPreRead = 0;
    qv::ExpandModeActive = 0;
    qv::FileModel = static_cast<std::uint8_t>(data[0] % 6);
    qv::DestinationModel = kDestinations[data[1] & 3];
    // What a load writes: the song headers and the header copies.
    std::fill(qv::SongHeaderMemory.begin(), qv::SongHeaderMemory.end(), 0);
    std::fill(qv::SongHeaderCopy.begin(), qv::SongHeaderCopy.end(), 0);

    const std::size_t headerBytes = std::min<std::size_t>(size - 2, 2048);
    const bool newer = qv::FileModel >= qv::kKn3000;
    std::vector<std::uint8_t> header(newer ? 20480 : 1024, 0);
    std::copy_n(data + 2, std::min(headerBytes, header.size()), header.begin());
    const std::uint8_t* seq = data + 2 + headerBytes;
    const std::size_t seqBytes = size - 2 - headerBytes;

    const bool sqt = qv::FileModel == qv::kKn5000;
    if (sqt) header.insert(header.end(), seq, seq + seqBytes);
    qv::FileBuffer = header;
    qv::FileBuffer.resize(header.size() + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(header.size());
    qv::LoadSequencerHeaders(sqt ? ".SQT" : ".SQF");
    if (!sqt) {
        qv::FileBuffer.assign(seq, seq + seqBytes);
        qv::FileBuffer.resize(seqBytes + qv::kFileGuardBytes, 0);
        qv::FileSize = static_cast<std::int32_t>(seqBytes);
        qv::LoadSequenceData(".SEQ");
    }
    if ((data[1] & 4) != 0) {
        qv::DecodeKnSequence();
        // With bit 3 too, the decoded song is encoded for the KN1000 as Expand Mode does.
        if ((data[1] & 8) != 0) {
            const std::int32_t bar = std::max<std::int32_t>(qv::SequenceState.BarTicks, 1);
            qv::SequenceState.SongBars =
                static_cast<std::int16_t>(std::clamp(qv::GetTrackEndTime(qv::SongData, 0) / bar, 0, 32767));
            qv::DestinationModel = qv::kKn1000;
            qv::EncodeSongToKn1000();
        }
    }
    return 0;
}
