// The further-options window of the converter: the default volumes of drum and
// accompaniment tracks that carry no volume of their own.
#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class F_MoreOptions : public QWidget {
    Q_OBJECT
public:
    explicit F_MoreOptions(QWidget* parent = nullptr);

    QLabel* LabelDefaultVolume = nullptr;
    std::array<QLineEdit*, 2> ctlDefaultVolume{};   // 0 drums, 1 accompaniment
    QPushButton* btExit = nullptr;

    void InitMoreOptions();
    // Validate (and LostFocus) of a volume box: a value outside 11 to 127 is refused and the
    // previous one shown again; the value in force is stored either way.
    void DefaultVolumeValidate(int index);
};

}  // namespace qv
