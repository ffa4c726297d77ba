// The joined-balance count (convert/joined_balance.h) on what a conversion into a Pegasus does to
// a note: a sound that plays every note on one key of its own (a guitar's fret noise on key 72),
// a sound an octave off, the loudest velocity a Pegasus file holds; and drum notes whose keys
// a kit moved.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "convert/joined_balance.h"
#include "convert/joined_balance_rows.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace qv {
namespace {

MidiEvent Note(std::int32_t time, int channel, int key, int velocity) {
    MidiEvent e{};
    e.Time = time;
    e.Status = static_cast<std::uint8_t>(0x90 | channel);
    e.Data1 = static_cast<std::uint8_t>(key);
    e.Data2 = static_cast<std::uint8_t>(velocity);
    SetNoteLength(e, 48);
    return e;
}

// Source part 0 with one import track (slot 3): the notes given, each with its key and velocity
// as the source maker's mapping gives them.
struct SourceNote {
    std::int32_t time;
    int channel, key, velocity, mappedKey, mappedVelocity;
};
played::SourceSide SourceOf(const std::vector<SourceNote>& notes) {
    ImpTrackStride = 10;
    ImpHeaders.Dim(1, 9);
    ClearImpData();
    EventList events;
    for (const SourceNote& n : notes) events.push_back(Note(n.time, n.channel, n.key, n.velocity));
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), 3);
    EXPECT_TRUE(PutTrack(ImpData, events, static_cast<std::int32_t>(events.size()), 0, 3));
    played::SourceSide side;
    side.import = ImpData;
    side.stride = 10;
    side.groups = 1;
    side.partOf = {0};
    for (const SourceNote& n : notes) side.mapped[{0, 3}].emplace_back(n.mappedKey, n.mappedVelocity);
    return side;
}

// The source note the count measures a converted note against.
const played::SourceNoteCache::SourceNote* SourceOfNote(played::SourceNoteCache& cache, const MidiEvent& note,
                                                        const std::vector<const played::HeldNotes*>& otherTracks = {}) {
    const std::vector<MidiEvent> track = {note};
    const played::SourceNoteCache::Channel c = cache.ChannelOf(0, track, note, 0);
    EXPECT_GE(c.channel, 0);
    return c.channel < 0 ? nullptr : cache.NoteAt(0, c, note.Time, note.Data1, 24, otherTracks);
}

// A Yamaha MegaVoice guitar (channel 11) strikes a chord and its noise key 96 at once: the
// mapping plays the chord on a GS guitar an octave up (64 to 72) and the noise as a GS fret noise
// (key 48) on the channel eight below. The Pegasus plays a fret noise on its key 72 and the
// guitar's sound an octave up again: the noise track's note on key 72 is the noise, not the
// chord's top note that the mapping moved to 72, which the guitar's track plays on 84.
TEST(PegasusJoinedBalance, ANoteOnTheKeyOfItsSoundIsTheSourceNoteNoOtherTrackPlays) {
    const played::SourceSide side = SourceOf({{288, 11, 52, 20, 64, 127},
                                              {288, 11, 55, 20, 67, 127},
                                              {288, 11, 60, 20, 72, 127},
                                              {288, 11, 96, 74, 48, 74}});
    const MidiEvent noise = Note(288, 3, 72, 94);
    played::SourceNoteCache alone(side);
    const played::SourceNoteCache::SourceNote* guessed = SourceOfNote(alone, noise);
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(guessed->key, 60) << "without the other tracks, the key the mapping gave decides";
    const played::HeldNotes guitarTrack = {{11, 288, 76}, {11, 288, 79}, {11, 288, 84}};
    played::SourceNoteCache cache(side);
    const played::SourceNoteCache::SourceNote* found = SourceOfNote(cache, noise, {&guitarTrack});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 96);
    EXPECT_EQ(found->velocity, 74);
}

// A chord a Pegasus sound plays an octave up: each note is its own source note, a key whole
// octaves away before a nearer one (76 is the 64, not the 72).
TEST(PegasusJoinedBalance, ANoteAnOctaveOffIsTheSourceNoteOfItsKey) {
    const played::SourceSide side =
        SourceOf({{0, 13, 60, 50, 60, 106}, {0, 13, 64, 80, 64, 64}, {0, 13, 67, 89, 67, 71}, {0, 13, 72, 83, 72, 66}});
    played::SourceNoteCache cache(side);
    for (const auto& [saved, key] : std::vector<std::pair<int, int>>{{76, 64}, {79, 67}, {84, 72}}) {
        SCOPED_TRACE(saved);
        const played::SourceNoteCache::SourceNote* found = SourceOfNote(cache, Note(0, 13, saved, 90));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->key, key);
    }
}

// A kit that sends its keys elsewhere (a KN brush kit plays the GS 36, 38 and 44 on 85, 84 and
// 94): no key of a drum note is its source's, and a drum key's distance tells nothing. The notes
// of one tick take the source notes of their channel in the source's order, each one once.
TEST(PegasusJoinedBalance, DrumNotesOfATickWhoseKeysAKitMovedTakeTheirSourceNotesInOrder) {
    const played::SourceSide side = SourceOf({{0, 9, 36, 70, 36, 70}, {0, 9, 38, 45, 38, 45}, {0, 9, 44, 33, 44, 33}});
    played::SourceNoteCache cache(side);
    const std::vector<MidiEvent> track = {Note(0, 9, 85, 93), Note(0, 9, 84, 59), Note(0, 9, 94, 42)};
    std::set<const played::SourceNoteCache::SourceNote*> taken;
    std::vector<int> keys;
    for (const MidiEvent& note : track) {
        const played::SourceNoteCache::Channel c = cache.ChannelOf(0, track, note, 0);
        ASSERT_EQ(c.channel, 9);
        const played::SourceNoteCache::SourceNote* found = cache.NoteAt(0, c, note.Time, note.Data1, 24, {}, &taken);
        ASSERT_NE(found, nullptr);
        taken.insert(found);
        keys.push_back(found->key);
    }
    EXPECT_EQ(keys, (std::vector<int>{36, 38, 44}));
}

// Two notes of a guitar 4 ticks apart, of which a destination's step grid (4 ticks) kept one,
// moved onto the other's tick: within a step the key tells which it is; further apart, or
// without a grid, the time.
TEST(PegasusJoinedBalance, ANoteMovedWithinAStepIsTheSourceNoteOfItsKey) {
    const played::SourceSide side = SourceOf({{0, 12, 52, 26, 52, 83}, {4, 12, 55, 35, 55, 111}, {40, 12, 52, 30, 52, 95}});
    played::SourceNoteCache cache(side);
    const auto sourceTick = [&cache](std::int32_t tick, std::int32_t step) {
        const std::vector<MidiEvent> track = {Note(tick, 12, 52, 83)};
        const played::SourceNoteCache::Channel c = cache.ChannelOf(0, track, track[0], 0);
        const played::SourceNoteCache::SourceNote* found = cache.NoteAt(0, c, tick, 52, 24, {}, nullptr, step);
        return found == nullptr ? -1 : found->tick;
    };
    EXPECT_EQ(sourceTick(4, 4), 0) << "its own key within the step";
    EXPECT_EQ(sourceTick(4, 0), 4) << "without a grid, the note of its tick";
    EXPECT_EQ(sourceTick(12, 4), 4) << "8 ticks from the other key's note, 12 from its own";
}

// The loudest velocity a Pegasus file holds: 124 in a .STY (velocity bits 2 to 6), 127 in a
// .STE. A note saved there cannot come up; a note there plays as 124 plays, not as 127.
TEST(PegasusJoinedBalance, ANoteAtTheLoudestVelocityItsFileHoldsCannotComeUp) {
    struct Case {
        std::uint8_t model;
        int velocity;
        bool top;
    };
    const Case cases[] = {{kPegasusModel, 124, true}, {kPegasusModel, 120, false}, {kPegasus2Model, 124, false},
                          {kPegasus2Model, 127, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " at " + std::to_string(c.velocity));
        const MidiEvent stored = Note(0, 0, 60, c.velocity);
        const played::BalanceNote note{0, 3, stored, 11, 60, 100};
        EXPECT_EQ(played::JoinedBalanceAtTop(c.model)(note), c.top);
    }
    // A sound track of the Pegasus piano (sound 1) whose note the conversion saved at 124.
    StyleHeaders.Dim(1, 63);
    ClearStyleData();
    EventList track = {Note(0, 0, 60, 124)};
    SetEndMarker(track, 1, 3);
    ASSERT_TRUE(PutTrack(StyleData, track, 2, 0, 3));
    StyleHeaders(0, 3).Sound = 1;
    StyleHeaders(0, 3).BankSelectMsb = 0;
    const played::BalanceNote note{0, 3, track[0], 11, 60, 100};
    const auto offset = [&note](std::uint8_t model) { return played::JoinedBalanceRows(model).front().offset(note); };
    const std::optional<double> sty = offset(kPegasusModel), ste = offset(kPegasus2Model);
    ASSERT_TRUE(sty && ste);
    EXPECT_NEAR(*sty - *ste, 40.0 * std::log10(124.0 / 127.0), 1e-9);
}

}  // namespace
}  // namespace qv
