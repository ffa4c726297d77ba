// Reading the parts of a Kawai style file into the style buffer (a Kawai destination) or
// into the import buffer (any other destination), with the track headers turned into
// header fields or into GS events at the start of each track.
#include <algorithm>
#include <array>
#include <string>

#include "common/bytes.h"
#include "common/error_log.h"
#include "convert/bar_ticks.h"
#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// Carries the text of a failed check from any depth of the decoder up to ReadKawaiPart, which logs
// it and returns 0.
struct ReadFailure {
    std::string what;
};   // never leaves this file

// The number in the message is a byte offset into the image in most calls, but
// TrackDecoder::Header passes a slot number instead.
void Require(bool ok, const char* what, std::size_t at) {
    if (!ok) throw ReadFailure{std::string(what) + " at " + std::to_string(at)};
}

// Tests the global device name, not a model number, so the 205 cases in NativeHeader depend on
// that name being set before the read.
bool Of205() { return KawaiDeviceName.find("205") != std::string::npos; }

// Parts 0 to 3 of a CP source and 0 to 5 of any other. Only these are read in two passes and have
// short tracks repeated.
bool IsMainPart(std::uint8_t sourceModel, std::uint8_t part) {
    return part < (sourceModel == kKawaiCpModel ? 4 : 6);
}

// Decides whether ReadPart runs its loop once or twice: parts 4, 5, 10 and 11 of a CP source hold
// two chord groups, as do parts 6 and 13 of any other source.
bool HasSecondChordGroup(std::uint8_t sourceModel, std::uint8_t part) {
    if (sourceModel == kKawaiCpModel) return part == 4 || part == 5 || part == 10 || part == 11;
    return part == 6 || part == 13;
}

// A whole note is 768 ticks, so a quarter beat gives 192, an eighth 96 and a sixteenth 48. A zero
// denominator counts as a quarter, and the result is at least 1.
std::int32_t BeatTicks(const TimeSignature& signature) {
    const std::int32_t beat = signature.Denominator > 0 ? 768 / signature.Denominator : 192;
    return beat > 0 ? beat : 1;
}

// Decodes one track block into the shared ImportTrackEvents, which the next Decode overwrites, so
// the caller must store the events before it reads another track. The header bytes go to the
// slot's TrackHeader on the way.
class TrackDecoder {
public:
    // The context is kept by reference and must outlive the decoder. The signature is a reference
    // to the program's own, so a bar item changes it for the tracks that follow and for the bar
    // length in ReadPart.
    TrackDecoder(const KawaiReadContext& c, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track)
        : c_(c), part_(part), g_(chordGroup), t_(track),
          signature_(c.native ? DestinationTimeSignature : SourceTimeSignature) {}

    // Decodes the block at pos; returns the event count and the track length.
    std::int32_t Decode(std::size_t pos, std::int32_t& trackLength, std::int32_t partLength) {
        // The whole header must lie inside the image, because the header methods index b without
        // checks of their own.
        Require(pos + kKawaiTrackHeaderBytes <= c_.image.size(), "track header past the end of the file", pos);
        const std::uint8_t* b = c_.image.data() + pos;
        // Starts at 0 for a native read and at 5 for an import, whose header already fills the
        // first five events.
        std::int32_t count = c_.native ? NativeHeader(b) : ImportHeader(b);
        // T is the start tick of the current beat. Items hold only an offset from it in steps of 2
        // ticks, so an offset byte of 48 lands at T + 96.
        std::int32_t T = 0;
        bool firstBar = true;
        // -1 means that no bank controller has been met in this track yet.
        int msb = -1;
        int lsb = -1;
        bool hasNotes = false;
        std::size_t p = pos + kKawaiTrackHeaderBytes;
        const auto add = [&](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                             std::int16_t high = 0, std::int16_t low = 0) {
            Require(count < kKawaiMaxTrackEvents, "too many events in the track", p);
            SetEvent(ImportTrackEvents, count++, time, status, d1, d2, high, low);
        };
        for (;;) {
            Require(p < c_.image.size(), "track block runs past the end of the file", p);
            const std::uint8_t code = c_.image[p];
            const std::size_t left = c_.image.size() - p;
            if (code == kKawaiBar) {
                Require(left >= 2, "bar item cut short", p);
                const std::uint8_t sig = c_.image[p + 1];
                // The low five bits hold the numerator less one and the top three the beat code:
                // 0x03 is 4/4, and 0x25 gives 5 + 1 = 6 and exponent 3, so 6/8.
                const std::uint8_t numerator = static_cast<std::uint8_t>((sig & 31) + 1);
                // Only quarter, eighth and sixteenth beats exist; larger codes read as sixteenths.
                const int exponent = std::min(sig >> 5, 2) + 2;
                signature_ = TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1),
                                           static_cast<std::uint8_t>(1 << exponent)};
                // The first bar item opens the track at tick 0 and moves nothing; a later one also
                // closes the last beat of the bar before. In 4/4, bar, three beats and the next
                // bar bring T to 768.
                if (firstBar) firstBar = false;
                else T += BeatTicks(signature_);
                p += 2;
            } else if (code == kKawaiBeat) {
                T += BeatTicks(signature_);
                p += 1;
            } else if (code == kKawaiEnd) {
                // The end byte closes the last beat too, so T becomes the full track length and
                // not the start of its last beat.
                T += BeatTicks(signature_);
                break;
            } else if (code == kKawaiSpecial) {
                Require(left >= 4, "special item cut short", p);
                add(T + 2 * c_.image[p + 1], 0xF3, c_.image[p + 2] & 0x7F, c_.image[p + 3] & 0x7F);
                p += 4;
            } else if (code <= 0x7F) {
                Require(left >= 4, "note item cut short", p);
                std::int32_t length = 2 * c_.image[p + 2];
                std::size_t size = 4;
                // The marker value says that the length follows in two more bytes, low part first:
                // 16 and 3 give 2 * (16 + 128 * 3) = 800 ticks. The item is then six bytes long,
                // and p must advance by that much.
                if (c_.image[p + 2] == kKawaiLongLength) {
                    Require(left >= 6, "long note item cut short", p);
                    length = 2 * (c_.image[p + 4] + 128 * c_.image[p + 5]);
                    size = 6;
                }
                // The import plays drum notes as hits; the style in memory keeps the lengths the
                // file holds, so that a save writes back what was loaded.
                if (t_ <= 1 && !c_.native) length = 2;
                std::uint8_t note = code;
                // On import, a B on tracks 3 and up is raised to C unless the header's low two
                // mode bits are 3: 59 becomes 60. The highest B, 119, becomes 120, so the note
                // stays within seven bits.
                if (!c_.native && t_ > 2 && note % 12 == 11 && accMode_ < 3) ++note;
                // The length is split in base 16384 over the two 16-bit fields: 800 is stored as 0
                // and 800, and the longest possible, 65790, as 4 and 254.
                add(T + 2 * c_.image[p + 1], 0x90, note, c_.image[p + 3] & 0x7F, static_cast<std::int16_t>(length / 16384),
                    static_cast<std::int16_t>(length % 16384));
                hasNotes = true;
                p += size;
            } else if ((code & 0xF0) == 0xC0) {
                Require(left >= 3, "program item cut short", p);
                // A program without an earlier bank controller gets bank 0. Banks once set stay in
                // force for later programs of the track.
                if (msb < 0) msb = 0;
                if (lsb < 0) lsb = 0;
                add(T + 2 * c_.image[p + 1], 0xC0, c_.image[p + 2] & 0x7F, static_cast<std::uint8_t>(msb & 0x7F), 0,
                    static_cast<std::int16_t>(lsb & 0x7F));
                p += 3;
            } else if ((code & 0xF0) == 0xB0) {
                Require(left >= 4, "controller item cut short", p);
                const std::uint8_t controller = c_.image[p + 2] & 0x7F;
                const std::uint8_t value = c_.image[p + 3] & 0x7F;
                // Bank controllers make no events of their own; they are held until a program
                // item, which carries the MSB in its second data byte and the LSB in its low
                // field.
                if (controller == 0) msb = value;
                else if (controller == 32) lsb = value;
                else add(T + 2 * c_.image[p + 1], 0xB0, controller, value);
                p += 4;
            } else if ((code & 0xF0) == 0xE0) {
                Require(left >= 4, "pitch bend item cut short", p);
                add(T + 2 * c_.image[p + 1], 0xE0, c_.image[p + 2] & 0x7F, c_.image[p + 3] & 0x7F);
                p += 4;
            } else {
                // A code of no known item has no known length either: the track ends here, as
                // at its end byte, and what follows is not read.
                T += BeatTicks(signature_);
                break;
            }
        }

        // End of the track: repeat a short main-part track up to the part length.
        std::int32_t L = T;
        // M is the longest length ReadPart has seen so far, so in the first pass it can still be 0
        // or too small, and a track may go unrepeated until the second.
        const std::int32_t M = partLength;
        if (L < M && hasNotes) {
            // Only a whole number of repeats is made, and L > 0 must be tested before the
            // remainder is taken. With L = 768 and M = 3072 the track is copied three times, at
            // 768, 1536 and 2304.
            if (IsMainPart(c_.sourceModel, part_) && L > 0 && M % L == 0) {
                // The original count is fixed here because count grows while copying. In an import
                // the five header events are among those copied, so program and levels are sent
                // again at each repeat.
                const std::int32_t n = count;
                // Tests the total in 64 bits before the first copy, so a tiny L against a long
                // part fails here and not halfway through.
                Require(static_cast<std::int64_t>(n) * (M / L) <= kKawaiMaxTrackEvents, "track repeats too often", pos);
                for (std::int32_t k = 1; static_cast<std::int64_t>(k) * L < M; ++k) {
                    for (std::int32_t i = 0; i < n; ++i) {
                        MidiEvent e = ImportTrackEvents[static_cast<std::size_t>(i)];
                        e.Time += k * L;
                        Require(count < kKawaiMaxTrackEvents, "too many events in the track", pos);
                        if (ImportTrackEvents.size() <= static_cast<std::size_t>(count)) ImportTrackEvents.resize(static_cast<std::size_t>(count) + 1);
                        ImportTrackEvents[static_cast<std::size_t>(count++)] = e;
                    }
                }
                // An item's offset can reach past its own beat, so the last copy may hold events
                // at or beyond M. Everything from the first such event on is dropped.
                for (std::int32_t i = 0; i < count; ++i) {
                    if (ImportTrackEvents[static_cast<std::size_t>(i)].Time >= M) {
                        count = i;
                        break;
                    }
                }
                L = M;
            } else if (part_ != 5 && !MappingWarningShown) {
                // Reached by a short track with notes that cannot be repeated evenly or is not in
                // a main part. Part 5 is exempt, and the flag holds the message back once it has
                // been logged.
                LogError("Partlänge unklar " + CurrentFileName);
                MappingWarningShown = true;
            }
        }
        // Without a note the events are discarded, an import's header events included. The
        // TrackHeader fields stay set, and the length is still reported, so such a track can
        // lengthen the part.
        if (!hasNotes) count = 0;
        hasNotes_ = hasNotes;
        trackLength = L;
        return count;
    }
    // Whether the block decoded last held a note.
    bool HasNotes() const { return hasNotes_; }

private:
    // Finds the slot as chord group times tracks per group plus track, with a different stride for
    // each buffer. A missing header ends the read of the part, since the settings would have
    // nowhere to go.
    TrackHeader& Header() {
        EventBuffer& target = c_.native ? StyleData : ImpData;
        const int slots = c_.native ? TracksPerChord : ImpTrackStride;
        const int slot = g_ * slots + t_;
        Require(target.HasHeader(part_, slot), "no track header for the slot", static_cast<std::size_t>(slot));
        return target.Header(part_, slot);
    }

    // Keeps the settings as header fields, adjusted to the destination model, and returns 0
    // because it makes no events.
    std::int32_t NativeHeader(const std::uint8_t* b) {
        TrackHeader& h = Header();
        const std::uint8_t dest = DestinationModel;
        const bool drum = t_ <= 1;
        std::int32_t bank = (Of205() && drum && dest == kKawaiCpModel) ? 120 : drum ? 0 : b[0];
        std::int32_t sound = b[1];
        if (drum) sound = KawaiKitOf(dest, sound);
        if (!drum) {
            // Tries up to three corrections, stopping once the sound list knows the pair: first
            // the GM2 translation (not for a 205), then the bank rounded down to a multiple of 8,
            // as 59 to 56, then bank 0, which is taken without another lookup.
            for (int correction = 0; correction < 3 && FindKawaiSoundIndex(sound + 128 * bank) < 0; ++correction) {
                if (correction == 0) {
                    if (!Of205()) bank = MapKawaiGm2ToGs(sound & 127, bank, true);
                } else if (correction == 1) {
                    bank &= 120;
                } else {
                    bank = 0;
                }
            }
        }
        h.BankSelectMsb = static_cast<std::int16_t>(bank & 255);
        h.Sound = sound;
        h.BankSelectLsb = drum ? 127 : 0;
        h.Volume = b[2];
        h.Pan = b[3];
        int chorus = 0;
        int reverb = 0;
        // A Z1000 source has one on/off bit per effect, a CP source a level of four bits. On
        // becomes chorus 3 and reverb 9 for a CP, the lowest levels that the opposite conversion
        // below reads as on.
        if (c_.sourceModel == kKawaiZ1000Model) {
            chorus = (b[4] >> 1) & 1;
            reverb = b[4] & 1;
            if (dest == kKawaiCpModel) {
                chorus *= 3;
                reverb *= 9;
            }
        } else {
            chorus = b[4] & 15;
            reverb = b[4] >> 4;
            if (dest == kKawaiZ1000Model) {
                chorus = chorus > 2 ? 1 : 0;
                reverb = reverb > 8 ? 1 : 0;
            }
        }
        h.Chorus = static_cast<std::int16_t>(chorus);
        h.Reverb = static_cast<std::int16_t>(reverb);
        // One byte holds three fields: 0x5B splits into 5 for the top four bits, 2 for the middle
        // two and 3 for the low two.
        h.ModelParam = static_cast<std::uint8_t>(b[5] >> 4);
        h.ModelParam1 = static_cast<std::int16_t>((b[5] >> 2) & 3);
        h.ModelParam2 = static_cast<std::int16_t>(b[5] & 3);
        h.ModelParam3 = b[6];
        accMode_ = b[5] & 3;
        return 0;
    }

    // Turns the settings into five events at tick 0 and also stores them in the header. The return
    // value must match the number of events set, because Decode appends from there.
    std::int32_t ImportHeader(const std::uint8_t* b) {
        TrackHeader& h = Header();
        std::int32_t bank = b[0];
        const std::int32_t sound = b[1];
        // Multiples of 8 below 96 and banks 96 to 127 are kept; the rest are translated. Bank 8
        // stays, while 9 and 130 go through the table.
        if ((bank % 8 != 0 && bank < 96) || bank > 127) bank = MapKawaiGm2ToGs(sound & 127, bank, true);
        // Comes after the translation so that the drum tracks, 0 and 1, end with bank 0 whatever
        // the file holds.
        if (t_ <= 1) bank = 0;
        const std::uint8_t volume = b[2] & 0x7F;
        const std::uint8_t pan = b[3] & 0x7F;
        std::uint8_t chorus;
        std::uint8_t reverb;
        if (c_.sourceModel == kKawaiZ1000Model) {
            chorus = ((b[4] >> 1) & 1) * 30;
            reverb = (b[4] & 1) * 60;
        } else {
            chorus = kKawaiEffectLevels[b[4] & 15];
            reverb = kKawaiEffectLevels[b[4] >> 4];
        }
        SetEvent(ImportTrackEvents, 0, 0, 0xC0, static_cast<std::uint8_t>(sound & 127), static_cast<std::uint8_t>(bank & 127));
        SetEvent(ImportTrackEvents, 1, 0, 0xB0, 7, volume);
        SetEvent(ImportTrackEvents, 2, 0, 0xB0, 10, pan);
        SetEvent(ImportTrackEvents, 3, 0, 0xB0, 93, chorus);
        SetEvent(ImportTrackEvents, 4, 0, 0xB0, 91, reverb);
        h.Sound = sound & 127;
        h.BankSelectMsb = static_cast<std::int16_t>(bank & 127);
        h.Volume = volume;
        h.Pan = pan;
        h.Chorus = chorus;
        h.Reverb = reverb;
        h.ModelParam = static_cast<std::uint8_t>(b[5] >> 4);
        h.ModelParam2 = static_cast<std::int16_t>(b[5] & 3);
        // Must be set before the items are decoded, since the note shift in Decode depends on it.
        accMode_ = b[5] & 3;
        return 5;
    }

    const KawaiReadContext& c_;
    std::uint8_t part_;
    std::uint8_t g_;
    std::uint8_t t_;
    TimeSignature& signature_;
    int accMode_ = 0;
    bool hasNotes_ = false;
};

// Reads every track of a part, stores each one, then sets the common length in all its headers.
// Returns -1 when the closing structure check passes and 0 otherwise; a damaged block leaves by
// ReadFailure.
std::int16_t ReadPart(const KawaiReadContext& c, std::uint8_t part) {
    const bool cp = c.sourceModel == kKawaiCpModel;
    const std::size_t tempoAt = cp ? kKawaiCpTempoAt : kKawaiZ1000TempoAt;
    const std::int32_t area = KawaiTrackAreaStart(c.sourceModel);
    Require(c.image.size() >= static_cast<std::size_t>(area), "file shorter than its header", c.image.size());
    // The tempo word can reach 65535, so it is capped before the cast to keep it from turning
    // negative.
    const std::int16_t tempo = static_cast<std::int16_t>(std::min(ReadWordBE(c.image, static_cast<std::int64_t>(tempoAt)), 32767));
    (c.native ? DestinationTempo : SourceTempo) = tempo;

    EventBuffer& target = c.native ? StyleData : ImpData;
    const int slots = c.native ? TracksPerChord : ImpTrackStride;
    const TimeSignature& signature = c.native ? DestinationTimeSignature : SourceTimeSignature;
    // Declared outside the group loop, so the second chord group starts from the length of the
    // first and both end up measured against the longest track.
    std::int32_t partLength = 0;
    const int groups = HasSecondChordGroup(c.sourceModel, part) ? 2 : 1;
    for (int g = 0; g < groups; ++g) {
        // A main part needs two passes because a short track may come before the longest. With
        // track 0 at 768 ticks and track 1 at 3072, the first pass reads track 0 as it is and the
        // second repeats it to 3072.
        const int passes = IsMainPart(c.sourceModel, part) ? 2 : 1;
        // What the first pass read: a track that already has the final part length, or no
        // note, reads the same in the second pass and is not read again.
        std::array<std::int32_t, 8> firstLength{};
        std::array<bool, 8> firstHasNotes{};
        for (int pass = 0; pass < passes; ++pass) {
            for (std::uint8_t t = 0; t < 8; ++t) {
                if (pass == 1 && !(firstHasNotes[t] && firstLength[t] < partLength)) continue;
                std::int32_t trackLength = 0;
                std::int32_t count = 0;
                bool hasNotes = false;
                const std::int32_t pointer =
                    GetKawaiTrackPointer(c.image, part, t, static_cast<std::uint8_t>(g), c.sourceModel, false);
                // A CP file marks a track it leaves out with a pointer past the track area; a
                // Z1000 file points every track of its directory at a block, so such a pointer
                // there is damage, not an empty track.
                const std::int32_t pointerAt = KawaiPointerPosition(c.sourceModel, part, t, static_cast<std::uint8_t>(g));
                // A negative position means that the directory has no entry for this track, which
                // is simply stored empty. Only an existing entry with a bad pointer is tested.
                if (pointerAt >= 0 && pointer < 0) Require(cp, "track pointer outside the file's track area", static_cast<std::size_t>(pointerAt));
                if (pointer >= 0) {
                    TrackDecoder decoder(c, part, static_cast<std::uint8_t>(g), t);
                    count = decoder.Decode(static_cast<std::size_t>(area) + static_cast<std::size_t>(pointer), trackLength,
                                           partLength);
                    hasNotes = decoder.HasNotes();
                }
                firstLength[t] = trackLength;
                firstHasNotes[t] = hasNotes;
                // Empty tracks get the end marker as well, so each one stored holds at least one
                // event. The marker must be counted before the put.
                SetEndMarker(ImportTrackEvents, count, static_cast<std::uint8_t>(g * ImpTrackStride + t));
                ++count;
                if (trackLength > partLength) partLength = trackLength;
                // Taken again after each track, since the decoder may just have changed the
                // signature behind this reference.
                BarTicks = GetBarTicks(signature);
                const bool put = c.native ? PutStyleTrack(ImportTrackEvents, count, part, static_cast<std::uint8_t>(g), t)
                                          : PutImpTrack(ImportTrackEvents, count, part, static_cast<std::uint8_t>(g), t);
                if (!put) return 0;
            }
        }
        // A separate loop, because the part length is final only when all tracks of the group have
        // been read.
        for (int t = 0; t < 8; ++t) {
            const int slot = g * slots + t;
            if (!target.HasHeader(part, slot)) continue;
            TrackHeader& h = target.Header(part, slot);
            h.LengthTicks = partLength;
            // Up to 15 ticks past a bar line do not count as another bar: with 768 ticks to the
            // bar, 3072 and 3080 both give 4, and 3088 gives 5. An empty part counts as 1 bar.
            h.LengthBars = static_cast<std::int16_t>(BarTicks > 0 ? std::min((partLength - 16) / BarTicks + 1, 32767) : 1);
            if (!c.native) CheckNoteOverlaps(target, part, static_cast<std::uint8_t>(slot), true);
        }
    }
    // The import tidies the notes for the conversion; the style in memory keeps every note
    // the file holds, so that a save of it writes back what was read.
    for (int slot = 0; slot < 2 * slots && !c.native; ++slot) {
        // Runs over both chord groups even when the source has only one, so slots without a header
        // must be skipped.
        if (!target.HasHeader(part, slot) || slots <= 0) continue;
        CleanTrackNotes(target, part, static_cast<std::uint8_t>(slot), slot % slots < 2 ? -1 : 0);
    }
    return (c.native ? CheckStyleStructure() : CheckImpStructure()) ? -1 : 0;
}

}  // namespace

std::uint8_t KawaiPartCount(std::uint8_t model) { return model == kKawaiCpModel ? 12 : 14; }

// Turns a ReadFailure into a log line and 0; other exceptions pass through. Tracks stored before
// the failure, the tempo and any changed signature are not rolled back, so after 0 the caller must
// treat the part as incomplete.
std::int16_t ReadKawaiPart(const KawaiReadContext& context, std::uint8_t part) {
    try {
        return ReadPart(context, part);
    } catch (const ReadFailure& failure) {
        LogError("Kawai file " + CurrentFileName + ", part " + std::to_string(part) + ": " + failure.what);
        return 0;
    }
}

}  // namespace qv
