// The Technics KN2000 as the destination, as a new user takes the road in the assembled
// program with the desktop's own file dialogs: a converted Yamaha style saved with the
// converter's Save button under the name the dialog proposes, a name of the user's own told
// before the set is written, and File > Load opening where the sets are, after a restart too,
// with file types that can be read whole.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "common/fake_platform.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/ui/qt_dialog_host.h"
#include "common/strings.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/technics/technics.h"
#include "platform/windows1252.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

// The desktop's file dialog as in the running program; each dialog, once it is up, is handed
// to the next of the user's steps (which presses a button), or cancelled when none is left.
class DesktopFileDialogs : public DialogHost {
public:
    using Step = std::function<void(QFileDialog&)>;
    std::deque<Step> steps;
    std::vector<QString> folders;   // the folder each dialog showed when it opened

    DesktopFileDialogs() {
        Platform own;
        own.dialogs = this;
        InstallPlatform(own);
    }
    ~DesktopFileDialogs() override {
        Platform fake;
        fake.dialogs = &Fake().dialogs;
        InstallPlatform(fake);
    }
    MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) override { return Fake().dialogs.ShowMessageBox(view); }
    PopupAnswer ShowPopupList(const PopupView& view) override { return Fake().dialogs.ShowPopupList(view); }
    std::optional<std::string> ShowInputBox(const std::string& caption, const std::string& text) override {
        return Fake().dialogs.ShowInputBox(caption, text);
    }
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
        Fake().dialogs.fileRequests.push_back(request);
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            folders.push_back(dialog->directory().absolutePath());
            if (steps.empty()) {
                dialog->reject();
                return;
            }
            const Step step = steps.front();
            steps.pop_front();
            step(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        return real_.ShowFileDialog(request);
    }

    // The user's steps: a file chosen by its path; the proposed name kept (it is recorded);
    // a name typed over the proposed one.
    static Step Choose(const std::string& path) {
        return [path](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(dialog).accept();   // as the Save or Open button does
        };
    }
    Step KeepProposedName() {
        return [this](QFileDialog& dialog) {
            if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) proposed = edit->text();
            static_cast<QDialog&>(dialog).accept();   // as the Save or Open button does
        };
    }
    static Step Type(const std::string& folder, const QString& name) {
        return [folder, name](QFileDialog& dialog) {
            dialog.setDirectory(QString::fromStdString(folder));
            if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(name);
            static_cast<QDialog&>(dialog).accept();   // as the Save or Open button does
        };
    }
    QString proposed;

private:
    QtDialogHost real_;
};

class KnSaveLoadRoad : public AssembledProgram {
protected:
    // A real Yamaha style converted into the KN2000 with the converter's buttons.
    void ConvertYamahaStyle(DesktopFileDialogs& dialogs, F_StyleConverter& converter, const std::string& style) {
        AnswerPopupMenu("2 Variations");
        dialogs.steps.push_back(DesktopFileDialogs::Choose(style));
        ClickAsUser(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ClickAsUser(converter.btConvert);
    }
    static std::set<std::string> FilesIn(const std::string& folder) {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) names.insert(it->path().filename().string());
        return names;
    }
    static std::size_t BoxesWith(const std::string& text) {
        std::size_t n = 0;
        for (const MessageBoxView& box : Fake().dialogs.messages) n += box.text.find(text) != std::string::npos;
        return n;
    }
};

// The file dialog proposes the name the set is written under: the user who keeps it gets
// exactly those files, and no word about another name.
TEST_F(KnSaveLoadRoad, TheSaveDialogProposesTheNameTheSetIsWrittenUnder) {
    const auto eightBeat = TestData("yamaha/8Beat.T160.STY");
    const auto rock = TestData("yamaha/StandardRock.STY");
    if (!eightBeat || !rock) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Choose(3, "select_kn2000");
    ASSERT_EQ(DestinationModel, kKn2000);
    DesktopFileDialogs dialogs;
    F_StyleConverter& converter = OpenConverter();
    const std::string folder = UserSaveFolder(kKn2000);

    std::set<std::string> before;
    for (const std::string& style : {*eightBeat, *rock}) {
        ConvertYamahaStyle(dialogs, converter, style);
        Fake().dialogs.messages.clear();
        dialogs.steps.push_back(dialogs.KeepProposedName());
        ClickAsUser(converter.btSave);
        const std::string name = dialogs.proposed.toStdString();
        ASSERT_EQ(name.size(), 8u) << name;
        EXPECT_TRUE(name[0] >= '0' && name[0] <= '2' && name[1] >= '0' && name[1] <= '9') << name;
        std::set<std::string> written;
        for (const std::string& file : FilesIn(folder))
            if (!before.count(file)) written.insert(file);
        const std::set<std::string> expected = {name + ".CMP", name + ".LSW", name + ".TM", name + ".SQF", name + ".SEQ"};
        EXPECT_EQ(written, expected) << "proposed " << name;
        EXPECT_EQ(BoxesWith("8 characters"), 0u) << "the name kept needs no word";
        before = FilesIn(folder);
    }
    EXPECT_EQ(before.size(), 10u);
}

// A name of the user's own that the set takes in another form: the files are named before
// anything is written, and Cancel writes none.
TEST_F(KnSaveLoadRoad, ANameOfTheUsersOwnIsToldWithTheFilesBeforeTheWrite) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Choose(3, "select_kn2000");
    DesktopFileDialogs dialogs;
    F_StyleConverter& converter = OpenConverter();
    ConvertYamahaStyle(dialogs, converter, *style);
    const std::string folder = Home().Path() + "/my sets";
    fs::create_directories(folder);

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // Cancel
    dialogs.steps.push_back(DesktopFileDialogs::Type(folder, QStringLiteral("Road")));
    ClickAsUser(converter.btSave);
    ASSERT_EQ(BoxesWith("01ROAD__.CMP, .LSW, .TM, .SQF, .SEQ"), 1u);
    EXPECT_EQ(BoxesWith(folder), 1u);
    EXPECT_TRUE(FilesIn(folder).empty());

    Fake().dialogs.messages.clear();
    dialogs.steps.push_back(DesktopFileDialogs::Type(folder, QStringLiteral("Road")));
    ClickAsUser(converter.btSave);   // OK, the default
    EXPECT_EQ(BoxesWith("01ROAD__.CMP, .LSW, .TM, .SQF, .SEQ"), 1u);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"01ROAD__.CMP", "01ROAD__.LSW", "01ROAD__.TM", "01ROAD__.SQF", "01ROAD__.SEQ"}));
}

// File > Load opens where the model's sets were saved, also after a restart; once a set was
// loaded from a folder, there; its file types are read whole and the dialog says which file
// of a set to choose.
TEST_F(KnSaveLoadRoad, FileLoadOpensInTheFolderOfTheSetsAndNamesTheFileToChoose) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Choose(3, "select_kn2000");
    auto dialogs = std::make_unique<DesktopFileDialogs>();
    F_StyleConverter& converter = OpenConverter();
    ConvertYamahaStyle(*dialogs, converter, *style);
    dialogs->steps.push_back(dialogs->KeepProposedName());
    ClickAsUser(converter.btSave);
    const std::string saveFolder = UserSaveFolder(kKn2000);
    ASSERT_FALSE(FilesIn(saveFolder).empty());
    ClickAsUser(converter.btExit);

    const auto loadOpensIn = [&](const std::string& expected) {
        dialogs->folders.clear();
        bool looked = false;
        dialogs->steps.push_back([&looked](QFileDialog& dialog) {
            looked = true;
            // Every file type can be read whole in its box.
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            for (int i = 0; i < types->count(); ++i)
                EXPECT_LE(types->fontMetrics().horizontalAdvance(types->itemText(i)) + 30, types->width())
                    << types->itemText(i).toStdString() << " in " << types->width() << " pixels";
            // The dialog says which file of a set to choose.
            auto* hint = dialog.findChild<QLabel*>(QStringLiteral("fileHintLabel"));
            ASSERT_NE(hint, nullptr);
            EXPECT_TRUE(hint->isVisible());
            EXPECT_TRUE(hint->text().contains(QStringLiteral(".CMP"))) << hint->text().toStdString();
            EXPECT_EQ(hint->text(), FromWindows1252(ProgramTexts[247]));
        });
        Choose(0, "lod_kn");
        EXPECT_TRUE(looked);
        ASSERT_EQ(dialogs->folders.size(), 1u);
        EXPECT_EQ(dialogs->folders.front().toStdString(), fs::path(expected).lexically_normal().string());
    };
    loadOpensIn(saveFolder);

    dialogs.reset();
    Restart();
    ASSERT_EQ(DestinationModel, kKn2000);
    dialogs = std::make_unique<DesktopFileDialogs>();
    loadOpensIn(saveFolder);

    // A set loaded from another folder: the next load, also after a restart, opens there.
    const std::string other = Home().Path() + "/from the keyboard";
    fs::create_directories(other);
    for (const std::string& file : FilesIn(saveFolder)) fs::copy_file(saveFolder + "/" + file, other + "/" + file);
    std::string composer;
    for (const std::string& file : FilesIn(other))
        if (file.size() > 4 && file.substr(file.size() - 4) == ".CMP") composer = other + "/" + file;
    ASSERT_FALSE(composer.empty());
    dialogs->steps.push_back(DesktopFileDialogs::Choose(composer));
    Choose(0, "lod_kn");
    ASSERT_EQ(GetFolder(LastLoadedFile), other) << "the set was not loaded";
    loadOpensIn(other);
    dialogs.reset();
    Restart();
    dialogs = std::make_unique<DesktopFileDialogs>();
    loadOpensIn(other);
}

}  // namespace
}  // namespace qv::testing
