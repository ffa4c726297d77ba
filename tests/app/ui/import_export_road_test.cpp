// The import/export window as a user drives it in the assembled program: a Yamaha style
// loaded with File > Load, every part exported as MIDI files from the module bar's window,
// another style loaded, the files imported back as parts, and the track preview of a file.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/ui/fit_captions.h"
#include "convert/convert_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "importexport/importexport.h"
#include "importexport/ui/f_importexport.h"
#include "importexport/ui/f_previewtracks.h"
#include "midifile/midifile_test_support.h"
#include "playback/mci_control.h"
#include "playback/ui/f_playstyle.h"
#include "frame/main_window_layout.h"
#include "state/playback_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "platform/windows1252.h"
#include "state/import_export_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

// The notes of the style in memory by (part, slot), each note cut at its part's end.
std::map<std::pair<int, int>, std::vector<std::string>> StyleNotes() {
    std::map<std::pair<int, int>, std::vector<std::string>> notes;
    for (int p = 0; p < DestinationPartCount; ++p) {
        std::int32_t partLength = 0;
        for (int s = 0; s < 16; ++s)
            if (StyleHeaders.Contains(p, s)) partLength = std::max(partLength, StyleHeaders(p, s).LengthTicks);
        for (int s = 0; s < 16; ++s) {
            if (!StyleHeaders.Contains(p, s)) continue;
            const TrackHeader& h = StyleHeaders(p, s);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) != 0x90) continue;
                const std::int32_t length = std::min(NoteLength(e), std::max(partLength - e.Time, 0));
                notes[{p, s}].push_back(std::to_string(e.Time) + " " + std::to_string(e.Data1) + " " + std::to_string(length));
            }
        }
    }
    return notes;
}

// A Pegasus2 style's parts of these bars: its second intro (part 5) and second ending (part 7)
// are hidden and empty. Every track of a shown part holds a note at the part's start (key
// 40 + 2 x part in the first chord type, 3 higher in each next one) and one in its last bar,
// and carries the part's length. The drum notes last 3 ticks, the others 100.
constexpr std::array<std::int16_t, 8> kPegasus2Bars = {2, 2, 1, 1, 4, 0, 7, 0};
void FillPegasus2Style() {
    for (int p = 0; p < 8; ++p) {
        const std::int16_t bars = kPegasus2Bars[static_cast<std::size_t>(p)];
        if (bars == 0) continue;
        for (int g = 0; g < ChordGroups; ++g)
            for (int t = 0; t < TracksPerChord; ++t) {
                const int key = 40 + 2 * p + 3 * g;
                EventList list(2);
                list[0] = MidiEvent{0, 0, 0, static_cast<std::uint8_t>(0x90 + t), static_cast<std::uint8_t>(key), 90, 0};
                list[1] = MidiEvent{(bars - 1) * 768 + 384, 0, 0, static_cast<std::uint8_t>(0x90 + t),
                                    static_cast<std::uint8_t>(key + 1), 80, 0};
                for (MidiEvent& e : list) SetNoteLength(e, t < 2 ? 3 : 100);
                SetEndMarker(list, 2, static_cast<std::uint8_t>(g * TracksPerChord + t));
                ASSERT_TRUE(PutStyleTrack(list, 3, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g),
                                          static_cast<std::uint8_t>(t)));
            }
        for (int s = 0; s < ChordGroups * TracksPerChord; ++s) {
            StyleHeaders(p, s).LengthBars = bars;
            StyleHeaders(p, s).LengthTicks = bars * 768;
        }
    }
}

class ImportExportRoad : public AssembledProgram {
protected:
    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << control->objectName().toStdString() << " covered by " << (hit != nullptr ? hit->metaObject()->className() + std::string(" ") + hit->objectName().toStdString() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        Settle();
    }
    // The main button's work runs once its click is done.
    void RunMainButton(F_ImportExport& window) {
        ClickAsUser(window.btDoImpExp);
        Settle();
    }
    void LoadStyle(const std::string& path) {
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        Settle();
    }
    // The module bar's button (the bar may reach below a small test screen).
    F_ImportExport& OpenWindow() {
        Window().ModulesBar->btModuleSelect[4]->click();
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(4);
        auto* window = frame != nullptr ? qobject_cast<F_ImportExport*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no import/export window");
        return *window;
    }
};

TEST_F(ImportExportRoad, EveryPartExportedAndImportedBackAndAFilePreviewed) {
    const auto first = TestData("yamaha/SmoothOperator.STY");
    const auto second = TestData("yamaha/8Beat.T160.STY");
    if (!first || !second) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    LoadStyle(*first);
    const auto exported = StyleNotes();
    ASSERT_FALSE(exported.empty());

    // Export: one file per part, every part ticked through "All Parts".
    F_ImportExport& window = OpenWindow();
    EXPECT_EQ(CurrentPage, 10);
    EXPECT_TRUE(window.OptImpExpMode[1]->isChecked());
    EXPECT_FALSE(window.btDoImpExp->isEnabled());   // no part ticked yet
    const int n = DestinationPartCount;
    ClickAsUser(window.ChkStylePart[static_cast<std::size_t>(n)]);
    EXPECT_TRUE(window.btDoImpExp->isEnabled());
    for (int i = 0; i < n; ++i) EXPECT_TRUE(window.ChkStylePart[static_cast<std::size_t>(i)]->isChecked()) << i;
    const std::string out = Home().Path() + "/mid";
    std::filesystem::create_directory(out);
    AnswerFileDialog(out + "/Road___.mid");
    RunMainButton(window);
    for (int i = 0; i < n; ++i) {
        const std::string code = window.ctlMidiPartName[static_cast<std::size_t>(i)]->text().toStdString();
        EXPECT_TRUE(std::filesystem::exists(out + "/Road " + code + ".mid")) << code;
    }
    // The status line tells where the files went.
    const auto status = [] { return TrimBlanks(GetStatusText(StatusLabelPage(CurrentPage))); };
    EXPECT_EQ(status(), "Saved: " + out + "/");
    const std::string firstCode = window.ctlMidiPartName[0]->text().toStdString();

    // And all parts in one file.
    ClickAsUser(window.OptOneAll[1]);
    EXPECT_FALSE(window.ChkStylePart[0]->isEnabled());
    AnswerFileDialog(out + "/Road.mid");
    RunMainButton(window);
    EXPECT_TRUE(std::filesystem::exists(out + "/Road.mid"));
    EXPECT_EQ(status(), "Saved: " + out + "/Road.mid");

    // Another style, then the single-part files imported back without the preview.
    LoadStyle(*second);
    EXPECT_NE(StyleNotes(), exported);
    F_ImportExport& again = OpenWindow();
    ClickAsUser(again.OptImpExpMode[0]);
    EXPECT_EQ(again.btDoImpExp->text(), QStringLiteral("> Import"));
    EXPECT_FALSE(again.FrmExportOptions->isVisible());
    ClickAsUser(again.OptOneAll[0]);
    EXPECT_TRUE(again.ChkStylePart[0]->isChecked());   // the ticks were remembered
    ClickAsUser(again.ChkPreviewTracks);
    EXPECT_EQ(ExpPreviewTracks, kFalse);
    AnswerFileDialog(out + "/Road " + firstCode + ".mid");
    RunMainButton(again);
    EXPECT_EQ(StyleNotes(), exported);

    // The all-parts file with the track preview: the user looks at the tracks and says Okay.
    LoadStyle(*second);
    F_ImportExport& third = OpenWindow();
    ClickAsUser(third.OptOneAll[1]);
    ClickAsUser(third.ChkPreviewTracks);
    EXPECT_EQ(ExpPreviewTracks, kTrue);
    int rows = 0;
    QString shownFile;
    // The dialog waits for the user: a timer plays the user once it is up.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<F_PreviewTracks*>(QApplication::activeModalWidget());
        if (preview == nullptr) return;
        user.stop();
        rows = preview->FlexGridTracks->rowCount();
        shownFile = preview->ctlMidifileName->text();
        QTest::mouseClick(preview->btOkay, Qt::LeftButton);
    });
    user.start();
    AnswerFileDialog(out + "/Road.mid");
    RunMainButton(third);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(shownFile, QStringLiteral("Road.mid"));
    EXPECT_EQ(StyleNotes(), exported);
}

// The converter opened and closed again without a conversion leaves the style in memory as it
// was: a part exported afterwards names it ("SN: ...") as the converter's name box and the
// style panel showed it.
TEST_F(ImportExportRoad, AnExportAfterTheConverterWasOpenedAndClosedNamesTheStyleInMemory) {
    const auto style = TestData("yamaha/SmoothOperator.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    LoadStyle(*style);
    const std::string name = TrimBlanks(StyleSlotNames.at(0));
    ASSERT_FALSE(name.empty());

    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(TrimBlanks(converter->ctlStyleName->text().toStdString()), name) << "the converter shows the style's name";
    ClickAsUser(converter->btExit);
    ASSERT_EQ(Window().ModuleWindow(0), nullptr) << "the converter is closed";

    F_ImportExport& window = OpenWindow();
    if (!window.OptImpExpMode[1]->isChecked()) ClickAsUser(window.OptImpExpMode[1]);
    ClickAsUser(window.OptOneAll[0]);
    ClickAsUser(window.ChkStylePart[0]);
    const std::string out = Home().Path() + "/named";
    std::filesystem::create_directory(out);
    AnswerFileDialog(out + "/Named___.mid");
    RunMainButton(window);
    const std::string code = window.ctlMidiPartName[0]->text().toStdString();
    const std::string file = out + "/Named " + code + ".mid";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::vector<std::string> styleNames;
    for (const auto& chunk : testing_midifile::Chunks(testing_midifile::ReadFileBytes(file))) {
        if (chunk.type != "MTrk") continue;
        for (const auto& e : testing_midifile::DecodeTrack(chunk.body)) {
            if (e.status != 0xFF || e.data.size() < 2) continue;
            const std::string text(e.data.begin() + 2, e.data.end());
            if (text.rfind("SN:", 0) == 0) styleNames.push_back(text);
        }
    }
    EXPECT_EQ(styleNames, std::vector<std::string>{"SN: " + name});
}

// In the track preview the user clicks a style track, sees the file's tracks offered beside
// the program's window with the current one marked in readable text, and takes none for it:
// the import leaves that track empty in every part and brings the others back.
TEST_F(ImportExportRoad, APreviewedTrackReassignedToNone) {
    const auto first = TestData("yamaha/SmoothOperator.STY");
    const auto second = TestData("yamaha/8Beat.T160.STY");
    if (!first || !second) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    // The program's window away from the screen's corner, where a user may have put it.
    QuintaverdeMain.Left = 3000;
    QuintaverdeMain.Top = 2250;
    LoadStyle(*first);
    const auto exported = StyleNotes();
    F_ImportExport& window = OpenWindow();
    ClickAsUser(window.OptOneAll[1]);
    const std::string out = Home().Path() + "/Road.mid";
    AnswerFileDialog(out);
    RunMainButton(window);

    LoadStyle(*second);
    F_ImportExport& again = OpenWindow();
    ClickAsUser(again.OptImpExpMode[0]);
    EXPECT_EQ(ExpPreviewTracks, kTrue);
    const int row = 11;   // the bass: the style's tracks stand on channels 9 to 16
    // The popup offers the file's tracks; the user takes the last entry, " -- ".
    Fake().dialogs.popups.clear();
    QString statusShown;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<F_PreviewTracks*>(QApplication::activeModalWidget());
        if (preview == nullptr) return;
        user.stop();
        statusShown = QString::fromStdString(GetStatusText(1)).trimmed();
        Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, 19});
        QTableWidget* grid = preview->FlexGridTracks;
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(preview->btOkay, Qt::LeftButton);
    });
    user.start();
    AnswerFileDialog(out);
    RunMainButton(again);

    // While the preview is up, the status line names the file being read.
    EXPECT_EQ(statusShown, QStringLiteral("Loading Road.mid ..."));
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    const PopupView& view = Fake().dialogs.popups.back();
    QStringList offered;
    for (const PopupEntry& e : view.entries) offered << FromWindows1252(e.text);
    ASSERT_EQ(offered.size(), 20) << offered.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(offered.back(), QStringLiteral(" -- "));
    EXPECT_TRUE(offered[0].startsWith(QStringLiteral("Get \"Track %1\"").arg(row))) << offered[0].toStdString();
    // The row's own file track is marked with a bullet, and nothing shows as mis-decoded bytes.
    EXPECT_TRUE(offered[row + 1].startsWith(QString(QChar(0x2022)) + QStringLiteral(" %1").arg(row, 2, 10, QLatin1Char('0')))) << offered[row + 1].toStdString();
    for (const QString& text : offered) EXPECT_FALSE(text.contains(QChar(0x00E2))) << text.toStdString();
    // Over the program's window, where the preview is, not in the screen's corner.
    EXPECT_EQ(view.window.left - QuintaverdeMain.Left, 330);
    EXPECT_EQ(view.window.top - QuintaverdeMain.Top, 1020);

    // Every track but the reassigned one comes back as exported; that one is empty in every part.
    const auto imported = StyleNotes();
    std::set<int> emptied;
    for (const auto& [key, notes] : exported) {
        const auto found = imported.find(key);
        if (found == imported.end()) emptied.insert(key.second);
        else EXPECT_EQ(found->second, notes) << key.first << "/" << key.second;
    }
    EXPECT_EQ(emptied.size(), 1u);
    for (const auto& [key, notes] : imported) EXPECT_EQ(emptied.count(key.second), 0u) << key.first << "/" << key.second;
}

// A bad file chosen for import, in either mode, ends in one message that says what is wrong,
// and the style in memory stays as it was.
TEST_F(ImportExportRoad, ABadFileEndsInAMessageAndLeavesTheStyle) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    LoadStyle(*style);
    const auto before = StyleNotes();
    F_ImportExport& window = OpenWindow();
    ClickAsUser(window.OptImpExpMode[1]);
    ClickAsUser(window.OptOneAll[1]);
    const std::string whole = Home().Path() + "/Whole.mid";
    AnswerFileDialog(whole);
    RunMainButton(window);
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 3000u);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(Home().Path() + "/" + name, std::ios::binary) << text;
        return Home().Path() + "/" + name;
    };
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {"an empty file", write("Empty.mid", ""), "empty"},
        {"a text file", write("Text.mid", "a text, not a midifile\n"), "not of the chosen model"},
        {"a file cut short", write("Cut.mid", std::string(bytes.begin(), bytes.begin() + 3000)), "Error in Midifile Data"},
    };
    ClickAsUser(window.OptImpExpMode[0]);
    ClickAsUser(window.ChkPreviewTracks);
    EXPECT_EQ(ExpPreviewTracks, kFalse);
    for (int mode : {1, 0}) {
        ClickAsUser(window.OptOneAll[static_cast<std::size_t>(mode)]);
        if (mode == 0) {
            ClickAsUser(window.ChkStylePart[static_cast<std::size_t>(DestinationPartCount)]);   // All Parts
            ASSERT_TRUE(window.ChkStylePart[0]->isChecked());
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == 1 ? ", all parts" : ", one part"));
            Fake().dialogs.messages.clear();
            AnswerFileDialog(c.path);
            RunMainButton(window);
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_NE(Fake().dialogs.messages[0].text.find(c.says), std::string::npos) << Fake().dialogs.messages[0].text;
            EXPECT_EQ(StyleNotes(), before);
        }
    }
}

// The box drawn around the left column encloses its frames once they have been widened for
// their captions, and stays clear of the parts frame beside it.
TEST_F(ImportExportRoad, LeftColumnBoxHoldsItsWidenedFrames) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    F_ImportExport& window = OpenWindow();
    const QRect box = window.RectLeftBlock->geometry();
    const std::vector<std::pair<const char*, QWidget*>> frames = {
        {"mode of transfer", window.Frame2}, {"mode", window.Frame1},
        {"export options", window.FrmExportOptions}, {"import options", window.FrmImportOptions}};
    bool widened = false;
    for (const auto& [name, frame] : frames) {
        EXPECT_TRUE(box.contains(frame->geometry())) << name;
        widened = widened || frame->width() > window.FrmImportOptions->width();
    }
    EXPECT_TRUE(widened) << "no frame was widened: the case does not arise on this screen";
    EXPECT_FALSE(box.intersects(window.FrmParts->geometry()));
}

// The part frame keeps its designed distance from the left column however much the frames
// of that column grew for their captions: it moves as far as the widest of them grew, not by
// their sum, and the window's title, wider than designed in the desktop's font, grows where it
// stands without pushing the right column along.
TEST_F(ImportExportRoad, ThePartFrameKeepsItsDistanceFromTheWidenedLeftColumn) {
    Start();
    F_ImportExport& window = OpenWindow();
    int right = 0;
    int grown = 0;
    for (QWidget* frame : {static_cast<QWidget*>(window.Frame2), static_cast<QWidget*>(window.Frame1),
                           static_cast<QWidget*>(window.FrmExportOptions), static_cast<QWidget*>(window.FrmImportOptions)}) {
        right = std::max(right, frame->geometry().right());
        grown = std::max(grown, frame->width() - 2655 / kTwipsPerPixel);
    }
    ASSERT_GT(grown, 0) << "no frame was widened: the case does not arise with this font";
    // Designed: the frames end at 2775 twips, the part frame starts at 3240.
    const int designedGap = 3240 / kTwipsPerPixel - (120 + 2655) / kTwipsPerPixel;
    EXPECT_EQ(window.FrmParts->x() - (right + 1), designedGap) << "part frame at " << window.FrmParts->x() << ", frames end at " << right;
    EXPECT_GE(window.LbStyleEditor->width(), CaptionWidthNeeded(window.LbStyleEditor));
    EXPECT_LT(window.LbStyleEditor->geometry().bottom(), window.FrmParts->y());
}

// A play-style window open beside the import/export window follows it: after an import its
// track and chord-group boxes are those of the new style (as a window opened afresh shows
// them), and a part played from the part list becomes its chosen part.
TEST_F(ImportExportRoad, AnOpenPlayStyleWindowFollowsTheImportAndThePartPlayed) {
    const auto first = TestData("yamaha/SmoothOperator.STY");
    const auto second = TestData("yamaha/8Beat.T160.STY");
    if (!first || !second) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    LoadStyle(*first);
    const auto exported = StyleNotes();
    F_ImportExport& window = OpenWindow();
    ClickAsUser(window.OptOneAll[1]);
    const std::string out = Home().Path() + "/Road.mid";
    AnswerFileDialog(out);
    RunMainButton(window);

    // The other style: a part whose tracks with notes differ from the exported style's.
    LoadStyle(*second);
    const auto before = StyleNotes();
    auto slotsOf = [](const std::map<std::pair<int, int>, std::vector<std::string>>& notes, int part) {
        std::set<int> used;
        for (const auto& [at, list] : notes)
            if (at.first == part && !list.empty()) used.insert(at.second);
        return used;
    };
    int part = -1;
    for (int p = 0; p < DestinationPartCount && part < 0; ++p)
        if (slotsOf(exported, p) != slotsOf(before, p)) part = p;
    ASSERT_GE(part, 0) << "the two styles use the same tracks in every part";

    F_ImportExport& again = OpenWindow();
    ClickAsUser(again.OptImpExpMode[0]);
    if (again.ChkPreviewTracks->isChecked()) ClickAsUser(again.ChkPreviewTracks);
    PlayPart = static_cast<std::int16_t>(part);
    PlayBank = 1;
    Window().ShowModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    Settle();
    ASSERT_NE(Window().ModuleWindow(static_cast<int>(ModuleWindow::ImportExport)), nullptr);
    QMdiSubWindow* frame = Window().ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    ASSERT_NE(frame, nullptr);
    auto* play = qobject_cast<F_Playstyle*>(frame->widget());
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(PlayStyleWindowOpen);
    const PlayStyleView stale = play->View();

    AnswerFileDialog(out);
    RunMainButton(again);
    ASSERT_EQ(StyleNotes(), exported);
    const PlayStyleView followed = play->View();

    // The same window opened afresh on the imported style.
    frame->close();
    Settle();
    Window().ShowModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    Settle();
    frame = Window().ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    ASSERT_NE(frame, nullptr);
    play = qobject_cast<F_Playstyle*>(frame->widget());
    ASSERT_NE(play, nullptr);
    const PlayStyleView fresh = play->View();
    EXPECT_EQ(followed.trackEnabled, fresh.trackEnabled);
    EXPECT_EQ(followed.harmEnabled, fresh.harmEnabled);
    EXPECT_TRUE(stale.trackEnabled != fresh.trackEnabled || stale.harmEnabled != fresh.harmEnabled)
        << "the import changed nothing the window shows";

    // A part played from the import/export window becomes the play-style window's part.
    const int other = part == 0 ? 1 : 0;
    again.btPlay_MouseDown(other);
    Settle();
    EXPECT_TRUE(play->ctlPart[static_cast<std::size_t>(other)]->isChecked());
    EXPECT_FALSE(play->ctlPart[static_cast<std::size_t>(part)]->isChecked());
    if (IsPlaying) again.btPlay_MouseDown(other);
}

// All parts in one file with an empty bar between them, imported back with the window's
// first way of recognising the parts (the part-information markers): every part returns.
TEST_F(ImportExportRoad, AllPartsWithEmptyBarsComeBackByTheirMarkers) {
    const auto first = TestData("yamaha/SmoothOperator.STY");
    const auto second = TestData("yamaha/8Beat.T160.STY");
    if (!first || !second) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    LoadStyle(*first);
    const auto exported = StyleNotes();
    ASSERT_FALSE(exported.empty());
    F_ImportExport& window = OpenWindow();
    ClickAsUser(window.OptOneAll[1]);
    if (!window.ChkEmptyBars->isChecked()) ClickAsUser(window.ChkEmptyBars);
    ASSERT_EQ(ExpCreateEmptyBars, kTrue);
    const std::string out = Home().Path() + "/gaps";
    std::filesystem::create_directory(out);
    AnswerFileDialog(out + "/Gaps.mid");
    RunMainButton(window);
    ASSERT_TRUE(std::filesystem::exists(out + "/Gaps.mid"));

    LoadStyle(*second);
    F_ImportExport& again = OpenWindow();
    ClickAsUser(again.OptImpExpMode[0]);
    ClickAsUser(again.OptOneAll[1]);
    EXPECT_EQ(again.CmbRecognizeParts->currentIndex(), 0);
    if (again.ChkPreviewTracks->isChecked()) ClickAsUser(again.ChkPreviewTracks);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(out + "/Gaps.mid");
    RunMainButton(again);
    for (const MessageBoxView& m : Fake().dialogs.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(StyleNotes(), exported);
}

// A Pegasus2 style taken down every road of its whole: all its parts exported into one file
// hold each shown part once, with its marker where it begins (the ending after the intro,
// with its own name and bars); imported back, every part returns; and played with all parts
// from the play-style window, each part's button lights when the play reaches the part.
TEST_F(ImportExportRoad, APegasus2StyleGoesWholeIntoOneFileBackAndThroughThePlayOfAllParts) {
    Start();
    Choose(3, "select_pegaplus");
    ASSERT_EQ(DestinationModel, 21);
    ASSERT_EQ(DestinationPartCount, 8);
    FillPegasus2Style();
    // Named as a conversion names a style (an import is one, and it writes the name so): the
    // style's name and the slot name the panel shows.
    StyleName = "Trance";
    StyleSlotNames.assign(1, "Trance");
    const auto exported = NotesInMemory();
    ASSERT_EQ(exported.size(), 6u * 2 * ChordGroups * TracksPerChord);

    // Export: all style parts in one MIDI file, every chord group ticked.
    F_ImportExport& window = OpenWindow();
    ClickAsUser(window.OptImpExpMode[1]);
    ClickAsUser(window.OptOneAll[1]);
    for (QCheckBox* box : window.ChkPattern)
        if (box->isVisible() && !box->isChecked()) ClickAsUser(box);
    const std::string file = Home().Path() + "/Trance.mid";
    AnswerFileDialog(file);
    RunMainButton(window);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto chunks = testing_midifile::Chunks(testing_midifile::ReadFileBytes(file));
    ASSERT_EQ(chunks.size(), 3u + static_cast<std::size_t>(ChordGroups * TracksPerChord));
    // Each part once in the first style track, one bar after another: 2, 2, 1, 1, 4 and 7 bars.
    const std::vector<std::int64_t> starts = {0, 1536, 3072, 3840, 4608, 7680};
    std::vector<std::int64_t> partNotes;
    for (const auto& e : testing_midifile::DecodeTrack(chunks[2].body))
        if ((e.status & 0xF0) == 0x90 && e.data[1] > 0 && e.data[0] % 2 == 0) partNotes.push_back(e.time);
    EXPECT_EQ(partNotes, starts);
    std::vector<std::int64_t> markers;
    std::vector<int> markedParts;
    std::vector<std::string> markerTexts;
    for (const auto& e : testing_midifile::DecodeTrack(chunks.back().body)) {
        if (e.status == 0xBE && e.data[0] == 31) {
            markers.push_back(e.time);
            markedParts.push_back(e.data[1]);
        }
        if (e.status == 0xFF && e.data[0] == 0x01) markerTexts.emplace_back(e.data.begin() + 2, e.data.end());
    }
    EXPECT_EQ(markers, starts);
    EXPECT_EQ(markedParts, (std::vector<int>{0, 1, 2, 3, 4, 6}));
    ASSERT_EQ(markerTexts.size(), 12u);
    EXPECT_EQ(markerTexts[8], GetPartName(21, 4));
    EXPECT_EQ(markerTexts[9], "4 Bars");
    EXPECT_EQ(markerTexts[10], GetPartName(21, 6));
    EXPECT_EQ(markerTexts[11], "7 Bars");

    // The style emptied, then the file imported back as all parts.
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < ChordGroups * TracksPerChord; ++s)
            ClearStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s));
    ASSERT_TRUE(NotesInMemory().empty());
    ClickAsUser(window.OptImpExpMode[0]);
    ClickAsUser(window.OptOneAll[1]);
    if (window.ChkPreviewTracks->isChecked()) ClickAsUser(window.ChkPreviewTracks);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(file);
    RunMainButton(window);
    for (const MessageBoxView& m : Fake().dialogs.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(NotesInMemory(), exported);
    // Exported again, the style imported back gives the file it came from: every chord type's
    // pattern in its own chord type, and every drum note as long as it was.
    ClickAsUser(window.OptImpExpMode[1]);
    ClickAsUser(window.OptOneAll[1]);
    const std::string again = Home().Path() + "/TranceAgain.mid";
    AnswerFileDialog(again);
    RunMainButton(window);
    EXPECT_TRUE(testing_midifile::ReadFileBytes(again) == testing_midifile::ReadFileBytes(file))
        << "the file exported again differs from the first";

    // Play Style with all parts. The real sequencer's position cannot be set from a test:
    // the fake one stands in.
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    // The module bar's button (the bar may reach below a small test screen).
    Window().ModulesBar->btModuleSelect[5]->click();
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    ASSERT_NE(frame, nullptr);
    auto* play = qobject_cast<F_Playstyle*>(frame->widget());
    ASSERT_NE(play, nullptr);
    ClickAsUser(play->ctlPart[16]);
    ASSERT_EQ(PlayPart, -1);
    ClickAsUser(play->btPlay);
    ASSERT_TRUE(IsPlaying);
    const auto lit = [&](int part) { return play->ctlPart[static_cast<std::size_t>(part)]->styleSheet().contains("0, 0, 255"); };
    const auto runFor = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // A beat (4 sixteenths) before the first part; each step a sixteenth into the part.
    const std::vector<int> shown = {0, 1, 2, 3, 4, 6};
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(shown[k]);
        EXPECT_FALSE(play->ctlPart[static_cast<std::size_t>(shown[k])]->isHidden());
        Fake().sequencer.devices["midifile"].positionSteps = 4 + static_cast<std::int32_t>(starts[k] / 48) + 1;
        runFor(50);
        for (std::size_t j = 0; j < shown.size(); ++j) EXPECT_EQ(lit(shown[j]), j <= k) << "part " << shown[j];
    }
    ClickAsUser(play->btStop);
    EXPECT_FALSE(IsPlaying);
}

// The bank list of a Technics destination stands above the part list: the "File Name ... .mid"
// label below it shows whole, a line high, and the first part box below the label; the
// one-bank KN1000 too, whose list covered the label.
TEST_F(ImportExportRoad, TheBankListLeavesTheFileNameLabelFreeOnEveryKnDestination) {
    Start();
    for (const int model : {1, 2, 3, 5}) {
        SCOPED_TRACE(model);
        if (model != DestinationModel) Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        F_ImportExport& window = OpenWindow();
        ASSERT_TRUE(window.CmbSrcBank->isVisible());
        const QRect bank = window.CmbSrcBank->geometry();
        const QRect label = window.Label1->geometry();
        EXPECT_FALSE(bank.intersects(label)) << "bank list " << bank.top() << "-" << bank.bottom() << ", label "
                                             << label.top() << "-" << label.bottom();
        EXPECT_GE(label.height(), window.Label1->fontMetrics().height());
        EXPECT_LT(label.bottom(), window.ChkStylePart[0]->geometry().top());
        Window().ModuleWindow(4)->close();
        Settle();
    }
}

// The KN1000's empty style: its ten composers of one name show their numbers, the tenth "10".
TEST_F(ImportExportRoad, TheKn1000sTenthComposerShowsItsNumber) {
    Start();
    Choose(3, ConfigKeyOf(1));
    ASSERT_EQ(DestinationModel, 1);
    F_ImportExport& window = OpenWindow();
    ASSERT_GE(window.ChkStylePart.size(), 10u);
    EXPECT_EQ(window.ChkStylePart[0]->text().trimmed(), QStringLiteral("Empty 1"));
    EXPECT_EQ(window.ChkStylePart[9]->text().trimmed(), QStringLiteral("Empty10"));
}

}  // namespace
}  // namespace qv::testing
