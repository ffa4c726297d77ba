// What a new user meets on the PA-80/60 road, in the assembled program: a save names the
// file it wrote, a source file that is refused leaves no style of the file before in the
// converter, and an empty file is called empty.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/ui/qt_dialog_host.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "makers/korg/pa80_exchange.h"
#include "platform/windows1252.h"
#include "state/program_state.h"
#include "state/korg_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a line edit shows this text whole: the cursor moves by the text's whole width
// from the first character to behind the last (a text that does not fit is scrolled on the
// way, and the cursor moves less).
bool ShowsWhole(QLineEdit* box, const QString& text) {
    const auto cursorX = [box] {
        box->grab();   // the scroll position follows the cursor when the box is painted
        return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    box->setText(text);
    box->home(false);
    const int first = cursorX();
    box->end(false);
    const int last = cursorX();
    return last - first >= box->fontMetrics().horizontalAdvance(text);
}

// The shown part of a control lies inside the window that holds it.
bool InsideItsWindow(const QWidget* control, const QWidget* window) {
    const QRect box(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->rect().contains(box);
}

class Pa80Trial : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        Pa80UnpackerPath = QV_VINTREL_PATH;
    }
    void TearDown() override {
        Pa80UnpackerPath.clear();
        AssembledProgram::TearDown();
    }

    static void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {},
                          hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        Settle();
    }

    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().contains(caption)) chosen = action;
            if (chosen == nullptr) {
                ADD_FAILURE() << "no popup entry " << caption.toStdString();
                menu->close();
                return;
            }
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }

    F_StyleConverter& OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }

    // The PA-80/60 destination with a real Yamaha style converted into its first slot.
    F_StyleConverter& ConvertIntoPa80(const std::string& style) {
        Choose(3, ConfigKeyOf(13));
        if (DestinationModel != 13) throw std::runtime_error("no PA-80/60 destination");
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu(QStringLiteral("2 Variations"));
        AnswerFileDialog(style);
        ClickAsUser(converter.btSourceFormat[5]);
        ClickAsUser(converter.btConvert);
        return converter;
    }

    static std::string StatusOf(const F_StyleConverter& converter) {
        return TrimBlanks(ToWindows1252(converter.StatusInfo->text()));
    }
};

// Saved with the converter's button: the status line names the set; a save that cannot
// write keeps its error message and does not claim the file was saved.
TEST_F(Pa80Trial, ASaveSaysWhatItWroteAndAFailedSaveDoesNot) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertIntoPa80(*style);
    ASSERT_NE(SaveSet, 0);
    const std::string set = Home().Path() + "/ROAD.SET";
    AnswerFileDialog(Home().Path() + "/ROAD.STY");
    ClickAsUser(converter.btSave);
    ASSERT_TRUE(fs::exists(set + "/STYLE/USER01.STY"));
    EXPECT_EQ(StatusOf(converter), "Saved: " + set);
    EXPECT_EQ(TrimBlanks(GetStatusText(2)), "Saved: " + set);

    // A folder that is a plain file: nothing can be written below it.
    WriteFile(Home().Path() + "/BLOCKED", {'x'});
    const std::size_t shown = Fake().dialogs.messages.size();
    KorgSlotModified = true;
    AnswerFileDialog(Home().Path() + "/BLOCKED/NEW.STY");
    ClickAsUser(converter.btSave);
    ASSERT_GT(Fake().dialogs.messages.size(), shown) << "a failed save says nothing";
    EXPECT_NE(Fake().dialogs.messages.back().text.find("BLOCKED"), std::string::npos) << Fake().dialogs.messages.back().text;
    EXPECT_EQ(StatusOf(converter).find("Saved"), std::string::npos) << StatusOf(converter);

    // A single bank file, saved as such, is named by its own path.
    SaveSet = kFalse;
    KorgSlotModified = true;
    AnswerFileDialog(Home().Path() + "/PLAIN.STY");
    ClickAsUser(converter.btSave);
    ASSERT_TRUE(fs::exists(Home().Path() + "/PLAIN01.STY"));
    EXPECT_EQ(StatusOf(converter), "Saved: " + Home().Path() + "/PLAIN03.STY");
}

// The name boxes of the style panel and the converter and the Korg slot and source entry
// boxes show the longest names the formats hold whole, on a normal and on a small screen:
// the panel's name box and the converter's source name any name (the SFF names are the
// longest), the converter's destination name and the boxes of a Korg bank a name of 16.
class NameBoxes : public Pa80Trial, public ::testing::WithParamInterface<bool> {};

TEST_P(NameBoxes, ShowTheLongestNamesWhole) {
    if (GetParam()) SmallScreen = kTrue;
    Start();
    const QString any = LongestNameSample(kLongestStyleName);
    const QString korg = LongestNameSample(16);
    for (int model : {13, 12, 33}) {
        SCOPED_TRACE(model);
        Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(ShowsWhole(panel->FileName, any)) << panel->FileName->width();
        EXPECT_LE(panel->FileName->geometry().right(), panel->width());
        if (model != 33) {
            // A 16-character name typed into the panel's name box renames the slot's line.
            QComboBox* slotBox = panel->CmbStyleSelect;
            ASSERT_TRUE(slotBox->isVisible());
            panel->FileName->setText(korg);
            panel->FileName->setFocus();
            QTest::keyClick(panel->FileName, Qt::Key_Return);
            Settle();
            const int slot = slotBox->currentIndex();
            ASSERT_GE(slot, 0);
            ASSERT_TRUE(slotBox->itemText(slot).endsWith(korg)) << slotBox->itemText(slot).toStdString();
            EXPECT_TRUE(ShowsWhole(slotBox->lineEdit(), slotBox->itemText(slot))) << slotBox->itemText(slot).toStdString();
            EXPECT_GE(slotBox->width(), slotBox->sizeHint().width());
            EXPECT_LE(slotBox->geometry().right(), panel->width());
        }
        EXPECT_TRUE(InsideItsWindow(panel, panel->parentWidget()));

        F_StyleConverter& converter = OpenConverter();
        EXPECT_TRUE(ShowsWhole(converter.CtlSrcStyleName, any)) << converter.CtlSrcStyleName->width();
        if (model != 33) {
            EXPECT_TRUE(ShowsWhole(converter.ctlStyleName, korg)) << converter.ctlStyleName->width();
        }
        for (QWidget* box : {static_cast<QWidget*>(converter.CtlSrcStyleName), static_cast<QWidget*>(converter.ctlStyleName),
                             static_cast<QWidget*>(converter.CtlSrcTempo), static_cast<QWidget*>(converter.ctlTempo)})
            EXPECT_TRUE(InsideItsWindow(box, &converter));
        // The name row keeps clear of the Convert frame.
        EXPECT_LT(converter.CtlSrcTempo->geometry().right(), converter.Frame1->x());
        EXPECT_GT(converter.ctlStyleName->x(), converter.Frame1->geometry().right());

        ClickAsUser(converter.btExit);
    }
    // The PA80 source lists its styles as "U1-01" and the name: chosen as the source of the
    // Yamaha destination (the file dialog cancelled), its box takes such an entry whole.
    {
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu(QStringLiteral("PA"));
        ClickAsUser(converter.btSourceFormat[2]);
        ASSERT_EQ(SourceModel, 13);
        converter.FillSourceBank({"U1-01 " + ToWindows1252(korg)});
        EXPECT_GE(converter.CmbSrcBank->width(), converter.CmbSrcBank->sizeHint().width());
        EXPECT_LE(converter.CmbSrcBank->geometry().right(), converter.SrcFrame->width());
        ClickAsUser(converter.btExit);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, NameBoxes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Small" : "Normal"; });

// The save dialog offers both forms a PA80 bank is saved in, the one the "saveset" option
// asks for first and under a name with its ending; the other filter left chosen switches
// the save to the other form, and the name follows it.
TEST_F(Pa80Trial, TheSaveDialogOffersASetTreeAndABankFile) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& converter = ConvertIntoPa80(*style);
    ASSERT_NE(SaveSet, 0);
    struct Case {
        const char* typed;    // the name the user leaves in the dialog
        int filter;           // the filter left chosen: 1 the form offered first, 2 the other
        bool set;             // the form written: a .SET tree or bank files
        const char* written;  // what must exist afterwards
    };
    const Case cases[] = {
        {"ONE.SET", 2, false, "ONE01.STY"},   // bank files, although the name still says .SET
        {"TWO.STY", 2, true, "TWO.SET/STYLE/USER01.STY"},
        {"THREE.STY", 1, true, "THREE.SET/STYLE/USER01.STY"},
        {"FOUR.SET", 0, true, "FOUR.SET/STYLE/USER03.STY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool setFirst = SaveSet != 0;
        const std::size_t requests = Fake().dialogs.fileRequests.size();
        FileDialogAnswer answer;
        answer.accepted = true;
        answer.path = Home().Path() + "/" + c.typed;
        answer.filterIndex = c.filter;
        Fake().dialogs.fileAnswers.push_back(answer);
        KorgSlotModified = true;
        ClickAsUser(converter.btSave);
        ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
        const FileDialogRequest& asked = Fake().dialogs.fileRequests.back();
        EXPECT_TRUE(asked.save);
        EXPECT_TRUE(asked.nameFollowsFilter);
        const QStringList filters = QtNameFilters(asked.filter);
        ASSERT_EQ(filters.size(), 2) << asked.filter;
        EXPECT_TRUE(filters[setFirst ? 0 : 1].endsWith("(*.SET)")) << asked.filter;
        EXPECT_TRUE(filters[setFirst ? 1 : 0].endsWith("(*.STY)")) << asked.filter;
        EXPECT_LE(asked.filterIndex, 1);
        const std::string proposed = UpperAscii(asked.fileName);
        EXPECT_EQ(proposed.ends_with(".SET"), setFirst) << proposed;
        EXPECT_EQ(UpperAscii(asked.defaultExtension), setFirst ? "SET" : "STY");
        EXPECT_TRUE(fs::exists(Home().Path() + "/" + c.written));
        EXPECT_EQ(SaveSet != 0, c.set);
    }
    EXPECT_FALSE(fs::exists(Home().Path() + "/ONE.SET"));
}

// The name in a save dialog takes the ending of the filter the user picks.
TEST(SaveDialogName, FollowsTheChosenFilter) {
    const QStringList filters = {QStringLiteral("Set - .SET (*.SET)"), QStringLiteral("Bank - .STY (*.STY)")};
    const struct {
        const char* name;
        int chosen;
        const char* shown;
    } cases[] = {
        {"ROAD.SET", 1, "ROAD.STY"}, {"road.sty", 0, "road.SET"}, {"ROAD.SET", 0, "ROAD.SET"},
        {"ROAD", 1, "ROAD"},         {"ROAD.MID", 0, "ROAD.MID"}, {".SET", 1, ".SET"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameForChosenFilter(QString::fromLatin1(c.name), filters, filters[c.chosen]).toStdString(), c.shown)
            << c.name;
    // A filter of several patterns names no single ending: the name stays.
    EXPECT_EQ(NameForChosenFilter("A.SET", filters, QStringLiteral("All (*.sty *.bcs)")), QStringLiteral("A.SET"));
}

// A source file the converter could not take leaves no entry and no name of the set read
// before, whatever the file was, and an empty file is called empty, not missing.
TEST_F(Pa80Trial, ARefusedSourceFileLeavesNoStyleOfTheFileBefore) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    F_StyleConverter& pa80 = ConvertIntoPa80(*style);
    // Any maker's source: an empty Yamaha style is called empty and leaves no name either.
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_FALSE(pa80.CtlSrcStyleName->text().isEmpty());
    WriteFile(Home().Path() + "/EMPTY.STY", {});
    std::size_t shown = Fake().dialogs.messages.size();
    AnswerFileDialog(Home().Path() + "/EMPTY.STY");
    ClickAsUser(pa80.btLoad);
    ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
    EXPECT_NE(Fake().dialogs.messages.back().text.find("empty"), std::string::npos) << Fake().dialogs.messages.back().text;
    EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    EXPECT_TRUE(pa80.CtlSrcStyleName->text().isEmpty());
    EXPECT_EQ(pa80.CtlSrcTempo->text().toStdString(), "120") << "the tempo of the style before";

    const std::string set = Home().Path() + "/GOOD.SET/STYLE/USER01.STY";
    AnswerFileDialog(Home().Path() + "/GOOD.STY");
    ClickAsUser(pa80.btSave);
    ASSERT_TRUE(fs::exists(set));
    ClickAsUser(pa80.btExit);

    const std::vector<char> good = FileBytes(set);
    WriteFile(Home().Path() + "/EMPTY01.STY", {});
    WriteFile(Home().Path() + "/CUT01.STY", std::vector<char>(good.begin(), good.begin() + 500));
    WriteFile(Home().Path() + "/TEXT01.STY", std::vector<char>(600, 'a'));
    struct Case {
        const char* file;
        const char* says;   // a part of the message the user reads
    };
    const Case cases[] = {
        {"EMPTY01.STY", "empty"},
        {"CUT01.STY", "Error while unpacking PA-80 Style File"},
        {"TEXT01.STY", ""},
    };

    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    F_StyleConverter& converter = OpenConverter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The good set first, through the Korg button and the PA choice.
        AnswerPopupMenu(QStringLiteral("PA"));
        AnswerFileDialog(set);
        ClickAsUser(converter.btSourceFormat[2]);
        ASSERT_EQ(SourceModel, 13);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ASSERT_GT(converter.CmbSrcBank->count(), 0);
        ASSERT_FALSE(converter.CtlSrcStyleName->text().isEmpty());

        // Then the bad file with the Load button, as a user tries another file.
        shown = Fake().dialogs.messages.size();
        AnswerFileDialog(Home().Path() + "/" + c.file);
        ClickAsUser(converter.btLoad);
        ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1) << "one message for the refused file";
        const std::string said = Fake().dialogs.messages.back().text;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("not found"), std::string::npos) << said;
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
        EXPECT_EQ(converter.CmbSrcBank->count(), 0) << converter.CmbSrcBank->itemText(0).toStdString();
        EXPECT_TRUE(converter.CtlSrcStyleName->text().isEmpty()) << converter.CtlSrcStyleName->text().toStdString();
        EXPECT_EQ(converter.CtlSrcTempo->text().toStdString(), "120") << "the tempo of the set before";
    }

}

}  // namespace
}  // namespace qv::testing
