// The sequencer controller's timer: a 1 ms QTimer that runs the controller's tick while
// the controller has it enabled. The controller itself never shows a window.
#pragma once

#include <QObject>

class QTimer;

namespace qv {

class F_MCIControl_Timer : public QObject {
    Q_OBJECT
public:
    explicit F_MCIControl_Timer(QObject* parent = nullptr);
    ~F_MCIControl_Timer() override;
    QTimer* Miditimer = nullptr;
};

// Creates the timer once (owned by the application) and connects it to the controller.
F_MCIControl_Timer* InstallMiditimer();

}  // namespace qv
