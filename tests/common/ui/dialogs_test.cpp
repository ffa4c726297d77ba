// The message box, popup list and input box as real windows on the offscreen platform.
// frame_state.h names a parameter "slots", which Qt defines as a macro: include it first.
#include "frame/frame_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "common/fake_platform.h"
#include "common/input_box.h"
#include "common/message_box.h"
#include "common/popup.h"
#include "common/ui/f_input.h"
#include "common/ui/f_msgboxx.h"
#include "common/ui/f_popup.h"
#include "common/ui/qt_dialog_host.h"
#include "platform/qt_feedback.h"

namespace qv {
namespace {

// Runs the action on the modal window once it is open. A failed check inside the action
// closes the window, so the test ends instead of waiting for a user.
void WhenModalOpens(std::function<void(QWidget*)> action) {
    // A timer of 0 fires only when an event loop runs. The helper is therefore called before the
    // dialog is shown: showing it blocks the test in the dialog's own loop, and the action runs
    // there.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed ASSERT leaves only this lambda, not the test around it; the same holds for the
        // actions passed in.
        ASSERT_NE(modal, nullptr);
        action(modal);
        // HasFailure looks at the whole test, so a check that failed before the dialog opened
        // closes it too. An action that already closed the window has nothing left to do here.
        if (::testing::Test::HasFailure() && modal->isVisible())
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
    });
}

// The core with the real dialog host and the fake's feedback (text widths, beeps).
struct RealDialogs {
    RealDialogs() {
        ResetFrameState();
        ResetFakePlatform();
        ResetMessageBoxState();
        ResetPopupState();
        Platform platform;
        platform.dialogs = &host;
        // Installed after the resets, so that the real host is the one in force when the test body
        // starts.
        InstallPlatform(platform);
    }
    // The destructor's body runs before the members are destroyed, so the platform is switched
    // back to the fake while the host still exists.
    ~RealDialogs() { InstallFakePlatform(); }
    QtDialogHost host;
};

TEST(F_MsgBoxX, ShowsTheLayoutAndReportsTheClickedButton) {
    const MessageBoxLayout layout =
        LayoutMessageBox(48, "Delete the file?", 2, 4, "", true, "English",
                         [](const std::string& s) { return static_cast<int>(s.size()) * 7; });
    // The layout is worked out without a window, at a fixed 7 pixels a character, and the box only
    // draws it; the expected positions thus do not depend on the fonts installed.
    F_MsgBoxX box(layout.view);
    box.show();
    // The focus and visibility checks below need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("QuintVrd"));
    EXPECT_TRUE(box.Opt1[0]->isVisible());
    EXPECT_TRUE(box.Opt1[1]->isVisible());
    EXPECT_FALSE(box.Opt1[2]->isVisible());
    EXPECT_EQ(box.Opt1[0]->text(), QStringLiteral("Yes"));
    EXPECT_EQ(box.Opt1[1]->text(), QStringLiteral("No"));
    EXPECT_TRUE(box.Opt1[1]->font().bold());
    EXPECT_FALSE(box.Opt1[0]->font().bold());
    EXPECT_TRUE(box.Opt1[1]->hasFocus());
    EXPECT_TRUE(box.Image1[2]->isVisible());
    EXPECT_FALSE(box.Image1[0]->isVisible());
    EXPECT_EQ(box.MsgLabel->text(), QStringLiteral("Delete the file?"));
    // The layout counts in units of 15 to a pixel: a left edge of 1500 would put the button at
    // pixel 100.
    EXPECT_EQ(box.Opt1[0]->geometry().left(), layout.view.buttons[0].rect.left / 15);
    EXPECT_EQ(box.Opt1[1]->geometry().top(), layout.view.buttons[1].rect.top / 15);
    EXPECT_TRUE(box.ctlDontShowMessageAgain->isVisible());
    // Ticked before the click, because the click closes the box and fixes the answer.
    box.ctlDontShowMessageAgain->setChecked(true);

    QTest::keyClick(&box, Qt::Key_Escape);   // no cancel button: Escape does nothing
    EXPECT_TRUE(box.isVisible());
    QTest::mouseClick(box.Opt1[0], Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    // Answer gives the button's index, counted from 0, and stays readable after the window has
    // closed. Turning the index into a result code is left to ShowMessage.
    EXPECT_EQ(box.Answer().button, 0);
    EXPECT_TRUE(box.Answer().checkBoxTicked);
}

// The box is sized by the program's own text measure; every line of the message fits in it
// as the label wraps it.
TEST(F_MsgBoxX, EveryLineOfTheMessageFitsTheBox) {
    // The program's real text measure, unlike the fixed width of the test above: the point here is
    // that its line breaks agree with those of the label.
    QtFeedback feedback;
    for (const char* text : {"Technics KN5000:|saving KN files is not available yet.",
                             "The file is not of the chosen model. It was recognised as:|Unknown file format",
                             "Technics KN2000/ 1200:|KN composer files cannot be read into another maker yet."}) {
        SCOPED_TRACE(text);
        const MessageBoxLayout layout = LayoutMessageBox(
            48, text, 1, MessageArg(), "", false, "English",
            [&feedback](const std::string& s) { return feedback.TextWidthPixels(s, TextFont::MessageBox); });
        F_MsgBoxX box(layout.view);
        // heightForWidth is the height the label needs once it has wrapped the text at its present
        // width. One more line than the layout reckoned with would make it larger than the label.
        EXPECT_LE(box.MsgLabel->heightForWidth(box.MsgLabel->width()), box.MsgLabel->height());
    }
}

TEST(F_MsgBoxX, ShowMessageThroughTheRealHostReturnsTheResultCode) {
    RealDialogs dialogs;
    // Set after the fixture is built, so that its resets cannot undo the choice.
    LanguageName = "Deutsch";
    WhenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<F_MsgBoxX*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Opt1[1]->text(), QStringLiteral("Nein"));
        QTest::keyClick(box->Opt1[1], Qt::Key_Space);
    });
    // The second button has index 1 in the box, but ShowMessage returns the code for No, 7.
    EXPECT_EQ(ShowMessage(0, "Weiter?", 0, 36, "Frage"), 7);
    EXPECT_EQ(Fake().feedback.beeps, 1);
}

TEST(F_MsgBoxX, EnterClicksTheDefaultButton) {
    RealDialogs dialogs;
    // The key goes to whichever widget has the focus, not to a named button, so the test also
    // shows that the default button received the focus.
    WhenModalOpens([](QWidget* modal) { QTest::keyClick(modal->focusWidget(), Qt::Key_Return); });
    EXPECT_EQ(ShowMessage(0, "Retry?", 2, 5, "Disk"), 2);   // Retry|Cancel, Cancel is the default
}

TEST(F_Popup, PreselectedListAcceptsOneClick) {
    ResetFrameState();
    // The popup is built directly here, without the platform; these globals must be set before
    // BuildPopupView is called.
    SourceModel = 39;
    StyleName = "Part";
    SourcePartCount = 8;
    const PopupTextMeasure measure{[](const std::string& s) { return static_cast<int>(s.size()) * 7; },
                                   [](const std::string&) { return 13; }};
    const PopupView view = BuildPopupView("Style Parts", 300, 300, 3, {}, measure);
    F_Popup popup(view);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Style Parts"));
    // 8 parts give 9 lines, one more than the part count. The check must stop the test, since the
    // lines below use item 8.
    ASSERT_EQ(popup.List1->count(), 9);
    EXPECT_EQ(popup.List1->currentRow(), 3);
    // Every entry is visible in one column.
    EXPECT_EQ(popup.List1->visualItemRect(popup.List1->item(8)).left(),
              popup.List1->visualItemRect(popup.List1->item(0)).left());
    const QRect third = popup.List1->visualItemRect(popup.List1->item(2));
    QTest::mouseClick(popup.List1->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(popup.Answer().accepted);
    EXPECT_EQ(popup.Answer().selected, 2);
    EXPECT_EQ(PopupCloseResult(PopupMode::Parts, popup.Answer(), view.entries), 2);
}

// A list of plain choices (the language list) takes the first click, and shows its whole
// caption.
TEST(F_Popup, AOneClickListTakesTheFirstClick) {
    PopupView view;
    view.caption = "Choose a language - Sprache w\xE4hlen";
    view.entries = {PopupEntry{"-", 0}, PopupEntry{"English", 1}, PopupEntry{"Deutsch", 2}};
    view.rows = 3;
    // A list of 3900 / 15 = 260 pixels; the window may have to be wider than that for its caption.
    view.list = TwipsRect{0, 0, 3900, 0};
    // Nothing is preselected here, so it is this flag that lets the first click accept.
    view.oneClick = true;
    F_Popup popup(view);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // The caption comes in as single bytes, with 0xE4 for the umlaut, and has to reach the title
    // as the Unicode character.
    EXPECT_EQ(popup.windowTitle(), QString::fromUtf8("Choose a language - Sprache w\u00e4hlen"));
    EXPECT_GE(popup.width(), QFontMetrics(popup.font()).horizontalAdvance(popup.windowTitle()));
    const QRect deutsch = popup.List1->visualItemRect(popup.List1->item(2));
    QTest::mouseClick(popup.List1->viewport(), Qt::LeftButton, {}, deutsch.center());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(popup.Answer().accepted);
    EXPECT_EQ(popup.Answer().selected, 2);
}

TEST(F_Popup, GroupsShowAsAGridAndNeedTwoClicksWithoutPreselection) {
    RealDialogs dialogs;
    DestinationModel = 11;
    WhenModalOpens([](QWidget* modal) {
        auto* popup = qobject_cast<F_Popup*>(modal);
        ASSERT_NE(popup, nullptr);
        QListWidget* list = popup->List1;
        ASSERT_EQ(list->count(), 73);
        // 18 rows a column: entry 18 heads the second column.
        EXPECT_EQ(list->visualItemRect(list->item(18)).top(), list->visualItemRect(list->item(0)).top());
        EXPECT_GT(list->visualItemRect(list->item(18)).left(), list->visualItemRect(list->item(17)).left());
        const QPoint line = list->visualItemRect(list->item(5)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
        EXPECT_TRUE(popup->isVisible());   // the first click only selects
        // The second click on the same line accepts and closes the popup, which lets ShowPopup
        // return.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
    });
    // The clicked line is number 5 but the result is 2: the caller gets the group's value, not the
    // line number.
    EXPECT_EQ(ShowPopup("Select style group for conversion", 0, 0), 2);
}

TEST(F_Popup, EscapeAndTheCloseBox) {
    RealDialogs dialogs;
    DestinationModel = 11;
    std::int64_t now = 0;
    static std::int64_t* clock = nullptr;
    // The clock function has no captures and reaches the local time through this static pointer.
    // It may be called only while this test is running.
    clock = &now;
    SetPopupClock([] { return *clock; });
    WhenModalOpens([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(ShowPopup("Select style group for conversion", 0, 0), 0);
    // The popup's time stands still unless the test moves it, so each popup is set 1000 after the
    // one before.
    now += 1000;
    WhenModalOpens([](QWidget* modal) {
        auto* popup = qobject_cast<F_Popup*>(modal);
        ASSERT_NE(popup, nullptr);
        popup->List1->setCurrentRow(3);   // keyboard-like selection, then the close box
        popup->close();
    });
    // The close box gives -1 even though a line is selected, whereas Escape gives 0: a selection
    // counts only once it is accepted.
    EXPECT_EQ(ShowPopup("Select style group for conversion", 0, 0), -1);
    now += 1000;
    WhenModalOpens([](QWidget* modal) {
        auto* popup = qobject_cast<F_Popup*>(modal);
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup->List1, Qt::Key_Down);   // a key selects the first entry
        QTest::keyClick(popup->List1, Qt::Key_Return);
    });
    // Setting these after the action was registered is early enough, since the action waits for
    // the event loop inside ShowPopup.
    SourceModel = 39;
    SourcePartCount = 4;
    EXPECT_EQ(ShowPopup("Style Parts", 0, 0), 0);
    ResetPopupState();
}

TEST(F_Input, OkayAndCancel) {
    F_Input input("?? Name ??", "New Block");
    input.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&input));
    EXPECT_EQ(input.windowTitle(), QStringLiteral("?? Name ??"));
    EXPECT_EQ(input.ctlNewBlockName->text(), QStringLiteral("New Block"));
    input.ctlNewBlockName->setText(QStringLiteral("Intro \u00e9"));
    QTest::mouseClick(input.btOkay, Qt::LeftButton);
    EXPECT_FALSE(input.isVisible());
    // The box holds Unicode, but the answer comes back in the single-byte code page, with 0xE9 for
    // the accented letter.
    EXPECT_EQ(input.Answer(), std::optional<std::string>("Intro \xE9"));

    // Only the second half goes through ShowInputDialog and needs the platform; the box above was
    // used on its own.
    RealDialogs dialogs;
    DestinationModel = 14;
    PopupCaption = "?? Name ??";
    WhenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<F_Input*>(modal);
        ASSERT_NE(box, nullptr);
        box->ctlNewBlockName->setText(QStringLiteral("Typed"));
        QTest::mouseClick(box->btCancel, Qt::LeftButton);
    });
    // Cancel yields an empty text, and what was typed is dropped.
    EXPECT_EQ(ShowInputDialog(), "");
    // Set afresh, so that the second call does not depend on what the first one left behind.
    PopupCaption = "?? Name ??";
    WhenModalOpens([](QWidget* modal) {
        auto* box = qobject_cast<F_Input*>(modal);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->btOkay, Qt::LeftButton);
    });
    // Nothing is typed this time, so the name comes from the program's own suggestion.
    EXPECT_EQ(ShowInputDialog(), "NEW_BLOCK");
}

TEST(QtDialogHost, FilterTextBecomesNameFilters) {
    // The pattern *.* becomes a plain *, because Qt would match *.* only against names that
    // contain a dot.
    EXPECT_EQ(QtNameFilters("All Files *.*|*.*"), QStringList{QStringLiteral("All Files *.* (*)")});
    const QStringList sff = QtNameFilters(
        "All Yamaha SFF Styles |*.sty; *.sst; *.bcs; *.prs|Yamaha SFF Common Style - .sty|*.sty");
    ASSERT_EQ(sff.size(), 2);
    // Semicolons between patterns become the blanks Qt expects, all inside the closing
    // parentheses.
    EXPECT_EQ(sff[0], QStringLiteral("All Yamaha SFF Styles (*.sty *.sst *.bcs *.prs)"));
    EXPECT_EQ(sff[1], QStringLiteral("Yamaha SFF Common Style - .sty (*.sty)"));
    EXPECT_EQ(QtNameFilters("Korg Style (i1-i5, ix300) - .STY|*.STY"),
              QStringList{QStringLiteral("Korg Style (i1-i5, ix300) - .STY (*.STY)")});
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("description without pattern").isEmpty());
}

TEST(QtDialogHost, ASaveDialogNeverStartsInTheProgramFolderOrAFolderItCannotWrite) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("program"));
    const QString templates = program + QStringLiteral("/init_ya");
    const QString styles = root.filePath(QStringLiteral("styles"));
    const QString locked = root.filePath(QStringLiteral("locked"));
    const QString home = root.filePath(QStringLiteral("home"));
    // This name begins with the whole name of the program folder, so comparing the paths as mere
    // text would wrongly place it inside.
    const QString beside = root.filePath(QStringLiteral("programs"));
    // The program folder is not listed because mkpath creates it on the way to the templates
    // folder.
    for (const QString& f : {templates, styles, locked, home, beside}) ASSERT_TRUE(QDir().mkpath(f));
    ASSERT_TRUE(QFile(locked).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        QString start, last, expected;
    };
    const Case cases[] = {
        {styles, templates, styles},             // a folder of the user's: kept
        {program, styles, styles},               // the program folder: the last folder chosen
        {templates, styles, styles},             // a folder inside it too
        {templates, program, home},              // the last folder no better: home
        {QString(), QString(), home},            // nothing known: home
        {beside, styles, beside},                // a folder whose name only starts alike: kept
        {root.filePath(QStringLiteral("gone")), styles, styles},      // no such folder
    };
    // The candidates are tried in order: the start folder, the last folder chosen, then home. One
    // that is missing or belongs to the program folder gives way to the next.
    for (const Case& c : cases)
        EXPECT_EQ(SaveStartFolder(c.start, program, c.last, home), c.expected) << c.start.toStdString();
    // A folder the user cannot write to, unless the tests run with every right.
    if (!QFileInfo(locked).isWritable()) {
        // With no last folder known, home is all that remains after the locked one.
        EXPECT_EQ(SaveStartFolder(locked, program, QString(), home), home);
    }
    QFile(locked).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(QtDialogHost, FileDialogMatchesPatternsWithoutCaseAndReportsTheFilterIndex) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"A.STY", "b.sty", "c.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request;
    request.title = "Load style";
    request.initialFolder = dir.path().toStdString();
    request.fileName = "*.STY";
    request.defaultExtension = "STY";
    request.filter = "All Files *.*|*.*|Korg Style - .STY|*.STY";
    // Counted from 1, so 2 means the second description and pattern pair; the answer counts the
    // same way.
    request.filterIndex = 2;
    request.flags = 0x1000 | 0x4;   // the file must exist; read-only box hidden
    // Static, so that the action can set them without a capture. The -1 would show that the action
    // never came as far as counting.
    static int shownFiles = -1;
    static QString preselectedFilter;
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        preselectedFilter = dialog->selectedNameFilter();
        // These object names belong to the widgets of Qt's own file dialog; a native dialog would
        // not have them.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The dialog reads the folder in the background, so the count is polled for up to 200 * 10
        // ms, or 2 seconds, until the two matching files are listed.
        for (int i = 0; i < 200 && view->model()->rowCount(view->rootIndex()) != 2; ++i) QTest::qWait(10);
        shownFiles = view->model()->rowCount(view->rootIndex());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("b.sty"));   // typed by the user
        // QFileDialog keeps accept protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtDialogHost host;
    const FileDialogAnswer answer = host.ShowFileDialog(request);
    EXPECT_EQ(preselectedFilter, QStringLiteral("Korg Style - .STY (*.STY)"));
    EXPECT_EQ(shownFiles, 2);   // A.STY and b.sty, not c.txt
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.path, dir.filePath(QStringLiteral("b.sty")).toStdString());
    EXPECT_EQ(answer.filterIndex, 2);

    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    request.save = true;
    EXPECT_FALSE(host.ShowFileDialog(request).accepted);
}

TEST(QtDialogHost, Windows1252RoundTrip) {
    std::string all;
    // Byte 0 is left out, which puts byte b at index b - 1; the two checks below subtract 1 for
    // that reason.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const QString text = FromWindows1252(all);
    EXPECT_EQ(text[0x80 - 1], QChar(0x20AC));
    EXPECT_EQ(text[0xE9 - 1], QChar(0xE9));
    // The way back must also restore bytes such as 0x81, to which Windows-1252 assigns no
    // character.
    EXPECT_EQ(ToWindows1252(text), all);
}

}  // namespace
}  // namespace qv
