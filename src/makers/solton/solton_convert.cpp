// Track converters: Solton and Ketron tracks into the GS form (import buffer into the work
// buffer, or a style track in place), and GS tracks of the work buffer into the sounds, kits
// and drum notes of the MS 40/50 and the Ketron models.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "convert/convert_state.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_sound_tables.h"
#include "makers/solton/solton_tables.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

// Integer arithmetic raises soft notes by a factor that shrinks towards 100: 50 gives 50 * 15 / 10
// = 75, 64 gives 64 * 13 / 10 = 83, and 91 to 99 stay as they are because (100 - v) / 10 is 0. A
// velocity of 0 stays 0, so a note-on that stands for a note-off remains one.
std::uint8_t RaiseVelocity(std::uint8_t v) {
    return v < 100 ? static_cast<std::uint8_t>(v * (10 + (100 - v) / 10) / 10) : v;
}

namespace {

// Note-offs (8) count as well as note-ons (9), so a key change reaches both and a pair still
// matches.
bool IsNote(const MidiEvent& e) {
    const std::uint8_t type = GetEventType(e.Status);
    return type == 8 || type == 9;
}

// The loops must run before the cast to a byte: 256 is no multiple of 12, so a wrapped value would
// be another note name. Key 3 shifted by -12 is -9, which comes back as 3, where a plain cast
// would give 247.
std::uint8_t Fold(int note, std::uint8_t low = 0, std::uint8_t high = 127) {
    // Whole octaves bring a note back into the range; a note far outside is first brought
    // into a byte.
    while (note < 0) note += 12;
    while (note > 255) note -= 12;
    std::uint8_t n = static_cast<std::uint8_t>(note);
    return FoldNoteIntoRange(low, high, n);
}


// The source-side frame: the converted copy of the track goes to the work buffer (import
// buffer source) or replaces the style track. f returns false to drop the event, or true
// and may append extra events after it.
template <typename F>
void ConvertToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool raiseParts, F f) {
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool style = span.buffer->kind == BufferKind::Style;
    // TrackOf tells which buffer the list is. Just the style and the import buffer are converted
    // here; for other buffers the call does nothing.
    if (!style && span.buffer->kind != BufferKind::Imp) return;
    EventList list;
    list.reserve(static_cast<std::size_t>(span.count));
    bool ended = false;
    for (std::int64_t i = 0; i < span.count; ++i) {
        // The event is a copy, so f may rewrite it freely while the source track stays as it was
        // until the finished list is stored.
        MidiEvent e = events[static_cast<std::size_t>(span.first + i)];
        // The end marker bypasses f and closes the list; whatever the span holds behind it is not
        // carried over.
        if (IsEndMarker(e)) {
            list.push_back(e);
            ended = true;
            break;
        }
        if (!f(e, list, style)) {
            // A converter can cut the track short: it appends an end marker itself and returns
            // false, as MapKetronDrumsToGs does for a refused kit. A plain false without that
            // marker just drops the event and the loop goes on.
            if (!list.empty() && IsEndMarker(list.back())) {
                ended = true;
                break;
            }
        }
    }
    // A span without an end marker, an empty one included, gets one here, so the stored list is
    // closed in each case.
    if (!ended) {
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(chordGroup * ImpTrackStride + track));
    }
    const auto n = static_cast<std::int32_t>(list.size());
    if (style) {
        PutStyleTrack(list, n, part, chordGroup, track);
    } else {
        // The MS converters ask for this, the Ketron ones pass false. The part count is raised to
        // the destination's and is not lowered here.
        if (raiseParts && DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(list, n, part, chordGroup, track);
    }
}

// Runs f over a work buffer track in place, up to its end marker. f gets a reference and can
// change an event but not add or remove one; a list other than TmpEvents is left alone. The GS to
// Solton converters below call it more than once per track, to look ahead before they rewrite.
template <typename F>
void ForTmpTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F f) {
    if (&events != &TmpEvents) return;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) break;
        f(e);
    }
}

std::uint8_t Ms5DrumNote(std::uint8_t note, int kit) {
    // The table starts at key 36 and serves 36 to 85, so key 40 reads entry 4. Keys outside that
    // range pass unchanged, which also keeps the index inside the table.
    const auto table = [](std::uint8_t n) -> std::uint8_t {
        return n >= 36 && n <= 85 ? solton_tables::kMs5DrumNotes[static_cast<std::size_t>(n - 36)] : n;
    };
    if (kit == 0 || kit == 16 || kit == 32) return table(note);
    // On kit 40 some keys go to fixed notes ahead of the table: 36 to 40 all become 35, and 41 to
    // 47 and 85 become 39. The rest fall through to the table.
    if (kit == 40) {
        if (note >= 36 && note <= 40) return 35;
        if ((note >= 41 && note <= 47) || note == 85) return 39;
        if (note == 78) return 40;
        if (note == 79) return 38;
        if (note == 82) return 56;
        return table(note);
    }
    return 0;
}

// Turns an MS 3/4/5 program into a sound number that MapMs50SoundToGm takes, and sets octave to a
// shift in semitones (12 is one octave up). A program past the end of the table gives sound 0,
// though octave is still set from the switch.
std::int32_t Ms5SoundIndex(std::uint8_t program, std::int16_t& octave) {
    switch (program) {
    case 6: case 7: case 14: case 17: case 18: case 20: case 21: case 25: case 26: case 51: case 52:
    case 65: case 66: case 67: case 68: case 69: case 70: case 77: case 82: case 84: case 90: case 91: case 92: case 93:
        octave = 12;
        break;
    case 55: case 56: case 57: case 58: case 59: case 61: case 62: case 63: case 64: octave = 24; break;
    case 60: octave = 36; break;
    case 96: octave = -12; break;
    default: octave = 0; break;
    }
    return program < solton_tables::kMs5SoundIndex.size() ? solton_tables::kMs5SoundIndex[program] : 0;
}

}  // namespace

void MapMs5DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    int kit = -1;
    // The kit is guessed from the keys played, before any are changed: the first of 36, 44, 47 or
    // 78 in the track decides and ends the scan. A track with none of them gets kit 0.
    for (std::int64_t i = 0; i < span.count && kit < 0; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (!IsNote(e)) continue;
        if (e.Data1 == 36 || e.Data1 == 44) kit = 16;
        else if (e.Data1 == 47) kit = 32;
        else if (e.Data1 == 78) kit = 40;
    }
    if (kit < 0) kit = 0;
    // Keys and velocities change just on the way out of the import buffer. A style track converted
    // in place has its program changes rewritten and its notes left alone.
    const bool changeNotes = span.buffer->kind == BufferKind::Imp;
    ConvertToGs(events, part, chordGroup, track, true, [&](MidiEvent& e, EventList& out, bool) {
        if (GetEventType(e.Status) == 12) {
            // For an MS destination the import stores the guessed kit, and a run outside an import
            // takes the stored one in place of its own guess. This happens at a program change, so
            // a track without one neither stores nor reads it.
            if (DestinationModel == kSoltonMs5Model || DestinationModel == kSoltonMs50Model) {
                if (ImportInProgress != 0) LastMs5DrumKit = static_cast<std::uint8_t>(kit);
                else kit = LastMs5DrumKit;
            }
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(kit);
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (IsNote(e) && changeNotes) {
            // The factor depends on the file's key, so it is read before Data1 is replaced. The
            // result then moves half way to 127: key 68 at 100 gives 50, then 127 - 77 / 2 = 89;
            // key 40 at 100 gives 127 - 27 / 2 = 114.
            const int f = e.Data1 == 68 || e.Data1 == 69 ? 5 : e.Data1 == 78 || e.Data1 == 79 ? 7 : 10;
            int v = std::clamp(f * e.Data2 / 10, 0, 127);
            e.Data1 = Ms5DrumNote(e.Data1, kit);
            v = 127 - (127 - v) / 2;
            e.Data2 = static_cast<std::uint8_t>(v);
        }
        out.push_back(e);
        return true;
    });
}

void MapMs5SoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepNotes) {
    std::int16_t shift = 0;
    int program = 0;
    ConvertToGs(events, part, chordGroup, track, true, [&](MidiEvent& e, EventList& out, bool style) {
        if (GetEventType(e.Status) == 12) {
            // Counts from 1, so the 8 tested further down is a stored program of 7. It stays 0
            // until the first program change, which selects the plain factor 10.
            program = e.Data1 + 1;
            std::int16_t o1 = 0;
            std::int16_t o2 = 0;
            const std::int32_t index = Ms5SoundIndex(e.Data1, o1);
            const std::int32_t sound = MapMs50SoundToGm(index, o2);
            // Two tables each move the sound by octaves, one for the MS 3/4/5 program and one for
            // the MS 40/50 sound it becomes; the notes need the sum.
            shift = static_cast<std::int16_t>(o1 + o2);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(sound & 0x7F);
            e.Data2 = static_cast<std::uint8_t>((sound / 128) & 0x7F);
            e.LengthLow = 0;
        } else if (IsNote(e)) {
            if (shift != 0) e.Data1 = Fold(e.Data1 + shift);
            if (!keepNotes && !style) {
                // First half way to 127, then the sound's factor, then a lift below 100 like
                // RaiseVelocity's. Velocity 60 on program 8: 127 - 67 / 2 = 94, 94 * 9 / 10 = 84,
                // 84 * 11 / 10 = 92.
                int v = 127 - (127 - e.Data2) / 2;
                const int f = program == 8 ? 9 : program == 9 || program == 20 ? 12 : program == 88 ? 14 : 10;
                v = f * v / 10;
                if (v < 100 || v > 127) v = v * ((100 - v) / 10 + 10) / 10;
                e.Data2 = static_cast<std::uint8_t>(std::clamp(v, 0, 127));
            }
        }
        out.push_back(e);
        return true;
    });
}

// The kit comes from Data1 alone; the bank in Data2 is ignored and cleared. Keys are mapped for
// the import buffer and for a style track alike, and velocities stay.
void MapMs50DrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    ConvertToGs(events, part, chordGroup, track, true, [&](MidiEvent& e, EventList& out, bool) {
        if (GetEventType(e.Status) == 12) {
            e.Status = 0xC0;
            e.Data1 = MapMs50KitToGs(e.Data1);
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (IsNote(e)) {
            e.Data1 = MapMs50DrumNoteToGs(e.Data1);
        }
        out.push_back(e);
        return true;
    });
}

void MapMs50SoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepNotes) {
    std::int16_t shift = 0;
    ConvertToGs(events, part, chordGroup, track, true, [&](MidiEvent& e, EventList& out, bool style) {
        if (GetEventType(e.Status) == 12) {
            // The sound word is bank x 128 + program, so bank 1 program 5 is 133. The call also
            // sets shift, which holds for the notes up to the next program change; notes ahead of
            // the first one have no shift.
            const std::int32_t r = MapMs50SoundToGm(e.Data2 * 128 + e.Data1, shift);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(r & 0x7F);
            e.Data2 = static_cast<std::uint8_t>((r / 128) & 0x7F);
            e.LengthLow = 0;
        } else if (IsNote(e) && !keepNotes && !style) {
            if (shift != 0) e.Data1 = Fold(e.Data1 + shift);
            e.Data2 = RaiseVelocity(e.Data2);
        }
        out.push_back(e);
        return true;
    });
}

void MapKetronDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        std::int32_t initialKit) {
    // kit holds one of two things for the note mapper: a GS kit, or the whole Ketron sound word
    // for bank 4. initialKit serves the notes that come before the first program change.
    std::int32_t kit = initialKit;
    ConvertToGs(events, part, chordGroup, track, false, [&](MidiEvent& e, EventList& out, bool style) {
        if (GetEventType(e.Status) == 12) {
            const std::int32_t s = e.Data2 * 128 + e.Data1;
            const std::int32_t gs = MapKetronKitToGs(s);
            // 255 is the answer for a kit that is not to be converted. The end marker plus false
            // makes ConvertToGs stop, so the track ends here and keeps what came before. The
            // marker's channel uses the stride of the buffer being written.
            if (gs == 255) {
                const int stride = style ? TracksPerChord : ImpTrackStride;
                SetEndMarker(out, static_cast<std::int32_t>(out.size()), static_cast<std::uint8_t>(chordGroup * stride + track));
                return false;
            }
            // Bank 4 words (512 to 639) are kept whole so MapKetronDrumNoteToGs can tell them
            // apart, while the event itself still gets the GS number.
            kit = s / 128 == 4 ? s : gs;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(gs & 0x7F);
            e.Data2 = 0;
            e.LengthLow = 0;
            out.push_back(e);
            return true;
        }
        if (IsNote(e)) {
            const std::int32_t g = MapKetronDrumNoteToGs(e.Data1, kit);
            // A key without a GS counterpart is left out: true without a push drops this event and
            // lets the track go on.
            if (g <= 0) return true;
            e.Data1 = static_cast<std::uint8_t>(g & 0x7F);
            out.push_back(e);
            // One Ketron key can need up to three GS keys, packed a byte each from the lowest up.
            // A result of 0x2624 writes key 36 and then a copy on 38 with the same time, velocity
            // and length.
            if (g >= 256) {
                MidiEvent copy = e;
                copy.Data1 = static_cast<std::uint8_t>((g >> 8) & 0x7F);
                out.push_back(copy);
                if (((g >> 16) & 0xFF) != 0) {
                    copy.Data1 = static_cast<std::uint8_t>((g >> 16) & 0x7F);
                    out.push_back(copy);
                }
            }
            return true;
        }
        out.push_back(e);
        return true;
    });
}

void MapKetronSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool keepNotes) {
    std::int32_t sound = 0;
    std::int16_t shift = 0;
    ConvertToGs(events, part, chordGroup, track, false, [&](MidiEvent& e, EventList& out, bool) {
        if (GetEventType(e.Status) == 12) {
            sound = e.Data2 * 128 + e.Data1;
            const std::int32_t r = MapKetronSoundToGm(sound, shift);
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(r & 0x7F);
            e.Data2 = static_cast<std::uint8_t>((r / 128) & 0x7F);
            e.LengthLow = 0;
        } else if (IsNote(e)) {
            // The range test needs the Ketron sound word and the key as stored, so it comes before
            // the octave shift and sound is not overwritten with the GS result. A note outside the
            // range is dropped.
            if (OutsideKetronKeyRange(sound, e.Data1)) return true;
            if (!keepNotes) {
                if (shift != 0) e.Data1 = Fold(e.Data1 + shift);
                e.Data2 = RaiseVelocity(e.Data2);
            }
        }
        out.push_back(e);
        return true;
    });
}

double SoltonDrumVelocityFactor(std::uint8_t key, std::int32_t kit) {
    // The kit limits are exclusive: key 49 on kit 40 gives 0.8, on kit 48 it gives 1.0. The three
    // key groups do not overlap, so their order is free.
    if ((key == 49 || key == 51 || key == 52 || key == 55 || key == 57) && kit < 48) return 0.8;
    if ((key == 35 || key == 36 || key == 38 || key == 40) && kit == 40) return 0.7;
    if ((key == 80 || key == 81) && kit < 56) return 0.7;
    return 1.0;
}

int SoltonSoundVelocityTenths(std::int32_t gsSound, std::uint8_t savedKey) {
    // 2076 is 16 x 128 + 28. It must be tested first, since program 28 alone would give 13: key 84
    // of this sound gets 8, key 83 gets 13.
    if (savedKey > 83 && gsSound == 2076) return 8;
    const int p = gsSound % 128;
    // Program 68 is caught here ahead of the 64 to 79 range in the next test, which would give it
    // 13. The bank plays no part from here on.
    if ((p >= 1 && p <= 5) || p == 38 || p == 39 || p == 68) return 8;
    if (p == 24 || p == 26 || p == 28 || (p >= 64 && p <= 79) || p == 83 || p == 114) return 13;
    return 10;
}

void MapGmDrumTrackToSolton(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                            bool keepVelocity) {
    std::int32_t kit = 0;
    const bool ketron = IsKetronModel(DestinationModel);
    // The MS 40/50 plays the first drum track on the style's kit in every part (the finishing
    // gives each the kit of the first that plays): its notes, keys and velocities, play as that
    // kit plays them. (With a reference map following, the map gives the velocities.)
    std::int32_t playedKit = -1;
    if (DestinationModel == kSoltonMs50Model && track == 0 && !keepVelocity) {
        // The remembered kit belongs to one conversion; a new conversion number clears it to -1 so
        // this style finds its own.
        if (Ms50StyleGsKit.conversion != ConversionsStarted) Ms50StyleGsKit = {ConversionsStarted, -1};
        if (Ms50StyleGsKit.gsKit < 0) {
            std::int32_t inForce = 0;
            bool found = false;
            // This pass changes nothing. It keeps the last program change before the first note
            // that sounds, or 0 if there is none. ForTmpTrack cannot be stopped early, hence the
            // return once found. A track without a sounding note leaves -1, and a later one
            // decides.
            ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
                const std::uint8_t type = GetEventType(e.Status);
                if (found) return;
                if (type == 12) inForce = e.Data1;
                if (type == 9 && e.Data2 > 0) found = true;
            });
            if (found) Ms50StyleGsKit.gsKit = inForce;
        }
        playedKit = Ms50StyleGsKit.gsKit;
    }
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            // kit keeps the GS number, read before Data1 is overwritten, because the velocity
            // factor and the note map below both work from the GS kit.
            kit = e.Data1;
            const std::int32_t k = ketron ? MapGsKitToKetron(kit, DestinationModel) : MapGsKitToMs50(kit);
            e.LengthLow = 127;
            e.Data1 = static_cast<std::uint8_t>(k % 128);
            e.Data2 = static_cast<std::uint8_t>(k / 128);
        } else if (type == 8 || type == 9) {
            if (!keepVelocity) {
                // The factor goes by GS key, so it is taken before Data1 is mapped. 100 on key 49
                // becomes 80 on a kit below 48. The lower limit of 1 keeps a very soft note from
                // turning into a note-off, and a velocity of 0 is left as it is.
                const double f = SoltonDrumVelocityFactor(e.Data1, playedKit >= 0 ? playedKit : kit);
                if (e.Data2 > 0) e.Data2 = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::nearbyint(e.Data2 * f)), 1, 127));
            }
            e.Data1 = MapGsDrumNoteToSolton(e.Data1, playedKit >= 0 ? playedKit : kit);
        }
    });
}

void MapGmSoundTrackToSolton(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                             bool keepVelocity) {
    const bool ketron = IsKetronModel(DestinationModel);
    // A pattern step (4 ticks) plays one sound: the last program change of the step, from its
    // start (the finishing moves them there). A note's velocity takes the factor of the sound the
    // keyboard plays it with, which on a track that joins channels of other sounds need not be
    // the one in force in front of the note.
    std::vector<std::pair<std::int32_t, std::int32_t>> programs;   // (tick, GS sound) in order
    // The GS sounds are collected first because the second pass overwrites the program changes in
    // place, and a note may need one that comes after it.
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        if (GetEventType(e.Status) == 12) programs.emplace_back(e.Time, e.Data2 * 128 + e.Data1);
    });
    const auto stepSound = [&programs](std::int32_t tick, std::int32_t inForce) {
        const std::int32_t stepStart = tick / 4 * 4;
        // Finds the first program change at or past the next step; the one before it counts if it
        // lies within this step. For a note at tick 9 the step is 8 to 11, so a change at 11 wins,
        // while with none in the step the sound in force is used. The search relies on ascending
        // times.
        const auto end = std::lower_bound(programs.begin(), programs.end(), stepStart + 4,
                                          [](const auto& program, std::int32_t at) { return program.first < at; });
        if (end != programs.begin() && std::prev(end)->first >= stepStart) return std::prev(end)->second;
        return inForce;
    };
    std::int32_t lastKey = 0;
    std::int16_t shift = 0;
    std::int16_t fixedNote = -1;
    ForTmpTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            lastKey = e.Data2 * 128 + e.Data1;
            // Cleared before the call so that the octave of the previous sound cannot carry over
            // to this one.
            shift = 0;
            const std::int32_t r = MapGsSoundToSolton(lastKey, track, ketron, shift, fixedNote);
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(r % 128);
            e.Data2 = static_cast<std::uint8_t>(r / 128);
        } else if (type == 8 || type == 9) {
            // The bass track is folded up to 31 or higher when the flag is set: key 28 becomes 40.
            // The ceiling is 108 for each track, so 110 becomes 98.
            const std::uint8_t low = track == 1 && RolandBassUp != 0 ? 31 : 0;
            std::uint8_t note = Fold(e.Data1 + shift, low, 108);
            // A sound with a fixed note plays that key whatever was written, so it replaces the
            // shifted and folded key.
            if (fixedNote >= 0) note = static_cast<std::uint8_t>(fixedNote);
            // In chord group 2 a C above 48 moves down five semitones to the G below: 60 becomes
            // 55. The test sees the key after shift and fixed note, and C at 48 or lower stays.
            if (chordGroup == 2 && note % 12 == 0 && note > 48) note = Fold(note - 5);
            e.Data1 = note;
            if (!keepVelocity) {
                // Uses the key as it will be saved, since the factor of one sound depends on it,
                // and the GS sound of the note's whole step. The octave shift above follows
                // lastKey instead, the change last passed.
                const int w = SoltonSoundVelocityTenths(stepSound(e.Time, lastKey), note);
                // A sounding note keeps a velocity above 0, which would make it a note-off. A
                // louder one may pass 127 in the work buffer: the copy carries each channel's
                // level in the velocities from there and holds them to 127 after.
                if (w != 10 && e.Data2 > 0) e.Data2 = static_cast<std::uint8_t>(std::clamp(e.Data2 * w / 10, 1, 255));
            }
        }
    });
}

}  // namespace qv
