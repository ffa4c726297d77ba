/*
 * Ticks the sequencer controller from a Qt timer. The constructor loads the controller before
 * reading its interval, and InstallMiditimer ties the controller's on/off switch to the timer.
 */
#include "playback/ui/f_mcicontrol.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "playback/mci_control.h"

namespace qv {

F_MCIControl_Timer::F_MCIControl_Timer(QObject* parent) : QObject(parent) {
    F_MCIControl.Load();
    Miditimer = new QTimer(this);
    Miditimer->setInterval(F_MCIControl.MiditimerInterval);
    connect(Miditimer, &QTimer::timeout, this, [] { F_MCIControl.Miditimer_Timer(); });
}

// The installed callback captures a plain pointer to this object, so it must go first.
F_MCIControl_Timer::~F_MCIControl_Timer() { PlayViews.MiditimerSwitched = nullptr; }

F_MCIControl_Timer* InstallMiditimer() {
    static QPointer<F_MCIControl_Timer> timer;
    if (timer == nullptr) timer = new F_MCIControl_Timer(QCoreApplication::instance());
    F_MCIControl_Timer* installed = timer.data();
    // Installed again at every call: a reset of the playback state drops the link.
    PlayViews.MiditimerSwitched = [installed](bool on) {
        if (on) installed->Miditimer->start();
        else installed->Miditimer->stop();
    };
    // The callback reports later switches only; the controller's present state is applied here.
    if (F_MCIControl.MiditimerEnabled) installed->Miditimer->start();
    else installed->Miditimer->stop();
    return installed;
}

}  // namespace qv
