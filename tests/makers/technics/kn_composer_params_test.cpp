// A converted style in the KN image: composer names, track parameters, time signatures, the
// chord copies of its patterns and the style name carried by a memory sound.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "makers/technics/technics_test_support.h"
#include "model/chord_tones.h"
#include "model/memory_manager.h"
#include "state/converter_state.h"

namespace qv {
namespace {

using namespace technicstest;

// Sets up a source style in global state, runs the steps that fit it to a KN model and checks the
// tables, headers and sound memory they leave behind. A test calls Load first, because it resets
// the world, then fills in the source and destination globals, stores notes with Put and calls the
// function under test. The results are read back from the same globals, among them
// ComposerParaTable, the style headers and SoundMemoryBuffer. One test goes on to the encoder, to
// show that the tagged chord copies pair up there.
MidiEvent Note(std::int32_t time, std::uint8_t key, std::uint8_t velocity = 100) {
    MidiEvent e{};
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = key;
    e.Data2 = velocity;
    e.LengthLow = 96;
    return e;
}

// Gives the alteration byte for a chord variant of a major note: the distance in semitones, plus
// 16 when it goes down. For example 64 to 63 gives 17, and 64 to 67 gives 3.
std::uint8_t AlterationFor(int major, int variant) {
    const int d = variant - major;
    return static_cast<std::uint8_t>(std::abs(d) + (d < 0 ? 16 : 0));
}

MidiEvent End() {
    MidiEvent e{};
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    return e;
}

class KnComposerParams : public ::testing::Test {
protected:
    // Starts again from a reset world, so a test can load several models in turn. Globals set
    // before this call should not be relied on after it.
    void Load(std::uint8_t model) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(model));
    }
    // Stores into chord group 0, the major version. The count passed on includes the end marker,
    // and the caller's list is not changed.
    void Put(int column, int track, EventList events) {
        events.push_back(End());
        ASSERT_TRUE(PutStyleTrack(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(column), 0,
                                  static_cast<std::uint8_t>(track)));
    }
};

TEST_F(KnComposerParams, SourcePartNamesFitTheModel) {
    Load(kKn3000);
    struct Case {
        std::uint8_t model;
        std::uint8_t source;
        bool rolIntEnd;
        std::string name;
        int slot;
        std::string expected;
    };
    // Names that fit the width stay whole: "Original Basic" has 14 characters and passes on the
    // KN2000, but is cut to 7 on the KN1000. With source 15 the slot adds a chord suffix, which
    // takes the place of the digit in "Basic 2".
    const std::vector<Case> cases = {
        {kKn2000, 33, false, "Original Basic", 0, "Original Basic"},
        {kKn1000, 33, false, "Original Basic", 0, "Ori Bsc"},
        {kKn3000, 33, false, "Fill to Variation Advanced", 6, "Fill >Var Adv"},
        {kKn5000, 33, true, "Intro Advanced", 4, "IntroAdv(Maj)"},
        {kKn5000, 33, false, "Ending Basic", 8, "Ending Basic"},
        {kKn3000, 15, false, "Basic Variation", 1, "Basic Var m/7"},
        {kKn2000, 15, false, "Basic Variation", 2, "Basic Var 7"},
        {kKn1000, 15, false, "Basic Variation", 0, "BasVarM"},
        {kKn3000, 15, false, "Basic 2", 0, "Basic M"},
        {kKn1000, 33, false, "Arrangement 2", 0, "Arr. 2"},
        {kKn1000, 11, false, "Variation 3", 0, "Vari 3"},
        {kKn1000, 33, false, "Variation Advanced 1", 0, "MnVrAdv"},
        {kKn2000, 33, false, "Main Variation Advanced", 0, "Main Var Adv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " on " + std::to_string(c.model));
        DestinationModel = c.model;
        SourceModel = c.source;
        RolIntEnd = c.rolIntEnd ? kTrue : kFalse;
        // The name width belongs to the destination model and has to be set along with it, since
        // the shortening works toward it.
        StyleNameLength = c.model == kKn1000 ? 7 : c.model == kKn2000 ? 16 : 13;
        DestinationPartCount = 10;
        // The four counts add up to the ten destination parts set above.
        PartRoleCounts = {6, 1, 2, 1};
        EXPECT_EQ(KnComposerPartName(c.name, c.slot), c.expected);
    }
    DestinationModel = kKn3000;
    StyleNameLength = 13;
    // No exact text is expected for a name made of unknown words, just that it stays within the
    // width.
    EXPECT_LE(KnComposerPartName("A Very Long Part Name Indeed", 0).size(), 13u);
}

TEST_F(KnComposerParams, TrackParametersTimeSignatureAndLength) {
    Load(kKn5000);
    SourceModel = 33;
    BarTicks = 768;
    ImpHeaders(PartAssignment[0], 0).LengthBars = 4;
    // The two values sit on either side of the limit: at 49 sound 77 turns into 79 with bank 1, at
    // 50 it stays 77 with bank 0.
    for (const int velocity : {49, 50}) {
        SCOPED_TRACE(velocity);
        Put(0, 1, {Note(0, 40, static_cast<std::uint8_t>(velocity)), Note(192, 40, static_cast<std::uint8_t>(velocity)),
                   Note(1600, 40, static_cast<std::uint8_t>(velocity))});
        StyleHeaders(0, 1).Sound = 77;
        // The bank is held in units of 1048576 above the program, so this sound splits into 20 and
        // 3. Each track has eight rows starting at 24 + 8 * track, which puts them in rows 40 and
        // 41 for track 2.
        StyleHeaders(0, 2).Sound = 3 * 1048576 + 20;
        WriteKnComposerParts(0, false);
        EXPECT_EQ(ComposerParaTable.At(0, 32), velocity < 50 ? 79 : 77);
        EXPECT_EQ(ComposerParaTable.At(0, 33), velocity < 50 ? 1 : 0);
        EXPECT_EQ(ComposerParaTable.At(0, 40), 20);
        EXPECT_EQ(ComposerParaTable.At(0, 41), 3);
        // Pans of the KN5000 tracks, level, and the fifth parameter.
        EXPECT_EQ((std::vector<int>{ComposerParaTable.At(0, 34), ComposerParaTable.At(0, 42), ComposerParaTable.At(0, 50),
                                    ComposerParaTable.At(0, 58)}),
                  (std::vector<int>{64, 12, 116, 64}));
        EXPECT_EQ(ComposerParaTable.At(0, 36), 80);
        EXPECT_EQ((std::vector<int>{ComposerParaTable.At(0, 37), ComposerParaTable.At(0, 45)}), (std::vector<int>{3, 7}));
        // The notes reach into the third bar.
        EXPECT_EQ(ComposerParaTable.At(0, kKnRowBars), 2);
        EXPECT_EQ(KnFileSetNumber, 0);
    }
    struct Signature {
        TimeSignature source;
        int code;
    };
    // The second member is one less than the numerator in each of these signatures. The 3/4 case
    // has to stay last, because the check after the loop expects its code 6 to be still in the
    // table.
    for (const Signature& s : {Signature{{8, 7, 4}, 11}, Signature{{6, 5, 8}, 14}, Signature{{3, 2, 4}, 6}}) {
        SourceTimeSignature = s.source;
        WriteKnComposerParts(0, false);
        EXPECT_EQ(ComposerParaTable.At(0, kKnRowTimeSignature), s.code);
    }
    // A denominator of 2 leaves the code.
    SourceTimeSignature = {2, 1, 2};
    WriteKnComposerParts(0, false);
    EXPECT_EQ(ComposerParaTable.At(0, kKnRowTimeSignature), 6);
}

// A part longer than a composer holds (31 bars) keeps its first half, halved until it fits:
// the notes behind go, the part takes the new length, and the cut is recorded to be told.
TEST_F(KnComposerParams, APartLongerThanAComposerKeepsItsFirstHalf) {
    struct Case {
        int bars;
        int kept;
    };
    // Halving drops the remainder and repeats while the result is above 31: 65 becomes 32 and then
    // 16, while 40 needs a single step to 20. 31 is the longest length left alone.
    for (const Case& c : {Case{31, 31}, Case{32, 16}, Case{40, 20}, Case{65, 16}}) {
        SCOPED_TRACE(c.bars);
        Load(kKn2000);
        SourceModel = 33;
        BarTicks = 768;
        SourceTimeSignature = {4, 3, 4};
        ImpHeaders(PartAssignment[0], 0).LengthBars = static_cast<std::int16_t>(c.bars);
        EventList notes;
        // One note in every bar, 96 ticks behind the bar line, so the number of notes left equals
        // the number of bars kept.
        for (int bar = 0; bar < c.bars; ++bar) notes.push_back(Note(bar * 768 + 96, 60));
        Put(0, 1, notes);
        for (int k = 0; k < 5; ++k) StyleHeaders(0, k).LengthTicks = c.bars * 768;
        WriteKnComposerParts(0, false);
        EXPECT_EQ(ComposerParaTable.At(0, kKnRowBars), c.kept - 1);
        EXPECT_EQ(TrackEvents(0, 1).size(), static_cast<std::size_t>(c.kept));
        if (c.kept == c.bars) {
            EXPECT_TRUE(KnCuts.empty());
            continue;
        }
        EXPECT_EQ(StyleHeaders(0, 1).LengthTicks, c.kept * 768);
        EXPECT_EQ(StyleHeaders(0, 0).LengthBars, c.kept);
        ASSERT_EQ(KnCuts.size(), 1u);
        EXPECT_EQ(KnCuts[0].why, KnCut::Why::ComposerBars);
        EXPECT_EQ(KnCuts[0].column, 0);
        EXPECT_EQ(KnCuts[0].fromTicks, c.bars * 768);
        EXPECT_EQ(KnCuts[0].keptTicks, c.kept * 768);
        // One note went with each bar removed: a part of 40 bars cut to 20 reports 20 notes.
        EXPECT_EQ(KnCuts[0].notes, c.bars - c.kept);
    }
}

// The chord copies are tagged so that the encoder pairs them: the minor E of a C major
// pattern becomes an alteration of one semitone down.
TEST_F(KnComposerParams, ChordCopiesPairWithTheirMajorNotes) {
    Load(kKn3000);
    Put(0, 0, {Note(0, 36), Note(192, 38)});
    Put(0, 2, {Note(0, 60), Note(192, 64), Note(384, 67)});
    AdaptKnPartNotes(0);
    // Index 5 is track 0 of chord group 1. The drums are copied note for note, as a chord does not
    // change them.
    EXPECT_EQ(TrackEvents(0, 5), TrackEvents(0, 0));
    std::vector<int> minor, tags;
    // Index 7 is track 2 of chord group 1, the minor copy. The count includes the end marker, so
    // the loop stops one short of it.
    for (int i = 0; i < StyleHeaders(0, 7).EventCount - 1; ++i) {
        minor.push_back(StyleEvents[static_cast<std::size_t>(StyleHeaders(0, 7).FirstEvent + i)].Data1);
        tags.push_back(StyleEvents[static_cast<std::size_t>(StyleHeaders(0, 7).FirstEvent + i)].LengthHigh);
    }
    EXPECT_EQ(minor, (std::vector<int>{60, 63, 67}));
    // The tags number the notes in their order in the track, which lets the encoder match the
    // minor 63 with the major 64 although the keys differ.
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
    // The work buffer holds the part's tracks as they came.
    ASSERT_TRUE(TmpHeaders.Contains(PartAssignment[0], 2));

    // The encoder takes the track end from this global, so it is set before the call.
    KnTrackEndTicks = 768;
    Bytes string(249, 0);
    ASSERT_EQ(EncodeKnComposerTrack(0, 2, string, false, 249), -1);
    // The E starts exactly on the second quarter, so its offset is 0, and its 96 ticks are written
    // as 48. The seventh's alteration is computed from the chord table; the minor one is 17, a
    // semitone down.
    const Bytes e{145, 0, 64, 100, 48, 0, AlterationFor(64, MapNoteToChordTone(0, 2, 64, StyleHeaders(0, 2).TrackType)), 17};
    EXPECT_NE(std::search(string.begin(), string.end(), e.begin(), e.end()), string.end());
}

TEST_F(KnComposerParams, TheStyleNameGoesIntoAMemorySound) {
    Load(kKn5000);
    SourceModel = 8;
    StyleName = "Rock";
    MarkFileName = kTrue;
    MemorySoundTemplate.assign(470, 9);
    Compressed = kTrue;
    WriteKnStyleName();
    // Sound 37 in a buffer with 16 bytes ahead of the first sound and 470 bytes for each.
    const std::size_t at = 16 + 470 * 37;
    EXPECT_EQ(std::string(SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(at),
                          SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(at + 16)),
              "  Rock <G800>   ");
    // The byte behind the name still has the template's value 9, so the sound was filled from the
    // template and the name went on top.
    EXPECT_EQ(SoundMemoryBuffer[at + 16], 9);
    EXPECT_EQ(Compressed, kFalse);
    // The sound list shows the memory sound under its new name.
    EXPECT_EQ(SoundList[static_cast<std::size_t>(SoundGroupStarts[16] + 37)].substr(8, 16), "  Rock <G800>   ");

    // A Standard MIDI File source has no tag: nothing is written.
    Load(kKn3000);
    SourceModel = 28;
    StyleName = "Song";
    MarkFileName = kTrue;
    // Taken after Load and just before the call, so the comparison covers nothing but what the
    // call itself does. The name and the marking switch are both set, which leaves the source as
    // the reason for no change.
    const Bytes before = SoundMemoryBuffer;
    WriteKnStyleName();
    EXPECT_TRUE(SoundMemoryBuffer == before);

    // KN1000: the marker after as much of the name as leaves room for it.
    Load(kKn1000);
    SourceModel = 33;
    StyleName = "Bossanova";
    FileNameMarker = "*SF";
    MarkFileName = kTrue;
    WriteKnStyleName();
    const std::string name(SoundMemoryBuffer.begin() + 1936, SoundMemoryBuffer.begin() + 1945);
    // The name field has nine characters and the marker three, so the marker starts at index 6.
    EXPECT_EQ(name.substr(6), "*SF");
    EXPECT_EQ((std::vector<int>{KnFileHeader[16], KnFileHeader[17], KnFileHeader[18], KnFileHeader[19], KnFileHeader[20]}),
              (std::vector<int>{1, 6, 7, 8, 9}));
}

TEST(KnSoundFlag, ByProgramAndBank) {
    ResetWorld();
    struct Case {
        int program;
        int bank;
        int flag;
    };
    // The bank alone does not decide: bank 2 gives 1 for programs 0 and 117, but 0 for 4, 32 and
    // 94.
    for (const Case& c : {Case{0, 2, 1}, Case{0, 1, 0}, Case{4, 2, 0}, Case{4, 0, 1}, Case{5, 3, 1}, Case{90, 0, 1},
                          Case{94, 2, 0}, Case{32, 4, 1}, Case{32, 2, 0}, Case{117, 2, 1}, Case{117, 1, 0}, Case{200, 0, 0}})
        EXPECT_EQ(GetKnSoundFlag(c.program, c.bank), c.flag) << c.program << " " << c.bank;
    struct Memory {
        std::uint8_t model;
        int program;
        std::size_t byte;
    };
    // Programs from 128 on are memory sounds, whose flag is read from the sound memory at a place
    // that depends on the model and the sound.
    for (const Memory& m : {Memory{kKn1000, 128, 139}, Memory{kKn2000, 129, 255}, Memory{kKn3000, 130, 1049}}) {
        DestinationModel = m.model;
        // 0x7F sets every bit but the top one and must give 0. The 0x80 put into one byte
        // afterwards sets the top bit alone, so the change to 1 shows both the byte and the bit
        // that count.
        SoundMemoryBuffer.assign(65537, 0x7F);
        EXPECT_EQ(GetKnSoundFlag(m.program, 0), 0);
        SoundMemoryBuffer[m.byte] = 0x80;
        EXPECT_EQ(GetKnSoundFlag(m.program, 0), 1) << int(m.model);
    }
}

}  // namespace
}  // namespace qv
