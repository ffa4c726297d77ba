// Roads of a new user's trial, taken in the assembled program with its real buttons: every
// track of a style of 64 tracks exported into one MIDI file with all its parts and imported
// back; the converter's entry of the destination's own model, which points to File > Load
// while that item is greyed; the WK file selector, which opens in the folder last used and
// takes the path the user types; the style editor's title for a style whose name is blank.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/menu_caption.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "importexport/importexport.h"
#include "importexport/ui/f_importexport.h"
#include "makers/gem/gem.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "makers/gem/gem_test_support.h"
#include "model/buffers.h"
#include "state/import_export_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

// The notes of the style in memory by (part, slot): time, key and length.
std::map<std::pair<int, int>, std::vector<std::string>> AllTrackNotes() {
    std::map<std::pair<int, int>, std::vector<std::string>> notes;
    const int slotCount = ChordGroups * TracksPerChord;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < slotCount; ++s) {
            if (!StyleHeaders.Contains(p, s)) continue;
            const TrackHeader& h = StyleHeaders(p, s);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0) continue;
                notes[{p, s}].push_back(std::to_string(e.Time) + " " + std::to_string(e.Data1) + " " +
                                        std::to_string(NoteLength(e)));
            }
        }
    return notes;
}

class RemainingFindingsRoad : public AssembledProgram {
protected:
    // One note per track of every part from chord group fromGroup on, each track its own key
    // and time, the last track's at the very end of the part.
    static void FillTracks(int parts, int fromGroup) {
        for (int p = 0; p < parts; ++p)
            for (int g = fromGroup; g < ChordGroups; ++g)
                for (int t = 0; t < TracksPerChord; ++t) {
                    const auto key = static_cast<std::uint8_t>(36 + (g * TracksPerChord + t) % 60);
                    const std::int32_t time = t == TracksPerChord - 1 && g == ChordGroups - 1 ? 3 * 192 : 24 * g + 4 * t;
                    const std::uint8_t channel = static_cast<std::uint8_t>(t == 0 ? 9 : t);
                    gemtest::PutTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t),
                                      {{time, static_cast<std::uint8_t>(0x90 | channel), key, 100, 96}});
                }
    }
    // The import/export window in its all-parts-in-one-file mode with every chord-group box ticked.
    F_ImportExport& OpenAllPartsWithEveryGroup() {
        F_ImportExport& window = OpenImportExport();
        ClickAsUser(window.OptOneAll[1]);
        EXPECT_GE(window.ChkPattern.size(), 8u);
        for (QCheckBox* box : window.ChkPattern)
            if (box->isVisible() && !box->isChecked()) ClickAsUser(box);
        for (int g = 0; g < 8; ++g) EXPECT_TRUE(ImportExportWindow.PatternTicked[static_cast<std::size_t>(g)]) << g;
        return window;
    }
    F_ImportExport& OpenImportExport() {
        Window().ModulesBar->btModuleSelect[4]->click();
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(4);
        auto* window = frame != nullptr ? qobject_cast<F_ImportExport*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no import/export window");
        return *window;
    }
    F_StyleConverter* OpenConverter() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        return frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    }
    // The entries of the next popup menu, read as the user sees them; the menu is then closed.
    void ReadPopupMenu(QStringList& entries, QStringList& greyed) {
        QTimer::singleShot(0, [&entries, &greyed] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions()) {
                entries << action->text();
                if (!action->isEnabled()) greyed << action->text();
            }
            QTest::keyClick(menu, Qt::Key_Escape);
        });
    }
};

// A file of the first three chord groups imported into a Wersi Pegasus style with every
// chord-group box ticked takes groups 0-2 from the file and leaves the groups the file does
// not hold as they were, in every part: no style track past the file's tracks is fed with
// events of the file's other tracks.
TEST_F(RemainingFindingsRoad, AFileOfThreeChordGroupsLeavesTheOtherGroupsOfA64TrackStyle) {
    Start();
    Choose(3, "select_pegasus");
    ASSERT_EQ(DestinationModel, 20);
    ASSERT_EQ(ChordGroups * TracksPerChord, 64);
    const int parts = DestinationPartCount;
    ASSERT_GT(parts, 0);
    FillTracks(parts, 0);
    const auto exported = AllTrackNotes();
    ASSERT_EQ(exported.size(), static_cast<std::size_t>(parts * 64));

    F_ImportExport& window = OpenAllPartsWithEveryGroup();
    const std::string out = Home().Path() + "/three";
    std::filesystem::create_directory(out);
    // A file of the first three chord groups only (as a style of three groups has them),
    // imported with every box ticked, leaves the other groups as they are.
    for (std::size_t g = 3; g < window.ChkPattern.size(); ++g)
        if (window.ChkPattern[g]->isChecked()) ClickAsUser(window.ChkPattern[g]);
    AnswerFileDialog(out + "/Three.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(out + "/Three.mid"));
    for (std::size_t g = 3; g < window.ChkPattern.size(); ++g)
        if (!window.ChkPattern[g]->isChecked()) ClickAsUser(window.ChkPattern[g]);
    for (int p = 0; p < parts; ++p)
        for (int s = 0; s < 24; ++s) ClearStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s));
    ClickAsUser(window.OptImpExpMode[0]);
    if (window.ChkPreviewTracks->isChecked()) ClickAsUser(window.ChkPreviewTracks);
    AnswerFileDialog(out + "/Three.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    const auto kept = AllTrackNotes();
    for (const auto& [where, notes] : exported) {
        const auto back = kept.find(where);
        EXPECT_TRUE(back != kept.end() && back->second == notes) << "part " << where.first << " slot " << where.second;
    }
    EXPECT_EQ(kept.size(), exported.size());
}

// The Roland button of the converter offers the destination's own Roland model greyed, with a
// note where its files load. File > Load is greyed while the converter is open, so the note
// says to leave the converter with its Exit button first; after Exit the load works.
TEST_F(RemainingFindingsRoad, TheConvertersOwnModelEntrySaysHowToReachFileLoad) {
    Start();
    Choose(3, "select_e500");
    ASSERT_EQ(DestinationModel, 7);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    QAction* load = MenuItem(0, "lod_kn");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(load->toolTip().contains(QStringLiteral("Exit"))) << load->toolTip().toStdString();

    QStringList entries, greyed;
    ReadPopupMenu(entries, greyed);
    QTest::mouseClick(converter->btSourceFormat[1], Qt::LeftButton);
    Settle();
    QString own;
    for (const QString& entry : greyed)
        if (entry.contains(QStringLiteral("E-600"))) own = entry;
    ASSERT_FALSE(own.isEmpty()) << entries.join(QStringLiteral(" | ")).toStdString();
    std::string loadCaption = GetMenuCaption("lod_kn");
    while (!loadCaption.empty() && (loadCaption.back() == '.' || loadCaption.back() == ' ')) loadCaption.pop_back();
    ASSERT_FALSE(loadCaption.empty());
    EXPECT_TRUE(own.contains(converter->btExit->text())) << own.toStdString();
    EXPECT_TRUE(own.contains(QString::fromStdString(loadCaption))) << own.toStdString();

    // As the note says: Exit, then File > Load opens the file dialog of the Roland style.
    ClickAsUser(converter->btExit);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(0), nullptr);
    load = MenuItem(0, "lod_kn");
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isEnabled());
    const std::size_t before = Fake().dialogs.fileRequests.size();
    Fake().dialogs.fileAnswers.push_back(FileDialogAnswer{});
    Choose(0, "lod_kn");
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), before + 1);
    EXPECT_EQ(EndCalls(), 0);
}

// A Wersi Pegasus style holds 8 chord groups of 8 tracks: all parts in one file carry 64
// style tracks, and every one of them comes back, the last as well as the first.
TEST_F(RemainingFindingsRoad, AllPartsOfA64TrackStyleComeBackFromOneFile) {
    Start();
    Choose(3, "select_pegasus");
    ASSERT_EQ(DestinationModel, 20);
    ASSERT_EQ(ChordGroups * TracksPerChord, 64);
    const int parts = DestinationPartCount;
    ASSERT_GT(parts, 0);
    FillTracks(parts, 0);
    const auto exported = AllTrackNotes();
    ASSERT_EQ(exported.size(), static_cast<std::size_t>(parts * 64));

    F_ImportExport& window = OpenAllPartsWithEveryGroup();
    const std::string out = Home().Path() + "/many";
    std::filesystem::create_directory(out);
    AnswerFileDialog(out + "/Many.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(out + "/Many.mid"));

    // The style emptied, then the file imported back as all parts.
    for (int p = 0; p < parts; ++p)
        for (int s = 0; s < 64; ++s) ClearStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s));
    ASSERT_TRUE(AllTrackNotes().empty());
    ClickAsUser(window.OptImpExpMode[0]);
    ClickAsUser(window.OptOneAll[1]);
    for (QCheckBox* box : window.ChkPattern)
        if (box->isVisible() && !box->isChecked()) ClickAsUser(box);
    if (window.ChkPreviewTracks->isChecked()) ClickAsUser(window.ChkPreviewTracks);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(out + "/Many.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    for (const MessageBoxView& m : Fake().dialogs.messages) ADD_FAILURE() << m.text;
    const auto imported = AllTrackNotes();
    for (const auto& [where, notes] : exported) {
        const auto back = imported.find(where);
        EXPECT_TRUE(back != imported.end() && back->second == notes) << "part " << where.first << " slot " << where.second;
    }
    EXPECT_EQ(imported.size(), exported.size());

    // A file of three chord groups (1 + 24 + 1 tracks) imported with every box ticked: its
    // part-information track (file track 25) feeds no style track.
    ClickAsUser(window.OptImpExpMode[1]);
    for (std::size_t g = 3; g < window.ChkPattern.size(); ++g)
        if (window.ChkPattern[g]->isChecked()) ClickAsUser(window.ChkPattern[g]);
    AnswerFileDialog(out + "/Three.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(out + "/Three.mid"));
    ClickAsUser(window.OptImpExpMode[0]);
    for (std::size_t g = 3; g < window.ChkPattern.size(); ++g)
        if (!window.ChkPattern[g]->isChecked()) ClickAsUser(window.ChkPattern[g]);
    AnswerFileDialog(out + "/Three.mid");
    ClickAsUser(window.btDoImpExp);
    Settle();
    ASSERT_EQ(ImportTrackMap.size(), 65u);
    EXPECT_EQ(ImportTrackMap[0], 1);
    EXPECT_EQ(ImportTrackMap[23], 24);
    for (std::size_t t = 0; t < ImportTrackMap.size(); ++t) EXPECT_NE(ImportTrackMap[t], 25) << t;
}

// A Yamaha style whose name field holds only blanks, loaded with File > Load: the editor's
// title calls it "(no name)" (in the language chosen), not "<  >".
TEST_F(RemainingFindingsRoad, TheEditorTitleOfAStyleWithABlankNameSaysItHasNone) {
    const auto real = TestData("yamaha/SmoothOperator.STY");
    if (!real) GTEST_SKIP() << "no shared test data";
    std::string bytes;
    {
        std::ifstream in(*real, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find("\xFF\x03");
    ASSERT_NE(at, std::string::npos);
    const std::size_t length = static_cast<unsigned char>(bytes[at + 2]);
    for (std::size_t i = at + 3; i < at + 3 + length && i < bytes.size(); ++i) bytes[i] = ' ';
    const std::string blank = Home().File("BLANK.STY");
    {
        std::ofstream out(blank, std::ios::binary);
        out << bytes;
    }
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    AnswerFileDialog(blank);
    Choose(0, "lod_kn");
    Settle();
    ASSERT_EQ(LastLoadedFile, blank);
    Window().ModulesBar->btModuleSelect[2]->click();
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(2);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->widget()->windowTitle().endsWith(QStringLiteral("< (no name) >")))
        << frame->widget()->windowTitle().toStdString();
    ChooseLanguage("Deutsch");
    frame = Window().ModuleWindow(2);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->widget()->windowTitle().endsWith(QStringLiteral("< (ohne Namen) >")))
        << frame->widget()->windowTitle().toStdString();
}

// The WK file selector as the user meets it: the home folder is the test's own, a bank is
// saved into a WK folder typed into the selector, File > Load then opens there, and a style
// folder typed and confirmed with Okay is loaded.
class WkSelectorRoad : public RemainingFindingsRoad {
protected:
    void SetUp() override {
        RemainingFindingsRoad::SetUp();
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", Home().Path().c_str(), 1);
    }
    void TearDown() override {
        if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
        else unsetenv("HOME");
        RemainingFindingsRoad::TearDown();
    }
    // Once the selector is up: notes the folder it opened in and lets the user act on it;
    // a selector still open afterwards is cancelled.
    void WhenSelectorOpens(std::function<void(F_WKFileSelect&)> act, int tries = 100) {
        QTimer::singleShot(20, [this, act, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) WhenSelectorOpens(act, tries - 1);
                return;
            }
            openedIn_ = form->WkFolder->text().toStdString();
            const QPointer<F_WKFileSelect> guarded(form);
            act(*form);
            // What the user's steps left open is cancelled once the events their clicks posted
            // are handled: the check follows the steps, however long they wait, never a clock.
            QTimer::singleShot(0, [guarded] {
                if (guarded && QApplication::activeModalWidget() == guarded) {
                    stillOpen_ = true;
                    QTest::mouseClick(guarded->btCancel, Qt::LeftButton);
                }
            });
        });
    }
    static void Type(F_WKFileSelect& form, const std::string& text) {
        form.WkFolder->setFocus();
        form.WkFolder->selectAll();
        QTest::keyClicks(form.WkFolder, QString::fromStdString(text));
    }

    std::optional<std::string> oldHome_;
    std::string openedIn_;
    static inline bool stillOpen_ = false;
};

TEST_F(WkSelectorRoad, TheSelectorOpensInTheFolderLastUsedAndTakesThePathTyped) {
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    const std::string disk = Home().File("disk");
    std::filesystem::create_directories(disk + "/ROCK.ALL");
    stillOpen_ = false;

    // The bank saved into position 3 of ROCK.ALL in the WK folder typed (Return lists it).
    WhenSelectorOpens([&](F_WKFileSelect& form) {
        Type(form, disk);
        QTest::keyClick(form.WkFolder, Qt::Key_Return);
        form.SelectBlock("ROCK.ALL");
        form.ctlStyleList->setCurrentRow(3);
        QTest::mouseClick(form.btOkay, Qt::LeftButton);
    });
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(disk + "/ROCK.ALL/PSTYLES.002/BANK.003/BANK.BNK"));
    EXPECT_FALSE(stillOpen_);

    // File > Load opens where the bank went, not in the home folder.
    WhenSelectorOpens([](F_WKFileSelect& form) { QTest::mouseClick(form.btCancel, Qt::LeftButton); });
    Choose(0, "lod_kn");
    EXPECT_EQ(openedIn_, disk);

    // A style folder typed and confirmed with Okay, without Return, is the style loaded.
    LastLoadedFile.clear();
    const std::string style = disk + "/ROCK.ALL/PSTYLES.002/BANK.003";
    WhenSelectorOpens([&](F_WKFileSelect& form) {
        Type(form, style);
        QTest::mouseClick(form.btOkay, Qt::LeftButton);
    });
    Choose(0, "lod_kn");
    EXPECT_FALSE(stillOpen_);
    // The load names a bank by the PSTYLES.002 folder of its block.
    EXPECT_EQ(LastLoadedFile, disk + "/ROCK.ALL/PSTYLES.002");

    // A WK folder typed under "~" and confirmed with Okay is listed for the choice.
    std::filesystem::create_directories(Home().File("other/SWING.ALL"));
    QStringList listed;
    WhenSelectorOpens([&](F_WKFileSelect& form) {
        Type(form, "~/other");
        QTest::mouseClick(form.btOkay, Qt::LeftButton);
        // The list fills as the window handles the click; a slow (sanitizer) build gets there later.
        QElapsedTimer waited;
        waited.start();
        while (form.ctlWKBlocks->count() == 0 && waited.elapsed() < 3000) QTest::qWait(10);
        for (int i = 0; i < form.ctlWKBlocks->count(); ++i) listed << form.ctlWKBlocks->item(i)->text();
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
    });
    Choose(0, "lod_kn");
    EXPECT_EQ(listed, QStringList{QStringLiteral("SWING.ALL")});
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
