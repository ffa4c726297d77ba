// Repairs after a conversion, the track sort, the channel sound grouping and the common
// slot layout of SFF parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "sff_test_style.h"

namespace qv {
namespace {

using sfftest::NoteSpec;

// A track with notes, a sound and a record on a destination channel.
void Track(int part, int slot, int channel, std::vector<NoteSpec> notes, int sound = 0) {
    sfftest::PutNotes(part, slot, notes);
    StyleHeaders(part, slot).Sound = sound;
    StyleHeaders(part, slot).BankSelectLsb = 0;
    CasmRecordAt(part, slot)->DestChannel = static_cast<std::uint8_t>(channel);
}
void Tagged(int part, int slot, int channel, int tag, int sound = 0) {
    Track(part, slot, channel, {{0, tag, 100, 48}}, sound);
}
int Tag(int part, int slot) {
    const auto notes = sfftest::StyleTrackNotes(part, slot);
    return notes.empty() ? -1 : notes[0][1];
}
// The accompaniment track (0 sub rhythm ... 7 phrase 2) whose versions a slot holds.
int TrackOfSlot(int slot) { return (slot + 16) % 24 / 3; }
// The record of a version as a conversion writes it: its family, and the chord mutes of that
// family (the high ones of a major version open chord types 30 to 33, a drum track's 34 too,
// and none of the seventh family's).
void Family(int part, int slot, int family) {
    CasmRecord& r = *CasmRecordAt(part, slot);
    r.PlaysMajor = family == 0 ? -1 : 0;
    r.PlaysMinor = family == 1 ? -1 : 0;
    r.PlaysSeventh = family == 2 ? -1 : 0;
    r.ChordMuteLow = family == 0 ? 255 : family == 1 ? 0x7FF00 : 0xF80000;
    const int high = TrackOfSlot(slot) <= 1 ? 7 : 3;
    r.ChordMuteHigh = static_cast<std::int16_t>(family == 2 ? 63 : family == 1 ? 0 : 256 * high + 192);
}
// A conversion gives the record of every version of a track, with notes or without, the
// track's channel.
void ConvertedChannels(int part) {
    for (int slot = 0; slot < 24; ++slot)
        CasmRecordAt(part, slot)->DestChannel = static_cast<std::uint8_t>(8 + TrackOfSlot(slot));
}
int DataTracks(int part) {
    int n = 0;
    for (int t = 0; t < 16; ++t) n += sfftest::HasData(part, t);
    return n;
}

class SffFixesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffWriterWorld();
        // No source read: a version is no copy of a source's major group.
        ImpHeaders.Dim(-1, -1);
    }
};

TEST_F(SffFixesTest, AMinorVersionDifferingOnlyByTheThirdFoldsIntoTheMajor) {
    Track(0, 17, 11, {{0, 60, 100, 96}, {0, 64, 100, 96}, {0, 67, 100, 96}});
    Family(0, 17, 0);
    Track(0, 18, 11, {{0, 60, 90, 96}, {0, 63, 90, 96}, {0, 67, 90, 96}});
    Family(0, 18, 1);
    Track(0, 19, 11, {{0, 60, 100, 96}, {0, 64, 100, 96}, {0, 67, 100, 96}}, 5);   // another sound
    Family(0, 19, 2);
    AdaptCasmAfterConversion();
    EXPECT_FALSE(sfftest::HasData(0, 18));
    EXPECT_TRUE(sfftest::HasData(0, 19));
    const CasmRecord& major = *CasmRecordAt(0, 17);
    EXPECT_EQ(major.PlaysMinor, -1);
    EXPECT_EQ(major.ChordMuteLow, 0x7FFFF);
    const CasmRecord& emptied = *CasmRecordAt(0, 18);
    EXPECT_EQ(emptied.ChannelName, "Empty   ");
    EXPECT_EQ(emptied.DestChannel, 11);
    EXPECT_EQ(emptied.HasNotes, 0);
    // The scratch slots are empty again.
    EXPECT_FALSE(sfftest::HasData(DestinationPartCount - 1, 24));
    EXPECT_FALSE(sfftest::HasData(DestinationPartCount, 24));
}

TEST_F(SffFixesTest, ASeventhVersionWithAFreshRecordStays) {
    Track(0, 17, 11, {{0, 60, 100, 96}, {0, 72, 100, 96}});
    Family(0, 17, 0);
    Track(0, 19, 11, {{0, 60, 100, 96}, {0, 70, 100, 96}});
    Family(0, 19, 2);
    AdaptCasmAfterConversion();
    EXPECT_TRUE(sfftest::HasData(0, 19));
    EXPECT_EQ(CasmRecordAt(0, 17)->PlaysSeventh, 0);
}

// Whether a record's chord mutes let the chords of a family through (what the keyboard reads
// from the file), and whether its family flag says so.
bool MutesOpen(const CasmRecord& r, int family) {
    if (family == 0) return (r.ChordMuteLow & 0xFF) == 0xFF;
    if (family == 1) return (r.ChordMuteLow & 0x7FF00) == 0x7FF00;
    return (r.ChordMuteLow & 0xF80000) == 0xF80000 && (r.ChordMuteHigh & 0x3F) == 0x3F;
}
bool FlagSet(const CasmRecord& r, int family) {
    return (family == 0 ? r.PlaysMajor : family == 1 ? r.PlaysMinor : r.PlaysSeventh) == -1;
}

TEST_F(SffFixesTest, TwoTracksOfOneSoundKeepEveryChordFamilyWhenTheirVersionsFold) {
    // Two accompaniment tracks of one sound (tracks 2 and 3, a doubled bass): versions of
    // one family fold into the same major track. Each fold opens the family's chords; a
    // second one must not close them again. A major track that took another version serves
    // two families: it is no version to fold into another major track, where the comparison
    // made for the minor chord would let its own major notes go.
    struct Case {
        const char* what;
        std::vector<NoteSpec> versions[2][3];   // track 2, track 3; major, minor, seventh (none when empty)
        std::vector<int> families;              // the families whose notes are compared
        int ntt = 0;                            // the records' note transposition table
    };
    const std::vector<NoteSpec> bass = {{0, 36, 100, 96}, {384, 36, 100, 58}, {576, 31, 100, 58}};
    const std::vector<NoteSpec> minorBass = {{0, 39, 100, 96}, {384, 39, 100, 58}, {576, 31, 100, 58}};
    const std::vector<NoteSpec> chord = {{0, 60, 100, 96}, {0, 64, 100, 96}, {0, 67, 100, 96}};
    const std::vector<NoteSpec> minorChord = {{0, 60, 100, 96}, {0, 63, 100, 96}, {0, 67, 100, 96}};
    const std::vector<NoteSpec> seventhChord = {{0, 58, 100, 96}, {0, 64, 100, 96}, {0, 67, 100, 96}};
    const std::vector<NoteSpec> otherChord = {{0, 55, 100, 96}, {0, 59, 100, 96}, {0, 62, 100, 96}};
    const std::vector<Case> cases = {
        {"every version equal", {{bass, bass, bass}, {bass, bass, bass}}, {0, 1, 2}},
        {"minor versions of their own", {{bass, minorBass, bass}, {bass, minorBass, bass}}, {0, 1, 2}},
        {"a major version that plays the minor third", {{chord, minorChord, {}}, {minorChord, {}, {}}}, {0}},
        // Track 2's seventh version folds into its major one (the C above note 48 played as
        // B flat); the major track is then no seventh version of track 3's minor track.
        {"a minor version that plays the seventh", {{chord, {}, chord}, {otherChord, seventhChord, {}}}, {0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sfftest::ResetSffWriterWorld();
        for (int track = 0; track < 2; ++track) {
            const int k = 2 + track;
            for (int family = 0; family < 3; ++family) {
                if (c.versions[track][family].empty()) continue;
                const int slot = (8 + 3 * k + family) % 24;
                Track(0, slot, 8 + k, c.versions[track][family], 33);
                Family(0, slot, family);
                CasmRecordAt(0, slot)->NTT = static_cast<std::uint8_t>(c.ntt);
            }
        }
        AdaptCasmAfterConversion();
        for (int slot = 0; slot < 24; ++slot) {
            if (!sfftest::HasData(0, slot)) continue;
            const CasmRecord& r = *CasmRecordAt(0, slot);
            for (int family = 0; family < 3; ++family)
                EXPECT_EQ(FlagSet(r, family), MutesOpen(r, family)) << "slot " << slot << ", family " << family;
        }
        for (const int family : c.families) {
            SCOPED_TRACE(family);
            std::set<std::pair<int, int>> played, expected;
            for (int slot = 0; slot < 24; ++slot) {
                if (!sfftest::HasData(0, slot) || !MutesOpen(*CasmRecordAt(0, slot), family)) continue;
                for (const auto& n : sfftest::StyleTrackNotes(0, slot)) played.insert({n[0], n[1]});
            }
            for (const auto& track : c.versions)
                for (const NoteSpec& n : track[family]) expected.insert({n.time, n.note});
            EXPECT_EQ(played, expected);
        }
    }
}

TEST_F(SffFixesTest, AnEmptyRhythmSlotIsKeptFreeForDrumVersions) {
    Tagged(0, 8, 8, 36);
    Tagged(0, 15, 15, 60);
    EXPECT_EQ(CheckSffActiveTracks(), 2);
    EXPECT_EQ(Tag(0, 8), 36);
    EXPECT_FALSE(sfftest::HasData(0, 9));
    EXPECT_EQ(Tag(0, 10), 60);
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(SffFixesTest, TracksBeyondTheSixteenChannelsAreLeftOutAndNamed) {
    // The save writes sixteen channels: what stays above them would be lost without a word.
    const sfftest::PrivateErrorLog errors;
    NotesWithoutTrack.Clear();
    for (int slot = 0; slot < 24; ++slot) Tagged(0, slot, 8 + slot % 8, 30 + slot);
    EXPECT_EQ(CheckSffActiveTracks(), 16);
    for (int slot = 0; slot < 16; ++slot) EXPECT_TRUE(sfftest::HasData(0, slot)) << slot;
    for (int slot = 16; slot < 24; ++slot) EXPECT_FALSE(sfftest::HasData(0, slot)) << slot;
    EXPECT_EQ(Occurrences(errors.Read(), "part 0: a track of 1 events finds no channel"), 8);
    EXPECT_EQ(NotesWithoutTrack.Count(), 8) << "the user is told of each track's notes";
}

TEST_F(SffFixesTest, APartOfMoreThanSixteenChannelsFoldsVersionsBeforeItLosesOne) {
    // Eight tracks in three versions each, every version with notes of its own: 24
    // channels. Folding the seventh versions with their major version's sound (the bass's
    // aside) leaves 18; two minor versions follow, and the part fits.
    const sfftest::PrivateErrorLog errors;
    NotesWithoutTrack.Clear();
    for (int k = 0; k < 8; ++k)
        for (int family = 0; family < 3; ++family) {
            const int slot = (8 + 3 * k + family) % 24;
            Track(0, slot, 8 + k, {{0, 40 + 3 * k + family, 100, 48}, {96, 41 + 3 * k + family, 100, 48}}, 10 + k);
            Family(0, slot, family);
        }
    AdaptCasmAfterConversion();
    CheckSffActiveTracks();
    TellVersionsFoldedForRoom();
    // The lines wait for the conversion's track sort, which moves each major version's track
    // to the slot of its channel: each then names the MIDI channel whose track plays the major
    // version's notes (its first note's key names the track) for the folded version's chords.
    EXPECT_EQ(Occurrences(errors.Read(), "plays the major version's notes"), 0);
    std::int16_t conversion = -1;
    RegisterYamahaModule();
    const bool sorted = MakerFor(33).SortTracks(conversion, 33, 0, static_cast<std::uint8_t>(DestinationPartCount - 1));
    ResetMakerRegistry();
    ASSERT_TRUE(sorted);
    std::size_t named = 0;
    for (const std::string family : {"seventh", "minor"}) {
        const std::string text = errors.Read();
        const std::string head = "part 0, track ";
        for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            if (line.find("the " + family + " version") == std::string::npos) continue;
            const int k = std::atoi(line.c_str() + head.size());
            const std::size_t channel = line.find("played on MIDI channel ");
            ASSERT_NE(channel, std::string::npos) << line;
            const int slot = std::atoi(line.c_str() + channel + 23) - 1;
            ASSERT_TRUE(slot >= 0 && slot < 16 && sfftest::HasData(0, slot)) << line;
            const CasmRecord& r = *CasmRecordAt(0, slot);
            EXPECT_EQ(r.PlaysMajor, -1) << line;
            EXPECT_EQ(family == "seventh" ? r.PlaysSeventh : r.PlaysMinor, -1) << line;
            EXPECT_EQ(Tag(0, slot), 40 + 3 * k) << line;
            ++named;
        }
    }
    EXPECT_EQ(named, 8u);
    EXPECT_EQ(DataTracks(0), 16);
    for (int slot = 16; slot < 24; ++slot) EXPECT_FALSE(sfftest::HasData(0, slot)) << slot;
    int sevenths = 0, minors = 0;
    for (int t = 0; t < 16; ++t) {
        const CasmRecord& r = *CasmRecordAt(0, t);
        if (!sfftest::HasData(0, t) || r.PlaysMajor != -1) continue;
        sevenths += r.PlaysSeventh == -1;
        minors += r.PlaysMinor == -1;
    }
    EXPECT_EQ(sevenths, 6);
    EXPECT_EQ(minors, 2);
    // Every fold loses the folded version's own notes: each is named, and the user is told
    // how many notes are left out.
    const std::string log = errors.Read();
    EXPECT_EQ(Occurrences(log, "seventh version (2 events) plays the major version's notes, since the part needs more than "
                               "sixteen channels; its chords lose 2 notes"),
              6)
        << log;
    EXPECT_EQ(Occurrences(log, "minor version (2 events) plays the major version's notes, since the part needs more than "
                               "sixteen channels; its chords lose 2 notes"),
              2)
        << log;
    EXPECT_EQ(Occurrences(log, "finds no channel"), 0);
    EXPECT_EQ(NotesWithoutTrack.Count(), 16);
}

// What a folded version's chords lose is measured once the part's channels have their final
// rules: a major version on a chord channel (12 to 16) plays its C an octave's B flat lower for
// a seventh chord, so a seventh version that differs only there loses nothing; on the rhythm
// channel the major version plays as written, and the seventh chord loses that note. A version
// the conversion copied from the source's major group (the source part plays no chord of the
// family of its own) holds no note of the source its major version lacks: nothing is lost.
TEST_F(SffFixesTest, AFoldForRoomTellsWhatTheChordsLoseOfTheSourceByTheChannelsFinalRules) {
    struct Case {
        const char* what;
        bool sourcePlaysMajorGroupOnly;
        int seventhsLosingNone, seventhsLosingOne, minorsLosingTwo, copied, told;
    };
    const Case cases[] = {
        {"versions of the source's own", false, 5, 1, 2, 0, 5},
        {"versions copied from the source's major group", true, 0, 0, 0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const sfftest::PrivateErrorLog errors;
        NotesWithoutTrack.Clear();
        NotesPlayedAsOne.Clear();
        StyleTracksReplaced.clear();
        PartAssignment[0] = 0;
        if (c.sourcePlaysMajorGroupOnly) {
            ImpTrackStride = 10;
            ImpChordGroups = 3;
            ImpHeaders.Dim(0, 3 * ImpTrackStride - 1);
            ClearImpData();
            EventList source(2);
            source[0].Status = 0x90;
            source[0].Data1 = 60;
            source[0].Data2 = 100;
            SetNoteLength(source[0], 48);
            SetEndMarker(source, 1, 0);
            ASSERT_TRUE(PutTrack(ImpData, source, 2, 0, 2));
        }
        for (int k = 0; k < 8; ++k) {
            const std::vector<std::vector<NoteSpec>> versions = {
                {{0, 60, 100, 48}, {96, 64, 100, 48}},   // major
                {{0, 55, 100, 48}, {96, 62, 100, 48}},   // minor: other notes
                {{0, 58, 100, 48}, {96, 64, 100, 48}},   // seventh: the C as B flat
            };
            for (int family = 0; family < 3; ++family) {
                const int slot = (8 + 3 * k + family) % 24;
                std::vector<NoteSpec> notes = versions[static_cast<std::size_t>(family)];
                // Track 1's major version strikes its C again 4 ticks later: the note repair
                // takes the strike out.
                if (k == 1 && family == 0) notes.push_back({4, 60, 100, 48});
                Track(0, slot, 8 + k, notes, 10 + k);
                Family(0, slot, family);
            }
        }
        AdaptCasmAfterConversion();
        CheckSffActiveTracks();
        CheckSffChannels();
        RepairConvertedSffNotes();
        TellVersionsFoldedForRoom();
        NameVersionsFoldedForRoom();
        const std::string log = errors.Read();
        const std::string folded = " version (2 events) plays the major version's notes, since the part needs more than "
                                   "sixteen channels; ";
        EXPECT_EQ(Occurrences(log, "seventh" + folded), 6) << log;
        EXPECT_EQ(Occurrences(log, "minor" + folded), 2) << log;
        EXPECT_EQ(Occurrences(log, "seventh" + folded + "its chords lose 0 notes"), c.seventhsLosingNone) << log;
        EXPECT_EQ(Occurrences(log, "part 0, track 1: the seventh" + folded + "its chords lose 1 notes"), c.seventhsLosingOne)
            << log;
        EXPECT_EQ(Occurrences(log, "minor" + folded + "its chords lose 2 notes"), c.minorsLosingTwo) << log;
        EXPECT_EQ(Occurrences(log, folded + "the version was made from the major version's notes, and its chords lose none "
                                            "of the source"),
                  c.copied)
            << log;
        EXPECT_EQ(NotesWithoutTrack.Count(), c.told);
        // The strike the repair takes out of track 1's major version is lost for the major
        // chords; the seventh chords the track plays for a folded version of the source's own
        // lose what the fold tells, measured without the strike, and nothing more; the
        // chords of a version copied from the major one lose the strike as the major chords
        // do (there the minor version is folded too, else it plays its own notes).
        EXPECT_EQ(NotesPlayedAsOne.CountIn(0, 0, 0), 1);
        EXPECT_EQ(NotesPlayedAsOne.CountIn(0, 1, 0), c.copied > 0 ? 1 : 0) << log;
        EXPECT_EQ(NotesPlayedAsOne.CountIn(0, 2, 0), c.copied > 0 ? 1 : 0);
        // What the note clean-up took out of a copied version is no loss once the major
        // version plays for its chords: the version's track (as the clean-up names it) is
        // marked replaced; a version of the source's own is not.
        EXPECT_EQ(StyleTracksReplaced.size(), static_cast<std::size_t>(c.copied));
        for (const auto& [part, slot] : StyleTracksReplaced) {
            EXPECT_EQ(part, 0);
            EXPECT_GE(slot, TracksPerChord);
            EXPECT_LT(slot, 3 * TracksPerChord);
        }
        StyleTracksReplaced.clear();
    }
}

// The versions folded for room are told as notes of the source: a destination part fed by the
// same source part as another loses the same notes, and the minor and seventh versions of an
// SFF source's channel are one set of notes of the file.
TEST_F(SffFixesTest, VersionsFoldedForRoomCountEachNoteOfTheSourceOnce) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sources;   // the source part of each destination part
        bool oneChannelPerTrack;             // every version of a track on the channel the import shared
        int versionsCounted;                 // per destination part fed: 0 one per folded track
    };
    const Case cases[] = {
        {"one destination part", {0}, false, 1},
        {"two destination parts of one source part", {0, 0}, false, 1},
        {"two destination parts of two source parts", {0, 1}, false, 2},
        {"versions of one channel of the file", {0}, true, 0},
        {"versions of one channel in two destination parts", {0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        NotesWithoutTrack.Clear();
        if (c.oneChannelPerTrack) ImportChannelRecordings.Record(SourceModel, 0, 0xFF00);
        // As in the test above: eight tracks in three versions of two notes each.
        for (std::size_t part = 0; part < c.sources.size(); ++part) {
            PartAssignment[part] = c.sources[part];
            for (int k = 0; k < 8; ++k)
                for (int family = 0; family < 3; ++family) {
                    const int slot = (8 + 3 * k + family) % 24;
                    const int p = static_cast<int>(part);
                    Track(p, slot, 8 + k, {{0, 40 + 3 * k + family, 100, 48}, {96, 41 + 3 * k + family, 100, 48}}, 10 + k);
                    Family(p, slot, family);
                    if (!c.oneChannelPerTrack) continue;
                    const TrackHeader& h = StyleHeaders(p, slot);
                    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i)
                        StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)].Status = static_cast<std::uint8_t>(0x90 | (8 + k));
                }
        }
        AdaptCasmAfterConversion();
        // What part 0 folded (the same in every part), by track.
        std::set<int> tracks;
        int versions = 0;
        for (int k = 0; k < 8; ++k)
            for (int family = 1; family < 3; ++family)
                if (!sfftest::HasData(0, (8 + 3 * k + family) % 24)) {
                    tracks.insert(k);
                    ++versions;
                }
        ASSERT_EQ(versions, 8);
        ASSERT_LT(tracks.size(), 8u) << "a track folds both its minor and its seventh version";
        CheckSffActiveTracks();
        TellVersionsFoldedForRoom();
        NameVersionsFoldedForRoom();
        const int folded = c.versionsCounted == 0 ? static_cast<int>(tracks.size()) : c.versionsCounted * versions;
        EXPECT_EQ(NotesWithoutTrack.Count(), 2 * folded);
    }
}

TEST_F(SffFixesTest, APartWiderThanSixteenChannelsFoldsVersionsForRoom) {
    // Eight tracks, each major version with notes of its own, and minor and seventh versions
    // that differ from it in some keys. While the part needs more than sixteen channels, the
    // seventh versions of their major version's sound fold, track by track from track 1, the
    // bass's aside. Only where that leaves a whole track without a channel do further
    // versions fold, those whose chord loses the fewest keys first; the sub rhythm and the
    // bass come last.
    struct Version {
        int changed = -1;         // keys played other than the major version's; -1: none
        int added = 0;            // notes of its own besides
        bool otherSound = false;
        bool likeMinor = false;   // a seventh version that plays the minor version as it is
    };
    struct Case {
        const char* what;
        std::array<Version, 8> minor, seventh;      // per track
        std::set<std::pair<int, int>> folded;       // (track, family)
        std::set<std::pair<int, int>> equal = {};   // folded into an equal version, no note lost
        int sharedSound = -1;                       // a track that takes the sound of the one before
    };
    const Version none;
    const Version other{4, 0, true};
    const std::array<Version, 8> sevenths = {{{1}, {4}, {1}, {4}, {4}, {1}, {1}, {1}}};
    const std::array<Version, 8> allOther = {{other, other, other, other, other, other, other, other}};
    const std::array<Version, 8> someMinors = {{none, none, none, none, none, other, other, other}};
    const Case cases[] = {
        // 19 tracks. Tracks 1, 3 and 4 play no minor version: the empty slot between their
        // major and seventh versions shares their channel.
        {"the seventh versions fit the part, in track order", someMinors, sevenths, {{1, 2}, {3, 2}, {4, 2}}},
        // 18 tracks, two of them drum tracks: channel 10 takes the second one.
        {"two drum tracks fill sixteen channels",
         someMinors, {{none, {4}, {1}, {4}, {4}, {1}, {1}, {1}}}, {{1, 2}, {3, 2}}},
        // Track 4 takes the sound of track 3's seventh version, so it shares that channel:
        // its slots end at its empty minor slot.
        {"a major version on the channel of the track before keeps its seventh version",
         someMinors, sevenths, {{1, 2}, {3, 2}, {5, 2}}, {}, 4},
        // 24 tracks; the seventh versions leave 18, two of them without a channel. Track 7's
        // minor version plays the major version's keys and three of its own.
        {"minor versions of their major version's sound follow, by the keys their chords lose",
         {{{1}, {4}, {1}, {4}, {2}, {3}, {1}, {-1, 3}}}, sevenths,
         {{1, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {6, 1}, {4, 1}}},
        {"the bass and the sub rhythm follow where no minor version has its major version's sound",
         allOther, sevenths, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
        // Track 5's seventh version equals its minor version, of another sound: it folds into
        // it. The minor version, serving both chords then, is the version whose chord loses
        // the fewest keys when versions of any sound fold, and hands both families on.
        {"a minor version that took the seventh version folds with both",
         {{other, other, other, other, other, {1, 0, true}, other, other}},
         {{{4, 0, true}, {4}, {4, 0, true}, {4}, {4}, {-1, 0, false, true}, {1}, {1}}},
         {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {5, 1}, {5, 2}, {6, 2}, {7, 2}}, {{5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const sfftest::PrivateErrorLog errors;
        NotesWithoutTrack.Clear();
        ConvertedChannels(0);
        std::map<std::pair<int, int>, int> notes;   // of each version
        for (int k = 0; k < 8; ++k) {
            const int sound = c.sharedSound == k ? 9 + k : 10 + k;
            std::vector<NoteSpec> major;
            for (int i = 0; i < 4; ++i) major.push_back({96 * i, 40 + k + 12 * (i % 2), 100, 48});
            const int slot = (8 + 3 * k) % 24;
            Track(0, slot, 8 + k, major, sound);
            Family(0, slot, 0);
            std::vector<NoteSpec> minor;
            int minorSound = sound;
            for (int family = 1; family < 3; ++family) {
                const Version& v = (family == 1 ? c.minor : c.seventh)[static_cast<std::size_t>(k)];
                std::vector<NoteSpec> version = major;
                int versionSound = v.otherSound ? 40 + k : sound;
                if (v.likeMinor) {
                    version = minor;
                    versionSound = minorSound;
                } else if (v.changed < 0 && v.added == 0) {
                    continue;
                }
                for (int i = 0; i < v.changed; ++i) version[static_cast<std::size_t>(i)].note += family == 1 ? 5 : 7;
                for (int i = 0; i < v.added; ++i) version.push_back({48 + 96 * i, 70 + k, 100, 24});
                Track(0, (slot + family) % 24, 8 + k, version, versionSound);
                Family(0, (slot + family) % 24, family);
                notes[{k, family}] = static_cast<int>(version.size());
                if (family == 1) {
                    minor = version;
                    minorSound = versionSound;
                }
            }
        }
        AdaptCasmAfterConversion();
        TellVersionsFoldedForRoom();
        NameVersionsFoldedForRoom();
        std::set<std::pair<int, int>> folded;
        for (const auto& [version, count] : notes)
            if (!sfftest::HasData(0, (8 + 3 * version.first + version.second) % 24)) folded.insert(version);
        EXPECT_EQ(folded, c.folded);
        // Every fold for room is named with each family it served, and the notes its chords
        // lose are counted among those left out: the keys the version plays other than the
        // major version and the notes of its own, not the notes the major version plays for
        // the chord as well. A minor version that took the seventh one loses them in both.
        const std::string log = errors.Read();
        std::set<std::pair<int, int>> named;
        int droppedNotes = 0;
        for (const auto& version : c.folded) {
            if (c.equal.count(version) != 0) continue;
            named.insert(version);
            const Version& v = (version.second == 1 ? c.minor : c.seventh)[static_cast<std::size_t>(version.first)];
            const int lost = std::max(v.changed, 0) + v.added;
            droppedNotes += lost;
            if (version.second == 1 && c.equal.count({version.first, 2}) != 0) {
                named.insert({version.first, 2});
                droppedNotes += lost;
            }
        }
        EXPECT_EQ(Occurrences(log, "plays the major version's notes"), static_cast<int>(named.size())) << log;
        for (const auto& [k, family] : named)
            EXPECT_EQ(Occurrences(log, "part 0, track " + std::to_string(k) + ": the " +
                                           (family == 1 ? "minor" : "seventh") + " version ("),
                      1)
                << log;
        EXPECT_EQ(NotesWithoutTrack.Count(), droppedNotes);
        // The major version that plays for a folded one opens that family's chords: every
        // chord a track played still finds one of its versions.
        for (int slot = 0; slot < 24; ++slot) {
            if (!sfftest::HasData(0, slot)) continue;
            const CasmRecord& r = *CasmRecordAt(0, slot);
            for (int family = 0; family < 3; ++family)
                EXPECT_EQ(FlagSet(r, family), MutesOpen(r, family)) << "slot " << slot << ", family " << family;
        }
        for (int k = 0; k < 8; ++k)
            for (int family = 0; family < 3; ++family) {
                if (family > 0 && notes.count({k, family}) == 0) continue;
                bool served = false;
                for (int j = 0; j < 3; ++j) {
                    const int slot = (8 + 3 * k + j) % 24;
                    served = served || (sfftest::HasData(0, slot) && FlagSet(*CasmRecordAt(0, slot), family));
                }
                EXPECT_TRUE(served) << "track " << k << ", family " << family;
            }
        // No track is left out.
        CheckSffActiveTracks();
        EXPECT_EQ(Occurrences(errors.Read(), "finds no channel"), 0);
    }
}

TEST_F(SffFixesTest, ChannelRulesFollowTheNotesThePartAndTheDevice) {
    struct Case {
        const char* what;
        const char* device;
        int part;
        bool doubled;
        int channel;
        std::vector<NoteSpec> notes;
        int ntr, ntt, chord;
    };
    const std::vector<Case> cases = {
        {"chord tones", "PSR-9000", 0, false, 11, {{0, 60, 90, 48}, {0, 64, 90, 48}, {0, 71, 90, 48}}, 1, 2, 2},
        {"a D in the chord", "PSR-9000", 0, false, 11, {{0, 60, 90, 48}, {0, 62, 90, 48}}, 0, 2, 2},
        {"bass of a main", "PSR-9000", 0, false, 10, {{0, 36, 90, 48}}, 0, 131, 2},
        {"bass of a main on the TYROS", "TYROS", 0, false, 10, {{0, 36, 90, 48}}, 0, 129, 2},
        {"bass of an intro with a doubled channel", "TYROS", 2, true, 10, {{0, 36, 90, 48}}, 0, 128, 0},
        {"rhythm", "PSR-9000", 0, false, 9, {{0, 36, 90, 48}}, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SffDeviceModel = c.device;
        Track(c.part, 10, c.channel, c.notes);
        Family(c.part, 10, 0);
        if (c.doubled) {
            Track(c.part, 11, c.channel, c.notes);
            Family(c.part, 11, 0);
        }
        CheckSffChannels();
        const CasmRecord& r = *CasmRecordAt(c.part, 10);
        EXPECT_EQ(r.NTR, c.ntr);
        EXPECT_EQ(r.NTT, c.ntt);
        EXPECT_EQ(r.SourceChord, c.chord);
    }
}

TEST_F(SffFixesTest, AConvertedRepeatOfAKeyIsLeftOutAndTheNoteItRepeatsHoldsItsEnd) {
    // Two source tracks that come together on one channel strike a key 6 ticks apart: a
    // load of the saved file drops the later strike, so the conversion drops it first, but
    // the key sounds as long as either note held it. Notes as (time, key, velocity, length);
    // the track is 768 ticks long.
    struct Case {
        const char* what;
        std::vector<NoteSpec> notes;
        std::vector<std::array<int, 4>> converted;
        std::vector<std::array<int, 4>> loaded;   // the load's own repair of the same track
    };
    const std::vector<Case> cases = {
        {"the later note long: the earlier one is cut where it starts",
         {{96, 69, 100, 20}, {102, 69, 90, 600}},
         {{96, 69, 100, 606}},
         {{96, 69, 100, 6}}},
        {"the earlier note ends before the repeat",
         {{96, 69, 100, 4}, {102, 69, 90, 600}},
         {{96, 69, 100, 606}},
         {{96, 69, 100, 4}}},
        {"the earlier note holds longer",
         {{96, 69, 100, 600}, {102, 69, 90, 30}},
         {{96, 69, 100, 600}},
         {{96, 69, 100, 6}}},
        {"a chain of repeats", {{96, 69, 100, 10}, {101, 69, 90, 10}, {106, 69, 80, 300}}, {{96, 69, 100, 310}},
         {{96, 69, 100, 5}}},
        {"zero lengths count 8 ticks", {{96, 69, 100, 0}, {100, 69, 90, 0}}, {{96, 69, 100, 12}}, {{96, 69, 100, 8}}},
        {"7 ticks apart both stay",
         {{96, 69, 100, 20}, {103, 69, 90, 600}},
         {{96, 69, 100, 7}, {103, 69, 90, 600}},
         {{96, 69, 100, 7}, {103, 69, 90, 600}}},
        {"another key stays",
         {{96, 69, 100, 20}, {102, 70, 90, 600}},
         {{96, 69, 100, 20}, {102, 70, 90, 600}},
         {{96, 69, 100, 20}, {102, 70, 90, 600}}},
        {"a later strike of the key ends the held note",
         {{96, 69, 100, 20}, {102, 69, 90, 600}, {400, 69, 80, 50}},
         {{96, 69, 100, 302}, {400, 69, 80, 50}},
         {{96, 69, 100, 6}, {400, 69, 80, 50}}},
        {"held no further than the track's end", {{96, 69, 100, 20}, {102, 69, 90, 900}}, {{96, 69, 100, 672}},
         {{96, 69, 100, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const sfftest::PrivateErrorLog errors;
        Track(0, 10, 11, c.notes);
        RepairConvertedSffNotes();
        EXPECT_EQ(sfftest::StyleTrackNotes(0, 10), c.converted);
        const std::size_t lost = c.notes.size() - c.converted.size();
        const std::string told = "SFF conversion: part 0, channel 11: " + std::to_string(lost) + " of " +
                                 std::to_string(c.notes.size()) + " notes start at most 6 ticks after";
        EXPECT_EQ(Occurrences(errors.Read(), told), lost > 0 ? 1 : 0) << errors.Read();
        // A file's notes keep the reader's rule.
        Track(0, 10, 11, c.notes);
        EXPECT_EQ(RepairSffTrackNotes(0, 10), static_cast<std::int32_t>(c.notes.size() - c.loaded.size()));
        EXPECT_EQ(sfftest::StyleTrackNotes(0, 10), c.loaded);
    }
}

// The notes the repair of a converted track takes out are told in each chord group its
// channel plays for: a group the source lacks (the conversion's copy of its major group)
// among them, not in the major group, which still plays them.
TEST_F(SffFixesTest, NotesTheRepairTakesOutAreToldInTheChordGroupsTheirChannelPlays) {
    struct Case {
        const char* what;
        std::uint8_t sourceGroups;
        std::array<bool, 3> plays;   // the families the channel plays for
        std::array<int, 3> told;     // per chord group
    };
    const Case cases[] = {
        {"a seventh version of a one-group source", 1, {false, false, true}, {0, 0, 1}},
        {"a channel for every chord of a one-group source", 1, {true, true, true}, {1, 1, 1}},
        {"a seventh version of a three-group source", 3, {false, false, true}, {0, 0, 1}},
        {"a major version", 3, {true, false, false}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        NotesPlayedAsOne.Clear();
        NotesThatCannotSound.Clear();
        ImpChordGroups = c.sourceGroups;
        PartAssignment[0] = 0;
        Track(0, 10, 11, {{96, 69, 100, 20}, {102, 69, 90, 600}});
        CasmRecord& r = *CasmRecordAt(0, 10);
        r.PlaysMajor = c.plays[0] ? -1 : 0;
        r.PlaysMinor = c.plays[1] ? -1 : 0;
        r.PlaysSeventh = c.plays[2] ? -1 : 0;
        RepairConvertedSffNotes();
        for (int group = 0; group < 3; ++group)
            EXPECT_EQ(NotesPlayedAsOne.CountIn(0, static_cast<std::uint8_t>(group), 0), c.told[static_cast<std::size_t>(group)])
                << "group " << group;
    }
}

class SffSortTest : public ::testing::Test {
protected:
    void SetUp() override { sfftest::ResetSffWriterWorld(); }
};

TEST_F(SffSortTest, TheMenuCommandAnsweredNoChangesNothing) {
    Tagged(0, 3, 10, 40);
    Fake().dialogs.messageAnswers.push_back({1});   // No
    SortYamahaTracks(0);
    EXPECT_EQ(Tag(0, 3), 40);
    const auto& pointers = Fake().feedback.pointerHistory;
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), 11), 0);
}

TEST_F(SffSortTest, PartsAreOrderedByChannelFromTrackEight) {
    Tagged(0, 2, 9, 36);    // the only rhythm track
    Tagged(0, 0, 11, 60);
    Tagged(0, 12, 11, 61);
    Tagged(0, 14, 11, 62);
    Tagged(0, 5, 10, 40);
    SortSffPartTracks(0);
    EXPECT_EQ(Tag(0, 8), 36);
    EXPECT_FALSE(sfftest::HasData(0, 9));
    EXPECT_EQ(CasmRecordAt(0, 9)->DestChannel, 9);
    EXPECT_EQ(Tag(0, 10), 40);
    EXPECT_EQ(Tag(0, 11), 61);
    EXPECT_EQ(Tag(0, 12), 62);
    EXPECT_EQ(Tag(0, 13), 60);
    for (int t = 0; t < 16; ++t) EXPECT_EQ(CasmRecordAt(0, t)->SourceChannel, t);
    EXPECT_EQ(DataTracks(0), 5);
}

TEST_F(SffSortTest, APartThatWouldNotFitKeepsItsTracks) {
    // Fifteen data tracks and no rhythm: with the two rhythm blanks they need 17 tracks.
    for (int t = 0; t < 15; ++t) Tagged(0, t, 10 + t % 6, 40 + t);
    Tagged(1, 4, 3, 70);   // a channel the order does not know
    Tagged(1, 6, 11, 71);
    SortSffPartTracks(0);
    SortSffPartTracks(1);
    for (int t = 0; t < 15; ++t) EXPECT_EQ(Tag(0, t), 40 + t) << t;
    EXPECT_EQ(Tag(1, 4), 70);
    EXPECT_EQ(Tag(1, 6), 71);
}

TEST_F(SffSortTest, AFullPartGetsNoBlankRecords) {
    for (int t = 0; t < 16; ++t) Tagged(0, t, t < 2 ? 8 + t : 10 + (t - 2) % 6, 30 + t);
    SortSffPartTracks(0);
    EXPECT_EQ(DataTracks(0), 16);
}

TEST_F(SffSortTest, AConversionRunSplitsChordChannelsAndEmptiesTheScratchSlots) {
    Tagged(0, 8, 9, 36);
    Tagged(0, 9, 8, 37);
    Tagged(0, 10, 10, 40, 33);
    Tagged(0, 11, 11, 60, 0);    // piano: chord class
    Tagged(0, 12, 13, 61, 4);    // electric piano on another channel: a second chord channel
    Family(0, 11, 0);
    Family(0, 12, 0);
    SortYamahaTracks(-1);
    std::vector<int> channels;
    for (int t = 0; t < 16; ++t)
        if (sfftest::HasData(0, t)) channels.push_back(CasmRecordAt(0, t)->DestChannel);
    EXPECT_EQ(channels, (std::vector<int>{9, 8, 10, 11, 12}));
    for (int part : {DestinationPartCount - 1, static_cast<int>(DestinationPartCount)})
        for (int t = 16; t < 24; ++t) EXPECT_FALSE(sfftest::HasData(part, t)) << part << "/" << t;
    EXPECT_EQ(Fake().feedback.beeps, 0);
}

TEST_F(SffSortTest, EmptyTracksTakeNoPartInTheBalancing) {
    // Two pad channels (one strings sound on channels 11 and 12) and no chord channel:
    // the balancing turns the pad on the higher channel into a chord. An empty record on
    // channel 13 above them holds no pad and must not count as the pad that moved, or
    // both tracks end on one pad channel.
    Tagged(0, 3, 11, 60, 48);
    Tagged(0, 4, 12, 61, 48);
    Family(0, 3, 0);
    Family(0, 4, 0);
    CasmRecordAt(0, 5)->DestChannel = 13;   // no notes
    SortYamahaTracks(-1);
    std::map<int, int> channelOf;
    for (int t = 0; t < 16; ++t)
        if (sfftest::HasData(0, t)) channelOf[Tag(0, t)] = CasmRecordAt(0, t)->DestChannel;
    EXPECT_EQ(channelOf, (std::map<int, int>{{60, 13}, {61, 11}}));
}

TEST_F(SffSortTest, TheMenuLayoutGivesTwoSlotsPerChannel) {
    for (int part = 0; part < 3; ++part) {
        Tagged(part, 3, 9, 36);
        Tagged(part, 4, 10, 40);
        Tagged(part, 5, 15, 70);
    }
    Tagged(1, 6, 12, 64);
    Fake().dialogs.messageAnswers.push_back({0});   // Yes
    SortYamahaTracks(0);
    const int channels[16] = {12, 12, 13, 13, 14, 14, 15, 15, 9, 9, 8, 8, 10, 10, 11, 11};
    for (int part = 0; part < 3; ++part)
        for (int t = 0; t < 16; ++t) EXPECT_EQ(CasmRecordAt(part, t)->DestChannel, channels[t]) << part << "/" << t;
    EXPECT_EQ(Tag(1, 8), 36);
    EXPECT_EQ(Tag(1, 12), 40);
    EXPECT_EQ(Tag(1, 0), 64);
    EXPECT_EQ(Tag(1, 6), 70);
    const auto& pointers = Fake().feedback.pointerHistory;
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), 11), 1);
    ASSERT_FALSE(pointers.empty());
    EXPECT_EQ(pointers.back(), 0);
    EXPECT_GE(Fake().feedback.beeps, 1);
}

TEST_F(SffSortTest, SongToStyleConversionsGetOneSlotPerChannel) {
    SourceModel = 39;
    Tagged(0, 8, 9, 36);
    Tagged(0, 10, 10, 40, 33);
    AlignSffPartLayouts(-1);
    const int channels[16] = {15, 15, 15, 15, 15, 15, 15, 15, 9, 8, 10, 11, 12, 13, 14, 15};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(CasmRecordAt(0, t)->DestChannel, channels[t]) << t;
    EXPECT_EQ(Tag(0, 8), 36);
    EXPECT_EQ(Tag(0, 10), 40);
}

TEST_F(SffSortTest, JoinMovesMinorAndSeventhVariantsOfASoundToItsMajorChannel) {
    Tagged(0, 11, 11, 60, 0);
    Family(0, 11, 0);
    Tagged(0, 13, 13, 61, 0);
    Family(0, 13, 1);
    Tagged(0, 14, 14, 62, 0);
    Family(0, 14, 2);
    Tagged(0, 15, 15, 63, 7);   // another sound stays
    Family(0, 15, 1);
    JoinSffChordVariants(0);
    EXPECT_EQ(CasmRecordAt(0, 13)->DestChannel, 11);
    EXPECT_EQ(CasmRecordAt(0, 14)->DestChannel, 11);
    EXPECT_EQ(CasmRecordAt(0, 15)->DestChannel, 15);
}

TEST_F(SffSortTest, SeparateMovesASecondMajorSoundOffItsChannel) {
    Tagged(0, 11, 11, 60, 0);
    Family(0, 11, 0);
    Tagged(0, 12, 11, 61, 24);
    Family(0, 12, 0);
    Tagged(0, 13, 12, 62, 40);
    Family(0, 13, 0);
    Tagged(0, 14, 12, 63, 41);   // minor-only partner of another sound: stays
    Family(0, 14, 1);
    SeparateSffChannelSounds();
    EXPECT_EQ(CasmRecordAt(0, 11)->DestChannel, 11);
    EXPECT_EQ(CasmRecordAt(0, 12)->DestChannel, 13);   // 11 and 12 have major owners
    EXPECT_EQ(CasmRecordAt(0, 14)->DestChannel, 12);
}


// Whatever the channels, counts and sounds, a sort run keeps every data track of every
// part: it may move tracks and change their channels, never lose or overwrite one.
TEST_F(SffSortTest, SortRunsNeverLoseATrack) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        SetUp();
        const bool silent = round % 2 == 0;
        const bool four = round % 3 == 0;
        ShapeEmptySffStyle(four);
        std::map<int, std::vector<int>> tags;
        for (int part = 0; part < DestinationPartCount; ++part) {
            const int tracks = static_cast<int>(random() % 17);
            for (int t = 0; t < tracks; ++t) {
                const int slot = static_cast<int>(random() % 16);
                if (sfftest::HasData(part, slot)) continue;
                const int channel = 8 + static_cast<int>(random() % 8);
                const int tag = 20 + static_cast<int>(tags[part].size());
                Tagged(part, slot, channel, tag, static_cast<int>(random() % 128));
                Family(part, slot, static_cast<int>(random() % 3));
                tags[part].push_back(tag);
            }
        }
        if (!silent) Fake().dialogs.messageAnswers.push_back({0});
        SortYamahaTracks(silent ? -1 : 0);
        for (int part = 0; part < DestinationPartCount; ++part) {
            std::vector<int> found;
            for (int t = 0; t < 24; ++t)
                if (sfftest::HasData(part, t)) found.push_back(Tag(part, t));
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, tags[part]) << "part " << part;
        }
    }
}

TEST_F(SffSortTest, PackingKeepsEveryTrackWhenNoCommonLayoutFits) {
    int tag = 20;
    auto fill = [&](int part, std::vector<int> channels) {
        for (std::size_t i = 0; i < channels.size(); ++i) Tagged(part, static_cast<int>(i), channels[i], tag++);
    };
    fill(0, {9, 9, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 15, 15});
    fill(1, {8, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15});
    Fake().dialogs.messageAnswers.push_back({0});
    SortYamahaTracks(0);
    EXPECT_EQ(DataTracks(0), 16);
    EXPECT_EQ(DataTracks(1), 15);
    // Phrase 2 ends at track 7 in both parts.
    EXPECT_EQ(CasmRecordAt(0, 7)->DestChannel, 15);
    EXPECT_EQ(CasmRecordAt(1, 7)->DestChannel, 15);
}

TEST_F(SffSortTest, AUniformLayoutWithoutSubRhythmKeepsTrackNineBlank) {
    for (int part = 0; part < 4; ++part) {
        Tagged(part, 2, 9, 36);
        Tagged(part, 3, 10, 40);
        Tagged(part, 4, 11, 60);
        Tagged(part, 5, 11, 61);
    }
    Tagged(2, 6, 11, 62);   // three chord tracks in one part: the menu grants follow the maxima
    Fake().dialogs.messageAnswers.push_back({0});
    SortYamahaTracks(0);
    for (int part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        EXPECT_EQ(Tag(part, 8), 36);
        EXPECT_FALSE(sfftest::HasData(part, 9));
        EXPECT_EQ(CasmRecordAt(part, 9)->DestChannel, 9);
        EXPECT_EQ(Tag(part, 10), 40);
        EXPECT_EQ(CasmRecordAt(part, 13)->DestChannel, 11);   // three chord slots in every part
        EXPECT_EQ(CasmRecordAt(part, 14)->DestChannel, 15);
    }
    EXPECT_EQ(Tag(2, 13), 62);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Reading a Yamaha style as a conversion source lays out the channel rules for the source's
// fifteen parts; a four-main destination of fifteen parts then sorts through scratch slots
// in the part after its last. The sort finds the rows it needs, and keeps every track.
TEST_F(SffSortTest, AFourMainStyleSortsAfterAYamahaSourceWasRead) {
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "after a conversion" : "from the menu");
        SetUp();
        ShapeEmptySffStyle(true);
        ASSERT_EQ(DestinationPartCount, 15);
        DimCasmTable(14, 24);   // what the source import leaves
        int tag = 20;
        std::map<int, std::vector<int>> tags;
        // Main parts whose channel blocks find no common layout: the parts are packed.
        const std::map<int, std::vector<int>> layouts = {
            {0, {9, 8, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13}},
            {1, {9, 8, 14, 14, 14}},
            {14, {9, 8, 10, 11, 12, 13, 14, 15}}};
        for (const auto& [part, channels] : layouts) {
            for (std::size_t i = 0; i < channels.size(); ++i) {
                Tagged(part, static_cast<int>(i), channels[i], tag);
                tags[part].push_back(tag++);
            }
        }
        if (!silent) Fake().dialogs.messageAnswers.push_back({0});
        SortYamahaTracks(silent ? -1 : 0);
        for (const auto& [part, expected] : tags) {
            std::vector<int> found;
            for (int t = 0; t < 24; ++t)
                if (sfftest::HasData(part, t)) found.push_back(Tag(part, t));
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "part " << part;
        }
    }
}

}  // namespace
}  // namespace qv
