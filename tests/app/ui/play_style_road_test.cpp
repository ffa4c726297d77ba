// Roads to the Play Style window from the module bar: the empty style of a destination
// played after an import of a broken MIDI file failed, and the window opened with one click
// while another module window is open.
#include "support/ui/assembled_program.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <string>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/convert_state.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/main_window_layout.h"
#include "frame/ui/module_bar.h"
#include "importexport/ui/f_importexport.h"
#include "playback/mci_control.h"
#include "playback/ui/f_playstyle.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class PlayStyleRoad : public AssembledProgramWithoutPauses {
protected:
    // The program with the sequencer of the tests, which plays nothing aloud.
    void StartQuiet() {
        Start();
        Platform sequencerOnly;
        sequencerOnly.sequencer = &Fake().sequencer;
        InstallPlatform(sequencerOnly);
        PlaybackWait = [](double) {};
    }
    // The module bar's button of a module window, clicked once. The bar lies under the module
    // window opened last; the user brings it to the front first.
    void ClickModule(ModuleWindow module) {
        Window().MdiArea->setActiveSubWindow(Window().ModulesWindow);
        Settle();
        ClickAsUser(Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(module)]);
        Settle();
    }
    template <typename W>
    W* Module(ModuleWindow module) {
        QMdiSubWindow* frame = Window().ModuleWindow(static_cast<int>(module));
        return frame != nullptr ? qobject_cast<W*>(frame->widget()) : nullptr;
    }
    // A MIDI file whose only track is cut short inside its events.
    std::string CutMidiFile() const {
        static constexpr char kCut[] = "MThd\0\0\0\6\0\1\0\2\0\xC0MTrk\0\0\1\0\0\xFF\x03\x04SFF1\0\x90\x3C\x64";
        const std::string path = Home().Path() + "/CUT.mid";
        std::ofstream(path, std::ios::binary) << std::string(kCut, sizeof kCut - 1);
        return path;
    }
    std::vector<std::string> StructureMessages() const {
        std::vector<std::string> found;
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find("Structure Error") != std::string::npos) found.push_back(m.text);
        return found;
    }
};

// A part of the empty style imported from a file cut short: the reader says the file is
// broken, and afterwards the empty style plays (silence) with all its parts and with one,
// without a word, and Stop stops it. Before, the import buffer kept the broken file, and every
// track rendered for playing reported its structure in a message box of its own.
TEST_F(PlayStyleRoad, TheEmptyStylePlaysSilentlyAfterAFailedImport) {
    StartQuiet();
    const std::string cut = CutMidiFile();
    for (const int model : {5, 33, 6}) {
        SCOPED_TRACE(model);
        if (model != DestinationModel) Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        Fake().dialogs.messages.clear();

        ClickModule(ModuleWindow::ImportExport);
        F_ImportExport* io = Module<F_ImportExport>(ModuleWindow::ImportExport);
        ASSERT_NE(io, nullptr);
        ClickAsUser(io->OptImpExpMode[0]);
        ClickAsUser(io->OptOneAll[0]);
        if (!io->ChkStylePart[0]->isChecked()) ClickAsUser(io->ChkStylePart[0]);
        AnswerFileDialog(cut);
        ClickAsUser(io->btDoImpExp);
        Settle();
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find("Error in Midifile Data"), std::string::npos)
            << Fake().dialogs.messages[0].text;

        ClickModule(ModuleWindow::PlayStyle);
        F_Playstyle* play = Module<F_Playstyle>(ModuleWindow::PlayStyle);
        ASSERT_NE(play, nullptr);
        for (const int part : {16, 0}) {
            SCOPED_TRACE(part);
            ClickAsUser(play->ctlPart[static_cast<std::size_t>(part)]);
            ClickAsUser(play->btPlay);
            EXPECT_TRUE(IsPlaying);
            ClickAsUser(play->btStop);
            EXPECT_FALSE(IsPlaying);
        }
        EXPECT_EQ(StructureMessages(), std::vector<std::string>{});
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
        ClickAsUser(play->ctlExit);
        Settle();
    }
}

// With the style editor or the converter open, one click on the module bar's Play Style
// button opens the Play Style window; the other window closes.
TEST_F(PlayStyleRoad, OneClickOpensPlayStyleBesideAnotherModuleWindow) {
    StartQuiet();
    for (const ModuleWindow other : {ModuleWindow::StyleEditor, ModuleWindow::StyleConverter, ModuleWindow::ImportExport}) {
        SCOPED_TRACE(static_cast<int>(other));
        ClickModule(other);
        ASSERT_NE(Window().ModuleWindow(static_cast<int>(other)), nullptr);
        ClickModule(ModuleWindow::PlayStyle);
        EXPECT_EQ(Window().ModuleWindow(static_cast<int>(other)), nullptr);
        F_Playstyle* play = Module<F_Playstyle>(ModuleWindow::PlayStyle);
        ASSERT_NE(play, nullptr);
        // Alone, it plays the style in memory: no choice of the converter's source.
        EXPECT_FALSE(play->FrmStyle->isVisible());
        ClickAsUser(play->ctlExit);
        Settle();
    }
}

}  // namespace
}  // namespace qv::testing
