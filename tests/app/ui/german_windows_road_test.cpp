// The German program as a German user sees it: the module windows speak German where they
// used to show English words (the chord groups, the style parts, the source group, the level
// of the style editor), a MIDI file that cannot be read is reported in German, and the
// editor's "Ändern" mark holds its caption whole, the dots of the "Ä" included.
#include "support/ui/assembled_program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/main_window_layout.h"
#include "frame/ui/module_bar.h"
#include "playback/ui/eventmonitor.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "support/program_data.h"

namespace qv::testing {
namespace {

// Every caption the user can read in a window: labels, buttons, check and option boxes, frame
// titles; hidden controls left out.
std::vector<QString> ShownCaptions(QWidget* window) {
    std::vector<QString> captions;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) captions.push_back(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) captions.push_back(button->text());
        else if (auto* frame = qobject_cast<QGroupBox*>(w)) captions.push_back(frame->title());
    }
    return captions;
}

// The English words that a German window must not show, each as a word of its own.
std::vector<std::string> EnglishWords(const std::vector<QString>& captions) {
    static const std::set<QString> kEnglish = {"Maj", "Minor", "7th", "Parts", "Style-Part", "Style-Parts", "Keyboards"};
    std::vector<std::string> found;
    for (const QString& caption : captions)
        for (const QString& word : QString(caption).replace(QLatin1Char('&'), QString()).split(QRegularExpression(QStringLiteral("[\\s()/:.,]+")), Qt::SkipEmptyParts))
            if (kEnglish.count(word) != 0) found.push_back(caption.toStdString());
    return found;
}

// The captions of a window that its controls cut, measured as the style draws them: a push
// button keeps the style's margin and frame on both sides of its caption (a button of the
// module bar wraps its caption: each word fits), an option or check box its indicator and
// the gap behind it, a label of one line its text. Hidden controls are left out.
std::vector<std::string> CutCaptions(QWidget* window) {
    std::vector<std::string> cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const QFontMetrics metrics(w->font());
        const QStyle* style = w->style();
        QString text;
        int needed = 0;
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            text = push->text().remove(QLatin1Char('&'));
            const int room = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
            const bool wraps = push->objectName().startsWith(QStringLiteral("btModuleSelect"));
            for (const QString& part : wraps ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts) : text.split(QLatin1Char('\n')))
                needed = std::max(needed, metrics.horizontalAdvance(part) + room);
        } else if (auto* box = qobject_cast<QAbstractButton*>(w)) {
            text = box->text().remove(QLatin1Char('&'));
            const QStyle::PixelMetric indicator =
                qobject_cast<QRadioButton*>(w) != nullptr ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth;
            for (const QString& line : text.split(QLatin1Char('\n')))
                needed = std::max(needed, metrics.horizontalAdvance(line) + style->pixelMetric(indicator, nullptr, w) +
                                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w));
        } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->wordWrap()) {
            text = label->text();
            for (const QString& line : text.split(QLatin1Char('\n')))
                needed = std::max(needed, metrics.horizontalAdvance(line) + 2 * label->frameWidth());
        }
        if (!text.isEmpty() && w->width() < needed)
            cut.push_back(text.toStdString() + " (" + std::to_string(w->width()) + " of " + std::to_string(needed) + " px)");
    }
    return cut;
}

class GermanWindows : public AssembledProgram {
protected:
    QWidget* OpenModule(ModuleWindow module) {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(module)], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(static_cast<int>(module));
        return frame != nullptr ? frame->widget() : nullptr;
    }

    // Each module window of the German program: none shows the English words the German
    // files translate, the Play Style window names the major group as `major`, and the
    // style-data monitor heads its columns in German.
    void CheckGermanWindows(const QString& major) {
        ASSERT_EQ(LanguageName, "Deutsch");
        for (const ModuleWindow module : {ModuleWindow::StyleConverter, ModuleWindow::SongToStyle, ModuleWindow::StyleEditor,
                                          ModuleWindow::ImportExport, ModuleWindow::PlayStyle}) {
            SCOPED_TRACE(static_cast<int>(module));
            QWidget* window = OpenModule(module);
            ASSERT_NE(window, nullptr);
            const std::vector<QString> captions = ShownCaptions(window);
            ASSERT_GT(captions.size(), 5u);
            for (const std::string& caption : EnglishWords(captions)) ADD_FAILURE() << "English: " << caption;
            if (module == ModuleWindow::PlayStyle) {
                EXPECT_NE(std::find(captions.begin(), captions.end(), major), captions.end()) << major.toStdString();
            }
            Window().ModuleWindow(static_cast<int>(module))->close();
            Settle();
        }
        Window().findChild<QAction*>("Tools_0")->trigger();
        Settle();
        bool shown = false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* monitor = qobject_cast<EventMonitor*>(widget);
            if (monitor == nullptr || !monitor->isVisible()) continue;
            shown = true;
            EXPECT_EQ(monitor->Headings[1]->text(), QStringLiteral("Zeit"));
            EXPECT_EQ(monitor->Headings[6]->text(), QStringLiteral("Daten 2"));
            monitor->close();
        }
        EXPECT_TRUE(shown);
    }
};

// A destination whose chord groups are the common major, minor and seventh (Technics
// KN5000, the first start) ...
TEST_F(GermanWindows, NoModuleWindowShowsTheEnglishWords) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Start();
    CheckGermanWindows(QStringLiteral("Dur"));
}

// ... and the Yamaha one with its simulated groups.
TEST_F(GermanWindows, NoModuleWindowShowsTheEnglishWordsForTheYamahaDestination) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    CheckGermanWindows(QStringLiteral("Dur (sim.)"));
}

// A Yamaha style cut short inside its MIDI data, and a song whose MIDI data ends early: both
// messages are German.
TEST_F(GermanWindows, AnUnreadableMidiFileIsReportedInGerman) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    // A format-1 file of one track, marked as a style by its "SFF1" text, whose chunk claims
    // more bytes than follow.
    static constexpr char kCut[] = "MThd\0\0\0\6\0\1\0\1\0\xC0MTrk\0\0\1\0\0\xFF\x03\x04SFF1\0\x90\x3C\x64";
    const std::string cut(kCut, sizeof kCut - 1);
    const auto write = [this](const std::string& name, const std::string& bytes) {
        const std::string path = Home().Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    struct Case {
        const char* what;
        std::string path;
        std::string command;
        const char* says;
    };
    const Case cases[] = {
        {"a style", write("CUT.STY", cut), "lod_kn", "(Fehler in den MIDI-Daten)"},
        {"a song", write("CUT.MID", cut), "", "! Fehler in den MIDI-Daten !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake().dialogs.messages.clear();
        AnswerFileDialog(c.path);
        if (!c.command.empty()) {
            Choose(0, c.command);
        } else {
            auto* window = qobject_cast<F_SongtoStyleConverter*>(OpenModule(ModuleWindow::SongToStyle));
            ASSERT_NE(window, nullptr);
            QTest::mouseClick(window->btLoad, Qt::LeftButton);
            Settle();
        }
        bool said = false;
        for (const MessageBoxView& m : Fake().dialogs.messages) {
            EXPECT_EQ(m.text.find("Error in Midifile Data"), std::string::npos) << m.text;
            said = said || m.text.find(c.says) != std::string::npos;
        }
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        EXPECT_TRUE(said) << (all.empty() ? std::string("no message") : all);
    }
}

// File > Load of a KN set that cannot be read, in German: an empty composer file and one cut
// short are each told in the language in use, and the style in memory stays.
TEST_F(GermanWindows, ABadKnSetIsReportedInGerman) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Technics KN5000");
    Start();
    ASSERT_EQ(DestinationModel, 5);
    std::ifstream in(qv::testing::DataFolder() + "/inittech/05INIT__.CMP", std::ios::binary);
    std::string composer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(composer.size(), 4000u);
    composer.resize(4000);
    const auto write = [this](const std::string& name, const std::string& bytes) {
        const std::string path = Home().Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const struct {
        const char* what;
        std::string path;
        const char* says;
    } cases[] = {
        {"an empty composer file", write("05EMPTY.CMP", ""), "Die Datei ist leer"},
        {"a composer file cut short", write("05CUT.CMP", composer), "Die Datei ist besch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake().dialogs.messages.clear();
        AnswerFileDialog(c.path);
        Choose(0, "lod_kn");
        Settle();
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string& text = Fake().dialogs.messages[0].text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("Error while loading"), std::string::npos) << text;
        EXPECT_EQ(StyleSlotNames[0], "INIT__");
    }
}

// The style editor's "Ändern" mark: its box is as tall as a line of its font, the caption
// with the dots of its "Ä" lies inside the box line, and the part rows start below it.
TEST_F(GermanWindows, TheEditMarkHoldsTheDotsOfItsCapital) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Start();
    auto* editor = qobject_cast<F_StyleEditor*>(OpenModule(ModuleWindow::StyleEditor));
    ASSERT_NE(editor, nullptr);
    // The part list shows at the track level.
    for (QAbstractButton* level : editor->findChildren<QAbstractButton*>())
        if (level->text() == QStringLiteral("Spuren") && !level->isChecked()) {
            QTest::mouseClick(level, Qt::LeftButton, {}, QPoint(8, level->height() / 2));
            Settle();
        }
    QLabel* mark = editor->LbEdit;
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->isVisible());
    const QString text = mark->text();
    ASSERT_TRUE(text.contains(QChar(0x00C4))) << text.toStdString();
    const QFontMetrics metrics(mark->font());
    const QRect room = mark->contentsRect();
    // As the label draws it: the line centred in its room, the ink above the baseline.
    const QRect line = metrics.boundingRect(room, static_cast<int>(mark->alignment()), text);
    const int baseline = line.top() + metrics.ascent();
    const QRect ink = metrics.tightBoundingRect(text).translated(line.left(), baseline);
    EXPECT_GE(room.height(), metrics.height());
    EXPECT_GE(ink.top(), room.top()) << "the dots of the capital are cut";
    EXPECT_LE(ink.bottom(), room.bottom());
    EXPECT_GE(room.width(), metrics.horizontalAdvance(text));
    // The first part row lies below the mark.
    auto* firstRow = editor->findChild<QLabel*>(QStringLiteral("LbStylePart_0"));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_GT(firstRow->geometry().top(), mark->geometry().bottom());
    // ... and the last row inside the box.
    auto* lastRow = editor->findChild<QLabel*>(QStringLiteral("LbStylePart_%1").arg(DestinationPartCount - 1));
    ASSERT_NE(lastRow, nullptr);
    EXPECT_LT(lastRow->geometry().bottom(), editor->FrmPartSelect->contentsRect().bottom());
}

// The German captions of the main window and of the style converter, the import and export
// window and the Play Style window, for a bank destination, the one-bank KN1000 and the
// Yamaha style: each fits its control ("Speichern" and "Laden" of the converter touched their
// buttons' edges).
TEST_F(GermanWindows, EveryCaptionOfTheConverterAndTheMainWindowFitsItsControl) {
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Start();
    for (const int model : {5, 1, 33}) {
        SCOPED_TRACE(model);
        if (model != DestinationModel) Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        for (const std::string& caption : CutCaptions(&Window())) ADD_FAILURE() << "main window: " << caption;
        for (const ModuleWindow module : {ModuleWindow::StyleConverter, ModuleWindow::ImportExport, ModuleWindow::PlayStyle}) {
            SCOPED_TRACE(static_cast<int>(module));
            QWidget* window = OpenModule(module);
            ASSERT_NE(window, nullptr);
            for (const std::string& caption : CutCaptions(window)) ADD_FAILURE() << caption;
            Window().ModuleWindow(static_cast<int>(module))->close();
            Settle();
        }
    }
}

}  // namespace
}  // namespace qv::testing
