/*
 * Shows a job's progress through Qt: a wait pointer, a beep, event processing that postpones
 * deletions, callbacks and text sizes. Pointer, beep and measuring look for a suitable application
 * object first and do nothing or return 0 without one, so a program without windows can use the
 * class. Status and repaint calls are handed to callbacks kept in two maps, whose ids come from
 * one counter. Yields can nest through the handlers they run; they share a depth count, and the
 * outermost one holds deletions back and posts them again.
 */
#include "platform/qt_feedback.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/windows1252.h"

namespace qv {
namespace {

QFont FontOf(TextFont font) {
    if (font == TextFont::PopupList) {
        QFont popup(QStringLiteral("Arial"), 9, QFont::Bold);
        return popup;
    }
    QFont messageBox = QGuiApplication::font();
    messageBox.setPointSize(8);
    return messageBox;
}

QStringList LinesOf(const std::string& text) {
    QString all = FromWindows1252(text);
    // CR LF has to be folded before single CRs. The other way round "a\r\nb" would become "a\n\nb"
    // and count as three lines instead of two. An empty text still gives one empty line.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QChar(u'\r'), QChar(u'\n'));
    return all.split(QChar(u'\n'));
}

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Keeps back every deferred deletion that comes up while it is installed.
class DeletionHold : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) return false;
        // The QPointer turns null if the object is destroyed in another way before the yield ends,
        // and the loop that posts the events again then skips it.
        held.emplace_back(watched);
        return true;
    }
    std::vector<QPointer<QObject>> held;
};

int yieldDepth = 0;

}  // namespace

void YieldKeepingObjects(int maxMs) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    DeletionHold hold;
    // A filter on the application object also sees the events of nested yields, so the outermost
    // one alone installs it and collects for all of them.
    const bool outermost = yieldDepth == 0;
    if (outermost) application->installEventFilter(&hold);
    ++yieldDepth;
    if (maxMs < 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    else QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, maxMs);
    --yieldDepth;
    if (!outermost) return;
    application->removeEventFilter(&hold);
    // Asked again from here: the event loop deletes them once the handlers below return.
    for (const QPointer<QObject>& object : hold.held)
        if (object != nullptr) QCoreApplication::postEvent(object.data(), new QDeferredDeleteEvent);
}

QtFeedback::~QtFeedback() {
    if (hourglass_ && HaveGuiApplication()) QGuiApplication::restoreOverrideCursor();
}

void QtFeedback::SetMousePointer(int code) {
    if (!HaveGuiApplication()) return;
    const bool want = code == 11;
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. Acting on a change
    // of state alone keeps the two in balance.
    if (want == hourglass_) return;
    if (want) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else QGuiApplication::restoreOverrideCursor();
    hourglass_ = want;
}

void QtFeedback::Beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void QtFeedback::YieldEvents() { YieldKeepingObjects(); }

void QtFeedback::StatusChanged(int page, const std::string& caption) {
    // A copy: a listener may add or remove listeners while it runs.
    std::vector<StatusListener> listeners;
    for (const auto& [id, entry] : statusListeners_)
        if (entry.page == kAllPages || entry.page == page) listeners.push_back(entry.listener);
    for (const StatusListener& listener : listeners) listener(page, caption);
}

void QtFeedback::RepaintBackground() {
    std::vector<RepaintListener> listeners;
    for (const auto& [id, listener] : repaintListeners_) listeners.push_back(listener);
    for (const RepaintListener& listener : listeners) listener();
}

int QtFeedback::TextWidthPixels(const std::string& text, TextFont font) {
    if (!HaveGuiApplication()) return 0;
    const QFontMetrics metrics(FontOf(font));
    int widest = 0;
    for (const QString& line : LinesOf(text)) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int QtFeedback::TextHeightPixels(const std::string& text, TextFont font) {
    if (!HaveGuiApplication()) return 0;
    const QFontMetrics metrics(FontOf(font));
    // A line end at the end of the text adds an empty line: "a\n" is two lines high.
    return static_cast<int>(LinesOf(text).size()) * metrics.height();
}

int QtFeedback::AddStatusListener(int page, StatusListener listener) {
    // Ids rise and the maps iterate by id, which gives the callbacks their order of registration.
    const int id = nextId_++;
    statusListeners_.emplace(id, PageListener{page, std::move(listener)});
    return id;
}

void QtFeedback::RemoveStatusListener(int id) { statusListeners_.erase(id); }

int QtFeedback::AddRepaintListener(RepaintListener listener) {
    const int id = nextId_++;
    repaintListeners_.emplace(id, std::move(listener));
    return id;
}

void QtFeedback::RemoveRepaintListener(int id) { repaintListeners_.erase(id); }

}  // namespace qv
