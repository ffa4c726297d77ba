/*
 * Edits the two default track volumes, which live in globals outside the window. The constructor
 * builds the controls and fills them from those globals; finishing an edit parses the text,
 * updates the matching global if a value results and saves the setting at once, so closing has
 * nothing left to store.
 */
#include "converter/ui/f_moreoptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "converter/converter_rules.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"
#include "platform/windows1252.h"

namespace qv {

F_MoreOptions::F_MoreOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_MoreOptions"));
    setFixedSize(260, 150);
    LabelDefaultVolume = new QLabel(this);
    LabelDefaultVolume->setGeometry(8, 8, 244, 60);
    LabelDefaultVolume->setWordWrap(true);
    static const char* kCaptions[] = {"Drums", "Acc"};
    for (int i = 0; i < 2; ++i) {
        (new QLabel(QString::fromLatin1(kCaptions[i]), this))->setGeometry(8 + 120 * i, 76, 40, 20);
        ctlDefaultVolume[i] = new QLineEdit(this);
        ctlDefaultVolume[i]->setGeometry(50 + 120 * i, 74, 50, 22);
        // The index is captured by value because the loop variable is gone when the signal fires.
        connect(ctlDefaultVolume[i], &QLineEdit::editingFinished, this, [this, i] { DefaultVolumeValidate(i); });
    }
    btExit = new QPushButton(QStringLiteral("Exit"), this);
    btExit->setGeometry(170, 114, 80, 26);
    connect(btExit, &QPushButton::clicked, this, [this] { close(); });
    // Must come last: it writes into the label, boxes and button created above.
    InitMoreOptions();
}

void F_MoreOptions::InitMoreOptions() {
    LabelDefaultVolume->setText(FromWindows1252(ProgramTexts[139] + "\r\n" + ProgramTexts[140]));
    ctlDefaultVolume[0]->setText(QString::number(DefaultDrumVolume));
    ctlDefaultVolume[1]->setText(QString::number(DefaultVolume));
    setWindowTitle(FromWindows1252(ProgramTexts[101]));
    // An empty program text keeps the caption given by the constructor.
    if (!ProgramTexts[104].empty()) btExit->setText(FromWindows1252(ProgramTexts[104]));
}

void F_MoreOptions::DefaultVolumeValidate(int index) {
    std::uint8_t& volume = index == 0 ? DefaultDrumVolume : DefaultVolume;
    // A parsed value lies within 11 to 127, so the narrowing cast loses nothing.
    if (const auto value = ParseDefaultVolume(ToWindows1252(ctlDefaultVolume[index]->text())))
        volume = static_cast<std::uint8_t>(*value);
    ctlDefaultVolume[index]->setText(QString::number(volume));
    SaveSetting("Options", index == 0 ? "defaultdrumvolume" : "defaultvolume", std::to_string(volume));
}

}  // namespace qv
