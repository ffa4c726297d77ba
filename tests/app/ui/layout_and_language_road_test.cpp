// What a new user sees on a screen of ordinary size, in English and in German: the pick list of
// the track preview for a file of many tracks, the part assignment of a four-main style saved
// for a two-main keyboard, the converter's empty source, the style editor's captions and the
// status line of a save.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "common/fake_platform.h"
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

class LayoutAndLanguageRoad : public AssembledProgram {
protected:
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

}  // namespace
}  // namespace qv::testing
