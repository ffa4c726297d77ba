#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/assembly.h"
#include "converter/ui/f_stylecontrol.h"
#include "common/fake_platform.h"
#include "common/platform.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/ui/module_bar.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "platform/install_qt_platform.h"
#include "platform/qt_settings_store.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/korg_state.h"

namespace qv::testing {
namespace {

std::optional<std::string> Environment(const char* name) {
    if (const char* value = getenv(name)) return std::string(value);
    return std::nullopt;
}

void RestoreEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

}  // namespace

StyleNotes NotesInMemory() {
    StyleNotes notes;
    for (int part = 0; part <= StyleHeaders.LastPart(); ++part)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e))
                    notes.push_back({part, slot, e.Time, e.Data1});
            }
        }
    return notes;
}

void AssembledProgram::SetUp() {
    home_ = std::make_unique<TempFolder>();
    // Each program starts as a fresh process would: its settings and data go to a folder of
    // its own, whatever programs ran before it in this process.
    oldConfigHome_ = Environment("XDG_CONFIG_HOME");
    oldDataHome_ = Environment("XDG_DATA_HOME");
    oldDataDir_ = Environment("QV_DATA_DIR");
    oldHome_ = Environment("HOME");
    // The user's own folders (proposed by the file dialogs) lie in the test's home.
    setenv("HOME", home_->Path().c_str(), 1);
    const std::string config = home_->Path() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->Path() + "/data").c_str(), 1);
    setenv("QV_DATA_DIR", (std::string(QV_TEST_SOURCE_DIR) + "/../data").c_str(), 1);
    // Qt reads the configuration folder once per process; tell it the new one.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config));
    ResetFakePlatform();
    // The desktop's services, except the modal dialogs, which the test answers; the
    // settings store is this program's own, so no file stays open from an earlier one.
    InstallQtPlatform();
    settings_ = std::make_unique<QtSettingsStore>();
    Platform own;
    own.settings = settings_.get();
    InstallPlatform(own);
}

void AssembledProgram::Start() {
    window_ = AssembleProgram();
    Hooks().EndProcess = [this] { ++ended_; };
    CallHook(Hooks().InitProgram, "InitProgram");
    window_->show();
    Settle();
}

void AssembledProgram::Restart() {
    Settle();
    window_.reset();
    Settle();
    DisassembleProgram();
    ResetProgramState();
    Start();
}

void AssembledProgram::TearDown() {
    Settle();
    window_.reset();
    Settle();
    DisassembleProgram();
    ResetProgramState();
    ResetFakePlatform();
    settings_.reset();
    RestoreEnvironment("QV_DATA_DIR", oldDataDir_);
    RestoreEnvironment("XDG_CONFIG_HOME", oldConfigHome_);
    RestoreEnvironment("XDG_DATA_HOME", oldDataHome_);
    RestoreEnvironment("HOME", oldHome_);
    home_.reset();
}

void AssembledProgram::ClickAsUser(QWidget* control) {
    QWidget* top = control->window();
    const QPoint at = control->mapTo(top, control->rect().center());
    QWidget* hit = top->childAt(at);
    EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
    QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
    Settle();
}

void AssembledProgram::AnswerPopupMenu(const QString& caption) {
    // The click that opens the menu may run the event loop before the menu is up: the answer
    // waits for the menu (a few seconds at most, so that a menu that never opens is no hang).
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr && !deadline->hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(caption)) menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start(5);
}

void AssembledProgram::Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QAction* AssembledProgram::MenuItem(int section, const std::string& key) const {
    const std::vector<qv::MenuItem>* entries = nullptr;
    switch (section) {
        case 0: entries = &QuintaverdeMain.File; break;
        case 1: entries = &QuintaverdeMain.Options; break;
        case 2: entries = &QuintaverdeMain.Functions; break;
        case 3: entries = &QuintaverdeMain.Config; break;
        case 4: entries = &QuintaverdeMain.Help; break;
        default: return nullptr;
    }
    for (std::size_t i = 0; i < entries->size(); ++i)
        if ((*entries)[i].Tag == key) return window_->MenuAction(section, static_cast<int>(i));
    return nullptr;
}

void AssembledProgram::Choose(int section, const std::string& key) {
    QAction* item = MenuItem(section, key);
    ASSERT_NE(item, nullptr) << "no menu item " << key;
    ASSERT_TRUE(item->isEnabled()) << key << " is disabled";
    // Through its menu, as a user picks it: the menu opens, the item is highlighted and
    // Return chooses it, so the menu is still handling the key when the command runs.
    QMenu* menu = nullptr;
    for (QObject* owner : item->associatedObjects())
        if ((menu = qobject_cast<QMenu*>(owner)) != nullptr) break;
    ASSERT_NE(menu, nullptr) << key << " is in no menu";
    menu->popup(Window().mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    menu->setActiveAction(item);
    // The menu must outlive its own handling of the key, whatever the command does (a
    // freed menu is written to by the toolkit's own code, which no sanitizer watches).
    bool menuGone = false;
    const QMetaObject::Connection watch = QObject::connect(menu, &QObject::destroyed, [&menuGone] { menuGone = true; });
    QTest::keyClick(menu, Qt::Key_Return);
    if (!menuGone) QObject::disconnect(watch);
    EXPECT_FALSE(menuGone) << "the menu of " << key << " was deleted while it handled the click";
    if (menuGone) return;
    Settle();
}

void AssembledProgram::ChooseLanguage(const std::string& name) {
    const std::vector<std::string> languages = InstalledLanguages();
    const auto found = std::find(languages.begin(), languages.end(), name);
    ASSERT_NE(found, languages.end()) << name << " is not installed";
    PopupAnswer answer;
    answer.accepted = true;
    answer.selected = 1 + static_cast<int>(found - languages.begin());   // behind the separator
    Fake().dialogs.popupAnswers.push_back(answer);
    Choose(3, "language");
}

void AssembledProgram::AnswerFileDialog(const std::string& path) {
    FileDialogAnswer answer;
    answer.accepted = true;
    answer.path = path;
    Fake().dialogs.fileAnswers.push_back(answer);
}

std::optional<std::string> AssembledProgram::TestData(const std::string& relative) {
    const std::string path = std::string(QV_TESTDATA_DIR) + "/" + relative;
    if (!std::filesystem::exists(path)) return std::nullopt;
    return path;
}

std::string AssembledProgram::CopyOfStyle(const std::string& name) const {
    const auto original = TestData("yamaha/" + name);
    if (!original) return {};
    std::filesystem::create_directories(Home().Path() + "/styles");
    const std::string copy = Home().Path() + "/styles/" + name;
    std::filesystem::copy_file(*original, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

F_StyleConverter& AssembledProgram::OpenConverter() {
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    if (converter == nullptr) throw std::runtime_error("the module bar opened no converter");
    return *converter;
}

void AssembledProgram::ChooseBankSlot(int slot) {
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    panel->CmbStyleSelect->setCurrentIndex(slot);
    Q_EMIT panel->CmbStyleSelect->activated(slot);
    Settle();
    ASSERT_EQ(SelectedStyleIndex, slot);
}

std::string AssembledProgram::ConfigKeyOf(int model) {
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (ConfigModelForKey(key) == model && item.Visible && item.Enabled) return item.Tag;
    }
    return {};
}

}  // namespace qv::testing
