/*
 * Checks how stored settings become global option values. Texts are put into the fake platform's
 * store, LoadOptionSettings or LoadPathSettings reads them, and the globals are compared
 * afterwards. The number, rounding and flag conversions are tested by themselves first, because
 * the option tests build on their results. Since store and globals outlive a single load, the
 * loops set back what an earlier round could have left. The destination model has to be set before
 * loading, as it decides whether some keys count at all.
 */
#include "frame/settings_store.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetKorgState();
        InitModelNames();
    }
    // Writes straight into the fake store and not through SaveSetting, so the loading tests do not
    // depend on the saving code.
    void Store(const std::string& section, const std::string& key, const std::string& value) {
        Fake().settings.Save(AppSettingsName, section, key, value);
    }
};

TEST_F(SettingsStoreTest, ValueReadingAndRounding) {
    // Blanks are skipped even between digits, so "9 0" is 90. Reading stops at the first character
    // that cannot continue the number: "12abc" gives 12 and "1.5.5" gives 1.5. D marks an exponent
    // just as E does, so "2D1" is 2 * 10 = 20. A text without a leading number gives 0, not an
    // error.
    const struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"90", 90}, {"  90", 90}, {"9 0", 90}, {"90.5", 90.5}, {"-3", -3}, {"+4", 4}, {"", 0}, {"abc", 0},
        {"12abc", 12}, {"1e2", 100}, {"1.5.5", 1.5}, {".5", 0.5}, {"-", 0}, {"2D1", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ValText(c.text), c.value);
    }
    // A half goes to the even neighbour: 90.5 falls to 90 while 91.5 rises to 92. 255.5 becomes
    // 256, so a value that starts below 256 can leave the byte range by rounding.
    const struct Round {
        double in;
        double out;
    } rounds[] = {{90.5, 90}, {91.5, 92}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {255.5, 256}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.in);
        EXPECT_DOUBLE_EQ(RoundHalfEven(r.in), r.out);
    }
}

TEST_F(SettingsStoreTest, FlagsFromStoredTexts) {
    // A number counts as true unless it is zero. Texts that are neither a flag word nor a number
    // give no value, which is different from false and lets a caller keep what it had.
    const struct Case {
        const char* text;
        std::optional<std::int16_t> flag;
    } cases[] = {{"True", kTrue}, {"False", kFalse}, {"true", kTrue}, {" FALSE ", kFalse}, {"-1", kTrue},
                 {"0", kFalse}, {"2", kTrue}, {"maybe", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingToFlag(c.text), c.flag);
    }
}

TEST_F(SettingsStoreTest, OptionKeysMatchWithoutRegardToCase) {
    // The flags start as the opposite of what is stored, so the checks can pass only if the keys
    // were read.
    MarkFileName = kTrue;
    ExpAddPartName = kTrue;
    AutoVari = kFalse;
    ApplyRefForDestLoad = kFalse;
    ExpGetTempo = kFalse;
    Store("Options", "markfilename", "False");
    Store("Options", "ExpAddPartName", "False");
    Store("Options", "Auto_Vari", "True");
    Store("Options", "APPLYREFFORDESTLOAD", "True");
    Store("Options", "EXPGETTEMPO", "-1");
    // An unknown key among the options must not disturb the reading of the others.
    Store("Options", "NOT_AN_OPTION", "True");
    Store("Options", "Language", "Deutsch");
    LoadOptionSettings();
    EXPECT_EQ(MarkFileName, kFalse);
    EXPECT_EQ(ExpAddPartName, kFalse);
    EXPECT_EQ(AutoVari, kTrue);
    EXPECT_EQ(ApplyRefForDestLoad, kTrue);
    EXPECT_EQ(ExpGetTempo, kTrue);
    EXPECT_EQ(LanguageName, "Deutsch");
}

TEST_F(SettingsStoreTest, CompressedOnlyForGeneralmusicDestinations) {
    for (const std::uint8_t model : {5, 15, 16, 19, 20}) {
        SCOPED_TRACE(int(model));
        // The stored texts are cleared in each round and Compressed goes back to false, so a True
        // loaded for 16 or 19 cannot carry over to 20.
        ResetFakePlatform();
        Compressed = kFalse;
        DestinationModel = model;
        Store("Options", "COMPRESSED", "True");
        LoadOptionSettings();
        // The key counts for models 16 to 19, ends included; 15 and 20 are the neighbours just
        // outside, where the stored True is ignored.
        EXPECT_EQ(Compressed, (model >= 16 && model <= 19) ? kTrue : kFalse);
    }
}

TEST_F(SettingsStoreTest, ByteOptions) {
    // The rows start from a value unlike the expected one, except where nothing may change: 300
    // does not fit a byte and "x" is no number, so both keep the old value.
    const struct Case {
        const char* what;
        const char* key;
        const char* value;
        std::uint8_t* target;
        std::uint8_t before;
        std::uint8_t after;
    } cases[] = {
        {"volume", "DEFAULTVOLUME", "90", &DefaultVolume, 100, 90},
        {"half to even, down", "DEFAULTVOLUME", "90.5", &DefaultVolume, 100, 90},
        {"half to even, up", "DEFAULTVOLUME", "91.5", &DefaultVolume, 100, 92},
        {"leading blanks", "defaultdrumvolume", "  77", &DefaultDrumVolume, 100, 77},
        {"out of range keeps the value", "DEFAULTVOLUME", "300", &DefaultVolume, 100, 100},
        {"import/export mode", "ExpImpMode", "0", &ExpImpMode, 1, 0},
        {"recognise mode", "EXPPARTRECOGNIZEMODE", "3", &ExpPartRecognizeMode, 0, 3},
        {"not a number keeps the mode", "EXPIMPMODE", "x", &ExpImpMode, 1, 1},
        {"device map true", "DeviceMap", "True", &DeviceMap, 0, 1},
        {"device map false", "DEVICEMAP", "False", &DeviceMap, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, keys stored by earlier rows would be loaded again along with the new one.
        ResetFakePlatform();
        *c.target = c.before;
        Store("Options", c.key, c.value);
        LoadOptionSettings();
        EXPECT_EQ(*c.target, c.after);
    }
}

TEST_F(SettingsStoreTest, CommonKeysByDestination) {
    // All three names stay stored throughout, so the destination alone decides which one is taken:
    // 33 the first, 11 and 12 the second, 38 the third, and 5 none.
    Store("Common", "SFFDeviceName", "TYROS");
    Store("Common", "KorgDeviceName", "i30");
    Store("Common", "KawaiDeviceName", "CP205");
    const struct Case {
        std::uint8_t model;
        const char* sff;
        const char* korg;
        const char* kawai;
    } cases[] = {
        {33, "TYROS", "i1 - i3", "CP170/150/130"},
        {11, "PSR-9000", "i30", "CP170/150/130"},
        {12, "PSR-9000", "i30", "CP170/150/130"},
        {38, "PSR-9000", "i1 - i3", "CP205"},
        {5, "PSR-9000", "i1 - i3", "CP170/150/130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        DestinationModel = c.model;
        // The defaults are put back because the previous round may have loaded a stored name over
        // them.
        SffDeviceModel = "PSR-9000";
        KorgDeviceName = "i1 - i3";
        KawaiDeviceName = "CP170/150/130";
        LoadOptionSettings();   // runs with an empty "Options" section too
        EXPECT_EQ(SffDeviceModel, c.sff);
        EXPECT_EQ(KorgDeviceName, c.korg);
        EXPECT_EQ(KawaiDeviceName, c.kawai);
    }
}

TEST_F(SettingsStoreTest, OasModeAndExpansionFactors) {
    const struct Case {
        const char* stored;   // nullptr: absent
        std::uint8_t mode;
    } cases[] = {{"2", 1}, {"1", 1}, {"0", 0}, {"-1", 0}, {nullptr, 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        ResetFakePlatform();
        // Starting from 1 shows that the mode is written in every row, even with the key absent: a
        // number above 0 gives 1, anything else 0.
        OasMode = 1;
        if (c.stored) Store("Common", "OasMode", c.stored);
        LoadOptionSettings();
        EXPECT_EQ(OasMode, c.mode);
    }

    ResetFakePlatform();
    MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
    // Velocity is factor 0 and chorus factor 4. An empty text or a word leaves its factor at the
    // default instead of turning it into 0.
    Store("Common", "MaxExpandVelocity", "3.25");
    Store("Common", "MaxExpandReverb", "");
    Store("Common", "MaxExpandChorus", "1.75");
    Store("Common", "MaxExpandVolume", "much");
    LoadOptionSettings();
    EXPECT_FLOAT_EQ(MaxExpandFactors[0], 3.25f);
    EXPECT_FLOAT_EQ(MaxExpandFactors[1], 1.5f);
    EXPECT_FLOAT_EQ(MaxExpandFactors[2], 1.5f);
    EXPECT_FLOAT_EQ(MaxExpandFactors[3], 2.0f);
    EXPECT_FLOAT_EQ(MaxExpandFactors[4], 1.75f);
}

TEST_F(SettingsStoreTest, PathKeysMatchModelNamesExactly) {
    DestinationModel = 5;
    ModelNames[ModelCount] = "Unknown file format";
    Store("Path", "Technics KN5000", "/music/kn5000");
    // Unlike option keys, path keys mind case: this one differs from the model name in case alone
    // and leaves entry 2 empty.
    Store("Path", "technics kn2000/ 1200", "/wrong/case");
    Store("Path", "Roland VA-7/76/5", "/music/va7");
    // A "Save " key counts for the current destination only. Its folder goes into the extra entry
    // behind the models, index ModelCount; the same key for another model is dropped.
    Store("Path", "Save Technics KN5000", "/music/saved");
    Store("Path", "Save Roland VA-7/76/5", "/not/the/destination");
    Store("Path", "Somewhere", "/ignored");
    LoadPathSettings();
    EXPECT_EQ(ModelPaths[5], "/music/kn5000");
    EXPECT_EQ(ModelPaths[2], "");
    EXPECT_EQ(ModelPaths[10], "/music/va7");
    EXPECT_EQ(ModelPaths[ModelCount], "/music/saved");
    for (int i = 40; i < ModelCount; ++i) EXPECT_EQ(ModelPaths[i], "") << i;
}

TEST_F(SettingsStoreTest, SaveFolderNeedsTheUnknownFormatName) {
    DestinationModel = 5;
    Store("Path", "Save Technics KN5000", "/music/saved");
    // Entry ModelCount of ModelNames was not given its name here, and without it the save folder
    // is not stored.
    LoadPathSettings();
    EXPECT_EQ(ModelPaths[ModelCount], "");
}

TEST_F(SettingsStoreTest, StoreOperationsUseTheProgramName) {
    SaveSetting("Common", "Language", "Deutsch");
    // Lookups ignore case, while the last check shows that the key is listed with the spelling it
    // was saved under.
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Common", "language"), "Deutsch");
    EXPECT_EQ(GetSetting("Common", "LANGUAGE"), "Deutsch");
    EXPECT_EQ(GetSetting("Common", "Nothing"), "");
    ASSERT_EQ(GetAllSettings("Common").size(), 1u);
    EXPECT_EQ(GetAllSettings("Common")[0].first, "Language");
}

}  // namespace
}  // namespace qv
