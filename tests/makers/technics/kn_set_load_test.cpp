// Loading KN file sets: the shipped templates, sets written in code loaded natively and
// across models, the part layouts between models, and files the loader refuses.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnSet : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }

    // The user's load of a composer file of the model through the file dialog.
    bool UserLoad(std::uint8_t sourceModel, const std::string& path) {
        SourceModel = sourceModel;
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        return LoadTechnicsFiles();
    }
    qv::testing::TempFolder folder_;
};

TEST_F(KnSet, CommittedTemplatesAreWhatOurWriterWrites) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        const std::string name = KnTemplateStem(model) + ".CMP";
        EXPECT_EQ(ReadFile(DataFolder() + "/inittech/" + name), BuildEmptyKnComposerFile(model)) << name;
    }
}

TEST_F(KnSet, EveryDestinationLoadsItsTemplate) {
    struct Case {
        std::uint8_t model;
        std::uint8_t composers;
        std::uint8_t nameLength;
        std::size_t memoryStart;
    };
    const Case cases[] = {{kKn1000, 10, 7, 125}, {kKn2000, 20, 16, 254}, {kKn3000, 30, 13, 284}, {kKn5000, 30, 13, 328}};
    for (const Case& c : cases) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.model)) << int(c.model);
        EXPECT_EQ(FileModel, c.model);
        EXPECT_EQ(KnComposersPerSlot, c.composers);
        EXPECT_EQ(StyleNameLength, c.nameLength);
        EXPECT_TRUE(Fake().dialogs.messages.empty()) << int(c.model);
        EXPECT_EQ(StyleSlotNames[0], "INIT__");
        EXPECT_EQ(KnFileSetNumber, c.model);
        // The user sounds' placeholder lines.
        EXPECT_EQ(SoundList[c.memoryStart], "128-000 " + std::string(16, ' '));
        EXPECT_EQ(SoundList[c.memoryStart + UserSoundCount - 1].substr(0, 7), std::to_string(127 + UserSoundCount) + "-000");
        // Every composer of the destination: one empty bar of 4/4 in all three chord groups.
        for (int part = 0; part < c.composers; ++part) {
            for (int slot = 0; slot < 15; ++slot) {
                EXPECT_TRUE(TrackEvents(part, slot).empty()) << int(c.model) << " " << part << "/" << slot;
                if (slot < 5) {
                    EXPECT_EQ(StyleHeaders(part, slot).LengthTicks, 768);
                }
            }
        }
        EXPECT_EQ(DestinationTimeSignature.Numerator, 4);
        EXPECT_EQ(DestinationTimeSignature.Denominator, 4);
        EXPECT_EQ(EmptySongHeader[32], c.model == kKn1000 ? 0 : 0);
        EXPECT_EQ(EmptySongHeader[33], c.model == kKn1000 ? 1 : 2);
    }
}

// The KN1000's composers of one name are numbered at the name's end: the template's ten
// "Empty" composers read "Empty 1" to "Empty 9" and "Empty10" (the tenth read "Empty :").
TEST_F(KnSet, AKn1000NumbersComposersOfOneNameUpToTen) {
    ASSERT_TRUE(LoadTemplate(kKn1000));
    for (int composer = 0; composer < 10; ++composer) {
        const std::string number = std::to_string(composer + 1);
        EXPECT_EQ(ReadParaTableText(static_cast<std::uint8_t>(composer), 64, 7),
                  "Empty" + std::string(2 - number.size(), ' ') + number);
    }
}

TEST_F(KnSet, ANativeSetKeepsItsNotesSoundsAndNames) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    KnFile file(kKn5000);
    // File composer 12 is intro 1 (column 4) in the KN5000 layout.
    file.Track(0, 1, {0x81, 0x90, 0x00, 0x3C, 0x64, 0x30, 0x01})
        .Track(12, 0, {0x90, 0x00, 36, 0x64, 0x00, 0x01, 0x81, 0x90, 0x00, 38, 0x50, 0x00, 0x01})
        .Name(0, "My Beat")
        .Byte(96 + 24 + 8, 33)      // composer 0, bass sound 33
        .Byte(96 + 13, 1);          // two bars
    WriteFile(folder_.File("07MYSET.CMP"), file.Image());
    ASSERT_TRUE(UserLoad(kKn5000, folder_.File("07MYSET.CMP")));
    EXPECT_EQ(KnFileSetNumber, 7);
    EXPECT_EQ(StyleSlotNames[0], "MYSET");
    EXPECT_EQ(TrackEvents(0, 1), (std::vector<Ev>{{192, 0x90, 60, 100, 288}}));
    EXPECT_EQ(TrackEvents(0, 6), (std::vector<Ev>{{192, 0x90, 60, 100, 288}}));   // minor copy
    EXPECT_EQ(TrackEvents(4, 0), (std::vector<Ev>{{0, 0x90, 36, 100, 192}, {192, 0x90, 38, 80, 192}}));
    EXPECT_EQ(StyleHeaders(0, 1).Sound, 33);
    EXPECT_EQ(StyleHeaders(0, 0).LengthBars, 2);
    EXPECT_EQ(StyleHeaders(0, 0).LengthTicks, 1536);
    EXPECT_EQ(ComposerColumnName(0, 7), "My Beat");
    EXPECT_EQ(KnComposerLayout[0], 1);
    EXPECT_EQ(Fake().feedback.beeps, 2);   // the template and the set
}

TEST_F(KnSet, AKn2000SetFillsTheKn5000Layout) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    KnFile file(kKn2000);
    // KN2000 file order: composer 12 is bank A's intro, 13 and 14 its fills, 15 its ending.
    file.Track(12, 1, {0x90, 0, 61, 100, 0, 1}).Track(15, 1, {0x90, 0, 65, 100, 0, 1}).Name(12, "Intro A").Name(3, "Pop 4");
    WriteFile(folder_.File("01POP.CMP"), file.Image());
    ASSERT_TRUE(UserLoad(kKn2000, folder_.File("01POP.CMP")));
    EXPECT_EQ(FileModel, kKn2000);
    // File composer 12, bank A's intro, goes to the KN5000's intro 1 (column 4); file composer
    // 15, the ending, to its ending 1 (column 8); bank A's mains 5 and 6 to the third bank.
    EXPECT_EQ(TrackEvents(4, 1), (std::vector<Ev>{{0, 0x90, 61, 100, 192}}));
    EXPECT_EQ(TrackEvents(8, 1), (std::vector<Ev>{{0, 0x90, 65, 100, 192}}));
    EXPECT_TRUE(TrackEvents(20, 1).empty());
    // The source listing names the file's composers in its own layout.
    EXPECT_NE(ComposerNames[6].find("Intro A"), std::string::npos);
    EXPECT_NE(ComposerNames[3].find("Pop 4"), std::string::npos);
    EXPECT_EQ(SourcePartCount, 10);
    // Names are cut to the destination's 13 characters.
    EXPECT_EQ(ComposerColumnName(3), "Pop 4" + std::string(11, ' '));
}

// A KN5000 set in a KN1000: the KN1000's intro, fills and ending (6-9) take bank 0's second
// intro, fills and second ending (file composers 13, 14, 15 and 17); its mains 5 and 6 the
// third bank's first mains (8 and 9).
TEST_F(KnSet, AKn5000SetGivesAKn1000ItsIntroFillsAndEnding) {
    ASSERT_TRUE(LoadTemplate(kKn1000));
    KnFile file(kKn5000);
    const std::pair<int, int> toColumn[] = {{0, 0}, {8, 4}, {9, 5}, {13, 6}, {14, 7}, {15, 8}, {17, 9}};
    for (const auto& [k, column] : toColumn) file.Track(k, 1, {0x90, 0, static_cast<std::uint8_t>(50 + k), 100, 0, 1});
    WriteFile(folder_.File("05BIG.CMP"), file.Image());
    ASSERT_TRUE(UserLoad(kKn5000, folder_.File("05BIG.CMP")));
    for (const auto& [k, column] : toColumn)
        EXPECT_EQ(TrackEvents(column, 1), (std::vector<Ev>{{0, 0x90, static_cast<std::uint8_t>(50 + k), 100, 192}}))
            << "file composer " << k;
}

TEST_F(KnSet, AKn1000SetIntoAKn2000MovesItsPartsByTheHeader) {
    ASSERT_TRUE(LoadTemplate(kKn2000));
    KnFile file(kKn1000);
    file.Track(6, 1, {0x90, 0, 61, 100, 0, 1}).Track(9, 1, {0x90, 0, 65, 100, 0, 1});
    WriteFile(folder_.File("02OLD.CMP"), file.Image());
    ASSERT_TRUE(UserLoad(kKn1000, folder_.File("02OLD.CMP")));
    // Layout kind 1 with intro 6, fills 7 and 8, ending 9: KN1000 composers 6-9 go to 10-13
    // and from there to the KN2000 intro (6) and ending (9) of bank A, and bank B's copies.
    EXPECT_EQ(TrackEvents(6, 1), (std::vector<Ev>{{0, 0x90, 61, 100, 192}}));
    EXPECT_EQ(TrackEvents(16, 1), (std::vector<Ev>{{0, 0x90, 61, 100, 192}}));
    EXPECT_EQ(TrackEvents(9, 1), (std::vector<Ev>{{0, 0x90, 65, 100, 192}}));
    // The memories the KN1000 lacks are cleared under their own names.
    EXPECT_EQ(ComposerColumnName(14, 18), "Mem. 11 (Clear)   ");
    // Volumes of an older record are scaled by 1.25 up to 99: the template's 80 becomes 99.
    EXPECT_EQ(ComposerParaTable.At(0, 28 + 8), 99);
}

TEST_F(KnSet, MappingOfComposerColumnsBetweenLayouts) {
    struct Case {
        std::uint8_t file;
        std::uint8_t destination;
        std::uint8_t layout;
        std::vector<std::pair<int, int>> map;
    };
    const Case cases[] = {
        {kKn5000, kKn5000, 1, {{3, 3}, {4, 10}, {8, 20}, {12, 4}, {17, 9}, {18, 14}, {24, 24}}},
        // A newer file in an older model: the second intro, the fills and the second ending
        // of bank 0 are the older model's intro, fills and ending (6-9).
        {kKn3000, kKn2000, 0, {{4, 10}, {8, 4}, {10, 14}, {12, 20}, {13, 6}, {16, 21}, {17, 9}, {18, 22}, {19, 16}, {23, 19}}},
        {kKn3000, kKn1000, 0, {{3, 3}, {8, 4}, {9, 5}, {13, 6}, {14, 7}, {15, 8}, {17, 9}}},
        // An older file in a newer model: the mains past the fourth go to the other banks.
        {kKn1000, kKn5000, 0, {{3, 3}, {4, 10}, {7, 13}, {8, 20}, {9, 21}}},
        // A KN2000 file in a newer model: bank A's intro, fills and ending to bank 0's, bank
        // B's mains to bank 1's.
        {kKn2000, kKn5000, 0, {{4, 20}, {6, 10}, {10, 22}, {12, 4}, {13, 6}, {15, 8}, {16, 14}, {19, 18}}},
        {kKn2000, kKn1000, 0, {{6, 10}, {12, 6}, {15, 9}}},
        {kKn1000, kKn2000, 1, {{6, 10}, {9, 13}}},
        {kKn1000, kKn2000, 0, {{6, 6}, {9, 9}}},
        {kKn800, kKn1000, 0, {{7, 7}}},
    };
    for (const Case& c : cases) {
        FileModel = c.file;
        DestinationModel = c.destination;
        KnComposerLayout[0] = c.layout;
        for (auto [k, column] : c.map)
            EXPECT_EQ(MapKnComposerColumn(static_cast<std::uint8_t>(k)), column) << int(c.file) << "->" << int(c.destination) << " " << k;
    }
}

TEST_F(KnSet, OlderRecordsAreConvertedWithHalfEvenRounding) {
    ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);
    FileModel = kKn1000;
    DestinationModel = kKn5000;
    Bytes rec(96, 0);
    rec[0] = 5;
    rec[6] = 12;
    rec[7] = 3;
    rec[11] = 250;
    const std::pair<int, int> volumes[] = {{2, 2}, {6, 8}, {10, 12}, {90, 99}};   // 2.5, 7.5, 12.5, 112.5
    for (int t = 1; t <= 4; ++t) rec[static_cast<std::size_t>(16 + 6 * (t - 1) + 4)] = static_cast<std::uint8_t>(volumes[t - 1].first);
    std::copy_n("Ballad1", 7, rec.begin() + 40);
    ConvertOldKnComposerRecord(rec, 7);
    EXPECT_EQ(ComposerParaTable.At(7, 0), 5);
    EXPECT_EQ(ComposerParaTable.At(7, 1), 0);
    EXPECT_EQ(ComposerParaTable.At(7, 12), 12);
    EXPECT_EQ(ComposerParaTable.At(7, 13), 3);
    EXPECT_EQ(ComposerParaTable.At(7, 24), 250);
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(ComposerParaTable.At(7, 28 + 8 * t), volumes[t - 1].second) << t;
    EXPECT_EQ(ComposerColumnName(7), "Ballad1" + std::string(9, ' '));
}

TEST_F(KnSet, RefusedFilesLeaveTheImageAsItWas) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    KnFile good(kKn5000);
    good.Track(0, 1, {0x90, 0, 60, 100, 0, 1});
    WriteFile(folder_.File("01GOOD.CMP"), good.Image());
    ASSERT_TRUE(UserLoad(kKn5000, folder_.File("01GOOD.CMP")));
    const EventList before = StyleEvents;
    const std::vector<Ev> notes = TrackEvents(0, 1);

    KnFile cyclic(kKn5000);
    cyclic.Track(0, 1, {0x90, 0, 62, 100, 0, 1}).Next(1, 1);
    Bytes cut = good.Image();
    cut.resize(3000);
    Bytes wrongModel = good.Image();
    wrongModel[0] = 'G';   // a KN3000 file where a KN5000 was chosen
    const std::pair<std::string, Bytes> cases[] = {{"02CYCLE.CMP", cyclic.Image()}, {"03CUT.CMP", cut}, {"04KN3.CMP", wrongModel}};
    for (const auto& [name, bytes] : cases) {
        WriteFile(folder_.File(name), bytes);
        const std::size_t messages = Fake().dialogs.messages.size();
        EXPECT_FALSE(UserLoad(kKn5000, folder_.File(name))) << name;
        EXPECT_EQ(Fake().dialogs.messages.size(), messages + 1) << name;
        EXPECT_EQ(TrackEvents(0, 1), notes) << name;
    }
    // A cancelled dialog loads nothing and says nothing.
    SourceModel = kKn5000;
    EXPECT_FALSE(LoadTechnicsFiles());
    EXPECT_EQ(TrackEvents(0, 1), notes);
}

// Another file of a set chosen in the dialog loads the set from its composer file; a set
// without one is refused with a message that names the file to choose.
TEST_F(KnSet, AnyFileOfASetLoadsTheSetFromItsComposer) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    KnFile file(kKn5000);
    file.Track(0, 1, {0x90, 0, 61, 100, 0, 1});
    WriteFile(folder_.File("05POP.CMP"), file.Image());
    WriteFile(folder_.File("05POP.TM"), Bytes(64, 0));
    ASSERT_TRUE(UserLoad(kKn5000, folder_.File("05POP.TM")));
    const std::vector<Ev> notes = {{0, 0x90, 61, 100, 192}};
    EXPECT_EQ(TrackEvents(0, 1), notes);
    EXPECT_EQ(LastLoadedFile, folder_.File("05POP.CMP"));
    EXPECT_EQ(StyleSlotNames[0], "POP");

    Fake().dialogs.messages.clear();
    WriteFile(folder_.File("05LONE.SQT"), Bytes(64, 0));
    EXPECT_FALSE(UserLoad(kKn5000, folder_.File("05LONE.SQT")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Choose the file 05LONE.CMP"), std::string::npos)
        << Fake().dialogs.messages[0].text;
    EXPECT_EQ(TrackEvents(0, 1), notes);
}

// The composers' bends widen by the range of the set's panel memory, read after the composers.
TEST_F(KnSet, BendsWidenByTheRangeOfTheSetsPanelMemory) {
    // A range of 0 widens as 2 does, as the composer writer reads it.
    for (const int range : {0, 1, 2, 12}) {
        SCOPED_TRACE(range);
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn1000));
        KnFile file(kKn1000);
        file.Track(0, 1, {0x90, 0, 40, 100, 0, 1, 0xD2, 4, 70, 0x81});
        WriteFile(folder_.File("01BEND.CMP"), file.Image());
        Bytes panels = ReadFile(DataFolder() + "/inittech/01INIT__.LSW");
        ASSERT_GT(panels.size(), 262u);
        panels[262] = static_cast<std::uint8_t>(range);
        WriteFile(folder_.File("01BEND.LSW"), panels);
        ASSERT_TRUE(UserLoad(kKn1000, folder_.File("01BEND.CMP")));
        EXPECT_EQ(KnPitchBendRange, range);
        const std::int32_t widened = std::clamp(3 * (range == 0 ? 2 : range) * (70 * 128 - 8192) + 8192, 0, 16383);
        int bends = 0;
        for (const Ev& e : TrackEvents(0, 1)) {
            if ((e.status & 0xF0) != 0xE0) continue;
            ++bends;
            EXPECT_EQ(e.data2 * 128 + e.data1, widened);
        }
        EXPECT_EQ(bends, 1);
    }
}

// A KN1000 song loaded with its set into a KN2000: the song's panel becomes the current
// panel, and its part entries 16-20, which the KN1000 does not have, get usable levels.
TEST_F(KnSet, AnOlderSongsPanelIsMendedInAKn2000) {
    ASSERT_TRUE(LoadTemplate(kKn2000));
    KnFile file(kKn1000);
    file.Track(0, 1, {0x90, 0, 40, 100, 0, 1});
    WriteFile(folder_.File("01SONG.CMP"), file.Image());
    KnSong song;
    song.Track(0, 0, Note(0, 60, 100));
    WriteFile(folder_.File("01SONG.SQF"), song.HeaderFile(kKn1000));
    Bytes data = song.Data();
    data.resize(1024, 0);
    WriteFile(folder_.File("01SONG.SEQ"), data);
    ASSERT_TRUE(UserLoad(kKn1000, folder_.File("01SONG.CMP")));
    for (const std::size_t record : {std::size_t{32}, std::size_t{1088}}) {
        for (std::size_t e = 16; e <= 20; ++e) {
            SCOPED_TRACE(std::to_string(record) + " entry " + std::to_string(e));
            EXPECT_GE(PanelMemoryImage[record + 12 * e + 3], 20);
            EXPECT_EQ(PanelMemoryImage[record + 12 * e + 4] & 8, 0);
        }
    }
    for (std::size_t e = 16; e <= 20; ++e) EXPECT_GE(SongHeaderMemory[288 + 12 * e + 3], 20) << e;
    EXPECT_EQ(KnExpandFixupPending, kFalse);
}

// A newer set loaded into a KN2000 in the converter window with "auto_vari" on: the third
// and fourth composers are copied to the fifth and sixth before they become variations;
// outside the converter window nothing is copied.
TEST_F(KnSet, AutoVariationCopiesAndVariesTheMainsInTheConverter) {
    for (const std::int16_t page : {std::int16_t{2}, std::int16_t{0}}) {
        SCOPED_TRACE(page);
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn2000));
        KnFile file(kKn3000);
        file.Track(2, 2, {0x90, 0, 60, 100, 0, 1}).Track(2, 3, {0x90, 0, 64, 100, 0, 1}).Name(2, "Main C");
        WriteFile(folder_.File("03AUTO.CMP"), file.Image());
        AutoVari = kTrue;
        CurrentPage = page;
        ASSERT_TRUE(UserLoad(kKn3000, folder_.File("03AUTO.CMP")));
        ASSERT_EQ(TrackEvents(2, 2), (std::vector<Ev>{{0, 0x90, 60, 100, 192}}));
        ASSERT_EQ(TrackEvents(2, 3), (std::vector<Ev>{{0, 0x90, 64, 100, 192}}));
        if (page == 2) {
            // The copy plays what the third main plays (the variation step may take a track out).
            const int kept = static_cast<int>(TrackEvents(4, 2).size() + TrackEvents(4, 3).size());
            EXPECT_GE(kept, 1);
            EXPECT_EQ(ComposerColumnName(4).substr(0, 6), "Main C");
        } else {
            EXPECT_TRUE(TrackEvents(4, 2).empty());
            EXPECT_TRUE(TrackEvents(4, 3).empty());
        }
    }
}

TEST_F(KnSet, ExpandFixupAveragesTheLowLevels) {
    std::vector<std::uint8_t> image(600, 0);
    const int values[] = {0, 100, 110, 5, 120};
    for (int e = 16; e <= 20; ++e) {
        image[12 * static_cast<std::size_t>(e) + 3] = static_cast<std::uint8_t>(values[e - 16]);
        image[12 * static_cast<std::size_t>(e) + 4] = 0xFF;
    }
    FixKnExpandEntries(image, 0);
    const int expected[] = {110, 100, 110, 110, 120};
    for (int e = 16; e <= 20; ++e) {
        EXPECT_EQ(image[12 * static_cast<std::size_t>(e) + 3], expected[e - 16]) << e;
        EXPECT_EQ(image[12 * static_cast<std::size_t>(e) + 4], 0xF7);
    }
    // All low: the first gets 100 and the rest follow it.
    std::vector<std::uint8_t> low(600, 0);
    FixKnExpandEntries(low, 0);
    for (int e = 16; e <= 20; ++e) EXPECT_EQ(low[12 * static_cast<std::size_t>(e) + 3], 100);
}

TEST_F(KnSet, PartNamesFindTheRolesOfAComposerFile) {
    ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);
    FileModel = kKn1000;
    DestinationModel = kKn2000;
    DestinationPartCount = 10;
    PartRoleCounts = {10, 0, 0, 0};
    const char* names[] = {"Pop", "INTRO", "FILL A", "BREAK", "Rock", "ENDING", "Waltz", "Intro 2", "x", "y"};
    for (int h = 0; h < 10; ++h) WriteComposerColumnName(h, names[h], 16);
    for (PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts}) (*list)[1] = (*list)[2] = 99;
    EXPECT_EQ(AssignTechnicsPartsByName(10, KnRoleNames::ComposerTable), 1);
    EXPECT_EQ(SourceIntroParts[1], 1);
    EXPECT_EQ(SourceIntroParts[2], 7);   // the second INT in the late pass
    EXPECT_EQ(SourceFillParts[1], 2);
    EXPECT_EQ(SourceFillParts[2], 3);
    EXPECT_EQ(SourceEndingParts[1], 5);
    EXPECT_EQ(SourceEndingParts[2], 5);

    // Four main parts in the destination: the endings at 4 and 5 and the second intro at 7 are
    // no candidates, whatever their names; the same names from the import's records are.
    names[4] = "ENDING B";
    WriteComposerColumnName(4, names[4], 16);
    PartRoleCounts = {4, 0, 0, 0};
    for (PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts}) (*list)[1] = (*list)[2] = 99;
    EXPECT_EQ(AssignTechnicsPartsByName(10, KnRoleNames::ComposerTable), 0);
    EXPECT_EQ(SourceIntroParts[2], 1);
    EXPECT_EQ(SourceEndingParts[1], 99);
    WorkBuffer.assign(80 * 10, ' ');
    for (int h = 0; h < 10; ++h) std::copy_n(names[h], std::strlen(names[h]), WorkBuffer.begin() + 80 * h + 64);
    EXPECT_EQ(AssignTechnicsPartsByName(10, KnRoleNames::ImportRecords), 1);
    EXPECT_EQ(SourceIntroParts[2], 7);
    EXPECT_EQ(SourceEndingParts[1], 4);
    EXPECT_EQ(SourceEndingParts[2], 5);
}

TEST_F(KnSet, MissingPartsAreClearedUnderTheirName) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    for (PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts}) (*list)[1] = (*list)[2] = 4;
    SourceEndingParts[2] = 99;
    ComposerParaTable.At(19, 12) = 9;
    ClearMissingKnParts();
    for (int s : {9, 19, 29}) {
        EXPECT_EQ(ComposerColumnName(s), "   Clear        ") << s;
        EXPECT_EQ(ComposerParaTable.At(s, 13), 1);
    }
    EXPECT_EQ(ComposerParaTable.At(9, 12), 3);
    EXPECT_EQ(ComposerParaTable.At(19, 12), 7);
    EXPECT_EQ(ComposerColumnName(8), "Empty" + std::string(11, ' '));
}

}  // namespace
}  // namespace qv
