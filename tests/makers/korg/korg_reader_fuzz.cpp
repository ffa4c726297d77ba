// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read from memory as a Korg i-series file: checked whole as a bank, then by its length, as a user style
// bank listed and its first styles imported as the source of a conversion, as a program
// file (its user kits read for the source, its programs taken into the destination's image
// across the variants, the input repeated to the file's size), or as one style record whose track blocks are decoded into the style buffer (and, one input in 8,192,
// written again by the record writer, which costs as much as some thousand reads).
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
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_korg_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ResetKorgModuleState();
    qv::ImpTrackStride = 10;
    qv::SourcePartCount = 10;
    qv::ImpChordGroups = 6;
    qv::ImpTracksPerChord = 6;
    qv::SourceIntroParts.fill(qv::kUnusedPart);
    qv::SourceEndingParts.fill(qv::kUnusedPart);
    qv::SourceIntroParts[1] = 4;
    qv::SourceIntroParts[2] = 5;
    qv::SourceEndingParts[1] = 6;
    qv::SourceEndingParts[2] = 7;
    qv::DestinationPartCount = 10;
    qv::ChordGroups = 6;
    qv::TracksPerChord = 6;
    qv::StyleHeaders.Dim(9, 35);   // the ten parts and 36 tracks a record holds, no more
    qv::ComposerParaTable.Resize(3, 1537);
    qv::SoundList.assign(8, "000-000 Piano");
    // No bank is loaded: the user names refresh no slot names from disk.
    qv::BankStyleCount = 0;
}

// Decodes every track of the record into the style buffer, as a slot read does.
void ReadRecord(std::span<const std::uint8_t> record, std::uint8_t model, bool write) {
    qv::DestinationModel = model;
    const std::int32_t shift = qv::KorgLayoutShift(model);
    for (qv::TrackHeader& h : qv::StyleHeaders.InOrder()) qv::InitTrackHeader(h);
    qv::ClearStyleData();
    qv::BarTicks = qv::KorgBarTicksOf(record.size() > static_cast<std::size_t>(shift + 12) ? record[static_cast<std::size_t>(shift + 12)] : 0x13);
    qv::DestinationTimeSignature = qv::KorgSignatureOf(record.size() > static_cast<std::size_t>(shift + 12) ? record[static_cast<std::size_t>(shift + 12)] : 0x13);
    for (int i = 0; i < shift + qv::kKorgRecordHeaderBytes; ++i)
        qv::ComposerParaTable.At(0, i) = static_cast<std::size_t>(i) < record.size() ? record[static_cast<std::size_t>(i)] : 0;
    qv::EventList events;
    for (int p = 0; p < 10; ++p)
        for (int g = 0; g < (p < 4 ? 6 : 2); ++g)
            for (int t = 0; t < 6; ++t) {
                const std::int64_t entry = shift + qv::KorgTrackEntryOffset(p, g, t);
                const std::uint16_t start = qv::KorgWord(record, entry);
                if (start == qv::KorgWord(record, entry + 2)) continue;
                const qv::KorgDecodeResult r = qv::DecodeKorgTrack(record, 0, start, events, 24576, static_cast<std::uint8_t>(p),
                                                                   static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t), shift, 0);
                if (r.count < 0) continue;
                events.resize(static_cast<std::size_t>(r.count));
                qv::MidiEvent marker{};
                marker.Time = qv::kEndMarkerTime;
                marker.Status = qv::kEndMarkerStatus;
                events.push_back(marker);
                qv::PutStyleTrack(events, r.count + 1, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
                qv::StyleHeaders(p, g * 6 + t).LengthBars = static_cast<std::int16_t>(std::clamp(r.trackLength / std::max<int>(qv::BarTicks, 1), 1, 64));
            }
    if (write) {
        std::string failure;
        qv::BuildKorgIRecord(false, failure);
    }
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
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    const std::uint8_t model = (size & 1) != 0 ? 12 : 11;
    // The whole read a bank gets before it may replace the bank in memory.
    (void)qv::CheckKorgBank(image, model);
    switch (size & 6) {
    case 0: {   // a bank listed and one of its first four styles imported for a Yamaha destination
        qv::DestinationModel = 33;
        qv::SourceModel = model;
        if (!qv::ListKorgSourceImage(model, image)) break;
        qv::ImportKorgStyleEntry(model, size > 8 ? data[size - 1] % 4 : 0);
        break;
    }
    case 4: {   // a program file: the source's user kits, and the destination's programs
        // The input repeated over the whole file: a short input reaches every record and kit.
        static std::vector<std::uint8_t> file;
        file.resize(model == 11 ? qv::kKorgI3ProgramFileBytes : qv::kKorgI30ProgramFileBytes);
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = size == 0 ? 0 : data[i % size];
        qv::KorgMFile = (size & 8) != 0 ? qv::kTrue : qv::kFalse;
        qv::DestinationModel = (size & 16) != 0 ? model : (model == 11 ? 12 : 11);
        qv::TakeKorgProgramFile(qv::DestinationModel, model, file);
        qv::UpdateKorgUserNames();
        qv::ReadKorgSourcePrograms(model, image);
        std::uint8_t proposal = 0;
        for (int key = 0; key < 128; ++key) {
            qv::MapI3UserKitNote(key & 1, key, proposal);
            qv::MapI30UserKitNote(key, key % 9, proposal);
        }
        qv::KorgMFile = qv::kFalse;
        break;
    }
    default:   // one record into the style buffer; one input in 8192 is written again
        ReadRecord(image, model, (size & 0x1FFF) == 2);
        break;
    }
    return 0;
}
