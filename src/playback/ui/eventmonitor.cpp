#include "playback/ui/eventmonitor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/text_helpers.h"
#include "frame/main_window_layout.h"
#include "platform/windows1252.h"
#include "playback/event_monitor.h"

namespace qv {

namespace {
// The monitor's captions: the fields of program text record 227, English where the
// language file gives none.
QString Caption(int field, const char* english) {
    return FromWindows1252(ProgramTextField(kEventMonitorCaptions, field, english));
}

QString Column(const std::string& text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}
}  // namespace

EventMonitor::EventMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("EventMonitor");
    setWindowTitle(Caption(0, "Event Monitor"));
    resize(8700 / kTwipsPerPixel, 5505 / kTwipsPerPixel);
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    cmbPart = new QComboBox(this);
    cmbGenus = new QComboBox(this);
    cmbTrack = new QComboBox(this);
    boxes->addWidget(cmbPart);
    boxes->addWidget(cmbGenus);
    boxes->addWidget(cmbTrack);
    layout->addLayout(boxes);
    // The seven columns, each under its heading.
    auto* columns = new QGridLayout;
    int column = 0;
    for (QPlainTextEdit** box : {&ctlIndex, &ctlTime, &ctlDurLo, &ctlDurHi, &ctlStatus, &ctlVal1, &ctlVal2}) {
        auto* heading = new QLabel(FromWindows1252(EventMonitorColumnHeading(column)), this);
        heading->setObjectName(QStringLiteral("LbHeading%1").arg(column));
        Headings[static_cast<std::size_t>(column)] = heading;
        *box = new QPlainTextEdit(this);
        (*box)->setReadOnly(true);
        (*box)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // One event per line in every column: a long value must not wrap and shift the lines
        // of its column against the others.
        (*box)->setLineWrapMode(QPlainTextEdit::NoWrap);
        columns->addWidget(heading, 0, column);
        columns->addWidget(*box, 1, column);
        ++column;
    }
    ctlIndex->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    columns->setRowStretch(1, 1);
    columns->setColumnStretch(1, 2);
    // The time column holds the end marker's ten digits in full, whatever the window's width.
    ctlTime->setMinimumWidth(ctlTime->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")) +
                             2 * (ctlTime->frameWidth() + static_cast<int>(ctlTime->document()->documentMargin())) + 4);
    layout->addLayout(columns, 1);

    for (int i = 0; i < 30; ++i) cmbPart->addItem(QString::fromStdString(EventMonitorPartEntry(i)));
    for (std::size_t i = 0; i < kEventMonitorGenus.size(); ++i) cmbGenus->addItem(Caption(1 + static_cast<int>(i), kEventMonitorGenus[i]));
    for (std::size_t i = 0; i < kEventMonitorTracks.size(); ++i) cmbTrack->addItem(Caption(4 + static_cast<int>(i), kEventMonitorTracks[i]));
    // It opens on the first part's first track that holds events, with all its columns: a
    // style whose notes lie in another chord group than the first shows them at once.
    const EventMonitorChoice opening = EventMonitorFirstFilledTrack(0);
    cmbGenus->setCurrentIndex(opening.chordGroup);
    cmbTrack->setCurrentIndex(opening.track);
    Changed();

    const auto changed = [this] { Changed(); };
    connect(cmbPart, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    connect(cmbGenus, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    connect(cmbTrack, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
}

void EventMonitor::Changed() {
    if (cmbPart->currentIndex() >= 0) part_ = cmbPart->currentIndex();
    if (cmbGenus->currentIndex() >= 0) genus_ = cmbGenus->currentIndex();
    if (cmbTrack->currentIndex() >= 0) track_ = cmbTrack->currentIndex();
    const EventMonitorColumns c = ShowTrackEvents(part_, genus_, track_);
    ctlIndex->setPlainText(Column(c.ctlIndex));
    ctlTime->setPlainText(Column(c.ctlTime));
    ctlDurLo->setPlainText(Column(c.ctlDurLo));
    ctlDurHi->setPlainText(Column(c.ctlDurHi));
    ctlStatus->setPlainText(Column(c.ctlStatus));
    ctlVal1->setPlainText(Column(c.ctlVal1));
    ctlVal2->setPlainText(Column(c.ctlVal2));
}

}  // namespace qv
