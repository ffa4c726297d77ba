// Reference maps as a user takes them in the assembled program: a map built from a folder
// of SFF styles (written by our own writer), a value edited in its grid, the map saved and
// chosen for the start, loaded again when the model is chosen, and applied to a style the
// converter loads.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/fake_platform.h"
#include "common/paths.h"
#include "common/platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/refmap_autoload.h"
#include "frame/settings_store.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/sff_test_style.h"
#include "platform/install_qt_platform.h"
#include "platform/windows1252.h"
#include "refmap/refmap_commands.h"
#include "refmap/refmap_file.h"
#include "refmap/refmap_window.h"
#include "refmap/ui/f_referencemap.h"
#include "state/program_state.h"
#include "state/refmap_state.h"

namespace qv::testing {
namespace {

using K = RefValueKind;

// Runs the steps on the modal dialog that the next command opens, once it is open.
void WithModalDialog(std::function<void(QWidget*)> steps, int triesLeft = 500) {
    QTimer::singleShot(10, [steps, triesLeft] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            if (triesLeft > 0) WithModalDialog(steps, triesLeft - 1);
            else ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        steps(dialog);
        if (QApplication::activeModalWidget() == dialog) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        }
    });
}

// The velocities of the bass channel (slot 2) of part 0.
std::vector<int> BassVelocities() {
    std::vector<int> v;
    const TrackHeader& h = StyleHeaders(0, 2);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status >> 4) == 9) v.push_back(e.Data2);
    }
    return v;
}

class RefMapRoad : public AssembledProgram {
protected:
    // An SFF style written by our writer: kicks on the drum channel and a bass line of
    // program 33 with the given velocities.
    std::string WriteStyle(const std::string& folder, const std::string& name, std::vector<int> bass) {
        sfftest::ResetSffWriterWorld();
        StyleName = name;
        std::vector<sfftest::NoteSpec> drums;
        for (int i = 0; i < 8; ++i) drums.push_back({i * 96, 36, 90 + i, 24});
        sfftest::PutNotes(0, 1, drums);
        TrackHeader& d = StyleHeaders(0, 1);
        d.Sound = 0;
        d.BankSelectMsb = 127;
        d.BankSelectLsb = 0;
        d.Volume = 100;
        std::vector<sfftest::NoteSpec> notes;
        for (std::size_t i = 0; i < bass.size(); ++i) notes.push_back({static_cast<int>(i) * 96, 40, bass[i], 48});
        sfftest::PutNotes(0, 2, notes);
        TrackHeader& b = StyleHeaders(0, 2);
        b.Sound = 33;
        b.BankSelectMsb = 0;
        b.BankSelectLsb = 0;
        b.Volume = 100;
        const std::int32_t n = WriteSffFile();
        const std::string path = folder + "/" + name + ".STY";
        EXPECT_EQ(SaveMemoryToFile(path, n), n);
        return path;
    }

    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        QCoreApplication::processEvents();
    }

};

TEST_F(RefMapRoad, AMapBuiltFromAFolderIsEditedSavedLoadedWithTheModelAndApplied) {
    const std::string styles = Home().Path() + "/factory";
    std::filesystem::create_directories(styles);
    const std::string first = WriteStyle(styles, "ROCK", {100, 110, 120});
    WriteStyle(styles, "POP", {104, 112, 118});
    const std::string user = WriteStyle(Home().Path(), "MINE", {60, 65, 70});
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);

    const std::string saved = RefMapFolder() + "/ROADMAP.RMP";
    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        EXPECT_EQ(window->RefTab->currentIndex(), 2);   // the window opens on the Apply tab
        EXPECT_FALSE(window->ctlApplyMap[0]->isEnabled());   // no map yet
        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();

        // The list from the folder of any style in it, then the map.
        AnswerFileDialog(first);
        ClickAsUser(window->btFillList);
        EXPECT_EQ(window->RefFiles()[0], styles + "/POP.STY");
        EXPECT_EQ(window->RefFiles()[1], styles + "/ROCK.STY");
        ClickAsUser(window->btCreateMap);
        EXPECT_EQ(window->RefTab->currentIndex(), 1);
        const std::int32_t count = ReferenceMapWindow.mElementCounter;
        ASSERT_GT(count, 0);
        EXPECT_EQ(window->FlexGrid->rowCount(), 1 + count);
        EXPECT_EQ(window->ctlMapName->text(), QStringLiteral("POP"));

        // The bass's velocity minimum lowered to 50 in the grid.
        int bassRow = -1;
        for (std::int32_t i = 0; i < count; ++i)
            if (RefMapElements[static_cast<std::size_t>(i)].SoundKey == 33) bassRow = i + 1;
        ASSERT_GT(bassRow, 0);
        EXPECT_EQ(RefMapElements[static_cast<std::size_t>(bassRow - 1)].MinValue[K::Velocity], 100);
        window->GridClick(bassRow, 3);
        ASSERT_TRUE(window->ctlEditText->isVisible());
        QTest::keyClicks(window->ctlEditText, "50");
        QTest::keyClick(window->ctlEditText, Qt::Key_Return);
        EXPECT_EQ(window->FlexGrid->item(bassRow, 3)->text(), QStringLiteral("50"));
        EXPECT_EQ(RefMapElements[static_cast<std::size_t>(bassRow - 1)].MinValue[K::Velocity], 50);

        // Saved under a name of the user's.
        window->ctlMapName->setText(QStringLiteral("ROADMAP"));
        AnswerFileDialog(saved);
        ClickAsUser(window->btSaveMap);
        EXPECT_TRUE(std::filesystem::exists(saved));

        // Chosen as the map to load at start.
        window->RefTab->setCurrentIndex(2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->ctlApplyMap[0]->isEnabled());
        AnswerFileDialog(saved);
        ClickAsUser(window->btLoadMap[2]);
        EXPECT_EQ(window->ctlAutoLoadMap->text(), QStringLiteral("ROADMAP"));
        EXPECT_TRUE(window->ctlApplyMap[4]->isEnabled());
        EXPECT_TRUE(window->ctlApplyMap[4]->isChecked());
        ClickAsUser(window->btExit);
    });
    Choose(2, "make_reference");
    ASSERT_TRUE(ran);
    EXPECT_EQ(GetSetting("RefMaps", SffDeviceModel), saved);

    // Another model forgets the map; choosing the SFF model again loads it from its file.
    Choose(3, ConfigKeyOf(37));
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
    RefMapElements.clear();
    ReferenceMapWindow.mElementCounter = 0;
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "ROADMAP");
    ASSERT_GT(ReferenceMapWindow.mElementCounter, 0);
    bool edited = false;
    for (std::int32_t i = 0; i < ReferenceMapWindow.mElementCounter; ++i) {
        const RefMapElement& e = RefMapElements[static_cast<std::size_t>(i)];
        if (e.SoundKey == 33) edited = e.MinValue[K::Velocity] == 50;
    }
    EXPECT_TRUE(edited) << "the grid's edit did not reach the saved map";

    // The converter loads the user's style of the destination's own maker: the map moves its
    // bass velocities (60, 65, 70 around 65) towards the map's (average 112).
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    EXPECT_TRUE(converter->ctlRefMap->isChecked());
    AnswerPopupMenu(DestHas4Variations ? "2 Variations" : "4 Variations");
    AnswerFileDialog(user);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    ClickAsUser(converter->btSourceFormat[5]);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    const std::vector<int> bass = BassVelocities();
    ASSERT_EQ(bass.size(), 3u);
    EXPECT_GT(bass[1], 100) << "the map was not applied";
    EXPECT_LT(bass[0], bass[1]);
    EXPECT_LT(bass[1], bass[2]);
}

// A real SFF style goes to a Kawai Z1000 file; that file, converted back into SFF with the
// map loaded through File > Load Reference Map, comes out with other velocities than the
// same conversion without the map.
TEST_F(RefMapRoad, AConversionIntoTheMapsModelAppliesTheMap) {
    const auto real = TestData("yamaha/8Beat.T160.STY");
    if (!real) GTEST_SKIP() << "no shared test data";
    const std::string styles = Home().Path() + "/factory";
    std::filesystem::create_directories(styles);
    const std::string first = WriteStyle(styles, "ROCK", {120, 124, 127});
    WriteStyle(styles, "POP", {118, 122, 126});
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);

    // The map, built and saved in the window.
    const std::string saved = RefMapFolder() + "/LOUD.RMP";
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();
        AnswerFileDialog(first);
        ClickAsUser(window->btFillList);
        ClickAsUser(window->btCreateMap);
        AnswerFileDialog(saved);
        ClickAsUser(window->btSaveMap);
        ClickAsUser(window->btExit);
    });
    Choose(2, "make_reference");
    ASSERT_TRUE(std::filesystem::exists(saved));

    // The real style as a Kawai Z1000 file.
    Choose(3, ConfigKeyOf(37));
    ASSERT_EQ(DestinationModel, 37);
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*real);
    ClickAsUser(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ClickAsUser(converter->btConvert);
    const std::string z1000 = Home().Path() + "/ROAD.AL2";
    AnswerFileDialog(z1000);
    ClickAsUser(converter->btSave);
    ASSERT_TRUE(std::filesystem::exists(z1000));
    ClickAsUser(converter->btExit);
    Settle();

    // Back to SFF; the map by the File command; the Z1000 file converted with and without it.
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    AnswerFileDialog(saved);
    Choose(0, "load_reference");
    ASSERT_EQ(ReferenceMapWindow.mCurrentMapName, "LOUD");
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    Settle();
    converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    const std::string kawai = ModelNames[37].substr(ModelNames[37].find(' ') + 1);
    auto convertedVelocities = [&](bool withMap) {
        if (converter->ctlRefMap->isChecked() != withMap) ClickAsUser(converter->ctlRefMap);
        EXPECT_EQ(ApplyRefForStyleConvert != 0, withMap);
        AnswerPopupMenu(QString::fromStdString(kawai));
        AnswerFileDialog(z1000);
        ClickAsUser(converter->btSourceFormat[7]);
        EXPECT_EQ(SourceModel, 37);
        ClickAsUser(converter->btConvert);
        std::vector<int> velocities;
        for (int p = 0; p < DestinationPartCount; ++p) {
            for (int t = 0; t < StyleHeaders.SlotCount(); ++t) {
                const TrackHeader& h = StyleHeaders(p, t);
                for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status >> 4) == 9) velocities.push_back(e.Data2);
                }
            }
        }
        return velocities;
    };
    const std::vector<int> plain = convertedVelocities(false);
    const std::vector<int> mapped = convertedVelocities(true);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size(), mapped.size());
    double plainSum = 0, mappedSum = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plainSum += plain[i];
        mappedSum += mapped[i];
    }
    // The map's styles play loud: the converted style plays louder with it.
    EXPECT_GT(mappedSum, plainSum + static_cast<double>(plain.size()));
}

// A bad map file, taken by the File command or by the window's Load and Merge buttons, is
// named in a message and changes nothing: an empty file, a text file with the extension
// and a map cut short inside an element (which would otherwise load as a smaller map).
TEST_F(RefMapRoad, ABadMapFileIsNamedAndLeavesTheCurrentMapAlone) {
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    std::vector<RefMapElement> three(3);
    for (int i = 0; i < 3; ++i) {
        three[static_cast<std::size_t>(i)].SoundKey = 24 + i;
        three[static_cast<std::size_t>(i)].MaxValue[K::Velocity] = static_cast<std::uint8_t>(100 + i);
    }
    const std::vector<std::uint8_t> good = BuildRefMapImage(ModelNames[33], RefMapDeviceName(33), three, 3);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = RefMapFolder() + "/" + name;
        std::filesystem::create_directories(RefMapFolder());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string whole(good.begin(), good.end());
    const std::string goodPath = write("GOOD.RMP", whole);
    AnswerFileDialog(goodPath);
    Choose(0, "load_reference");
    ASSERT_EQ(ReferenceMapWindow.mCurrentMapName, "GOOD");
    ASSERT_EQ(ReferenceMapWindow.mElementCounter, 3);

    const struct { const char* file; std::string bytes; const char* says; } files[] = {
        {"EMPTY.RMP", "", "The file is empty:"},
        {"NOTES.RMP", "Shopping list\r\nmilk, bread\r\n", "not a reference map"},
        {"CUT.RMP", whole.substr(0, whole.size() - 30), "damaged or cut short"},
    };
    enum Road { FileCommand, WindowLoad, WindowMerge };
    for (const Road road : {FileCommand, WindowLoad, WindowMerge}) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(f.file) + " by road " + std::to_string(road));
            const std::string path = write(f.file, f.bytes);
            Fake().dialogs.messages.clear();
            if (road == FileCommand) {
                AnswerFileDialog(path);
                Choose(0, "load_reference");
            } else {
                bool ran = false;
                WithModalDialog([&](QWidget* dialog) {
                    auto* window = qobject_cast<F_ReferenceMap*>(dialog);
                    ASSERT_NE(window, nullptr);
                    window->RefTab->setCurrentIndex(1);
                    QCoreApplication::processEvents();
                    AnswerFileDialog(path);
                    ClickAsUser(road == WindowLoad ? window->btLoadMap[0] : window->btMergeMap);
                    ClickAsUser(window->btExit);
                    ran = true;
                });
                Choose(2, "make_reference");
                ASSERT_TRUE(ran);
            }
            ASSERT_FALSE(Fake().dialogs.messages.empty()) << "no message at all";
            const std::string& text = Fake().dialogs.messages.front().text;
            EXPECT_NE(text.find(f.says), std::string::npos) << text;
            // The refused file is named, whichever road refused it.
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_EQ(GetFileName(ReferenceMapWindow.mCurrentMapName, true), "GOOD");
            ASSERT_EQ(ReferenceMapWindow.mElementCounter, 3);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(RefMapElements[static_cast<std::size_t>(i)].MaxValue[K::Velocity], 100 + i);
        }
    }
}

// The start option shows what the next start does: while no map is chosen for the start
// nothing loads, so its box is not ticked and the name box says how to choose one. The
// first map saved becomes the one loaded at start: named beside the option, ticked, and
// loaded when the model is chosen again.
TEST_F(RefMapRoad, TheFirstMapSavedIsLoadedAtStartAndTheOptionShowsIt) {
    const std::string styles = Home().Path() + "/factory";
    std::filesystem::create_directories(styles);
    const std::string first = WriteStyle(styles, "ROCK", {100, 110, 120});
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_NE(AutoLoadMapOnStart, kFalse);   // the option is on by default
    // A start without a map chosen for it (a test run before in the same process may have
    // left one in the settings: it is forgotten, and the model chosen anew).
    if (!GetSetting("RefMaps", SffDeviceModel).empty()) {
        Host().settings->Delete("Quintaverde 2000", "RefMaps", SffDeviceModel);
        Choose(3, ConfigKeyOf(37));
        Choose(3, ConfigKeyOf(33));
    }
    ASSERT_TRUE(AutoLoadMapPath.empty());
    const std::string saved = RefMapFolder() + "/STARTMAP.RMP";
    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        ASSERT_EQ(window->RefTab->currentIndex(), 2);
        EXPECT_FALSE(window->ctlApplyMap[4]->isEnabled());
        EXPECT_FALSE(window->ctlApplyMap[4]->isChecked()) << "nothing loads at start, yet the box is ticked";
        // No map: nothing is applied, so no apply box looks ticked, each says how to get a
        // map, and the stored options (on by default) stay.
        ASSERT_NE(RefMapApplyFlags[0], kFalse);
        ASSERT_NE(RefMapApplyFlags[1], kFalse);
        const auto storedFlags = RefMapApplyFlags;
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(window->ctlApplyMap[i]->isEnabled());
            EXPECT_FALSE(window->ctlApplyMap[i]->isChecked()) << "no map is applied, yet the box is ticked";
            EXPECT_EQ(window->ctlApplyMap[i]->toolTip(), FromWindows1252(MessageTexts[217]));
        }
        EXPECT_FALSE(MessageTexts[217].empty());
        EXPECT_EQ(RefMapApplyFlags, storedFlags);
        EXPECT_TRUE(window->ctlAutoLoadMap->text().isEmpty());
        EXPECT_TRUE(window->ctlAutoLoadMap->placeholderText().contains(QStringLiteral("...")))
            << window->ctlAutoLoadMap->placeholderText().toStdString();

        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();
        AnswerFileDialog(first);
        ClickAsUser(window->btFillList);
        ClickAsUser(window->btCreateMap);
        ASSERT_GT(ReferenceMapWindow.mElementCounter, 0);
        window->ctlMapName->setText(QStringLiteral("STARTMAP"));
        AnswerFileDialog(saved);
        ClickAsUser(window->btSaveMap);
        ASSERT_TRUE(std::filesystem::exists(saved));

        window->RefTab->setCurrentIndex(2);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->ctlAutoLoadMap->text(), QStringLiteral("STARTMAP"));
        EXPECT_TRUE(window->ctlApplyMap[4]->isEnabled());
        EXPECT_TRUE(window->ctlApplyMap[4]->isChecked());
        EXPECT_TRUE(window->ctlAutoLoadMap->placeholderText().isEmpty());
        // With the map the apply boxes show the stored options again.
        EXPECT_EQ(RefMapApplyFlags, storedFlags);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(window->ctlApplyMap[i]->isEnabled());
            EXPECT_EQ(window->ctlApplyMap[i]->isChecked(), storedFlags[kRefApplyBoxes[i].flag] != kFalse);
            EXPECT_TRUE(window->ctlApplyMap[i]->toolTip().isEmpty());
        }
        ClickAsUser(window->btExit);
    });
    Choose(2, "make_reference");
    ASSERT_TRUE(ran);
    EXPECT_EQ(GetSetting("RefMaps", SffDeviceModel), saved);

    // Another model, then the SFF model again: the saved map is loaded as at a start.
    Choose(3, ConfigKeyOf(37));
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "");
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "STARTMAP");
}

// A file in the folder that is no style of the model is left out of a new map, and the user
// is told which one: the loader's refusal alone does not name it.
TEST_F(RefMapRoad, AFileLeftOutOfANewMapIsNamed) {
    const std::string styles = Home().Path() + "/factory";
    std::filesystem::create_directories(styles);
    const std::string first = WriteStyle(styles, "ROCK", {100, 110, 120});
    WriteStyle(styles, "POP", {104, 112, 118});
    std::ofstream(styles + "/NOTES.STY", std::ios::binary) << "Shopping list\r\nmilk, bread\r\n";
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();
        AnswerFileDialog(first);
        ClickAsUser(window->btFillList);
        ASSERT_EQ(window->RefFiles()[0], styles + "/NOTES.STY");
        Fake().dialogs.messages.clear();
        ClickAsUser(window->btCreateMap);
        EXPECT_TRUE(window->RefFiles()[0].empty());
        EXPECT_EQ(window->ctlFile[0]->text(), QString());
        ClickAsUser(window->btExit);
        ran = true;
    });
    Choose(2, "make_reference");
    ASSERT_TRUE(ran);
    int naming = 0;
    for (const MessageBoxView& box : Fake().dialogs.messages) {
        // The box of the files left out names it once; the load's own message about the file names it too.
        if (box.text.find("NOTES.STY") != std::string::npos && box.text.find("left out") != std::string::npos) ++naming;
        EXPECT_EQ(box.text.find("POP.STY"), std::string::npos) << box.text;
    }
    EXPECT_EQ(naming, 1);
    // The two styles still make the map.
    EXPECT_GT(ReferenceMapWindow.mElementCounter, 0);
    EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "POP");
}

// The value grid as a user reaches it from the Functions menu: a right mouse press on a
// value cell makes it the current cell and opens its editor, as a click does; a middle press
// chooses no cell, and a right press on a name cell closes the editor after the value typed
// was taken over.
TEST_F(RefMapRoad, ARightPressOnTheGridOpensTheCellUnderThePointer) {
    InstallQtPlatform();
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    RefMapElements.assign(3, RefMapElement{});
    for (int i = 0; i < 3; ++i) {
        RefMapElement& e = RefMapElements[static_cast<std::size_t>(i)];
        e.SoundKey = 10 + i;
        e.MinValue[K::Velocity] = 40;
        e.MaxValue[K::Velocity] = 110;
        e.EventCount[K::Velocity] = 4;
        e.ValueSum[K::Velocity] = 320;
        e.Average[K::Velocity] = 80.0f;
    }
    ReferenceMapWindow.mElementCounter = 3;
    ReferenceMapWindow.mCurrentMapName = "GRID";
    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        window->RefTab->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QTableWidget* grid = window->FlexGrid;
        ASSERT_EQ(grid->rowCount(), 4);
        const auto centre = [grid](int r, int c) { return grid->visualRect(grid->model()->index(r, c)).center(); };

        // The maximum of the third element.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centre(3, 4));
        EXPECT_EQ(grid->currentRow(), 3);
        EXPECT_EQ(grid->currentColumn(), 4);
        ASSERT_TRUE(window->ctlEditText->isVisible());
        EXPECT_EQ(window->ctlEditText->text(), QStringLiteral("110"));
        EXPECT_TRUE(window->ctlEditText->geometry().intersects(grid->visualRect(grid->model()->index(3, 4))));

        // A middle press chooses no cell.
        QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {}, centre(1, 3));
        EXPECT_EQ(grid->currentRow(), 3);
        EXPECT_EQ(grid->currentColumn(), 4);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centre(3, 4));
        ASSERT_TRUE(window->ctlEditText->isVisible());

        // A value typed, then a right press on the name column: the value is kept and the
        // editor closes.
        window->ctlEditText->selectAll();
        QTest::keyClicks(window->ctlEditText, "100");
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centre(1, 1));
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(grid->currentColumn(), 1);
        EXPECT_FALSE(window->ctlEditText->isVisible());
        EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("100"));
        EXPECT_EQ(RefMapElements[2].MaxValue[K::Velocity], 100);
        ClickAsUser(window->btExit);
    });
    Choose(2, "make_reference");
    ASSERT_TRUE(ran);
}

}  // namespace
}  // namespace qv::testing
