/*
 * Runs the converter window from choosing a source to saving, against fake dialogs, settings and a
 * fake sequencer. A recording maker stands in for the real maker modules and writes down the calls
 * it gets, so the tests can tell a native load from an import followed by a conversion. The window
 * and the program share their state through globals, which is why the fixture resets and refills
 * them before a window is built. Answers for dialogs are queued before the action that asks for
 * them.
 */
#include "converter/ui/f_styleconverter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/model_table.h"
#include "frame/settings_store.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/style_fingerprint.h"
#include "convert/work_tracks.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"
#include <QRadioButton>
#include <QSignalBlocker>

namespace qv {
namespace {

// One recorded call: the step, the model it was made for and a text that depends on the step
// (extension, path or part number). The defaulted comparison covers all three, so an expected call
// must match in full.
struct Call {
    std::string step;
    int model = -1;
    std::string text;
    bool operator==(const Call&) const = default;
};

// A maker that records what the converter window asks of it. As a source it reads one
// part with notes into the import buffer; its converters copy import tracks to the work
// buffer unchanged.
class FakeMaker : public MakerModule {
public:
    // The log is held by reference and belongs to the fixture, so the registered makers must not
    // outlive it; TearDown resets the registry while the log still exists.
    FakeMaker(MakerId maker, std::vector<Call>& log) : maker_(maker), log_(log) {}
    MakerId Maker() const override { return maker_; }
    bool LoadStyle(std::uint8_t model) override {
        log_.push_back({"load", model, ""});
        StyleName = "Native";
        return true;
    }
    bool SaveStyle(std::uint8_t model, std::string_view extension) override {
        log_.push_back({"save", model, std::string(extension)});
        return true;
    }
    // Fills the import buffer as a real reader would: sizes first, then cleared data, then one
    // note and a length of one bar per part. The part count is read from SourcePartCount, so the
    // window must have set it before it calls here.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        log_.push_back({"import", model, path});
        ImpTrackStride = 10;
        ImpHeaders.Dim(SourcePartCount, 29);
        ClearImpData();
        for (int part = 0; part < SourcePartCount; ++part) {
            // Part 3 gets neither a note nor a length. The fallback from main D to main C in the
            // first conversion test depends on this gap.
            if (part == 3) continue;   // main D of the source is empty
            testing::PutEvents(ImpData, part, 0, {testing::NoteOn(0, 36)});
            ImpHeaders(part, 0).LengthBars = 1;
        }
        StyleName = "Country";
        if (model < 6) ComposerNames[0] = "Country";   // a Technics source names its style by composer
        SourceTempo = 104;
        return true;
    }
    // Only records the part and reports success. The events stay as they are, so the tests can
    // count the calls but say nothing about mapped sounds.
    bool MapSourceDrumsToGs(std::uint8_t model, EventList&, TrackAddress at, bool) override {
        log_.push_back({"source drums", model, std::to_string(at.part)});
        return true;
    }
    bool MapSourceSoundsToGs(std::uint8_t model, EventList&, TrackAddress at, bool) override {
        log_.push_back({"source sounds", model, std::to_string(at.part)});
        return true;
    }

private:
    MakerId maker_;
    std::vector<Call>& log_;
};

// Gives each test a clean program state with a twelve-part Roland destination and no maker
// registered. A test registers the makers it needs and then builds its window, because the window
// reads models, settings and texts while it is constructed.
class StyleConverterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        ResetFrameState();
        ResetFrameHooks();
        ResetModelState();
        ResetConvertState();
        // Installed after ResetFrameHooks, since a reset that came later would take the
        // converter's hooks out again.
        InstallStyleConverterHooks();
        ResetConverterState();
        ResetKorgState();
        ResetTechnicsState();
        ResetYamahaState();
        ResetPlaybackState();
        ResetMakerRegistry();
        InitModelNames();
        InitModelTables();
        // No waiting between assignments in the tests. The value is static and outlives the test,
        // so TearDown puts 1200 back.
        F_StyleConverter::AssignPauseMs = 0;
        F_StyleConverter::PopupChooser = nullptr;

        // A Roland G-1000 destination: intros 0-1, mains 2-5, fills 6-9, endings 10-11.
        DestinationModel = 9;
        SourceModel = 9;
        DestinationPartCount = 12;
        // The counts stand in the order mains, intros, fills, endings. The role lists below count
        // from 1 and keep 99 in unused entries, so MainParts[1] to MainParts[4] hold parts 2 to 5
        // and entry 0 stays 99.
        PartRoleCounts = {4, 2, 4, 2};
        for (PartRoleList* list : {&MainParts, &IntroParts, &FillParts, &EndingParts}) list->fill(99);
        for (int k = 0; k < 4; ++k) MainParts[k + 1] = static_cast<std::uint8_t>(k + 2);
        IntroParts[1] = 0;
        IntroParts[2] = 1;
        for (int k = 0; k < 4; ++k) FillParts[k + 1] = static_cast<std::uint8_t>(k + 6);
        EndingParts[1] = 10;
        EndingParts[2] = 11;
        TrackTypeDefaults = {0, 3, 4, 4, 4};
        TracksPerChord = 5;
        ChordGroups = 3;
        StyleSlotNames.assign(1, std::string());
        StyleNameLength = 16;
        StyleNameRow = 2;
        DestinationTempo = 120;
        StyleConverterWindow.mGraphicAssign = true;
        MessageTexts[80] = "Save ";
        MessageTexts[78] = " as ";
        MessageTexts[79] = "style?";
        MessageTexts[150] = "No style loaded.";
        MessageTexts[166] = "Same model.";
        // The style in memory as the program starts with it: loaded, nothing to save.
        KeepStyleFingerprint();
    }
    // The registry, the hooks and the window's static members outlive a test, so a chooser that
    // refers to a finished test's locals must be dropped here.
    void TearDown() override {
        ResetMakerRegistry();
        ResetFrameHooks();
        F_StyleConverter::AssignPauseMs = 1200;
        F_StyleConverter::PopupChooser = nullptr;
    }
    void Register(MakerId maker) { RegisterMakerModule(std::make_unique<FakeMaker>(maker, log_)); }
    // Adds one for each logged call whose step matches; the model and the text are ignored.
    int Count(const std::string& step) const {
        int n = 0;
        for (const Call& c : log_) n += c.step == step;
        return n;
    }
    std::vector<Call> log_;
};

TEST_F(StyleConverterWindowTest, LoadAssignConvertSaveThroughTheMakerModules) {
    Register(MakerId::Technics);
    Register(MakerId::Roland);
    F_StyleConverter window;
    window.show();
    ASSERT_EQ(CurrentPage, 2);
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("< No Style >"));

    // Queued before the model is chosen, because ChooseSourceModel opens the file dialog itself
    // and imports the chosen path before it returns.
    Fake().dialogs.fileAnswers.push_back({true, "/styles/COUNTRY.CMP", 1});
    window.ChooseSourceModel(3);   // Technics KN3000 into the Roland destination: an import
    ASSERT_EQ(log_.size(), 1U);
    EXPECT_EQ(log_[0], (Call{"import", 3, "/styles/COUNTRY.CMP"}));
    EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_EQ(SourcePartCount, 10);
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("Country"));
    EXPECT_EQ(window.CtlSrcTempo->text(), QStringLiteral("104"));
    // The destination's main D was fed by the source's empty main D: it falls back to main C.
    EXPECT_EQ(PartAssignment[5], 2);

    // Press source label 4 and then destination label 7.
    window.SrcPartMouseDown(4);
    EXPECT_TRUE(window.DragPending);
    window.DstPartMouseDown(7);
    EXPECT_FALSE(window.DragPending);
    EXPECT_EQ(PartAssignment[7], 4);
    EXPECT_TRUE(window.LineVisible[7]);
    ASSERT_GT(window.Lines.size(), 7U);

    window.ConvertClick();
    EXPECT_GT(Count("source drums") + Count("source sounds"), 0);
    // Still one import: converting works from the data already in the import buffer and does not
    // read the source again.
    EXPECT_EQ(Count("import"), 1);
    EXPECT_EQ(Fake().feedback.beeps, 1);
    EXPECT_EQ(window.ctlTempo->text(), QStringLiteral("104"));
    // The source tempo of 104 has replaced the fixture's 120, in the box and in the global alike.
    EXPECT_EQ(DestinationTempo, 104);
    ASSERT_EQ(StyleSlotNames[0].size(), 16U);   // marked with the KN3000 marker
    EXPECT_EQ(StyleSlotNames[0].rfind("Country", 0), 0U) << StyleSlotNames[0];
    EXPECT_NE(StyleSlotNames[0].find("*K3"), std::string::npos) << StyleSlotNames[0];

    // Only the box is changed and no validation is called, so SaveClick itself must take the typed
    // name over before it saves.
    window.ctlStyleName->setText(QStringLiteral("Country Two"));
    window.SaveClick();
    ASSERT_EQ(Count("save"), 1);
    EXPECT_EQ(log_.back(), (Call{"save", 9, ".STH"}));
    EXPECT_EQ(StyleSlotNames[0], "Country Two");
}

TEST_F(StyleConverterWindowTest, ConvertWithoutASourceOnlyWarns) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    window.ConvertClick();
    ASSERT_EQ(Fake().dialogs.messages.size(), 1U);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("No style loaded."), std::string::npos);
    // The Roland maker is registered and still gets no call, so the warning comes before any work
    // is handed to a module.
    EXPECT_TRUE(log_.empty());
}

TEST_F(StyleConverterWindowTest, AMakerWithoutModuleSaysSoAndLoadsNothing) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    window.ChooseSourceModel(37);   // Kawai, whose module this test does not register
    EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1U);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("not available"), std::string::npos);
    // The missing module is noticed before the file dialog, so the user is not asked for a file
    // that could not be read.
    EXPECT_TRUE(Fake().dialogs.fileRequests.empty());
    EXPECT_TRUE(log_.empty());
}

TEST_F(StyleConverterWindowTest, ANativeLoadNeverConvertsAndAsksToSave) {
    struct Case { int source, destination; MakerId maker; };
    const Case cases[] = {
        {6, 9, MakerId::Roland},    // one maker
        {27, 23, MakerId::Solton},  // Ketron XD9 into Solton MS 3/4/5: loaded, not one maker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        log_.clear();
        ResetMakerRegistry();
        // This also empties the recorded messages and requests, so the counts at the end of the
        // pass belong to this case alone.
        ResetFakePlatform();
        Register(c.maker);
        Register(MakerId::Technics);
        // Source and destination start out as the same model, and the choice below names the
        // source. For the second case 27 is chosen while the destination stays 23.
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        SourceModel = static_cast<std::uint8_t>(c.destination);
        F_StyleConverter window;
        KeepStyleFingerprint();   // the style in memory as loaded: nothing to ask before the load
        Fake().dialogs.messageAnswers.push_back({0});   // Yes to the save question
        // Immediate conversion is switched on deliberately: a native load must not start it, which
        // the zero counts below confirm.
        StyleConverterWindow.mImmediateConvert = true;
        window.ChooseSourceModel(c.source);
        ASSERT_GE(log_.size(), 2U);
        // The maker is asked to load the destination model, not the chosen one: picking 27 logs a
        // load for 23. The save follows straight after, because the question was answered with
        // Yes.
        EXPECT_EQ(log_[0], (Call{"load", c.destination, ""}));
        EXPECT_EQ(log_[1], (Call{"save", c.destination, c.destination == 9 ? ".STH" : ""}));
        EXPECT_EQ(Count("import"), 0);
        EXPECT_EQ(Count("source drums") + Count("source sounds"), 0);
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        EXPECT_TRUE(Fake().dialogs.fileRequests.empty());
        ASSERT_EQ(Fake().dialogs.messages.size(), 1U);
        EXPECT_NE(Fake().dialogs.messages[0].text.find("style?"), std::string::npos);
    }
}

TEST_F(StyleConverterWindowTest, PlayButtonsRenderPlayAndStop) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    StyleConverterWindow.mToConvertBank = 0;
    // Destination buttons start at 16, so button 18 is part 18 - 16 = 2, and bank 1 is the
    // destination side.
    window.PlayMouseDown(18);
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, 18);
    EXPECT_EQ(PlayPart, 2);
    EXPECT_EQ(PlayBank, 1);
    const auto& commands = Fake().sequencer.commands;
    const bool played = std::any_of(commands.begin(), commands.end(),
                                    [](const std::string& c) { return c.rfind("play midifile", 0) == 0; });
    // Whether playback starts is left open here; the flag and the commands sent to the sequencer
    // must agree in either case.
    EXPECT_EQ(played, IsPlaying);
    if (IsPlaying) {
        EXPECT_EQ(window.btPlay[18]->text(), F_StyleConverter::PlayingPlayGlyph());
    }
    // The same button again while playing stops, and every caption shows the idle glyph.
    IsPlaying = true;
    window.PlayMouseDown(18);
    EXPECT_FALSE(IsPlaying);
    for (QPushButton* button : window.btPlay) EXPECT_EQ(button->text(), F_StyleConverter::IdlePlayGlyph());
}

TEST_F(StyleConverterWindowTest, OptionBoxesShowDefaultsAndStoreClicks) {
    Register(MakerId::Roland);
    Register(MakerId::Technics);
    F_StyleConverter window;
    // Both globals start opposite to their defaults, so the checks below show that laying out the
    // options writes the globals as well as the boxes.
    MarkFileName = kFalse;
    LowBassRoland = kTrue;
    window.UpdateConvertOptions(3, 9);
    // Nothing stored: MarkFileName shows its default (on), LowBassRoland its default (off).
    EXPECT_EQ(window.Options[1]->property("Tag").toString(), QStringLiteral("MarkFileName"));
    EXPECT_TRUE(window.Options[1]->isChecked());
    EXPECT_EQ(MarkFileName, kTrue);
    EXPECT_EQ(window.Options[2]->property("Tag").toString(), QStringLiteral("LowBassRoland"));
    EXPECT_FALSE(window.Options[2]->isChecked());
    EXPECT_EQ(LowBassRoland, kFalse);
    EXPECT_TRUE(window.Options[3]->isHidden());

    // No click method is called: changing the box is enough to set the global and store the
    // setting under its name in capitals.
    window.Options[2]->setChecked(true);
    EXPECT_EQ(LowBassRoland, kTrue);
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Options", "LOWBASSROLAND").value_or(""), "True");
    // The stored value wins over the default at the next layout.
    window.UpdateConvertOptions(3, 9);
    EXPECT_TRUE(window.Options[2]->isChecked());
}

TEST_F(StyleConverterWindowTest, TempoAndKeys) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    StyleConverterWindow.mLastPlayIndex = 20;
    window.ctlTempo->setText(QStringLiteral("450"));
    window.TempoValidate();
    EXPECT_EQ(window.ctlTempo->text(), QStringLiteral("300"));
    EXPECT_EQ(DestinationTempo, 300);
    // The old index 20 is gone after the tempo change, so the window no longer takes button 20 for
    // the one played last.
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, 32);

    // Source 3 differs from destination 9, as it must for the assignment lines to be in use; alike
    // models show the automatic assignment label instead.
    SourceModel = 3;
    StyleConverterWindow.mGraphicAssign = true;
    window.ShowLines(true);
    // A drag can start on the destination side too. Key 27 is Escape and drops it without an
    // assignment.
    window.DstPartMouseDown(2);
    ASSERT_TRUE(window.DragPending);
    window.KeyPress(27);
    EXPECT_FALSE(window.DragPending);
}

TEST_F(StyleConverterWindowTest, TheYamahaPopupChoosesTheVariationLayoutAndImports) {
    Register(MakerId::Yamaha);
    Register(MakerId::Roland);
    F_StyleConverter window;
    std::vector<FormatChoice> offered;
    F_StyleConverter::PopupChooser = [&offered](const std::vector<FormatChoice>& choices) {
        offered = choices;
        // The chooser answers 133, which the window takes apart into model 33 and the
        // four-variation layout. The maker therefore gets 33, and the flag is seen in
        // SourceHas4Variations and in the label.
        return 133;
    };
    Fake().dialogs.fileAnswers.push_back({true, "/styles/POP.STY", 1});
    window.SourceFormatClick(5);
    ASSERT_EQ(offered.size(), 3U);
    EXPECT_TRUE(SourceHas4Variations);
    EXPECT_EQ(SourceModel, 33);
    EXPECT_EQ(SourcePartCount, 15);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_[0], (Call{"import", 33, "/styles/POP.STY"}));
    EXPECT_NE(window.SrcLabel->text().indexOf(QStringLiteral("( 4 Variations )")), -1);

    // Leaving the popup without a choice changes nothing.
    log_.clear();
    // An answer of -1 means that nothing was chosen. The source model of the import before must
    // survive it, and no maker may be called.
    F_StyleConverter::PopupChooser = [](const std::vector<FormatChoice>&) { return -1; };
    window.SourceFormatClick(1);
    EXPECT_EQ(SourceModel, 33);
    EXPECT_TRUE(log_.empty());
}

TEST_F(StyleConverterWindowTest, RowModeListsSourcePartsAndPressingALineHighlightsItsSource) {
    Register(MakerId::Technics);
    Register(MakerId::Roland);
    F_StyleConverter window;
    Fake().dialogs.fileAnswers.push_back({true, "/styles/A.CMP", 1});
    window.ChooseSourceModel(3);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);

    // Lines: rows fed by one source light up together while the button is held.
    PartAssignment[0] = 6;
    PartAssignment[1] = 6;
    window.DrawAssignments();
    const AssignmentLine line = window.Lines[0];
    // The point lies 10 to the left of the line's destination end, close enough to hit it. The
    // line was copied beforehand, so the coordinates stay valid if Lines is rebuilt.
    window.BackgroundMouseDown(line.dst.x2 - 10, line.dst.y1);
    EXPECT_EQ(HighlightSource, 6);
    EXPECT_EQ(window.LineWidth[0], 2);
    EXPECT_EQ(window.LineWidth[1], 2);
    window.BackgroundMouseUp();
    EXPECT_EQ(HighlightSource, -1);
    EXPECT_EQ(window.LineWidth[1], 1);
    // A point in the corner, away from the lines, highlights nothing.
    window.BackgroundMouseDown(5, 5);
    EXPECT_EQ(HighlightSource, -1);

    // Row mode: a click on a source label offers the source parts; the last entry is none.
    window.SingleParts->setChecked(false);
    window.SinglePartsClick();
    ASSERT_FALSE(StyleConverterWindow.mGraphicAssign);
    // The queued answer picks 4, which becomes the source part of row 2. The closed popup queued
    // later must leave that 4 in place.
    Fake().dialogs.popupAnswers.push_back({false, true, 4});
    window.SrcPartClick(2);
    EXPECT_EQ(PartAssignment[2], 4);
    ASSERT_FALSE(Fake().dialogs.popups.empty());
    const std::vector<PopupEntry>& entries = Fake().dialogs.popups.back().entries;
    ASSERT_FALSE(entries.empty());
    Fake().dialogs.popupAnswers.push_back({true, false, -1});   // closed: nothing changes
    window.SrcPartClick(2);
    EXPECT_EQ(PartAssignment[2], 4);
}

TEST_F(StyleConverterWindowTest, RowModeSourceButtonsPlayTheAssignedPart) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    StyleConverterWindow.mGraphicAssign = false;
    SourcePartCount = 10;
    // Row and part differ on purpose: pressing row 3 must play source part 7, and the last play
    // index becomes 7 and not 3. Bank 0 is the source side.
    PartAssignment[3] = 7;
    PartAssignment[4] = 99;
    window.PlayMouseDown(3);
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, 7);
    EXPECT_EQ(PlayPart, 7);
    EXPECT_EQ(PlayBank, 0);
    // A row without a source part plays nothing and leaves the play state alone.
    window.PlayMouseDown(4);
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, 7);
    EXPECT_EQ(PlayPart, 7);
}

TEST_F(StyleConverterWindowTest, NameBoxFollowsEachDestinationsRules) {
    Register(MakerId::Roland);
    F_StyleConverter window;
    struct Case { int model; bool writesTable; };
    const Case cases[] = {{9, true}, {33, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DestinationModel = static_cast<std::uint8_t>(c.model);
        ComposerParaTable.Resize(1, 40);
        window.ctlStyleName->setText(QStringLiteral("Slow Rock Ballad Number 12"));
        window.StyleNameValidate();
        EXPECT_LE(StyleSlotNames[0].size(), 16U);
        EXPECT_EQ(StyleName, StyleSlotNames[0]);
        // The typed name has 26 characters and the slot takes at most 16, so the box must show the
        // shortened name again.
        EXPECT_EQ(window.ctlStyleName->text().toStdString(), StyleSlotNames[0]);
        // Row 2 of the fixture receives the S of the name for model 9 alone. As model 9 comes
        // first, the table is sized again for each case.
        EXPECT_EQ(ComposerParaTable.At(0, 2) == 'S', c.writesTable);
    }
    // A Korg slot renamed to the same text with other blanks stays unmodified.
    DestinationModel = 12;
    StyleName = "BALLAD";
    KorgSlotModified = false;
    window.ctlStyleName->setText(QStringLiteral("  BALLAD "));
    window.StyleNameValidate();
    EXPECT_FALSE(KorgSlotModified);
    window.ctlStyleName->setText(QStringLiteral("SWING"));
    window.StyleNameValidate();
    EXPECT_TRUE(KorgSlotModified);
    // The new name goes into the bank list at the selected slot, which is slot 0 here.
    EXPECT_EQ(BankStyleNames[0], "SWING");
}

TEST_F(StyleConverterWindowTest, SpaceStopsPlaybackAndClosingKeepsTheEdits) {
    Register(MakerId::Roland);
    // Made with new because the test has to delete the window halfway and then look at what the
    // hooks do without it.
    auto* window = new F_StyleConverter;
    window->show();
    IsPlaying = true;
    window->btPlay[20]->setText(F_StyleConverter::PlayingPlayGlyph());
    window->KeyPress(32);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(window->btPlay[20]->text(), F_StyleConverter::IdlePlayGlyph());
    // Neither box is validated here, so close() must take over the name and the tempo by itself.
    window->ctlStyleName->setText(QStringLiteral("Edited"));
    window->ctlTempo->setText(QStringLiteral("98"));
    window->close();
    EXPECT_EQ(StyleSlotNames[0], "Edited");
    EXPECT_EQ(DestinationTempo, 98);
    EXPECT_EQ(CurrentPage, 1);
    delete window;
    // Closed, the window no longer answers the frame's hooks: they find no converter.
    EXPECT_EQ(OpenStyleConverter(), nullptr);
    // With no window left, the hook must leave this name alone and not bring the closed window's
    // text back.
    StyleSlotNames[0] = "Kept";
    Hooks().TakeOverConverterEdits();
    EXPECT_EQ(StyleSlotNames[0], "Kept");
}

TEST_F(StyleConverterWindowTest, SetUpFollowsTheDestination) {
    Register(MakerId::Technics);
    struct Case { int destination; bool bankBox; int banks; bool displayMode; };
    // Model 1 has no bank box, 2 offers two banks, 3 and 5 offer three. The display mode goes with
    // the models below 6, so model 9 shows neither.
    const Case cases[] = {{1, false, 0, true}, {2, true, 2, true}, {3, true, 3, true}, {5, true, 3, true},
                          {9, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        DestinationModel = static_cast<std::uint8_t>(c.destination);
        // Set before the window is built, since the constructor is what replaces 39 with the
        // destination model.
        SourceModel = 39;   // the song-to-style converter: the window takes the destination
        F_StyleConverter window;
        EXPECT_EQ(SourceModel, c.destination);
        EXPECT_EQ(!window.CmbDstBank->isHidden(), c.bankBox);
        if (c.bankBox) {
            EXPECT_EQ(window.CmbDstBank->count(), c.banks);
        }
        EXPECT_EQ(!window.FrmPartNameDisplayMode->isHidden(), c.displayMode);
        EXPECT_EQ(ConverterKnDestination, c.destination < 6);
        EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("< No Style >"));
        EXPECT_EQ(window.CtlSrcTempo->text(), QStringLiteral("120"));
        // Source and destination alike: the lines give way to the automatic assignment label.
        EXPECT_FALSE(window.LinesShown);
        EXPECT_FALSE(window.LabelAutoPartAssign->isHidden());
    }
}

TEST_F(StyleConverterWindowTest, StoredImmediateConvertAndLanguageCaptions) {
    Register(MakerId::Roland);
    // The setting and the texts must be in place before the window exists, because they are read
    // during construction and nothing is refreshed afterwards in this test.
    SaveSetting("Options", "IMMEDIATECONVERT", "True");
    ProgramTexts[98] = "Quellformate";
    ProgramTexts[104] = "Ende";
    F_StyleConverter window;
    EXPECT_TRUE(window.Options[0]->isChecked());
    EXPECT_TRUE(StyleConverterWindow.mImmediateConvert);
    EXPECT_EQ(window.CompanyFrame->title(), QStringLiteral("Quellformate"));
    EXPECT_EQ(window.btExit->text(), QStringLiteral("Ende"));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Another memory bank of a Technics source, with the play-style window open: the window's
// bank follows, and the bank box change counts as coming from an option (the next Convert
// that no mouse press precedes is ignored).
TEST_F(StyleConverterWindowTest, ATechnicsSourceBankIsTheBankOfThePlayStyleWindow) {
    Register(MakerId::Technics);
    CurrentPage = 2;
    SourceModel = 3;
    SourcePartCount = 10;
    F_StyleConverter window;
    {
        // Filling the box would otherwise signal index changes as if the user had chosen a bank.
        // The block ends with the braces, so the change to index 2 below is signalled normally.
        const QSignalBlocker quiet(window.CmbSrcBank);
        window.CmbSrcBank->clear();
        window.CmbSrcBank->addItems({"Memory A", "Memory B", "Memory C"});
        window.CmbSrcBank->setCurrentIndex(0);
    }
    StyleConverterWindow.mFromConvertBank = 0;
    // Opened while the source bank is still 0, so its first bank button starts out checked and the
    // later move to button 2 can be seen.
    F_Playstyle playStyle;
    ASSERT_TRUE(playStyle.ctlBank[0]->isChecked());
    // Cleared first, so that the true at the end can only come from the bank change.
    StyleConverterWindow.mFromOptionClick = false;
    window.CmbSrcBank->setCurrentIndex(2);
    window.CmbSrcBankClick();
    EXPECT_EQ(StyleConverterWindow.mFromConvertBank, 2);
    EXPECT_EQ(PlayStyleIndex, 2);
    EXPECT_TRUE(playStyle.ctlBank[2]->isChecked());
    EXPECT_FALSE(playStyle.ctlBank[0]->isChecked());
    EXPECT_TRUE(StyleConverterWindow.mFromOptionClick);
}

}  // namespace
}  // namespace qv
