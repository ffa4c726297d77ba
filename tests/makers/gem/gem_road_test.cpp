// The road of a GEM user through the registered maker modules and the real conversion
// pipeline: a WK model chosen as the destination, a Yamaha style converted into it, saved,
// loaded back and saved again to the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <tuple>
#include <functional>
#include <fstream>
#include <set>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "convert/played_style.h"
#include "convert/pipeline.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/frame_state.h"
#include "frame/model_table.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "makers/makers.h"
#include "makers/yamaha/sff_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

class GemRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        RegisterMakerModules();
    }
    void TearDown() override { ResetMakerRegistry(); }

    void ChooseDestination(std::uint8_t model) {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle()) << (Fake().dialogs.messages.empty() ? std::string("no message") : Fake().dialogs.messages.back().text);
        TemplateLoad = kFalse;
    }
    void ImportAndConvert(std::uint8_t source, const std::string& path) {
        SourceModel = source;
        InitSourceParas(source);
        ASSERT_TRUE(MakerFor(source).ImportStyle(source, path));
        AssignParts();
        std::uint8_t s = source;
        std::uint8_t d = DestinationModel;
        ASSERT_TRUE(ConvertStyle(s, d));
    }
    testing::TempFolder folder_;
};

int CountNotes() {
    int n = 0;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < TracksPerChord * ChordGroups; ++s)
            for (const Ev& e : TrackEvents(StyleData, p, s)) n += (e.status & 0xF0) == 0x90;
    return n;
}

Bytes YamahaStyle() {
    sfftest::SffTrack track;
    track.Head("Road");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(384, 10, 43, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 11, 64, 80, 700);
    track.Marker(768, "Main B");
    for (int beat = 0; beat < 4; ++beat) track.Note(768 + beat * 192, 9, 42, 90, 20);
    track.Note(768, 10, 38, 90, 700);
    return sfftest::SffFile(track, 1536);
}

TEST_F(GemRoad, YamahaStyleIntoEveryWkModelSavedAndLoadedBack) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model, kGemWk8Model, kGemGenesysModel}) {
        SCOPED_TRACE(int(model));
        ChooseDestination(model);
        EXPECT_EQ(TracksPerChord, model == kGemWk2Model ? 5 : 8);
        EXPECT_GT(SoundGroupStarts[16], 0);
        ImportAndConvert(33, sff);
        const int converted = CountNotes();
        EXPECT_GE(converted, 8);
        // Every accompaniment program names a sound of the model's list.
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int s = 1; s < TracksPerChord; ++s)
                for (const Ev& e : TrackEvents(StyleData, p, s))
                    if ((e.status & 0xF0) == 0xC0) {
                        EXPECT_GE(FindGemSoundIndex(e.data1 + 128 * e.data2), 0) << p << "/" << s;
                    }

        StyleSlotNames.assign(1, "Road");
        const std::string first = model == kGemWk2Model ? folder_.File("ROAD.U01") : folder_.File("BANK.0" + std::to_string(model));
        ASSERT_TRUE(SaveGemStyleTo(first));
        SourceModel = model;
        ASSERT_TRUE(LoadGemStyleFile(first));
        EXPECT_GE(CountNotes(), converted);   // short mains repeat to the part length
        EXPECT_EQ(TrimBlanks(StyleSlotNames[0]), "Road");
        const std::string second = model == kGemWk2Model ? folder_.File("ROAD.U02") : folder_.File("BANK.1" + std::to_string(model));
        ASSERT_TRUE(SaveGemStyleTo(second));
        const std::string file = model == kGemWk2Model ? second : second + "/BANK.BNK";
        const Bytes saved = ReadFile(file);
        ASSERT_TRUE(LoadGemStyleFile(second));
        ASSERT_TRUE(SaveGemStyleTo(second));
        EXPECT_EQ(ReadFile(file), saved);
        EXPECT_EQ(DetectFileFormat(saved), model);
    }
}

// A Yamaha style whose accompaniment tracks set their levels before their first notes, other
// ones in each part: the chord track in both mains, the pad track in Main A only, quieter.
Bytes YamahaStyleWithLevels() {
    sfftest::SffTrack track;
    track.Head("Levels");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 11, 0, 0, 0);
    track.Program(0, 12, 48, 0, 0);
    const auto levels = [&track](int time, int channel, int volume, int pan, int expression, int reverb, int chorus) {
        track.Controller(time, channel, 7, volume);
        track.Controller(time, channel, 10, pan);
        track.Controller(time, channel, 11, expression);
        track.Controller(time, channel, 91, reverb);
        track.Controller(time, channel, 93, chorus);
    };
    // The chord channel's set-up starts with a reset of all controllers, as many styles' do.
    track.Controller(0, 11, 121, 0);
    levels(0, 11, 90, 30, 100, 20, 60);
    levels(0, 12, 60, 100, 80, 70, 10);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 12, 67, 70, 700);
    track.Marker(768, "Main B");
    track.Program(768, 11, 0, 0, 0);
    levels(768, 11, 50, 100, 64, 40, 0);
    for (int beat = 0; beat < 4; ++beat) track.Note(768 + beat * 192, 9, 42, 90, 20);
    track.Note(768, 11, 64, 80, 700);
    return sfftest::SffFile(track, 1536);
}

// The player plays a GEM track's volume and pan as the file's track record keeps them for its
// position (its header) and the track's own controllers, and a save writes the levels the
// track records do not hold as controllers of the track: a converted style plays its source's
// mix, and each track plays after the save and the load as it did before the save.
// A damaged file or bank (cut short, header bytes changed, a block size of the bank's
// directory changed) is refused whole over a style in memory, or read whole where the damage
// lies in bytes the load does not take: a refused load leaves the style as it was.
TEST_F(GemRoad, ADamagedFileOrBankIsRefusedWholeAndTheStyleInMemoryStays) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    struct Damage {
        const char* what;
        bool header;   // the bank's HEADER.HDR rather than its BANK.BNK
        std::function<void(Bytes&)> apply;
    };
    const Damage damages[] = {
        {"cut to a quarter", false, [](Bytes& b) { b.resize(b.size() / 4); }},
        {"cut to a half", false, [](Bytes& b) { b.resize(b.size() / 2); }},
        {"last byte cut", false, [](Bytes& b) { b.pop_back(); }},
        {"header bytes 0-3 changed", false, [](Bytes& b) { for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(~b[i]); }},
        {"the directory cut", true, [](Bytes& b) { b.resize(b.size() / 2); }},
        {"a block size of the directory changed", true, [](Bytes& b) { for (std::size_t i = 2; i < 6 && i < b.size(); ++i) b[i] = 0xFF; }},
    };
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model, kGemWk8Model, kGemGenesysModel}) {
        SCOPED_TRACE(int(model));
        ChooseDestination(model);
        ImportAndConvert(33, sff);
        StyleSlotNames.assign(1, "Road");
        const bool bank = model != kGemWk2Model;
        const std::string good = bank ? folder_.File("GOOD.0" + std::to_string(model)) : folder_.File("GOOD.U01");
        ASSERT_TRUE(SaveGemStyleTo(good));
        SourceModel = model;
        ASSERT_TRUE(LoadGemStyleFile(good));
        const auto snapshot = [] {
            std::vector<std::vector<Ev>> tracks;
            for (int p = 0; p < DestinationPartCount; ++p)
                for (int s = 0; s < TracksPerChord * ChordGroups; ++s) tracks.push_back(TrackEvents(StyleData, p, s));
            return std::make_tuple(tracks, StyleName, DestinationTempo, GemStyleNames);
        };
        const auto goodStyle = snapshot();
        for (const Damage& d : damages) {
            if (d.header && !bank) continue;
            SCOPED_TRACE(d.what);
            const std::string damaged = bank ? folder_.File("DAMAGED.0" + std::to_string(model)) : folder_.File("DAMAGED.U01");
            std::filesystem::remove_all(damaged);
            std::filesystem::copy(good, damaged, std::filesystem::copy_options::recursive);
            const std::string file = !bank ? damaged : damaged + (d.header ? "/HEADER.HDR" : "/BANK.BNK");
            Bytes bytes = ReadFile(file);
            d.apply(bytes);
            WriteFile(file, bytes);
            // A style of its own in memory before the load.
            StyleName = "KEPT";
            const auto before = snapshot();
            Fake().dialogs.messages.clear();
            SourceModel = model;
            if (LoadGemStyleFile(damaged)) {
                EXPECT_TRUE(std::get<0>(snapshot()) == std::get<0>(goodStyle)) << "read in part";
                EXPECT_TRUE(Fake().dialogs.messages.empty());
            } else {
                EXPECT_TRUE(snapshot() == before) << "a refused load changed the style in memory";
                EXPECT_FALSE(Fake().dialogs.messages.empty()) << "refused without a word";
            }
            ASSERT_TRUE(LoadGemStyleFile(good));
        }
    }
}

TEST_F(GemRoad, AConvertedStylePlaysAfterItsSaveAndLoadAsBefore) {
    const std::string sff = folder_.File("LEVELS.STY");
    WriteFile(sff, YamahaStyleWithLevels());
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model, kGemWk8Model, kGemGenesysModel}) {
        SCOPED_TRACE(int(model));
        ChooseDestination(model);
        ImportAndConvert(33, sff);
        const played::PlayedStyle before = played::TakePlayed();
        // The source's levels reach the player (volume, expression, pan, reverb, chorus; the
        // chorus halved), the volume and pan of its set-up from the track record, not the
        // player's default volume 110 and no pan.
        std::set<std::array<int, played::kLevelCount>> heard;
        for (const auto& [key, track] : before) heard.insert(track.levels);
        EXPECT_TRUE(heard.count({90, 100, 30, 20, 30})) << "Main A's chord track";
        EXPECT_TRUE(heard.count({60, 80, 100, 70, 5})) << "Main A's pad track";
        EXPECT_TRUE(heard.count({50, 64, 100, 40, 0})) << "Main B's chord track";

        StyleSlotNames.assign(1, "Levels");
        const std::string saved = model == kGemWk2Model ? folder_.File("LEVELS.U01") : folder_.File("BANK.L" + std::to_string(model));
        ASSERT_TRUE(SaveGemStyleTo(saved));
        SourceModel = model;
        ASSERT_TRUE(LoadGemStyleFile(saved));
        played::PlayedDifferences differences;
        played::ComparePlayed(before, played::TakePlayed(), "LEVELS.STY", differences, nullptr, 10);
        std::string lines;
        for (const auto& [kind, list] : differences.first)
            for (const std::string& line : list) lines += "\n  " + kind + ": " + line;
        EXPECT_EQ(differences.total(), 0) << lines;
        EXPECT_GT(differences.compared, 0);
    }
}

// A MIDI file or a software arranger's style is not sorted after its conversion: the GEM
// finishing step gives its tracks their start settings. A sorted conversion gets them after
// its sort, where each track has found its position.
TEST_F(GemRoad, AConversionThatIsNotSortedTakesTheStartSettingsInItsFinishingStep) {
    struct Case {
        std::uint8_t source;
        bool put;
    };
    for (const Case c : {Case{28, true}, Case{32, true}, Case{33, false}}) {
        SCOPED_TRACE(int(c.source));
        ChooseDestination(kGemWk8Model);
        PutTrack(1, 0, 4, {{0, 0x90, 60, 80, 96}});
        StyleHeaders(1, 4).Reverb = 30;
        FinishContext context;
        context.destinationModel = kGemWk8Model;
        context.sourceModel = c.source;
        context.midiFile = c.source == 28;
        MakerFor(kGemWk8Model).FinishConversion(context);
        // A converted note is written for the keyboard's touch, which plays the track's sound
        // at 80 where it is given 100; a MIDI file's notes stay as the file holds them.
        const std::vector<Ev> note = {{0, 0x90, 60, static_cast<std::uint8_t>(c.source == 28 ? 80 : 100), 96}};
        std::vector<Ev> settled = {{0, 0xB4, 91, 30, 0}};
        settled.insert(settled.end(), note.begin(), note.end());
        EXPECT_EQ(TrackEvents(StyleData, 1, 4), c.put ? settled : note);
    }
}

TEST_F(GemRoad, SaveThroughTheFileDialogFollowsTheNameRules) {
    ChooseDestination(kGemWk2Model);
    StyleSlotNames.assign(1, "A very long name");
    MessageTexts[117] = "Overwrite|Next Number|Cancel";
    WriteFile(folder_.File("OLD.U01"), Bytes{1});
    // The dialog answer, then button 1 of the question: replace OLD.U01.
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("VERYLONGNAME.U01"), 1});
    Fake().dialogs.messageAnswers.push_back({0});
    ASSERT_TRUE(SaveGemStyle());
    EXPECT_TRUE(std::filesystem::exists(folder_.File("VERYLONG.U01")));
    ASSERT_EQ(Fake().files.trashed.size(), 1u) << "the replaced file goes to the trash once the new one is written";
    EXPECT_EQ(Fake().files.trashed[0], std::vector<std::string>{folder_.File("OLD.U01")});
    std::filesystem::remove(folder_.File("OLD.U01"));
    // Button 2: the next free number.
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("NEW.U01"), 1});
    Fake().dialogs.messageAnswers.push_back({1});
    ASSERT_TRUE(SaveGemStyle()) << (Fake().dialogs.messages.empty() ? std::string() : Fake().dialogs.messages.back().text);
    std::string listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.File(""))) listing += entry.path().filename().string() + " ";
    EXPECT_TRUE(std::filesystem::exists(folder_.File("NEW.u02"))) << listing;
    // The name of a file the saves wrote (".u02"), typed as it is: the same question, and
    // button 1 replaces it rather than taking the next number.
    Fake().dialogs.messages.clear();
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("NEW.u02"), 1});
    Fake().dialogs.messageAnswers.push_back({0});
    ASSERT_TRUE(SaveGemStyle());
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("NEW.u02"), std::string::npos) << Fake().dialogs.messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(folder_.File("NEW.u03")));
    EXPECT_EQ(CurrentFileName, folder_.File("NEW.u02"));
}

// A save needs its files' bytes taken up to whole kibibytes: with less free space the user is
// warned of the shortfall, and the files are written all the same.
TEST_F(GemRoad, ASaveShortOfDiskSpaceWarnsAndStillWrites) {
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    MessageTexts[72] = "Not enough space on the disk!";
    for (const std::uint8_t model : {kGemWk2Model, kGemWk8Model}) {
        SCOPED_TRACE(int(model));
        ChooseDestination(model);
        ImportAndConvert(33, sff);
        const bool wk2 = model == kGemWk2Model;
        const std::string probe = wk2 ? folder_.File("PROBE.U01") : folder_.File("PROBE" + std::to_string(model));
        ASSERT_TRUE(SaveGemStyleTo(probe));
        const std::int64_t needed = static_cast<std::int64_t>(wk2 ? std::filesystem::file_size(probe)
                                                                  : std::filesystem::file_size(probe + "/BANK.BNK") +
                                                                        std::filesystem::file_size(probe + "/HEADER.HDR"));
        const std::int64_t rounded = (needed - 1) / 1024 * 1024 + 1024;
        struct Case {
            std::int64_t freeBytes;
            bool warned;
        };
        for (const Case c : {Case{rounded, false}, Case{rounded - 1, true}, Case{needed - 10, true}}) {
            SCOPED_TRACE(c.freeBytes);
            Fake().files.freeBytes = c.freeBytes;
            Fake().dialogs.messages.clear();
            const std::string target = wk2 ? folder_.File("SPACE.U01") : folder_.File("SPACE" + std::to_string(model));
            std::filesystem::remove_all(target);
            ASSERT_TRUE(SaveGemStyleTo(target));
            EXPECT_TRUE(std::filesystem::exists(wk2 ? target : target + "/HEADER.HDR"));
            if (!c.warned) {
                EXPECT_TRUE(Fake().dialogs.messages.empty());
                continue;
            }
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_EQ(Fake().dialogs.messages[0].text,
                      MessageTexts[72] + " (" + std::to_string(c.freeBytes - needed) + " Bytes)");
        }
        Fake().files.freeBytes = std::int64_t{1} << 40;
    }
}

}  // namespace
}  // namespace qv
