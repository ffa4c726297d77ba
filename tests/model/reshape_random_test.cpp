// Random styles, work tracks and songs put through every reshaping, variation, query and
// split operation. After each step the buffer must pass its own structure check silently
// and the full layout rule, the parts an operation does not address must be as they were,
// and the reshaped tracks must keep within their new length.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/identical_parts.h"
#include "model/part_reshape.h"
#include "model/song_split.h"
#include "model/track_clean.h"
#include "model/track_queries.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// Source of all random choices in a run. Every draw advances the same generator, so adding,
// removing or reordering a draw changes everything that follows for a given seed.
class Random {
public:
    explicit Random(unsigned seed) : rng_(seed) {}
    // Yields 0 to n - 1. An n of zero or less gives 0 without a draw, because the distribution
    // must not be built with an upper bound below its lower one.
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Below(100) < percent; }

    // Out of ten events about six are notes, two are controllers, one is a program change and one
    // a pitch bend. Times stay below maxTime, but a note may sound far beyond it.
    MidiEvent AnyEvent(std::int32_t maxTime, int channel) {
        static constexpr std::uint8_t kControllers[] = {7, 10, 11, 71, 74, 91, 93, 64, 1, 99};
        MidiEvent e{};
        e.Time = Below(maxTime);
        const int kind = Below(10);
        if (kind < 6) {
            e.Status = static_cast<std::uint8_t>(0x90 | channel);
            e.Data1 = static_cast<std::uint8_t>(Below(128));
            // The velocity starts at 1, since a note-on with velocity 0 counts as a note-off in
            // MIDI.
            e.Data2 = static_cast<std::uint8_t>(1 + Below(127));
            // One note in ten may be as long as 39999 ticks, which takes the length past 16384 and
            // brings the high length word into use.
            SetNoteLength(e, Chance(10) ? Below(40000) : Below(400));
        } else if (kind < 8) {
            e.Status = static_cast<std::uint8_t>(0xB0 | channel);
            e.Data1 = kControllers[Below(10)];
            e.Data2 = static_cast<std::uint8_t>(Below(128));
        } else if (kind < 9) {
            e.Status = static_cast<std::uint8_t>(0xC0 | channel);
            e.Data1 = static_cast<std::uint8_t>(Below(128));
            e.Data2 = static_cast<std::uint8_t>(Below(3));
            e.LengthLow = static_cast<std::int16_t>(Below(3));
        } else {
            e.Status = static_cast<std::uint8_t>(0xE0 | channel);
            e.Data2 = static_cast<std::uint8_t>(Below(128));
        }
        return e;
    }

    // A track in time order closed by a marker.
    EventList TrackList(int maxEvents, std::int32_t maxTime) {
        EventList list;
        // A draw of 0 is possible and leaves a list with nothing but the marker.
        const int n = Below(maxEvents + 1);
        const int channel = Below(16);
        for (int i = 0; i < n; ++i) list.push_back(AnyEvent(maxTime, channel));
        // The stable sort keeps events of equal time in the order they were drawn. The marker is
        // added after it, so it closes the list whatever the times are.
        std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
        list.push_back(Marker());
        return list;
    }

private:
    std::mt19937 rng_;
};

// Every track's events, per header in layout order.
std::vector<EventList> Snapshot(const EventBuffer& b) {
    // The track of a part and slot lands at index part * SlotCount() + slot; the comparisons below
    // rely on this order and on the slot count staying the same during a step.
    std::vector<EventList> tracks;
    for (int part = 0; part < b.headers.PartCount(); ++part)
        for (int slot = 0; slot < b.headers.SlotCount(); ++slot) tracks.push_back(TrackEvents(b, part, slot));
    return tracks;
}

// Compares event by event and in order, so two events that merely swap places count as a change.
// The Spare byte is not compared.
bool SameEvents(const EventList& a, const EventList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Time != b[i].Time || a[i].Status != b[i].Status || a[i].Data1 != b[i].Data1 ||
            a[i].Data2 != b[i].Data2 || a[i].LengthLow != b[i].LengthLow || a[i].LengthHigh != b[i].LengthHigh)
            return false;
    return true;
}

::testing::AssertionResult OtherPartsStay(const std::vector<EventList>& before, int part) {
    // The full slot count is used, not just the slots of the chord groups, so the extra slots at
    // the end of each part are watched too.
    const int slots = StyleHeaders.SlotCount();
    for (int p = 0; p < StyleHeaders.PartCount(); ++p) {
        if (p == part) continue;
        for (int s = 0; s < slots; ++s)
            if (!SameEvents(before[static_cast<std::size_t>(p * slots + s)], TrackEvents(StyleData, p, s)))
                return ::testing::AssertionFailure() << "part " << p << " slot " << s << " changed";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WithinLength(int part, int slot, std::int64_t end, bool notesToo) {
    // The end is exclusive for an event's start but inclusive for a note's end: with an end of
    // 768, a note at 760 may last 8 ticks but not 9. The marker is passed over because its time is
    // 0x7FFFFFFF.
    for (const MidiEvent& e : TrackEvents(StyleData, part, slot)) {
        if (IsEndMarker(e)) continue;
        if (e.Time < 0 || e.Time >= end)
            return ::testing::AssertionFailure() << "slot " << slot << ": event at " << e.Time << ", end " << end;
        if (notesToo && GetEventType(e.Status) == 9 && e.Time + NoteLength(e) > end)
            return ::testing::AssertionFailure() << "slot " << slot << ": note runs to " << e.Time + NoteLength(e);
    }
    return ::testing::AssertionSuccess();
}

// Sets up the table sizes first and then the tracks. It returns void because the fatal assertions
// inside need a function without a result.
void FillStyle(Random& rnd) {
    ChordGroups = static_cast<std::uint8_t>(1 + rnd.Below(3));
    TracksPerChord = static_cast<std::uint8_t>(4 + rnd.Below(5));
    // Dim takes the highest indexes, so 15 makes 16 parts. The random addition leaves up to two
    // slots beyond the chord groups: 2 groups of 5 tracks get 10 to 12 slots.
    StyleHeaders.Dim(15, ChordGroups * TracksPerChord - 1 + rnd.Below(3));
    TrackTypeDefaults.assign(TracksPerChord, 4);
    // Track 0 of each chord group is the drum track, with type 0. Track 1 gets a type from 0 to 3,
    // and the others keep 4.
    TrackTypeDefaults[0] = 0;
    TrackTypeDefaults[1] = static_cast<std::uint8_t>(rnd.Below(4));
    // Clearing comes after Dim, and the headers get their defaults before any track is put in, so
    // the slots skipped below are valid empty tracks.
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    for (int part = 0; part < 16; ++part) {
        const int bars = 1 + rnd.Below(4);
        for (int slot = 0; slot < StyleHeaders.SlotCount(); ++slot) {
            if (rnd.Chance(40)) continue;
            // Times may pass the end of the last bar by up to 49 ticks, which gives trimming and
            // clipping something to cut. One track in twenty may have up to 300 events, so that
            // larger blocks get moved around in the buffer.
            const EventList list = rnd.TrackList(rnd.Chance(5) ? 300 : 12, bars * 768 + 50);
            ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot));
            StyleHeaders(part, slot).Sound = rnd.Chance(20) ? -1 : rnd.Below(512);
        }
        // Some parts repeat another, so the identical-part search finds pairs.
        if (part > 0 && rnd.Chance(30)) CopyStylePart(static_cast<std::uint8_t>(rnd.Below(part)), static_cast<std::uint8_t>(part));
    }
}

// Plays a number of random operations on one random style. The buffers carry over from step to
// step, so each operation meets whatever the earlier ones left behind.
void RunSequence(unsigned seed, int steps) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ResetAll();
    Random rnd(seed);
    DestinationModel = static_cast<std::uint8_t>(std::vector<int>{23, 24, 25, 26, 27, 37, 38, 5}[static_cast<std::size_t>(rnd.Below(8))]);
    DestinationPartCount = 16;
    // The part role tables are filled from index 1, while the parts themselves count from 0: main
    // parts 1 to 4 are parts 0 to 3.
    for (int i = 1; i <= 4; ++i) MainParts[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i - 1);
    IntroParts[1] = 4;
    IntroParts[2] = 5;
    FillParts[1] = 7;
    EndingParts[1] = 11;
    EndingParts[2] = 12;
    ComposerParaTable.Resize(1, 300);
    FillStyle(rnd);
    TmpHeaders.Dim(3, 20);
    ClearTmpData();

    for (int step = 0; step < steps; ++step) {
        // Numbers 14 and 15 both end up in the default branch, so the queries run twice as often
        // as any single operation.
        const int op = rnd.Below(16);
        const int part = rnd.Below(16);
        const int slots = ChordGroups * TracksPerChord;
        // About one step in three addresses a single slot; the rest pass kWholePart, which is
        // negative, hence the track < 0 tests below.
        const int track = rnd.Chance(30) ? rnd.Below(slots) : kWholePart;
        // Both bar counts run from 0 to 5, so empty lengths, equal lengths and changes in either
        // direction all occur.
        const auto oldBars = static_cast<std::uint8_t>(rnd.Below(6));
        const auto newBars = static_cast<std::uint8_t>(rnd.Below(6));
        SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op << " part " << part << " track " << track
                                          << " bars " << int(oldBars) << " -> " << int(newBars));
        // Taken before the operation; every later comparison is against this copy, not against the
        // style as it was first filled.
        const std::vector<EventList> before = Snapshot(StyleData);
        const std::size_t messages = MessageCount();
        // An operation that works on another buffer redirects this pointer so that the checks at
        // the end look at the right one.
        EventBuffer* checked = &StyleData;
        bool partScoped = true;
        const auto p = static_cast<std::uint8_t>(part);

        switch (op) {
            case 0:
                // A start can only be trimmed to an equal or smaller length, so for a larger one
                // the step makes no call and just repeats the checks.
                if (newBars <= oldBars) {
                    TrimPartStart(p, oldBars, newBars, track);
                    for (int s = 0; s < slots; ++s)
                        if (track < 0 || s == track) {
                            ASSERT_EQ(StyleHeaders(part, s).LengthBars, newBars);
                        }
                }
                break;
            case 1:
                TrimPartEnd(p, oldBars, newBars, track);
                for (int s = 0; s < slots; ++s)
                    if (track < 0 || s == track) {
                        // Trimming the end must also shorten notes that reach over it. With
                        // newBars at 0 the limit is 0, so no event but the marker may remain.
                        ASSERT_TRUE(WithinLength(part, s, newBars * 768, true));
                    }
                break;
            case 2:
                RepeatPartToLength(p, oldBars, newBars, track);
                if (oldBars > 0 && newBars > 0)
                    for (int s = 0; s < slots; ++s)
                        if ((track < 0 || s == track) && before[static_cast<std::size_t>(part * StyleHeaders.SlotCount() + s)].size() > 1) {
                            ASSERT_TRUE(WithinLength(part, s, newBars * 768, false));
                        }
                break;
            case 3: OffsetStylePartTimes(p, rnd.Below(400) - 200); break;
            case 4: VaryDuplicatePart(p); break;
            case 5: MuteDuplicatePercussion(p); break;
            // The searches take in several parts, so the comparison with the untouched parts is
            // switched off for them.
            case 6: FindIdenticalPartsInRange(static_cast<std::uint8_t>(rnd.Below(16)), static_cast<std::uint8_t>(rnd.Below(16))); partScoped = false; break;
            case 7: FindIdenticalParts(); partScoped = false; break;
            case 8: AddIntroCountIn(); partScoped = false; break;
            case 9: ClipNoteLengths(); partScoped = false; break;
            // The source may turn out to be the same part as the destination.
            case 10: CopyStylePart(static_cast<std::uint8_t>(rnd.Below(16)), p); break;
            case 11: {
                EventBuffer* buffers[] = {&StyleData, &TmpData, &SongData};
                checked = buffers[rnd.Below(3)];
                if (checked == &TmpData && rnd.Chance(50)) {
                    const EventList list = rnd.TrackList(20, 3000);
                    ASSERT_TRUE(PutTrack(TmpData, list, static_cast<std::int32_t>(list.size()), rnd.Below(4), rnd.Below(21)));
                }
                const int slot = rnd.Below(checked->headers.SlotCount());
                // The part runs up to 15 while the work table has only parts 0 to 3, so a call can
                // name a track outside the table. The buffer must still pass the checks at the
                // end.
                RepeatTrackToLength(checked->events, p, static_cast<std::uint8_t>(slot), oldBars, newBars);
                partScoped = checked == &StyleData;
                break;
            }
            case 12: {
                EventList song;
                const int n = rnd.Below(200);
                // The events come in random time order and on mixed channels, without a marker, so
                // the split has to sort and close each track itself.
                for (int i = 0; i < n; ++i) song.push_back(rnd.AnyEvent(20000, rnd.Below(16)));
                // Controller 99 with value 24 turns a channel into a drum channel. It stands last
                // in the list although its time is 0.
                if (rnd.Chance(20)) song.push_back(Event(0, 0xB0 | rnd.Below(16), 99, 24));
                SourceTimeSignature = TimeSignature{static_cast<std::uint8_t>(1 + rnd.Below(7)), 0,
                                                    static_cast<std::uint8_t>(1 << rnd.Below(4))};
                ClearSongData();
                SplitSongByChannel(song);
                checked = &SongData;
                partScoped = false;
                for (int c = 0; c < 16; ++c) {
                    // Slot c may answer only -1, for no notes, or c itself. Any other channel
                    // means that an event landed in the wrong track.
                    ASSERT_EQ(GetFirstNoteChannel(SongEvents, 0, static_cast<std::uint8_t>(c)) < 0 ? -1 : c,
                              GetFirstNoteChannel(SongEvents, 0, static_cast<std::uint8_t>(c)));
                }
                break;
            }
            case 13: {
                const float factors[] = {0.5f, 2.0f, 1.5f, 0.25f};
                EventBuffer* buffers[] = {&StyleData, &TmpData};
                checked = buffers[rnd.Below(2)];
                ScaleTrackTiming(checked->events, p, static_cast<std::uint8_t>(rnd.Below(checked->headers.SlotCount())),
                                 factors[rnd.Below(4)]);
                partScoped = checked == &StyleData;
                break;
            }
            default: {
                const auto slot = static_cast<std::uint8_t>(rnd.Below(slots));
                GetTrackProgramChange(p, static_cast<std::uint8_t>(rnd.Below(ChordGroups)), static_cast<std::uint8_t>(rnd.Below(TracksPerChord)));
                // The result is an index into the whole event list, not into the track, so it is
                // checked against FirstEvent and EventCount.
                const std::int32_t found = FindTrackEvent(p, slot, static_cast<std::uint8_t>(rnd.Below(256)));
                if (found >= 0) {
                    ASSERT_GE(found, StyleHeaders(part, slot).FirstEvent);
                    ASSERT_LT(found, StyleHeaders(part, slot).FirstEvent + StyleHeaders(part, slot).EventCount);
                }
                TrackHasNotes(StyleEvents, p, slot);
                break;
            }
        }

        // The structure checks run before the message count is compared, so a complaint from them
        // fails the step as well. The style is checked even when the operation worked on another
        // buffer, as it must not suffer from that.
        ASSERT_TRUE(CheckStructure(*checked));
        ASSERT_TRUE(CheckStructure(StyleData));
        ASSERT_EQ(MessageCount(), messages) << LastMessage();
        ASSERT_TRUE(LayoutHolds(*checked));
        ASSERT_TRUE(LayoutHolds(StyleData));
        if (partScoped) {
            ASSERT_TRUE(OtherPartsStay(before, part));
        }
        // The drum track of a part never goes by the variation.
        if (op == 4 || op == 6 || op == 7)
            for (int pt = 0; pt < 16; ++pt)
                for (int g = 0; g < ChordGroups; ++g) {
                    // The drum track is the first of its group: with 5 tracks per chord the drums
                    // of three groups lie in slots 0, 5 and 10. Only the number of events is
                    // compared.
                    const int drum = g * TracksPerChord;
                    ASSERT_EQ(TrackEvents(StyleData, pt, drum).size(), before[static_cast<std::size_t>(pt * StyleHeaders.SlotCount() + drum)].size())
                        << "drum track of part " << pt << " group " << g;
                }
    }
}

TEST(ReshapeRandom, EveryOperationKeepsTheBuffersWhole) {
    // Fixed seeds make a failure repeatable with the same standard library. A fatal failure while
    // the steps run ends that sequence only, and the next seed still starts.
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) RunSequence(seed, 400);
}

}  // namespace
}  // namespace qv
