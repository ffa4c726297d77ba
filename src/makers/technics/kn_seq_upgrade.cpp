// The song of a KN800, KN1000 or KN2000 file rebuilt for a newer destination: every track
// rewritten from the older event form (into the newer form for a KN3000, KN1500 or KN5000;
// with remapped groups for a KN2000), the group switches moved into the control track, and
// fresh block chains.
#include <algorithm>
#include <cmath>

#include "common/message_box.h"
#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Types 15 and 16 are left out: they carry no sound of their own, so no start sound or level is
// looked up for them.
bool Instrument(std::uint8_t type) { return type <= 14 || (type >= 17 && type <= 19); }

// The sound is bank x 256 + program. The second argument is therefore twice the bank plus the
// program's top bit: sound 517 passes 5 and 4.
float LevelFactor(std::int32_t sound) {
    bool a = false;
    bool b = false;
    return static_cast<float>(GetKnSoundLevelPercent(static_cast<std::uint8_t>(sound & 255),
                                                     static_cast<std::uint8_t>((sound / 128) & 255), a, b)) /
           100.0f;
}

// The read index of the group switches while the control track is written; -1 otherwise.
std::int32_t SwitchReadIndex = -1;

// Converts one track from ComposerNoteData into SequenceWorkCopy. Run walks the events and hands
// notes, sound changes and control events to their handlers, which append to the output. The
// buffers and the header are held by reference, so a run changes the shared state: note bytes are
// edited in place, and the header's track type and end byte may be rewritten.
class OlderTrackConverter {
public:
    explicit OlderTrackConverter(int track) : in_(ComposerNoteData), out_(SequenceWorkCopy), h_(SongHeaderMemory), t_(track) {}
    std::int32_t Run();

private:
    // Asks for one byte more than the event needs, which keeps a place for the closing 0x82.
    bool Room(std::size_t n) const { return o_ + n + 1 <= out_.size(); }
    // Does no check of its own; call Room for the same number of bytes first.
    void Put(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) out_[o_++] = b;
    }
    // True for the track that takes the collected group switches. With OlderSourceFlag set the
    // events keep their older form and no switches are merged through this test.
    bool Control() const { return (ty_ == 15) && OlderSourceFlag == 0; }
    bool InsertSwitches(std::int32_t time);
    void Remap(Bytes& event);
    // The three handlers return false when the output has no room, which ends Run with -1. An
    // event dropped on purpose returns true.
    bool Note(std::size_t i);
    bool SoundChange(std::size_t i);
    bool ControlEvent(std::size_t i);

    Bytes& in_;
    Bytes& out_;
    Bytes& h_;
    int t_;
    std::size_t o_ = 0;
    // Time at the last 0x81 mark. Events store their time relative to it, and each mark adds 96.
    std::int32_t base_ = 0;
    std::uint8_t ty_ = 0;
    // Factor for note velocities, taken from the level of the sound now playing.
    float level_ = 1.0f;
    std::int32_t kitValue_ = 0;   // the track's GS kit while the song takes GM sounds
};

// Writes the collected switches due up to the given time and moves SwitchReadIndex past them, so a
// later call goes on from there. It must run before the event at that time is written, or the
// switches would come out late. A negative index turns it off.
bool OlderTrackConverter::InsertSwitches(std::int32_t time) {
    if (SwitchReadIndex < 0) return true;
    while (static_cast<std::size_t>(SwitchReadIndex) < KnGroupSwitchList.size()) {
        const KnSoundChange& e = KnGroupSwitchList[static_cast<std::size_t>(SwitchReadIndex)];
        if (e.time == -1 || e.time > time) break;
        // Entries marked 255 as repeats are passed over here, but the index still moves on.
        if (e.trackType == 1) {
            if (!Room(6)) return false;
            // The list entry holds the switch mask in program and 128 or 0 in bank. Mask 4
            // switched on gives 0xB0 with value 4 and mask 4, switched off value 0 and mask 4;
            // without a mask the code itself tells, 0xB3 for on and 0xB2 for off.
            const std::uint8_t on = static_cast<std::uint8_t>(e.bank / 128);
            Put({static_cast<std::uint8_t>(e.program != 0 ? 0xB0 : 0xB2 + on), static_cast<std::uint8_t>(e.time % 96), 72, 5,
                 static_cast<std::uint8_t>(on * e.program), e.program});
        }
        ++SwitchReadIndex;
    }
    return true;
}

// Changes the group number in byte 2 to the one the destination uses. Group 18 is changed by the
// lambda only while PanEventFlag is set, so callers must set or clear the flag before the call.
void OlderTrackConverter::Remap(Bytes& event) {
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    std::uint8_t& c = event[2];
    const bool pan = SequenceState.PanEventFlag != 0;
    auto map = [&](std::size_t maskAt, bool caseA) {
        if (c != 8 && c != 9 && c != 10 && c != 12 && c != 18) return;
        // Looks for the first of tracks 0-7 with this type, then tests that track's bit in the
        // mask byte. With type 9 on track 2 and bit 2 set, group 9 becomes 5; with the bit clear,
        // or no such track, it becomes 17.
        int n = 8;
        for (int k = 0; k < 8; ++k)
            if (h_[32 + static_cast<std::size_t>(k)] == c) {
                n = k;
                break;
            }
        const bool found = n < 8 && ((h_[maskAt] >> n) & 1) != 0;
        if (found) {
            switch (c) {
            case 8: c = 4; break;
            case 9: c = 5; break;
            case 10: c = 6; break;
            case 12: c = 3; break;
            default:
                if (pan) c = caseA ? 15 : 17;
                break;
            }
        } else {
            switch (c) {
            case 8: c = 16; break;
            case 9: c = 17; break;
            case 10: c = 18; break;
            case 12: c = 19; break;
            default:
                if (pan) c = 20;
                break;
            }
        }
    };
    if (f < kKn2000 && d > kKn2000) {
        map(200, true);
    } else if (c == 12 || c == 18 || (f < kKn2000 && d == kKn2000)) {
        map(30, false);
    } else if (c == 17) {
        c = 15;
    }
}

// Scales and copies one six-byte note. The sound changes due by its time are applied first,
// because the velocity factor depends on the sound in force when the note starts.
bool OlderTrackConverter::Note(std::size_t i) {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    std::uint8_t* e = &in_[i];
    e[2] &= 127;
    if (FileModel < kKn2000) {
        const std::int32_t sound = k.currentSound & 255;
        // The limit of 108 keeps the raised key within 7 bits: 107 becomes 119, while 108 stays.
        if (ty_ == 11 && sound >= 40 && sound <= 55 && e[2] < 108) e[2] = static_cast<std::uint8_t>(e[2] + 12);
        if (ty_ == 12 && e[2] == 31) e[2] = h_[1250] == 241 ? 83 : 42;
    }
    if (ty_ == 12 && SongGmMode != 0) e[2] = MapTechnicsDrumNote(e[2], static_cast<std::int16_t>(kitValue_));
    // Times in KnSoundChangeList run at twice the resolution of the event times: byte 10 after one
    // 0x81 mark is 2 x (10 + 96) = 212.
    const std::int32_t time = 2 * (e[1] + base_);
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
    // Rounded and held to the 7-bit range: a factor of 1.5 would take velocity 100 to 150, so 127
    // is written.
    e[3] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(static_cast<float>(e[3]) * level_), 0.0f, 127.0f));
    if (!Room(6)) return false;
    std::copy_n(e, 6, out_.begin() + static_cast<std::ptrdiff_t>(o_));
    o_ += 6;
    return true;
}

// Turns a five-byte sound change into the six-byte form, with the bank in a byte of its own and
// the sound translated for the destination. With OlderSourceFlag set it stays at five bytes and
// just the group is remapped.
bool OlderTrackConverter::SoundChange(std::size_t i) {
    KnTrackState& k = KnTrackParameters;
    SequenceState.PanEventFlag = 0;
    Bytes e(in_.begin() + static_cast<std::ptrdiff_t>(i), in_.begin() + static_cast<std::ptrdiff_t>(i + 5));
    if (OlderSourceFlag != 0) {
        Remap(e);
        if (!Room(5)) return false;
        for (std::uint8_t b : e) out_[o_++] = b;
        return true;
    }
    if (e[2] == 18 && (e[3] == 6 || e[3] == 7)) return true;
    Remap(e);
    std::uint8_t code = static_cast<std::uint8_t>(e[0] & 0xC1);
    std::uint8_t group = e[2] == 18 ? 72 : e[2];
    std::uint8_t program = e[4];
    // The older form spreads the bank over two bytes: code 0xC5 with byte 3 = 64 gives 4 + 2 = 6.
    std::uint8_t bank = static_cast<std::uint8_t>((e[0] & 4) + e[3] / 32);
    if (e[2] == 18) {
        // Programs 4-9 change places: 4 and 5 become 8 and 9, and 6-9 become 4-7.
        if (FileModel == kKn2000 && e[0] == 0xC1 && program >= 4 && program <= 9)
            program = static_cast<std::uint8_t>(program > 5 ? program - 2 : program + 4);
    } else {
        // Bit 0 of the code is the program's top bit: code 0xC1, program 5 and bank 2 give 128 + 5
        // + 512 = 645.
        const std::int32_t sound = 128 * (e[0] & 1) + program + 256 * bank;
        if (Instrument(ty_)) {
            // The level is looked up by the source sound, before the translation below changes
            // program and bank.
            k.currentSound = sound;
            level_ = LevelFactor(sound);
        }
        const bool gmSounds = SongGmMode != 0 && DestinationModel == kKn5000;
        // Programs from 240 up are drum kits and go through the kit map; those below 128 go
        // through the sound map. Programs 128-239 match neither and keep their program, bank and
        // code.
        if ((sound & 255) >= 240 && gmSounds) {
            const std::int32_t kit = MapTechnicsKit(sound % 240, FileModel, 16);
            program = static_cast<std::uint8_t>(kit & 255);
            bank = 120;
            code = 0xC0;
            kitValue_ = kit & 255;
        } else if ((sound & 255) >= 240) {
            const std::int32_t kit = MapTechnicsKit(sound % 240, FileModel, DestinationModel);
            // The low bit in 0xC1 adds 128, so kit 3 is stored as 115 and reads back as 243, again
            // in the kit range from 240.
            program = static_cast<std::uint8_t>(kit + 112);
            bank = 1;
            code = 0xC1;
        } else if ((sound & 255) < 128) {
            std::int32_t value = sound;
            std::int32_t v = 0;
            if (gmSounds) {
                v = TranslateTechnicsSound(value, FileModel, 16) & 127;
                kitValue_ = v;
            } else {
                v = TranslateTechnicsSound(value, FileModel, DestinationModel);
            }
            program = static_cast<std::uint8_t>(v & 127);
            bank = static_cast<std::uint8_t>((v / 256) & 255);
        }
    }
    if (!Room(6)) return false;
    Put({code, e[1], group, 0, program, bank});
    return true;
}

// Rewrites one six-byte control event (code, time, group, kind, value, mask) by its group and
// kind. The fields below are references into the copy e, so the order of assignments matters: a
// branch must read an old value before replacing it.
bool OlderTrackConverter::ControlEvent(std::size_t i) {
    KnSequenceState& s = SequenceState;
    Bytes e(in_.begin() + static_cast<std::ptrdiff_t>(i), in_.begin() + static_cast<std::ptrdiff_t>(i + 6));
    auto write = [&]() {
        if (!Room(6)) return false;
        for (std::uint8_t b : e) out_[o_++] = b;
        return true;
    };
    if (OlderSourceFlag != 0) {
        Remap(e);
        return write();
    }
    s.PanEventFlag = 0;
    std::uint8_t& code = e[0];
    std::uint8_t& group = e[2];
    std::uint8_t& kind = e[3];
    std::uint8_t& value = e[4];
    std::uint8_t& mask = e[5];
    const std::uint8_t d = DestinationModel;
    if (group == 18) {
        if ((code == 0xB2 || code == 0xB3) && kind == 4) {
            const std::int32_t sound = code == 0xB3 ? KnTrackParameters.currentSound : 240;
            // Bit 7 of the sound goes into the low bit of the code: sound 240 gives 0xC1.
            code = static_cast<std::uint8_t>(0xC0 + ((sound & 255) >> 7));
            group = 72;
            kind = 0;
            value = static_cast<std::uint8_t>(sound & 255);
            mask = static_cast<std::uint8_t>((sound / 256) & 255);
        } else if (kind == 8) {
            return true;
        } else if (kind == 2) {
            code = 0xB1;
            kind = 3;
            // Moves bit 2 to bit 3, keeps bits 0, 1, 5 and 6 and drops the rest: 0x24 becomes
            // 0x28.
            value = static_cast<std::uint8_t>(2 * (value & 4) + (value & 0x63));
            mask = static_cast<std::uint8_t>(mask + 4);
            group = 72;
        } else if (kind == 4) {
            group = 72;
        } else if (kind == 5) {
            // Group switches are not written where they stand. They are collected with their
            // absolute time and merged into the control track after the other tracks are done; on
            // tracks of type 15 or 16 they are dropped.
            if (ty_ != 15 && ty_ != 16) {
                // With a mask, each masked bit must be set to count as on: value 6 with mask 4 is
                // on, value 2 is off. Without a mask the low bit of the code decides.
                const bool on = (mask != 0 && (value & mask) == mask) || (mask == 0 && (code & 1) != 0);
                // Fills the blank last entry and then adds a new one, so the list keeps a blank
                // end entry.
                KnGroupSwitchList.back() = {e[1] + base_, 1, mask, static_cast<std::uint8_t>(on ? 128 : 0)};
                KnGroupSwitchList.push_back({});
                ++s.GroupSwitchCount;
            }
            return true;
        } else if (kind == 10) {
            kind = 7;
            mask = 48;
            group = 72;
        } else if (kind == 1) {
            // Must be set before Remap, which leaves group 18 unchanged without it.
            s.PanEventFlag = kTrue;
            kind = 3;
            Remap(e);
        } else if ((code == 0xB2 || code == 0xB3) && kind == 3) {
            kind = 7;
            value = code == 0xB2 ? 0 : 64;
            mask = 127;
            code = 0xB0;
            Remap(e);
        } else {
            group = 72;
        }
    } else if (group == 20) {
        if (value > 3) value = 2;
        group = 16;
    } else if (group == 24) {
        if (kind == 0) group = 112, value = static_cast<std::uint8_t>(value + 4);
        else if (kind == 1) group = 112, kind = 2;
        else if (kind == 3) group = 96, kind = 1;
    } else if (group == 32) {
        if (kind == 1) {
            code = 0xB4;
            // Wraps the value into 1-64: 65 becomes 1, and 0 becomes 64.
            if (d == kKn5000) value = static_cast<std::uint8_t>(((value - 1) & 63) + 1);
            mask = 63;
        } else if (kind == 3) {
            value = static_cast<std::uint8_t>(((value & 3) != 0 ? 1 : 0) + (value & 32));
            mask = 1;
        }
        group = 24;
    } else if (group == 39) {
        s.PanEventFlag = kTrue;
        // Byte 3 of this event holds the real group, so it is moved out before the new kind
        // overwrites it.
        group = kind;
        kind = 8;
        Remap(e);
    } else if (group == 55) {
        code = code == 0xB0 ? 0xB4 : 0xB6;
        group = 26;
        kind = static_cast<std::uint8_t>(kind - 10);
    } else if (group == 57) {
        group = 45;
    } else if ((code == 0xB2 || code == 0xB3) && kind == 3) {
        s.PanEventFlag = kTrue;
        kind = 7;
        value = code == 0xB2 ? 0 : 64;
        mask = 127;
        code = 0xB0;
        Remap(e);
    } else if (kind == 1) {
        s.PanEventFlag = kTrue;
        kind = 3;
        Remap(e);
    } else if (kind == 2 && mask == 32) {
        kind = 5;
        // Kind 2 with mask 32 is an on/off bit; it becomes a level of 80 or 0 under a full mask.
        value = (value & 32) != 0 ? 80 : 0;
        mask = 127;
        Remap(e);
    } else if (kind == 2) {
        value &= 0xDF;
        kind = 4;
        Remap(e);
    } else {
        Remap(e);
    }
    return write();
}

// Converts the whole track and pads the result to full blocks. Returns the number of blocks, or -1
// when the output has no room.
std::int32_t OlderTrackConverter::Run() {
    KnSequenceState& s = SequenceState;
    KnTrackState& k = KnTrackParameters;
    s.SoundChangeIndex = 0;
    const std::size_t typeAt = 32 + static_cast<std::size_t>(t_);
    if (Instrument(h_[typeAt])) {
        const std::int32_t sound = GetKnTrackStartSound(t_, -1);
        k.currentSound = k.startSound = sound;
        k.currentBank = k.startBank = sound / 256;
        if (SongGmMode != 0) kitValue_ = MapTechnicsKit(sound % 240, FileModel, 16);
        level_ = LevelFactor(sound);
        // Must come before ty_ is read below, since the note rules for type 12 depend on the
        // changed type.
        if (DestinationModel < kKn3000 && (sound & 255) >= 240) h_[typeAt] = 12;
    }
    s.BarTicks = 768;
    ty_ = h_[typeAt];
    std::size_t i = 0;
    while (i < in_.size()) {
        const std::uint8_t code = in_[i];
        std::size_t length = 1;
        if (IsKnEndCode(code)) {
            // At the end of the control track the switches due up to the last mark are still
            // written, provided a second 0x82 follows the end code.
            if (Control() && i + 1 < in_.size() && in_[i + 1] == 0x82 && !InsertSwitches(base_)) return -1;
            break;
        }
        if (code == 0x80) length = 4;
        else if (code == 0x85 || code == 0x86) length = 2;
        else if (code == 0x90 || code == 0x91 || code == 0x92 || code == 0x98 || (code >= 0xB0 && code <= 0xBF)) length = 6;
        else if (code >= 0xC0 && code <= 0xCF) length = 5;
        else if (code >= 0xD0 && code <= 0xDF) length = 3;
        else if (code >= 0x90 && code <= 0xAF) break;   // no length in the older form: the track ends here
        // An event cut off by the end of the input is left out, and the track is closed normally.
        if (i + length > in_.size()) break;
        const std::int32_t step = length > 1 ? in_[i + 1] : 0;
        if (code >= 0x90 && code <= 0xDF && Control() && !InsertSwitches(step + base_)) return -1;
        bool ok = true;
        if (code == 0x80) {
            // The older form counts the tempo as twice byte 2 plus byte 3; the newer one splits it
            // into 7-bit parts. Bytes 65 and 0 give 130, rewritten as 2 and 1.
            const std::int32_t tempo = 2 * in_[i + 2] + in_[i + 3];
            s.SongTempo = static_cast<std::int16_t>(tempo);
            Bytes e(in_.begin() + static_cast<std::ptrdiff_t>(i), in_.begin() + static_cast<std::ptrdiff_t>(i + 4));
            if (OlderSourceFlag == 0) {
                e[2] = static_cast<std::uint8_t>(tempo % 128);
                e[3] = static_cast<std::uint8_t>(tempo / 128);
            }
            ok = InsertSwitches(step + base_) && Room(4);
            if (ok) Put({e[0], e[1], e[2], e[3]});
        } else if (code == 0x81) {
            base_ += 96;
            // Writes the switches that fall before the new mark first. Their stored time is
            // relative to the previous mark, so after the 0x81 they would play 96 ticks late.
            ok = (!Control() || InsertSwitches(base_ - 1)) && Room(1);
            if (ok) Put({0x81});
        } else if (code == 0x85 || code == 0x86) {
            // For a KN5000 these codes are kept on tracks of type 15 or 16 and dropped elsewhere.
            if (!(DestinationModel == kKn5000 && ty_ != 15 && ty_ != 16)) {
                ok = (!Control() || InsertSwitches(step + base_)) && Room(2);
                if (ok) Put({code, in_[i + 1]});
            }
        } else if (length == 6 && code < 0xB0) {
            ok = Note(i);
        } else if (code >= 0xB0 && code <= 0xBF) {
            ok = ControlEvent(i);
        } else if (code >= 0xC0 && code <= 0xCF) {
            ok = SoundChange(i);
        } else if (code >= 0xD0 && code <= 0xDF) {
            std::uint8_t value = in_[i + 2];
            // Halves the KN800 value, rounding up: 127 becomes 64 and 1 stays 1.
            if (code == 0xD1 && FileModel == kKn800) value = static_cast<std::uint8_t>((value + 1) / 2);
            ok = Room(4);
            if (ok) {
                // The newer form of 0xD2 has an extra zero byte before the value, which is why
                // room for four bytes is asked.
                if (code == 0xD2 && OlderSourceFlag == 0) Put({code, in_[i + 1], 0, value});
                else Put({code, in_[i + 1], value});
            }
        } else {
            ok = Room(1);
            if (ok) Put({code});
        }
        if (!ok) return -1;
        i += length;
    }
    if (!Room(0)) return -1;
    out_[o_++] = 0x82;
    // Tells where the track ends in its last block: 10 bytes there give 14, and an exactly full
    // block gives 255.
    h_[152 + static_cast<std::size_t>(t_)] = o_ % kKnSeqPayloadBytes == 0 ? 255 : static_cast<std::uint8_t>(o_ % kKnSeqPayloadBytes + 4);
    const std::int32_t blocks = static_cast<std::int32_t>((o_ - 1) / kKnSeqPayloadBytes + 1);
    // The output grows if the last block reaches past it, and the remainder of that block is
    // zeroed so no stale bytes go into the chain.
    const std::size_t padded = static_cast<std::size_t>(blocks) * kKnSeqPayloadBytes;
    if (padded > out_.size()) out_.resize(padded, 0);
    std::fill(out_.begin() + static_cast<std::ptrdiff_t>(o_), out_.begin() + static_cast<std::ptrdiff_t>(padded), 0);
    return blocks;
}

bool TestKnSongOptionNibble(std::uint8_t model) {
    const std::size_t at = model == kKn2000 ? 568 : model == kKn3000 ? 1577 : model == kKn5000 ? 1469 : 0;
    return (SongHeaderMemory[at] & 15) != 0;
}

bool Present(int t) { return (SongHeaderMemory[KnDirectoryAt(0, t)] & 0x80) != 0; }
// One bit per track in bytes 200 and 201: track 11 is bit 3 of byte 201.
bool MaskBit(int t) { return ((SongHeaderMemory[200 + static_cast<std::size_t>(t) / 8] >> (t % 8)) & 1) != 0; }

}  // namespace

// Expects the track's events in ComposerNoteData and SequenceWorkCopy already sized, since the
// output is not enlarged while events are written. Returns the block count, or -1 for a bad track,
// a short header or lack of room.
std::int32_t ConvertKn2000FormTrack(int track) {
    if (track < 0 || track > 15 || SongHeaderMemory.size() < kKnSongBlockBytes) return -1;
    OlderTrackConverter converter(track);
    return converter.Run();
}

// Passes 0-15 convert the tracks other than the control track and collect their group switches;
// pass 16 writes the control track with those switches merged in. SequenceDataBuffer is replaced
// after the last pass, so a failure before that leaves it as it was.
bool UpgradeKnSequenceData() {
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    static Bytes headerBefore;
    static Bytes panelsBefore;
    // The track types, the directory and the mask bits are changed during the passes; fail puts
    // these copies back.
    headerBefore.assign(SongHeaderMemory.begin(), SongHeaderMemory.end());
    panelsBefore.assign(PanelMemoryImage.begin(), PanelMemoryImage.end());
    auto fail = [&](const std::string& text) {
        SongHeaderMemory = headerBefore;
        PanelMemoryImage = panelsBefore;
        SwitchReadIndex = -1;
        ShowMessage(48, text);
        return false;
    };
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(SequenceDataLength, 0)), SequenceDataBuffer.size());
    static Bytes source;
    source.assign(SequenceDataBuffer.begin(), SequenceDataBuffer.begin() + static_cast<std::ptrdiff_t>(length));
    // Both lists start with one blank entry, because ControlEvent writes through back() and needs
    // an entry there.
    KnSoundChangeList.assign(1, {});
    KnGroupSwitchList.assign(1, {});
    ResetKnSequenceState(SequenceState);
    KnTrackParameters = {};
    SwitchReadIndex = -1;
    int t15 = 16;
    int t16 = 16;
    // Runs downwards, so the lowest present track of each type wins; 16 means none was found.
    for (int t = 15; t >= 0; --t) {
        if (!Present(t)) continue;
        if (SongHeaderMemory[32 + static_cast<std::size_t>(t)] == 15) t15 = t;
        if (SongHeaderMemory[32 + static_cast<std::size_t>(t)] == 16) t16 = t;
    }
    Bytes stream;
    if (t15 < 16) {
        const KnChainResult control = GatherKnTrackBlocks(t15, source, SongHeaderMemory, stream);
        if (!control.ok) return fail(std::to_string(t15) + " Sequence Data Error! |The song of this file is not taken.");
        if (control.blocks > 0) {
            SequenceWorkCopy = stream;
            ConvertSongPanelRecalls(static_cast<std::int32_t>(stream.size()));
        }
    }
    if (f < kKn2000 && d > kKn1000 && t15 == 16 && t16 == 16) {
        int t14 = 16;
        for (int t = 0; t < 16 && t14 == 16; ++t)
            if (Present(t) && SongHeaderMemory[32 + static_cast<std::size_t>(t)] == 14) t14 = t;
        if (!TestKnSongOptionNibble(d) && t14 < 16) SongHeaderMemory[32 + static_cast<std::size_t>(t14)] = 8;
    }
    const std::int32_t maxBlocks = std::max(KnSequenceTotalBlocks(d), 1240);
    // Every block the chain writer places is written whole, so the room is not cleared.
    static Bytes rebuilt;
    rebuilt.resize(static_cast<std::size_t>(maxBlocks) * kKnSeqBlockBytes);
    std::int32_t used = 0;
    // A KN2000 song has sixteen tracks to convert, the older models eight.
    const int limit = f == kKn2000 ? 16 : 8;
    for (int g = 0; g <= 16; ++g) {
        int h = g;
        if (g == 16) {
            h = t15;
            // Switches were collected track by track, so they are put in time order; the stable
            // sort keeps those of equal time in the order found. The blank last entry stays out of
            // the sort.
            std::stable_sort(KnGroupSwitchList.begin(), KnGroupSwitchList.end() - 1,
                             [](const KnSoundChange& a, const KnSoundChange& b) { return a.time < b.time; });
            for (std::size_t k = 0; k + 2 < KnGroupSwitchList.size(); ++k) {
                KnSoundChange& next = KnGroupSwitchList[k + 1];
                const KnSoundChange& e = KnGroupSwitchList[k];
                // A switch equal to the one before it changes nothing and is marked 255 for
                // InsertSwitches to skip. Marked entries still serve as the comparison for the
                // next, so a run of three equal ones leaves the first.
                if (next.program == e.program && next.bank == e.bank) next.trackType = 255;
            }
            SequenceState.LastSwitchTime = KnGroupSwitchList.size() > 1 ? KnGroupSwitchList[KnGroupSwitchList.size() - 2].time : 0;
            SwitchReadIndex = 0;
        }
        if (f < kKn2000) {
            if (h < 16 && SongHeaderMemory[32 + static_cast<std::size_t>(h)] == 1) SongHeaderMemory[32 + static_cast<std::size_t>(h)] = 2;
            static constexpr std::uint8_t kUpperTypes[8] = {3, 4, 5, 6, 7, 17, 18, 19};
            for (std::size_t n = 8; n < 16; ++n) {
                SongHeaderMemory[32 + n] = kUpperTypes[n - 8];
                // Tracks 8-15 of the older song are not converted: their old blocks are gone.
                if (static_cast<int>(n) == t15) continue;
                MarkKnTrackAbsent(SongHeaderMemory, 0, static_cast<int>(n));
                // Track n owns bit n - 8 of these bytes: bit 2 for track 10. Once cleared, the
                // track counts as unused in the search for a control track below.
                SongHeaderMemory[201] = static_cast<std::uint8_t>(SongHeaderMemory[201] & ~(1 << (n - 8)));
                SongHeaderMemory[31] = static_cast<std::uint8_t>(SongHeaderMemory[31] & ~(1 << (n - 8)));
            }
        }
        const bool convert = (g == 16 && h == t15) || (g < 16 && g != t15 && h < limit);
        std::int32_t blocks = 0;
        // Switches were collected but the song has no control track, so one is made: a track
        // already of type 15 is preferred, then an unused one of a type above 2. If none is free,
        // a message is shown and the song goes on without the switches.
        if (g == 16 && t15 == 16 && SequenceState.LastSwitchTime > 0) {
            int t = 16;
            for (int n = 0; n < 16 && t == 16; ++n)
                if (SongHeaderMemory[32 + static_cast<std::size_t>(n)] == 15) t = n;
            for (int n = 0; n < 16 && t == 16; ++n)
                if (!MaskBit(n) && SongHeaderMemory[32 + static_cast<std::size_t>(n)] > 2) t = n;
            if (t == 16) {
                ShowMessage(0, MessageTexts[170].empty() ? std::string("No free track for the song's group switches.") : MessageTexts[170], 0, 1);
            } else {
                // Makes enough 0x81 marks to pass the last switch: time 200 gives c = 296 / 96 - 1
                // = 2, so three marks reach 288 and the third brings out the switch.
                const std::int32_t c = (SequenceState.LastSwitchTime + 96) / 96 - 1;
                ComposerNoteData.assign(static_cast<std::size_t>(c + 1), 0x81);
                ComposerNoteData.push_back(0x82);
                SongHeaderMemory[32 + static_cast<std::size_t>(t)] = 15;
                SongHeaderMemory[200 + static_cast<std::size_t>(t) / 8] |= static_cast<std::uint8_t>(1 << (t % 8));
                t15 = h = t;
                // A nonzero count is enough to start the writing step below; the real number of
                // blocks comes from the conversion.
                blocks = 1;
            }
        } else if (convert && h < 16 && Present(h) && MaskBit(h)) {
            const KnChainResult chain = GatherKnTrackBlocks(h, source, SongHeaderMemory, stream);
            if (!chain.ok) return fail(std::to_string(h) + " Sequence Data Error! |The song of this file is not taken.");
            blocks = chain.blocks;
            ComposerNoteData = stream;
            // Ensures that the track has an end. After a stream with its own end code it is also
            // the second 0x82 that Run looks for before writing the last switches.
            ComposerNoteData.push_back(0x82);
        }
        if (blocks > 0 && h < 16) {
            // Extra room because the output can outgrow the input: sound changes gain a byte, and
            // the control track takes in the collected switches.
            SequenceWorkCopy.assign(ComposerNoteData.size() + 8192, 0);
            const std::int32_t n = ConvertKn2000FormTrack(h);
            if (n < 0) return fail("Sequence Data Error! |The converted track " + std::to_string(h) + " does not fit.");
            if (!WriteKnTrackChain(h, SequenceWorkCopy, n, used, rebuilt, SongHeaderMemory, maxBlocks))
                return fail("The song needs more sequence data blocks than the keyboard holds.");
        }
        if (g == 16) SwitchReadIndex = -1;
    }
    // Holds at least 1024 bytes plus one spare: three blocks need 768, so 1025 bytes are set
    // aside, zero past the chains.
    SequenceDataBuffer.assign(static_cast<std::size_t>(std::max<std::int32_t>(used * 256, 1024)) + 1, 0);
    std::copy_n(rebuilt.begin(), static_cast<std::size_t>(used) * kKnSeqBlockBytes, SequenceDataBuffer.begin());
    SetKnSequenceLength(0, used);
    return true;
}

}  // namespace qv
