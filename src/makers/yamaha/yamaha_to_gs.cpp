// SFF and Open Art System tracks into the GS form: drum kits and drum notes, sound keys,
// and MegaVoice guitars and basses whose sound depends on the note and the velocity.
#include <algorithm>

#include "common/error_log.h"
#include "common/part_names.h"
#include "common/rounding.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/track_names.h"
#include "model/note_range.h"
#include "state/program_state.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// The events of one track of a buffer; empty when the buffer or the header is unknown.
struct SffTrackSpan {
    EventBuffer* buffer = nullptr;
    int slot = -1;
    std::size_t first = 0;
    std::size_t end = 0;
};

SffTrackSpan FindTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    SffTrackSpan span;
    EventBuffer* buffer = BufferOf(events);
    if (buffer == nullptr || buffer->kind == BufferKind::Song) return span;
    const int slot = buffer->SlotOf(chordGroup, track);
    if (!buffer->HasHeader(part, slot)) return span;
    const TrackHeader& h = buffer->Header(part, slot);
    if (h.FirstEvent < 0 || h.EventCount <= 0) return span;
    span.buffer = buffer;
    span.slot = slot;
    span.first = static_cast<std::size_t>(h.FirstEvent);
    span.end = std::min(events.size(), span.first + static_cast<std::size_t>(h.EventCount));
    return span;
}

// Stores the converted list: a style track goes back to itself, an import track to the
// same track of the work buffer (or back to the import buffer in SFF-target mode).
void StoreTrack(const SffTrackSpan& span, EventList& list, std::uint8_t part, std::uint8_t chordGroup,
                std::uint8_t track, bool backToImport) {
    if (list.empty() || !IsEndMarker(list.back())) SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
    const std::int32_t n = static_cast<std::int32_t>(list.size());
    switch (span.buffer->kind) {
        case BufferKind::Style: PutStyleTrack(list, n, part, chordGroup, track); break;
        case BufferKind::Imp:
            if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
            if (backToImport) PutImpTrack(list, n, part, chordGroup, track);
            else PutTmpTrack(list, n, part, chordGroup, track);
            break;
        case BufferKind::Tmp: PutTmpTrack(list, n, part, chordGroup, track); break;
        case BufferKind::Song: break;
    }
}

// A velocity scaled for a note as it was read, kept within 0 to 127: a note-on that sounded
// keeps at least velocity 1 (scaled down, a soft note of velocity 1 would come out as 0, a
// note end, and the note would be lost).
std::uint8_t Velocity(const MidiEvent& read, int value) {
    const int v = std::clamp(value, 0, 127);
    return static_cast<std::uint8_t>(GetEventType(read.Status) == 9 && read.Data2 > 0 ? std::max(v, 1) : v);
}

std::uint8_t MoveNote(int note, int transposition) {
    int n = note + transposition;
    while (n < 0) n += 12;
    while (n > 127) n -= 12;
    return static_cast<std::uint8_t>(n);
}

// The log's line on MegaVoice notes left out (the load's too), where the language file has none.
constexpr const char* kMegaVoiceLacking =
    "%1: %2 of %3 notes are left out: they play a MegaVoice sound that the %4 lacks, and no other sound plays them";

// A conversion leaves out the notes whose MegaVoice key has no GS sound (`leftOut`): the log
// names the source part, chord group and track, and the conversion counts them for the user.
void NameNotesWithoutSound(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, const EventList& leftOut,
                           std::int32_t notes, int lowestKey) {
    std::string caption = TrimBlanks(GetPartName(SourceModel, part));
    if (ImpChordGroups > 1) caption += " (" + GetChordTypeName(SourceModel, chordGroup) + ")";
    caption += ", " + TrimBlanks(GetTrackName(SourceModel, track));
    const std::string model = DestinationModel < ModelNames.size() ? TrimBlanks(ModelNames[DestinationModel]) : "";
    for (const MidiEvent& note : leftOut) NotesWithoutSound.Add(part, chordGroup, note);
    const auto left = static_cast<std::int32_t>(leftOut.size());
    LogError(FilledProgramTextField(251, 0, kMegaVoiceLacking,
                                    {caption, std::to_string(left), std::to_string(notes), model}) +
             " [source part " + std::to_string(part) + ", chord group " + std::to_string(chordGroup) + ", track " +
             std::to_string(track) + ": keys from " + std::to_string(lowestKey) + " up have no sound]");
}

// One row of the MegaVoice tables: the result, its transposition and the ranges it sets.
struct MegaRow {
    std::int16_t result;
    std::int16_t transposition;
    std::uint8_t lowNote, highNote, lowVelocity, highVelocity;
};

}  // namespace

std::uint8_t MapYamahaKitToGs(std::int32_t kitKey) {
    const int p = kitKey & 127;
    // Bank 126 holds the two SFX kits at programs 0 and 1; the newer devices keep their
    // percussion kits there too, at higher programs, and those play ordinary drum and
    // percussion keys: a GS keyboard plays them with its standard kit, not with SFX sounds.
    if (kitKey / 32768 == 126 && p > 1) return 0;
    if (kitKey / 32768 != 127) return 56;
    int kit = p & 120;
    if ((p >= 57 && p <= 63) || p == 80 || (p >= 83 && p <= 86) || p == 123) kit = 0;
    else if (p == 81 || p == 124) kit = 1;
    else if (p == 82) kit = 40;
    else if (p >= 25 && p <= 31) kit = 25;
    // The converted track asks the destination for a kit its keyboard has: the kits every
    // GS keyboard holds. The newer devices' kits that round to another number (a second
    // standard kit, the kits from 64 up) are standard kits there.
    switch (kit) {
        case 0: case 8: case 16: case 24: case 25: case 32: case 40: case 48: case 56: return static_cast<std::uint8_t>(kit);
        default: return 0;
    }
}

std::uint8_t MapYamahaDrumNoteToGs(std::uint8_t note, std::uint8_t kit) {
    const bool brush = kit == 40;
    switch (note) {
        case 13: case 14: return static_cast<std::uint8_t>(note + 73);
        case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: return static_cast<std::uint8_t>(note + 12);
        case 23: case 24: return 32;
        case 25: case 27: return brush ? 39 : 70;
        case 26: return brush ? 40 : 69;
        case 28: return brush ? 38 : 69;
        case 29: return 38;
        case 30: return 76;
        case 31: return 38;
        case 32: return 31;
        case 33: case 34: return static_cast<std::uint8_t>(note + 2);
        default: return note;
    }
}

std::int32_t AdjustYamahaSoundKey(std::int32_t& key, std::int16_t& transposition) {
    transposition = 0;
    const int p = key & 127;
    if (p >= 16 && p <= 18 && key / 16384 >= 112) transposition = 24;
    else if (p == 29 && key / 16384 == 113) key = 158;
    return key;
}

namespace {
// The 15-bit sound key a program change selects (bank LSB, MSB, program) after the two
// corrections, with the transposition they ask for.
std::int32_t ProgramKey(const MidiEvent& program, std::int16_t& transposition) {
    std::int32_t key = (program.LengthLow & 127) * 16384 + program.Data2 * 128 + program.Data1;
    AdjustYamahaSoundKey(key, transposition);
    return key & 0x7FFF;
}
}  // namespace

std::int16_t MapMegaVoiceNoteToGs(std::int16_t key, std::uint8_t note, std::uint8_t velocity, std::uint8_t& lowNote,
                                  std::uint8_t& highNote, std::uint8_t& lowVelocity, std::uint8_t& highVelocity,
                                  float& velocityFactor, std::int16_t& transposition) {
    const int p = key & 127;
    const bool ketron = DestinationModel >= 25 && DestinationModel <= 27;
    const bool oddLsb = key / 16384 != 0;
    MegaRow row{0, 12, 0, 127, 0, 127};
    auto band = [&](std::int16_t result, std::int16_t trans, std::uint8_t lo, std::uint8_t hi) {
        row = MegaRow{result, trans, 0, 95, lo, hi};
    };
    auto high = [&](std::int16_t result, std::int16_t trans, std::uint8_t lo, std::uint8_t hi) {
        row = MegaRow{result, trans, lo, hi, 0, 127};
    };
    const int v = velocity;
    if (p == 1) {
        if (note <= 95) {
            if (v <= 20) band(24, 0, 0, 20);
            else if (v <= 40) band(25, 0, 21, 40);
            else if (v <= 60) band(25, 0, 41, 60);
            else if (v <= 75) band(28, -12, 61, 75);
            else if (v <= 90) band(28, -12, 76, 90);
            else if (v <= 105) band(25, 0, 91, 105);
            else if (v <= 120) band(25, 0, 106, 120);
            else band(3096, 12, 121, 127);
        } else if (note <= 119) {
            if (ketron) high(25, 0, 0, 127);
            else high(248, -36, 96, 119);
        } else {
            high(120, -36, 120, 127);
        }
    } else if (p == 2) {
        const std::int16_t base = oddLsb ? 1049 : 25;
        const std::int16_t baseTrans = oddLsb ? 0 : 12;
        if (note <= 95) {
            if (v <= 89) band(oddLsb ? 1049 : 24, baseTrans, 0, 89);
            else band(base, baseTrans, 90, 127);
        } else if (note <= 119) {
            if (ketron) high(248, 0, 0, 127);
            else high(248, -48, 96, 119);
        } else {
            high(120, -48, 120, 127);
        }
    } else if (p == 3) {
        if (note <= 95) {
            if (v <= 20) band(25, 12, 0, 20);
            else if (v <= 40) band(27, 0, 21, 40);
            else if (v <= 60) band(27, 0, 41, 60);
            else if (v <= 75) band(27, 0, 61, 75);
            else if (v <= 90) band(28, 0, 76, 90);
            else if (v <= 105) band(27, 0, 91, 105);
            else if (v <= 120) band(27, 0, 106, 120);
            else band(24, -48, 121, 127);
        } else if (note <= 119) {
            if (ketron) high(25, 0, 0, 127);
            else high(248, -48, 96, 119);
        } else {
            high(120, -48, 120, 127);
        }
    } else if (p == 4 || p == 5) {
        const std::int16_t base = p == 4 ? 29 : 30;
        if (note <= 95) {
            if (v <= 55) band(base, 0, 0, 55);
            else if (v <= 120) band(28, 0, 56, 120);
            else band(31, -48, 121, 127);
        } else {
            // The keys from 96 up play the guitar's noises: program 5's as GS fret noise;
            // program 4's have no GS sound and are left out.
            high(p == 4 ? -1 : 120, -48, 96, 127);
        }
    } else if (p >= 16 && p <= 19) {
        // A bass MegaVoice: the soft bands play the bass, the strong notes (81 to 120) a
        // muted guitar (program 19: nylon), the hardest the slap bass (program 17) or the
        // guitar of bank 24, program 24. Its noise keys from 96 up have no GS sound.
        const std::int16_t base = static_cast<std::int16_t>(p + 16);
        const std::int16_t strong = p == 19 ? 24 : 28;
        if (note <= 95) {
            if (v >= 121) band(p == 17 ? 36 : 3096, 0, 121, 127);
            else if (p == 16 || p == 17) {
                if (v <= 60) band(base, 0, 0, 60);
                else if (v <= 80) band(base, 0, 61, 80);
                else band(strong, 0, 81, 120);
            } else if (p == 18) {
                if (v <= 40) band(base, 0, 0, 40);
                else if (v <= 80) band(base, 0, 41, 80);
                else band(strong, 0, 81, 120);
            } else {
                if (v <= 80) band(base, 0, 0, 80);
                else band(strong, 0, 81, 120);
            }
        } else {
            high(-1, 0, 96, 127);
        }
    }
    lowNote = row.lowNote;
    highNote = row.highNote;
    lowVelocity = row.lowVelocity;
    highVelocity = row.highVelocity;
    transposition = row.transposition;
    const std::int16_t result = row.result;
    velocityFactor = highVelocity == 0 ? 1.0f : 127.0f / static_cast<float>(highVelocity);
    if (p > 15 && result < 30) velocityFactor = 0.5f;
    if (p == 1 && result == 3096) velocityFactor = 0.5f;
    if (result == 120) velocityFactor = 0.7f;
    if (result == 116) velocityFactor = 0.5f;
    if (note > 85 && result == 25) velocityFactor = 0.3f;
    if (p <= 5 && result == 28) velocityFactor = 0.8f;
    if (result == 29 || result == 30) velocityFactor = 2.5f;
    if (p > 119) transposition = -24;
    return result;
}

namespace {
// A track gathers the events of every channel the style's channel records send to it, and
// the set-up block gives each of those channels a sound, also a channel that plays no note
// here. The sound (or the kit) of the notes is chosen by the program changes of the
// channels that play them: those of a channel without notes in the track are left out. A
// track without notes keeps them all (they are its start settings).
class SilentChannels {
public:
    SilentChannels(const EventList& events, const SffTrackSpan& span) {
        for (std::size_t i = span.first; i < span.end; ++i) {
            const MidiEvent& source = events[i];
            const std::uint8_t type = GetEventType(source.Status);
            if (type == kEndMarkerStatus) break;
            if (type == 9 && source.Data2 > 0) noteChannels_ |= static_cast<std::uint16_t>(1u << (source.Status & 0x0F));
        }
    }
    // Whether the event belongs to a channel that plays no note in the track.
    bool operator()(const MidiEvent& e) const {
        return noteChannels_ != 0 && (noteChannels_ & (1u << (e.Status & 0x0F))) == 0;
    }

private:
    std::uint16_t noteChannels_ = 0;
};
}  // namespace

void MapYamahaDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool refMapFollows, bool forPlayback) {
    const SffTrackSpan span = FindTrack(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool styleBuffer = span.buffer->kind == BufferKind::Style;
    EventList list;
    list.reserve(span.end - span.first);
    std::uint8_t kit = 0;
    const SilentChannels otherChannel{events, span};
    for (std::size_t i = span.first; i < span.end; ++i) {
        MidiEvent& source = events[i];
        const std::uint8_t type = GetEventType(source.Status);
        if (type == kEndMarkerStatus) {
            list.push_back(source);
            break;
        }
        // A sound the set-up block gives a channel that plays no drum here is no kit.
        if (type == 0xC && otherChannel(source)) continue;
        MidiEvent e = source;
        if (type == 0xC) {
            if (source.Data2 == 0) source.Data2 = 127;
            kit = MapYamahaKitToGs(source.Data2 * 32768 + source.Data1 + (source.LengthLow & 127) * 128);
            e.LengthLow = 0;
            e.Data1 = kit & 127;
            e.Data2 = (forPlayback && AllowBankSelectForDrums != 0) ? 127 : 0;
        } else if (type == 8 || type == 9) {
            e.Data1 = MapYamahaDrumNoteToGs(source.Data1, kit);
            if (!refMapFollows && !styleBuffer) {
                if (source.Data1 == 38 || source.Data1 == 40) e.Data2 = Velocity(source, source.Data2 * 13 / 10);
                else if (source.Data1 == 56 || source.Data1 == 67 || source.Data1 == 68)
                    e.Data2 = Velocity(source, source.Data2 * 15 / 10);
            }
        }
        list.push_back(e);
    }
    StoreTrack(span, list, part, chordGroup, track, false);
}

std::uint8_t MapYamahaSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                                 bool sffTarget, bool refMapFollows) {
    const SffTrackSpan span = FindTrack(events, part, chordGroup, track);
    if (span.buffer == nullptr) return 0;
    const bool styleBuffer = span.buffer->kind == BufferKind::Style;
    TrackHeader& header = span.buffer->Header(part, span.slot);
    std::int32_t key = 0;
    bool mega = false;
    if (styleBuffer) {
        if (header.Sound >= 0) key = (header.Sound & 127) + std::max<std::int16_t>(header.BankSelectMsb, 0) * 128;
        mega = header.BankSelectMsb == 8;
    }
    std::int16_t transposition = 0;
    std::uint8_t lowNote = 0, highNote = 0, lowVelocity = 0, highVelocity = 0;
    if (mega) lowNote = highNote = lowVelocity = highVelocity = 255;
    float factor = 0.0f;
    std::int32_t h = -1;
    std::int32_t sound = 0;
    std::uint8_t result = 0;
    std::int32_t notes = 0;   // the note-ons of the track
    EventList left;           // those a sound of -1 leaves out
    int lowestLeft = 128;     // the lowest key among them
    const SilentChannels otherChannel{events, span};
    if (sffTarget && !mega) {
        // A Yamaha destination keeps a track without a MegaVoice sound as it is: unless a
        // program change of the track selects one, there is nothing to map.
        bool selectsMega = false;
        for (std::size_t i = span.first; i < span.end && !selectsMega; ++i) {
            const MidiEvent& source = events[i];
            const std::uint8_t type = GetEventType(source.Status);
            if (type == kEndMarkerStatus) break;
            if (type != 0xC || otherChannel(source)) continue;
            std::int16_t ignored = 0;
            selectsMega = ((ProgramKey(source, ignored) / 128) & 127) == 8;
        }
        if (!selectsMega) return 0;
    }
    const CasmRecord* record = CasmRecordAt(part, span.slot);
    // One list for every call: its room stays from track to track.
    static EventList list;
    list.clear();
    list.reserve(span.end - span.first + 16);
    for (std::size_t i = span.first; i < span.end; ++i) {
        const MidiEvent& source = events[i];
        const std::uint8_t type = GetEventType(source.Status);
        if (type == kEndMarkerStatus) {
            list.push_back(source);
            break;
        }
        MidiEvent e = source;
        if (type == 0xC && otherChannel(source)) continue;
        if (type == 0xC) {
            key = ProgramKey(source, transposition);
            const std::uint8_t msb = static_cast<std::uint8_t>((key / 128) & 127);
            if (msb == 8) {
                mega = true;
                lowNote = highNote = lowVelocity = highVelocity = 255;
                continue;
            }
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(key & 127);
            e.Data2 = msb;
            list.push_back(e);
        } else if ((type == 8 || type == 9) && mega) {
            int lookup = source.Data1;
            // Notes below the channel's recording root are looked up as the lowest note.
            if (DestinationModel == kSffModel && record != nullptr) lookup = std::max(0, lookup - (record->SourceRoot % 12));
            if (lookup < lowNote || lookup > highNote || source.Data2 < lowVelocity || source.Data2 > highVelocity) {
                sound = MapMegaVoiceNoteToGs(static_cast<std::int16_t>(key), static_cast<std::uint8_t>(lookup),
                                             source.Data2, lowNote, highNote, lowVelocity, highVelocity, factor,
                                             transposition);
                if (sound == 248 && sffTarget) sound = 8192;
            }
            const std::uint8_t channel = source.Status & 15;
            // A sound of -1 drops the note. It gets no program change (-1 would read as
            // program 127) and does not become the header's sound: nothing plays with it,
            // and the next note that sounds brings its own program change, as h is -1 then.
            if (type == 9 && sound >= 0 && sound != h) {
                MidiEvent program{};
                program.Time = source.Time;
                std::uint8_t status = static_cast<std::uint8_t>(0xC0 | channel);
                if (!sffTarget && (sound & 127) > 115 && channel > 8) status = static_cast<std::uint8_t>(status - 8);
                program.Status = status;
                program.Data1 = static_cast<std::uint8_t>(sound & 127);
                program.Data2 = static_cast<std::uint8_t>((sound / 128) & 127);
                list.push_back(program);
            }
            if (h == -1 && styleBuffer && sound >= 0) {
                header.Sound = sound & 127;
                header.BankSelectMsb = 0;
                header.BankSelectLsb = sound / 128 > 0 ? 35 : 0;
            }
            if (sffTarget && (sound == 8192 || (sound >= 0 && (sound & 127) > 115))) {
                if (sound == 8192) {
                    header.Sound = 0;
                    header.BankSelectMsb = 64;
                    header.BankSelectLsb = 0;
                    h = 8192;
                } else {
                    header.Sound = sound & 127;
                    header.BankSelectMsb = 0;
                    header.BankSelectLsb = 0;
                }
                result = 1;
            }
            if (type == 9) h = sound;
            const bool noteOn = type == 9 && source.Data2 > 0;
            notes += noteOn ? 1 : 0;
            if (sound == -1) {
                if (noteOn) {
                    left.push_back(source);
                    lowestLeft = std::min<int>(lowestLeft, source.Data1);
                }
                continue;
            }
            std::uint8_t note = MoveNote(source.Data1, transposition);
            if (sound == 116) FoldNoteIntoRange(84, 96, note);
            e.Data1 = note;
            // Single precision, as the factor: 10 x (127 / 20) gives 63.5 and rounds to 64.
            const float product = static_cast<float>(source.Data2) * factor;
            const double scaled = RoundHalfEven(static_cast<double>(product));
            e.Data2 = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::clamp(scaled, -1.0, 1000.0)), 30, 127));
            if (channel > 8 && !sffTarget && (sound & 127) > 115) e.Status = static_cast<std::uint8_t>(e.Status - 8);
            // The copy gives a moved noise key its guitar's or bass's levels: it tells them from
            // the source's own notes of the lower channel by this record.
            if (!sffTarget && !styleBuffer && noteOn && (e.Status & 15) < 8)
                SourceNoiseKeys.Note(part, e.Status & 15, e.Time, e.Data1, (e.Status & 15) != channel);
            list.push_back(e);
        } else if (type == 8 || type == 9) {
            notes += type == 9 && source.Data2 > 0 ? 1 : 0;
            if (transposition != 0) e.Data1 = MoveNote(source.Data1, transposition);
            if (!sffTarget && !styleBuffer && type == 9 && source.Data2 > 0 && (source.Status & 15) < 8)
                SourceNoiseKeys.Note(part, source.Status & 15, source.Time, e.Data1, false);
            if (!refMapFollows && !styleBuffer) {
                const int program = key & 127;
                if (program >= 24 && program <= 29) e.Data2 = Velocity(source, source.Data2 * 11 / 10);
                else if (program >= 21 && program <= 23) e.Data2 = Velocity(source, source.Data2 * 75 / 100);
            }
            list.push_back(e);
        } else {
            list.push_back(e);
        }
    }
    if (!sffTarget || mega) StoreTrack(span, list, part, chordGroup, track, sffTarget);
    // A load names what it leaves out itself (by channel); a track played or mapped for a
    // reference map is no conversion.
    if (!left.empty() && !sffTarget && span.buffer->kind == BufferKind::Imp)
        NameNotesWithoutSound(part, chordGroup, track, left, notes, lowestLeft);
    return result;
}

}  // namespace qv
