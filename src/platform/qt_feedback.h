// The small feedback of long jobs on the desktop: pointer, beep, yielding, status labels,
// background repaints and text measurement.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "common/platform.h"

namespace qv {

// Runs pending paints, timers and posted calls (mouse and key input waits), for at most
// maxMs milliseconds when maxMs is not negative. No object is deleted meanwhile: a widget
// closed or dropped during the yield may still have a handler on the stack below it, so
// its deletion waits until the event loop itself handles it.
void YieldKeepingObjects(int maxMs = -1);

class QtFeedback : public FeedbackHost {
public:
    using StatusListener = std::function<void(int page, const std::string& caption)>;
    using RepaintListener = std::function<void()>;

    ~QtFeedback() override;

    // 11 shows the hourglass over every window, any other code restores the pointer.
    // Repeated 11s stack nothing: one 0 restores.
    void SetMousePointer(int code) override;
    void Beep() override;
    // Pending paints and timers run; mouse and key input waits, so no command can re-enter
    // the job that yields (YieldKeepingObjects).
    void YieldEvents() override;
    void StatusChanged(int page, const std::string& caption) override;
    void RepaintBackground() override;
    // Widest line and all lines' height of the text (lines end at LF, CR LF or CR) in the
    // font: TextFont::MessageBox is the application font at 8 points, TextFont::PopupList
    // Arial 9 bold (or what the system substitutes for it).
    int TextWidthPixels(const std::string& text, TextFont font) override;
    int TextHeightPixels(const std::string& text, TextFont font) override;

    // Windows hook in here: a window registers a callback and removes it by the returned
    // id before it goes away. Callbacks run in the order they were added. A status
    // listener hears one page, or every page with kAllPages.
    static constexpr int kAllPages = -1;
    int AddStatusListener(int page, StatusListener listener);
    void RemoveStatusListener(int id);
    int AddRepaintListener(RepaintListener listener);
    void RemoveRepaintListener(int id);

    bool HourglassShown() const { return hourglass_; }

private:
    bool hourglass_ = false;
    int nextId_ = 1;
    struct PageListener { int page; StatusListener listener; };
    std::map<int, PageListener> statusListeners_;
    std::map<int, RepaintListener> repaintListeners_;
};

}  // namespace qv
