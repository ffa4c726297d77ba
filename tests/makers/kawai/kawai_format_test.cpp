// The Kawai writer's bytes, and writer -> reader round trips through whole files.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/bytes.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "makers/kawai/kawai_test_support.h"
#include "common/fake_platform.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace kawaitest;

// The item bytes of one encoded track, behind its 7 header bytes.
Bytes EncodedItems(std::uint8_t part, std::uint8_t g, std::uint8_t t) {
    SaveBuffer.assign(16, 0);   // small on purpose: the encoder grows it
    const std::int32_t end = EncodeKawaiTrack(part, g, t, 0);
    return Bytes(SaveBuffer.begin() + 7, SaveBuffer.begin() + end);
}

struct EncodeCase {
    const char* what;
    TimeSignature signature;
    std::int32_t length;
    std::vector<Ev> events;
    Bytes items;
};

TEST(KawaiWriter, EncodesBeatsAndItems) {
    const EncodeCase cases[] = {
        {"empty one-bar 4/4 track", {4, 3, 4}, 768, {}, {0xFA, 0x03, 0xF8, 0xF8, 0xF8, 0xFC}},
        {"two bars of 3/4", {3, 2, 4}, 1152, {}, {0xFA, 0x02, 0xF8, 0xF8, 0xFA, 0x02, 0xF8, 0xF8, 0xFC}},
        {"6/8 beats of 96 ticks", {6, 5, 8}, 576, {}, {0xFA, 0x25, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xFC}},
        {"note at tick 100: beat 0, offset 50", {4, 3, 4}, 768, {{100, 0x90, 60, 100, 96}},
         {0xFA, 0x03, 60, 50, 48, 100, 0xF8, 0xF8, 0xF8, 0xFC}},
        {"note at tick 193: beat 1, offset 0", {4, 3, 4}, 768, {{193, 0x90, 60, 100, 96}},
         {0xFA, 0x03, 0xF8, 60, 0, 48, 100, 0xF8, 0xF8, 0xFC}},
        {"note of 254 ticks: 4-byte item", {4, 3, 4}, 192, {{0, 0x90, 60, 100, 254}}, {0xFA, 0x03, 60, 0, 127, 100, 0xFC}},
        {"note of 256 ticks: 6-byte item", {4, 3, 4}, 192, {{0, 0x90, 60, 100, 256}},
         {0xFA, 0x03, 60, 0, 254, 100, 0, 1, 0xFC}},
        {"note longer than the format holds", {4, 3, 4}, 192, {{0, 0x90, 60, 100, 70000}},
         {0xFA, 0x03, 60, 0, 254, 100, 127, 255, 0xFC}},
        {"negative note length", {4, 3, 4}, 192, {{0, 0x90, 60, 100, -40}}, {0xFA, 0x03, 60, 0, 0, 100, 0xFC}},
        {"program change with its bank", {4, 3, 4}, 192, {{8, 0xC0, 5, 121, 2}},
         {0xFA, 0x03, 0xB0, 4, 0, 121, 0xB0, 4, 32, 2, 0xC0, 4, 5, 0xFC}},
        {"controller, pitch bend, tempo event", {4, 3, 4}, 192,
         {{0, 0xB0, 7, 90}, {2, 0xE0, 0, 64}, {4, 0xF3, 1, 2}, {6, 0x80, 60, 0}},
         {0xFA, 0x03, 0xB0, 0, 7, 90, 0xE0, 1, 0, 64, 0xFD, 2, 1, 2, 0xFC}},
        {"2/2 keeps its bar as 4/4", {2, 1, 2}, 768, {}, {0xFA, 0x03, 0xF8, 0xF8, 0xF8, 0xFC}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kKawaiZ1000Model);
        DestinationTimeSignature = c.signature;
        PutTrack(0, 0, 3, c.events, c.length);
        EXPECT_EQ(EncodedItems(0, 0, 3), c.items);
    }
}

TEST(KawaiWriter, EncodesTheTrackHeaderInRange) {
    struct HeaderCase {
        const char* what;
        std::uint8_t model;
        std::string device;
        std::uint8_t track;
        int bank, sound, volume, pan, chorus, reverb, wrap, turn, acc, lower;
        Bytes header;
    };
    const HeaderCase cases[] = {
        {"CP: reverb high nibble, chorus low", kKawaiCpModel, "CP110", 3, 8, 5, 100, 64, 3, 9, 7, 2, 1, 28,
         {8, 5, 100, 64, 0x93, 0x79, 28}},
        {"CP: levels past 15 are cut", kKawaiCpModel, "CP110", 3, 0, 0, 100, 64, 40, 99, 0, 0, 0, 0,
         {0, 0, 100, 64, 0xFF, 0, 0}},
        {"CP205 drum track gets bank 129", kKawaiCpModel, "CP205/185/175/155", 0, 120, 0, 100, 64, 0, 0, 0, 0, 0, 0,
         {129, 0, 100, 64, 0, 0, 0}},
        {"Z1000: bit 1 chorus on, bit 0 reverb on", kKawaiZ1000Model, "CP110", 3, 0, 0, 100, 64, 1, 1, 0, 0, 0, 0,
         {0, 0, 100, 64, 0x03, 0, 0}},
        {"Z1000: chorus alone", kKawaiZ1000Model, "CP110", 3, 0, 0, 100, 64, 1, 0, 0, 0, 0, 0,
         {0, 0, 100, 64, 0x02, 0, 0}},
        {"Z1000: reverb alone", kKawaiZ1000Model, "CP110", 3, 0, 0, 100, 64, 0, 1, 0, 0, 0, 0,
         {0, 0, 100, 64, 0x01, 0, 0}},
        {"values outside a byte are cut", kKawaiZ1000Model, "CP110", 3, 300, -5, 999, -1, 0, 0, 20, 9, 9, 400,
         {255, 0, 255, 64, 0, 0xFF, 255}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model, c.device);
        TrackHeader& h = StyleHeaders(0, c.track);
        h.BankSelectMsb = static_cast<std::int16_t>(c.bank);
        h.Sound = c.sound;
        h.Volume = static_cast<std::int16_t>(c.volume);
        h.Pan = static_cast<std::int16_t>(c.pan);
        h.Chorus = static_cast<std::int16_t>(c.chorus);
        h.Reverb = static_cast<std::int16_t>(c.reverb);
        h.ModelParam = static_cast<std::uint8_t>(c.wrap);
        h.ModelParam1 = static_cast<std::int16_t>(c.turn);
        h.ModelParam2 = static_cast<std::int16_t>(c.acc);
        h.ModelParam3 = static_cast<std::int16_t>(c.lower);
        SaveBuffer.assign(64, 0);
        EncodeKawaiTrack(0, 0, c.track, 0);
        EXPECT_EQ(Bytes(SaveBuffer.begin(), SaveBuffer.begin() + 7), c.header);
    }
}

TEST(KawaiWriter, EmptyFilesAndTemplatesHaveTheFormatsSizes) {
    for (const auto& [model, size, file] : {std::tuple{kKawaiZ1000Model, 2208, "INIT_z1.al2"},
                                           std::tuple{kKawaiCpModel, 2364, "INIT_cp.e51"}}) {
        SCOPED_TRACE(file);
        ResetWorld();
        const Bytes image = BuildEmptyKawaiTemplate(model);
        EXPECT_EQ(image.size(), static_cast<std::size_t>(size));
        EXPECT_EQ(DetectFileFormat(image), model);
        // The shipped template is exactly our writer's output.
        EXPECT_EQ(ReadFile(DataFolder() + "/init_kaw/" + file), image);
        // Every one of the 128 directory slots points at a 13-byte block.
        const std::int32_t area = KawaiTrackAreaStart(model);
        int slots = 0;
        for (std::uint8_t part = 0; part < KawaiPartCount(model); ++part)
            for (std::uint8_t g = 0; g < 2; ++g)
                for (std::uint8_t t = 0; t < 8; ++t) {
                    const std::int32_t pointer = GetKawaiTrackPointer(image, part, t, g, model, false);
                    if (KawaiPointerPosition(model, part, t, g) < 0) continue;
                    ++slots;
                    ASSERT_GE(pointer, 0);
                    EXPECT_EQ(image[static_cast<std::size_t>(area + pointer + 7)], 0xFA);
                }
        EXPECT_EQ(slots, 128);
    }
}

TEST(KawaiWriter, MemoryInfoReportsTheFileLength) {
    SetUpDestination(kKawaiCpModel);
    StyleSlotNames = {"Ballad"};
    ShowKawaiMemInfo();
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Used Bytes:   2364"), std::string::npos)
        << Fake().dialogs.messages.back().text;
}

TEST(KawaiWriter, CpSlotsWithoutEventsGetTheAbsentPointer) {
    SetUpDestination(kKawaiCpModel);
    StyleHeaders(4, 8 + 2).EventCount = 0;   // intro 1, chord group 1, track 2: nothing at all
    // Keep the buffer's layout: the emptied block's end marker moves to the next track.
    StyleHeaders(4, 8 + 3).FirstEvent -= 1;
    StyleHeaders(4, 8 + 3).EventCount += 1;
    const Bytes image = SaveImage();
    const auto at = static_cast<std::size_t>(KawaiPointerPosition(kKawaiCpModel, 4, 2, 1));
    EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at) + 4),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(GetKawaiTrackPointer(image, 4, 2, 1, kKawaiCpModel, false), -1);
    EXPECT_EQ(image.size(), 2364u - 13u);
}

// A style with something of every kind the format carries, on both models.
void FillStyle(std::uint8_t model) {
    const bool cp = model == kKawaiCpModel;
    const std::uint8_t intro = cp ? 4 : 6;
    const std::uint8_t fill = cp ? 6 : 7;
    // Drum notes of the lengths a converted style brings: a long one takes the six-byte item.
    PutTrack(0, 0, 0, {{0, 0xC0, 8, 0, 127}, {0, 0x90, 36, 100, 2}, {192, 0x90, 38, 90, 40}, {384, 0x90, 42, 80, 600}}, 1536);
    PutTrack(0, 0, 3,
             {{0, 0xC0, 0, 8, 0},
              {0, 0xB0, 7, 100},
              {96, 0x90, 60, 100, 180},
              {200, 0xE0, 0, 70},
              {400, 0x90, 64, 90, 600},
              {768, 0xB0, 11, 80},
              {800, 0xF3, 3, 4},
              {1000, 0x90, 67, 70, 300}},
             1536);
    for (int t = 1; t < 8; ++t)
        if (t != 3) StyleHeaders(0, t).LengthTicks = 1536;
    StyleHeaders(0, 0).LengthTicks = 1536;
    PutTrack(intro, 1, 5, {{0, 0xC0, 4, 0, 0}, {0, 0x90, 62, 100, 40000}}, 40704);   // a long intro track
    // A note of no length, and a key struck twice at once: the file holds them, and so
    // does the style loaded from it.
    PutTrack(intro, 0, 4, {{0, 0x90, 50, 90, 0}, {96, 0x90, 52, 90, 100}, {96, 0x90, 52, 80, 50}}, 40704);
    // A part has one length in all its tracks.
    for (int s = 0; s < 16; ++s) StyleHeaders(intro, s).LengthTicks = 40704;
    PutTrack(fill, 0, 2, {{10, 0x90, 48, 64, 4}}, 768);
    TrackHeader& h = StyleHeaders(0, 3);
    h.Sound = 0;
    h.BankSelectMsb = 8;
    h.Volume = 90;
    h.Pan = 30;
    h.Chorus = cp ? 5 : 1;
    h.Reverb = cp ? 11 : 1;
    h.ModelParam = 7;
    h.ModelParam1 = 2;
    h.ModelParam2 = 1;
    h.ModelParam3 = 28;
    StyleName = cp ? "Round Trip Ballad" : "RoundTrip";
    DestinationTempo = 96;
}

TEST(KawaiRoundTrip, LoadSaveLoadSaveReachesAFixedPoint) {
    for (std::uint8_t model : {kKawaiZ1000Model, kKawaiCpModel}) {
        SCOPED_TRACE(model == kKawaiCpModel ? "CP" : "Z1000");
        SetUpDestination(model);
        FillStyle(model);
        const Bytes first = SaveImage();
        ASSERT_TRUE(LoadImage(first, model));
        EXPECT_EQ(DestinationTempo, 96);
        EXPECT_EQ(StyleName.substr(0, 9), model == kKawaiCpModel ? "Round Tri" : "RoundTrip");

        // Main 1, track 3: every item back where it stood; the bank selects ride on the
        // program change and stay no controllers of their own.
        const std::vector<Ev> expected = {{0, 0xC0, 0, 8, 0},      {0, 0xB0, 7, 100},   {96, 0x90, 60, 100, 180},
                                          {200, 0xE0, 0, 70},      {400, 0x90, 64, 90, 600}, {768, 0xB0, 11, 80},
                                          {800, 0xF3, 3, 4},       {1000, 0x90, 67, 70, 300}};
        EXPECT_EQ(TrackEvents(StyleData, 0, 3), expected);
        // Drum notes keep the lengths the file holds; the kit program keeps its bank LSB of 127.
        EXPECT_EQ(TrackEvents(StyleData, 0, 0),
                  (std::vector<Ev>{{0, 0xC0, 8, 0, 127}, {0, 0x90, 36, 100, 2}, {192, 0x90, 38, 90, 40}, {384, 0x90, 42, 80, 600}}));
        const std::uint8_t intro = model == kKawaiCpModel ? 4 : 6;
        // The long track and its long note: nothing wraps at 32768 ticks.
        EXPECT_EQ(TrackEvents(StyleData, intro, 8 + 5), (std::vector<Ev>{{0, 0xC0, 4, 0, 0}, {0, 0x90, 62, 100, 40000}}));
        EXPECT_EQ(StyleHeaders(intro, 8 + 5).LengthTicks, 40704);
        EXPECT_EQ(TrackEvents(StyleData, intro, 4),
                  (std::vector<Ev>{{0, 0x90, 50, 90, 0}, {96, 0x90, 52, 90, 100}, {96, 0x90, 52, 80, 50}}));
        const TrackHeader& h = StyleHeaders(0, 3);
        EXPECT_EQ(h.BankSelectMsb, 8);
        EXPECT_EQ(h.Volume, 90);
        EXPECT_EQ(h.Pan, 30);
        EXPECT_EQ(h.Chorus, model == kKawaiCpModel ? 5 : 1);
        EXPECT_EQ(h.Reverb, model == kKawaiCpModel ? 11 : 1);
        EXPECT_EQ(h.ModelParam, 7);
        EXPECT_EQ(h.ModelParam1, 2);
        EXPECT_EQ(h.ModelParam2, 1);
        EXPECT_EQ(h.ModelParam3, 28);
        EXPECT_EQ(h.LengthTicks, 1536);

        // The save of the style as loaded writes what was read, byte for byte.
        const Bytes second = SaveImage();
        EXPECT_EQ(second, first);
        ASSERT_TRUE(LoadImage(second, model));
        EXPECT_EQ(SaveImage(), second);
    }
}

// The levels a conversion gives back at the end of a passage can stand in a track's list behind
// a later event (a modulation reset after the last note). The file orders its items by beats:
// each level comes back at its tick (on the grid of 2 ticks), the part keeps its length and no
// track grows a beat; a level on the part's last odd tick stays inside the part.
TEST(KawaiRoundTrip, ALevelListedBehindALaterEventComesBackAtItsTickInAPartOfItsLength) {
    for (std::uint8_t model : {kKawaiZ1000Model, kKawaiCpModel}) {
        SCOPED_TRACE(model == kKawaiCpModel ? "CP" : "Z1000");
        SetUpDestination(model);
        PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 2}, {384, 0x90, 38, 100, 2}}, 1536);
        PutTrack(0, 0, 3,
                 {{0, 0x90, 60, 100, 96},
                  {1152, 0x90, 64, 100, 95},
                  {1500, 0xB0, 1, 0},     // a beat later than the levels
                  {1247, 0xB0, 7, 59},    // where the last note ends: listed behind the modulation
                  {1247, 0xB0, 10, 84},
                  {1535, 0xB0, 11, 90}},  // the part's last tick
                 1536);
        for (int t = 0; t < 8; ++t) StyleHeaders(0, t).LengthTicks = 1536;
        // The block: items in the order of their beats, 8 beats and the end byte.
        EXPECT_EQ(EncodedItems(0, 0, 3),
                  (Bytes{0xFA, 0x03, 60, 0, 48, 100, 0xF8, 0xF8, 0xF8, 0xFA, 0x03, 0xF8, 0xF8, 64, 0, 47, 100, 0xB0, 47,
                         7, 59, 0xB0, 47, 10, 84, 0xF8, 0xB0, 78, 1, 0, 0xB0, 95, 11, 90, 0xFC}));
        ASSERT_TRUE(LoadImage(SaveImage(), model));
        EXPECT_EQ(TrackEvents(StyleData, 0, 3),
                  (std::vector<Ev>{{0, 0x90, 60, 100, 96},
                                   {1152, 0x90, 64, 100, 94},
                                   {1246, 0xB0, 7, 59},
                                   {1246, 0xB0, 10, 84},
                                   {1500, 0xB0, 1, 0},
                                   {1534, 0xB0, 11, 90}}));
        for (int t : {0, 3}) {
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(StyleHeaders(0, t).LengthTicks, 1536);
            EXPECT_EQ(StyleHeaders(0, t).LengthBars, 2);
        }
    }
}

// Mains and fills have no minor chord group in the file: the save tells before the write how
// many notes stay behind; the intro's minor group is written and says nothing.
TEST(KawaiSave, TellsHowManyNotesTheFileCannotHold) {
    for (std::uint8_t model : {kKawaiZ1000Model, kKawaiCpModel}) {
        SCOPED_TRACE(model == kKawaiCpModel ? "CP" : "Z1000");
        SetUpDestination(model);
        qv::testing::LoadMessageLanguage("English");
        testing::TempFolder folder;
        const std::uint8_t intro = model == kKawaiCpModel ? 4 : 6;
        const std::uint8_t fill = model == kKawaiCpModel ? 6 : 7;
        PutTrack(intro, 1, 3, {{0, 0x90, 60, 100, 96}});
        PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}});
        const auto save = [&](const std::string& name) {
            Fake().dialogs.messages.clear();
            Fake().dialogs.fileAnswers.push_back({true, folder.File(name), 1});
            return SaveKawaiStyle();
        };
        ASSERT_TRUE(save("A.AL2"));
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        PutTrack(0, 1, 3, {{0, 0x90, 63, 100, 96}, {96, 0x90, 63, 0, 96}, {192, 0xB0, 7, 90}});
        PutTrack(fill, 1, 5, {{0, 0x90, 63, 100, 96}, {96, 0x90, 65, 100, 96}});
        // Told before the write, with the choice to stop: No writes nothing.
        Fake().dialogs.messageAnswers.push_back({1, false});
        EXPECT_FALSE(save("B.AL2"));
        EXPECT_FALSE(std::filesystem::exists(folder.File("B.AL2")));
        ASSERT_TRUE(save("B.AL2"));
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find(": 3 notes of the minor chord group"), std::string::npos)
            << Fake().dialogs.messages[0].text;
        EXPECT_TRUE(std::filesystem::exists(folder.File("B.AL2")));
    }
}

}  // namespace
}  // namespace qv
