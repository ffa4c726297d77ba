// The style-data monitor window: the raw events of one track of the style in memory.
#pragma once

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace qv {

class EventMonitor : public QWidget {
    Q_OBJECT
public:
    explicit EventMonitor(QWidget* parent = nullptr);

    QComboBox* cmbPart = nullptr;
    QComboBox* cmbGenus = nullptr;
    QComboBox* cmbTrack = nullptr;
    QPlainTextEdit* ctlIndex = nullptr;
    QPlainTextEdit* ctlTime = nullptr;
    QPlainTextEdit* ctlDurLo = nullptr;
    QPlainTextEdit* ctlDurHi = nullptr;
    QPlainTextEdit* ctlStatus = nullptr;
    QPlainTextEdit* ctlVal1 = nullptr;
    QPlainTextEdit* ctlVal2 = nullptr;
    // The columns' headings, left to right.
    std::array<QLabel*, 7> Headings{};

private:
    void Changed();
    int part_ = 0;
    int genus_ = 0;
    int track_ = 0;
};

}  // namespace qv
