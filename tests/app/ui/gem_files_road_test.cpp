// GEM files as a new user meets them in the running program: at first the WK file selector
// opens in the home folder, not in the program's own folder, to save a bank and to load one;
// an empty file chosen as a GEM source or loaded as a WK style is refused with the message
// that it is empty.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/fake_platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "state/program_state.h"
#include "makers/gem/ui/gem_road_support.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class GemFilesRoad : public GemRoad {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", Home().Path().c_str(), 1);
    }
    void TearDown() override {
        if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
        else unsetenv("HOME");
        AssembledProgram::TearDown();
    }
    // Waits for the WK file selector, notes the folder it opened in and then either picks a
    // position of the block ROCK.ALL under the home folder or cancels.
    void AnswerSelector(int line) { AnswerSelectorTries(line, 100); }
    void AnswerSelectorTries(int line, int tries) {
        QTimer::singleShot(20, [this, line, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) AnswerSelectorTries(line, tries - 1);
                return;
            }
            openedIn_ = form->WkFolder->text().toStdString();
            if (line < 0) {
                QTest::mouseClick(form->btCancel, Qt::LeftButton);
                return;
            }
            form->MakeBlockList(Home().Path());
            form->SelectBlock("ROCK.ALL");
            form->ctlStyleList->setCurrentRow(line);
            QTest::mouseClick(form->btOkay, Qt::LeftButton);
        });
    }
    std::size_t EmptyFileMessages(std::size_t from) const {
        std::size_t n = 0;
        const auto& messages = Fake().dialogs.messages;
        for (std::size_t i = from; i < messages.size(); ++i)
            n += messages[i].text.find("empty") != std::string::npos;
        return n;
    }

    std::optional<std::string> oldHome_;
    std::string openedIn_;
};

TEST_F(GemFilesRoad, AtFirstTheWkFileSelectorOpensInTheHomeFolder) {
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    ASSERT_FALSE(AppPath.empty());
    AnswerSelector(-1);
    Choose(0, "sav_kn");
    EXPECT_EQ(openedIn_, Home().Path()) << "the program folder is " << AppPath;
    AnswerSelector(-1);
    Choose(0, "lod_kn");
    EXPECT_EQ(openedIn_, Home().Path());

    // Once a bank is saved, the next save opens where it went.
    std::filesystem::create_directories(Home().File("ROCK.ALL"));
    AnswerSelector(3);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(Home().File("ROCK.ALL/PSTYLES.002/BANK.003/BANK.BNK")));
    AnswerSelector(-1);
    Choose(0, "sav_kn");
    EXPECT_EQ(openedIn_, Home().Path());
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(GemFilesRoad, AnEmptyGemFileIsRefusedAsEmpty) {
    Start();
    Choose(3, "select_sff");
    // A bank the selector lists by its header, whose BANK.BNK is empty.
    Choose(3, "select_wk4");
    gemtest::PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 24}});
    StyleSlotNames.assign(1, "HOLLOW");
    ASSERT_TRUE(SaveGemStyleTo(Home().File("ROCK.ALL/PSTYLES.002/BANK.001")));
    std::ofstream(Home().File("ROCK.ALL/PSTYLES.002/BANK.001/BANK.BNK"), std::ios::trunc);
    std::ofstream(Home().File("EMPTY.ALL"));
    std::ofstream(Home().File("EMPTY.U01"));

    // As the converter's source: WS, WK2/3 and WK4 (through the selector).
    Choose(3, "select_sff");
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    struct Case {
        const char* menu;
        std::string file;   // empty: the selector answers
    };
    for (const Case& c : {Case{"WS2/WS400", Home().File("EMPTY.ALL")}, Case{"WK2/3", Home().File("EMPTY.U01")},
                          Case{"WK4", std::string()}}) {
        SCOPED_TRACE(c.menu);
        const std::size_t before = Fake().dialogs.messages.size();
        if (c.file.empty()) AnswerSelector(1);
        else AnswerFileDialog(c.file);
        AnswerPopupMenu(c.menu);
        QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
        Settle();
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
        EXPECT_EQ(EmptyFileMessages(before), 1u);
        EXPECT_EQ(Fake().dialogs.messages.size(), before + 1);
    }
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    // As the style in memory: File > Load of an empty WK2/3 file.
    Choose(3, "select_wk2");
    const std::size_t before = Fake().dialogs.messages.size();
    AnswerFileDialog(Home().File("EMPTY.U01"));
    Choose(0, "lod_kn");
    EXPECT_EQ(EmptyFileMessages(before), 1u);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
