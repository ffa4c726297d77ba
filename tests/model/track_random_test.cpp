// Long random sequences of swaps, merges, puts and note passes over the four buffers; the
// buffers' own structure check is the oracle after every step.
#include <gtest/gtest.h>

#include <random>

#include "editor/edit_track_table.h"
#include "model/chord_tones.h"
#include "model/content_tests.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// Both bounds of Int are inclusive, so Chance(0) never holds and Chance(100) always does. Each
// draw advances the one engine: adding or removing a draw anywhere changes all later steps of that
// seed. The standard leaves the distribution's algorithm open, so a seed may give another sequence
// with another standard library.
struct Random {
    explicit Random(std::uint32_t seed) : engine(seed) {}
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    std::mt19937 engine;
};

EventList RandomTrack(Random& r, int maxEvents) {
    EventList list;
    const int n = r.Int(0, maxEvents);
    std::int32_t time = 0;
    for (int i = 0; i < n; ++i) {
        // Mostly in time order, sometimes not, sometimes long.
        time = r.Chance(10) ? r.Int(0, 4000) : time + r.Int(0, 200);
        // Six in ten events are notes, two are controllers and two are note-offs. Half of the
        // controllers are forced to 64, the sustain pedal, to give the pedal pass something to
        // work on. One note in twenty draws its length from up to 40000, which can need the high
        // half of the stored length.
        const int kind = r.Int(0, 9);
        if (kind < 6)
            list.push_back(Note(time, static_cast<std::uint8_t>(r.Int(20, 100)), r.Int(0, r.Chance(5) ? 40000 : 500)));
        else if (kind < 8)
            list.push_back(Event(time, 0xB0, static_cast<std::uint8_t>(r.Chance(50) ? 64 : r.Int(0, 127)),
                                 static_cast<std::uint8_t>(r.Int(0, 127))));
        else
            list.push_back(Event(time, 0x80, static_cast<std::uint8_t>(r.Int(20, 100))));
    }
    // The marker is added even when no event was drawn, so an empty track is a list of one and the
    // list's size is the count to put.
    list.push_back(Marker());
    return list;
}

std::int64_t UsedEvents(const EventBuffer& b) { return GetEventEnd(b); }

// A header's EventCount includes the track's end marker, so one is taken off for each track. Swaps
// must leave this sum unchanged.
std::int64_t NonMarkerEvents(const EventBuffer& b) {
    std::int64_t n = 0;
    for (const TrackHeader& h : b.headers.InOrder()) n += h.EventCount - 1;
    return n;
}

TEST(TrackRandom, LongSequencesKeepEveryBufferWhole) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        // Seed and step are printed with a failure, which is what is needed to find the failing
        // operation again.
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        ResetAll();
        ResetEditTrackTable();
        EditTrackTable.Dim(96, 14);
        CurrentPage = seed % 2 == 0 ? 4 : 2;
        Random r(seed);
        EventBuffer* buffers[] = {&StyleData, &ImpData, &TmpData, &SongData};
        for (int step = 0; step < 1500; ++step) {
            EventBuffer& b = *buffers[r.Int(0, 3)];
            // The two positions are drawn independently and may coincide, so swapping or merging a
            // track with itself is covered too. They are drawn even for operations that do not use
            // them.
            const int part = r.Int(0, b.headers.LastPart());
            const int slot = r.Int(0, b.headers.LastSlot());
            const int otherPart = r.Int(0, b.headers.LastPart());
            const int otherSlot = r.Int(0, b.headers.LastSlot());
            const std::int64_t before = NonMarkerEvents(b);
            const int op = r.Int(0, 9);
            SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op << " buffer "
                                              << static_cast<int>(b.kind) << " " << part << "/" << slot << " "
                                              << otherPart << "/" << otherSlot);
            const auto p8 = [](int v) { return static_cast<std::uint8_t>(v); };
            switch (op) {
                case 0:
                case 1: {
                    const EventList list = RandomTrack(r, 60);
                    ASSERT_TRUE(PutTrack(b, list, static_cast<std::int32_t>(list.size()), part, slot));
                    break;
                }
                case 2: {
                    // The copies are taken before the swap because afterwards each size has to
                    // turn up at the other position. Only sizes and the buffer's total are
                    // compared, not the events.
                    const EventList a = TrackEvents(b, part, slot);
                    const EventList c = TrackEvents(b, otherPart, otherSlot);
                    bool ok = false;
                    if (b.kind == BufferKind::Style) ok = SwapStyleTracks(p8(part), p8(slot), p8(otherPart), p8(otherSlot));
                    if (b.kind == BufferKind::Imp) ok = SwapImpTracks(p8(part), p8(slot), p8(otherPart), p8(otherSlot));
                    if (b.kind == BufferKind::Song) ok = SwapSongTracks(p8(slot), p8(otherSlot));
                    // The temporary buffer has no swap here. The break leaves the switch, so the
                    // checks after it still run for this step.
                    if (b.kind == BufferKind::Tmp) break;
                    ASSERT_TRUE(ok);
                    // The song swap takes slots only, so its tracks are looked up in part 0.
                    const int ap = b.kind == BufferKind::Song ? 0 : part;
                    const int cp = b.kind == BufferKind::Song ? 0 : otherPart;
                    ASSERT_EQ(TrackEvents(b, ap, slot).size(), c.size());
                    ASSERT_EQ(TrackEvents(b, cp, otherSlot).size(), a.size());
                    ASSERT_EQ(NonMarkerEvents(b), before);
                    break;
                }
                case 3:
                case 4: {
                    if (b.kind == BufferKind::Imp) break;
                    // Both tracks of a merge lie in the same part; otherSlot is the source and
                    // slot the destination.
                    const int mp = b.kind == BufferKind::Song ? 0 : part;
                    const bool keep = r.Chance(30);
                    const bool all = r.Chance(50);
                    const std::int64_t d = b.Header(mp, slot).EventCount;
                    const std::int64_t s = b.Header(mp, otherSlot).EventCount;
                    bool ok = false;
                    if (b.kind == BufferKind::Style) ok = MergeStyleTracks(p8(mp), p8(otherSlot), p8(slot), keep);
                    if (b.kind == BufferKind::Tmp) ok = MergeTmpTracks(p8(mp), p8(otherSlot), p8(slot), keep, all);
                    if (b.kind == BufferKind::Song) ok = MergeSongTracks(p8(otherSlot), p8(slot), keep);
                    ASSERT_TRUE(ok);
                    if (slot != otherSlot) {
                        // Both counts include a marker and the merged track needs just one. With d
                        // = 11 and s = 6 the result lies between 11 and 16, as source events may
                        // be dropped. With all set in the temporary buffer it must be exactly 16.
                        // A source that is not kept shrinks to its marker.
                        const std::int64_t merged = b.Header(mp, slot).EventCount;
                        ASSERT_GE(merged, d);
                        ASSERT_LE(merged, d + s - 1);
                        if (b.kind == BufferKind::Tmp && all) {
                            ASSERT_EQ(merged, d + s - 1);
                        }
                        ASSERT_EQ(b.Header(mp, otherSlot).EventCount, keep ? s : 1);
                    }
                    break;
                }
                case 5: {
                    const bool fix = r.Chance(50);
                    // The result is not looked at; this pass and the next two are judged by the
                    // structure and length checks after the switch.
                    CheckNoteOverlaps(b, p8(part), p8(slot), fix);
                    break;
                }
                case 6:
                    ApplySustainPedal(b, p8(part), p8(slot));
                    break;
                case 7:
                    // The limits include awkward values: a polyphony of 0, and a low note above
                    // the high one, such as 55 and 45.
                    LimitTrackPolyphony(b, p8(part), p8(slot), p8(r.Int(0, 8)));
                    FoldTrackNotesIntoRange(b.events, p8(part), p8(slot), p8(r.Int(0, 60)), p8(r.Int(40, 127)));
                    break;
                case 8: {
                    EventList list;
                    // This reads part 0 of the temporary buffer whichever buffer was drawn. The
                    // range may be a single track but never runs backwards, since last is drawn
                    // from first upward.
                    const int first = r.Int(0, 24);
                    const int last = r.Int(first, 24);
                    std::int64_t expected = 0;
                    for (int t = first; t <= last; ++t) expected += TmpHeaders(0, t).EventCount - 1;
                    // The collected list has one marker in place of one per track, hence expected
                    // + 1. The tracks may be out of time order themselves, so the order checked
                    // below has to come from the collecting. The marker at index expected is left
                    // out of that check.
                    ASSERT_EQ(CollectTmpPartTracks(0, p8(first), p8(last), list, true), expected + 1);
                    for (std::int64_t i = 1; i < expected; ++i)
                        ASSERT_LE(list[static_cast<std::size_t>(i - 1)].Time, list[static_cast<std::size_t>(i)].Time);
                    break;
                }
                case 9: {
                    NoteStatistics s;
                    ExtractTrackEvents(b, p8(part), p8(slot), s);
                    ASSERT_GE(s.NoteCount, 0);
                    ASSERT_LE(s.NoteCount, b.Header(part, slot).EventCount);
                    // These two calls have no expected answer; they are run on random content for
                    // the checks that follow.
                    TrackIsEmpty(b.events, p8(part), p8(slot));
                    TracksAreEqual(b.events, p8(part), slot, p8(otherPart), otherSlot);
                    break;
                }
            }
            // The buffer must be packed without gaps: one marker per track plus the other events.
            // Three tracks with 2, 0 and 5 events take 10 places. ASSERT ends the test here, so no
            // later step runs on a damaged buffer.
            ASSERT_EQ(UsedEvents(b), static_cast<std::int64_t>(b.headers.Size()) + NonMarkerEvents(b));
            ASSERT_TRUE(CheckStructure(b));
            ASSERT_TRUE(LayoutHolds(b));
            // No pass leaves a negative length behind.
            for (std::int64_t i = 0; i < UsedEvents(b); ++i) {
                const MidiEvent& e = b.events[static_cast<std::size_t>(i)];
                // Disabled notes are included, so a pass that disables a note must still leave a
                // valid length in it.
                if (e.Status == 0x90 || e.Status == kDisabledNoteStatus) {
                    ASSERT_GE(NoteLength(e), 0) << i;
                }
            }
        }
        // No step may raise a message. EXPECT lets the remaining seeds run even if one did.
        EXPECT_EQ(MessageCount(), 0u);
    }
}

}  // namespace
}  // namespace qv
