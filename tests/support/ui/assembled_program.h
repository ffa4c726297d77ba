// The desktop program as main builds it, for tests that take a user's road: the same
// assembly function, the real Qt services (event yields, files, sequencer, settings in a
// folder of the test's own), and scripted answers only where a modal dialog would wait
// for a person (message boxes, file dialogs, popups, input boxes: Fake().dialogs).
#pragma once

#include <QAction>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/ui/f_styleconverter.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/ui/module_bar.h"
#include "frame/ui/quintaverde_main.h"
#include "platform/qt_settings_store.h"
#include "support/temp_folder.h"

namespace qv::testing {

// Every note-on of the style in memory, as (part, slot, time, key).
using StyleNotes = std::vector<std::array<int, 4>>;
StyleNotes NotesInMemory();

class AssembledProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the program and runs start-up, as main does; the language is English unless a
    // test stores another one first (StoreSetting before Start).
    void Start();
    // Ends the program and starts it again, as the user does: the same settings and files.
    void Restart();
    // Processes pending and deferred events a few times, as the event loop would.
    static void Settle();
    // The menu item of a menu-bar section (0 File .. 4 Help) with this command key, or null.
    QAction* MenuItem(int section, const std::string& key) const;
    // Triggers a menu item the way a click does and lets the program handle it.
    void Choose(int section, const std::string& key);
    // Picks an installed language by its name from the Config menu's language list.
    void ChooseLanguage(const std::string& name);
    // Answers the next file dialog with this path.
    static void AnswerFileDialog(const std::string& path);
    // A file of the shared real-world test data, or nullopt when that folder is missing.
    static std::optional<std::string> TestData(const std::string& relative);
    // A copy of a shared Yamaha style in the test's home (so that no save touches the
    // original), or an empty path when the shared test data is missing.
    std::string CopyOfStyle(const std::string& name) const;
    // Opens the style converter with the module bar's button, as the user does.
    F_StyleConverter& OpenConverter();
    // Clicks a control where the user sees it: whatever lies on top of it there gets the click
    // (and the test fails when that is not the control).
    static void ClickAsUser(QWidget* control);
    // Picks the entry of the next popup menu whose caption starts with `caption`, as a user
    // does: the entry is highlighted and Return pressed.
    static void AnswerPopupMenu(const QString& caption);
    // Chooses a slot of the bank in memory in the style panel's style list, as the user does.
    static void ChooseBankSlot(int slot);
    // The command key of the Config menu's item (shown and usable) that chooses this
    // destination model, empty when there is none.
    static std::string ConfigKeyOf(int model);

    ui::QuintaverdeMain& Window() { return *window_; }
    const TempFolder& Home() const { return *home_; }
    int EndCalls() const { return ended_; }

private:
    std::unique_ptr<TempFolder> home_;
    // The settings store of this program: a fresh one, as each start of the program has.
    std::unique_ptr<QtSettingsStore> settings_;
    std::unique_ptr<ui::QuintaverdeMain> window_;
    std::optional<std::string> oldDataDir_;
    std::optional<std::string> oldConfigHome_;
    std::optional<std::string> oldDataHome_;
    std::optional<std::string> oldHome_;
    int ended_ = 0;
};

// The assembled program with the style editor's pauses between its shown steps off, so that a
// test drives them at once; the pause is put back afterwards.
class AssembledProgramWithoutPauses : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        pause_ = F_StyleEditor::PauseStepMilliseconds;
        F_StyleEditor::PauseStepMilliseconds = 0;
    }
    void TearDown() override {
        F_StyleEditor::PauseStepMilliseconds = pause_;
        AssembledProgram::TearDown();
    }
    // The module bar's Style Editor button pressed: the editor window it opens.
    F_StyleEditor& OpenEditor() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[2], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(2);
        auto* editor = frame != nullptr ? qobject_cast<F_StyleEditor*>(frame->widget()) : nullptr;
        if (editor == nullptr) throw std::runtime_error("the module bar opened no style editor");
        return *editor;
    }

private:
    int pause_ = 0;
};

}  // namespace qv::testing
