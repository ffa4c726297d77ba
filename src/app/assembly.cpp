/*
 * Puts the program together from modules that share global state and reach one another through
 * hooks. The order matters: state is cleared first, then commands, start-up and makers are
 * installed, then the main window is created and handed to the installers that need it. Language
 * changes arrive here through two further hooks, one for Qt's own texts and one for the open
 * module windows. The translator that the first of these loads outlives the window, so it is taken
 * out separately at the end.
 */
#include "app/assembly.h"

#include "app/program_hooks.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/app_paths.h"
#include "common/platform.h"
#include "common/ui/qt_dialog_host.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/sound_lists.h"
#include "frame/startup.h"
#include "frame/ui/quintaverde_main.h"
#include "frame/ui/startup_window_hooks.h"
#include "makers/makers.h"
#include "makers/roland/roland.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "makers/kawai/ui/kawai_panel.h"
#include "makers/korg/ui/korg_panel.h"
#include "makers/korg/ui/pa80_process.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/midi_out_devices.h"
#include "common/popup.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "converter/converter_window_state.h"
#include "editor/edit_track_table.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/refmap_autoload.h"
#include "importexport/importexport.h"
#include "importexport/ui/f_importexport.h"
#include "makers/gem/gem.h"
#include "makers/kawai/kawai.h"
#include "makers/korg/korg.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_channels.h"
#include "model/track_queries.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/playback_state.h"
#include "songtostyle/part_editor_model.h"
#include "songtostyle/songtostyle.h"
#include "platform/install_qt_platform.h"
#include "playback/ui/f_playstyle.h"
#include "playback/ui/playback_windows.h"
#include "refmap/refmap_commands.h"
#include "refmap/ui/f_referencemap.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/refmap_state.h"

namespace qv {

void AssemblePlatform() {
    InstallQtPlatform();
    // Static because the platform is given just a pointer to it, which has to stay valid after
    // this function returns.
    static QtDialogHost dialogs;
    Platform windows;
    windows.dialogs = &dialogs;
    InstallPlatform(windows);
}

// The frame hooks go first, so the resets after them cannot reach an old window that way. A
// subsystem with global state of its own needs its reset in this list, or a second assembly in the
// same process starts with values left by the first.
void ResetProgramState() {
    ResetFrameHooks();
    ResetFrameState();
    ResetModelState();
    ResetTrackRoleChannels();
    ResetTrackQueryState();
    ResetFileIoState();
    ResetMessageBoxState();
    ResetStatusLineState();
    ResetPopupState();
    ResetMidiOutDevices();
    ResetSmfReaderState();
    ResetConvertState();
    ResetConversionNeighbourState();
    ResetMakerRegistry();
    ResetLanguageFilesState();
    ResetLanguageSelectState();
    ResetSoundListState();
    ResetRefmapAutoloadState();
    ResetRefMapState();
    ResetRefMapCommandState();
    ResetConverterState();
    ResetStyleConverterWindowState();
    // The converter window's popup answers and pause as a fresh start has them.
    F_StyleConverter::PopupChooser = nullptr;
    F_StyleConverter::AssignPauseMs = 1200;
    ResetMciControl();
    ResetPlayStyle();
    ResetPlaybackState();
    ResetYamahaState();
    ResetSffWriterState();
    ResetKorgModuleState();
    // Without a runner until AssembleProgram sets the Qt one, which therefore has to happen after
    // this reset.
    Pa80RunProcess = nullptr;
    ResetKawaiState();
    ResetGemModuleState();
    ResetRolandState();
    ResetTechnicsState();
    ResetTechnicsImage();
    ResetKnImportState();
    ResetEditTrackTable();
    ResetStyleEditorWindowState();
    ResetSongToStyleModule();
    ResetPartEditorState();
    ResetImportExportState();
    ResetImportExportModuleState();
}

namespace {

// Qt's own translations (the Debian package qt6-translations-l10n): loaded for German, taken
// out again for English. Without the package the toolkit's texts stay English.
QTranslator* toolkitTranslator = nullptr;

// Keeps at most one translator installed. The old one is removed before it is deleted, and the
// pointer is cleared, so repeated calls neither stack translators nor delete one twice.
void SetToolkitLanguage(const std::string& languageName) {
    if (toolkitTranslator != nullptr) {
        QCoreApplication::removeTranslator(toolkitTranslator);
        delete toolkitTranslator;
        toolkitTranslator = nullptr;
    }
    // Tests the start of the name: "Deutsch" gives 0 and goes on, while "English" gives no match
    // and returns with the translator already gone.
    if (languageName.rfind("Deu", 0) != 0) return;
    auto* translator = new QTranslator;
    // The pointer is set only after a successful load. On failure the new translator is deleted
    // and the pointer stays null, so the next call has nothing to remove.
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        toolkitTranslator = translator;
    } else {
        delete translator;
    }
}

}  // namespace

std::unique_ptr<ui::QuintaverdeMain> AssembleProgram() {
    // Has to come first, because it drops hooks and empties the maker registry, both of which are
    // filled below.
    ResetProgramState();
    AppPath = FindProgramFolder();
    InstallFrameCommands();
    // A missing GS list ends the program like a missing language file.
    QuitOnMissingList = [] {
        // DoFileCommand is given a named string here, not a literal, so the key lives in a local
        // variable for the call.
        std::string key = "quit";
        DoFileCommand(key);
    };
    InstallStartup();
    RegisterMakerModules();

    // The main window exists before start-up runs, so start-up can load it and fill its menus.
    auto owned = std::make_unique<ui::QuintaverdeMain>();
    // The installers take this reference. It stays valid when the owner is returned, because the
    // window itself does not move; it ends when the caller destroys the window.
    ui::QuintaverdeMain& window = *owned;
    ui::InstallStartupWindowHooks(window);
    InstallStylePanel(window);
    InstallStyleConverterModule(window);
    InstallPlaybackWindows(window);
    InstallImportExportModule(window);
    InstallStyleEditorModule(window);
    InstallVariationAssignDialog();
    InstallKawaiStylePanel();
    InstallGemWindows();
    InstallReferenceMapModule(&window);
    InstallKorgStylePanel();
    Pa80RunProcess = RunPa80ProcessWithQt;
    InstallSongToStyleModule(window);
    InstallProgramHooks(window);
    LanguageChange.setToolkitLanguage = SetToolkitLanguage;
    // Looks the windows up at the time of the change, so those not open are passed over.
    LanguageChange.adaptModuleWindows = [] {
        if (F_Playstyle* play = F_Playstyle::Open()) {
            // The source model counts only on page 2 with play bank 0; page 2 with bank 1, or
            // another page, gives the destination model.
            play->UpdatePlayStyle(CurrentPage == 2 && PlayBank == 0 ? SourceModel : DestinationModel);
            play->TakeLanguageCaptions();
        }
        if (F_ImportExport* impexp = F_ImportExport::Open()) impexp->TakeLanguageCaptions();
    };
    return owned;
}

// Called once the main window is gone but while the Qt application still exists. A name that does
// not start with "Deu" makes SetToolkitLanguage remove and delete the translator without loading
// another.
void DisassembleProgram() {
    ui::RemoveStartupWindowHooks();
    SetToolkitLanguage("English");
}

}  // namespace qv
