// Long random sequences of puts, shift-and-copies, track copies, clears, clean-ups and
// emptyings on all four buffers. After every step the buffer must pass its own structure
// check silently and the full layout rule, and every track must hold what a plain model
// of the buffer (one event list per header) says it holds.
#include <gtest/gtest.h>

#include <random>

#include "model/track_clean.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// Element i of both vectors belongs to header i of headers.InOrder(). A step that changes a header
// or its events must make the same change here, or the next Matches fails.
struct Model {
    std::vector<EventList> tracks;   // per header, in layout order
    std::vector<std::int32_t> sounds;
};

// Flat position of a track in the model: with 15 slots per part, part 2 slot 3 gives 2 * 15 + 3 =
// 33. The song buffer has a single row of tracks, so its part is left out.
int Index(const EventBuffer& b, int part, int slot) {
    return (b.kind == BufferKind::Song ? 0 : part) * b.headers.SlotCount() + slot;
}

Model Snapshot(const EventBuffer& b) {
    Model m;
    // Slots run inside parts, so that the push order agrees with Index and with the header order
    // that Matches walks.
    for (int part = 0; part < b.headers.PartCount(); ++part)
        for (int slot = 0; slot < b.headers.SlotCount(); ++slot) {
            m.tracks.push_back(TrackEvents(b, part, slot));
            m.sounds.push_back(b.headers(part, slot).Sound);
        }
    return m;
}

::testing::AssertionResult Matches(const EventBuffer& b, const Model& m) {
    const auto& headers = b.headers.InOrder();
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const EventList& want = m.tracks[i];
        // The count is compared before any event, so that the loop below reads no further than the
        // header's own block.
        if (headers[i].EventCount != static_cast<std::int32_t>(want.size()))
            return ::testing::AssertionFailure() << "header " << i << " counts " << headers[i].EventCount
                                                 << ", model " << want.size();
        if (headers[i].Sound != m.sounds[i]) return ::testing::AssertionFailure() << "header " << i << " sound";
        for (std::size_t k = 0; k < want.size(); ++k) {
            const MidiEvent& got = b.events[static_cast<std::size_t>(headers[i].FirstEvent) + k];
            const MidiEvent& w = want[k];
            // For an end marker only time, status and the two data bytes must agree. Its length
            // and spare bytes may differ from the model's.
            const bool same = got.Time == w.Time && got.Status == w.Status && got.Data1 == w.Data1 &&
                              got.Data2 == w.Data2 &&
                              (IsEndMarker(w) || (got.LengthLow == w.LengthLow && got.LengthHigh == w.LengthHigh &&
                                                  got.Spare == w.Spare));
            if (!same) return ::testing::AssertionFailure() << "header " << i << " event " << k << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

class Random {
public:
    explicit Random(unsigned seed) : rng_(seed) {}
    // The distribution includes both ends, hence n - 1. A bound of zero or less would give it an
    // invalid range, so it yields 0 without drawing a number.
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Below(100) < percent; }
    // A track list: random events closed by a marker.
    EventList List(int maxEvents) {
        EventList list;
        const int n = Below(maxEvents + 1);
        for (int i = 0; i < n; ++i) {
            // Times are drawn independently, so the list is usually not in time order. The status
            // goes from 0x80 up to 0x80 + 0x6F = 0xEF, and lengths above 16383 fill the high
            // length part too.
            MidiEvent e = Note(Below(100000), static_cast<std::uint8_t>(Below(128)), Below(40000),
                               static_cast<std::uint8_t>(0x80 + Below(0x70)));
            e.Spare = static_cast<std::uint8_t>(Below(256));
            list.push_back(e);
        }
        // The marker's data bytes are random, not the part and slot of the target, so a put that
        // rewrote them would fail in Matches.
        list.push_back(Marker(static_cast<std::uint8_t>(Below(256)), static_cast<std::uint8_t>(Below(256))));
        return list;
    }

private:
    // The seed fixes the whole sequence with a given standard library, so the seed and step in a
    // failure's trace are enough to repeat it.
    std::mt19937 rng_;
};

// Applies each random operation twice, to a real buffer and to its model, and compares the two
// after every step. An ASSERT that fails leaves only this function, so the remaining seeds still
// run.
void RunSequence(unsigned seed, int steps) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ResetAll();
    TrackTypeDefaults = {0, 1, 3, 4, 4};
    // The work table gets its size before it is emptied and before the snapshots are taken,
    // because the models keep the number of tracks they start with.
    TmpHeaders.Dim(3, 10);
    ClearTmpData();
    Random rnd(seed);
    // The order is shared with otherEnds and models below: 0 is style, 1 import, 2 work and 3
    // song.
    EventBuffer* buffers[] = {&StyleData, &ImpData, &TmpData, &SongData};
    std::vector<Model> models;
    for (EventBuffer* b : buffers) models.push_back(Snapshot(*b));
    bool bigDone = false;

    for (int step = 0; step < steps; ++step) {
        const int which = rnd.Below(4);
        EventBuffer& b = *buffers[which];
        Model& m = models[static_cast<std::size_t>(which)];
        const bool song = b.kind == BufferKind::Song;
        const int part = rnd.Below(b.headers.PartCount());
        const int slot = rnd.Below(b.headers.SlotCount());
        const int at = Index(b, part, slot);
        const int op = rnd.Below(100);
        SCOPED_TRACE(::testing::Message() << "step " << step << " buffer " << which << " op " << op << " part "
                                          << part << " slot " << slot);
        // Taken before the operation, so that a message from the operation itself fails the step
        // just as one from the structure check does.
        const std::size_t messagesBefore = MessageCount();
        const std::int32_t otherEnds[4] = {GetEventEnd(StyleData), GetEventEnd(ImpData), GetEventEnd(TmpData),
                                           GetEventEnd(SongData)};

        // The bands give a put 35 percent of the steps. An operation that a buffer lacks falls
        // through to the next band that accepts it: for import, 50 to 64 becomes a track clear,
        // and for import and song, 80 to 84 becomes a clean-up.
        if (op < 35) {   // put
            EventList list = rnd.List(rnd.Chance(5) ? 400 : 12);
            // At most once a run, a style track gets 33000 events, more than a signed 16-bit count
            // can hold. Each note goes in front of the list, so the times fall from 32999 to 1 and
            // the marker stays last.
            if (!bigDone && b.kind == BufferKind::Style && rnd.Chance(10)) {
                list = rnd.List(0);
                while (list.size() < 33000) list.insert(list.begin(), Note(static_cast<std::int32_t>(list.size()), 60));
                bigDone = true;
            }
            const auto n = static_cast<std::int32_t>(list.size());
            ASSERT_TRUE(PutTrack(b, list, n, part, slot));
            const std::int32_t sound = rnd.Below(1000);
            b.Header(part, slot).Sound = sound;
            m.tracks[static_cast<std::size_t>(at)] = list;
            m.sounds[static_cast<std::size_t>(at)] = sound;
        } else if (op < 50) {   // shift and copy
            const EventList list = rnd.List(8);
            TrackHeader& h = b.Header(part, slot);
            // Kept by value, since the copy must start where the block began before the shift. If
            // the header counts 5 and the list has 8 events, the shift is +3 and the copy then
            // fills all 8. Nothing here writes EventCount, yet Matches expects it to be 8.
            const std::int32_t first = h.FirstEvent;
            const auto n = static_cast<std::int32_t>(list.size());
            ASSERT_TRUE(ShiftEvents(b, first, n - h.EventCount));
            ASSERT_EQ(CopyEvents(list, 0, b.events, first, n), n);
            m.tracks[static_cast<std::size_t>(at)] = list;
        } else if (op < 65 && b.kind != BufferKind::Imp) {   // track copy
            // The source may be the target itself, in which case the track must come out
            // unchanged.
            const int sourcePart = song ? 0 : rnd.Below(b.headers.PartCount());
            const int sourceSlot = rnd.Below(b.headers.SlotCount());
            bool ok = false;
            if (b.kind == BufferKind::Style)
                ok = CopyStyleTrack(static_cast<std::uint8_t>(sourcePart), static_cast<std::uint8_t>(sourceSlot / 5),
                                    static_cast<std::uint8_t>(sourceSlot % 5), static_cast<std::uint8_t>(part),
                                    static_cast<std::uint8_t>(slot / 5), static_cast<std::uint8_t>(slot % 5));
            else if (b.kind == BufferKind::Tmp)
                ok = CopyTmpTrack(static_cast<std::uint8_t>(sourcePart), 0, static_cast<std::uint8_t>(sourceSlot),
                                  static_cast<std::uint8_t>(part), 0, static_cast<std::uint8_t>(slot));
            else
                ok = CopySongTrack(static_cast<std::uint8_t>(sourceSlot), static_cast<std::uint8_t>(slot));
            ASSERT_TRUE(ok);
            const auto from = static_cast<std::size_t>(Index(b, sourcePart, sourceSlot));
            // A track copy must carry the header's Sound along with the events. The clears and the
            // emptying below leave m.sounds alone, so they must keep it.
            m.tracks[static_cast<std::size_t>(at)] = m.tracks[from];
            m.sounds[static_cast<std::size_t>(at)] = m.sounds[from];
        } else if (op < 80) {   // track clear
            bool ok = false;
            switch (b.kind) {
                case BufferKind::Style: ok = ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot)); break;
                case BufferKind::Tmp: ok = ClearTmpTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot)); break;
                case BufferKind::Song: ok = ClearSongTrack(static_cast<std::uint8_t>(slot)); break;
                // For the import buffer, a put of a lone marker serves as the clear.
                case BufferKind::Imp: ok = PutTrack(b, EventList{Marker(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot))}, 1, part, slot); break;
            }
            ASSERT_TRUE(ok);
            m.tracks[static_cast<std::size_t>(at)] = {Marker(song ? 0 : static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot))};
        } else if (op < 85 && (b.kind == BufferKind::Style || b.kind == BufferKind::Tmp)) {   // part clear
            // In the work buffer the reset ends below LastSlot(), so a slot from there on must
            // keep its events.
            const int slots = b.kind == BufferKind::Style ? ChordGroups * TracksPerChord : b.headers.LastSlot();
            ASSERT_TRUE(b.kind == BufferKind::Style ? ClearStylePartTracks(static_cast<std::uint8_t>(part))
                                                    : ClearTmpPartTracks(static_cast<std::uint8_t>(part)));
            for (int s = 0; s < slots; ++s)
                m.tracks[static_cast<std::size_t>(Index(b, part, s))] = {Marker(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(s))};
        } else if (op < 97) {   // clean-up: the other tracks must stay as they were
            // The model does not predict what a clean-up removes. It takes over the resulting
            // track, which must still end in a marker, while Matches holds all other tracks and
            // the sounds to their former state.
            CleanTrackNotes(b, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot), rnd.Chance(50) ? kTrue : kFalse);
            m.tracks[static_cast<std::size_t>(at)] = TrackEvents(b, part, slot);
            ASSERT_GE(m.tracks[static_cast<std::size_t>(at)].size(), 1u);
            ASSERT_TRUE(IsEndMarker(m.tracks[static_cast<std::size_t>(at)].back()));
        } else {   // emptying
            ClearData(b);
            for (int p = 0; p < b.headers.PartCount(); ++p)
                for (int s = 0; s < b.headers.SlotCount(); ++s)
                    m.tracks[static_cast<std::size_t>(Index(b, p, s))] = {
                        Marker(song ? 0 : static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s))};
        }

        // The order matters: the message count is read after the check that may log, and the
        // layout is verified before Matches uses FirstEvent as an index.
        ASSERT_TRUE(CheckStructure(b));
        ASSERT_EQ(MessageCount(), messagesBefore) << LastMessage();
        ASSERT_TRUE(LayoutHolds(b));
        ASSERT_TRUE(Matches(b, m));
        for (int other = 0; other < 4; ++other)
            if (other != which) {
                // Only the end of the other buffers is compared here. Their contents are compared
                // when they are next chosen, and at the end of the run.
                ASSERT_EQ(GetEventEnd(*buffers[other]), otherEnds[other]);
            }
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Matches(*buffers[i], models[static_cast<std::size_t>(i)]));
}

TEST(BuffersRandom, LongSequencesKeepTheLayoutAndTheContents) {
    for (unsigned seed : {1u, 2u, 3u}) RunSequence(seed, 2500);
}

}  // namespace
}  // namespace qv
