// The sequence decoder: one KN song (song block 0 and its sequence data) into the Song
// buffer. One Song track per recorded KN track, the conductor track at 16 with tempo and
// time signature, the drum tracks gathered into Song track 9.
#include <algorithm>
#include <cstdlib>

#include "common/message_box.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

// Rebuilds the Song buffer from KN data: DecodeKnSequence gathers each track's blocks into
// ComposerNoteData2, DecodeKnTrack writes five start events, and TrackReader appends what the
// stream holds. Tracks lie one after another in SongEvents, each closed by an end marker, and a
// running index gives the next track its first event. KnTrackParameters and parts of SequenceState
// carry the current sound, bend factor and drum findings between these steps, so a track must be
// gathered, started and read before the next one begins. The conductor and empty tracks follow,
// and the drum tracks are merged and moved last, once every track has its header.
std::vector<MidiEvent> KnTempoList;
std::vector<std::uint8_t> KnRawTrackData13;
std::vector<std::uint8_t> KnRawTrackData14;
std::vector<std::uint8_t> KnRawTrackData15;
std::vector<std::uint8_t> KnRawTrackData16;
std::array<KnDecodedTrack, 16> KnDecodedTracks;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t HeaderByte(std::size_t at) { return at < SongHeaderMemory.size() ? SongHeaderMemory[at] : 0; }

std::uint16_t HeaderWord(std::size_t at) { return static_cast<std::uint16_t>(HeaderByte(at) | (HeaderByte(at + 1) << 8)); }

// One bit per track, lowest bit first, in two bytes: track 10 is bit 2 of the second byte. Models
// below kKn3000 keep them at 30, the others at 200.
bool TrackUsed(int t) {
    const std::size_t at = (DestinationModel < kKn3000 ? 30 : 200) + static_cast<std::size_t>(t) / 8;
    return (HeaderByte(at) >> (t % 8) & 1) != 0;
}

// The loop runs at least once, so 0 gives "0" and not an empty string.
std::string Hex(std::uint32_t v) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), kDigits[v % 16]);
        v /= 16;
    } while (v != 0);
    return s;
}

bool DecodedType(std::uint8_t type) { return type <= 14 || (type >= 17 && type <= 19); }

// A start value of -1 becomes 0 here.
std::uint8_t Byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Writes the events of one track's gathered stream (ComposerNoteData2) from Song index
// `first`; the count written. The stream ends at an end code, at a code without a length
// and at the end of the gathered bytes.
class TrackReader {
public:
    // The track type is read once, here. DecodeKnTrack may change it to 12 in the header, so the
    // reader has to be built after that.
    TrackReader(int track, std::int32_t first, KnStreamForm form) : first_(first), form_(form) {
        type_ = HeaderByte(32 + static_cast<std::size_t>(track));
    }

    // `written` is the number of events already placed after first_, and `start` holds their
    // controller values, so a stream control that repeats a start value adds no event. The result
    // counts only the events added here. SetStreamBytes has to be called first, since a byte count
    // of 0 reads nothing.
    std::int32_t Read(std::int32_t written, const std::array<std::int32_t, 4>& start) {
        written_ = written;
        lastVolume_ = start[0];
        lastPan_ = start[1];
        lastChorus_ = start[2];
        lastReverb_ = start[3];
        const Bytes& s = ComposerNoteData2;
        const std::size_t end = std::min(s.size(), static_cast<std::size_t>(std::max(streamBytes_, 0)));
        std::size_t p = 0;
        std::int32_t base = 0;
        // Each track scans the sound change list from its beginning.
        SequenceState.SoundChangeIndex = 0;
        while (p < end) {
            const std::uint8_t code = s[p];
            if (IsKnEndCode(code)) break;
            std::int32_t length = KnEventLength(code, form_);
            if (code == 0x92) length = 0;   // a converter's note: the decoder gives it no length
            // An event cut off by the end of the bytes is dropped whole, so the byte reads below
            // stay inside the stream.
            if (length <= 0 || p + static_cast<std::size_t>(length) > end) break;
            auto b = [&](int k) { return s[p + static_cast<std::size_t>(k)]; };
            // Stream steps run 96 to a quarter and Song ticks 192, hence the doubling. After two
            // 0x81 codes an event at step 24 lies at 2 * (192 + 24) = 432. The codes without a
            // step byte have length 1.
            const std::int32_t time = 2 * (base + (length >= 2 ? b(1) : 0));
            if (code == 0x81) {
                base += 96;
            } else if (code == 0x80) {
                // The older form stores half the tempo in one byte, the newer one splits it into
                // 7-bit parts.
                const std::int32_t tempo = form_ == KnStreamForm::Older ? 2 * b(2) : 128 * b(3) + b(2);
                MidiEvent e{};
                e.Time = time;
                e.Status = 0xF3;
                // The tempo is kept times 32 in two 7-bit halves: 120 gives 3840, so Data1 is 30
                // and Data2 is 0. The event goes to KnTempoList and is not counted among the
                // track's events.
                e.Data1 = static_cast<std::uint8_t>((tempo * 32 / 128) & 0x7F);
                e.Data2 = static_cast<std::uint8_t>((tempo * 32) % 128);
                KnTempoList.push_back(e);
                SequenceState.TempoMet = kTrue;
                ++SequenceState.TempoCount;
            } else if (code == 0x90 || code == 0x91 || code == 0x98) {
                // The length has a quarter count in byte 5 and the remaining steps in byte 4: 1
                // and 48 give 2 * 144 = 288 ticks.
                Note(time, b(2), b(3), 2 * (b(5) * 96 + b(4)));
            } else if (code >= 0xB0 && code <= 0xBF) {
                Control(time, code, b(2), b(3), b(4), b(5));
            } else if (code >= 0xC0 && code <= 0xCF) {
                // Only the newer form has a sixth byte. In the older one b(5) would already belong
                // to the next event or lie past the end.
                SoundChange(time, code, b(2), b(3), b(4), form_ == KnStreamForm::Newer ? b(5) : 0);
            } else if (code == 0xD0) {
                Put(time, 0xD0, b(2), 0);
            } else if (code == 0xD1) {
                Put(time, 0xB0, 1, b(2));
            } else if (code == 0xD3) {
                Put(time, 0xB0, 11, b(2));
            } else if (code == 0xD2) {
                // The older form has one bend byte, taken as the high part with a low part of 0;
                // the newer one has low and high, and only the high part is scaled.
                if (form_ == KnStreamForm::Older)
                    Put(time, 0xE0, 0, ScaleBend(b(2)));
                else
                    Put(time, 0xE0, b(2), ScaleBend(b(3)));
            }
            p += static_cast<std::size_t>(length);
        }
        return n_;
    }

    void SetStreamBytes(std::int32_t bytes) { streamBytes_ = bytes; }

private:
    void Put(std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int32_t length = 0) {
        MidiEvent e{};
        e.Time = time;
        e.Status = status;
        e.Data1 = d1;
        e.Data2 = d2;
        SetNoteLength(e, length);
        // The slot follows the start events and those already added. Growing SongEvents can move
        // it, so references into it must not be held across a call.
        const std::int32_t at = first_ + written_ + n_;
        if (static_cast<std::size_t>(at) >= SongEvents.size()) SongEvents.resize(static_cast<std::size_t>(at) + 1);
        SongEvents[static_cast<std::size_t>(at)] = e;
        ++n_;
    }

    // Scales the distance from the centre 64 and keeps the result within 0 to 127. With a factor
    // of 2, 80 becomes 96, while 0 stays 0 because its distance is capped at 64.
    static std::uint8_t ScaleBend(std::uint8_t value) {
        const std::int32_t d = std::clamp(std::abs(value - 64) * SequenceState.BendFactor, 0, 64);
        return static_cast<std::uint8_t>(value < 65 ? 64 - d : std::min(127, 64 + d));
    }

    // Brings the current sound up to the given time without writing an event. The index also moves
    // past entries of other track types and stops at the first later one, so the list has to be in
    // time order, closed by an entry with time -1.
    void TakePendingSoundChanges(std::int32_t time) {
        auto& list = KnSoundChangeList;
        while (SequenceState.SoundChangeIndex >= 0 && static_cast<std::size_t>(SequenceState.SoundChangeIndex) < list.size()) {
            const KnSoundChange& c = list[static_cast<std::size_t>(SequenceState.SoundChangeIndex)];
            if (c.time == -1 || c.time > time) break;
            if (c.trackType == type_) {
                KnTrackParameters.currentSound = c.program + 256 * c.bank;
                KnTrackParameters.currentBank = c.bank;
            }
            ++SequenceState.SoundChangeIndex;
        }
    }

    void Note(std::int32_t time, std::uint8_t key, std::uint8_t velocity, std::int32_t length) {
        // This has to come first: the key changes below depend on the sound in force at the note's
        // time.
        TakePendingSoundChanges(time);
        const std::int32_t sound = KnTrackParameters.currentSound % 256;
        if (form_ == KnStreamForm::Older && DestinationModel < kKn2000 && (type_ == 12 || sound >= 240)) {
            // Key 31 becomes 83 or 42, neither of which lies in the 64 to 77 range tested next, so
            // a key is changed at most once.
            if (key == 31) key = HeaderByte(1250) == 0xF1 ? 83 : 42;
            if (UseSongHeaderCopy != 0 && KnTrackParameters.currentSound == 252 && key >= 64 && key <= 77) {
                key = 85;
                // Velocity 60 becomes 84; 100 would be 140 and is held at 127.
                velocity = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(velocity * 1.4), 0, 127));
            }
        }
        Put(time, 0x90, key, velocity, length);
    }

    void SoundChange(std::int32_t time, std::uint8_t code, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
        // An odd code adds 128 to the seven-bit program number.
        const std::int32_t program = b4 + ((code & 1) != 0 ? 128 : 0);
        std::int32_t bank = 0;
        if (form_ == KnStreamForm::Older) {
            if (b2 == 18 && (b3 == 6 || b3 == 7)) return;
            // The bank comes out as 0 or 4. Code 0xC0 with b3 128 gives (4 + 192) & 4 = 4, while
            // 0xC4 with the same b3 gives (4 + 196) & 4 = 0.
            bank = ((b3 / 32) + code) & 4;
        } else {
            bank = b5;
        }
        std::int32_t sound = program;
        if (form_ == KnStreamForm::Newer) {
            if (program == 240 && bank == 6) {
                sound = 240 + SequenceState.DrumKitOffset;
                bank = 0;
                SequenceState.DrumFixPending = kTrue;
            } else if (type_ == 12) {
                SequenceState.DrumFixPending = kFalse;
            }
        }
        // A change to the sound already in force writes nothing. That sound may also come from the
        // start settings or from TakePendingSoundChanges.
        if (sound == KnTrackParameters.currentSound % 256 && bank == KnTrackParameters.currentBank) return;
        KnTrackParameters.currentSound = sound + 256 * bank;
        KnTrackParameters.currentBank = bank;
        // The sound is split into 7 bits in Data1 and the 128 part in Data2; the bank travels in
        // the length field.
        Put(time, 0xC0, static_cast<std::uint8_t>(sound % 128), static_cast<std::uint8_t>(sound / 128), bank);
    }

    // A controller only when its value differs from the one it last had.
    void Changed(std::int32_t time, std::uint8_t controller, std::int32_t value, std::int32_t& last) {
        // `last` is one of the last-value members, passed by reference. Read fills them from the
        // start values, so the first comparison is with the start event.
        if (value == last) return;
        last = value;
        Put(time, 0xB0, controller, Byte(value));
        if (controller == 10) SequenceState.PanEventFlag = kTrue;
    }

    void Control(std::int32_t time, std::uint8_t code, std::uint8_t group, std::uint8_t kind, std::uint8_t value,
                 std::uint8_t mask) {
        // Cleared for each control, so that afterwards it tells whether this one wrote a pan
        // event.
        SequenceState.PanEventFlag = kFalse;
        if (form_ == KnStreamForm::Older) {
            // The order of tests matters: the group decides first, and the kind is looked at only
            // for groups not handled above. A kind 1 control of group 18 is therefore still a
            // volume.
            if (group == 39) return Changed(time, 10, value, lastPan_);
            if (group == 57) return Put(time, 0xB0, 121, 0);
            if (group == 20 || group == 24 || group == 32 || group == 55) return;
            if (kind == 1) return Changed(time, 7, value, lastVolume_);
            if (kind == 3 && (code == 0xB2 || code == 0xB3)) return Changed(time, 91, code == 0xB2 ? 0 : 64, lastReverb_);
            if (group == 18) {
                if (kind == 5 && type_ != 15 && type_ != 16) {
                    KnSoundChange sw;
                    sw.time = time;
                    sw.trackType = 1;
                    sw.program = mask;
                    // With a mask, the switch is on only if all masked bits are set in value;
                    // without one, the lowest bit of the code decides.
                    sw.bank = mask != 0 ? ((value & mask) == mask ? 1 : 0) : (code & 1);
                    // The closing entry of the previous push is taken off before the new switch
                    // goes in, so that the list keeps a single one at its end.
                    if (!KnGroupSwitchList.empty() && KnGroupSwitchList.back().time == -1) KnGroupSwitchList.pop_back();
                    KnGroupSwitchList.push_back(sw);
                    KnGroupSwitchList.push_back(KnSoundChange{});
                    ++SequenceState.GroupSwitchCount;
                }
                return;
            }
            if (kind == 2) {
                // The mask names the bits this control may change, and bit 8 is tested before bit
                // 32. The pedal is written even if unchanged, whereas the chorus goes through
                // Changed.
                if ((mask & 8) != 0) return Put(time, 0xB0, 64, static_cast<std::uint8_t>((value & 8) != 0 ? 64 : 0));
                if ((mask & 32) != 0) return Changed(time, 93, (value & 32) != 0 ? 64 : 0, lastChorus_);
            }
            return;
        }
        // With this flag set, a stream in the newer form yields no controller events at all.
        if (OlderSourceFlag != 0) return;
        if (group == 72 || group == 16 || group == 96 || group == 112 || group == 24 || group == 26) return;
        if (group == 45) return Put(time, 0xB0, 121, 0);
        if (kind == 7 && code == 0xB0) return Changed(time, 91, value, lastReverb_);
        // In this form kind 3 is the volume and kind 1 has no meaning, the reverse of the older
        // form.
        if (kind == 3) return Changed(time, 7, value, lastVolume_);
        if (kind == 4) {
            if ((mask & 8) != 0) Put(time, 0xB0, 64, static_cast<std::uint8_t>((value & 8) != 0 ? 64 : 0));
            return;
        }
        if (kind == 5) return Changed(time, 93, value, lastChorus_);
        if (kind == 8) return Changed(time, 10, value, lastPan_);
    }

    std::int32_t first_;
    KnStreamForm form_;
    std::uint8_t type_ = 0;
    std::int32_t written_ = 0;
    std::int32_t n_ = 0;
    std::int32_t streamBytes_ = 0;
    std::int32_t lastVolume_ = -1, lastPan_ = -1, lastChorus_ = -1, lastReverb_ = -1;
};

// Returns the next free offset, so the calls can be chained through k.
std::int32_t SetStart(std::int32_t first, std::int32_t k, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                      std::int16_t lengthLow = 0) {
    SetEvent(SongEvents, first + k, 0, status, d1, d2, 0, lengthLow);
    return k + 1;
}

}  // namespace

// Returns the number of events written from `first` on, without the end marker, which the caller
// adds. The track's stream must already be in ComposerNoteData2.
std::int32_t DecodeKnTrack(int track, std::int32_t first, std::int32_t streamBytes) {
    std::int32_t k = 0;
    KnTrackParameters = {};
    const std::size_t typeAt = 32 + static_cast<std::size_t>(track);
    std::int32_t sound = 0;
    std::array<std::int32_t, 4> start = {-1, -1, -1, -1};
    if (DecodedType(HeaderByte(typeAt))) {
        sound = GetKnTrackStartSound(track, -1);
        KnTrackParameters.startSound = sound;
        KnTrackParameters.startBank = sound / 256;
        KnTrackParameters.currentSound = sound;
        KnTrackParameters.currentBank = sound / 256;
        // A start sound of 240 or more makes this a drum track whatever its type said. The header
        // type becomes 12, and both the note changes and the later merge depend on that marking.
        if (sound % 256 >= 240) {
            if (typeAt < SongHeaderMemory.size()) SongHeaderMemory[typeAt] = 12;
            if (SequenceState.FirstDrumTrack == 100) SequenceState.FirstDrumTrack = static_cast<std::uint8_t>(track);
            KnDecodedTracks[static_cast<std::size_t>(track)].drum = true;
            SongHeaders(track).Sound = 1;
        }
        // The track's bend range is divided by the header value plus one, so a header byte of 0
        // divides by 1. ScaleBend multiplies by the rounded result.
        SequenceState.BendFactor = static_cast<std::uint8_t>(
            std::clamp(RoundHalfEven(static_cast<double>(GetKnTrackBendRange(track, -1)) / (HeaderByte(518) + 1)), 0, 255));
    }
    // The order is volume, pan, chorus, reverb, the same as in kControllers and in the reader's
    // start values; a change to one has to be made in all three.
    start = {GetKnTrackStartVolume(track, -1), GetKnTrackStartPan(track, -1), GetKnTrackStartChorus(track, -1),
             GetKnTrackStartReverb(track, -1)};
    static constexpr std::array<std::uint8_t, 4> kControllers = {7, 10, 93, 91};
    for (std::size_t i = 0; i < 4; ++i) k = SetStart(first, k, 0xB0, kControllers[i], Byte(start[i]));
    const std::int32_t bit7 = (sound & 128) != 0 ? 1 : 0;
    // Both parts share the low length word: sound 240 in bank 2 gives 127 + 32 = 159, and 159 %
    // 127 / 16 is 2 again. This holds for banks 0 to 7, whose share stays below 127.
    k = SetStart(first, k, 0xC0, static_cast<std::uint8_t>(sound % 128), static_cast<std::uint8_t>(bit7),
                 static_cast<std::int16_t>(127 * bit7 + 16 * (sound / 256)));
    SequenceState.DrumFixPending = kFalse;
    SequenceState.DrumKitOffset = 0;
    std::int32_t drumFixAt = -1;
    if (KnTrackParameters.currentSound % 256 == 240 && KnTrackParameters.currentBank == 6) {
        SequenceState.DrumFixPending = kTrue;
        drumFixAt = k;
    }
    // The stream is read in the form its keyboard wrote: a song expanded for a KN1000 comes
    // straight from its file, in the form of the file's model; otherwise the song is in the
    // destination's form by now.
    const bool expanding = ExpandDecodeFlag != 0;
    const std::uint8_t writer = expanding ? FileModel : DestinationModel;
    const bool read = expanding ? IsKnModel(writer) && writer != kKn800
                                : writer == kKn1000 || writer == kKn2000 || writer == kKn3000;
    // For any other writer the track consists of its five start events alone.
    if (read) {
        const KnStreamForm form = KnStreamFormOf(writer);
        TrackReader reader(track, first, form);
        reader.SetStreamBytes(streamBytes);
        // The reader's count is added to the start events. KnTrackParameters has to hold the start
        // sound by now, or the first sound change would be compared with the wrong one.
        k += reader.Read(k, start);
        if (form == KnStreamForm::Newer && SequenceState.DrumFixPending != 0 && drumFixAt >= 0) {
            MidiEvent& e = SongEvents[static_cast<std::size_t>(first + drumFixAt)];
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(SequenceState.DrumKitOffset + 112);
        }
    }
    return k;
}

void DecodeKnSequence() {
    const std::size_t length = static_cast<std::size_t>(std::max(SequenceDataLength, 0));
    // The copy is as long as the header claims and filled with zeros, so a shorter buffer can be
    // read to that length.
    SequenceWorkCopy.assign(length + 1, 0);
    std::copy_n(SequenceDataBuffer.begin(), std::min(SequenceDataBuffer.size(), length), SequenceWorkCopy.begin());
    KnTempoList.clear();
    // A single closing entry makes an empty list, at which TakePendingSoundChanges stops at once.
    KnSoundChangeList.assign(1, KnSoundChange{});
    KnGroupSwitchList.clear();
    ClearSongData();
    ResetKnSequenceState(SequenceState);
    KnRawTrackData13.clear();
    KnRawTrackData14.clear();
    KnRawTrackData15.clear();
    KnRawTrackData16.clear();
    KnDecodedTracks = {};
    if (SongHeaderMemory.size() < kKnSongBlockBytes) SongHeaderMemory.resize(kKnSongBlockBytes + 1, 0);
    std::int32_t running = 0;
    for (int t = 0; t < 16; ++t) {
        // Taken before DecodeKnTrack, which may rewrite the header type to 12.
        const std::uint8_t type = HeaderByte(32 + static_cast<std::size_t>(t));
        const bool present = (HeaderByte(KnDirectoryAt(0, t)) & 0x80) != 0;
        const bool decoded = TrackUsed(t) && DecodedType(type) && present;
        const std::int32_t first = running;
        // Set for unused tracks too: they get an end marker and a count of 1, so the index chain
        // has no gap.
        SongHeaders(t).FirstEvent = first;
        // Gathering clears ComposerNoteData2 first, so nothing of the previous track remains for
        // one that is absent.
        const KnChainResult chain = GatherKnTrackBlocks(t, SequenceWorkCopy, SongHeaderMemory, ComposerNoteData2);
        if (!chain.ok && present) {
            // A chain that names a block outside the data, or comes back to one, keeps what
            // it gathered before the damage.
            ShowMessage(0, std::to_string(t) + " " + Hex(HeaderWord(KnDirectoryAt(0, t) + 1)) +
                               " Sequence Data Error! |Data are being ignored ! ",
                        0, MessageTexts[100].empty() ? MessageArg(0) : MessageArg(MessageTexts[100]));
        }
        KnDecodedTracks[static_cast<std::size_t>(t)].blocks = chain.blocks;
        // Types 15 and 16 are not turned into events; their gathered bytes are kept as they stand.
        // If two tracks share a type, the later one replaces the earlier.
        if (!decoded && TrackUsed(t) && type >= 13 && type <= 16) {
            std::vector<std::uint8_t>* raw[] = {&KnRawTrackData13, &KnRawTrackData14, &KnRawTrackData15, &KnRawTrackData16};
            *raw[type - 13] = ComposerNoteData2;
        }
        // Cleared before decoding, because DecodeKnTrack may set it to 1 for a drum sound.
        SongHeaders(t).Sound = 0;
        if (decoded && type == 12) {
            if (SequenceState.FirstDrumTrack == 100) SequenceState.FirstDrumTrack = static_cast<std::uint8_t>(t);
            KnDecodedTracks[static_cast<std::size_t>(t)].drum = true;
            SongHeaders(t).Sound = 1;
        }
        std::int32_t k = 0;
        if (decoded) k = DecodeKnTrack(t, first, static_cast<std::int32_t>(ComposerNoteData2.size()));
        SetEndMarker(SongEvents, first + k, static_cast<std::uint8_t>(t));
        SongHeaders(t).EventCount = k + 1;
        running += k + 1;
    }

    // Tempo and time signature.
    const std::uint8_t d = DestinationModel;
    // The place of the rhythm number depends on the model; 566 serves those not named here.
    std::size_t rhythmAt = d == kKn1000 ? 362 : 566;
    if (d == kKn3000) rhythmAt = 1574;
    if (d == kKn5000) rhythmAt = 1518;
    const std::uint8_t rhythm = HeaderByte(rhythmAt);
    // With the top bit set, the low seven bits are a composer number and the bar comes from its
    // table entry. The six numbers below have three-quarter bars, 3 * 192 = 576 ticks.
    if ((rhythm & 0x80) != 0) {
        SequenceState.BarTicks = static_cast<std::int16_t>(2 * GetKnComposerBarTicks(rhythm - 128));
    } else if (rhythm == 8 || rhythm == 9 || rhythm == 10 || rhythm == 11 || rhythm == 46 || rhythm == 47) {
        SequenceState.BarTicks = 576;
    }
    // A composer without a bar length keeps the four-quarter bar: a bar of 0 ticks has no
    // time signature.
    if (SequenceState.BarTicks <= 0) SequenceState.BarTicks = 768;
    const std::int32_t bar = SequenceState.BarTicks;
    // A bar of whole quarters is counted in quarters, any other in eighths of 96 ticks: 576 gives
    // 3 and 4.
    const std::int32_t beats = bar % 192 == 0 ? bar / 192 : bar / 96;
    const std::uint8_t denominator = bar % 192 == 0 ? 4 : 8;
    DestinationTimeSignature.Numerator = static_cast<std::uint8_t>(beats);
    DestinationTimeSignature.BeatCount = static_cast<std::uint8_t>(beats - 1);
    DestinationTimeSignature.Denominator = denominator;
    if (d == kKn1000) SequenceState.SongTempo = static_cast<std::int16_t>(2 * HeaderByte(374));
    if (d == kKn2000) SequenceState.SongTempo = static_cast<std::int16_t>(2 * HeaderByte(578) + HeaderByte(579));
    if (d == kKn3000) SequenceState.SongTempo = static_cast<std::int16_t>(128 * HeaderByte(1583) + HeaderByte(1582));
    if (d == kKn5000) SequenceState.SongTempo = static_cast<std::int16_t>(128 * HeaderByte(1527) + HeaderByte(1526));

    // The conductor track, then the empty tracks 17-47.
    {
        const std::int32_t first = running;
        SongHeaders(16).FirstEvent = first;
        std::int32_t k = 0;
        // The header tempo goes to time 0 only if no track stream held a tempo event. It uses the
        // same times 32 coding as those events.
        if (SequenceState.TempoMet == 0 && SequenceState.SongTempo > 0) {
            const std::int32_t value = SequenceState.SongTempo * 32;
            SetEvent(SongEvents, first + k++, 0, 0xF3, static_cast<std::uint8_t>((value / 128) & 0x7F),
                     static_cast<std::uint8_t>(value % 128));
        }
        SetEvent(SongEvents, first + k++, 0, 0xF4, static_cast<std::uint8_t>(beats - 1), denominator);
        SortEventsByTime(SongEvents, first, k);
        // Placed after the sort, which covers only the k events before it, so the marker stays
        // last.
        SetEndMarker(SongEvents, first + k, 16);
        SongHeaders(16).EventCount = k + 1;
        running += k + 1;
    }
    for (int t = 17; t < SongTrackCount; ++t) {
        SongHeaders(t).FirstEvent = running;
        SetEndMarker(SongEvents, running, static_cast<std::uint8_t>(t));
        SongHeaders(t).EventCount = 1;
        ++running;
    }

    // The drum tracks into one, at Song track 9.
    const std::uint8_t drum = SequenceState.FirstDrumTrack;
    // 100 means that no drum track was found. Otherwise this is the lowest-numbered one, because
    // the tracks were visited in order.
    if (drum != 100) {
        for (int t = 0; t < 16; ++t)
            if (t != drum && KnDecodedTracks[static_cast<std::size_t>(t)].drum) MergeSongTracks(static_cast<std::uint8_t>(t), drum);
        // Neighbouring swaps carry the drum track to 9 and keep the other tracks in their order.
        // From 3 it takes the six swaps 3-4 to 8-9; from 12 the next loop does 12-11, 11-10 and
        // 10-9; from 9 neither loop runs.
        for (int i = drum; i <= 8; ++i) SwapSongTracks(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1));
        for (int i = drum; i >= 10; --i) SwapSongTracks(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i - 1));
    }
}

}  // namespace qv
