// What a new user sees on a screen of ordinary size, in English and in German: the pick list of
// the track preview for a file of many tracks, the part assignment of a four-main style saved
// for a two-main keyboard, the converter's empty source, the style editor's captions and the
// status line of a save.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/fake_platform.h"
#include "common/status_line.h"
#include "common/ui/status_caption.h"
#include "frame/ui/background.h"
#include "common/ui/qt_dialog_host.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "common/part_names.h"
#include "editor/ui/f_styleeditor.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "common/ui/f_popup.h"
#include "frame/ui/module_bar.h"
#include "importexport/ui/f_importexport.h"
#include "importexport/ui/f_previewtracks.h"
#include "makers/gem/gem_test_support.h"
#include "model/buffers.h"
#include "platform/windows1252.h"
#include "state/import_export_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

double Luminance(QColor c) {
    const auto channel = [](int byte) {
        const double v = byte / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a label's text as painted: its ground (the colour at its edge) against the
// painted pixel that differs most from it.
double PaintedContrast(QWidget* label) {
    const QImage image = label->grab().toImage();
    const QColor ground = image.pixelColor(1, 1);
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, Contrast(ground, image.pixelColor(x, y)));
    return best;
}

int FrmStyleIndex(F_StyleEditor& editor, PartFrame* frame) {
    const auto at = std::find(editor.FrmStylePart.begin(), editor.FrmStylePart.end(), frame);
    return static_cast<int>(at - editor.FrmStylePart.begin());
}

class LayoutAndLanguageRoad : public AssembledProgram {
protected:
    // A four-main style loaded into the converter for a two-main PSR-730 and saved when the
    // converter offers to: the part assignment opens; `look` sees it before its Okay is pressed.
    void SaveFourMainsForTwo(const std::string& style, const std::function<void(F_4VarAssign&)>& look) {
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        const int at = panel->CmbModel->findText(QStringLiteral("PSR-730"));
        ASSERT_GE(at, 0);
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        ASSERT_NE(converter, nullptr);
        // The layout menu speaks the language chosen; the model lists stay the makers' own.
        AnswerPopupMenu(LanguageName == "Deutsch" ? QStringLiteral("2 Variationen - PSR 8000")
                                                  : QStringLiteral("2 Variations - PSR 8000"));
        AnswerFileDialog(style);
        Fake().dialogs.messageAnswers.push_back({0, false});   // save it now: yes
        AnswerFileDialog(Home().Path() + "/TWO.STY");
        bool seen = false;
        QTimer assign;
        QObject::connect(&assign, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<F_4VarAssign*>(QApplication::activeModalWidget());
            if (dialog == nullptr || seen) return;
            seen = true;
            look(*dialog);
            dialog->btExit->click();
        });
        assign.start(20);
        ClickAsUser(converter->btSourceFormat[5]);
        assign.stop();
        EXPECT_TRUE(seen) << "no part assignment was shown";
    }
    // One note per track of every part and chord group.
    static void FillEveryTrack() {
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int g = 0; g < ChordGroups; ++g)
                for (int t = 0; t < TracksPerChord; ++t) {
                    const auto key = static_cast<std::uint8_t>(36 + (g * TracksPerChord + t) % 60);
                    const std::uint8_t channel = static_cast<std::uint8_t>(t == 0 ? 9 : t);
                    gemtest::PutTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t),
                                      {{24 * g + 4 * t, static_cast<std::uint8_t>(0x90 | channel), key, 100, 96}});
                }
    }
    F_ImportExport& OpenImportExport() {
        Window().ModulesBar->btModuleSelect[4]->click();
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(4);
        auto* window = frame != nullptr ? qobject_cast<F_ImportExport*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no import/export window");
        return *window;
    }
};

// A Wersi Pegasus style of 64 tracks exported with all its parts into one file and imported
// back with the track preview: the pick list of the file's tracks (66 entries and more) keeps
// to the screen's height, scrolls inside, and its last entry can be reached.
TEST_F(LayoutAndLanguageRoad, TheTrackPickListOfAFileOfManyTracksFitsTheScreen) {
    Start();
    Choose(3, "select_pegasus");
    ASSERT_EQ(DestinationModel, 20);
    ASSERT_EQ(ChordGroups * TracksPerChord, 64);
    FillEveryTrack();
    F_ImportExport& window = OpenImportExport();
    ClickAsUser(window.OptOneAll[1]);
    for (QCheckBox* box : window.ChkPattern)
        if (box->isVisible() && !box->isChecked()) ClickAsUser(box);
    const std::string out = Home().Path() + "/Many.mid";
    AnswerFileDialog(out);
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(out));

    ClickAsUser(window.OptImpExpMode[0]);
    if (!window.ChkPreviewTracks->isChecked()) ClickAsUser(window.ChkPreviewTracks);
    Fake().dialogs.popups.clear();
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<F_PreviewTracks*>(QApplication::activeModalWidget());
        if (preview == nullptr) return;
        user.stop();
        Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, false, -1});
        QTableWidget* grid = preview->FlexGridTracks;
        const QRect cell = grid->visualRect(grid->model()->index(0, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(preview->btCancel, Qt::LeftButton);
    });
    user.start();
    AnswerFileDialog(out);
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    const PopupView& view = Fake().dialogs.popups.back();
    ASSERT_GE(view.entries.size(), 66u);

    // The list as the program shows it.
    F_Popup popup(view, &Window());
    popup.show();
    Settle();
    const QRect room = popup.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(popup.frameGeometry())) << "screen " << room.height() << " high, list window "
                                                      << popup.frameGeometry().height() << " at " << popup.frameGeometry().top();
    EXPECT_TRUE(room.contains(popup.geometry()));
    QListWidget* list = popup.List1;
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, true);
    // One column: every entry lies at the same left, the last one below the others.
    QListWidgetItem* last = list->item(list->count() - 1);
    list->scrollToItem(last);
    Settle();
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last)));
    EXPECT_EQ(list->visualItemRect(last).left(), list->visualItemRect(list->item(0)).left());
    // Each entry shows whole: the list is wide enough beside its scroll bar.
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(list->item(i)->text()), list->viewport()->width()) << list->item(i)->text().toStdString();
    popup.close();
}

// The part assignment of a four-main style saved for a two-main keyboard, in English and in
// German: its title shows whole in the title bar, and the two-variation part names read on
// the colours of their part kinds.
TEST_F(LayoutAndLanguageRoad, ThePartAssignmentIsReadableAndItsTitleFits) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    for (const std::string language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        if (language != LanguageName) ChooseLanguage(language);
        Settle();
        ASSERT_EQ(LanguageName, language);
        SaveFourMainsForTwo(style, [](F_4VarAssign& dialog) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            const QString title = dialog.windowTitle();
            EXPECT_TRUE(title.contains(QStringLiteral("4 ")) && title.contains(QStringLiteral("> 2 "))) << title.toStdString();
            // The caption in the bold title font, centred, with room for a window manager's
            // three title-bar buttons on each side.
            EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(title) + 2 * 3 * 20) << title.toStdString();
            // Every row stays inside the window.
            for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
            for (QLabel* label : dialog.Label2Vars) {
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_GE(PaintedContrast(label), 4.5);
            }
            // The colours of the part kinds stay: the name's ground is its combo box's ground.
            EXPECT_EQ(dialog.Label2Vars[5]->grab().toImage().pixelColor(1, 1), QColor(255, 255, 183));
        });
        if (QMdiSubWindow* frame = Window().ModuleWindow(0))
            if (auto* open = qobject_cast<F_StyleConverter*>(frame->widget())) ClickAsUser(open->btExit);
    }
}

// The converter opened while no source style is loaded says so in the language chosen, and
// follows a switch of the language while it is open.
TEST_F(LayoutAndLanguageRoad, TheConvertersEmptySourceSpeaksTheLanguageChosen) {
    Start();
    ChooseLanguage("Deutsch");
    Settle();
    ASSERT_EQ(LanguageName, "Deutsch");
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->CtlSrcStyleName->text(), QStringLiteral("< Kein Style >"));
    ChooseLanguage("English");
    Settle();
    EXPECT_EQ(converter->CtlSrcStyleName->text(), QStringLiteral("< No Style >"));
}

// The assignment lines of the converter end where its part columns are: switched to German
// while the window is open, the wider captions move the destination column, and the lines
// follow it as they are drawn in a window opened in German.
TEST_F(LayoutAndLanguageRoad, TheConvertersLinesFollowItsColumnsWhenTheLanguageChanges) {
    Start();
    const auto openConverter = [this] {
        if (Window().ModuleWindow(0) == nullptr) ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter != nullptr) converter->repaint();
        return converter;
    };
    const auto ends = [](const F_StyleConverter& converter) {
        std::vector<std::pair<int, int>> xs;
        for (const AssignmentLine& line : converter.Lines) xs.emplace_back(line.src.x1, line.dst.x2);
        return xs;
    };
    F_StyleConverter* converter = openConverter();
    ASSERT_NE(converter, nullptr);
    ASSERT_FALSE(converter->Lines.empty());
    const int englishColumn = converter->DestFrame->x();
    ChooseLanguage("Deutsch");
    Settle();
    converter->repaint();
    ASSERT_NE(converter->DestFrame->x(), englishColumn) << "the German captions no longer widen the window";
    const auto switched = ends(*converter);
    Window().ModuleWindow(0)->close();
    Settle();
    converter = openConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(switched, ends(*converter));
}

// Every caption of the style editor's part columns shows whole or says in its tooltip what it
// cuts: the part names of a Roland style's fills, the chord-group headings and the key label
// of a Yamaha style, in English and in German.
TEST_F(LayoutAndLanguageRoad, TheEditorsColumnCaptionsFit) {
    const auto yamaha = TestData("yamaha/8Beat.T160.STY");
    Start();
    const auto openEditor = [this]() -> F_StyleEditor& {
        ClickAsUser(Window().ModulesBar->btModuleSelect[2]);
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        auto* editor = frame != nullptr ? qobject_cast<F_StyleEditor*>(frame->widget()) : nullptr;
        if (editor == nullptr) throw std::runtime_error("no style editor");
        editor->OptLevel[1]->click();
        Settle();
        return *editor;
    };
    // A caption fits its room, or is cut with its whole text in the tooltip.
    const auto fitsOrTells = [](QLabel* label, const char* where) {
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << where << ": " << label->text().toStdString();
        if (label->text().endsWith(QChar(0x2026))) {
            EXPECT_FALSE(label->toolTip().isEmpty()) << where;
        }
    };

    // Roland E-600: the fill parts have the longest names.
    Choose(3, "select_e500");
    Settle();
    ASSERT_EQ(DestinationModel, 7);
    {
        F_StyleEditor& editor = openEditor();
        std::set<QString> parts;
        for (QRadioButton* bank : editor.OptCurrPart) {
            bank->click();
            Settle();
            for (PartFrame* frame : editor.FrmStylePart) {
                auto* box = reinterpret_cast<QGroupBox*>(frame);
                if (!box->isVisibleTo(&editor)) continue;
                parts.insert(box->toolTip().isEmpty() ? box->title() : box->toolTip());
                const QFontMetrics metrics(box->font());
                EXPECT_LE(metrics.horizontalAdvance(box->title()) + 8, box->width()) << box->title().toStdString();
                if (box->toolTip().isEmpty()) continue;
                // A shortened title: the tooltip names the part in full.
                bool named = false;
                for (int p = 0; p < DestinationPartCount; ++p)
                    named = named || box->toolTip() == FromWindows1252(GetPartName(7, static_cast<std::uint8_t>(p), false));
                EXPECT_TRUE(named) << box->toolTip().toStdString();
            }
        }
        EXPECT_EQ(parts.size(), 12u);
        EXPECT_EQ(parts.count(QStringLiteral("Fill to Variation Advanced")), 1u);
        editor.btExit->click();
        Settle();
    }

    // Yamaha, a style loaded, in both languages: the chord-group headings and the key label.
    if (!yamaha) GTEST_SKIP() << "no shared test data";
    Choose(3, "select_sff");
    Settle();
    AnswerFileDialog(*yamaha);
    Choose(0, "lod_kn");
    Settle();
    for (const std::string language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        if (language != LanguageName) ChooseLanguage(language);
        Settle();
        F_StyleEditor& editor = openEditor();
        ASSERT_FALSE(editor.CmbKey.empty());
        for (PartFrame* frame : editor.FrmStylePart) {
            auto* box = reinterpret_cast<QGroupBox*>(frame);
            QComboBox* key = box->findChild<QComboBox*>();
            ASSERT_NE(key, nullptr);
            for (QLabel* label : box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!label->isVisibleTo(box) || label->geometry().top() > key->geometry().bottom()) continue;
                fitsOrTells(label, "heading");
                // Nothing of the headings lies under the key box.
                const QRect text(label->contentsRect().topLeft() + label->pos(),
                                 QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
                EXPECT_FALSE(text.intersects(key->geometry())) << label->text().toStdString();
            }
            QLabel* keyLabel = box->findChild<QLabel*>(QStringLiteral("LbKey_%1").arg(FrmStyleIndex(editor, frame)));
            ASSERT_NE(keyLabel, nullptr);
            EXPECT_EQ(keyLabel->text(), language == "English" ? QStringLiteral("Key") : QStringLiteral("Tonart"));
        }
        // The headings read whole: "Maj (sim.)" and its kind.
        int whole = 0;
        for (QLabel* label : editor.LbPartLen)
            if (label->text().endsWith(QStringLiteral("(sim.)"))) ++whole;
        EXPECT_GE(whole, 3);
        editor.btExit->click();
        Settle();
    }
}

// The main page's status line follows the window's width: a save's report cut in a narrow
// window shows whole once the window is wide enough for it, and is cut again (its tooltip
// giving it whole) when the window narrows.
TEST_F(LayoutAndLanguageRoad, TheMainStatusLineShowsMoreOfASaveWhenTheWindowWidens) {
    Start();
    ChooseLanguage("Deutsch");
    Settle();
    const std::string report = "Gespeichert: /home/anwender/QuintVrd/WK/STYLES.ALL/PSTYLES.002/BANK.000 (Block STYLES, Platz 03)";
    QLabel* line = Window().BackgroundPage->StatusInfo;
    const auto layOut = [this](int width) {
        Window().resize(width, Window().height());
        // The window lays itself out once the size has stayed for half a second.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500) {
            QTest::qWait(50);
            Settle();
        }
    };
    layOut(560);
    ShowStatus(101, report);
    Settle();
    const QFontMetrics metrics(line->font());
    ASSERT_GT(metrics.horizontalAdvance(QString::fromStdString(report)), line->width()) << "the narrow window holds it all";
    EXPECT_NE(line->text().trimmed().toStdString(), report);
    EXPECT_FALSE(line->toolTip().isEmpty());

    layOut(metrics.horizontalAdvance(QString::fromStdString(report)) + 300);
    EXPECT_GE(line->width(), metrics.horizontalAdvance(QString::fromStdString(report)));
    EXPECT_EQ(line->text().trimmed().toStdString(), report);
    EXPECT_TRUE(line->toolTip().isEmpty());
    EXPECT_LE(metrics.horizontalAdvance(line->text()), line->contentsRect().width());

    layOut(560);
    EXPECT_NE(line->text().trimmed().toStdString(), report);
    EXPECT_LE(metrics.horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_EQ(FullStatusCaption(line).trimmed().toStdString(), report);
}

}  // namespace
}  // namespace qv::testing
