// KN composer files read as the source of a conversion into another maker: sets written by
// our own writer come back with their notes, controllers, sounds and parts where they stood;
// the companions give volumes and tempo; part roles come from the names when the file has no
// layout; bad files end with a message and a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/strings.h"
#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "converter/converter_rules.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/technics_test_support.h"
#include "state/technics_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

std::vector<Ev> ImpTrack(int part, int slot) {
    std::vector<Ev> out;
    if (!ImpHeaders.Contains(part, slot)) return out;
    const TrackHeader& h = ImpHeaders(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(e)) break;
        out.push_back({e.Time, e.Status, e.Data1, e.Data2, e.LengthLow});
    }
    return out;
}

// Notes and the modulation and sustain controllers: what both the loader and the import keep
// as the file has them.
std::vector<Ev> NotesAndControllers(std::vector<Ev> events) {
    std::erase_if(events, [](const Ev& e) {
        return !((e.status & 0xF0) == 0x90 || ((e.status & 0xF0) == 0xB0 && (e.data1 == 1 || e.data1 == 64)));
    });
    return events;
}

class KnImport : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnImportState();
        ResetMakerRegistry();
        RegisterTechnicsModule();
        ProgramTexts[13] = "Save Style";
    }
    void TearDown() override { ResetMakerRegistry(); }

    // Another maker as destination, the KN model as the converter's source.
    static void ChooseSource(std::uint8_t model) {
        DestinationModel = 33;
        SourceModel = model;
        InitSourceParas(model);
    }
    bool Import(std::uint8_t model, const std::string& path) {
        ChooseSource(model);
        return MakerFor(model).ImportStyle(model, path);
    }
    qv::testing::TempFolder folder_;
};

// A set in memory, saved by our writer and imported: every part's notes and controllers in
// all three chord groups where the loader puts them, the sounds in the first program change.
TEST_F(KnImport, ASetOurWriterSavedImportsWithItsNotesSoundsAndParts) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        SCOPED_TRACE(int(model));
        SetUp();
        ASSERT_TRUE(LoadTemplate(model));
        KnFile set(model);
        set.Track(0, 0, {0x90, 0, 36, 100, 48, 0, 0x81, 0x90, 10, 38, 90, 20, 0, 0x81, 0x81, 0x81});
        set.Track(0, 1, {0x91, 0, 40, 100, 0, 1, 0x02, 0x13, 0xD3, 12, 127, 0x81, 0x90, 0, 43, 80, 95, 0, 0xD1, 8, 30,
                         0xD3, 50, 0, 0x81, 0x81, 0x81});
        Bytes longTrack;
        for (int n = 0; n < 100; ++n) {
            longTrack.insert(longTrack.end(), {0x90, static_cast<std::uint8_t>(n % 10 * 8), static_cast<std::uint8_t>(60 + n % 12), 100, 3, 0});
            if (n % 10 == 9) longTrack.push_back(0x81);
        }
        set.Track(3, 4, longTrack).Name(0, "Swing").Name(3, "Long One");
        set.Record(3)[set.Older() ? 7 : kKnRowBars] = 2;   // the composer is three bars long
        const std::string original = folder_.File("0" + std::to_string(model) + "RICH.CMP");
        WriteFile(original, set.Image());
        Fake().dialogs.fileAnswers.push_back({true, original, 1});
        ASSERT_TRUE(LoadStyle());
        // The composers' levels go to the panel memory, where the import finds its volumes.
        CompsToPanel = kTrue;
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("0" + std::to_string(model) + "swing.cmp"), 1});
        SaveTechnicsFiles();
        ASSERT_TRUE(LastKnSetSaved);
        const std::string saved = CurrentFileName;
        const int parts = KnComposersPerSlot;
        std::vector<std::vector<Ev>> loaded;
        std::vector<TrackHeader> headers;
        for (int p = 0; p < parts; ++p)
            for (int s = 0; s < 15; ++s) {
                loaded.push_back(NotesAndControllers(TrackEvents(p, s)));
                headers.push_back(StyleHeaders(p, s));
            }

        Fake().dialogs.messages.clear();
        ASSERT_TRUE(Import(model, saved));
        EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages[0].text;
        int notes = 0;
        for (int p = 0; p < parts; ++p) {
            for (int g = 0; g < 3; ++g) {
                for (int t = 0; t < 5; ++t) {
                    SCOPED_TRACE(::testing::Message() << "part " << p << " group " << g << " track " << t);
                    const std::vector<Ev> imported = ImpTrack(p, g * ImpTrackStride + t);
                    const std::vector<Ev>& expected = loaded[static_cast<std::size_t>(p * 15 + g * 5 + t)];
                    EXPECT_EQ(NotesAndControllers(imported), expected);
                    notes += static_cast<int>(expected.size());
                    if (expected.empty()) continue;
                    // The track's sound: drums 112 + kit with bank 127, others the program and bank.
                    const TrackHeader& h = headers[static_cast<std::size_t>(p * 15 + t)];
                    ASSERT_GE(imported.size(), 2u);
                    EXPECT_EQ(imported[0].status, 0xC0);
                    if (t == 0) {
                        EXPECT_EQ(imported[0], (Ev{0, 0xC0, static_cast<std::uint8_t>(112 + h.Sound - 240), 1, 127}));
                    } else {
                        EXPECT_EQ(imported[0].data1, h.Sound & 127);
                        EXPECT_EQ(imported[0].word1, h.BankSelectMsb);
                    }
                    // The panel's volume; the first accompaniment track of the newer models at 0.8.
                    const std::uint8_t volume = t == 1 && model >= kKn2000 ? 90 : t == 2 && model == kKn1000 ? 119 : 113;
                    EXPECT_EQ(imported[1], (Ev{0, 0xB0, 7, volume, 0}));
                }
            }
        }
        EXPECT_GT(notes, 100);
        EXPECT_EQ(TrimBlanks(ComposerNames[0]), "Swing");
        EXPECT_EQ(TrimBlanks(ComposerNames[3]), model == kKn1000 ? "Long On" : "Long One") << "KN1000: seven characters";
        // The long track's part: ten quarters of notes, 3 bars of 4/4, on every slot.
        const int longPart = MapKnComposerColumn(3);
        for (int slot : {0, 4, 9, 14, 29}) EXPECT_EQ(ImpHeaders(longPart, slot).LengthBars, 3) << slot;
        EXPECT_EQ(ImpHeaders(longPart, 4).LengthTicks, 3 * 768);
    }
}

// A set saved without composers put on the panels keeps the template's panel memory: its
// tracks must not import silent.
TEST_F(KnImport, ASetSavedFromTheTemplateImportsAudible) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        SCOPED_TRACE(int(model));
        SetUp();
        ASSERT_TRUE(LoadTemplate(model));
        KnFile set(model);
        for (int t = 0; t < 5; ++t) set.Track(0, t, {0x90, 0, static_cast<std::uint8_t>(40 + t), 100, 48, 0, 0x81, 0x81, 0x81, 0x81});
        const std::string original = folder_.File("0" + std::to_string(model) + "PLAIN.CMP");
        WriteFile(original, set.Image());
        Fake().dialogs.fileAnswers.push_back({true, original, 1});
        ASSERT_TRUE(LoadStyle());
        ASSERT_EQ(CompsToPanel, kFalse);
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("0" + std::to_string(model) + "plain.cmp"), 1});
        SaveTechnicsFiles();
        ASSERT_TRUE(LastKnSetSaved);
        const std::string saved = CurrentFileName;
        ASSERT_TRUE(Import(model, saved));
        for (int t = 0; t < 5; ++t) {
            const std::vector<Ev> imported = ImpTrack(MapKnComposerColumn(0), t);
            ASSERT_GE(imported.size(), 2u) << t;
            // The template's volume; the first accompaniment track of the newer models at 0.8.
            const std::uint8_t volume = t == 1 && model >= kKn2000 ? 80 : 100;
            EXPECT_EQ(imported[1], (Ev{0, 0xB0, 7, volume, 0})) << t;
        }
    }
}

// A KN2000 file without a part layout, with its panel memory beside it: record 12 is part 6,
// roles come from the names, the three chord groups come from one recording.
TEST_F(KnImport, AKn2000FileTakesItsRolesFromNamesAndItsLevelsFromThePanelMemory) {
    KnFile file(kKn2000);
    file.Byte(16, 0);
    file.Name(12, "INTRO").Name(13, "FILL A").Name(14, "FILL B").Name(15, "ENDING").Name(6, "Main Seven");
    // Record 12, track 1: an altered note, a repeated bend, sustain; the last event at 782.
    file.Track(12, 1, {0x91, 0, 60, 100, 0, 1, 0x02, 0x13, 0xD2, 4, 70, 0xD2, 8, 70, 0xD3, 10, 127, 0x81, 0x81, 0x81,
                       0x81, 0x90, 7, 64, 90, 10, 0, 0x82});
    file.Track(12, 0, {0x90, 0, 36, 100, 0, 0, 0x81, 0x81, 0x81, 0x90, 0, 38, 90, 0, 0});
    file.Record(12)[24] = 3;       // drum kit 3
    file.Record(12)[32] = 5;       // track 1: program 5 of bank 2
    file.Record(12)[33] = 2;
    file.Record(12)[37] = 3;       // its parameter 5
    // Record 6 (part 10): a note at 784, so two bars. Record 14 (part 8): a last note at 776,
    // in a composer of two bars: the note's bar stays.
    file.Track(6, 2, {0x81, 0x81, 0x81, 0x81, 0x90, 8, 50, 100, 4, 0});
    file.Track(14, 3, {0x81, 0x81, 0x81, 0x81, 0x90, 4, 50, 100, 4, 0});
    file.Record(14)[kKnRowBars] = 1;
    const std::string path = folder_.File("02Samba1.CMP");
    WriteFile(path, file.Image());
    Bytes panel(400, 0);
    panel[322] = 50, panel[323] = 1;
    panel[227 + 48] = 90, panel[227 + 36] = 110, panel[227] = 70, panel[227 + 12] = 60, panel[227 + 24] = 50;
    WriteFile(folder_.File("02Samba1.lsw"), panel);

    ASSERT_TRUE(Import(kKn2000, path));
    EXPECT_EQ(SourceTempo, 101);
    EXPECT_EQ(StyleName, "SAMBA1          ");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);   // no layout in the file
    EXPECT_EQ(Fake().dialogs.messages[0].text, MessageTexts[156]);
    EXPECT_EQ(SourceIntroParts[1], 6);
    EXPECT_EQ(SourceIntroParts[2], 6);
    EXPECT_EQ(SourceFillParts[1], 7);
    EXPECT_EQ(SourceFillParts[2], 8);
    EXPECT_EQ(SourceEndingParts[1], 9);
    EXPECT_EQ(SourceEndingParts[2], 9);
    EXPECT_EQ(TrimBlanks(ComposerNames[10]), "Main Seven");

    // Track 1 volume 110 x 0.8; the drums 90.
    EXPECT_EQ(ImpTrack(6, 1), (std::vector<Ev>{{0, 0xC0, 5, 0, 32},
                                               {0, 0xB0, 7, 88, 0},
                                               {0, 0x90, 60, 100, 192},
                                               {8, 0xE0, 0, 100, 0},
                                               {20, 0xB0, 64, 127, 0},
                                               {782, 0x90, 64, 90, 20}}));
    EXPECT_EQ(ImpTrack(6, 11)[2], (Ev{0, 0x90, 57, 100, 192})) << "minor: three semitones down";
    EXPECT_EQ(ImpTrack(6, 21)[2], (Ev{0, 0x90, 62, 100, 192})) << "seventh: two semitones up";
    EXPECT_EQ(ImpHeaders(6, 1).ModelParam, 2);
    EXPECT_EQ(ImpHeaders(6, 1).Volume, 88);
    EXPECT_EQ(ImpTrack(6, 0), (std::vector<Ev>{{0, 0xC0, 115, 1, 127}, {0, 0xB0, 7, 90, 0}, {0, 0x90, 36, 100, 8}, {576, 0x90, 38, 90, 8}}));
    EXPECT_EQ(ImpHeaders(6, 0).Volume, 90);
    // 782 is in the first bar, 784 in the second; every slot of a part has the part's length.
    for (int slot : {0, 1, 5, 9, 29}) {
        EXPECT_EQ(ImpHeaders(6, slot).LengthBars, 1) << slot;
        EXPECT_EQ(ImpHeaders(10, slot).LengthBars, 2) << slot;
        EXPECT_EQ(ImpHeaders(10, slot).LengthTicks, 1536) << slot;
    }
    EXPECT_EQ(ImpHeaders(0, 0).LengthBars, 1) << "a part without events";
    EXPECT_EQ(ImpHeaders(8, 3).LengthBars, 2) << "the composer's own length";
    // A track with no note is stored empty.
    EXPECT_TRUE(ImpTrack(0, 1).empty());
    EXPECT_EQ(ModelPaths[kKn2000], folder_.Path());
}

// KN1000 records are rebuilt into the newer layout: the 7-character name, the block numbers,
// levels x 1.25; its panel memory gives the bend factor.
TEST_F(KnImport, AKn1000FileIsRebuiltAndItsBendsFollowThePanelFactor) {
    KnFile file(kKn1000);
    file.Byte(16, 1);
    file.Track(2, 3, {0xD2, 0, 70, 0x90, 4, 48, 99, 0, 2, 0x81});
    file.Name(2, "Polka");
    file.Record(2)[16 + 12 + 4] = 60;   // track 3's level
    const std::string path = folder_.File("01POLKA.CMP");
    WriteFile(path, file.Image());
    Bytes panel(300, 0);
    panel[118] = 60;
    panel[262] = 3;
    panel[59 + 12] = 77;   // track 3's volume
    WriteFile(folder_.File("01POLKA.LSW"), panel);

    ASSERT_TRUE(Import(kKn1000, path));
    EXPECT_EQ(SourceTempo, 120);
    EXPECT_EQ(TrimBlanks(ComposerNames[2]), "Polka");
    EXPECT_EQ(WorkBuffer[80 * 2 + 24 + 8 * 3 + 4], 75);
    const std::vector<Ev> track = ImpTrack(2, 3);
    ASSERT_EQ(track.size(), 4u);
    EXPECT_EQ(track[1], (Ev{0, 0xB0, 7, 77, 0}));
    EXPECT_EQ(track[2], (Ev{0, 0xE0, 0, 118, 0})) << "(70 - 64) x 3 x 3 + 64";
    EXPECT_EQ(track[3], (Ev{8, 0x90, 48, 99, 384}));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// Each part is read in its own time signature; the style's, and the bar length the converter
// goes on with, are the first composer's, not those of the empty 4/4 composers read last.
TEST_F(KnImport, TheStyleTakesItsFirstComposersTimeSignature) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn5000}) {
        SCOPED_TRACE(int(model));
        SetUp();
        KnFile file(model);
        const std::size_t code = model == kKn1000 ? 6 : 12;
        file.Record(0)[code] = 8;        // 5/4
        file.Record(0)[code + 1] = 1;    // two bars
        file.Track(0, 1, {0x81, 0x81, 0x81, 0x81, 0x90, 48, 60, 100, 48, 0});
        const std::string path = folder_.File("0" + std::to_string(model) + "FIVE.CMP");
        WriteFile(path, file.Image());
        ASSERT_TRUE(Import(model, path));
        EXPECT_EQ(SourceTimeSignature.Numerator, 5);
        EXPECT_EQ(SourceTimeSignature.BeatCount, 4);
        EXPECT_EQ(SourceTimeSignature.Denominator, 4);
        EXPECT_EQ(BarTicks, 960);
        EXPECT_EQ(ImpHeaders(0, 1).LengthBars, 2);
        EXPECT_EQ(ImpHeaders(0, 1).LengthTicks, 2 * 960);
        const std::vector<Ev> track = ImpTrack(0, 1);
        ASSERT_FALSE(track.empty());
        EXPECT_EQ(track.back(), (Ev{4 * 192 + 96, 0x90, 60, 100, 96}));
        const int last = model == kKn1000 ? SourcePartCount - 1 : model == kKn2000 ? 19 : 29;
        EXPECT_EQ(ImpHeaders(last, 1).LengthTicks, 768) << "an empty composer of 4/4";
    }
}

TEST_F(KnImport, NewerFilesPutEachBanksComposersTogether) {
    const std::pair<std::uint8_t, std::vector<int>> cases[] = {
        {kKn2000, {0, 5, 10, 15, 6, 9, 16, 19}},
        {kKn5000, {0, 3, 10, 13, 20, 23, 4, 9, 14, 19, 24, 29}},
        {kKn1000, {0, 5, 6, 9}},
    };
    const std::vector<int> from2000 = {0, 5, 6, 11, 12, 15, 16, 19};
    const std::vector<int> from5000 = {0, 3, 4, 7, 8, 11, 12, 17, 18, 23, 24, 29};
    const std::vector<int> from1000 = {0, 5, 6, 9};
    for (const auto& [model, slots] : cases) {
        FileModel = model;
        const std::vector<int>& indexes = model == kKn2000 ? from2000 : model == kKn5000 ? from5000 : from1000;
        for (std::size_t k = 0; k < indexes.size(); ++k)
            EXPECT_EQ(GetKnComposerSlot(static_cast<std::uint8_t>(indexes[k])), slots[k]) << int(model) << " " << indexes[k];
    }
}

// The roles by name, from the cases of the composer names a file may have.
TEST_F(KnImport, RolesByNameFollowTheKeywordPasses) {
    struct Case {
        std::vector<std::pair<int, std::string>> names;
        std::array<int, 6> roles;   // intro 1, intro 2, fill 1, fill 2, ending 1, ending 2
        int result;
    };
    const Case cases[] = {
        {{{6, "INTRO"}, {7, "FILL A"}, {8, "FILL B"}, {9, "ENDING"}}, {6, 6, 7, 8, 9, 9}, 1},
        {{{6, "Intro"}, {7, "Fill"}, {8, "BREAK"}, {9, "End"}}, {6, 6, 7, 8, 9, 9}, 1},
        {{{5, "INTRO 1"}, {6, "INTRO 2"}, {7, "BR"}, {9, "END"}}, {5, 6, 7, 7, 9, 9}, 1},
        {{{4, "INTRO FILL"}, {8, "ENDING"}}, {4, 4, 99, 99, 8, 8}, 0},
        {{{0, "Samba"}, {1, "Polka"}}, {99, 99, 99, 99, 99, 99}, 0},
    };
    for (const Case& c : cases) {
        WorkBuffer.assign(80 * 10, ' ');
        for (const auto& [h, name] : c.names) std::copy(name.begin(), name.end(), WorkBuffer.begin() + 80 * h + 64);
        for (PartRoleList* list : {&SourceIntroParts, &SourceFillParts, &SourceEndingParts}) (*list)[1] = (*list)[2] = 99;
        const int result = AssignTechnicsPartsByName(10, KnRoleNames::ImportRecords);
        const std::array<int, 6> roles = {SourceIntroParts[1], SourceIntroParts[2], SourceFillParts[1],
                                          SourceFillParts[2],  SourceEndingParts[1], SourceEndingParts[2]};
        EXPECT_EQ(roles, c.roles) << c.names[0].second;
        EXPECT_EQ(result, c.result) << c.names[0].second;
        EXPECT_EQ(KnImportLayout[1], c.roles[0]);
        EXPECT_EQ(KnImportLayout[4], c.roles[4]);
    }
}

// Files the import cannot take: each ends in a message and a failure, and a file of another
// model leaves the import buffer as it was.
TEST_F(KnImport, BadFilesEndInAMessageAndAFailure) {
    KnFile good(kKn5000);
    good.Track(0, 1, {0x90, 0, 60, 100, 0, 1});
    const Bytes image = good.Image();
    KnFile outside(kKn5000);
    outside.First(0, 1, 900);
    KnFile circle(kKn5000);
    circle.Track(0, 1, {0x90, 0, 60, 100, 0, 1});
    circle.Next(circle.Blocks() - 1, circle.Blocks() - 1);
    const std::pair<std::string, Bytes> cases[] = {
        {"another model", KnFile(kKn3000).Image()},
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
        {"cut short", Bytes(image.begin(), image.begin() + 3000)},
        {"last block cut short", Bytes(image.begin(), image.end() - 100)},
        {"block outside the file", outside.Image()},
        {"chain in a circle", circle.Image()},
    };
    // A good import first: a refused file of another model leaves it.
    ASSERT_TRUE(Import(kKn5000, [&] {
        WriteFile(folder_.File("05GOOD.CMP"), image);
        return folder_.File("05GOOD.CMP");
    }()));
    const std::vector<Ev> before = ImpTrack(0, 1);
    ASSERT_EQ(before.size(), 3u);
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        Fake().dialogs.messages.clear();
        const std::string path = folder_.File("05BAD.CMP");
        WriteFile(path, bytes);
        EXPECT_FALSE(Import(kKn5000, path));
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
        if (label == "another model") {
            EXPECT_NE(Fake().dialogs.messages[0].text.find(ModelNames[kKn3000]), std::string::npos) << Fake().dialogs.messages[0].text;
            EXPECT_EQ(ImpTrack(0, 1), before);
        }
    }
    // A path that names no file: no message, no import.
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(Import(kKn5000, folder_.File("missing.cmp")));
    EXPECT_FALSE(Import(kKn5000, folder_.Path() + "/"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

}  // namespace
}  // namespace qv
