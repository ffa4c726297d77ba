// Rewrites the event stream of one song track for another KN model. The output is always in
// the older form (5-byte sound changes, 3-byte pitch bends); the block converter writes it
// back into the song for the KN1000 and KN2000.
#include <algorithm>
#include <cmath>

#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Types 15 and 16 are the ones up to 19 left out; Run gives those two the composer handling
// instead of a start sound.
bool Instrument(std::uint8_t type) { return type <= 14 || (type >= 17 && type <= 19); }

// Turns a packed sound number into a velocity multiplier, so 100 percent gives 1.0. The two flags
// the lookup fills in are not used here.
float LevelFactor(std::int32_t sound) {
    bool a = false;
    bool b = false;
    return static_cast<float>(GetKnSoundLevelPercent(static_cast<std::uint8_t>(sound & 255),
                                                     static_cast<std::uint8_t>((sound / 128) & 255), a, b)) /
           100.0f;
}

// The table holds 30 columns for each style slot, so slot 2 and composer 9 give column 69. A cell
// outside the table reads as 0.
std::uint8_t ComposerRow(int composer, int row) {
    const int column = CurrentStyleSlot * 30 + composer;
    return ComposerParaTable.Contains(column, row) ? ComposerParaTable.At(column, row) : 0;
}

// Compares four rows only. Cells outside the table read as 0, so two composers that both lie
// outside it count as equal and cause no switch.
bool ComposerPartsDiffer(int a, int b) {
    for (int row : {32, 40, 48, 56})
        if (ComposerRow(a, row) != ComposerRow(b, row)) return true;
    return false;
}

// The stream of one track being converted.
class TrackConverter {
public:
    // The buffers are bound by reference to program state. The rules edit events inside
    // ComposerNoteData before they are copied, and Run may also change the song header, so a run
    // alters its own input.
    TrackConverter(int track, bool secondPass)
        : in_(ComposerNoteData), out_(SequenceWorkCopy), h_(SongHeaderMemory), t_(track), second_(secondPass) {}

    std::int32_t Run(std::int32_t& maxQuarters);

private:
    // Room for one event and the end code behind it.
    bool Room(std::size_t n) const { return wp_ + n + 1 <= out_.size(); }
    // Does no bounds check; call Room for the full byte count first.
    void Put(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) out_[wp_++] = b;
    }
    // Copies the event as it stands in the input, including edits already made in place.
    void PutFrom(std::size_t at, std::size_t n) {
        std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(at), n, out_.begin() + static_cast<std::ptrdiff_t>(wp_));
        wp_ += n;
    }
    // Writes the change back to the track's own composer once its time lies before the event about
    // to be handled. Times are in doubled ticks, 192 to a quarter, so time 250 gives step (250 %
    // 192) / 2 = 29. If there is no room the return stays pending and the next event tries again.
    bool InsertComposerReturn(std::int32_t time) {
        KnSequenceState& s = SequenceState;
        if (s.ComposerReturnPending == 0 || s.ComposerReturnTime >= time) return false;
        if (!Room(5)) return false;
        Put({0xC1, static_cast<std::uint8_t>((time % 192) / 2), 18, 0, static_cast<std::uint8_t>(r_ - 128)});
        s.ComposerReturnPending = 0;
        return true;
    }
    bool Note(std::size_t p);
    bool SoundChange(std::size_t p, std::int32_t time);
    bool Control(std::size_t p, std::int32_t time);
    bool Substitute(std::size_t p, std::int32_t time);

    Bytes& in_;
    Bytes& out_;
    Bytes& h_;
    int t_;
    bool second_;
    std::int32_t gsKit_ = 0;   // the track's GS kit while the song takes GM sounds
    // Read position in the source and, below it, write position in the output. They drift apart as
    // events shrink, vanish or are added.
    std::size_t rp_ = 0;
    std::size_t wp_ = 0;
    // Start of the current quarter in ticks, 96 to a quarter. Event steps are relative to it, so
    // it must move on with each 0x81.
    std::int32_t base_ = 0;
    std::int32_t quarters_ = 0;
    std::int32_t bars_ = 0;
    std::uint8_t ty_ = 0;
    // Number of the current rhythm; 128 and above means a composer, whose own number is this value
    // minus 128. A temporary switch leaves it alone, which is how the return knows where to go.
    std::int32_t r_ = 0;
    // Multiplier for note velocities, renewed whenever the current sound changes.
    float level_ = 1.0f;
    bool copyEvent_ = false;   // set by the rules: the event at rp_ goes out as it stands now
};

// Edits the note in place and leaves the copying to Run.
bool TrackConverter::Note(std::size_t p) {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    std::uint8_t* e = &in_[p];
    if (second_) {
        // On the second pass a note may not sound beyond the last bar. With 4 beats and 2 bars the
        // end is 768: a note at 700 with length 1 * 96 + 4 = 100 is cut to 68 ticks, stored as 68
        // and 0 quarters. A note starting at or after the end gets length 0.
        const std::int32_t end = DestinationTimeSignature.Numerator * s.SongBars * 96;
        const std::int32_t at = base_ + e[1];
        if (at + e[5] * 96 + e[4] > end - 1) {
            const std::int32_t length = std::max(end - at, 0);
            e[4] = static_cast<std::uint8_t>(length % 96);
            e[5] = static_cast<std::uint8_t>(std::min(length / 96, 255));
        }
    }
    if (f > kKn1000 && d <= kKn1000 && ty_ == 11 && k.currentSound != 111) e[2] = static_cast<std::uint8_t>(e[2] - 12);
    if (ty_ == 12 && f > kKn1000 && d <= kKn1000) MapKnProgramForKn1000(e[2]);
    if (ty_ == 12 && SongGmMode != 0 && d <= kKn2000) e[2] = MapGsDrumNoteToKn(e[2], static_cast<std::int16_t>(gsKit_));
    const std::int32_t time = 2 * (base_ + e[1]);
    // Catches up with the listed sound changes due by this note. The list must be in time order,
    // because the loop stops at the first later entry; a time of -1 ends it. The index lives in
    // SequenceState and only moves forward, and entries for other track types are stepped over
    // without changing the sound.
    while (static_cast<std::size_t>(s.SoundChangeIndex) < KnSoundChangeList.size()) {
        const KnSoundChange& c = KnSoundChangeList[static_cast<std::size_t>(s.SoundChangeIndex)];
        if (c.time == -1 || c.time > time) break;
        if (c.trackType == ty_) {
            k.currentSound = c.program;
            k.currentBank = c.bank;
        }
        level_ = LevelFactor(k.currentSound);
        ++s.SoundChangeIndex;
    }
    // Velocity 100 at factor 0.85 becomes 85; the clamp holds results above 127 to a valid data
    // byte.
    e[3] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(static_cast<float>(e[3]) * level_), 0.0f, 127.0f));
    return true;
}

// Writes its own output, so copyEvent_ stays false and Run does not copy the source event as well.
// False means there was no room.
bool TrackConverter::SoundChange(std::size_t p, std::int32_t time) {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    const std::uint8_t* e = &in_[p];
    // A composer selection carries bit 7 of its number in the low bit of the code: 0xC1 with 5
    // gives 133. It replaces a return that is not yet due; Run has already written an overdue one
    // before calling here.
    if (e[2] == 72 || (e[2] == 18 && f == kKn2000)) {
        r_ = (e[0] & 1) * 128 + e[4];
        if (s.ComposerReturnPending != 0 && s.ComposerReturnTime >= time) s.ComposerReturnPending = 0;
    }
    // Events of the older form already have five bytes and go out without translation.
    if (OlderSourceFlag != 0) {
        if (!Room(5)) return false;
        PutFrom(p, 5);
        return true;
    }
    // Works on a copy, so the group can be rewritten without touching the input.
    Bytes event(e, e + 6);
    SetKnEventGroup(event, 0, ty_);
    if (event[2] == 72) event[2] = 18;
    const std::uint8_t program = event[4];
    const std::uint8_t bank = event[5];
    // The older form has no bank byte. Bit 2 of the bank moves into the code and the low two bits
    // into bits 5 and 6 of the fourth byte: bank 6 turns 0xC0 into 0xC4 and gives 64.
    std::uint8_t code = static_cast<std::uint8_t>(event[0] + (bank & 4));
    std::uint8_t b3 = static_cast<std::uint8_t>((bank & 3) * 32);
    std::uint8_t b4 = program;
    bool kind2Follows = false;
    if (event[2] == 18) {
        if (event[0] == 0xC1) {
            // Composers 4 to 7 move up to 6 to 9, and 8 and 9 move down to 4 and 5. The new number
            // also goes into r_, so later comparisons and returns use the output numbering.
            if (b4 >= 4 && b4 <= 7) b4 = static_cast<std::uint8_t>(b4 + 2);
            else if (b4 == 8 || b4 == 9) b4 = static_cast<std::uint8_t>(b4 - 4);
        }
        r_ = b4 + 128;
    } else {
        std::int32_t sound = (event[0] & 1) * 128 + program + bank * 256;
        if (Instrument(ty_)) {
            // An event that selects the track's start program takes the start bank, if that is not
            // zero, in place of the bank it carries.
            if ((sound & 255) == (k.startSound & 255) && k.startBank >= 1) {
                sound = k.startBank * 256 + (sound & 255);
            } else {
                k.currentBank = sound / 256;
            }
            k.currentSound = sound;
            level_ = LevelFactor(sound);
        } else {
            level_ = 1.0f;
        }
        const bool gmSounds = SongGmMode != 0 && f == kKn5000;
        // Bank 120, or a low byte from 240 up, marks a drum kit. Low byte 243 gives kit 3, which
        // is kept in gsKit_ because Note needs it to map the drum notes that follow. Code 0xC1
        // adds 128 to the 112 offset, so the result lies in the range from 240 again.
        if ((sound / 256 == 120 || (sound & 255) >= 240) && gmSounds) {
            gsKit_ = (sound & 255) % 120;
            b4 = static_cast<std::uint8_t>(MapGsKitToKn(static_cast<std::uint8_t>(gsKit_)) + 112);
            b3 = 0;
            code = 0xC1;
        } else if (sound / 256 == 120 || (sound & 255) >= 240) {
            const std::int32_t kit = MapTechnicsKit(sound % 240, f, d);
            b4 = static_cast<std::uint8_t>((kit & 255) + 112);
            b3 = static_cast<std::uint8_t>(kit / 256);
            code = 0xC1;
        } else if ((sound & 255) < 128) {
            // Low bytes 128 to 239 reach no branch and keep the bytes packed above.
            std::int32_t value = sound;
            std::int32_t l = 0;
            if (gmSounds) {
                // The GM map returns the bank from bit 12 up; it is moved to bit 8 so both sources
                // share the packing below.
                const std::int32_t u = MapSongGmSoundToKn(sound);
                l = (u / 4096) * 256 + (u & 255);
            } else {
                l = TranslateTechnicsSound(value, f, d);
            }
            // For bank 5 and program 35 this gives 35, then (5 & 3) * 32 = 32, and code 0xC0 + 4 =
            // 0xC4.
            b4 = static_cast<std::uint8_t>(l & 127);
            b3 = static_cast<std::uint8_t>(((l / 256) & 3) * 32);
            code = static_cast<std::uint8_t>(((l / 256) & 4) + 0xC0);
            kind2Follows = d == kKn1000 && ((sound & 127) == 35 || (sound & 127) == 60) && k.kind4Flag == 0;
        }
    }
    // Six bytes came in and five go out. Run uses this count to work out output positions.
    ++s.DroppedBytes;
    // A sound change of a KN1000 drum track is withdrawn (and so is the switch behind it).
    if (d <= kKn1000 && ty_ == 12) {
        // With the one above this makes the whole six bytes. The current sound, level and kit were
        // updated before this point, so later notes still follow the withdrawn change.
        s.DroppedBytes += 5;
        return true;
    }
    // Five bytes for the sound change and six for the control that may follow.
    if (!Room(11)) return false;
    Put({code, event[1], event[2], b3, b4});
    if (kind2Follows)
        Put({0xB0, event[1], event[2], 2, static_cast<std::uint8_t>(k.kind5Flag * 32 + k.kind4Value + 64), 64});
    return true;
}

bool TrackConverter::Substitute(std::size_t p, std::int32_t time) {
    KnSequenceState& s = SequenceState;
    const std::uint8_t* e = &in_[p];
    const std::uint8_t value = e[4];
    const std::uint8_t mask = e[5];
    // The switch must be turned on within its mask, unless the code is 0xB3; mask 4 never
    // qualifies.
    if (!(((value & mask) != 0 || e[0] == 0xB3) && mask != 4)) return false;
    int c = -1;
    if (mask == 16 || mask == 32) c = 9;
    else if (mask == 0) c = 8;
    else if (mask == 64) c = 7;
    if (c < 0 || !ComposerPartsDiffer(r_ & 127, c)) return false;
    if (!Room(11)) return false;
    PutFrom(p, 6);
    s.ComposerReturnPending = kTrue;
    Put({0xC1, e[1], 18, 0, static_cast<std::uint8_t>(c)});
    s.LastSwitchTime = time;
    const std::int32_t bar = std::max<std::int32_t>(s.BarTicks, 1);
    // Rounds the switch time to the nearest bar line and adds the bars from row 13 plus one. With
    // bars of 768, time 1000 and a row value of 1, (1536 + 1000 + 384) / 768 = 3, so the return is
    // due at 2304.
    s.ComposerReturnTime = bar * ((bar * (ComposerRow(c, 13) + 1) + s.LastSwitchTime + bar / 2) / bar);
    return true;
}

// Each control ends in one of three ways: Substitute writes it, it is dropped with its six bytes
// counted, or copyEvent_ is set and Run copies the edited event. Lack of room for that copy is
// found in Run.
bool TrackConverter::Control(std::size_t p, std::int32_t time) {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    std::uint8_t* e = &in_[p];
    const bool substitution = r_ >= 128 && f != kKn800 && d <= kKn1000;
    if (OlderSourceFlag != 0) {
        // The older form keeps its controls; only a composer switch may be added.
        if (e[2] == 18 && (e[3] == 5 || e[3] == 6) && e[5] != 8 && substitution && Substitute(p, time)) return true;
        copyEvent_ = true;
        return true;
    }
    if (e[2] == 18 && (e[3] == 5 || e[3] == 6) && e[5] != 8 && substitution) {
        if (Substitute(p, time)) return true;
        copyEvent_ = true;
        return true;
    }
    // These refer to the input bytes, so assignments in the switch change the event that Run or
    // Substitute later copies.
    std::uint8_t& code = e[0];
    std::uint8_t& group = e[2];
    std::uint8_t& kind = e[3];
    std::uint8_t& value = e[4];
    std::uint8_t& mask = e[5];
    bool other = false;
    bool trySubstitution = false;
    switch (group) {
    case 72:
        if (kind == 3) {
            code = d >= kKn2000 ? 0xB1 : 0xB0;
            kind = 2;
            // Bit 3 moves to bit 2, the low two bits stay and 0x60 is set: 11 becomes 0x67.
            value = static_cast<std::uint8_t>(((value / 2) & 4) | (value & 3) | 0x60);
            mask = static_cast<std::uint8_t>(mask - 4);
            group = 18;
        } else if (kind == 5 || kind == 6) {
            if (kind == 5 && mask == 32 && (value & 0x20) == 0) {
                mask = 16;
                value ^= 0x30;
            }
            if (kind == 6) kind = 5;
            group = 18;
            // Only noted here, because Substitute must see and copy the event after its rewriting.
            trySubstitution = d == kKn1000 && r_ >= 128;
        } else if (kind == 7) {
            kind = 10;
            mask = mask != 0 ? 16 : 0;
            group = 18;
            if (d <= kKn1000) {
                s.DroppedBytes += 6;
                return true;
            }
        } else {
            group = 18;
        }
        break;
    case 16:
        if (mask == 2) {
            s.DroppedBytes += 6;
            return true;
        }
        if (value > 3) value = 2;
        group = 20;
        break;
    // Groups 96 and 112 become 24, while an incoming 24 becomes 32 below. The cases must not fall
    // through, or an event would be translated twice.
    case 96:
        group = 24;
        kind = 3;
        break;
    case 112:
        if (kind == 0) {
            group = 24;
            value &= 3;
        } else if (kind == 2) {
            group = 24;
            kind = 1;
        }
        break;
    case 24:
        if (kind == 1) {
            code = 0xB0;
            mask = 127;
            // From a KN5000 the whole byte is a number counted from 1; otherwise the low six bits
            // hold it and bit 6 is a flag. For the KN1000 it is folded into 1 to 8, so 12 becomes
            // 4. For the KN2000 a KN5000 number above 24 is folded into 17 to 24, so 30 becomes
            // 22.
            const std::int32_t w = f == kKn5000 ? value : (value & 63);
            const std::int32_t high = f != kKn5000 && value > 63 ? 1 : 0;
            const std::int32_t u = w - 1;
            if (d == kKn1000 && u >= 8) value = static_cast<std::uint8_t>(high * 64 + (u & 7) + 1);
            if (d == kKn2000 && u > 23) {
                const std::int32_t u2 = f == kKn5000 ? ((u & 7) | 16) : u;
                value = static_cast<std::uint8_t>(high * 64 + u2 + 1);
            }
        } else if (kind == 3) {
            mask = 7;
        }
        group = 32;
        break;
    case 26:
        code = code == 0xB4 ? 0xB0 : 0xB2;
        group = 55;
        kind = static_cast<std::uint8_t>(kind + 10);
        break;
    case 45: group = 57; break;
    default:
        other = true;
        if (kind == 7 && code == 0xB0) {
            code = value > 10 ? 0xB3 : 0xB2;
            kind = 3;
            value = 0;
            mask = 0;
        } else if (kind == 3) {
            kind = 1;
        } else if (kind == 4) {
            // Kinds 4 and 5 share one kind 2 value in the output, so the latest state of each is
            // kept in the track parameters. Value 0x45 while kind5Flag is 1 gives 32 + 5 + 64 =
            // 101.
            const std::int16_t bit = (value & 0x40) != 0 ? 1 : 0;
            k.kind4Flag = bit;
            k.kind4Value = value & 15;
            value = static_cast<std::uint8_t>(k.kind5Flag * 32 + (value & 15) + bit * 64);
            kind = 2;
        } else if (kind == 5 && group != 18) {
            if (d == kKn1000) {
                s.DroppedBytes += 6;
                return true;
            }
            k.kind5Flag = value > 20 ? 1 : 0;
            kind = 2;
            value = static_cast<std::uint8_t>(k.kind5Flag * 32 + k.kind4Value);
            mask = 32;
        } else if (kind == 8) {
            if (d == kKn1000) {
                s.DroppedBytes += 6;
                return true;
            }
            // The old group becomes the kind. SetKnEventGroup works on the third byte of a stream,
            // hence the small buffer, and clearing the flag keeps group 39 from being mapped
            // afterwards.
            kind = group;
            group = 39;
            Bytes kindByte = {0, 0, kind};
            SetKnEventGroup(kindByte, 0, ty_);
            kind = kindByte[2];
            other = false;
        }
        break;
    }
    if (other) SetKnEventGroup(in_, p, ty_);
    if (trySubstitution && Substitute(p, time)) return true;
    copyEvent_ = true;
    return true;
}

// Settles the track type, start sound and opening composer, then translates the events one by one
// and closes the track with 0x82 and padding. Returns the number of payload blocks, or -1 when the
// output is full; maxQuarters is then left unchanged, but the header and shared state may already
// be altered.
std::int32_t TrackConverter::Run(std::int32_t& maxQuarters) {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    const std::uint8_t d = DestinationModel;
    const KnStreamForm form = OlderSourceFlag != 0 ? KnStreamForm::Older : KnStreamForm::Newer;
    s.DroppedBytes = 0;
    s.LastSwitchTime = 0;
    k.kind4Flag = k.kind4Value = k.kind5Flag = 0;
    const std::size_t typeAt = 32 + static_cast<std::size_t>(t_);
    ty_ = h_[typeAt];
    if (Instrument(ty_)) {
        const std::int32_t sound = GetKnTrackStartSound(t_, -1);
        k.currentSound = sound;
        k.currentBank = sound / 256;
        k.startSound = sound;
        k.startBank = sound / 256;
        if (SongGmMode != 0) gsKit_ = MapTechnicsKit(sound % 240, FileModel, 16);
        level_ = LevelFactor(sound);
        // A track that starts on a drum kit becomes type 12 in the header. The type is read again
        // below so that the event rules treat it as drums too.
        if (d <= kKn2000 && (sound & 255) > 239) h_[typeAt] = 12;
    }
    // Bar length in doubled ticks: 4 * 192 = 768. The rhythms listed below get three quarters,
    // 576.
    s.BarTicks = 768;
    r_ = h_[d == kKn2000 ? 566 : 362];
    ty_ = h_[typeAt];
    if (d == kKn1000 && (ty_ == 13 || ty_ == 14)) {
        // Looks past a leading two-byte 0x85 event for an existing group 18, kind 2 control, so
        // that a default is added only where the track lacks one.
        std::size_t first = in_[0] == 0x85 ? 2 : 0;
        const bool hasSwitch = first + 3 < in_.size() && (in_[first] == 0xB0 || in_[first] == 0xB1) &&
                               in_[first + 2] == 18 && in_[first + 3] == 2;
        if (!hasSwitch && Room(6)) Put({0xB0, 0, 18, 2, static_cast<std::uint8_t>((h_[364] & 6) | 0x60), 3});
    }
    s.ComposerReturnPending = 0;
    if ((ty_ == 15 || ty_ == 16) && r_ >= 128) {
        if (d <= kKn1000) {
            s.BarTicks = static_cast<std::int16_t>(2 * GetKnComposerBarTicks(r_ - 128));
            // The track may open on composer 6. r_ still holds the real composer, which the
            // pending return brings back.
            if (KnComposerLayout[0] == 1 && (h_[367] & 4) != 0 && ComposerPartsDiffer(r_ & 127, 6) && Room(5)) {
                Put({0xC1, in_.size() > 1 ? in_[1] : std::uint8_t{0}, 18, 0, 6});
                s.ComposerReturnPending = kTrue;
                s.ComposerReturnTime = s.BarTicks + ComposerRow(6, 13);
                s.BarTicks = static_cast<std::int16_t>(2 * GetKnComposerBarTicks(r_ - 122));
            }
        }
    } else if (r_ == 8 || r_ == 9 || r_ == 10 || r_ == 11 || r_ == 46 || r_ == 47) {
        s.BarTicks = 576;
    }
    // Keeps the bar test below from dividing by zero.
    const std::int32_t beats = std::max<std::int32_t>(DestinationTimeSignature.Numerator, 1);
    while (rp_ < in_.size()) {
        const std::uint8_t code = in_[rp_];
        const std::int32_t length = KnEventLength(code, form);
        // An end code, a code without a length, or an event cut by the end of the data ends the track.
        if (length == 0 || rp_ + static_cast<std::size_t>(length) > in_.size()) break;
        const std::int32_t step = length > 1 ? in_[rp_ + 1] : 0;
        const std::int32_t time = 2 * (base_ + step);
        // Cleared for each event, so one that is dropped or written by its handler is not copied
        // again.
        copyEvent_ = false;
        std::size_t outLength = static_cast<std::size_t>(length);
        bool ok = true;
        if (code == 0x81) {
            base_ += 96;
            ++quarters_;
            if (d == kKn1000 && quarters_ % beats == 0) {
                ++bars_;
                const std::size_t at = static_cast<std::size_t>(bars_) * 8 + static_cast<std::size_t>(t_);
                // Stores the block, counted from 1, in which this bar starts, with eight tracks to
                // a bar. The read position less the dropped bytes stands for the output position:
                // 600 with 90 dropped gives 509 / 251 + 1 = 3.
                if (t_ < 8 && at < SequencerWorkArea.size())
                    SequencerWorkArea[at] = static_cast<std::uint8_t>((static_cast<std::int32_t>(rp_) - s.DroppedBytes - 1) / 251 + 1);
            }
            // Plants an end code behind the last bar's quarter mark, so the loop stops there and
            // the rest of the input is left out. Track 7 is exempt.
            if (second_ && t_ != 7 && d == kKn1000 && quarters_ == beats * s.SongBars && rp_ + 1 < in_.size())
                in_[rp_ + 1] = 0x82;
            const bool endsTrack = rp_ + 1 < in_.size() && IsKnEndCode(in_[rp_ + 1]);
            if (!endsTrack) InsertComposerReturn(2 * base_);
            copyEvent_ = true;
        } else if (code == 0x80) {
            if (OlderSourceFlag == 0) {
                // The newer tempo has two 7-bit halves, low first; the older form takes half of
                // it, rounded up. Bytes 113 and 1 give 241, stored as 121, while SongTempo keeps
                // 241.
                const std::int32_t v = in_[rp_ + 3] * 128 + in_[rp_ + 2];
                s.SongTempo = static_cast<std::int16_t>(v);
                in_[rp_ + 2] = static_cast<std::uint8_t>((v + 1) / 2);
                in_[rp_ + 3] = 0;
            }
            InsertComposerReturn(time);
            copyEvent_ = true;
        } else if (code == 0x90 || code == 0x91 || code == 0x92 || code == 0x98) {
            InsertComposerReturn(time);
            ok = Note(rp_);
            copyEvent_ = true;
        } else if (code >= 0xB0 && code <= 0xBF) {
            InsertComposerReturn(time);
            ok = Control(rp_, time);
        } else if (code >= 0xC0 && code <= 0xCF) {
            // The return comes first: an overdue one has to precede the new sound, and SoundChange
            // may cancel one still to come.
            InsertComposerReturn(time);
            ok = SoundChange(rp_, time);
        } else if (code == 0xD0) {
            InsertComposerReturn(time);
            s.DroppedBytes += 3;
        } else if (code == 0xD1 || code == 0xD3) {
            if (code == 0xD1 && FileModel == kKn800) in_[rp_ + 2] = static_cast<std::uint8_t>((in_[rp_ + 2] + 1) / 2);
            InsertComposerReturn(time);
            copyEvent_ = true;
        } else if (code == 0xD2) {
            if (OlderSourceFlag == 0) {
                if (!Room(3)) return -1;
                // The newer pitch bend has two value bytes; only the second is kept, which drops
                // one byte.
                Put({0xD2, in_[rp_ + 1], in_[rp_ + 3]});
                s.DroppedBytes += 1;
                InsertComposerReturn(time);
            } else {
                InsertComposerReturn(time);
                copyEvent_ = true;
            }
        } else {
            copyEvent_ = true;   // 0x85, 0x86 and the one-byte codes
        }
        if (!ok) return -1;
        if (copyEvent_) {
            if (!Room(outLength)) return -1;
            PutFrom(rp_, outLength);
        }
        // Moves by the source length, whatever was written for the event.
        rp_ += static_cast<std::size_t>(length);
    }
    if (wp_ + 1 > out_.size()) return -1;
    // Room kept one byte free for this code at every write.
    out_[wp_++] = 0x82;
    // Rounds up: a payload filled exactly counts as one block, and one byte more makes two.
    const std::int32_t blocks = static_cast<std::int32_t>((wp_ - 1) / kKnSeqPayloadBytes + 1);
    // Stores how far the last block is used, offset by 4, with 255 for a full payload.
    if (d <= kKn2000) h_[152 + static_cast<std::size_t>(t_)] = wp_ % kKnSeqPayloadBytes == 0 ? 255 : static_cast<std::uint8_t>(wp_ % kKnSeqPayloadBytes + 4);
    // The rest of the last payload is empty.
    const std::size_t padded = static_cast<std::size_t>(blocks) * kKnSeqPayloadBytes;
    if (padded > out_.size()) out_.resize(padded, 0);
    // The work buffer is shared, so bytes left from earlier use are cleared up to the block's end.
    std::fill(out_.begin() + static_cast<std::ptrdiff_t>(wp_), out_.begin() + static_cast<std::ptrdiff_t>(padded), 0);
    maxQuarters = std::max(maxQuarters, quarters_);
    return blocks;
}

}  // namespace

// Adapts the group byte to the destination model. Positions too near the end are ignored, and for
// the KN1000 the track type decides the group, with unlisted types keeping theirs.
void SetKnEventGroup(std::vector<std::uint8_t>& stream, std::size_t pos, std::uint8_t trackType) {
    if (pos + 2 >= stream.size()) return;
    std::uint8_t& group = stream[pos + 2];
    if (DestinationModel == kKn2000) {
        if (group == 15 && FileModel > kKn2000) group = 17;
    } else if (DestinationModel == kKn1000) {
        switch (trackType) {
        case 0: group = 0; break;
        case 1: group = 1; break;
        case 8: group = 8; break;
        case 9: group = 9; break;
        case 10: group = 10; break;
        case 11: group = 12; break;
        case 12:
        case 16: group = 18; break;
        default: break;
        }
    }
}

// Checks the track number and header size first, because Run indexes the header without checks.
// Pass the same maxQuarters for successive tracks to collect the longest.
std::int32_t ConvertKnTrackEvents(int track, std::int32_t& maxQuarters, bool secondPass) {
    if (track < 0 || track > 15 || SongHeaderMemory.size() < kKnSongBlockBytes) return -1;
    TrackConverter converter(track, secondPass);
    return converter.Run(maxQuarters);
}

}  // namespace qv
