// The Korg i30 bank with the module windows, in the running program: a reference map built
// from a saved bank's styles, which leaves the bank in memory as it was, and another style
// of the bank chosen in the MIDI import/export window, which makes it the style in memory
// as the style panel's slot list does.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/strings.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "importexport/ui/f_importexport.h"
#include "makers/korg/korg.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "refmap/ui/f_referencemap.h"
#include "state/refmap_state.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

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

class KorgModulesInTheProgram : public AssembledProgram {
protected:
    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        QCoreApplication::processEvents();
    }
    // The slot chosen in the style panel, as a user picks it from the list.
    static void ChooseSlot(int slot) {
        StylePanel()->CmbStyleSelect->setCurrentIndex(slot);
        StylePanel()->CmbStyleSelectClick();
        Settle();
    }
    // A style of bass notes with the given velocity in the slot in memory, named.
    static void MakeStyle(int slot, const std::string& name, int velocity) {
        ChooseSlot(slot);
        ClearStyleData();
        EventList track;
        for (int beat = 0; beat < 4; ++beat) {
            MidiEvent e{};
            e.Time = beat * 192;
            e.Status = 0x90;
            e.Data1 = static_cast<std::uint8_t>(40 + slot);
            e.Data2 = static_cast<std::uint8_t>(velocity);
            SetNoteLength(e, 96);
            track.push_back(e);
        }
        SetEndMarker(track, static_cast<std::int32_t>(track.size()), 2);
        ASSERT_TRUE(PutStyleTrack(track, static_cast<std::int32_t>(track.size()), 0, 0, 2));
        StyleHeaders(0, 2).LengthTicks = 768;
        StyleHeaders(0, 2).LengthBars = 1;
        // A drum track on the kit of the standard GS set (Korg kit 0 of bank 4).
        EventList drums;
        MidiEvent kit{};
        kit.Status = 0xC0;
        kit.LengthLow = 4;
        drums.push_back(kit);
        MidiEvent kick{};
        kick.Status = 0x99;
        kick.Data1 = 36;
        kick.Data2 = 90;
        SetNoteLength(kick, 48);
        drums.push_back(kick);
        SetEndMarker(drums, static_cast<std::int32_t>(drums.size()), 0);
        ASSERT_TRUE(PutStyleTrack(drums, static_cast<std::int32_t>(drums.size()), 0, 0, 0));
        StyleHeaders(0, 0).LengthTicks = 768;
        StyleHeaders(0, 0).LengthBars = 1;
        StyleHeaders(0, 0).BankSelectLsb = 4;
        // Named as a user names it in the style panel's name box.
        BankStyleNames[static_cast<std::size_t>(slot)] = name;
        StyleName = name;
        StylePanel()->FileName->setText(QString::fromStdString(name));
        KorgSlotModified = true;
    }
    static int FirstBassNote() {
        const TrackHeader& h = StyleHeaders(0, 2);
        return h.EventCount > 1 ? StyleEvents[static_cast<std::size_t>(h.FirstEvent)].Data1 : -1;
    }
    // An i30 bank with styles in slots 1 and 3, saved with File > Save as BANK.STY.
    std::string SavedBank() {
        Choose(3, ConfigKeyOf(12));
        EXPECT_EQ(DestinationModel, 12);
        MakeStyle(0, "FIRST", 80);
        MakeStyle(2, "THIRD", 100);
        AnswerFileDialog(Home().Path() + "/BANK.STY");
        Choose(0, "sav_kn");
        const std::string bank = Home().Path() + "/BANK.SET/BANK.STY";
        EXPECT_TRUE(std::filesystem::exists(bank));
        return bank;
    }
};

TEST_F(KorgModulesInTheProgram, AMapIsBuiltFromTheStylesOfABankAndTheBankInMemoryStays) {
    Start();
    const std::string bank = SavedBank();
    // A new bank in memory with an unsaved style in its second slot.
    Choose(3, ConfigKeyOf(33));
    Choose(3, ConfigKeyOf(12));
    ASSERT_EQ(DestinationModel, 12);
    MakeStyle(1, "MINE", 50);
    const std::vector<MidiEvent> mine = StyleEvents;

    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();
        AnswerFileDialog(bank);
        ClickAsUser(window->btFillList);
        EXPECT_EQ(window->RefFiles()[0], bank);
        ClickAsUser(window->btCreateMap);
        EXPECT_EQ(window->ctlMapName->text(), QStringLiteral("BANK"));
        ClickAsUser(window->btExit);
    });
    const std::size_t shown = Fake().dialogs.messages.size();
    Choose(2, "make_reference");
    ASSERT_TRUE(ran);
    // Measuring says nothing about drum kits the user did not convert.
    for (std::size_t m = shown; m < Fake().dialogs.messages.size(); ++m)
        EXPECT_EQ(Fake().dialogs.messages[m].text.find("drum kit"), std::string::npos) << Fake().dialogs.messages[m].text;
    // Both styles of the bank are in the map: the bass notes of 80 and of 100.
    bool soft = false, loud = false;
    for (std::int32_t i = 0; i < ReferenceMapWindow.mElementCounter; ++i) {
        const RefMapElement& e = RefMapElements[static_cast<std::size_t>(i)];
        if (e.EventCount[RefValueKind::Velocity] == 8 && e.MinValue[RefValueKind::Velocity] == 80 &&
            e.MaxValue[RefValueKind::Velocity] == 100)
            soft = loud = true;
        if (e.MinValue[RefValueKind::Velocity] == 50) ADD_FAILURE() << "the style in memory was measured";
    }
    EXPECT_TRUE(soft && loud);
    // The bank in memory is as it was: its slot, its unsaved style, its slot list.
    EXPECT_EQ(SelectedStyleIndex, 1);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), 1);
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(StyleEvents.size(), mine.size());
    EXPECT_EQ(FirstBassNote(), 41);
    EXPECT_EQ(TrimBlanks(BankStyleNames[1]), "MINE");
    EXPECT_EQ(TrimBlanks(BankStyleNames[2]), "No Data");
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(KorgModulesInTheProgram, AnotherStyleOfTheBankIsChosenInTheImportExportWindow) {
    Start();
    const std::string bank = SavedBank();
    AnswerFileDialog(bank);
    Choose(0, "lod_kn");
    ChooseSlot(0);
    ASSERT_EQ(SelectedStyleIndex, 0);
    ASSERT_EQ(FirstBassNote(), 40);

    Window().ModulesBar->btModuleSelect[4]->click();
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(4);
    ASSERT_NE(frame, nullptr);
    auto* window = qobject_cast<F_ImportExport*>(frame->widget());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->CmbSrcBank->isVisible());
    ASSERT_EQ(window->CmbSrcBank->count(), 48);
    EXPECT_EQ(window->CmbSrcBank->itemText(2).toStdString().substr(0, 8), "03 THIRD");

    // The third style: the style panel follows, the style in memory is the third.
    window->CmbSrcBank->setCurrentIndex(2);
    emit window->CmbSrcBank->activated(2);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, 2);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), 2);
    EXPECT_EQ(StylePanel()->LbUserStyleNr->text(), QStringLiteral("User Style 03"));
    EXPECT_EQ(FirstBassNote(), 42);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Import Export Module - Style:   < THIRD >"));

    // A slot whose file cannot be read: the window stays on the style in memory.
    SaveBuffer.assign(300, 0xFF);
    ASSERT_EQ(SaveMemoryToFile(KorgSlotPath(4), 300), 300);
    window->CmbSrcBank->setCurrentIndex(4);
    emit window->CmbSrcBank->activated(4);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, 2);
    EXPECT_EQ(window->CmbSrcBank->currentIndex(), 2);
    EXPECT_EQ(FirstBassNote(), 42);

    // Back to the first; the third was not changed, so nothing was stored.
    window->CmbSrcBank->setCurrentIndex(0);
    emit window->CmbSrcBank->activated(0);
    Settle();
    EXPECT_EQ(SelectedStyleIndex, 0);
    EXPECT_EQ(FirstBassNote(), 40);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
