// The song-to-style window's status line shows the status texts of its page while the
// program works (loading a song, finding its parts), and only those of its page; a window
// closed and opened again leaves no listener behind.
#include "support/ui/assembled_program.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "frame/ui/module_bar.h"
#include "platform/install_qt_platform.h"
#include "platform/qt_feedback.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"
#include "../sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

class SongToStyleStatusLine : public AssembledProgram {
protected:
    void TearDown() override {
        if (watcher_ != 0)
            if (QtFeedback* feedback = InstalledQtFeedback()) feedback->RemoveStatusListener(watcher_);
        AssembledProgram::TearDown();
    }
    F_SongtoStyleConverter& Open() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        EXPECT_EQ(CurrentPage, 3);
        return *window;
    }
    std::string WriteSong(const std::string& name) {
        const std::string path = Home().Path() + "/" + name;
        const auto bytes = SmfImage(KnownChordSong(), "Status Song", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Notes every status text of the song-to-style page with what the window's status line
    // showed right after it was posted (the window's own listener runs first).
    void WatchStatusLine(F_SongtoStyleConverter& window) {
        QtFeedback* feedback = InstalledQtFeedback();
        ASSERT_NE(feedback, nullptr);
        QPointer<QLabel> label = window.StatusInfo;
        watcher_ = feedback->AddStatusListener(3, [this, label](int, const std::string& caption) {
            seen_.emplace_back(caption, label ? label->text().toStdString() : std::string("<no label>"));
        });
    }

    int watcher_ = 0;
    std::vector<std::pair<std::string, std::string>> seen_;   // status text, status line
};

TEST_F(SongToStyleStatusLine, LoadingASongShowsEachStatusTextOfThePage) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    // Opened, closed with its Exit button and opened again: only the new window listens.
    QPointer<F_SongtoStyleConverter> first = &Open();
    QTest::mouseClick(first->btExit, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(first.isNull()) << "the closed window still exists";
    F_SongtoStyleConverter& window = Open();
    WatchStatusLine(window);

    AnswerFileDialog(WriteSong("STATUS.MID"));
    QTest::mouseClick(window.btLoad, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StsSongLoaded);

    // The song's name while it loads, and one text per part while its music is found.
    bool told = false;
    int parts = 0;
    for (const auto& [caption, shown] : seen_) {
        EXPECT_EQ(shown, caption);
        told = told || caption.find("STATUS.MID") != std::string::npos;
        parts += caption.find(" '") != std::string::npos;
    }
    EXPECT_TRUE(told) << "the loading text never reached the status line";
    EXPECT_GE(parts, 2);

    // Status texts of another page leave the window's status line as it is.
    window.StatusInfo->setText(QStringLiteral("kept"));
    InstalledQtFeedback()->StatusChanged(2, "  converter page");
    InstalledQtFeedback()->StatusChanged(1, "  main page");
    EXPECT_EQ(window.StatusInfo->text(), QStringLiteral("kept"));
    InstalledQtFeedback()->StatusChanged(3, "  song-to-style page");
    EXPECT_EQ(window.StatusInfo->text(), QStringLiteral("  song-to-style page"));
}

}  // namespace
}  // namespace qv::testing
