// The road of a Kawai user through the registered maker modules and the real conversion
// pipeline: a Yamaha style converted into the Z1000, saved, loaded back, loaded into the
// CP, saved as a CP file, and that file converted into a Yamaha style again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
#include "frame/sound_lists.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "state/technics_state.h"
#include "makers/kawai/kawai_test_support.h"
#include "makers/makers.h"
#include "makers/yamaha/sff_test_support.h"
#include "makers/yamaha/yamaha.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace kawaitest;

class KawaiRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        LoadSoundLists();
        RegisterMakerModules();
    }
    void TearDown() override { ResetMakerRegistry(); }

    // Start-up or Config: a new destination model loads its empty template.
    void ChooseDestination(std::uint8_t model) {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
    }
    // The converter's Load of a source of another maker, then Convert.
    void ImportAndConvert(std::uint8_t source, const std::string& path) {
        SourceModel = source;
        InitSourceParas(source);
        ASSERT_TRUE(MakerFor(source).ImportStyle(source, path));
        AssignParts();
        std::uint8_t s = source;
        std::uint8_t d = DestinationModel;
        ASSERT_TRUE(ConvertStyle(s, d));
    }
    static void WriteBytes(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool Save(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        return SaveKawaiStyle();
    }
    static void LoadSoundLists() {
        // The GM2 rows the CP205 class and the imports use.
        const Bytes text = ReadFile(DataFolder() + "/system/ws2sound.snd");
        const std::string all(text.begin(), text.end());
        const std::size_t at = all.find("***ReplaceKawaiGm2Gs***");
        ASSERT_NE(at, std::string::npos);
        ReplaceKawaiGm2Gs.clear();
        std::size_t line = all.find('\n', at) + 1;
        while (line < all.size() && all[line] != '*') {
            const std::size_t end = all.find('\r', line);
            int p = 0, k = 0, g = 0;
            if (std::sscanf(all.substr(line, end - line).c_str(), "%d;%d;%d", &p, &k, &g) == 3) {
                ReplaceKawaiGm2Gs.insert(ReplaceKawaiGm2Gs.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(k),
                                                                     static_cast<std::uint8_t>(g)});
            }
            line = all.find('\n', line) + 1;
            if (line == 0) break;
        }
        ReplaceKawaiGm2Gs.insert(ReplaceKawaiGm2Gs.end(), {255, 0, 0});
    }
    testing::TempFolder folder_;
};

int CountNotes(const EventBuffer& buffer) {
    int n = 0;
    for (int p = 0; p < buffer.headers.PartCount(); ++p)
        for (int s = 0; s < buffer.headers.SlotCount(); ++s)
            for (const Ev& e : TrackEvents(buffer, p, s)) n += (e.status & 0xF0) == 0x90;
    return n;
}

// The notes of the style in memory that a file of the destination model can hold: its
// parts, and the minor chord group of intros and endings only.
int CountFileNotes() {
    int n = 0;
    for (std::uint8_t p = 0; p < DestinationPartCount; ++p)
        for (std::uint8_t g = 0; g < 2; ++g)
            for (std::uint8_t t = 0; t < 8; ++t) {
                if (KawaiPointerPosition(DestinationModel, p, t, g) < 0) continue;
                for (const Ev& e : TrackEvents(StyleData, p, g * 8 + t)) n += (e.status & 0xF0) == 0x90;
            }
    return n;
}

// A Yamaha style of two mains: drums on channel 9, bass on 10, a piano chord on 11.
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

TEST_F(KawaiRoad, ConvertSaveLoadAcrossModelsAndImportIntoAnotherMaker) {
    // 1. The Z1000 as the destination, and a Yamaha style converted into it.
    ChooseDestination(kKawaiZ1000Model);
    EXPECT_EQ(SoundList.size(), 212u);
    const std::string sff = folder_.File("ROAD.STY");
    WriteBytes(sff, YamahaStyle());
    ImportAndConvert(33, sff);
    const int converted = CountFileNotes();
    EXPECT_GE(converted, 8);
    // The converted style holds no note its file cannot hold: the save has nothing to ask.
    EXPECT_EQ(CountNotes(StyleData), converted);
    // Every accompaniment program names a sound of the Z1000's list.
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 2; s < 8; ++s)
            for (const Ev& e : TrackEvents(StyleData, p, s)) {
                if ((e.status & 0xF0) == 0xC0) {
                    EXPECT_GE(FindKawaiSoundIndex(e.data1 + 128 * e.data2), 0) << p << "/" << s;
                }
            }

    // 2. Saved as a Z1000 file and loaded back; from there load and save reach a fixed point.
    StyleSlotNames.assign(1, "Road");
    const std::string al2 = folder_.File("ROAD.AL2");
    ASSERT_TRUE(Save(al2));
    SourceModel = kKawaiZ1000Model;
    ASSERT_NE(LoadKawaiStyleFile(al2), 0);
    EXPECT_GE(CountFileNotes(), converted);   // short main tracks repeat to the part length
    const std::string again = folder_.File("AGAIN.AL2");
    ASSERT_TRUE(Save(again));
    const Bytes saved = ReadFile(again);
    ASSERT_NE(LoadKawaiStyleFile(again), 0);
    const std::string third = folder_.File("THIRD.AL2");
    ASSERT_TRUE(Save(third));
    EXPECT_EQ(ReadFile(third), saved);

    // 3. The CP as the destination; the Z1000 file loaded into it and saved as a CP file.
    ChooseDestination(kKawaiCpModel);
    EXPECT_EQ(SoundList.size(), 741u);
    SourceModel = kKawaiZ1000Model;
    ASSERT_NE(LoadKawaiStyleFile(al2), 0);
    EXPECT_GT(CountNotes(StyleData), 0);
    StyleSlotNames.assign(1, "Road CP");
    const std::string e51 = folder_.File("Road CP.E51");
    ASSERT_TRUE(Save(e51));
    EXPECT_EQ(DetectFileFormat(ReadFile(e51)), kKawaiCpModel);

    // 4. The CP file as the source of a conversion into a Yamaha style.
    ChooseDestination(33);
    ImportAndConvert(kKawaiCpModel, e51);
    EXPECT_GT(CountNotes(StyleData), 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty() || Fake().dialogs.messages.back().text.find("Error") == std::string::npos);
}

// A Kawai style keeps a volume per track and part, which the keyboard plays: a source's set-up
// volumes (the bass 100, the chord 60 with reverb 30, no other volume) play in the converted
// style from the file's volumes, not at the player's default 110, and again after a save and a
// load.
TEST_F(KawaiRoad, ASourcesSetUpVolumesPlayFromTheVolumesTheFileKeeps) {
    sfftest::SffTrack track;
    track.Head("Mix");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    track.Controller(0, 10, 7, 100);
    track.Controller(0, 11, 7, 60);
    track.Controller(0, 11, 91, 30);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, 36, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Marker(768, "Main B");
    track.Note(768, 10, 38, 90, 700);
    const std::string sff = folder_.File("MIX.STY");
    WriteBytes(sff, sfftest::SffFile(track, 1536));
    for (const std::uint8_t model : {kKawaiCpModel, kKawaiZ1000Model}) {
        SCOPED_TRACE(int{model});
        ChooseDestination(model);
        ImportAndConvert(33, sff);
        const auto volumes = [] {
            std::set<int> heard;
            for (const auto& [key, played] : played::TakePlayed())
                if (std::get<2>(key) >= 1) heard.insert(played.levels[played::kVolume]);
            return heard;
        };
        EXPECT_EQ(volumes(), (std::set<int>{60, 100})) << "the pitched tracks";
        StyleSlotNames.assign(1, "Mix");
        const std::string saved = folder_.File(model == kKawaiCpModel ? "Mix.E51" : "MIX.AL2");
        ASSERT_TRUE(Save(saved));
        SourceModel = model;
        ASSERT_NE(LoadKawaiStyleFile(saved), 0);
        EXPECT_EQ(volumes(), (std::set<int>{60, 100})) << "after the load";
    }
}

// A real file cut short inside its tracks is refused, and the style in memory, its name and
// the file it is saved to stay as they were: a save after the refusal writes the same file.
TEST_F(KawaiRoad, AFileCutShortLeavesTheStyleInMemoryAsItWas) {
    ChooseDestination(kKawaiZ1000Model);
    const std::string sff = folder_.File("ROAD.STY");
    WriteBytes(sff, YamahaStyle());
    ImportAndConvert(33, sff);
    StyleSlotNames.assign(1, "Road");
    const std::string al2 = folder_.File("ROAD.AL2");
    ASSERT_TRUE(Save(al2));
    SourceModel = kKawaiZ1000Model;
    ASSERT_NE(LoadKawaiStyleFile(al2), 0);
    const Bytes whole = ReadFile(al2);
    const std::string before = folder_.File("BEFORE.AL2");
    ASSERT_TRUE(Save(before));
    const std::vector<MidiEvent> events = StyleEvents;
    const std::string name = StyleName;
    const std::string file = CurrentFileName;
    const int notes = CountNotes(StyleData);
    ASSERT_GT(notes, 0);

    // Cut inside the tracks: past the header, short of the last part.
    const std::string cut = folder_.File("CUT.AL2");
    const std::size_t keep = static_cast<std::size_t>(KawaiTrackAreaStart(kKawaiZ1000Model)) + 64;
    ASSERT_LT(keep, whole.size());
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(keep));
    Fake().dialogs.messages.clear();
    EXPECT_EQ(LoadKawaiStyleFile(cut), 0);
    ASSERT_FALSE(Fake().dialogs.messages.empty()) << "the refusal is told";
    EXPECT_EQ(CountNotes(StyleData), notes);
    EXPECT_EQ(StyleEvents.size(), events.size());
    EXPECT_TRUE(std::equal(events.begin(), events.end(), StyleEvents.begin(), StyleEvents.end(),
                           [](const MidiEvent& a, const MidiEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
    EXPECT_EQ(StyleName, name);
    EXPECT_EQ(CurrentFileName, file);
    const std::string again = folder_.File("AGAIN.AL2");
    ASSERT_TRUE(Save(again));
    EXPECT_EQ(ReadFile(again), ReadFile(before));
}

// A file of another style, cut short inside its tracks, is refused after its name and its
// header were read: the style in memory keeps its own notes, its name and the header bytes its
// save writes back, and a save after the refusal writes the file it wrote before.
TEST_F(KawaiRoad, ARefusedFileOfAnotherStyleLeavesTheStyleInMemoryItsNameAndItsHeader) {
    ChooseDestination(kKawaiZ1000Model);
    const std::string sff = folder_.File("ROAD.STY");
    WriteBytes(sff, YamahaStyle());
    ImportAndConvert(33, sff);
    StyleSlotNames.assign(1, "Road");
    DestinationTempo = 100;
    const std::string road = folder_.File("ROAD.AL2");
    ASSERT_TRUE(Save(road));

    // Style B: another name, another tempo, another meter and a track of main A fewer.
    ClearStyleTrack(0, 2);
    // (named as the style panel names it: the slot's name and the style's)
    StyleSlotNames.assign(1, "Ballad");
    StyleName = "Ballad";
    DestinationTempo = 72;
    DestinationTimeSignature = TimeSignature{3, 2, 4};
    const std::string ballad = folder_.File("BALLAD.AL2");
    ASSERT_TRUE(Save(ballad));
    const Bytes other = ReadFile(ballad);
    const Bytes own = ReadFile(road);
    const std::size_t header = kKawaiHeaderTemplateBytes;
    ASSERT_GT(other.size(), header);
    ASSERT_GT(own.size(), header);
    ASSERT_FALSE(std::equal(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(header), own.begin()))
        << "the two styles' headers differ";
    ASSERT_EQ(std::string(other.begin() + kKawaiZ1000NameAt, other.begin() + kKawaiZ1000NameAt + 6), "Ballad");

    // Style A in memory, as File > Load gives it.
    SourceModel = kKawaiZ1000Model;
    ASSERT_NE(LoadKawaiStyleFile(road), 0);
    const std::string before = folder_.File("BEFORE.AL2");
    ASSERT_TRUE(Save(before));
    const std::vector<MidiEvent> events = StyleEvents;
    const std::string name = StyleName;
    const int slot = CurrentStyleSlot;
    const TimeSignature meter = DestinationTimeSignature;
    const std::int32_t barTicks = BarTicks;
    ASSERT_EQ(meter.Numerator, 4);
    Bytes headerBytes;
    for (std::size_t i = 0; i < header; ++i) headerBytes.push_back(ComposerParaTable.At(slot, static_cast<long>(i)));
    ASSERT_EQ(TrimBlanks(name), "Road");

    // Cut inside main A's first track, and inside the last part, after every other part was
    // read.
    const std::size_t area = static_cast<std::size_t>(KawaiTrackAreaStart(kKawaiZ1000Model));
    for (const std::size_t keep : {area + 64, other.size() - 8}) {
        SCOPED_TRACE("cut after " + std::to_string(keep) + " of " + std::to_string(other.size()) + " bytes");
        const std::string file = CurrentFileName;   // the file a save of the style goes to
        const std::string cut = folder_.File("CUT.AL2");
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(keep));
        Fake().dialogs.messages.clear();
        EXPECT_EQ(LoadKawaiStyleFile(cut), 0);
        ASSERT_FALSE(Fake().dialogs.messages.empty()) << "the refusal is told";
        EXPECT_EQ(StyleName, name);
        EXPECT_EQ(DestinationTempo, 100);
        EXPECT_EQ(DestinationTimeSignature.Numerator, meter.Numerator);
        EXPECT_EQ(BarTicks, barTicks);
        Bytes headerAfter;
        for (std::size_t i = 0; i < header; ++i) headerAfter.push_back(ComposerParaTable.At(slot, static_cast<long>(i)));
        EXPECT_EQ(headerAfter, headerBytes) << "the header bytes of the style in memory";
        EXPECT_TRUE(std::equal(events.begin(), events.end(), StyleEvents.begin(), StyleEvents.end(),
                               [](const MidiEvent& a, const MidiEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
            << "the notes of the style in memory";
        EXPECT_EQ(CurrentFileName, file);
        const std::string again = folder_.File("AGAIN.AL2");
        ASSERT_TRUE(Save(again));
        EXPECT_EQ(ReadFile(again), ReadFile(before));
    }
}

}  // namespace
}  // namespace qv
