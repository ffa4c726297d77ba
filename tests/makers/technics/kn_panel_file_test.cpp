// Panel memory files: the templates, sets written in code loaded natively and across models,
// refused files, and the writer's files read back.
#include <gtest/gtest.h>

#include <regex>

#include "common/fake_platform.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/technics_test_support.h"
#include "model/track_channels.h"
#include "state/converter_state.h"
#include "state/technics_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnPanelFile : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }

    // A set of the model (its empty composer file) with the panel files given, loaded by the user.
    bool LoadSet(std::uint8_t model, const std::string& stem, const Bytes& lsw, const Bytes& pmt = {}) {
        WriteFile(folder_.File(stem + ".CMP"), KnFile(model).Image());
        if (!lsw.empty()) WriteFile(folder_.File(stem + ".lsw"), lsw);
        if (!pmt.empty()) WriteFile(folder_.File(stem + ".PMT"), pmt);
        SourceModel = model;
        Fake().dialogs.fileAnswers.push_back({true, folder_.File(stem + ".CMP"), 1});
        return LoadTechnicsFiles();
    }
    std::size_t PanelMessages() const {
        std::size_t n = 0;
        // A refused panel memory is named by its file (a missing one by its kind only: "'.LSW").
        static const std::regex named("[A-Za-z0-9_]\\.(lsw|LSW|pmt|PMT)");
        for (const auto& m : Fake().dialogs.messages) n += std::regex_search(m.text, named);
        return n;
    }
    qv::testing::TempFolder folder_;
};

TEST_F(KnPanelFile, CommittedTemplatesAreWhatOurWriterWrites) {
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        const std::string name = KnTemplateStem(model) + ".LSW";
        const Bytes lsw = BuildEmptyKnPanelFile(model);
        EXPECT_EQ(static_cast<std::int32_t>(lsw.size()), KnPanelFileSize(model));
        EXPECT_EQ(ReadFile(DataFolder() + "/inittech/" + name), lsw) << name;
    }
    EXPECT_EQ(ReadFile(DataFolder() + "/inittech/05INIT__.PMT"), BuildEmptyKnPanelFile(kKn5000, true));
}

TEST_F(KnPanelFile, TemplatesGiveTempoChannelsAndPanelCounts) {
    struct Case {
        std::uint8_t model;
        std::uint8_t panels;
    };
    for (const Case& c : {Case{kKn1000, 8}, Case{kKn2000, 24}, Case{kKn3000, 24}, Case{kKn5000, 0}}) {
        ResetWorld();
        DestinationTempo = 0;
        ASSERT_TRUE(LoadTemplate(c.model));
        EXPECT_EQ(DestinationTempo, 120) << int(c.model);
        EXPECT_EQ(KnPanelCount, c.panels) << int(c.model);
        EXPECT_EQ(TrackRoleChannels[15], 9) << int(c.model);
        EXPECT_EQ(TrackRoleChannels[3], 10) << int(c.model);
        EXPECT_EQ(TrackRoleChannels[9], 8) << int(c.model);
        EXPECT_TRUE(Fake().dialogs.messages.empty());
    }
    // The KN5000's .PMT header stands in the image.
    EXPECT_EQ(PanelMemoryImage[3648 + 15], 80);
    EXPECT_EQ(KnPmtLoaded, kTrue);
}

TEST_F(KnPanelFile, ANativeKn5000SetCopiesBothFiles) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    Bytes lsw = BuildEmptyKnPanelFile(kKn5000);
    lsw[738] = 100, lsw[739] = 1;       // tempo 228
    lsw[400] = 0x5C;
    Bytes pmt = BuildEmptyKnPanelFile(kKn5000, true);
    pmt.resize(176 + 8 * 960);
    pmt[15] = 8;
    pmt[176 + 960 * 7 + 500] = 0x77;
    ASSERT_TRUE(LoadSet(kKn5000, "04MINE", lsw, pmt));
    EXPECT_EQ(DestinationTempo, 228);
    EXPECT_EQ(PanelMemoryImage[400], 0x5C);
    // The user's .PMT header goes to the record buffer; the image keeps the template's.
    EXPECT_EQ(PanelMemoryImage[3648 + 15], 80);
    EXPECT_EQ(KnPanelCount, 8);
    EXPECT_EQ(PanelMemoryImage[3824 + 960 * 7 + 500], 0x77);
    // No names are written for a set of the destination's own model.
    EXPECT_EQ(PanelMemoryImage[3826], ' ');
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(KnPanelFile, AKn3000SetIntoAKn2000ConvertsEveryPanel) {
    ASSERT_TRUE(LoadTemplate(kKn2000));
    Bytes lsw = BuildEmptyKnPanelFile(kKn3000);
    for (int n = 0; n < 24; ++n) {
        const std::size_t p = 1664 + 768 * static_cast<std::size_t>(n);
        lsw[p + 2] = static_cast<std::uint8_t>(n + 1);   // entry 0's sound
        lsw[p + 622] = static_cast<std::uint8_t>(100 + n);
    }
    lsw[846] = 90;
    ASSERT_TRUE(LoadSet(kKn3000, "02DANCE", lsw));
    for (int n = 0; n < 24; ++n) {
        const std::size_t p = 1088 + 336 * static_cast<std::size_t>(n);
        std::int32_t sound = n + 1;
        const std::int32_t moved = TranslateTechnicsSound(sound, kKn3000, kKn2000);
        EXPECT_EQ(PanelMemoryImage[p + 2], moved & 255) << n;
        EXPECT_EQ(PanelMemoryImage[p + 6] & 7, moved / 256) << n;
        EXPECT_EQ(PanelMemoryImage[p + 290], (100 + n) / 2) << n;
        EXPECT_EQ(PanelMemoryImage[p + 12], 1) << n;     // the KN2000 entry codes
    }
    EXPECT_EQ(DestinationTempo, 90);
    // The template's channels stay where the KN2000 keeps them.
    EXPECT_EQ(TrackRoleChannels[15], 9);
}

TEST_F(KnPanelFile, AKn2000SetIntoAKn5000NamesItsPanelsAndBanks) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    Bytes lsw = BuildEmptyKnPanelFile(kKn2000);
    lsw[1088 + 336 * 10 + 2] = 33;
    ASSERT_TRUE(LoadSet(kKn2000, "01POPMIX", lsw));
    auto text = [](std::size_t at, std::size_t n) { return std::string(PanelMemoryImage.begin() + at, PanelMemoryImage.begin() + at + n); };
    EXPECT_EQ(text(3826 + 960 * 10, 16), "POPMIX 2-3" + std::string(6, ' '));
    EXPECT_EQ(text(34, 16), " KN2000 POPMIX  ");
    EXPECT_EQ(text(3664, 16), "KN2000 POPMIX 1 ");
    EXPECT_EQ(text(3664 + 32, 16), "KN2000 POPMIX 3 ");
    EXPECT_EQ(PanelMemoryImage[3844 + 960 * 10 + 2], 33);
    EXPECT_EQ(DestinationTempo, 120);
}

TEST_F(KnPanelFile, AKn5000PanelMemoryWithoutItsPmtKeepsTheStoredPanels) {
    ASSERT_TRUE(LoadTemplate(kKn3000));
    Bytes lsw = BuildEmptyKnPanelFile(kKn5000);
    std::fill(lsw.begin() + 1800, lsw.end(), std::uint8_t{0xC3});
    lsw[738] = 70;
    const Bytes before(PanelMemoryImage.begin() + 1664, PanelMemoryImage.begin() + 23552);
    ASSERT_TRUE(LoadSet(kKn5000, "03OLD", lsw));
    EXPECT_EQ(DestinationTempo, 70);
    EXPECT_EQ(Bytes(PanelMemoryImage.begin() + 1664, PanelMemoryImage.begin() + 23552), before);
}

TEST_F(KnPanelFile, OlderFilesReadEightPanelsAndTheirOwnRange) {
    // A KN1000 file into a KN1000: 384-415 keep the image's bytes, the pitch-bend range comes along.
    ASSERT_TRUE(LoadTemplate(kKn1000));
    PanelMemoryImage[400] = 0x42;
    Bytes lsw(2048, 0);
    lsw[400] = 0x99;
    lsw[262] = 7;
    lsw[416 + 128 * 7 + 5] = 0x31;
    ASSERT_TRUE(LoadSet(kKn1000, "05OLD", lsw));
    EXPECT_EQ(PanelMemoryImage[400], 0x42);
    EXPECT_EQ(KnPitchBendRange, 7);
    EXPECT_EQ(PanelMemoryImage[416 + 128 * 7 + 5], 0x31);

    // A KN800 file whose header names no panel still gives eight, read from 384 + 128n.
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn2000));
    Bytes kn800(1408, 0);
    kn800[7] = 0;
    kn800[32 + 130] = 50;                               // tempo 100
    for (int n = 0; n < 8; ++n) kn800[384 + 128 * static_cast<std::size_t>(n) + 2] = static_cast<std::uint8_t>(20 + n);
    KnFile set(kKn800);
    WriteFile(folder_.File("06KN8.CMP"), set.Image());
    WriteFile(folder_.File("06KN8.LSW"), kn800);
    SourceModel = kKn800;
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("06KN8.CMP"), 1});
    ASSERT_TRUE(LoadTechnicsFiles());
    EXPECT_EQ(KnPanelCount, 8);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(PanelMemoryImage[1088 + 336 * static_cast<std::size_t>(n) + 2], 20 + n) << n;
    EXPECT_EQ(DestinationTempo, 100);
}

TEST_F(KnPanelFile, ShortAndOversizedFilesAreRefusedAndLeaveTheImage) {
    ASSERT_TRUE(LoadTemplate(kKn3000));
    const Bytes image = PanelMemoryImage;
    const std::pair<std::uint8_t, std::size_t> cases[] = {
        {kKn3000, 1000}, {kKn3000, 23553}, {kKn2000, 500}, {kKn2000, 9217}, {kKn1000, 100}, {kKn5000, 3649}, {kKn5000, 40}};
    int k = 0;
    for (const auto& [model, size] : cases) {
        Bytes lsw(size, 0x6B);
        lsw[7] = 24;
        const std::size_t before = PanelMessages();
        ASSERT_TRUE(LoadSet(model, "0" + std::to_string(k++) + "BAD", lsw)) << int(model) << " " << size;
        EXPECT_EQ(PanelMessages(), before + 1) << int(model) << " " << size;
        EXPECT_EQ(PanelMemoryImage, image) << int(model) << " " << size;
    }
    // A .PMT shorter than its header, and one that names more panels than it holds.
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn5000));
    const Bytes kn5000 = PanelMemoryImage;
    ASSERT_TRUE(LoadSet(kKn5000, "11CUT", BuildEmptyKnPanelFile(kKn5000), Bytes(100, 1)));
    EXPECT_EQ(PanelMessages(), 1u);
    EXPECT_EQ(Bytes(PanelMemoryImage.begin() + 3648, PanelMemoryImage.end()), Bytes(kn5000.begin() + 3648, kn5000.end()));
    Bytes pmt(176 + 2 * 960, 0x21);
    pmt[15] = 80;
    ASSERT_TRUE(LoadSet(kKn5000, "12FEW", BuildEmptyKnPanelFile(kKn5000), pmt));
    EXPECT_EQ(KnPanelCount, 2);
    EXPECT_EQ(PanelMemoryImage[3824 + 960 * 2 - 1], 0x21);
    EXPECT_EQ(PanelMemoryImage[3824 + 960 * 2], kn5000[3824 + 960 * 2]);
}

// ---- The writer

class KnPanelWriter : public KnPanelFile {
protected:
    // Loads the template, puts the composers of bank 0 on the panels and writes the .LSW.
    Bytes Save(std::uint8_t model, std::int16_t tempo, const std::string& extension = ".LSW") {
        ResetWorld();
        EXPECT_TRUE(LoadTemplate(model));
        DestinationTempo = tempo;
        CompsToPanel = kTrue;
        CurrentBank = 0;
        CurrentFileName = folder_.File("09OUT" + extension);
        EXPECT_TRUE(SavePanelMemory(extension));
        return ReadFile(CurrentFileName);
    }
};

TEST_F(KnPanelWriter, EachModelsFileHoldsTheComposersAndReadsBack) {
    struct Field {
        std::size_t at;
        std::uint8_t value;
    };
    struct Case {
        std::uint8_t model;
        std::vector<Field> fields;
    };
    // Tempo 150 and the first main part (M = 6 or 4; bank 0 gives composer 129).
    const Case cases[] = {
        {kKn1000, {{118, 75}, {119, 0}, {106, 129}, {132, 41}, {59, 119}, {71, 113}, {416 + 86, 75}, {416 + 74, 128},
                   {416 + 128 * 7 + 74, 129}, {416 + 128 * 7 + 88, 3}, {416 + 100, 41}}},
        {kKn2000, {{322, 75}, {323, 0}, {310, 129}, {338, 41}, {227, 113}, {299, 80}, {1088 + 290, 75},
                   {1088 + 336 * 7 + 278, 129}, {1088 + 336 * 7 + 289, 7}, {1088 + 306, 41}}},
        {kKn3000, {{846, 150}, {847, 0}, {838, 129}, {908, 18}, {909, 35}, {913, 82}, {553 + 96, 0}, {553, 64},
                   {1664 + 622, 150}, {1664 + 768 * 5 + 614, 129}, {1664 + 679, 18}, {1664 + 680, 35}}},
        {kKn5000, {{738, 150}, {739, 0}, {730, 129}, {782, 18}, {783, 35}, {784, 0}, {785, 90}, {788, 82}, {1047, 1}}},
    };
    for (const Case& c : cases) {
        const Bytes file = Save(c.model, 150);
        ASSERT_EQ(static_cast<std::int32_t>(file.size()), KnPanelFileSize(c.model)) << int(c.model);
        for (const Field& f : c.fields) EXPECT_EQ(file[f.at], f.value) << int(c.model) << " at " << f.at;
        // Saved twice: the same file.
        ASSERT_TRUE(SavePanelMemory(".LSW"));
        EXPECT_EQ(ReadFile(CurrentFileName), file) << int(c.model);
        // Read back into a fresh destination of the model: the same image and tempo.
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.model));
        ASSERT_TRUE(LoadSet(c.model, "09OUT", file));
        EXPECT_EQ(Bytes(PanelMemoryImage.begin(), PanelMemoryImage.begin() + static_cast<std::ptrdiff_t>(file.size())), file)
            << int(c.model);
        EXPECT_EQ(DestinationTempo, 150) << int(c.model);
    }
}

TEST_F(KnPanelWriter, Kn5000PanelsGoToThePmt) {
    const Bytes lsw = Save(kKn5000, 150);
    CurrentFileName = folder_.File("09OUT.PMT");
    ASSERT_TRUE(SavePanelMemory(".PMT"));
    Bytes pmt = ReadFile(CurrentFileName);
    ASSERT_EQ(pmt.size(), 76976u);
    EXPECT_EQ(pmt[15], 80);
    for (int i = 0; i < 8; ++i) {
        const std::size_t p = 176 + 960 * static_cast<std::size_t>(i);
        EXPECT_EQ(pmt[p + 706], 150) << i;
        EXPECT_EQ(pmt[p + 698], 128 + i % 4) << i;
        EXPECT_EQ(pmt[p + 750], 18) << i;
        EXPECT_EQ(pmt[p + 752], 0) << i;    // the KN5000's inserted zero
    }
    EXPECT_EQ(pmt[176 + 960 * 8 + 706], 0);   // bank B is not touched
    Bank1Only = kTrue;
    ASSERT_TRUE(SavePanelMemory(".PMT"));
    pmt = ReadFile(CurrentFileName);
    EXPECT_EQ(pmt.size(), 7856u);
    EXPECT_EQ(pmt[15], 8);
    EXPECT_EQ(PanelMemoryImage[3648 + 15], 80);
    // The set reads back: the .PMT first, then the .LSW.
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn5000));
    ASSERT_TRUE(LoadSet(kKn5000, "09OUT", lsw, pmt));
    EXPECT_EQ(KnPanelCount, 8);
    EXPECT_EQ(PanelMemoryImage[3824 + 706], 150);
    EXPECT_EQ(DestinationTempo, 150);
}

TEST_F(KnPanelWriter, TempoAndStyleNameRules) {
    for (auto [tempo, low, high] : {std::tuple{240, 240, 0}, {241, 113, 1}}) {
        const Bytes file = Save(kKn3000, static_cast<std::int16_t>(tempo));
        EXPECT_EQ(file[846], low);
        EXPECT_EQ(file[847], high);
    }
    // A KN5000 style from a Technics source keeps its panel names; from another maker it takes
    // the style's name.
    for (auto [source, named] : {std::pair{kKn3000, false}, {std::uint8_t{7}, true}}) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn5000));
        SourceModel = source;
        StyleName = "Night Swing";
        ConvertedFromOtherMaker = true;
        CompsToPanel = kFalse;
        CurrentFileName = folder_.File("10NAME.LSW");
        ASSERT_TRUE(SavePanelMemory(".LSW"));
        const Bytes file = ReadFile(CurrentFileName);
        const std::string expected = named ? "Night Swing     " : std::string(16, ' ');
        EXPECT_EQ(std::string(file.begin() + 34, file.begin() + 50), expected) << int(source);
        const std::string panel(PanelMemoryImage.begin() + 3826, PanelMemoryImage.begin() + 3842);
        EXPECT_EQ(panel, named ? expected : std::string(16, ' ')) << int(source);
    }
    // Without the option and from a KN file nothing is put on the panels; a failed write is false.
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn2000));
    DestinationTempo = 150;
    CurrentFileName = folder_.File("11PLAIN.LSW");
    ASSERT_TRUE(SavePanelMemory(".LSW"));
    EXPECT_EQ(ReadFile(CurrentFileName), BuildEmptyKnPanelFile(kKn2000));
    CurrentFileName = folder_.File("no/such/folder/12.LSW");
    EXPECT_FALSE(SavePanelMemory(".LSW"));
    EXPECT_FALSE(SavePanelMemory(".PMT"));   // a KN2000 has no .PMT
}

}  // namespace
}  // namespace qv
