/*
 * Checks AdaptTextsToModel, which rewrites the loaded menu captions, program texts and message
 * texts for the destination model. The placeholder "KN 3000" becomes the model's name and, for
 * destinations other than Technics, "Bank" or "banca" becomes a word for styles. How far that
 * second step goes depends on the place: File items change with or without the placeholder,
 * program and message texts just where they held it. The fixture's Adapt loads this global state
 * and makes the call, and the tests read the globals afterwards.
 */
#include "common/model_captions.h"

#include <gtest/gtest.h>

#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "state/program_state.h"

namespace qv {
namespace {

std::vector<MenuItem> Items(std::initializer_list<const char*> captions) {
    std::vector<MenuItem> items;
    for (const char* caption : captions) items.push_back(MenuItem{caption, "", false, true, true});
    return items;
}

std::vector<std::string> Captions(const std::vector<MenuItem>& items) {
    std::vector<std::string> captions;
    for (const MenuItem& item : items) captions.push_back(item.Caption);
    return captions;
}

// Loads the menus and texts the way the language files bring them, then adapts them to
// the destination model with the maker word the start-up takes from its name.
class ModelCaptionsTest : public ::testing::Test {
protected:
    // The order matters: the names have to be initialised before ModelNames is read, and the menus
    // and texts have to be in place before AdaptTextsToModel, which changes them where they are.
    void Adapt(int model, const std::string& sffDevice = "") {
        ResetFrameState();
        InitModelNames();
        SffDeviceModel = sffDevice;
        DestinationModel = static_cast<std::uint8_t>(model);
        QuintaverdeMain.File = Items({"Load KN 3000 Bank", "Save Bank", "Korg Bank", "Salva banca KN 3000"});
        QuintaverdeMain.Options = Items({"KN 3000 options", "Bank options"});
        QuintaverdeMain.Functions = Items({"Send to KN 3000 and KN 3000"});
        QuintaverdeMain.Config = Items({"KN 3000 Bank config"});
        QuintaverdeMain.Help = Items({"About KN 3000"});
        ProgramTexts[109] = "Destination";
        ProgramTexts[5] = "The KN 3000 Bank is full";
        ProgramTexts[6] = "Bank without model";
        MessageTexts[7] = "Copy to KN 3000 banca";
        MessageTexts[255] = "Last KN 3000 Bank";
        const std::string& name = ModelNames[DestinationModel];
        const std::size_t blank = name.find(' ');
        // The blank is kept, giving "Roland " for "Roland G-1000/EM-2000". The call trims maker_
        // through its reference, which is why the tests find "Roland".
        maker_ = blank == std::string::npos ? "" : name.substr(0, blank + 1);
        AdaptTextsToModel(maker_);
    }
    std::string maker_;
};

TEST_F(ModelCaptionsTest, TechnicsKeepsItsBanks) {
    Adapt(5);
    EXPECT_EQ(maker_, "Technics");
    EXPECT_EQ(QuintaverdeMain.Caption, "* Quintaverde 2000 * - Destination: Technics KN5000");
    EXPECT_EQ(Captions(QuintaverdeMain.File),
              (std::vector<std::string>{"Load Technics KN5000 Bank", "Save Bank", "Korg Bank", "Salva banca Technics KN5000"}));
    EXPECT_EQ(Captions(QuintaverdeMain.Options), (std::vector<std::string>{"Technics KN5000 options", "Bank options"}));
    EXPECT_EQ(ProgramTexts[5], "The Technics KN5000 Bank is full");
    EXPECT_EQ(MessageTexts[7], "Copy to Technics KN5000 banca");
}

TEST_F(ModelCaptionsTest, OtherMakersSpeakOfStyles) {
    Adapt(9);
    EXPECT_EQ(maker_, "Roland");
    EXPECT_EQ(QuintaverdeMain.Caption, "* Quintaverde 2000 * - Destination: Roland G-1000/EM-2000");
    EXPECT_EQ(Captions(QuintaverdeMain.File),
              (std::vector<std::string>{"Load Roland G-1000/EM-2000 Style", "Save Style", "Korg Style",
                                        "Salva Style Roland G-1000/EM-2000"}));
    // In Options a bank without the placeholder stays, whereas "Save Bank" in the File menu became
    // "Save Style".
    EXPECT_EQ(Captions(QuintaverdeMain.Options), (std::vector<std::string>{"Roland G-1000/EM-2000 options", "Bank options"}));
    EXPECT_EQ(Captions(QuintaverdeMain.Functions),
              (std::vector<std::string>{"Send to Roland G-1000/EM-2000 and Roland G-1000/EM-2000"}));
    // The Config menu is left as loaded, placeholder and bank included.
    EXPECT_EQ(Captions(QuintaverdeMain.Config), (std::vector<std::string>{"KN 3000 Bank config"}));
    EXPECT_EQ(Captions(QuintaverdeMain.Help), (std::vector<std::string>{"About Roland G-1000/EM-2000"}));
    EXPECT_EQ(ProgramTexts[5], "The Roland G-1000/EM-2000 Style is full");
    EXPECT_EQ(ProgramTexts[6], "Bank without model");   // no placeholder: the bank stays
    EXPECT_EQ(MessageTexts[7], "Copy to Roland G-1000/EM-2000 Style");
    EXPECT_EQ(MessageTexts[255], "Last Roland G-1000/EM-2000 Style");   // the last text too
}

TEST_F(ModelCaptionsTest, KorgFileItemsNameUserStyleBanks) {
    Adapt(12);
    EXPECT_EQ(maker_, "Korg");
    // Here the longer "User Style Bank" goes into the items that hold "Korg", on their own or
    // through the inserted model name. "Save Bank" holds neither and becomes "Save Style", as it
    // does for Roland.
    EXPECT_EQ(Captions(QuintaverdeMain.File),
              (std::vector<std::string>{"Load Korg i30-i50 User Style Bank", "Save Style", "Korg User Style Bank",
                                        "Salva User Style Bank Korg i30-i50"}));
    EXPECT_EQ(Captions(QuintaverdeMain.Options), (std::vector<std::string>{"Korg i30-i50 options", "Bank options"}));
}

// The title names the instrument as the main window's mode label does, not the format.
TEST_F(ModelCaptionsTest, YamahaStyleFileFormatIsShortInMenus) {
    Adapt(33, "PSR-9000");
    // The device name in SffDeviceModel reaches the title alone; the Help item and the program
    // text below get the short form.
    EXPECT_EQ(QuintaverdeMain.Caption, "* Quintaverde 2000 * - Destination: Yamaha PSR-9000");
    EXPECT_EQ(QuintaverdeMain.Help[0].Caption, "About Yamaha SFF");
    EXPECT_EQ(ProgramTexts[5], "The Yamaha SFF Style is full");
}

TEST_F(ModelCaptionsTest, NameWithoutBlankHasNoMakerWord) {
    Adapt(30);
    EXPECT_EQ(maker_, "");
    EXPECT_EQ(QuintaverdeMain.Caption, "* Quintaverde 2000 * - Destination:  Freestyle");
    EXPECT_EQ(QuintaverdeMain.Help[0].Caption, "About  Freestyle");
    // An empty maker word does not count as Technics, so banks become styles here too.
    EXPECT_EQ(QuintaverdeMain.File[1].Caption, "Save Style");
}

TEST_F(ModelCaptionsTest, MakerWordIsTrimmedAndNormalised) {
    // "KORG " loses its blank but keeps its capitals, while "TECHNICS " and "roland" come back in
    // the spelling the other tests expect.
    const struct { const char* passed; const char* result; } cases[] = {
        {"TECHNICS ", "Technics"}, {"  technics", "Technics"}, {"roland", "Roland"},
        {"KORG ", "KORG"},         {"Korg", "Korg"},           {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed);
        ResetFrameState();
        InitModelNames();
        // A string of its own, because the function writes its result into the argument.
        std::string word = c.passed;
        AdaptTextsToModel(word);
        EXPECT_EQ(word, c.result);
    }
}

TEST_F(ModelCaptionsTest, SecondCallFindsNoPlaceholder) {
    Adapt(9);
    // The first call left no "KN 3000" behind, so a repeat changes nothing in these texts. For the
    // same reason another model can't be put into texts already adapted; they have to be loaded
    // afresh first, as Adapt does.
    std::string again = "Roland ";
    AdaptTextsToModel(again);
    EXPECT_EQ(ProgramTexts[5], "The Roland G-1000/EM-2000 Style is full");
    EXPECT_EQ(QuintaverdeMain.File[0].Caption, "Load Roland G-1000/EM-2000 Style");
}

}  // namespace
}  // namespace qv
