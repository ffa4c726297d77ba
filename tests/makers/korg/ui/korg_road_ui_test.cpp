// The Korg i30 in the running program: chosen from the Config menu, a Yamaha style
// converted into a slot of its bank with the converter, the bank saved with the
// converter's Save button and loaded back with File > Load, and the bank's style taken by
// its number as the source of a conversion into a Yamaha style.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_test_support.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class KorgInTheProgram : public AssembledProgram {
protected:
    F_StyleConverter* OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        return frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    }
};

TEST_F(KorgInTheProgram, AYamahaStyleIntoAnI30SlotSavedLoadedBackAndImportedByItsNumber) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string i30 = ConfigKeyOf(12);
    ASSERT_FALSE(i30.empty());
    Choose(3, i30);
    ASSERT_EQ(DestinationModel, 12);
    EXPECT_EQ(KorgDeviceName, "i30");
    EXPECT_EQ(SoundList.size(), kKorgI30ListEntries);
    EXPECT_EQ(EndCalls(), 0);
    // The panel lists the 48 slots of the bank and the i-series devices.
    ASSERT_NE(StylePanel(), nullptr);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->count(), 48);
    EXPECT_TRUE(StylePanel()->CmbStyleSelect->isVisible());
    EXPECT_EQ(StylePanel()->CmbModel->count(), 2);
    EXPECT_EQ(StylePanel()->LbUserStyleNr->text(), QStringLiteral("User Style 01"));

    // The third slot is chosen, and a Yamaha style converted into it.
    StylePanel()->CmbStyleSelect->setCurrentIndex(2);
    StylePanel()->CmbStyleSelectClick();
    EXPECT_EQ(SelectedStyleIndex, 2);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    ClickAsUser(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ClickAsUser(converter->btConvert);
    std::vector<int> converted;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
    ASSERT_FALSE(converted.empty()) << "the conversion left the slot empty";
    EXPECT_TRUE(KorgSlotModified);
    // The slot list names the converted style at once, not only after the bank is saved.
    const std::string convertedName = TrimBlanks(StyleName);
    ASSERT_FALSE(convertedName.empty());
    EXPECT_EQ(StylePanel()->CmbStyleSelect->itemText(2).toStdString(), "03 " + StyleName);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), 2);

    // Saved with the converter's Save button: the i30 bank goes into its set folder.
    const std::string chosen = Home().Path() + "/ROAD.STY";
    const std::string bank = Home().Path() + "/ROAD.SET/ROAD.STY";
    AnswerFileDialog(chosen);
    ClickAsUser(converter->btSave);
    ASSERT_TRUE(std::filesystem::exists(bank));
    EXPECT_FALSE(KorgSlotModified);
    ClickAsUser(converter->btExit);
    Settle();

    // Another destination, the i30 again (its empty bank), then File > Load of the bank.
    Choose(3, ConfigKeyOf(33));
    Choose(3, i30);
    ASSERT_EQ(DestinationModel, 12);
    for (int p : converted) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;
    AnswerFileDialog(bank);
    const std::size_t requests = Fake().dialogs.fileRequests.size();
    Choose(0, "lod_kn");
    // The load dialog opens in the set folder the bank was saved into.
    ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
    std::string opened = Fake().dialogs.fileRequests.back().initialFolder;
    while (opened.size() > 1 && opened.back() == '/') opened.pop_back();
    EXPECT_EQ(opened, Home().Path() + "/ROAD.SET");
    // The empty bank had the first slot selected: the loaded bank shows it, the converted
    // style stands in the third line.
    EXPECT_EQ(SelectedStyleIndex, 0);
    for (int p : converted) EXPECT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
    EXPECT_NE(StylePanel()->CmbStyleSelect->itemText(2).toStdString().find(TrimBlanks(BankStyleNames[2])), std::string::npos);
    EXPECT_FALSE(TrimBlanks(BankStyleNames[2]).empty());
    StylePanel()->CmbStyleSelect->setCurrentIndex(2);
    StylePanel()->CmbStyleSelectClick();
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
    EXPECT_EQ(StylePanel()->LbUserStyleNr->text(), QStringLiteral("User Style 03"));
    // Away to an empty slot and back: nothing was edited, the slot reads as it was saved.
    StylePanel()->CmbStyleSelect->setCurrentIndex(0);
    StylePanel()->CmbStyleSelectClick();
    for (int p : converted) EXPECT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p)));
    StylePanel()->CmbStyleSelect->setCurrentIndex(2);
    StylePanel()->CmbStyleSelectClick();
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p)));

    // A Yamaha destination; the bank as the Korg source lists its slots, and its third
    // style is imported by its number and converted.
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("i30");
    AnswerFileDialog(bank);
    ClickAsUser(converter->btSourceFormat[2]);
    ASSERT_EQ(SourceModel, 12);
    ASSERT_EQ(converter->CmbSrcBank->count(), 48);
    EXPECT_TRUE(converter->CmbSrcBank->isVisible());
    converter->CmbSrcBank->setCurrentIndex(2);
    converter->CmbSrcBankClick();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_EQ(KorgImportedStyleIndex, 2);
    bool anyNotes = false;
    for (int p = 0; p < SourcePartCount; ++p) anyNotes = anyNotes || ImpPartHasData(static_cast<std::uint8_t>(p));
    EXPECT_TRUE(anyNotes);
    ClickAsUser(converter->btConvert);
    bool converts = false;
    for (int p = 0; p < DestinationPartCount; ++p) converts = converts || StylePartHasData(static_cast<std::uint8_t>(p));
    EXPECT_TRUE(converts);
    EXPECT_EQ(EndCalls(), 0);
}

// A slot whose record cannot be read leaves the selection on the slot the user came from.
TEST_F(KorgInTheProgram, ASlotThatCannotBeReadIsNotSelected) {
    Start();
    Choose(3, ConfigKeyOf(12));
    ASSERT_EQ(DestinationModel, 12);
    std::vector<std::uint8_t> damaged = EmptyKorgRecord(12, "BAD");
    const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 0));
    for (std::size_t at = entry; at <= 8 + kKorgSizeAt; at += 2) {
        const std::size_t value = damaged.size() + (at == entry ? 0 : 4);
        damaged[at] = static_cast<std::uint8_t>(value & 0xFF);
        damaged[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    damaged.insert(damaged.end(), {0x00, 0x60, 0x00, 0x13});   // a bar, and no end
    SaveBuffer = damaged;
    ASSERT_GT(SaveMemoryToFile(KorgSlotPath(4), static_cast<std::int32_t>(damaged.size())), 0);
    StylePanel()->CmbStyleSelect->setCurrentIndex(4);
    StylePanel()->CmbStyleSelectClick();
    EXPECT_EQ(SelectedStyleIndex, 0);
    EXPECT_EQ(StylePanel()->CmbStyleSelect->currentIndex(), 0);
    EXPECT_EQ(StylePanel()->LbUserStyleNr->text(), QStringLiteral("User Style 01"));
}

// An empty slot chosen after a style of another tempo shows the tempo of its own record (the
// empty record's 120, or what its tempo byte says), and 120 where the record is too short to
// hold one: never the tempo of the style shown before.
TEST_F(KorgInTheProgram, AnEmptySlotShowsItsOwnTempoNotTheOneShownBefore) {
    Start();
    Choose(3, ConfigKeyOf(12));
    ASSERT_EQ(DestinationModel, 12);
    const auto writeSlot = [](int slot, const std::vector<std::uint8_t>& record) {
        SaveBuffer = record;
        ASSERT_EQ(SaveMemoryToFile(KorgSlotPath(slot), static_cast<std::int32_t>(record.size())),
                  static_cast<std::int32_t>(record.size()));
    };
    std::vector<std::uint8_t> fast = EmptyKorgRecord(12, "FAST");
    fast[8 + kKorgTempoAt] = 160 - 30;
    writeSlot(2, fast);
    std::vector<std::uint8_t> slower(kKorgEmptyI30Record, ' ');
    slower[8 + kKorgTempoAt] = 100 - 30;
    writeSlot(6, slower);
    writeSlot(7, std::vector<std::uint8_t>(12, ' '));
    const auto choose = [](int slot) {
        StylePanel()->CmbStyleSelect->setCurrentIndex(slot);
        StylePanel()->CmbStyleSelectClick();
        ASSERT_EQ(SelectedStyleIndex, slot);
    };
    const struct {
        int slot;
        const char* tempo;
    } cases[] = {{5, "120"}, {6, "100"}, {7, "120"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot + 1));
        choose(2);
        EXPECT_EQ(StylePanel()->Tempo->text().toStdString(), "160");
        choose(c.slot);
        EXPECT_EQ(StylePanel()->Tempo->text().toStdString(), c.tempo);
        EXPECT_EQ(DestinationTempo, std::stoi(c.tempo));
    }
}

// Files that are no i30 bank, taken as the source or loaded as the bank: each ends in one
// readable message that says so, and the source stays without a style, the bank as it was.
TEST_F(KorgInTheProgram, FilesThatAreNoBankAreRefusedAsTheSourceWithAMessage) {
    Start();
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    SaveBuffer = EmptyKorgRecord(12, "CUT");
    const std::vector<std::uint8_t> record = SaveBuffer;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"EMPTY.STY", {}},
        {"TEXT.STY", {'a', ' ', 't', 'e', 'x', 't', '\n'}},
        {"CUT.STY", std::vector<std::uint8_t>(record.begin(), record.begin() + 40)},
    };
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Home().Path() + "/" + c.name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        ASSERT_EQ(std::filesystem::file_size(path), c.bytes.size());
        const std::size_t shown = Fake().dialogs.messages.size();
        AnswerPopupMenu("i30");
        AnswerFileDialog(path);
        ClickAsUser(converter->btSourceFormat[2]);
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
        const std::string text = Fake().dialogs.messages.back().text;
        // An empty file is called empty; the others are not of the chosen model.
        const bool empty = c.bytes.empty();
        EXPECT_NE(text.find(empty ? "empty" : "not of the chosen model"), std::string::npos) << text;
        EXPECT_EQ(text.find('&'), std::string::npos) << text;
    }
    ClickAsUser(converter->btExit);
    Settle();

    // The same files loaded with File > Load into an i30 destination.
    Choose(3, ConfigKeyOf(12));
    ASSERT_EQ(DestinationModel, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t shown = Fake().dialogs.messages.size();
        AnswerFileDialog(Home().Path() + "/" + c.name);
        Choose(0, "lod_kn");
        ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
        const std::string text = Fake().dialogs.messages.back().text;
        EXPECT_NE(text.find(c.bytes.empty() ? "empty" : "not of the chosen model"), std::string::npos) << text;
        EXPECT_EQ(DestinationModel, 12);
        EXPECT_EQ(StylePanel()->CmbStyleSelect->count(), 48);
    }
    EXPECT_EQ(EndCalls(), 0);
}

// What the i30 destination's windows say to a user: File > Load asks for the bank that
// becomes the destination, the slot list shows a 16-character name whole, a save says what
// was written, Memory Info speaks of the bank.
TEST_F(KorgInTheProgram, TheBanksWindowsSayWhatTheyDoWithTheBank) {
    Start();
    Choose(3, ConfigKeyOf(12));
    ASSERT_EQ(DestinationModel, 12);

    const std::size_t requests = Fake().dialogs.fileRequests.size();
    Choose(0, "lod_kn");   // cancelled
    ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
    const std::string title = Fake().dialogs.fileRequests.back().title;
    EXPECT_NE(title.find("i30 user style bank as the destination"), std::string::npos) << title;
    EXPECT_EQ(title.find("source"), std::string::npos) << title;

    // A name of 16 wide characters, as a conversion into the slot gives it.
    QComboBox* slotList = StylePanel()->CmbStyleSelect;
    BankStyleNames[5] = "WWWWWWWWWWWWWWWW";
    ASSERT_TRUE(KorgHooks.SetSlotEntry);
    KorgHooks.SetSlotEntry(5, KorgSlotListEntry(5));
    slotList->setCurrentIndex(5);
    StylePanel()->CmbStyleSelectClick();
    Settle();
    const QString line = slotList->itemText(5);
    ASSERT_EQ(line, QStringLiteral("06 WWWWWWWWWWWWWWWW"));
    const int advance = QFontMetrics(slotList->font()).horizontalAdvance(line);
    ASSERT_NE(slotList->lineEdit(), nullptr);
    EXPECT_GE(slotList->lineEdit()->width(), advance + 4) << "the slot line is cut";
    EXPECT_GE(slotList->view()->minimumWidth(), advance);
    EXPECT_LE(slotList->geometry().right(), StylePanel()->width());

    // A style in the slot, saved with File > Save: the user is told where the bank went.
    korgtest::PutTrack(0, 0, 2, {{0, 0x90, 40, 100, 96}});
    KorgSlotModified = true;
    const std::string bank = Home().Path() + "/TOLD.SET/TOLD.STY";
    const std::size_t shown = Fake().dialogs.messages.size();
    AnswerFileDialog(Home().Path() + "/TOLD.STY");
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(bank));
    ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
    const std::string told = Fake().dialogs.messages.back().text;
    EXPECT_NE(told.find(bank), std::string::npos) << told;
    EXPECT_NE(told.find("1 style"), std::string::npos) << told;

    const std::size_t before = Fake().dialogs.messages.size();
    Choose(MenuItem(2, "mem_info") != nullptr ? 2 : 1, "mem_info");
    ASSERT_EQ(Fake().dialogs.messages.size(), before + 1);
    const std::string info = Fake().dialogs.messages.back().text;
    EXPECT_EQ(info.rfind("Memory used by user style bank < TOLD >", 0), 0u) << info;
    EXPECT_NE(info.find("Styles 5-8: 1 style"), std::string::npos) << info;
    EXPECT_EQ(EndCalls(), 0);
}

// A normal quit, from the File menu or by closing the main window, leaves nothing of the bank's
// work in the temporary folder: the folder the i-series bank made for its slot files goes with
// them. A file the user put there stays, and with it the folder.
TEST_F(KorgInTheProgram, QuittingRemovesTheWorkFolderTheBankMade) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::uint8_t model;
        bool fromTheMenu;
        bool userFile;
    } cases[] = {
        {"i3 bank, File > Quit", 11, true, false},
        {"i30 bank, main window closed", 12, false, false},
        {"i30 bank and a file of the user's", 12, true, true},
    };
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (started) Restart();
        else Start();
        started = true;
        Choose(3, ConfigKeyOf(c.model));
        ASSERT_EQ(DestinationModel, c.model);
        const std::string work = KorgWorkFolderPath;
        ASSERT_FALSE(work.empty());
        ASSERT_TRUE(fs::exists(KorgSlotPath(0)));
        // The bank saved under a name of the user's, and loaded back.
        const std::string bank = Home().Path() + "/QUIT" + std::to_string(&c - cases) + ".STY";
        AnswerFileDialog(bank);
        Choose(0, "sav_kn");
        const std::string saved = CurrentFileName;
        ASSERT_EQ(saved.rfind(Home().Path() + "/", 0), 0u) << saved;
        ASSERT_TRUE(fs::exists(saved)) << saved;
        AnswerFileDialog(saved);
        Choose(0, "lod_kn");
        ASSERT_TRUE(fs::exists(KorgSlotPath(0)));
        const std::string mine = work + "/notes.txt";
        if (c.userFile) std::ofstream(mine) << "mine";

        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Yes, quit
        const int ended = EndCalls();
        if (c.fromTheMenu) Choose(0, "quit");
        else Window().close();
        Settle();
        ASSERT_EQ(EndCalls(), ended + 1);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_TRUE(fs::exists(saved));
        if (!c.userFile) {
            EXPECT_FALSE(fs::exists(work)) << work;
            continue;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
        fs::remove(mine);
        EXPECT_TRUE(RemoveOwnKorgWorkFolder(work));
    }
}

}  // namespace
}  // namespace qv::testing
