// The end of a conversion into a Wersi style, and what the .STE writer and the loader
// keep of a style: the slot header bytes and levels, the fill loop and the shorter main
// played to the longer length, .STE records that name only what the style holds, a
// loaded track's opening sound, and a Pegasus2 style too big for its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/wersi_state.h"
#include "state/yamaha_state.h"
#include "support/temp_folder.h"
#include "support/program_data.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

void LoadTemplate(std::uint8_t model) {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetYamahaState();
    ResetSoundListState();
    ResetWersiModuleState();
    InitModelNames();
    ImpTrackStride = 10;
    AppPath = DataFolder();
    DestinationModel = model;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadWersiStyle());
    TemplateLoad = kFalse;
}

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t length = 0;
    bool operator==(const Ev&) const = default;
};

void PutTrack(std::uint8_t part, std::uint8_t group, std::uint8_t track, const std::vector<Ev>& events, std::int16_t bars) {
    EventList list;
    std::int32_t n = 0;
    for (const Ev& x : events) SetEvent(list, n++, x.time, x.status, x.data1, x.data2, 0, static_cast<std::int16_t>(x.length));
    SetEndMarker(list, n, static_cast<std::uint8_t>(8 * group + track));
    ASSERT_TRUE(PutStyleTrack(list, n + 1, part, group, track));
    for (int c = 0; c < 8 * ChordGroups; ++c) {
        StyleHeaders(part, c).LengthBars = bars;
        StyleHeaders(part, c).LengthTicks = bars * BarTicks;
    }
}

std::vector<Ev> EventsOf(std::uint8_t part, std::uint8_t group, std::uint8_t track) {
    std::vector<Ev> out;
    const TrackHeader& h = StyleHeaders(part, 8 * group + track);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        out.push_back({e.Time, e.Status, e.Data1, e.Data2, NoteLength(e)});
    }
    return out;
}

Bytes Build() {
    std::string why;
    const std::int32_t n = BuildWersiImage(why);
    EXPECT_GT(n, 0) << why;
    return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

bool LoadBack(const Bytes& image, std::uint8_t model) {
    SourceModel = model;
    return LoadWersiImage(image, "/test/STYLE");
}

// Pegasus2: fills of 1 and 2 bars and mains of 2 and 4 bars. The shorter of each pair is
// played again up to the longer length; the file marks where the shorter fill ends, and
// the style loaded back is the style finished.
TEST(WersiFinishing, ShorterFillAndMainArePlayedToTheLongerLengthAndSurviveTheFile) {
    LoadTemplate(kPegasus2Model);
    PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}, {768, 0x90, 62, 100, 96}}, 2);
    PutTrack(1, 0, 3, {{0, 0x90, 64, 90, 96}}, 4);
    PutTrack(2, 0, 0, {{0, 0x90, 36, 100, 48}, {384, 0x90, 38, 100, 48}}, 1);
    PutTrack(3, 0, 0, {{0, 0x90, 40, 100, 48}}, 2);
    FinishWersiConversion(kPegasus2Model);
    EXPECT_TRUE(FillLengthsDiffer);
    EXPECT_EQ(ShortFillPart, 2);
    EXPECT_EQ(ShortFillTicks, 768) << "the marker stands at the end of the shorter fill";
    for (int part : {0, 1, 2, 3})
        for (int column : {0, 3, 8 * 5 + 7}) EXPECT_EQ(StyleHeaders(part, column).LengthBars, part < 2 ? 4 : 2) << part;
    const std::vector<Ev> fill = {{0, 0x90, 36, 100, 48}, {384, 0x90, 38, 100, 48}, {768, 0x90, 36, 100, 48}, {1152, 0x90, 38, 100, 48}};
    EXPECT_EQ(EventsOf(2, 0, 0), fill);
    const std::vector<Ev> main = {{0, 0x90, 60, 100, 96}, {768, 0x90, 62, 100, 96}, {1536, 0x90, 60, 100, 96}, {2304, 0x90, 62, 100, 96}};
    EXPECT_EQ(EventsOf(0, 0, 3), main);

    const Bytes file = Build();
    ResetWersiState();
    ASSERT_TRUE(LoadBack(file, kPegasus2Model));
    EXPECT_TRUE(FillLengthsDiffer);
    EXPECT_EQ(ShortFillTicks, 768);
    EXPECT_EQ(ShortFillPart, 2);
    EXPECT_EQ(EventsOf(2, 0, 0), fill);
    EXPECT_EQ(EventsOf(0, 0, 3), main);
    EXPECT_EQ(StyleHeaders(3, 0).LengthBars, 2);
    // A file without the marker leaves no fill loop behind from the style before.
    LoadTemplate(kPegasus2Model);
    FillLengthsDiffer = true;
    PutTrack(2, 0, 0, {{0, 0x90, 36, 100, 48}}, 1);
    ASSERT_TRUE(LoadBack(Build(), kPegasus2Model));
    EXPECT_FALSE(FillLengthsDiffer);
}

// The slot bytes of each model and the level of the sounds the keyboard plays too loud or
// too soft: Pegasus sound 50 gets 60, sound 190 gets 127, only in main A's first chord
// group; a slot playing strings is switched to sustain.
TEST(WersiFinishing, SlotHeaderBytesLevelsAndSustainSwitches) {
    struct Case {
        std::uint8_t model;
        long offset;
        std::uint8_t value;
    };
    // Track 3 is slot 0 of the Pegasus files and of the OAS file; track 2 slot 1 and 5.
    const Case cases[] = {
        {kPegasus2Model, 72, 3},     {kPegasus2Model, 104, 2},   {kPegasus2Model, 105, 7}, {kPegasus2Model, 137 + 4, 10},
        {kPegasus2Model, 169 + 4, 93}, {kPegasus2Model, 72 + 4, 16 + 3}, {kPegasus2Model, 32, 1}, {kPegasus2Model, 33, 0},
        {kPegasusModel, 212, 0x40},  {kPegasusModel, 213, 0},
        {kOasModel, 2320, 6},        {kOasModel, 2320 + 20, 4},  {kOasModel, 2344, 0},     {kOasModel, 2368 + 28, 0},
    };
    for (std::uint8_t model : {kPegasusModel, kPegasus2Model, kOasModel}) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        for (long at : {2344L, 2368L + 28}) ComposerParaTable.At(0, at) = 0x55;
        ComposerParaTable.At(0, 212) = 0x81;
        ComposerParaTable.At(0, 33) = 1;
        PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}}, 1);
        PutTrack(1, 0, 3, {{0, 0x90, 60, 100, 96}}, 1);
        PutTrack(0, 0, 2, {{0, 0x90, 40, 100, 96}}, 1);
        // Slot 0 plays strings (a sustained sound), slot 1 a sound played at 127, and
        // track 4 (slot 2 of the Pegasus files) one played at 60.
        std::int32_t strings = 154;
        if (model == kOasModel)
            for (std::size_t i = 0; i < SoundList.size(); ++i)
                if (WersiListColumn(SoundList[i], 1) == 48) {
                    strings = static_cast<std::int32_t>(i);
                    break;
                }
        PutTrack(0, 0, 4, {{0, 0x90, 60, 100, 96}}, 1);
        for (int part : {0, 1}) {
            StyleHeaders(part, 3).Sound = strings & 127;
            StyleHeaders(part, 3).BankSelectMsb = static_cast<std::int16_t>(strings / 128);
            StyleHeaders(part, 3).Volume = 100;
            StyleHeaders(part, 4).Sound = 50;
            StyleHeaders(part, 4).BankSelectMsb = 0;
            StyleHeaders(part, 4).Volume = 100;
        }
        StyleHeaders(0, 2).Sound = 190 - 128;
        StyleHeaders(0, 2).BankSelectMsb = 1;
        StyleHeaders(0, 2).Volume = 100;
        FinishWersiConversion(model);
        for (const Case& c : cases) {
            if (c.model != model) continue;
            EXPECT_EQ(ComposerParaTable.At(0, c.offset), model == kPegasusModel && c.offset == 212 ? 0xC1 : c.value) << c.offset;
        }
        EXPECT_EQ(StyleHeaders(0, 3).Volume, 100);
        EXPECT_EQ(StyleHeaders(0, 4).Volume, model == kOasModel ? 100 : 60);
        EXPECT_EQ(StyleHeaders(1, 4).Volume, 100) << "only main A's first chord group carries the slot's level";
        EXPECT_EQ(StyleHeaders(0, 2).Volume, model == kOasModel ? 100 : 127);
    }
}

// Open Art System: a track that plays without a sound of its own, or with one below the
// first of its kind, takes the first kit (tracks 0 and 1 of each chord group, the drums)
// or the set's first sound (the others); a track with a sound of its kind keeps it.
TEST(WersiFinishing, OasTracksWithoutASoundTakeTheFirstKitOrSound) {
    struct Case {
        std::uint8_t group, track;
        std::int32_t index;   // -1: no sound; otherwise MSB x 128 + program
        bool kept;
    };
    const struct {
        std::uint8_t mode;
        std::int32_t firstKit, firstSound;
    } modes[] = {{0, 554, 0}, {1, 731, 603}};
    for (const auto& m : modes) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        const Case cases[] = {
            {0, 0, -1, false},
            {0, 1, -1, false},
            {2, 1, -1, false},
            {1, 1, 0, false},                   // a melodic sound 0 on a drum track
            {2, 0, m.firstKit + 3, true},       // a later kit
            {0, 2, -1, false},
            {1, 5, -1, false},
            {2, 7, m.firstSound + 40, true},
        };
        LoadTemplate(kOasModel);
        for (const Case& c : cases) {
            PutTrack(0, c.group, c.track, {{0, 0x90, 60, 100, 96}}, 1);
            TrackHeader& h = StyleHeaders(0, 8 * c.group + c.track);
            h.Sound = c.index < 0 ? -1 : c.index % 128;
            h.BankSelectMsb = static_cast<std::int16_t>(c.index < 0 ? -1 : c.index / 128);
        }
        GiveOasTracksTheirDefaultSound(m.mode);
        for (const Case& c : cases) {
            SCOPED_TRACE("group " + std::to_string(c.group) + " track " + std::to_string(c.track));
            const std::int32_t expected = c.kept ? c.index : (c.track <= 1 ? m.firstKit : m.firstSound);
            const TrackHeader& h = StyleHeaders(0, 8 * c.group + c.track);
            EXPECT_EQ(h.BankSelectMsb * 128 + h.Sound, expected);
        }
    }
}

// .STE: a record names a product of sub-parts and chord types. A controller that fill B
// holds in every chord type and fill A only in chord type 1 must not come back in fill
// A's other chord types; fill B's program change before its notes stays its sound.
TEST(WersiSteRecords, MasksNameOnlyWhatEachSubPartHolds) {
    LoadTemplate(kPegasus2Model);
    // As a conversion leaves them: the sounds in the headers, fill B's another than fill A's.
    for (std::uint8_t g = 0; g < 6; ++g) {
        PutTrack(3, g, 5, {{0, 0xB0, 7, 62}, {0, 0x90, 60, 100, 96}}, 1);
        PutTrack(2, g, 5, {{0, 0x90, 60, 100, 96}}, 1);
    }
    PutTrack(2, 1, 5, {{0, 0xB0, 7, 62}, {0, 0x90, 60, 100, 96}}, 1);
    for (int part : {0, 2, 3})
        for (int g = 0; g < 6; ++g) {
            StyleHeaders(part, 8 * g + 5).Sound = part == 3 ? 27 : 1;
            StyleHeaders(part, 8 * g + 5).BankSelectMsb = part == 3 ? 1 : 0;
        }
    const Bytes file = Build();
    ASSERT_TRUE(LoadBack(file, kPegasus2Model));
    const std::vector<Ev> plain = {{0, 0x90, 60, 100, 96}};
    const std::vector<Ev> loud = {{0, 0xB0, 7, 62}, {0, 0x90, 60, 100, 96}};
    for (std::uint8_t g = 0; g < 6; ++g) {
        SCOPED_TRACE(int(g));
        EXPECT_EQ(EventsOf(2, g, 5), g == 1 ? loud : plain);
        EXPECT_EQ(EventsOf(3, g, 5), loud);
        EXPECT_EQ(StyleHeaders(3, 8 * g + 5).Sound, 27);
        EXPECT_EQ(StyleHeaders(3, 8 * g + 5).BankSelectMsb, 1);
        EXPECT_EQ(StyleHeaders(2, 8 * g + 5).Sound, 1);
    }
}

// .STE: records shared by the chord types keep each track's own order at a time: a sound
// change behind a note of its time leaves that note the sound before it, one in front of
// the notes gives them the new sound, whatever another chord type or sub-part holds there.
TEST(WersiSteRecords, EachTrackKeepsItsOrderWithinATime) {
    LoadTemplate(kPegasus2Model);
    const std::vector<Ev> behind = {{96, 0x90, 60, 100, 48}, {96, 0xC0, 27, 1}, {96, 0x90, 64, 100, 48}};
    const std::vector<Ev> before = {{96, 0xC0, 27, 1}, {96, 0x90, 60, 100, 48}, {96, 0x90, 64, 100, 48}};
    for (std::uint8_t g = 0; g < 6; ++g) {
        PutTrack(0, g, 5, g % 2 == 0 ? behind : before, 1);
        PutTrack(1, g, 5, g < 3 ? before : behind, 1);
    }
    ASSERT_TRUE(LoadBack(Build(), kPegasus2Model));
    for (std::uint8_t g = 0; g < 6; ++g) {
        SCOPED_TRACE(int(g));
        EXPECT_EQ(EventsOf(0, g, 5), g % 2 == 0 ? behind : before);
        EXPECT_EQ(EventsOf(1, g, 5), g < 3 ? before : behind);
    }
}

// The message texts of a language, as the program reads them at its start.
using qv::testing::LoadMessageLanguage;

// Whether the message opens with message text `number` (up to its first value).
bool Opens(const std::string& shown, std::size_t number) {
    const std::string& text = MessageTexts[number];
    return !text.empty() && shown.rfind(text.substr(0, text.find('%')), 0) == 0;
}

// A Pegasus2 style too big for the file's 32767 bytes: first the chord types made from
// the others go, and the user learns what, how many bytes and how many notes; a style that
// does not fit even with the major chord type alone is refused, told by how much, and
// nothing is written. In each language of the program.
TEST(WersiSteSize, ShortenedSavesTellWhatTheyLeftOutAndRefusalsSayWhy) {
    struct Case {
        int groups;        // chord groups with notes of their own
        int notesPerBar;
        bool saved;
    };
    const Case cases[] = {{6, 400, true}, {1, 2000, false}};
    for (const char* language : {"English", "Deutsch"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + (c.saved ? ", shortened" : ", refused"));
            LoadTemplate(kPegasus2Model);
            LoadMessageLanguage(language);
            testing::TempFolder folder;
            for (int g = 0; g < c.groups; ++g) {
                std::vector<Ev> notes;
                for (int i = 0; i < c.notesPerBar * 2; ++i)
                    notes.push_back({i * 1536 / (c.notesPerBar * 2), 0x90, static_cast<std::uint8_t>(36 + (i + g) % 60),
                                     static_cast<std::uint8_t>(40 + g), 20});
                PutTrack(0, static_cast<std::uint8_t>(g), 3, notes, 2);
            }
            StyleSlotNames = {"BIG"};
            const std::string path = folder.File("BIG.STE");
            Fake().dialogs.fileAnswers.push_back({true, path, 1});
            Fake().dialogs.messages.clear();
            EXPECT_EQ(SaveWersiStyle(), c.saved);
            ASSERT_FALSE(Fake().dialogs.messages.empty());
            const std::string said = Fake().dialogs.messages.back().text;
            const WersiFileCut& cut = WersiWriterCut;
            EXPECT_GT(cut.needed, 32767);
            EXPECT_NE(said.find(std::to_string(cut.needed)), std::string::npos) << said;
            EXPECT_NE(said.find("32767"), std::string::npos) << said;
            EXPECT_EQ(std::filesystem::exists(path), c.saved);
            if (!c.saved) {
                EXPECT_TRUE(Opens(said, kWersiRefusedText)) << said;
                EXPECT_NE(said.find(std::to_string(cut.written - 32767)), std::string::npos) << "by how much: " << said;
                continue;
            }
            EXPECT_TRUE(Opens(said, kWersiShortenedText)) << said;
            EXPECT_EQ(cut.keptChordTypes, 0x13) << "Mj7, Ma7 and mi7 kept";
            EXPECT_NE(said.find("Mj7, Ma7, mi7"), std::string::npos) << said;
            EXPECT_GT(cut.notesLeftOut, 0);
            EXPECT_NE(said.find(std::to_string(cut.notesLeftOut)), std::string::npos) << "how many notes: " << said;
            EXPECT_NE(said.find(std::to_string(cut.written)), std::string::npos) << said;
            const std::int32_t size = LoadFileToMemory(path);
            ASSERT_GT(size, 0);
            EXPECT_EQ(size, cut.written);
            EXPECT_LE(size, 32767);
            ASSERT_TRUE(LoadBack(Bytes(FileBuffer.begin(), FileBuffer.begin() + size), kPegasus2Model));
            for (std::uint8_t g : {1, 4}) EXPECT_FALSE(EventsOf(0, g, 3).empty()) << int(g);
            for (std::uint8_t g : {2, 3, 5}) EXPECT_TRUE(EventsOf(0, g, 3).empty()) << int(g);
        }
    }
}

// A Pegasus style too big for the file's 32767 bytes: written again without the chord
// types but Maj and Ma7, then with main A (the length of main B and the fills too) halved
// while longer than 2 bars, then with Maj alone; a style too big even so is refused. The
// user's option to leave out the minor chord type is his again after the save.
TEST(WersiStySize, ReductionsInTheirOrderAndWhatTheUserIsTold) {
    struct Case {
        const char* what;
        int groups;
        int notes;   // per chord group
        std::int16_t bars;
        bool saved;
        std::uint8_t kept;
        std::int32_t mainBars;
    };
    const Case cases[] = {
        {"eight chord types", 8, 1200, 8, true, 0x05, 0},
        {"a long main A", 1, 9000, 8, true, 0x05, 4},
        {"too big even so", 1, 9000, 2, false, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTemplate(kPegasusModel);
        LoadMessageLanguage("English");
        RemoveMinor = 0;
        const std::int32_t ticks = c.bars * 768;
        for (int g = 0; g < c.groups; ++g) {
            std::vector<Ev> notes;
            for (int i = 0; i < c.notes; ++i)
                notes.push_back({static_cast<std::int32_t>(std::int64_t{i} * ticks / c.notes), 0x90,
                                 static_cast<std::uint8_t>(36 + (i + g) % 60), 100, 20});
            PutTrack(0, static_cast<std::uint8_t>(g), 3, notes, c.bars);
        }
        PutTrack(2, 0, 3, {{0, 0x90, 60, 100, 20}, {5 * 768, 0x90, 62, 100, 20}}, c.bars);
        testing::TempFolder folder;
        StyleSlotNames = {"BIG"};
        const std::string path = folder.File("BIG.STY");
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        Fake().dialogs.messages.clear();
        EXPECT_EQ(SaveWersiStyle(), c.saved);
        EXPECT_EQ(RemoveMinor, 0);
        const WersiFileCut& cut = WersiWriterCut;
        EXPECT_EQ(cut.keptChordTypes, c.kept);
        EXPECT_EQ(cut.mainBars, c.mainBars);
        ASSERT_FALSE(Fake().dialogs.messages.empty());
        const std::string said = Fake().dialogs.messages.back().text;
        EXPECT_TRUE(Opens(said, c.saved ? kWersiShortenedText : kWersiRefusedText)) << said;
        EXPECT_NE(said.find(std::to_string(cut.needed)), std::string::npos) << said;
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
        if (!c.saved) {
            EXPECT_NE(said.find(std::to_string(cut.written - 32767)), std::string::npos) << "by how much: " << said;
            continue;
        }
        const std::int32_t size = LoadFileToMemory(path);
        EXPECT_EQ(size, cut.written);
        ASSERT_TRUE(LoadBack(Bytes(FileBuffer.begin(), FileBuffer.begin() + size), kPegasusModel));
        for (int g = 0; g < c.groups; ++g)
            EXPECT_EQ(EventsOf(0, static_cast<std::uint8_t>(g), 3).empty(), (c.kept & (1 << g)) == 0) << g;
        const std::int32_t end = (c.mainBars > 0 ? c.mainBars : c.bars) * 768;
        EXPECT_EQ(StyleHeaders(0, 3).LengthTicks, end);
        // Fill A is written up to main A's length.
        EXPECT_EQ(EventsOf(2, 0, 3).size(), end > 5 * 768 ? 2u : 1u);
    }
}

// A .STE note record holds 4095 ticks: a longer note is saved that long, and the user
// learns how many notes and in which parts; the .STY and .STO keep the length.
TEST(WersiNoteLength, PegasusTwoNotesLongerThanTheRecordHoldsAreToldAndShortened) {
    for (const std::uint8_t model : {kPegasusModel, kPegasus2Model, kOasModel}) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        LoadMessageLanguage("English");
        const std::uint8_t fill = model == kOasModel ? 4 : 2;
        PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 4095}, {768, 0x90, 62, 100, 4096}, {1536, 0x90, 64, 100, 6140}}, 8);
        PutTrack(fill, 0, 4, {{0, 0x90, 67, 100, 4608}}, 8);
        testing::TempFolder folder;
        StyleSlotNames = {"LONG"};
        const std::string path = folder.File("LONG.STE");
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(SaveWersiStyle());
        const std::int32_t size = LoadFileToMemory(path);
        ASSERT_TRUE(LoadBack(Bytes(FileBuffer.begin(), FileBuffer.begin() + size), model));
        const std::int32_t most = model == kPegasus2Model ? 4095 : 1 << 30;
        EXPECT_EQ(EventsOf(0, 0, 3), (std::vector<Ev>{{0, 0x90, 60, 100, 4095},
                                                      {768, 0x90, 62, 100, std::min(4096, most)},
                                                      {1536, 0x90, 64, 100, std::min(6140, most)}}));
        EXPECT_EQ(EventsOf(fill, 0, 4), (std::vector<Ev>{{0, 0x90, 67, 100, std::min(4608, most)}}));
        if (model != kPegasus2Model) {
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            continue;
        }
        EXPECT_EQ(WersiWriterCut.longNotes, 3);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string said = Fake().dialogs.messages.back().text;
        EXPECT_TRUE(Opens(said, kSteLongNotesText)) << said;
        EXPECT_NE(said.find("3 notes"), std::string::npos) << said;
        EXPECT_NE(said.find("(Main, Fill 1)"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// What the file keeps once per slot (main A's level and pan) comes back for the other parts
// from controllers at their tracks' start; later program changes keep their own banks.
TEST(WersiTrackSettings, PartLevelsAndLaterSoundsComeBack) {
    for (std::uint8_t model : {kPegasusModel, kPegasus2Model, kOasModel}) {
        SCOPED_TRACE(int(model));
        LoadTemplate(model);
        PutTrack(0, 0, 3, {{0, 0x90, 60, 96, 96}}, 1);
        PutTrack(1, 0, 3, {{0, 0x90, 62, 96, 96}, {384, 0xC0, 5, 2}, {384, 0x90, 64, 96, 96}, {576, 0xC0, 6, 0}}, 1);
        for (int part : {0, 1}) {
            StyleHeaders(part, 3).Sound = 1;
            StyleHeaders(part, 3).BankSelectMsb = 0;
            StyleHeaders(part, 3).Volume = part == 0 ? 100 : 50;
            StyleHeaders(part, 3).Pan = part == 0 ? 64 : 20;
            StyleHeaders(part, 3).Expression = part == 0 ? -1 : 90;
        }
        ASSERT_TRUE(LoadBack(Build(), model));
        EXPECT_EQ(StyleHeaders(0, 3).Volume, 100);
        std::vector<Ev> start;
        std::vector<Ev> programs;
        for (const Ev& e : EventsOf(1, 0, 3)) {
            if (e.time == 0 && e.status == 0xB0) start.push_back(e);
            if (e.status == 0xC0) programs.push_back({e.time, e.status, e.data1, e.data2});
        }
        const std::vector<Ev> settings = {{0, 0xB0, 7, 50}, {0, 0xB0, 10, 20}, {0, 0xB0, 11, 90}};
        EXPECT_EQ(start, settings);
        // The Open Art System file holds no program changes.
        const std::vector<Ev> later = {{384, 0xC0, 5, 2}, {576, 0xC0, 6, 0}};
        EXPECT_EQ(programs, model == kOasModel ? std::vector<Ev>{} : later);
    }
}

// A conversion is settled once its tracks are sorted (the track sort of a conversion), or at
// its finish where no sort follows (a software arranger's style as the source): a level the
// file keeps only as a controller goes in front of the track. The menu's sort, the finish of a
// conversion that the sort follows and parts imported from a MIDI file (into a style whose
// other parts stay as they are) leave the track as it is.
TEST(WersiFinishing, AConversionIsSettledAfterItsTrackSortOrWhereNoneFollows) {
    struct Case {
        const char* what;
        std::function<void(MakerModule&)> step;
        bool settled;
    };
    const auto finish = [](std::uint8_t source) {
        return [source](MakerModule& maker) {
            FinishContext context;
            context.destinationModel = kPegasusModel;
            context.sourceModel = source;
            maker.FinishConversion(context);
        };
    };
    const auto sort = [](std::int16_t conversion) {
        return [conversion](MakerModule& maker) {
            std::int16_t flag = conversion;
            Fake().dialogs.messageAnswers.push_back({0, false});   // the menu's question: Yes
            maker.SortTracks(flag, kPegasusModel, 0, 7);
        };
    };
    const Case cases[] = {
        {"the sort of a conversion", sort(kTrue), true},
        {"the sort from the menu", sort(kFalse), false},
        {"the finish, parts of a MIDI file", finish(28), false},
        {"the finish, a software arranger's style", finish(32), true},
        {"the finish, a Yamaha style", finish(33), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTemplate(kPegasusModel);
        ResetMakerRegistry();
        RegisterWersiModule();
        PutTrack(0, 0, 3, {{0, 0x90, 60, 96, 96}}, 1);
        StyleHeaders(0, 3).Reverb = 40;
        c.step(MakerFor(kPegasusModel));
        std::vector<Ev> start;
        for (const Ev& e : EventsOf(0, 0, 3))
            if (e.status == 0xB0 && e.data1 == 91) start.push_back(e);
        const std::vector<Ev> wanted = c.settled ? std::vector<Ev>{{0, 0xB0, 91, 40}} : std::vector<Ev>{};
        EXPECT_EQ(start, wanted);
        ResetMakerRegistry();
    }
}

// A Pegasus (.STY) file keeps a velocity's bits 2 to 6 only. A conversion gives each note the
// velocity of those the file holds that plays nearest to its own in loudness: on the curve of
// the sound in force on a sound track (the Pegasus plays 90 of its piano as a GS 99, and 100 as
// 100: 90 takes 100, not 88, which plays as 96), on the kit's on a drum track; 127 takes 124, the
// loudest the file holds, and a note of 1 the softest, 4. Saved and loaded back, the style keeps
// them. Parts imported from a MIDI file keep the velocities the file gave them.
TEST(WersiFinishing, APegasusConversionGivesEachNoteTheVelocityItsFileHoldsNearestInLoudness) {
    const auto velocities = [](std::uint8_t track) {
        std::vector<int> out;
        for (const Ev& e : EventsOf(0, 0, track))
            if ((e.status & 0xF0) == 0x90) out.push_back(e.data2);
        return out;
    };
    for (const bool midiFile : {false, true}) {
        SCOPED_TRACE(midiFile ? "parts of a MIDI file" : "a conversion");
        LoadTemplate(kPegasusModel);
        ResetMakerRegistry();
        RegisterWersiModule();
        PutTrack(0, 0, 3, {{0, 0xC0, 1, 0}, {0, 0x90, 60, 127, 96}, {96, 0x90, 62, 90, 96}, {192, 0x90, 64, 1, 96}}, 1);
        PutTrack(0, 0, 0, {{0, 0x90, 36, 89, 48}, {96, 0x90, 36, 7, 48}, {192, 0x90, 36, 2, 48}}, 1);
        FinishContext context;
        context.destinationModel = kPegasusModel;
        context.sourceModel = midiFile ? 28 : 33;
        context.midiFile = midiFile;
        MakerFor(kPegasusModel).FinishConversion(context);
        ResetMakerRegistry();
        if (midiFile) {
            EXPECT_EQ(velocities(3), (std::vector<int>{127, 90, 1}));
            EXPECT_EQ(velocities(0), (std::vector<int>{89, 7, 2}));
            continue;
        }
        EXPECT_EQ(velocities(3), (std::vector<int>{124, 100, 4}));
        EXPECT_EQ(velocities(0), (std::vector<int>{88, 8, 4}));
        ASSERT_TRUE(LoadBack(Build(), kPegasusModel));
        EXPECT_EQ(velocities(3), (std::vector<int>{124, 100, 4}));
        EXPECT_EQ(velocities(0), (std::vector<int>{88, 8, 4}));
    }
}

}  // namespace
}  // namespace qv
