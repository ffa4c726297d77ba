// Roads a new user found broken, taken again in the assembled program with its real
// buttons: a pattern dragged sideways along its row, a part exported and imported back, the
// song-to-style converter with a song and with an empty file, a saved reference map and the
// start-up choice, the WK selector's hint, a PA-80 switch whose unpacking fails, and the
// converter's captions in German.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/ui/fit_captions.h"
#include "common/ui/status_caption.h"
#include "frame/language_select.h"
#include "common/platform.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "importexport/importexport.h"
#include "importexport/ui/f_importexport.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "frame/settings_store.h"
#include "frame/startup.h"
#include "frame/ui/background.h"
#include "makers/gem/gem.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "makers/korg/pa80_exchange.h"
#include "platform/windows1252.h"
#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "../../songtostyle/sts_test_support.h"
#include "state/edit_track_table.h"
#include "state/import_export_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts of a MIDI file (meta events 1 to 15), in file order, as "type:text".
std::vector<std::string> FileTexts(const std::vector<unsigned char>& bytes) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] < 1 || bytes[i + 1] > 15) continue;
        const std::size_t length = bytes[i + 2];
        if (length >= 0x80 || i + 3 + length > bytes.size()) continue;
        texts.push_back(std::to_string(bytes[i + 1]) + ":" +
                        std::string(bytes.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(i + 3 + length)));
        i += 2 + length;
    }
    return texts;
}

// The note-ons of one track of the style in memory as "time key velocity".
std::vector<std::string> TrackNotes(int part, int slot) {
    std::vector<std::string> notes;
    if (!StyleHeaders.Contains(part, slot)) return notes;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t k = 0; k < h.EventCount; ++k) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + k)];
        if ((e.Status & 0xF0) == 0x90 && !IsEndMarker(e))
            notes.push_back(std::to_string(e.Time) + " " + std::to_string(e.Data1) + " " + std::to_string(e.Data2));
    }
    return notes;
}

class NewUserRoads : public AssembledProgramWithoutPauses {
protected:
    void StartSff() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        ASSERT_EQ(DestinationModel, 33);
    }
    void LoadStyle(const std::string& path) {
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        Settle();
    }
    template <typename W>
    W& OpenModule(int button) {
        Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(button)]->click();
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(button);
        auto* window = frame != nullptr ? qobject_cast<W*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("the module bar opened no such window");
        return *window;
    }
    static void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
};

// A pattern dragged straight sideways onto the same track of the next part is copied there:
// a drag along one row of tracks moves the pointer sideways only.
TEST_F(NewUserRoads, APatternDraggedSidewaysAlongItsRowIsCopied) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadStyle(*style);
    auto& editor = OpenModule<F_StyleEditor>(2);
    ASSERT_TRUE(editor.OptLevel[1]->isChecked());   // track level
    const EditorShape shape = editor.Model().Shape();
    const int b = shape.LabelsPerColumn();
    // A track of the first part with notes whose row in the second part holds other notes
    // or none.
    int source = -1;
    for (int slot = 0; slot < 16 && source < 0; ++slot) {
        if (static_cast<std::size_t>(b + slot) >= editor.LbPattern.size() || editor.LbPattern[static_cast<std::size_t>(slot)] == nullptr ||
            editor.LbPattern[static_cast<std::size_t>(b + slot)] == nullptr || !editor.Model().LabelHasData(slot))
            continue;
        const PatternAddress from = DecodePattern(shape, slot);
        const PatternAddress to = DecodePattern(shape, b + slot);
        if (TrackNotes(from.stylePart, from.slot) != TrackNotes(to.stylePart, to.slot)) source = slot;
    }
    ASSERT_GE(source, 0) << "no track differs between the first two parts";
    const PatternAddress from = DecodePattern(shape, source);
    const PatternAddress to = DecodePattern(shape, b + source);
    const std::vector<std::string> notes = TrackNotes(from.stylePart, from.slot);
    QPointer<PatternLabel> label = editor.LbPattern[static_cast<std::size_t>(source)];
    QPointer<PatternLabel> drop = editor.LbPattern[static_cast<std::size_t>(b + source)];
    ASSERT_EQ(label->y(), drop->y()) << "the two labels are not in one row";
    const QPoint start = label->rect().center();
    QTest::mousePress(label, Qt::LeftButton, {}, start);
    QTest::qWait(250);
    QTest::mouseMove(label, start + QPoint(6, 0));   // sideways only: 90 twips
    EXPECT_TRUE(editor.Dragging()) << "a sideways move starts no drag";
    ASSERT_TRUE(label && drop);
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->mapFromGlobal(drop->mapToGlobal(drop->rect().center())));
    Settle();
    EXPECT_FALSE(editor.Dragging());
    EXPECT_EQ(TrackNotes(to.stylePart, to.slot), notes) << "the pattern was not copied along its row";

    // A press that hardly moves stays a click: the label is selected, nothing is dragged.
    QPointer<PatternLabel> other = editor.LbPattern[static_cast<std::size_t>(source)];
    ASSERT_TRUE(other);
    QTest::mousePress(other, Qt::LeftButton, {}, other->rect().center());
    QTest::qWait(250);
    QTest::mouseMove(other, other->rect().center() + QPoint(1, 1));
    EXPECT_FALSE(editor.Dragging());
    QTest::mouseRelease(other, Qt::LeftButton, {}, other->rect().center() + QPoint(1, 1));
    Settle();
    EXPECT_TRUE(editor.Model().IsSelected(GridKind::Label, source));
}

// A part exported as a MIDI file and imported back is what was exported: exported again it
// gives the same file, its CASM texts, part lengths and track names (with their sound
// names) alike. Imported into another style, its tracks with notes come back alike too; the
// style's name and the names of the tracks the part leaves empty are the other style's (an
// empty track is named after the first part that holds it).
TEST_F(NewUserRoads, APartExportedAndImportedBackIsExportedAlike) {
    const auto first = TestData("yamaha/SmoothOperator.STY");
    const auto second = TestData("yamaha/8Beat.T160.STY");
    if (!first || !second) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadStyle(*first);
    const auto exportPart = [this](const std::string& folder) {
        fs::create_directory(folder);
        auto& window = OpenModule<F_ImportExport>(4);
        if (!window.OptImpExpMode[1]->isChecked()) Click(window.OptImpExpMode[1]);
        if (!window.ChkStylePart[0]->isChecked()) Click(window.ChkStylePart[0]);
        const std::string code = window.ctlMidiPartName[0]->text().toStdString();
        AnswerFileDialog(folder + "/One___.mid");
        Click(window.btDoImpExp);
        return folder + "/One " + code + ".mid";
    };
    const auto importPart = [this](const std::string& file) {
        auto& window = OpenModule<F_ImportExport>(4);
        Click(window.OptImpExpMode[0]);
        if (window.ChkPreviewTracks->isChecked()) Click(window.ChkPreviewTracks);
        EXPECT_TRUE(window.ChkStylePart[0]->isChecked());
        AnswerFileDialog(file);
        Click(window.btDoImpExp);
    };
    const std::string exported = exportPart(Home().Path() + "/mid");
    ASSERT_TRUE(fs::exists(exported));
    const auto before = FileBytes(exported);

    // Back into the style it came from, loaded anew.
    LoadStyle(*first);
    importPart(exported);
    const std::string again = exportPart(Home().Path() + "/again");
    ASSERT_TRUE(fs::exists(again));
    EXPECT_EQ(FileTexts(FileBytes(again)), FileTexts(before));
    EXPECT_TRUE(FileBytes(again) == before) << "the part exported again differs from the one imported";

    // Into another style: the tracks with notes, texts and all.
    LoadStyle(*second);
    importPart(exported);
    const std::string other = exportPart(Home().Path() + "/other");
    ASSERT_TRUE(fs::exists(other));
    const auto trackTexts = [](const std::vector<std::string>& texts) {
        // Per track: its texts, for the tracks whose name names a sound (those with notes).
        std::vector<std::vector<std::string>> tracks;
        for (const std::string& t : texts) {
            if (t.rfind("3:(", 0) == 0) tracks.emplace_back();
            if (!tracks.empty()) tracks.back().push_back(t);
        }
        return tracks;
    };
    const auto mine = trackTexts(FileTexts(before));
    const auto theirs = trackTexts(FileTexts(FileBytes(other)));
    ASSERT_EQ(mine.size(), theirs.size());
    int compared = 0;
    for (std::size_t k = 0; k < mine.size(); ++k) {
        if (TrackNotes(0, static_cast<int>(k)).empty()) continue;
        ++compared;
        EXPECT_EQ(theirs[k], mine[k]) << "track " << k;
    }
    EXPECT_GE(compared, 3);
}

// The song-to-style converter shows the chords it found without playing: the chord of the
// bar at the play position beside the transport, every chord of a bar in the song view's
// tooltip; a file without notes, and an empty one, are named and nothing is loaded.
TEST_F(NewUserRoads, TheChordsFoundAreShownAndASongWithoutNotesIsNamed) {
    StartSff();
    auto& window = OpenModule<F_SongtoStyleConverter>(1);
    const auto write = [this](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = Home().Path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    AnswerFileDialog(write("CHORDS.MID", sts_testing::SmfImage(sts_testing::KnownChordSong(8), "Chords", 4, 2, {{0, 0}, {1, 33}, {2, 89}})));
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    EXPECT_EQ(window.LbChord->text(), QStringLiteral("C")) << "bar 1 is C major";
    EXPECT_EQ(window.LbChord->toolTip(), QStringLiteral("Bar 1: C"));
    // The status line sums up what was found, counting the song's own eight bars, and how the
    // parts were placed in a song this short.
    EXPECT_EQ(FullStatusCaption(window.StatusInfo),
              QStringLiteral("Chords found in 8 of 8 bars: C, Am, F, G. Point at a bar of the song to see its chords. "
                             "The song is shorter than the parts' places: the mains share its 8 bars side by side, the "
                             "intros open it and the endings close it; > Details moves a part."));
    // The forward button moves the play position a bar on: A minor.
    Click(window.btForward);
    EXPECT_EQ(window.ctlPosition->text(), QStringLiteral("2"));
    EXPECT_EQ(window.LbChord->text(), QStringLiteral("Am"));
    // The view names the chords of the bar under the pointer: F in bar 3.
    SongView* view = window.Picevents;
    const QPoint inBar3(view->XOfBar(2.5), view->height() / 2);
    EXPECT_EQ(view->BarAt(inBar3.x()), 2);
    EXPECT_EQ(view->ChordsAt(inBar3), QStringLiteral("Bar 3: F"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    // A song of one line of single notes has no chord: the status line says where chords
    // are read from.
    std::vector<sts_testing::SmfNote> line;
    for (int i = 0; i < 16; ++i) line.push_back({i * 192, 0, static_cast<std::uint8_t>(72 + i % 5), 180, 100});
    AnswerFileDialog(write("LINE.MID", sts_testing::SmfImage(line, "Line")));
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    EXPECT_TRUE(window.LbChord->text().isEmpty());
    EXPECT_TRUE(FullStatusCaption(window.StatusInfo).startsWith(QStringLiteral("No chords found")))
        << FullStatusCaption(window.StatusInfo).toStdString();

    // A MIDI file with no note, and a file of no bytes: each is named, no song is loaded.
    for (const std::string name : {"NONOTES.MID", "EMPTY.MID"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes =
            name == "EMPTY.MID" ? std::vector<std::uint8_t>{} : sts_testing::SmfImage({}, "Nothing");
        Fake().dialogs.messages.clear();
        AnswerFileDialog(write(name, bytes));
        Click(window.btLoad);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find(name), std::string::npos) << Fake().dialogs.messages[0].text;
        EXPECT_NE(Fake().dialogs.messages[0].text.find("holds no notes"), std::string::npos) << Fake().dialogs.messages[0].text;
    }
    EXPECT_FALSE(StsSongLoaded);
    EXPECT_TRUE(window.LbChord->text().isEmpty());
}

// The WK file selector says which folder to open: the one that holds the blocks.
TEST_F(NewUserRoads, TheWkSelectorSaysWhichFolderToOpen) {
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    QString info;
    bool blocksListed = true;
    // The selector waits for the user: a timer plays the user once it is up.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
        if (form == nullptr) return;
        user.stop();
        info = form->LbWKInfo->text();
        blocksListed = form->ctlWKBlocks->isEnabled();
        QTest::mouseClick(form->btCancel, Qt::LeftButton);
    });
    user.start();
    Choose(0, "lod_kn");
    user.stop();
    EXPECT_FALSE(blocksListed) << "the empty home folder holds no blocks";
    EXPECT_TRUE(info.contains(QStringLiteral(".ALL"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Folder..."))) << info.toStdString();
    EXPECT_EQ(info, FromWindows1252(MessageTexts[143] + "\n" + MessageTexts[208]));
}

// A PA-80/60 chosen as the destination whose empty set will not unpack leaves the model
// before as it was, and the user is told what failed and which model stays.
TEST_F(NewUserRoads, APa80WhoseSetWillNotUnpackLeavesTheModelBefore) {
    StartSff();
    Pa80UnpackerPath = Home().Path() + "/no-such-unpacker";
    struct ClearPath {
        ~ClearPath() { Pa80UnpackerPath.clear(); }
    } clearPath;
    Choose(3, "select_pa80");
    EXPECT_EQ(DestinationModel, 33);
    EXPECT_EQ(GetSetting("Common", "VersionId"), ModelNames[33]);
    EXPECT_TRUE(TemplateLoaded);
    EXPECT_TRUE(Window().BackgroundPage->LbMode->text().contains(QStringLiteral("Yamaha"))) << Window().BackgroundPage->LbMode->text().toStdString();
    const auto& messages = Fake().dialogs.messages;
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[messages.size() - 2].text.find("unpack"), std::string::npos) << messages[messages.size() - 2].text;
    // A program that is not there is no time-out: the unpack message names it too.
    EXPECT_EQ(messages[messages.size() - 2].text.find("Time Out"), std::string::npos) << messages[messages.size() - 2].text;
    EXPECT_NE(messages[messages.size() - 2].text.find("no-such-unpacker was not found"), std::string::npos)
        << messages[messages.size() - 2].text;
    EXPECT_NE(messages.back().text.find("could not be set up"), std::string::npos) << messages.back().text;
    EXPECT_NE(messages.back().text.find(ModelNames[33]), std::string::npos) << messages.back().text;
    EXPECT_NE(messages.back().text.find("no-such-unpacker was not found"), std::string::npos) << messages.back().text;
    EXPECT_EQ(EndCalls(), 0);
    // With the unpacker the switch goes through.
    Pa80UnpackerPath = QCoreApplication::applicationDirPath().toStdString() + "/../Vintrel";
    Choose(3, "select_pa80");
    EXPECT_EQ(DestinationModel, 13);
}

// With German loaded the song-to-style converter's own captions are German, and each
// button and box is as wide as its caption.
TEST_F(NewUserRoads, TheSongToStyleConverterSpeaksGerman) {
    StartSff();
    ChooseLanguage("Deutsch");
    ASSERT_EQ(LanguageName, "Deutsch");
    auto& window = OpenModule<F_SongtoStyleConverter>(1);
    EXPECT_EQ(window.Label3->text(), QStringLiteral("Song-to-Style Konverter"));
    EXPECT_EQ(window.btLoad->text(), QStringLiteral("GM-Song laden"));
    EXPECT_EQ(window.btLoadProject->text(), QStringLiteral("Laden"));
    EXPECT_EQ(window.btSaveProject->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(window.btSave->text(), QStringLiteral("Style speichern"));
    EXPECT_EQ(window.ctlRefMap->text(), QStringLiteral("Ref.-Tabelle"));
    EXPECT_EQ(window.FrmPlayControl->title(), QStringLiteral("Steuerung"));
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("< Kein Song im Speicher >"));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{window.btLoad, window.btLoadProject, window.btSaveProject,
                                                                             window.btEditSong, window.btSave, window.ctlRefMap})
        EXPECT_GE(button->width(), CaptionWidthNeeded(button)) << button->text().toStdString();
    // The project frame's title ("Projekt") stands above its buttons, which the frame holds, and
    // the frame, grown for them, runs into none of the controls below its top.
    for (QPushButton* button : {window.btLoadProject, window.btSaveProject}) {
        EXPECT_GE(button->y(), window.FrmProject->fontMetrics().height()) << button->text().toStdString();
        EXPECT_TRUE(window.FrmProject->rect().contains(button->geometry())) << button->text().toStdString();
    }
    for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == window.FrmProject || other->isHidden() || other->y() < window.FrmProject->y()) continue;
        EXPECT_FALSE(window.FrmProject->geometry().intersects(other->geometry()))
            << other->metaObject()->className() << " " << other->objectName().toStdString() << " at " << other->y() << "+" << other->height()
            << ", the frame at " << window.FrmProject->y() << "+" << window.FrmProject->height();
    }

    // So are the import/export window's, each inside its frame and as wide as it needs.
    auto& impexp = OpenModule<F_ImportExport>(4);
    EXPECT_EQ(impexp.OptImpExpMode[0]->text(), QStringLiteral("Import vom Sequenzer"));
    EXPECT_EQ(impexp.FrmExportOptions->title(), QStringLiteral("Export-Optionen"));
    EXPECT_EQ(impexp.ChkEmptyBars->text(), QString::fromUtf8("Leeren Takt zwischen\nTeilen einf\u00fcgen"));
    EXPECT_EQ(impexp.FrmParts->title(), QStringLiteral("Style-Teile"));
    EXPECT_EQ(impexp.ChkStylePart.back()->text(), QStringLiteral("Alle Teile"));
    for (QAbstractButton* button : impexp.findChildren<QAbstractButton*>()) {
        if (button->isHidden()) continue;
        EXPECT_GE(button->width(), CaptionWidthNeeded(button)) << button->text().toStdString();
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry())) << button->text().toStdString();
    }
}

// File > Load of an empty file, for every destination the Config menu offers: one message
// that says the file is empty and names it, and the style in memory stays as it was. The GEM banks of the WK4 and up are
// chosen in their own selector (their empty files have a road of their own), and a PA-80 set
// is loaded through its unpacker.
TEST_F(NewUserRoads, FileLoadOfAnEmptyFileSaysSoForEveryDestination) {
    Start();
    const struct {
        int model;
        const char* extension;
    } rows[] = {
        {1, ".CMP"}, {2, ".CMP"}, {3, ".CMP"}, {5, ".CMP"}, {6, ".STL"}, {7, ".STL"}, {8, ".STL"}, {9, ".STH"},
        {10, ".STH"}, {11, ".SET"}, {12, ".SET"}, {16, ".U01"}, {20, ".STY"}, {21, ".STE"}, {22, ".STO"},
        {24, ".PAT"}, {25, ".PAT"}, {26, ".PAT"}, {27, ".PAT"}, {33, ".STY"}, {37, ".AL2"}, {38, ".E51"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ModelNames[static_cast<std::size_t>(row.model)]);
        const std::string key = ConfigKeyOf(row.model);
        ASSERT_FALSE(key.empty());
        Choose(3, key);
        ASSERT_EQ(DestinationModel, row.model);
        const StyleNotes before = NotesInMemory();
        const std::string kept = LastLoadedFile;
        const std::string path = Home().File(std::string("EMPTY") + std::to_string(row.model) + row.extension);
        std::ofstream(path, std::ios::binary);
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        Settle();
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string& text = Fake().dialogs.messages[0].text;
        EXPECT_NE(text.find("The file is empty:"), std::string::npos) << text;
        EXPECT_NE(text.find("EMPTY" + std::to_string(row.model) + row.extension), std::string::npos) << text;
        EXPECT_EQ(NotesInMemory(), before);
        EXPECT_EQ(LastLoadedFile, kept);
        EXPECT_TRUE(Fake().dialogs.fileAnswers.empty());

        // A text file with the model's extension: of no model the program knows, and named.
        const std::string notes = Home().File(std::string("NOTES") + std::to_string(row.model) + row.extension);
        std::ofstream(notes, std::ios::binary) << "Shopping list\r\nmilk, bread\r\n";
        Fake().dialogs.messages.clear();
        AnswerFileDialog(notes);
        Choose(0, "lod_kn");
        Settle();
        ASSERT_FALSE(Fake().dialogs.messages.empty());
        const MessageBoxView& box = Fake().dialogs.messages.back();
        EXPECT_NE(box.text.find("NOTES" + std::to_string(row.model) + row.extension), std::string::npos) << box.text;
        EXPECT_NE(box.title, "Okay") << box.text;
        EXPECT_EQ(NotesInMemory(), before);
    }
}

}  // namespace
}  // namespace qv::testing
