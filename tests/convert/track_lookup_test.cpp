#include "convert/track_lookup.h"

#include <gtest/gtest.h>

#include "engine_test_state.h"

namespace qv {
namespace {

using testing::MakerCall;

class TrackLookup : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetEngineState(); }
    void TearDown() override { ResetMakerRegistry(); }

    static TrackHeader& Header(std::uint8_t part, std::uint8_t slot) { return StyleHeaders(part, slot); }
    static void SetSound(std::uint8_t part, std::uint8_t slot, std::int32_t sound, std::int16_t msb, std::int16_t lsb) {
        Header(part, slot).Sound = sound;
        Header(part, slot).BankSelectMsb = msb;
        Header(part, slot).BankSelectLsb = lsb;
    }
    std::vector<MakerCall> log_;
};

TEST_F(TrackLookup, SoundCodesPackProgramAndBanksPerMaker) {
    // Bank MSB 2, bank LSB 1, program 5 (the sound field's low 7 bits: 133 gives 5).
    SetSound(1, 3, 133, 2, 1);
    struct Case { std::uint8_t model; std::int32_t code; };
    const Case cases[] = {
        {6, 33029},  {10, 33029},                    // Roland: L x 32768 + M x 128 + p
        {11, 133},   {12, 133},                      // Korg i-series: L x 128 + p
        {13, 32901},                                 // Korg PA-80: M x 16384 + L x 128 + p
        {16, 16645}, {19, 16645}, {23, 16645}, {27, 16645}, {33, 16645},   // L x 16384 + M x 128 + p
        {20, 261},   {21, 261},   {37, 261},  {38, 261},                     // M x 128 + p
        {0, -1},     {14, -1},    {15, -1},   {28, -1}, {32, -1}, {34, -1}, {36, -1}, {39, -1}, {45, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        EXPECT_EQ(GetTrackSound(c.model, 1, 3), c.code);
    }
}

TEST_F(TrackLookup, WersiAndKawaiBankLimitsAndTheKawai205Layout) {
    struct Case { const char* what; std::uint8_t model; std::uint8_t slot; std::int16_t msb; std::int32_t sound;
                  const char* device; std::int32_t code; };
    const Case cases[] = {
        {"Wersi MSB 127", 20, 1, 127, 3, "CP170/150/130", -1},
        {"Kawai Z MSB 127", 37, 1, 127, 3, "CP170/150/130", -1},
        {"Wersi MSB 126", 21, 1, 126, 3, "CP170/150/130", 16131},
        {"CP 205, slot 2", 38, 2, 2, 133, "CP205", 2 * 16384 + 128 * 121 + 133},
        {"CP 205, slot 2, MSB above 127", 38, 2, 130, 133, "CP205", 2 * 16384 + 128 * 95 + 133},
        {"CP 205, slot 1: the plain packing", 38, 1, 2, 133, "CP205", 2 * 128 + 5},
        {"Z 1000 with a 205 device name", 37, 2, 2, 133, "CP205", 2 * 128 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KawaiDeviceName = c.device;
        SetSound(0, c.slot, c.sound, c.msb, 0);
        EXPECT_EQ(GetTrackSound(c.model, 0, c.slot), c.code);
    }
}

TEST_F(TrackLookup, UnsetFieldsEnterThePackingAsMinusOne) {
    // Sound -1 gives program 127; both banks -1.
    SetSound(0, 0, -1, -1, -1);
    EXPECT_EQ(GetTrackSound(6, 0, 0), -32768 - 128 + 127);
    EXPECT_EQ(GetTrackSound(20, 0, 0), -128 + 127);
}

TEST_F(TrackLookup, OpenArtSystemCodesComeFromItsSoundListLine) {
    SoundList.assign(900, "  0   0   0 Empty");
    SoundList[2 * 128 + 5] = "  5   1 121 Grand";
    SoundList[880] = " 12   3   4 Last";
    struct Case { const char* what; std::int16_t msb; std::int32_t sound; std::int32_t code; };
    const Case cases[] = {
        {"line 261", 2, 5, 5 + 128 * 1 + 16384 * 121},
        {"line 880", 6, 112, 12 + 128 * 3 + 16384 * 4},
        {"line 881 is beyond the list's use", 6, 113, 0},
        {"a negative index", -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSound(0, 1, c.sound, c.msb, 0);
        EXPECT_EQ(GetTrackSound(22, 0, 1), c.code);
    }
    SoundList.resize(100);
    SetSound(0, 1, 5, 2, 0);
    EXPECT_EQ(GetTrackSound(22, 0, 1), 0) << "an index past the list's end";
}

TEST_F(TrackLookup, TechnicsSoundsComeFromTheComposerColumnOfTheStyleSlot) {
    testing::RecordingMaker* technics = testing::RegisterRecordingMaker(MakerId::Technics, log_);
    technics->translateAdd = 1;
    ComposerParaTable.Resize(90, 200);
    CurrentStyleSlot = 2;
    TracksPerChord = 5;
    // Part 3 lives in column 63. Track 0 (the drums): kit 10; track 1: program 20, bank 3.
    ComposerParaTable.At(63, 24) = 10;
    ComposerParaTable.At(63, 25) = 2;
    ComposerParaTable.At(63, 32) = 20;
    ComposerParaTable.At(63, 33) = 3;
    struct Case { std::uint8_t slot; std::int32_t sent; std::int32_t sound; };
    const Case cases[] = {
        {0, -1, 250},               // the drum track: its kit code, 240 + the kit, not translated
        {5, -1, 250},               // ... also in the second chord group
        {10, -1, 250},              // ... and the third
        {1, 3 * 256 + 20, 3 * 256 + 21},
        {6, 3 * 256 + 20, 3 * 256 + 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.slot));
        log_.clear();
        EXPECT_EQ(GetTrackSound(4, 3, c.slot), c.sound);
        if (c.sent < 0) {
            EXPECT_TRUE(log_.empty());
            continue;
        }
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0], (MakerCall{MakerId::Technics, "TranslateSound", 4, c.sent, 4004, ""}));
    }
    // Without the module the sound is not known.
    ResetMakerRegistry();
    EXPECT_EQ(GetTrackSound(4, 3, 1), -1);
}

TEST_F(TrackLookup, VolumesOfTenOrMoreForTheModelsThatKeepThem) {
    for (int model = 0; model <= 40; ++model) {
        SCOPED_TRACE(model);
        // Every destination's file keeps a volume its keyboard plays; the read-only sources
        // (GEM WS and WX, MIDI files, the software arrangers, older Yamaha models, song parts)
        // keep none.
        const bool keeps = model <= 13 || (model >= 16 && model <= 27) || model == 33 || model == 37 || model == 38;
        const auto m = static_cast<std::uint8_t>(model);
        Header(2, 4).Volume = 9;
        EXPECT_EQ(GetTrackVolume(m, 2, 4), -1);
        Header(2, 4).Volume = 10;
        EXPECT_EQ(GetTrackVolume(m, 2, 4), keeps ? 10 : -1);
        Header(2, 4).Volume = 127;
        EXPECT_EQ(GetTrackVolume(m, 2, 4), keeps ? 127 : -1);
    }
    EXPECT_EQ(GetTrackVolume(6, 200, 0), -1) << "a part outside the table";
}

TEST_F(TrackLookup, PartLengthsInBarsAndTicks) {
    BarTicks = 576;
    ComposerParaTable.Resize(40, 200);
    ComposerParaTable.At(7, 13) = 0x83;   // bars - 1 in the low 7 bits
    Header(7, 2).LengthBars = 6;
    Engine.StsPartLengthBars = [](std::uint8_t part) { return part == 7 ? 0x102 : 1; };
    struct Case { const char* what; std::uint8_t model; std::uint8_t part; std::int16_t bars; };
    const Case cases[] = {
        {"Technics composer row 13", 3, 7, 4},
        {"song-to-style part table, low byte", 39, 7, 2},
        {"song-to-style beyond part 16", 39, 17, 0},
        {"header length", 33, 7, 6},
        {"header outside the table", 33, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t bars = -5;
        EXPECT_EQ(GetPartLengthTicks(c.model, c.part, 2, bars), c.bars * 576);
        EXPECT_EQ(bars, c.bars);
    }
    // The product is computed wide: 32767 bars of 32767 ticks.
    Header(7, 2).LengthBars = 32767;
    BarTicks = 32767;
    std::int16_t bars = 0;
    EXPECT_EQ(GetPartLengthTicks(20, 7, 2, bars), 32767 * 32767);
}

TEST_F(TrackLookup, TrackSoundNameOfAnSffStyleTurnsThePackingIntoTheYamahaKey) {
    testing::RecordingMaker* yamaha = testing::RegisterRecordingMaker(MakerId::Yamaha, log_);
    SoundList = {"  0   0   0 Grand Piano", "  5   1   2 Bright"};
    SetSound(0, 1, 5, 2, 1);   // code 16645 = L x 16384 + M x 128 + p
    yamaha->foundIndex = 1;
    EXPECT_EQ(GetTrackSoundName(33, 0, 1), "Bright");
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].a, 2 * 16384 + 1 * 128 + 5);   // M x 16384 + L x 128 + p

    yamaha->foundIndex = -1;
    EXPECT_EQ(GetTrackSoundName(33, 0, 1), "");
    yamaha->foundIndex = 2;   // no such line
    EXPECT_EQ(GetTrackSoundName(33, 0, 1), "");
    SetSound(0, 1, 5, -1, -1);   // negative code: no lookup at all
    log_.clear();
    EXPECT_EQ(GetTrackSoundName(33, 0, 1), "");
    EXPECT_TRUE(log_.empty());
    ResetMakerRegistry();
    SetSound(0, 1, 5, 2, 1);
    EXPECT_EQ(GetTrackSoundName(33, 0, 1), "") << "no Yamaha module";
}

TEST_F(TrackLookup, GsNamesOfSoundsAndKits) {
    GsSoundNames.assign(241, "99A88   Filler");
    GsSoundNames[0] = "00A11   Piano 1";
    GsSoundNames.push_back("00D11   First kit");   // 241
    GsSoundNames.push_back("00B11   Standard");    // 242: kit 0
    GsSoundNames.push_back("00B12   Room Kit");    // 243: kit 1
    GsGroupStarts[16] = 241;
    GsGroupStarts[17] = 244;
    EXPECT_EQ(GetSoundName(33, 0, 0, 0, false, true), "Piano 1");
    EXPECT_EQ(GetSoundName(6, 0, 0, 0, true, true), "Standard Kit");
    EXPECT_EQ(GetSoundName(6, 1, 0, 0, true, true), "Room Kit");
    EXPECT_EQ(GetSoundName(6, 2, 0, 0, true, true), "");
    EXPECT_EQ(GetSoundName(6, 9, 3, 0, false, true), "");
}

TEST_F(TrackLookup, SoundNamesAskTheModelsLookupWithItsCode) {
    for (MakerId maker : testing::kAllMakers) testing::RegisterRecordingMaker(maker, log_)->foundIndex = 0;
    SoundList = {"  5   2   1 Sound name here"};
    struct Case { const char* what; std::uint8_t model; std::uint8_t destination; std::uint8_t p; std::uint8_t m;
                  std::uint8_t l; bool drum; const char* device; std::int32_t code; const char* name; };
    const Case cases[] = {
        {"Roland", 8, 8, 5, 2, 1, false, "", 32768 + 256 + 5, "Sound name here"},
        {"Roland drums", 8, 8, 5, 2, 1, true, "", 32768 + 256 + 5 + 32640, "Sound name here"},
        {"Korg i30", 12, 12, 5, 2, 1, false, "", 2 * 16384 + 128 + 5, "  1 Sound name here"},
        {"Korg PA80", 13, 13, 5, 2, 1, false, "", 2 * 16384 + 128 + 5, "Sound name here"},
        {"GEM", 17, 17, 5, 2, 1, false, "", 2 * 128 + 5, "  1 Sound name here"},
        {"Solton", 24, 24, 5, 2, 1, false, "", 2 * 128 + 5, "Sound name here"},
        {"Ketron drums", 26, 26, 5, 2, 1, true, "", 2 * 128 + 5 + 2080768, "Sound name here"},
        {"Yamaha", 34, 33, 5, 2, 1, false, "", 2 * 16384 + 128 + 5, "Sound name here"},
        {"Kawai sounds", 38, 38, 5, 2, 1, false, "CP170", 2 * 128 + 5, "Sound name here"},
        {"Kawai drums", 38, 38, 5, 2, 1, true, "CP170", 2 * 128 + 5 + 4161536, "Sound name here"},
        {"Kawai 205 sounds take the LSB", 38, 38, 5, 2, 1, false, "CP205", 1 * 128 + 5, "Sound name here"},
        {"Kawai 205 bank 95 raises the LSB", 38, 38, 5, 95, 1, false, "CP205", 129 * 128 + 5, "Sound name here"},
        {"Kawai 205 drums on the CP", 38, 38, 5, 2, 1, true, "CP205", 120 * 128 + 5, "Sound name here"},
        {"Kawai Z drums with a 205 name", 37, 38, 5, 2, 1, true, "CP205", 120 * 128 + 5 + 4161536, "Sound name here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.destination;
        KawaiDeviceName = c.device;
        log_.clear();
        EXPECT_EQ(GetSoundName(c.model, c.p, c.m, c.l, c.drum), c.name);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0].step, "FindSoundIndex");
        EXPECT_EQ(log_[0].model, c.model);
        EXPECT_EQ(log_[0].a, c.code);
        EXPECT_EQ(log_[0].b, 0) << "both Kawai options off";
    }
}

TEST_F(TrackLookup, SoundNamesByIndexAndOfTechnicsModels) {
    testing::RecordingMaker* technics = testing::RegisterRecordingMaker(MakerId::Technics, log_);
    SoundList.assign(300, "");
    SoundList[2 * 128 + 5] = "  5   2   0 Wersi voice";
    EXPECT_EQ(GetSoundName(20, 5, 2, 0), "  0 Wersi voice");   // 8 characters removed
    // The Open Art System names the line of the program and banks (here at index 2 x 128 + 5
    // too), 12 characters removed.
    EXPECT_EQ(GetSoundName(22, 5, 2, 0), "Wersi voice");
    EXPECT_EQ(GetSoundName(20, 5, 3, 0), "") << "an index past the list";
    EXPECT_TRUE(log_.empty());

    // Technics: the translated sound (bank x 256 + program) is the key the list is searched by,
    // the bank plainly as the KN lists give it. A style track's start program change carries
    // the bank in the bank MSB, the track's own program changes carry it x 16 in the LSB word.
    SoundList[0] = "  5   2 Technics voice";
    technics->foundIndex = 0;
    for (const auto& [msb, lsb] : {std::pair{2, 0}, std::pair{0, 32}, std::pair{1, 32}}) {
        SCOPED_TRACE(std::to_string(msb) + "/" + std::to_string(lsb));
        log_.clear();
        EXPECT_EQ(GetSoundName(5, 5, static_cast<std::uint8_t>(msb), static_cast<std::uint8_t>(lsb)), "Technics voice");
        ASSERT_EQ(log_.size(), 2u);
        EXPECT_EQ(log_[0], (MakerCall{MakerId::Technics, "TranslateSound", 5, 2 * 256 + 5, 5005, ""}));
        EXPECT_EQ(log_[1].a, 2 * 256 + 5);
    }
    // A memory sound (LSB word 127) is its line of the memory group, 128 + its number.
    log_.clear();
    GetSoundName(5, 3, 1, 127);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].a, 128 + 3);
    // Drum kits: the kit of program mod 112, plus 240.
    log_.clear();
    technics->kitAdd = 3;
    GetSoundName(5, 113, 0, 0, true);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0], (MakerCall{MakerId::Technics, "TranslateKit", 5, 1, 5005, ""}));
    EXPECT_EQ(log_[1].a, 1 + 3 + 240);

    for (std::uint8_t model : {std::uint8_t{28}, std::uint8_t{30}, std::uint8_t{39}}) EXPECT_EQ(GetSoundName(model, 5, 2, 0), "");
    ResetMakerRegistry();
    EXPECT_EQ(GetSoundName(8, 5, 2, 1), "") << "no Roland module";
}

}  // namespace
}  // namespace qv
