/*
 * Checks the style panel by putting text in its boxes, calling the validate or click method
 * directly and reading the shared globals it changes. The fixture resets those globals first and
 * then sets one empty slot name, a length of 8 and a tempo of 120, which the tests build on. Tempo
 * and name edits are followed into the Korg slot state, and the label and name-field functions are
 * checked last without a panel.
 */
#include "converter/ui/f_stylecontrol.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"
#include "model/buffers.h"

namespace qv {
namespace {

class StylePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        ResetFrameState();
        ResetFrameHooks();
        ResetModelState();
        ResetConvertState();
        ResetConverterState();
        ResetKorgState();
        ResetStatusLineState();
        InitModelNames();
        StyleSlotNames.assign(1, std::string());
        StyleNameLength = 8;
        StyleNameRow = 2;
        DestinationTempo = 120;
    }
};

TEST_F(StylePanelTest, TempoIsLimitedAndMarksTheKorgSlot) {
    F_StyleControl panel;
    const std::pair<const char*, const char*> cases[] = {{"29", "30"}, {"350", "300"}, {"abc", "30"}, {"120.7", "120"}};
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        // Set again for every case, so that the -1 below shows this validation forgetting the last
        // played index and not a leftover of the case before.
        StyleConverterWindow.mLastPlayIndex = 5;
        panel.Tempo->setText(QString::fromLatin1(typed));
        panel.TempoValidate();
        EXPECT_EQ(panel.Tempo->text(), QString::fromLatin1(shown));
        EXPECT_EQ(DestinationTempo, QString::fromLatin1(shown).toInt());
        EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, -1);
    }
    // The last case left DestinationTempo at 120, so typing 120 again is no change and the slot
    // stays unmarked, while 121 marks it.
    KorgSlotModified = false;
    panel.Tempo->setText(QStringLiteral("120"));
    panel.TempoValidate();
    EXPECT_FALSE(KorgSlotModified);
    panel.Tempo->setText(QStringLiteral("121"));
    panel.TempoValidate();
    EXPECT_TRUE(KorgSlotModified);
}

TEST_F(StylePanelTest, NamesGoWhereEachDestinationKeepsThem) {
    F_StyleControl panel;
    struct Case { int model; bool writesTable; };
    const Case cases[] = {{5, false}, {33, false}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DestinationModel = static_cast<std::uint8_t>(c.model);
        ComposerParaTable.Resize(1, 40);
        panel.FileName->setText(QStringLiteral("Ballad Long Name 12"));
        panel.FileNameValidate();
        EXPECT_LE(StyleSlotNames[0].size(), 8U);
        EXPECT_EQ(StyleName, StyleSlotNames[0]);
        // The name row is 2 in the fixture, so the B of the name lands at column 2 of the table
        // for model 9; models 5 and 33 keep the name in the slot only.
        EXPECT_EQ(ComposerParaTable.At(0, 2) == 'B', c.writesTable);
    }
}

TEST_F(StylePanelTest, KorgRenameMarksTheSlotAndRelabelsIt) {
    F_StyleControl panel;
    DestinationModel = 13;
    StyleName = "BALLAD";
    SelectedStyleIndex = 4;
    for (int k = 0; k < 6; ++k) panel.CmbStyleSelect->addItem(QStringLiteral("x"));
    panel.FileName->setText(QStringLiteral(" BALLAD "));
    panel.FileNameValidate();
    // The blanks around the name are not an edit: " BALLAD " still counts as the BALLAD already in
    // the slot.
    EXPECT_FALSE(KorgSlotModified);
    panel.FileName->setText(QStringLiteral("SWING"));
    panel.FileNameValidate();
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(BankStyleNames[4], "SWING");
    EXPECT_EQ(panel.CmbStyleSelect->itemText(4), QStringLiteral("U1-05 SWING"));

    panel.CmbStyleSelect->setCurrentIndex(4);
    panel.CmbStyleSelectClick();   // the slot already shown: nothing
    EXPECT_EQ(SelectedStyleIndex, 4);
    // The list grows from 6 to 19 entries because index 18 must exist before it can be selected.
    for (int k = 6; k < 19; ++k) panel.CmbStyleSelect->addItem(QStringLiteral("y"));
    BankStyleNames[18] = "  POLKA ";
    // The renamed slot is stored before another is read; without its unpacked style folder
    // it cannot be, and stays selected (the PA80 road test chooses slots through the unpacker).
    panel.CmbStyleSelect->setCurrentIndex(18);
    panel.CmbStyleSelectClick();
    EXPECT_EQ(SelectedStyleIndex, 4);
    EXPECT_EQ(panel.CmbStyleSelect->currentIndex(), 4);
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(panel.FileName->text(), QStringLiteral("SWING"));
}

TEST(StylePanelRules, LabelsAndBankNameField) {
    EXPECT_EQ(UserStyleLabel(12, 4), "User Style 05");
    // Slots count from 0 and labels from 1, so 4 reads 05. For model 13, slot 18 is 16 + 2, which
    // reads as bank 2, number 03.
    EXPECT_EQ(UserStyleLabel(13, 18), "User Style 2-03");
    EXPECT_EQ(KorgSlotEntry(13, 4, "BALLAD"), "U1-05 BALLAD");
    EXPECT_EQ(KorgSlotEntry(12, 4, "BALLAD"), "05 BALLAD");
    // The field has 16 bytes: at most 15 of the name and a closing zero. The 22 characters here
    // are cut to 15, and WK below is filled up with 13 blanks.
    const std::string field = GemBankNameField("A name of twenty chars");
    ASSERT_EQ(field.size(), 16U);
    EXPECT_EQ(field.substr(0, 15), "A name of twent");
    EXPECT_EQ(field[15], '\0');
    EXPECT_EQ(GemBankNameField("WK"), std::string("WK") + std::string(13, ' ') + std::string(1, '\0'));
}

}  // namespace
}  // namespace qv
