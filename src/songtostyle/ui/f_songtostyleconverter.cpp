/*
 * Runs the song-to-style window: it loads a song, draws it as lanes of notes, lets the user place
 * the style parts in it, plays the song or a part, and converts and saves the style. Song, parts
 * and play state are globals shared with the converter and the player; the controls mirror them
 * and write changes back. Commands that load, save, play or open dialogs pass through Command,
 * which refuses them while the window is busy. Clearing SongPlayFileName makes the next song play
 * write a fresh file, so whatever changes the song's sound has to clear it.
 */
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "common/ui/status_caption.h"
#include <QAbstractButton>
#include <filesystem>
#include <QHelpEvent>
#include <QToolTip>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/menu_caption.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "convert/gs_sound_search.h"
#include "songtostyle/part_editor_model.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/menu_state.h"
#include "frame/settings_store.h"
#include "frame/ui/quintaverde_main.h"
#include "midifile/smf_writer.h"
#include "model/bar_ticks.h"
#include "model/buffers.h"
#include "model/style_fingerprint.h"
#include "platform/install_qt_platform.h"
#include "platform/qt_feedback.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "refmap/ui/f_referencemap.h"
#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/song_editor_model.h"
#include "songtostyle/sts_project.h"
#include "songtostyle/sts_transport.h"
#include "songtostyle/ui/f_parteditor.h"
#include "songtostyle/ui/f_songeditor.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "state/refmap_state.h"

namespace qv {

namespace {

// The number under which this window is known as CurrentPage and to the status services.
constexpr int kPage = 3;
// Layout is computed in twips and cut down to whole pixels here, so sums should be made in twips
// and converted once.
int Px(int twips) { return twips / kTwipsPerPixel; }
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(Px(left), Px(top), Px(width), Px(height)); }

// Turns null when the window is destroyed; hooks that outlive the window rely on this through
// Open().
QPointer<F_SongtoStyleConverter> theWindow;

QString Text(const std::string& bytes) { return FromWindows1252(bytes); }
std::string Bytes(const QString& text) { return ToWindows1252(text); }

// The messages of leaving the window with a song: whether to take its style into the
// style in memory, that the style there has changes not saved, and that the song's parts
// hold no notes.
constexpr int kTakeSongStyleQuestion = 8;
constexpr int kStyleNotSavedText = 9;
constexpr int kSongPartsEmptyText = 10;

// The style in memory as the last conversion of the song left it, and what that conversion
// was made from (0: none since the start).
std::uint64_t songStyleFingerprint = 0;
std::uint64_t songWorkFingerprint = 0;

// Notes the style in memory as this window's conversion of the song as it stands.
void NoteSongStyleInMemory() {
    // Both values are taken together after a conversion. Save skips its replace question when the
    // first still matches the style in memory; Exit skips a new conversion only when both match.
    songStyleFingerprint = StyleFingerprint();
    songWorkFingerprint = StsWorkFingerprint();
}

// Looks for one real note: a note-on status on whatever channel (0x93 & 0xF0 gives 0x90) with a
// velocity above zero that is not an end marker. A negative FirstEvent means a track without
// events, and the check against the buffer's size keeps a header's count from leading past its
// end.
bool StyleInMemoryHoldsNotes() {
    for (const TrackHeader& h : StyleHeaders.InOrder())
        for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
            if (at >= StyleEvents.size()) break;
            const MidiEvent& e = StyleEvents[at];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e)) return true;
        }
    return false;
}

// Colour of a track's notes in the song view; a type outside the five known ones is drawn grey.
QColor TypeColour(std::uint8_t type) {
    switch (type) {
    case kStsDrums: return QColor(0, 0, 0);
    case kStsBass: return QColor(0, 0, 255);
    case kStsChord: return QColor(0, 127, 0);
    case kStsPad: return QColor(255, 0, 255);
    case kStsMelody: return QColor(255, 0, 0);
    default: return QColor(144, 144, 144);
    }
}

// Background of a part's row by its kind, as PartKindOfName reports it; the default takes in kind
// 0 and unknown kinds.
QColor KindColour(std::uint8_t kind) {
    switch (kind) {
    case 1: return QColor(176, 239, 176);
    case 2: return QColor(255, 255, 183);
    case 3: return QColor(255, 192, 128);
    case 4: return QColor(255, 187, 187);
    default: return QColor(184, 216, 216);
    }
}

// The name of a track's sound in the GS list (a drum track's among the drum kits), empty
// when the list has none.
std::string SoundName(int track) { return SongTrackSoundName(track); }

// A menu command's caption without its access-key mark, as dialog titles show it.
std::string CaptionOf(const std::string& key) {
    // All ampersands are dropped, a doubled one included.
    std::string caption = GetMenuCaption(key);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

// An empty name leaves the present playback untouched. The part flag is written to both play
// states before the player starts, since the window reads one and the play timer has the other.
// IsPlaying takes the player's own answer, so a start that fails is not shown as playing.
void Play(const std::string& file, bool part) {
    if (file.empty()) return;
    if (IsPlaying) F_MCIControl.midi_stop();
    SongToStylePlay.mPartPlay = part;
    StsWindow.mPartPlay = part;
    IsPlaying = F_MCIControl.midi_play(file);
}

}  // namespace

// ---------------------------------------------------------------- song view

QStringList SongBarChords(int bar) {
    // bar counts from 0. The bar is sampled in steps of kStsChordStepTicks, and a name is added
    // only when it differs from the last one added: C, C, G, C gives C, G, C, while C, nothing, C
    // gives just C. A bar outside the song, or a bar length not yet known, gives an empty list.
    QStringList names;
    if (!StsSongLoaded || bar < 0 || bar >= StsWindow.mMaxBar || BarTicks <= 0) return names;
    const std::int64_t from = std::int64_t{bar} * BarTicks;
    for (std::int64_t t = from; t < from + BarTicks; t += kStsChordStepTicks) {
        const QString name = QString::fromStdString(ChordCaption(ChordAtTime(t)));
        if (!name.isEmpty() && (names.isEmpty() || names.back() != name)) names.append(name);
    }
    return names;
}

// Counts the bars in which at least one chord was found and collects the distinct names in the
// order in which they first appear. Notices about parts fitted into a short song and parts without
// tracks are added to either outcome. Without a song the result is empty.
QString SongChordSummary() {
    if (!StsSongLoaded || StsWindow.mMaxBar <= 0) return {};
    QStringList names;
    int bars = 0;
    for (int bar = 0; bar < StsSongBars(); ++bar) {
        const QStringList found = SongBarChords(bar);
        if (!found.isEmpty()) ++bars;
        for (const QString& name : found)
            if (!names.contains(name)) names.append(name);
    }
    // A translated text must keep the %1, %2 and %3 marks of its English form, because the values
    // are put in by arg.
    const auto text = [](int n, const char* english) {
        return FromWindows1252(ProgramTexts[static_cast<std::size_t>(n)].empty() ? std::string(english)
                                                                                  : ProgramTexts[static_cast<std::size_t>(n)]);
    };
    // Parts whose configuration takes none of the song's tracks are named with it.
    QStringList unfed;
    for (const int p : StsPartsWithoutTracks())
        unfed.append(FromWindows1252(TrimBlanks(GetPartName(DestinationModel, static_cast<std::uint8_t>(p)))) + QStringLiteral(" (") +
                     QString::fromLatin1(kStsConfigurationNames[static_cast<std::size_t>(PartPreference(p))]) + QLatin1Char(')'));
    // Parts moved into a song shorter than their places: the status line says how.
    const QString fittedText =
        StsPartsFittedToSong ? QLatin1Char(' ') + text(249, "The song is shorter than the parts' places: the mains share its %1 bars side by side, "
                                                            "the intros open it and the endings close it; > Details moves a part.")
                                                       .arg(StsSongBars())
                             : QString();
    // Each notice brings its own leading blank, so the two can be joined to the main sentence, or
    // left out, without further checks.
    const QString unfedText =
        fittedText + (unfed.isEmpty() ? QString()
                        : QLatin1Char(' ') + text(250, "No song track fits the configuration of %1: these parts stay empty; > Details chooses another configuration.")
                                                 .arg(unfed.join(QStringLiteral(", "))));
    if (bars == 0)
        return text(189, "No chords found: they are read from the tracks typed BAS, CHD and PAD; the button left of a lane changes its type.") +
               unfedText;
    constexpr int kShownNames = 12;
    // At most twelve names are listed: fifteen chords give the first twelve and then the dots,
    // which keeps the line short.
    QString list = QStringList(names.mid(0, kShownNames)).join(QStringLiteral(", "));
    if (names.size() > kShownNames) list += QStringLiteral(", ...");
    // arg fills the lowest mark still open, so the bars with chords, the song's bars and the list
    // have to be given in this order.
    return text(188, "Chords found in %1 of %2 bars: %3. Point at a bar of the song to see its chords.")
               .arg(bars)
               .arg(StsSongBars())
               .arg(list) +
           unfedText;
}

// Takes a bar counted from 0 and names it from 1: bar 4 holding C and G gives "Bar 5: C, G". No
// chord gives an empty text, which the tooltip code takes as a reason to hide.
QString SongBarChordText(int bar) {
    const QStringList names = SongBarChords(bar);
    if (names.isEmpty()) return {};
    return FromWindows1252(ProgramTexts[187].empty() ? std::string("Bar") : ProgramTexts[187]) + QLatin1Char(' ') +
           QString::number(bar + 1) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

SongView::SongView(QWidget* parent) : QWidget(parent) {
    setObjectName("Picevents");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

// A fraction of a bar is allowed. With the view starting at bar 8 and bars 20 pixels wide, bar
// 10.5 lies at 2 + 2.5 * 20 = 52; the 2 is the left margin.
int SongView::XOfBar(double bar) const { return 2 + static_cast<int>((bar - firstBar_) * barWidth_); }

// The reverse of XOfBar: with a view from bar 8 and 20-pixel bars, x = 52 gives bar 10. floor
// matters in the margin: x = 1 gives -0.05, which becomes the bar before the view, where a plain
// cast would give the first visible bar. Without a width it returns -1, for which no chords are
// found.
int SongView::BarAt(int x) const {
    if (barWidth_ <= 0) return -1;
    return firstBar_ + static_cast<int>(std::floor((x - 2) / barWidth_));
}

QString SongView::ChordsAt(const QPoint& at) const { return SongBarChordText(BarAt(at.x())); }

bool SongView::event(QEvent* event) {
    // The chords found in the bar under the pointer.
    if (event->type() == QEvent::ToolTip) {
        // The event is answered here even without chords, so the base class does not put up a tip
        // of its own; a tip left from another bar is hidden.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ChordsAt(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}
// The middle of a lane, below 14 pixels kept for the bar numbers. With lanes 12 pixels apart, lane
// 2 has its middle at 14 + 24 + 6 = 44. Rebuild draws its notes from the same 14 and distance, so
// the two have to change together.
int SongView::YOfLane(int lane) const { return 14 + lane * laneDistance_ + laneDistance_ / 2; }

// The cached picture has the size of the widget and must be drawn anew for each size.
void SongView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Rebuild();
}

// Draws bar numbers and notes into background_, so that paintEvent can move the play line without
// going through the song's events. It also sets the visible bars and their width, on which XOfBar,
// BarAt and YOfLane depend; it must therefore run after a change of zoom, firstBarAsked, song, bar
// length or size. lastBar_ is the first bar no longer shown.
void SongView::Rebuild() {
    static constexpr int kZoomBars[5] = {255, 24, 12, 6, 2};
    const int maxBar = StsWindow.mMaxBar;
    // Zoom 0 shows the whole song and two bars more, whatever start was asked for.
    if (zoom <= 0) {
        firstBar_ = 0;
        lastBar_ = maxBar + 2;
    } else {
        firstBar_ = std::clamp(firstBarAsked, 0, std::max(maxBar, 0));
        // At zoom 2 (12 bars) in a song of 40 bars, a start at 10 shows 10 up to 22. A start at 35
        // would reach 47, so the view ends at 42 instead, with fewer and wider bars.
        lastBar_ = firstBar_ + kZoomBars[std::min(zoom, 4)] < maxBar ? firstBar_ + kZoomBars[std::min(zoom, 4)] : maxBar + 2;
    }
    // The play timer scrolls the view by these.
    SongToStylePlay.MFirstPaintBar = static_cast<std::int16_t>(firstBar_);
    SongToStylePlay.MLastPaintBar = static_cast<std::int16_t>(lastBar_);
    SongToStylePlay.mZoomFaktor = static_cast<std::int16_t>(zoom);
    // At least one lane is assumed, so an empty song does not ask for a distance over zero lanes.
    const int lanes = std::max<int>(GetNrOfActiveGmTracks(), 1);
    laneDistance_ = std::max(Px(SongEditorLaneDistance(lanes, height() * kTwipsPerPixel, SmallScreen != 0)), 4);
    // Both the bar count and the width are held at 1 or more, which keeps barWidth_ above zero for
    // the divisions that follow. The 4 pixels taken off are the two side margins.
    const int shown = std::max(lastBar_ - firstBar_, 1);
    barWidth_ = static_cast<double>(std::max(width() - 4, 1)) / shown;
    // A pixmap without width or height could not be painted on, so each side is at least one
    // pixel.
    background_ = QPixmap(std::max(width(), 1), std::max(height(), 1));
    background_.fill(Qt::white);
    QPainter p(&background_);
    p.setPen(Qt::black);
    if (maxBar <= 0) {
        p.drawLine(4, 11, width() - 4, 11);
        update();
        return;
    }
    QFont small("Arial");
    small.setPointSizeF(7);
    p.setFont(small);
    // Bar numbers stand about 20 pixels apart: bars of 6 pixels give 20 / 6, rounded to 3, so each
    // third bar is numbered. Wide bars would round to 0 and are held at a step of 1.
    const int step = std::max(1, static_cast<int>(std::nearbyint(20.0 / barWidth_)));
    for (int g = 0; g < shown - (zoom == 0 ? 1 : 0); g += step) p.drawText(XOfBar(firstBar_ + g), 10, QString::number(firstBar_ + g + 1));
    const int ticks = std::max<int>(BarTicks, 1);
    const int noteHeight = std::max(laneDistance_ - 4, 2);
    int lane = 0;
    // lane counts only the tracks drawn, t all of them: a track with one event or none takes no
    // lane. ShowLanes uses the same test, and the two must agree or the type buttons would stand
    // beside the wrong notes.
    for (int t = 0; t < kStsUsedSongTracks; ++t) {
        if (!SongHeaders.Contains(0, t) || SongHeaders(t).EventCount <= 1) continue;
        const TrackHeader& h = SongHeaders(t);
        p.setPen(TypeColour(h.TrackType));
        // The header's range is cut to the events in memory and summed in 64 bits, so a wrong
        // count can neither read past the buffer nor overflow.
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{h.FirstEvent} + h.EventCount, static_cast<std::int64_t>(SongEvents.size()));
        for (std::int64_t i = std::max(h.FirstEvent, 0); i < end; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
            if ((e.Status & 0xF0) != 0x90 || IsEndMarker(e)) continue;
            const int bar = e.Time / ticks;
            // The start decides: a note that began before the first visible bar is left out even
            // when it sounds into the view.
            if (bar < firstBar_ || bar >= lastBar_) continue;
            // With 192 ticks to a bar, a note at tick 480 lies at bar 2.5. If it lasts 48 ticks
            // and a bar is 20 pixels wide, it is 5 pixels long; shorter notes still get one pixel.
            const int x = XOfBar(static_cast<double>(e.Time) / ticks);
            const int w = std::max(1, static_cast<int>(NoteLength(e) * barWidth_ / ticks));
            p.drawRect(x, 14 + lane * laneDistance_ + 2, w, noteHeight);
        }
        ++lane;
    }
    update();
}

// Copies the cached picture and draws over it what changes often: the selected part and the play
// line. Moving either needs just update(), not Rebuild.
void SongView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
    if (StsWindow.mMaxBar <= 0) return;
    if (selectedPart >= 0 && selectedPart < kStsStylePartCount) {
        const int start = PartWord(selectedPart, kStsStartBar);
        const int length = PartByte(selectedPart, kStsLengthBars);
        // The part is drawn when it overlaps the view. A part from bar 8 with 4 bars, seen in a
        // view from bar 10, is shaded from 10 to 12; an end beyond the view is left to the painter
        // to clip.
        if (start + length >= firstBar_ && start < lastBar_) {
            const int left = XOfBar(std::max(start, firstBar_));
            const int right = XOfBar(start + length);
            p.setPen(QColor(0xC0, 0xC0, 0xFF));
            p.setBrush(QColor(0xC0, 0xC0, 0xC0, 80));
            p.drawRect(left, 12, std::max(right - left, 0), height() - 24);
            // A marker on the lane of each song track that feeds a style track.
            p.setPen(QPen(QColor(0xC0, 0xC0, 0xFF), 2));
            // A negative slot is a style track that no song track feeds, and gets no marker.
            for (int k = 0; k < PartStyleTrackCount(selectedPart); ++k) {
                const int t = StsTrackSlots[static_cast<std::size_t>(selectedPart)][static_cast<std::size_t>(k)];
                if (t >= 0) p.drawLine(left, YOfLane(t), std::max(right, left), YOfLane(t));
            }
        }
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    // The play line comes last so that it lies over notes and shading. playBar may hold a
    // fraction.
    const int x = XOfBar(playBar);
    p.drawLine(x, 12, x, height() - 12);
}

// ---------------------------------------------------------------- window

F_SongtoStyleConverter::F_SongtoStyleConverter(QWidget* parent) : QWidget(parent), styleTempo_(DestinationTempo) {
    // styleTempo_ was just taken from DestinationTempo. The window puts the song's tempo into that
    // global later, and closeEvent gives the style its own back from this copy. The places given
    // to controls below are provisional: InitSongToStyleConverter sets the final ones.
    theWindow = this;
    setObjectName("F_SongtoStyleConverter");
    setWindowTitle("Song to Style Converter");
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(back);
    resize(Px(11000), Px(7875));

    Label3 = new QLabel("Song to Style Converter", this);
    QFont title("Arial");
    title.setPointSizeF(14.25);
    title.setBold(true);
    title.setItalic(true);
    Label3->setFont(title);
    Place(Label3, 120, 60, 4200, 375);
    CtlSrcStyleName = new QLineEdit(this);
    CtlSrcStyleName->setObjectName("CtlSrcStyleName");
    CtlSrcStyleName->setReadOnly(true);
    Place(CtlSrcStyleName, 4440, 90, 4200, 315);
    Label1 = new QLabel("Tempo", this);
    Place(Label1, 8760, 120, 700, 285);
    CtlSrcTempo = new QLineEdit("138", this);
    CtlSrcTempo->setObjectName("CtlSrcTempo");
    Place(CtlSrcTempo, 9480, 90, 600, 315);

    btLoad = new QPushButton("Load GM Song", this);
    btLoad->setObjectName("btLoad");
    Place(btLoad, 120, 510, 1800, 400);
    FrmProject = new QGroupBox("Project", this);
    Place(FrmProject, 2040, 420, 2800, 540);
    btLoadProject = new QPushButton("Load", FrmProject);
    btLoadProject->setObjectName("btLoadProject");
    Place(btLoadProject, 120, 180, 1200, 315);
    btSaveProject = new QPushButton("Save", FrmProject);
    btSaveProject->setObjectName("btSaveProject");
    Place(btSaveProject, 1440, 180, 1200, 315);
    btEditSong = new QPushButton("> Edit Song ", this);
    btEditSong->setObjectName("btEditSong");
    btEditSong->setToolTip("General Song Settings");
    Place(btEditSong, 4960, 510, 1300, 400);
    LbChord = new QLabel(this);
    LbChord->setObjectName("LbChord");
    Place(LbChord, 6360, 540, 900, 315);
    Label14 = new QLabel("Style", this);
    Place(Label14, 7300, 570, 500, 285);
    CtlDestStyleName = new QLineEdit(this);
    CtlDestStyleName->setObjectName("CtlDestStyleName");
    Place(CtlDestStyleName, 7800, 540, 1700, 315);
    btSave = new QPushButton("Save Style", this);
    btSave->setObjectName("btSave");
    Place(btSave, 9600, 510, 1200, 400);
    ctlRefMap = new QCheckBox("Use Ref Map", this);
    Place(ctlRefMap, 9600, 960, 1300, 285);

    frmEvents = new QGroupBox(" Song Data ", this);
    Picevents = new SongView(frmEvents);
    // All sixteen buttons and sound labels are made once and kept hidden; ShowLanes shows as many
    // as the song has lanes.
    for (int i = 0; i < 16; ++i) {
        LabelTrackType[static_cast<std::size_t>(i)] = new QPushButton("DRM", frmEvents);
        LabelTrackType[static_cast<std::size_t>(i)]->setObjectName(QString("LabelTrackType_%1").arg(i));
        LabelTrackType[static_cast<std::size_t>(i)]->hide();
        connect(LabelTrackType[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { LabelTrackType_Click(i); });
        LabelTrackSound[static_cast<std::size_t>(i)] = new QLabel("Sound", frmEvents);
        LabelTrackSound[static_cast<std::size_t>(i)]->hide();
    }

    FrmPlayControl = new QGroupBox("Control Bar", this);
    LEDRectangle = new QFrame(FrmPlayControl);
    LEDRectangle->setObjectName("LEDRectangle");
    LEDRectangle->setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < 8; ++i) {
        LED[static_cast<std::size_t>(i)] = new QLabel(FrmPlayControl);
        LED[static_cast<std::size_t>(i)]->setObjectName(QString("LED_%1").arg(i));
    }
    btPlay = new QPushButton(QString(QChar(0x25B6)), FrmPlayControl);
    btPlay->setObjectName("btPlay");
    btStop = new QPushButton(QString(QChar(0x25A0)), FrmPlayControl);
    btStop->setObjectName("btStop");
    btRewindtoZero = new QPushButton(FrmPlayControl);
    btRewindtoZero->setObjectName("btRewindtoZero");
    btRewindtoZero->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    btRewindtoZero->setToolTip("To bar 1");
    btBackward = new QPushButton(FrmPlayControl);
    btBackward->setObjectName("btBackward");
    btBackward->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    btBackward->setToolTip("One bar back (Left arrow)");
    btForward = new QPushButton(FrmPlayControl);
    btForward->setObjectName("btForward");
    btForward->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    btForward->setToolTip("One bar forward (Right arrow)");
    Label2 = new QLabel("Pos", FrmPlayControl);
    ctlPosition = new QLineEdit("1", FrmPlayControl);
    ctlPosition->setObjectName("ctlPosition");
    Label16 = new QLabel("Sign.", FrmPlayControl);
    ctlSignCounter = new QLineEdit("4", FrmPlayControl);
    Label15 = new QLabel("/", FrmPlayControl);
    CtlSignDivider = new QLineEdit("4", FrmPlayControl);
    Label17 = new QLabel("Tempo", FrmPlayControl);
    ctlPlayTempo = new QLineEdit("138", FrmPlayControl);
    Label4 = new QLabel("Zoom", FrmPlayControl);
    btZoomPlus = new QPushButton("+", FrmPlayControl);
    btZoomMinus = new QPushButton("-", FrmPlayControl);
    btOptions = new QPushButton("O&ptions", FrmPlayControl);
    btOptions->setObjectName("btOptions");
    // StepBar starts this timer after a step out of the view. It looks ten times a second whether
    // the clicks have ceased, so a row of quick clicks redraws the view once.
    ClickTimer = new QTimer(this);
    ClickTimer->setInterval(100);
    connect(ClickTimer, &QTimer::timeout, this, [this] { ClickTimer_Timer(); });

    FrmStyleParts = new QGroupBox("Style Parts", this);
    for (std::size_t c = 0; c < 2; ++c) {
        LbStart[c] = new QLabel("Start", FrmStyleParts);
        LbLen[c] = new QLabel("Length", FrmStyleParts);
        LbPartName[c] = new QLabel("Part Name", FrmStyleParts);
        LbPartType[c] = new QLabel("Part Type", FrmStyleParts);
        for (QLabel* head : {LbStart[c], LbLen[c], LbPartName[c], LbPartType[c]}) {
            QFont f = head->font();
            // Headings are 1.5 points smaller than the normal font but not below 6.5: 9 becomes
            // 7.5, and 7 becomes 6.5.
            f.setPointSizeF(std::max(f.pointSizeF() - 1.5, 6.5));
            head->setFont(f);
        }
    }
    // Sixteen rows are built whatever the style model; the layout shows as many as the destination
    // has parts. Each handler captures its own row number by value.
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Start[k] = new QLineEdit(FrmStyleParts);
        Start[k]->setObjectName(QString("Start_%1").arg(i));
        PartLen[k] = new QLineEdit(FrmStyleParts);
        PartLen[k]->setObjectName(QString("PartLen_%1").arg(i));
        btStylePart[k] = new QPushButton(FrmStyleParts);
        btStylePart[k]->setObjectName(QString("btStylePart_%1").arg(i));
        CmbType[k] = new QComboBox(FrmStyleParts);
        // The position in this box is the part's type code: CmbType_Click stores the index itself,
        // so the entries must keep their order.
        CmbType[k]->addItem("Neutral", 0);
        CmbType[k]->addItem("Playback", 1);
        btDetails[k] = new QPushButton("> Details", FrmStyleParts);
        // The part editor opens after the click handler has returned, and the busy check is made
        // at that later moment.
        connect(btDetails[k], &QPushButton::clicked, this, [this, i] { QTimer::singleShot(0, this, [this, i] { Command([this, i] { ShowPartEditor(*this, i); }); }); });
        connect(Start[k], &QLineEdit::editingFinished, this, [this, i] { Start_Validate(i); });
        connect(PartLen[k], &QLineEdit::editingFinished, this, [this, i] { PartLen_Validate(i); });
        connect(btStylePart[k], &QPushButton::clicked, this, [this, i] { btStylePart_Click(i); });
        connect(CmbType[k], QOverload<int>::of(&QComboBox::activated), this, [this, i] { CmbType_Click(i); });
    }
    StatusInfo = new QLabel(this);
    StatusInfo->setObjectName("StatusInfo");
    StatusInfo->setFrameShape(QFrame::Panel);
    StatusInfo->setFrameShadow(QFrame::Sunken);
    // The status line of the song-to-style page follows the status services.
    if (QtFeedback* feedback = InstalledQtFeedback())
        statusListener_ = feedback->AddStatusListener(kPage, [this](int, const std::string& caption) {
            ShowStatusCaption(StatusInfo, caption);
        });
    btExit = new QPushButton("Exit > Main", this);
    btExit->setObjectName("btExit");

    // Commands run once the handler of the button has returned.
    auto queued = [this](QPushButton* b, void (F_SongtoStyleConverter::*slot)()) {
        // The window is the context object of both the connection and the timer, so a command
        // still waiting when the window is destroyed is dropped instead of reaching a dead object.
        connect(b, &QPushButton::clicked, this, [this, slot] { QTimer::singleShot(0, this, [this, slot] { (this->*slot)(); }); });
    };
    queued(btLoad, &F_SongtoStyleConverter::btLoad_Click);
    queued(btLoadProject, &F_SongtoStyleConverter::btLoadProject_Click);
    queued(btSaveProject, &F_SongtoStyleConverter::btSaveProject_Click);
    queued(btSave, &F_SongtoStyleConverter::btSave_Click);
    queued(btExit, &F_SongtoStyleConverter::btExit_Click);
    queued(btPlay, &F_SongtoStyleConverter::btPlay_Click);
    queued(btStop, &F_SongtoStyleConverter::btStop_Click);
    queued(btEditSong, &F_SongtoStyleConverter::btEditSong_Click);
    queued(btOptions, &F_SongtoStyleConverter::btOptions_Click);
    connect(btRewindtoZero, &QPushButton::clicked, this, [this] { btRewindtoZero_Click(); });
    connect(btBackward, &QPushButton::clicked, this, [this] { btBackward_Click(); });
    connect(btForward, &QPushButton::clicked, this, [this] { btForward_Click(); });
    connect(btZoomPlus, &QPushButton::clicked, this, [this] { Zoom(1); });
    connect(btZoomMinus, &QPushButton::clicked, this, [this] { Zoom(-1); });
    connect(ctlPosition, &QLineEdit::editingFinished, this, [this] { ctlPosition_Validate(); });
    connect(ctlSignCounter, &QLineEdit::editingFinished, this, [this] { SignValidate(); });
    connect(CtlSignDivider, &QLineEdit::editingFinished, this, [this] { SignValidate(); });
    // textEdited is sent for typing only, so the setText in ShowSong does not write back into the
    // state it was read from.
    connect(CtlDestStyleName, &QLineEdit::textEdited, this, [](const QString& t) { SongToStyleWindow.CtlDestStyleName = Bytes(t); });
    connect(CtlSrcTempo, &QLineEdit::editingFinished, this, [this] {
        // Three characters at most are read, then held between 30 and 300: "1385" gives 138 and
        // "12" gives 30. The box is rewritten so that it shows the value in force.
        const int tempo = std::clamp(static_cast<int>(ValText(Bytes(CtlSrcTempo->text()).substr(0, 3))), 30, 300);
        CtlSrcTempo->setText(QString::number(tempo));
        SongToStyleWindow.CtlSrcTempo = std::to_string(tempo);
        DestinationTempo = static_cast<std::int16_t>(tempo);
    });
    connect(ctlPlayTempo, &QLineEdit::editingFinished, this, [this] {
        const int tempo = std::clamp(static_cast<int>(ValText(Bytes(ctlPlayTempo->text()))), 30, 300);
        ctlPlayTempo->setText(QString::number(tempo));
        SongToStyleWindow.ctlPlayTempo = std::to_string(tempo);
        // The tempo is part of the song file made for playing, so a real change drops that file's
        // name and the next Play writes a new one. Leaving the box unchanged keeps the file.
        if (SourceTempo != tempo) {
            SourceTempo = static_cast<std::int16_t>(tempo);
            SongPlayFileName.clear();
        }
    });
    // clicked follows the user's action only, so setChecked from the layout or the other window
    // does not save the setting again or bounce between the two boxes.
    connect(ctlRefMap, &QCheckBox::clicked, this, [this](bool on) {
        SaveSetting("Options", "ApplyRefForSongToStyle", on ? "True" : "False");
        ApplyRefForSongToStyle = on ? kTrue : kFalse;
        // The reference map window's box for this converter follows while both are open.
        if (F_ReferenceMap* maps = F_ReferenceMap::Open()) maps->ctlApplyMap[1]->setChecked(on);
    });

    // The parts belong to the program, not to the window: they are set up once, and a window
    // opened later finds them as the user left them.
    if (StsPartsInitialised == kFalse) {
        StsWindow.mMaxStsTracks = MaxStsTracksForDestination();
        InitStsParts();
        StsPartsInitialised = kTrue;
    }
    // Every key typed in the window passes here first (the transport keys).
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    InitSongToStyleConverter();
    ShowSong();
    ShowBeatLights();
}

F_SongtoStyleConverter::~F_SongtoStyleConverter() {
    // The listener holds a pointer to this window and must go with it. An id of 0 means that none
    // was added; the feedback object is asked for again, as it may be gone by now.
    if (statusListener_ != 0)
        if (QtFeedback* feedback = InstalledQtFeedback()) feedback->RemoveStatusListener(statusListener_);
}

F_SongtoStyleConverter* F_SongtoStyleConverter::Open() { return theWindow.data(); }

// Refuses a step with a beep while the window is busy and otherwise runs it at once. It only reads
// the flag and does not set it, so a step may call another command that passes through here as
// well.
void F_SongtoStyleConverter::Command(const std::function<void()>& step) {
    if (StsWindow.busy) {
        Host().feedback->Beep();
        return;
    }
    step();
}

void F_SongtoStyleConverter::SizeTo(const QSize& size) {
    // In the main window the frame decides the size: it grows by what the window lacks, or
    // the frame would keep showing a corner of a larger window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The frame changes by the difference alone, which keeps its border: a frame of 1000 by
        // 700 with 990 by 660 inside, asked for 1100 by 660, becomes 1110 by 700.
        const QSize shown = frame->contentsRect().size();
        const QSize frameSize = frame->size() + (size - shown);
        frame->resize(frameSize);
        // Covers the case where the frame did not pass its new size on to the window.
        if (size != this->size()) resize(size);
        return;
    }
    resize(size);
}

// Rewrites the captions from the loaded language, taking the English text for an empty entry. It
// moves nothing: the widths that captions need are worked out by InitSongToStyleConverter, which
// calls this first.
void F_SongtoStyleConverter::AdaptStsToLanguage() {
    const auto text = [](int n, const char* fallback) {
        const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
        return t.empty() ? QString::fromLatin1(fallback) : Text(t);
    };
    // A menu command's caption as a tool tip, access-key marks left out.
    const auto tip = [](const char* key) { return Text(" " + CaptionOf(key) + " "); };
    FrmProject->setTitle(text(112, "Project"));
    Label16->setText(text(113, "Sign."));
    for (std::size_t c = 0; c < 2; ++c) {
        LbStart[c]->setText(text(114, "Start"));
        LbLen[c]->setText(text(115, "Length"));
        LbPartName[c]->setText(text(116, "Part Name"));
        LbPartType[c]->setText(text(117, "Part Type"));
    }
    QString options = text(100, "Options");
    // Sets an access-key mark before a p that has none: "Options" becomes "O&ptions", and a
    // caption already marked stays as it is.
    options.replace(QRegularExpression("(?<!&)p"), "&p");
    btOptions->setText(options);
    btLoad->setToolTip(tip("lod_gm_song"));
    btSave->setToolTip(tip("sav_kn"));
    btLoadProject->setToolTip(tip("lod_sts"));
    btSaveProject->setToolTip(tip("sav_sts"));
    btExit->setText(text(243, "Exit > Main"));
    // The window's other fixed captions.
    Label3->setText(text(192, "Song to Style Converter"));
    setWindowTitle(Label3->text());
    btLoad->setText(text(193, "Load GM Song"));
    btLoadProject->setText(text(181, "Load"));
    btSaveProject->setText(text(182, "Save"));
    btEditSong->setText(text(194, "> Edit Song "));
    btSave->setText(text(13, "Save Style"));
    ctlRefMap->setText(text(179, "Use Ref Map"));
    frmEvents->setTitle(text(196, " Song Data "));
    FrmPlayControl->setTitle(text(197, "Control Bar"));
    // With a song loaded the box holds the song's name and must not be overwritten by a change of
    // language.
    if (!StsSongLoaded) CtlSrcStyleName->setText(text(198, "< No Song in Memory >"));
    // The menu belongs to the page in front, so it is renewed only while this window is that page.
    if (isVisible() && CurrentPage == kPage) SetMenuForPage("SongToStyleConverter");
}

void F_SongtoStyleConverter::InitSongToStyleConverter() {
    // SizeTo below sends a resize event, and resizeEvent calls this method again. The inner call
    // returns here and the outer one goes on with the new size, so laying_ has to be cleared at
    // the end.
    if (laying_) return;
    laying_ = true;
    // The small layout has one fixed size; the large one has a least size and keeps whatever the
    // user made bigger.
    const bool small = SmallScreen != 0;
    if (small) {
        if (width() != Px(9375) || height() != Px(6450)) SizeTo(QSize(Px(9375), Px(6450)));
    } else if (width() < Px(9450) || height() < Px(6900)) {
        SizeTo(QSize(std::max(width(), Px(9450)), std::max(height(), Px(6900))));
    }
    AdaptStsToLanguage();
    const int parts = std::min<int>(DestinationPartCount, 16);
    // split is the row with which the second column begins, by destination model. When it stays 0,
    // all rows go into the right column and the left one stays empty. Model 22 on a small screen
    // is tested ahead of the range 16 to 22, which would otherwise take it.
    int split = 0;
    const int m = DestinationModel;
    if ((m >= 1 && m <= 5) || (m >= 11 && m <= 13)) split = IntroParts[1];
    else if (m == 22 && small) split = FillParts[2];
    else if ((m >= 6 && m <= 10) || (m >= 16 && m <= 22) || (m >= 24 && m <= 27) || m == 33 || m == 37 || m == 38) split = FillParts[1];
    // The fixed boxes of a row (start, length, type, details) and their gaps; the part button
    // takes the rest of the column.
    const int boxWidth = small ? 400 : 450;
    const int boxStep = small ? 450 : 510;
    const int typeWidth = small ? 1260 : 1350;
    const int detailsWidth = small ? 800 : 900;
    // What a row needs besides its part button: in the large layout 1020 + 60 + 1350 + 60 + 900 +
    // 240 = 3630. The 240 stands for 120 at either side.
    const int fixedWidth = 2 * boxStep + 60 + typeWidth + 60 + detailsWidth + 240;
    int leastButton = small ? 1000 : 800;
    if (!small) {
        // Every part name fits its button: the widest name sets the least button width, and
        // the window grows to hold two such columns.
        int widestName = 0;
        for (int i = 0; i < parts; ++i) {
            const QString name = Text(GetPartName(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(i)));
            widestName = std::max(widestName, btStylePart[static_cast<std::size_t>(i)]->fontMetrics().horizontalAdvance(name));
        }
        leastButton = std::max(leastButton, (widestName + 16) * kTwipsPerPixel);
        // Two columns have to fit: a least button of 2000 asks for 2 * (2000 + 3630) + 300 =
        // 11560. The extra pixel in the new size makes up for the rounding down in Px, which could
        // leave the window just short.
        if (width() * kTwipsPerPixel < 2 * (leastButton + fixedWidth) + 300)
            SizeTo(QSize(Px(2 * (leastButton + fixedWidth) + 300 + kTwipsPerPixel), height()));
    }
    // Read after the growth above, since everything from here on is placed against the final
    // width.
    const int w = width() * kTwipsPerPixel;
    const int column = small ? 4580 : std::max((w - 300) / 2, leastButton + fixedWidth);
    const int partButton = small ? 1000 : std::max(column - fixedWidth, leastButton);
    const int rowStep = small ? 270 : 330;
    const int rowHeight = small ? 255 : 300;
    const int firstRow = small ? 310 : 480;
    const int headerTop = small ? 120 : 220;
    int row = 0;
    int rows = 0;
    int x = 0;
    std::array<bool, 2> columnUsed{false, false};
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const bool shown = i < parts;
        for (QWidget* c : std::initializer_list<QWidget*>{Start[k], PartLen[k], btStylePart[k], CmbType[k], btDetails[k]}) c->setVisible(shown);
        if (!shown) continue;
        // The row count starts over at the top of the next column. The test for i > 0 keeps a
        // split of 0 from moving x, as that case is handled by left below.
        if (i == split && i > 0) {
            row = 0;
            x += column;
        }
        // Notes which column holds rows, so that headings are shown only above those.
        columnUsed[x > 0 || split == 0 ? 1 : 0] = true;
        const int top = row * rowStep + firstRow;
        const int left = (split == 0 ? column : x) + 120;
        Place(Start[k], left, top, boxWidth, rowHeight);
        Place(PartLen[k], left + boxStep, top, boxWidth, rowHeight);
        Place(btStylePart[k], left + 2 * boxStep, top, partButton, rowHeight);
        Place(CmbType[k], left + 2 * boxStep + partButton + 60, top, typeWidth, rowHeight);
        Place(btDetails[k], left + 2 * boxStep + partButton + typeWidth + 120, top, detailsWidth, rowHeight);
        btStylePart[k]->setText(Text(StsPartName(static_cast<std::uint8_t>(m), i)));
        const std::uint8_t kind = PartKindOfName(GetPartName(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(i)));
        // Laying out also writes the part's kind into the part data, so a layout after a change of
        // model brings that up to date. The kind comes from GetPartName and not from the caption
        // on the button.
        SetPartByte(i, kStsPartKind, kind);
        for (QWidget* w : std::initializer_list<QWidget*>{Start[k], PartLen[k], CmbType[k]}) {
            QPalette pal = w->palette();
            // Text boxes paint their background from Base and the combo box takes Button, so both
            // are set.
            pal.setColor(QPalette::Base, KindColour(kind));
            pal.setColor(QPalette::Button, KindColour(kind));
            w->setPalette(pal);
        }
        ++row;
        // Keeps the length of the longer column; it decides the height of the parts frame.
        rows = std::max(rows, row);
    }
    for (std::size_t c = 0; c < 2; ++c) {
        const int left = static_cast<int>(c) * column + 120;
        const std::pair<QLabel*, int> heads[] = {{LbStart[c], 0}, {LbLen[c], boxStep}, {LbPartName[c], 2 * boxStep},
                                                 {LbPartType[c], 2 * boxStep + partButton + 60}};
        for (const auto& [label, offset] : heads) {
            // The offset tells the columns apart: 2 * boxStep is the part name and gets the
            // button's width, a larger one is the type, a smaller one is start or length.
            Place(label, left + offset, headerTop, offset == 2 * boxStep ? partButton : offset > 2 * boxStep ? typeWidth : boxStep, small ? 180 : 240);
            label->setVisible(columnUsed[c]);
        }
    }
    const int h = height() * kTwipsPerPixel;
    // The title and header rows: names stretch, the tempo and Save keep to the right edge.
    // The title takes the width its caption needs in the font the screen gives it (the
    // substitute for a missing Arial can be wider); the style name box follows it.
    const int titleWidth =
        std::max(3600, (Label3->fontMetrics().horizontalAdvance(Label3->text()) + 6) * kTwipsPerPixel);
    Place(Label3, 120, 60, titleWidth, 375);
    // A title of the least width ends at 120 + 3600, and with a gap of 80 the name begins at 3800.
    // A title 4000 wide moves it to 4200.
    const int nameLeft = std::max(3800, 120 + titleWidth + 80);
    Place(CtlSrcStyleName, nameLeft, 90, std::max(w - 1600 - nameLeft, 1200), 315);
    Place(Label1, w - 1500, 120, 700, 285);
    Place(CtlSrcTempo, w - 800, 90, 650, 315);
    Place(btLoad, 120, 510, 1500, 400);
    Place(FrmProject, 1680, 420, 2700, 540);
    Place(btLoadProject, 100, 180, 1200, 315);
    Place(btSaveProject, 1380, 180, 1200, 315);
    // The frame's title stands above its buttons in the screen's font: the buttons start below
    // it, and the frame grows to hold them.
    {
        const int below = FrmProject->fontMetrics().height() + 1;
        for (QPushButton* button : {btLoadProject, btSaveProject})
            if (button->y() < below) button->move(button->x(), below);
        FrmProject->resize(FrmProject->width(), std::max(FrmProject->height(), btLoadProject->geometry().bottom() + 5));
    }
    // Buttons and boxes take the width their captions need in the language loaded.
    const auto needed = [](const QWidget* control, int least, int room) {
        // The access-key mark takes no room on screen and is left out of the measure. Text and
        // room are in pixels, least and the result in twips. The cast demands that just buttons
        // and check boxes are passed in.
        return std::max(least, (control->fontMetrics().horizontalAdvance(
                                    static_cast<const QAbstractButton*>(control)->text().remove(QLatin1Char('&'))) + room) *
                                   kTwipsPerPixel);
    };
    Place(btEditSong, 4440, 510, needed(btEditSong, 1400, 12), 400);
    // This row is placed from the right edge leftwards. With a width of 11000 and a Save button of
    // 1250, the button starts at 9600, the style name at 8200 and its label at 7650.
    const int saveWidth = needed(btSave, 1250, 12);
    Place(btSave, w - 150 - saveWidth, 510, saveWidth, 400);
    Place(CtlDestStyleName, w - 250 - saveWidth - 1300, 540, 1300, 315);
    Place(Label14, w - 250 - saveWidth - 1850, 570, 500, 285);
    Place(LbChord, 4440, 960, 1400, 285);
    const int mapWidth = needed(ctlRefMap, 1300, 26);
    Place(ctlRefMap, w - 100 - mapWidth, 960, mapWidth, 285);
    // The layout goes up from the bottom: eight rows of the large layout need 8 * 330 + 480 + 90 =
    // 3210. The 480 kept below the frame hold the status line and the Exit button.
    const int partsHeight = rows * rowStep + firstRow + 90;
    const int partsTop = h - partsHeight - 480;
    Place(FrmStyleParts, 60, partsTop, w - 150, partsHeight);
    FrmStyleParts->setTitle(small ? QString()
                                  : ProgramTexts[176].empty() ? QStringLiteral("Style Parts") : Text(ProgramTexts[176]));
    const int barHeight = small ? 460 : 580;
    Place(FrmPlayControl, 60, partsTop - barHeight - 40, w - 150 - (small ? 135 : 0), barHeight);
    // The control bar, left to right: beat lights, transport, position, time signature,
    // tempo, zoom, options.
    {
        const int top = small ? 150 : 190;
        const int height = small ? 285 : 315;
        int at = 100;
        const int ledStep = 130;
        Place(LEDRectangle, at, top, 8 * ledStep + 30, height);
        for (int i = 0; i < 8; ++i) {
            const int size = small ? 105 : 120;
            Place(LED[static_cast<std::size_t>(i)], at + 30 + i * ledStep, top + (height - size) / 2, size, size);
        }
        at += 8 * ledStep + 90;
        // Places a control at the running position and moves that on by width and gap, so the
        // order of the calls below is the order on screen. The larger gap of 90 separates groups.
        const auto next = [&](QWidget* control, int width, int gap = 30) {
            Place(control, at, top, width, height);
            at += width + gap;
        };
        const int button = small ? 380 : 400;
        next(btPlay, button);
        next(btStop, button, 90);
        next(btRewindtoZero, button);
        next(btBackward, button);
        next(btForward, button, 90);
        next(Label2, small ? 300 : 330);
        next(ctlPosition, small ? 450 : 500, 90);
        next(Label16, small ? 420 : 450);
        next(ctlSignCounter, 330, 0);
        next(Label15, 100, 0);
        next(CtlSignDivider, 330, 90);
        next(Label17, small ? 480 : 620);
        next(ctlPlayTempo, small ? 420 : 480, 90);
        next(Label4, small ? 420 : 560);
        next(btZoomPlus, 330, 0);
        next(btZoomMinus, 330, 90);
        next(btOptions, small ? 850 : 900);
    }
    Place(StatusInfo, 60, partsTop + partsHeight + 60, w - 1800, 330);
    Place(btExit, w - 1650, partsTop + partsHeight + 30, 1500, 400);
    // A longer caption (another language) widens the button to the left, and the status line
    // gives it the room.
    if (const int needed = btExit->sizeHint().width(); needed > btExit->width()) {
        // right() is the last pixel inside the button, hence the + 1: with right at 899 and a need
        // of 130, the button starts at 770 and still ends at 899.
        const int right = btExit->geometry().right();
        btExit->setGeometry(right + 1 - needed, btExit->y(), needed, btExit->height());
        const int statusRight = btExit->x() - 60 / kTwipsPerPixel;
        if (StatusInfo->geometry().right() >= statusRight)
            StatusInfo->resize(std::max(0, statusRight - StatusInfo->x()), StatusInfo->height());
    }
    const int eventsTop = 1300;
    // The song view gets what is left between the header rows and the control bar, but not less
    // than 900.
    Place(frmEvents, 60, eventsTop, w - 150, std::max(partsTop - barHeight - 80 - eventsTop, 900));
    // The 1500 taken off when sounds are shown is the room for their names at the right of the
    // view.
    const int viewWidth = frmEvents->width() * kTwipsPerPixel - 705 - (StsWindow.mShowSounds ? 1500 : 0);
    Place(Picevents, 600, 240, std::max(viewWidth, 600), frmEvents->height() * kTwipsPerPixel - 300);
    // CurrentMapName is a callable that may not be set, so it is tested before the call. The box
    // appears only while a map has a name.
    ctlRefMap->setVisible(Engine.CurrentMapName && !Engine.CurrentMapName().empty());
    ctlRefMap->setChecked(ApplyRefForSongToStyle != 0);
    if (Engine.CurrentMapName) ctlRefMap->setToolTip(FromWindows1252("Map: " + Engine.CurrentMapName()));
    // Comes after the view has its place, because the buttons of the lanes are positioned from the
    // view's own position and size.
    ShowLanes();
    laying_ = false;
}

void F_SongtoStyleConverter::ShowLanes() {
    // Rebuild goes first, since it sets the lane distance that YOfLane uses.
    Picevents->Rebuild();
    int lane = 0;
    for (int t = 0; t < kStsUsedSongTracks; ++t) {
        if (!SongHeaders.Contains(0, t) || SongHeaders(t).EventCount <= 1) continue;
        auto* type = LabelTrackType[static_cast<std::size_t>(lane)];
        type->setText(QString::fromLatin1(SongTrackTypeLabel(SongHeaders(t).TrackType).c_str()));
        // The buttons are siblings of the view, not its children, so the view's top is added.
        // Taking off 8 centres a button of 16 pixels on the lane.
        const int y = Picevents->y() + Picevents->YOfLane(lane) - 8;
        type->setGeometry(Px(60), y, Px(500), 16);
        type->show();
        auto* sound = LabelTrackSound[static_cast<std::size_t>(lane)];
        sound->setVisible(StsWindow.mShowSounds);
        sound->setGeometry(Picevents->x() + Picevents->width() + 4, y, Px(1450), 16);
        sound->setText(Text(SoundName(t)));
        ++lane;
    }
    // Hides the rows left over from a song that had more lanes.
    for (int n = lane; n < 16; ++n) {
        LabelTrackType[static_cast<std::size_t>(n)]->hide();
        LabelTrackSound[static_cast<std::size_t>(n)]->hide();
    }
}

// Fills the controls from the shared state after a song or project was loaded or analysed again. A
// tempo stored empty leaves its box as it is. setText does not send editingFinished, so none of
// the validating handlers runs from here.
void F_SongtoStyleConverter::ShowSong() {
    CtlSrcStyleName->setText(!StsSongLoaded && !ProgramTexts[198].empty() ? Text(ProgramTexts[198])
                                                                           : Text(SongToStyleWindow.CtlSrcStyleName));
    CtlDestStyleName->setText(Text(SongToStyleWindow.CtlDestStyleName));
    if (!SongToStyleWindow.CtlSrcTempo.empty()) CtlSrcTempo->setText(Text(SongToStyleWindow.CtlSrcTempo));
    if (!SongToStyleWindow.ctlPlayTempo.empty()) ctlPlayTempo->setText(Text(SongToStyleWindow.ctlPlayTempo));
    ctlPosition->setText(Text(SongToStyleWindow.ctlPosition.empty() ? std::string("1") : SongToStyleWindow.ctlPosition));
    ctlSignCounter->setText(QString::number(SourceTimeSignature.Numerator));
    CtlSignDivider->setText(QString::number(SourceTimeSignature.Denominator));
    btEditSong->setEnabled(StsSongLoaded);
    SetAllPartParas();
    InitSongToStyleConverter();
    ShowBeatLights();
    if (!IsPlaying) ShowPositionChord();
}

void F_SongtoStyleConverter::SetAllPartParas() {
    for (int i = 0; i < 16; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Start bars are kept from 0 and shown from 1; the length is a plain count.
        Start[k]->setText(QString::number(PartWord(i, kStsStartBar) + 1));
        PartLen[k]->setText(QString::number(PartByte(i, kStsLengthBars)));
        // The box has two entries, so a higher stored type is shown as the second.
        CmbType[k]->setCurrentIndex(std::min<int>(PartByte(i, kStsPartType), 1));
    }
}

// A part number outside the rows, such as -1, removes the underline from all of them.
void F_SongtoStyleConverter::UnderlinePart(int part) {
    for (int i = 0; i < 16; ++i) {
        QFont f = btStylePart[static_cast<std::size_t>(i)]->font();
        f.setUnderline(i == part);
        btStylePart[static_cast<std::size_t>(i)]->setFont(f);
    }
}

void F_SongtoStyleConverter::btLoad_Click() {
    Command([this] {
        std::string pattern = ".MID";
        std::string title = ProgramTexts[83].empty() ? std::string("Load General MIDI Song") : ProgramTexts[83];
        std::string start = GetModelPath(kStsSongFileModel, AppPath + "/") ;
        const std::string path = SelectFile(start, pattern, title);
        // An empty path or one that ends in a slash names no file; nothing has been changed up to
        // here.
        if (path.empty() || path.back() == '/') return;
        // The file is read before the old song is given up, so a failed read leaves the present
        // song loaded and playing.
        const std::int32_t size = LoadFileToMemory(path);
        if (size <= 0) {
            // An empty file reads without complaint: it holds no song either.
            std::error_code error;
            // The forms taking an error code do not throw when the file vanishes or cannot be
            // read; such a file simply gets no message here.
            if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error)
                ShowMessage(48, GetFileName(path) + MessageTexts[209], 0, 0);
            return;
        }
        // Asked first, because btStop_Click on a standing song does something else: it moves the
        // position back to bar 1.
        if (IsPlaying) btStop_Click();
        F_MCIControl.midi_stop(true);
        // Without this, Play would start the file made for the previous song.
        SongPlayFileName.clear();
        LoadGmSongImage(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(size)), path);
        // Computed after the load, from the bar count and bar length then in force.
        F_MCIControl.mMaxStep = StepsOfTicks(std::int64_t{StsWindow.mMaxBar} * BarTicks);
        SongToStylePlay.mMaxBar = StsWindow.mMaxBar;
        StatusInfo->clear();
        ShowSong();
        // The summary follows ShowSong, so it describes the song now on screen and takes the place
        // of the line cleared above.
        ShowStatusCaption(StatusInfo, ToWindows1252(SongChordSummary()));
        btPlay->setFocus();
    });
}

void F_SongtoStyleConverter::btLoadProject_Click() {
    Command([this] {
        std::string pattern = ".STS";
        std::string title = CaptionOf("lod_sts");
        if (title.empty()) title = "Load Song to Style Project";
        std::string start = GetModelPath(kStsModel, AppPath) ;
        const std::string path = SelectFile(start, pattern, title);
        if (path.empty() || path.back() == '/') return;
        // A running song is stopped only once a project has been chosen, so cancelling the file
        // dialog does not interrupt it.
        if (IsPlaying) btStop_Click();
        LoadStsProject(path);
        SongToStylePlay.mMaxBar = StsWindow.mMaxBar;
        ShowSong();
    });
}

void F_SongtoStyleConverter::btSaveProject_Click() {
    Command([this] {
        std::string pattern = ".sts";
        std::string title = CaptionOf("sav_sts");
        // A caption that is empty or has no "sav" in it, in whatever case, gives way to the
        // English title.
        if (title.empty() || LowerAscii(title).find("sav") == std::string::npos) title = "Save Song to Style Project";
        std::string folder = GetModelPath(kStsModel, AppPath + "/");
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        // All trailing slashes were removed above, so exactly one joins folder and name: "Songs//"
        // becomes "Songs/" and the file name.
        std::string proposed = folder + "/" + StsProjectFileName(Bytes(CtlSrcStyleName->text()));
        const std::string path = SelectFile(proposed, pattern, title);
        if (path.empty() || path.back() == '/') return;
        // The tempo boxes write to the state only when editing finishes, so what stands in the
        // boxes is taken over here before the project is saved.
        SongToStyleWindow.CtlDestStyleName = Bytes(CtlDestStyleName->text());
        SongToStyleWindow.CtlSrcTempo = Bytes(CtlSrcTempo->text());
        SongToStyleWindow.ctlPlayTempo = Bytes(ctlPlayTempo->text());
        SetMousePointer(11);
        SaveStsProject(path);
        SetMousePointer(0);
    });
}

void F_SongtoStyleConverter::btSave_Click() {
    Command([this] {
        if (!StsSongLoaded) return;
        // The style is built in the style memory: work there that is not saved (and is not
        // this window's) is asked about first, and saved with its own tempo on a Yes.
        const std::int16_t windowTempo = DestinationTempo;
        // While the style in memory is compared and perhaps saved, it gets back its own tempo; the
        // song's tempo has been standing in that global. It is restored before the return below,
        // so a refusal changes nothing.
        DestinationTempo = styleTempo_;
        // The question is left out when the style in memory is still the one this window last
        // made.
        const bool mayReplace = StyleFingerprint() == songStyleFingerprint || MayReplaceStyleInMemory(kReplaceStyleQuestion);
        DestinationTempo = windowTempo;
        if (!mayReplace) return;
        SongToStyleWindow.CtlDestStyleName = Bytes(CtlDestStyleName->text());
        SongToStyleWindow.CtlSrcTempo = Bytes(CtlSrcTempo->text());
        // On failure the notes about the last conversion and the style's tempo stay as they were,
        // and a save made by the question above is still reported.
        if (!ConvertSongToStyle()) {
            ShowSaveMadeByQuestion();
            ShowMessage(48, "The style could not be built from the song; see the error log.");
            return;
        }
        // The style in memory now carries the song's tempo, so this is the value closeEvent has to
        // leave behind.
        styleTempo_ = DestinationTempo;
        NoteSongStyleInMemory();
        // A part without notes is named before it is written empty.
        if (const std::vector<std::uint8_t> empty = StsEmptyStyleParts(); !empty.empty())
            if (ShowMessage(48, StsEmptyPartsQuestion(empty), 1, 1) != 1) {
                // An answer other than 1 stops before a file is written. The new style stays in
                // memory and is already noted as this window's own.
                ShowSaveMadeByQuestion();
                return;
            }
        // A written file is named, and the style in memory counts as saved; a save the
        // question made of the style replaced stays named before it.
        SaveStyleAndNameTheFile();
        // Noted again, so that whatever saving changed in the style is not taken for foreign work
        // the next time.
        NoteSongStyleInMemory();
        ShowSaveMadeByQuestion();
    });
}

// Returns false only when the user cancels, and Exit then stays in the window. In the other cases,
// a failed conversion and a refusal to replace included, it returns true and the window may close.
bool F_SongtoStyleConverter::TakeSongStyleIntoMemory() {
    // The style made from the song goes into the style in memory, for the editor and the
    // other windows to go on with. A style in memory that holds notes of its own (not this
    // window's last conversion) is replaced only when the user says so, and a song whose
    // parts hold no notes replaces nothing.
    if (!StsSongLoaded) return true;
    // Already there, as the song stands (Save Style made it): nothing to build again.
    if (StyleFingerprint() == songStyleFingerprint && StsWorkFingerprint() == songWorkFingerprint) return true;
    if (!StsStyleTracksHoldNotes()) {
        // Tells the user why no style was taken over; leaving goes on.
        ShowMessage(64, MessageTexts[kSongPartsEmptyText], 1, 0);
        return true;
    }
    const std::int16_t windowTempo = DestinationTempo;
    // The comparison is made with the style's own tempo in place, as in btSave_Click, and the
    // window's tempo is put back before the question.
    DestinationTempo = styleTempo_;
    // A style counts as foreign when it holds notes and is not this window's last conversion; one
    // without notes is replaced without asking.
    const bool own = StyleInMemoryHoldsNotes() && StyleFingerprint() != songStyleFingerprint;
    const bool unsaved = StyleChangedSinceKept();
    DestinationTempo = windowTempo;
    if (own) {
        const std::string question =
            (unsaved ? MessageTexts[kStyleNotSavedText] + "|" : std::string()) + MessageTexts[kTakeSongStyleQuestion];
        // Unsaved work is kept when Return answers.
        const std::int16_t answer = ShowMessage(32, question, unsaved ? 2 : 1, 3);
        // Answer 2 cancels the exit, 6 lets the conversion run, and a different answer leaves with
        // the style in memory as it is.
        if (answer == 2) return false;
        if (answer != 6) return true;
    }
    if (ConvertSongToStyle()) {
        styleTempo_ = DestinationTempo;
        NoteSongStyleInMemory();
    }
    return true;
}

void F_SongtoStyleConverter::btExit_Click() {
    Command([this] {
        SongToStyleWindow.CtlDestStyleName = Bytes(CtlDestStyleName->text());
        SongToStyleWindow.CtlSrcTempo = Bytes(CtlSrcTempo->text());
        // Set before the conversion and kept after the window has gone.
        SourceModel = kStsModel;
        if (!SongName.empty() && !TakeSongStyleIntoMemory()) return;
        mExitRunning = true;
        // The surrounding frame is closed when there is one; a window standing alone closes
        // itself.
        if (QWidget* frame = parentWidget()) frame->close();
        else close();
    });
}

void F_SongtoStyleConverter::btEditSong_Click() {
    Command([this] {
        if (!StsSongLoaded) return;
        // The editor lives on the stack and exec() holds this method until it closes. An edit can
        // change the number of tracks, so the lanes are laid out afterwards.
        F_SongEditor editor(this);
        editor.exec();
        InitSongToStyleConverter();
    });
}

void F_SongtoStyleConverter::btPlay_Click() {
    Command([this] {
        if (!StsSongLoaded || StsWindow.mMaxBar <= 0) return;
        // A part shifts the play line by its start bar; the song itself starts at bar 0.
        SongToStylePlay.mBarOffset = 0;
        // A song already playing is not started again; only a standing player or a playing part is
        // replaced.
        if (!IsPlaying || StsWindow.mPartPlay) {
            if (IsPlaying) F_MCIControl.midi_stop();
            IsPlaying = false;
            // The end is given in steps of 48 ticks: a bar of 192 ticks has 4 steps, so 32 bars
            // end at 128.
            F_MCIControl.To_ = std::to_string(std::int64_t{StsWindow.mMaxBar} * (BarTicks / 48));
            // The file is written only when none is named, as after a change of song, tempo or
            // time signature.
            if (SongPlayFileName.empty()) NewSongMidifile();
            // The song plays from the bar in the position box.
            const int position = StsPositionOfText(ValText(Bytes(ctlPosition->text())), StsWindow.mMaxBar);
            // The start step has to be set before Play, which starts the player at once.
            PlayerFromText = std::to_string(StsStartStepOfPosition(position, BarTicks));
            Play(SongPlayFileName, false);
        }
        // Red marks the time in which a click on a Start box takes over the play position;
        // eventFilter accepts that only while no part plays.
        if (StsWindow.mStartFromPosition) ColourStartBoxes(true);
        StsWindow.mPartPlay = false;
        SongToStylePlay.mPartPlay = false;
        ShowPlayState();
    });
}

void F_SongtoStyleConverter::btStop_Click() {
    Picevents->selectedPart = -1;
    if (IsPlaying) {
        // Remembers whether a part or the song was stopped, which TransportKey hands on to choose
        // what the next key does. It must be read before the play state changes.
        StsWindow.mFromPartPlay = StsWindow.mPartPlay;
        F_MCIControl.midi_stop();
        IsPlaying = false;
        btPlay->setFocus();
        if (StsWindow.mStartFromPosition) ColourStartBoxes(false);
    } else if (CurrentPage == kPage) {
        // A second Stop goes back to the song's start.
        ctlPosition->setText("1");
        ctlPosition_Validate();
    }
    IsPlaying = false;
    // Drops a position still waiting from the step buttons; a click timer that is running then
    // finds nothing to do.
    SongToStylePlay.mPosRequest = false;
    ShowPlayState();
}

void F_SongtoStyleConverter::btRewindtoZero_Click() {
    ctlPosition->setText("1");
    SongToStyleWindow.ctlPosition = "1";
    if (!IsPlaying) {
        ctlPosition_Validate();
        return;
    }
    // While a file plays, the box and the request are all that is set; the play timer takes the
    // new position from them.
    SongToStylePlay.mLastClickTime = PlaybackClock();
    SongToStylePlay.mPosRequest = true;
}

namespace {

// One bar back or forward: while a file plays, the play timer applies the new position;
// otherwise the position line moves at once inside the view, and a bar outside it is
// shown by the click timer once the clicks have stopped.
void StepBar(F_SongtoStyleConverter& w, int step) {
    const int position = StsPositionOfText(ValText(Bytes(w.ctlPosition->text())), StsWindow.mMaxBar);
    const StsBarStep next = StsStepBar(position, step, w.Picevents->FirstBar(), w.Picevents->LastBar(), StsWindow.mMaxBar);
    // At the song's first or last bar nothing moves. The arrow mark is cleared here because
    // ctlPosition_Validate, which normally does so, is not reached.
    if (!next.changed || StsWindow.mMaxBar <= 0) {
        StsWindow.mFromArrowKey = false;
        return;
    }
    w.ctlPosition->setText(QString::number(next.position));
    SongToStyleWindow.ctlPosition = std::to_string(next.position);
    // Each click renews the time, so the wait for the clicks to stop starts over.
    SongToStylePlay.mLastClickTime = PlaybackClock();
    SongToStylePlay.mPosRequest = true;
    if (IsPlaying) return;
    w.ShowPositionChord();
    // Leaving the view needs a redraw of all its notes, which is put off to the timer. mScrollBack
    // tells ctlPosition_Validate to turn a page back.
    if (next.outsideView) {
        if (next.scrollBack) StsWindow.mScrollBack = true;
        w.ClickTimer->start();
    } else {
        // Inside the view only the line moves, which a repaint shows. The position counts from 1,
        // playBar from 0: position 9 puts the line at 8.
        w.Picevents->playBar = next.position - 1;
        w.Picevents->update();
    }
}

}  // namespace

void F_SongtoStyleConverter::btBackward_Click() { StepBar(*this, -1); }
void F_SongtoStyleConverter::btForward_Click() { StepBar(*this, 1); }

void F_SongtoStyleConverter::ClickTimer_Timer() {
    // Goes on waiting until more than one unit of PlaybackClock has passed since the last click,
    // then lets one validation redraw the view.
    if (!SongToStylePlay.mPosRequest || !(PlaybackClock() - 1 > SongToStylePlay.mLastClickTime)) return;
    ClickTimer->stop();
    // The request stays: the next Play starts from this position once more.
    ctlPosition_Validate();
}

void F_SongtoStyleConverter::btOptions_Click() {
    const auto text = [](int n, const char* fallback) {
        const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
        return t.empty() ? QString::fromLatin1(fallback) : Text(t);
    };
    QMenu menu(this);
    menu.setObjectName("OptionsPopup");
    menu.addAction(text(100, "Options"))->setEnabled(false);
    menu.addSeparator();
    const std::pair<QString, bool> entries[] = {{text(135, "Show sounds"), StsWindow.mShowSounds},
                                                {text(136, "Automatic configuration"), StsWindow.mAutoConfig},
                                                {text(137, "Start from position"), StsWindow.mStartFromPosition}};
    // Each entry carries a number from 1 to 3 for the switch below. The heading carries none, so
    // its data is invalid and it can never be taken for a choice.
    for (int i = 0; i < 3; ++i) {
        QAction* a = menu.addAction(entries[i].first);
        a->setCheckable(true);
        a->setChecked(entries[i].second);
        a->setData(i + 1);
    }
    // Places the menu with its lower right corner at the button's upper right corner, so that it
    // opens upwards from the control bar.
    const QPoint at = btOptions->mapToGlobal(QPoint(btOptions->width(), 0));
    QAction* chosen = menu.exec(at - QPoint(menu.sizeHint().width(), menu.sizeHint().height()));
    if (chosen == nullptr || !chosen->data().isValid()) return;
    switch (chosen->data().toInt()) {
    case 1:
        StsWindow.mShowSounds = !StsWindow.mShowSounds;
        // The names of the sounds take width from the song view, so the window is laid out again
        // and not merely repainted.
        InitSongToStyleConverter();
        break;
    case 2: StsWindow.mAutoConfig = !StsWindow.mAutoConfig; break;
    case 3:
        StsWindow.mStartFromPosition = !StsWindow.mStartFromPosition;
        // The colour appears at once when the option is switched on, except while a part plays,
        // when clicks on the boxes do not take the position.
        ColourStartBoxes(StsWindow.mStartFromPosition && !StsWindow.mPartPlay);
        break;
    default: break;
    }
}

void F_SongtoStyleConverter::ColourStartBoxes(bool red) {
    for (int i = 0; i < std::min<int>(DestinationPartCount, 16); ++i) {
        QLineEdit* box = Start[static_cast<std::size_t>(i)];
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        box->setPalette(pal);
    }
}

void F_SongtoStyleConverter::ShowBeatLights() {
    // The time signature decides how many of the eight lights are seen; the others are hidden.
    const int shown = StsBeatLights(SourceTimeSignature.Numerator);
    for (int i = 0; i < 8; ++i) {
        QLabel* led = LED[static_cast<std::size_t>(i)];
        // The play state's lights count only while something plays, so a light left on at a stop
        // goes dark.
        const bool lit = IsPlaying && SongToStylePlay.LED[static_cast<std::size_t>(i)];
        const QColor colour = i == 0 ? (lit ? QColor(255, 0, 0) : QColor(0xFF, 0xC0, 0xC0))
                                     : (lit ? QColor(0, 255, 0) : QColor(0xC0, 0xFF, 0xC0));
        // Half the width as radius makes the light round: 8 pixels give 4. It is at least 1 for a
        // light that has no size yet.
        led->setStyleSheet(QString("background-color: %1; border: 1px solid #808080; border-radius: %2px;")
                               .arg(colour.name())
                               .arg(std::max(led->width() / 2, 1)));
        led->setProperty("lit", lit);
        led->setVisible(i < shown);
    }
}

void F_SongtoStyleConverter::ReplayPart(int part) {
    if (part < 0 || part >= kStsStylePartCount) return;
    QPushButton* button = btStylePart[static_cast<std::size_t>(part)];
    btStylePart_Click(part);
    // A second key press in the next moment does not toggle the part off again.
    button->setEnabled(false);
    // The button is the timer's context, so nothing runs if it is destroyed within the 400
    // milliseconds. A disabled button loses the focus, which is why it gets it back.
    QTimer::singleShot(400, button, [button] {
        button->setEnabled(true);
        button->setFocus();
    });
}

// Returns true when the key was used up and false when it should go on to the control that
// received it. While the window is busy no key is taken.
bool F_SongtoStyleConverter::TransportKey(int key) {
    if (StsWindow.busy) return false;
    if (key == 37 || key == 39) {
        // Tells ctlPosition_Validate to leave the focus in the position box instead of moving it
        // to Play or Stop.
        StsWindow.mFromArrowKey = true;
        if (key == 37) btBackward_Click();
        else btForward_Click();
        return true;
    }
    const int last = StsWindow.mLastPlayPart;
    switch (StsTransportKey(key, IsPlaying, StsWindow.mPartPlay, StsWindow.mFromPartPlay, last)) {
    case StsKeyAction::None: return false;
    case StsKeyAction::Play: btPlay_Click(); break;
    case StsKeyAction::ReplayPart: ReplayPart(last); break;
    case StsKeyAction::BackToPart:
        btStylePart_Click(last);
        btStylePart[static_cast<std::size_t>(last)]->setFocus();
        break;
    case StsKeyAction::SongFromPart:
        // Starts the song at the bar of the part last played: a part kept at start bar 8 puts 9
        // into the box. The box is written before btPlay_Click, which reads its start from there.
        ctlPosition->setText(QString::number(PartWord(last, kStsStartBar) + 1));
        SongToStyleWindow.ctlPosition = Bytes(ctlPosition->text());
        btPlay_Click();
        btPlay->setFocus();
        break;
    case StsKeyAction::Stop: btStop_Click(); break;
    }
    return true;
}

namespace {

// The transport code of a key that a control of the window receives (37 and 39 arrows, 13
// Enter, 32 Space, 48 "0"), 0 for any other. Text boxes keep every key (digits, Enter and
// the arrows are theirs to edit with), combo boxes keep the arrows, and a key that a text
// box passed on to its frame is not taken up there either.
int TransportCode(const QKeyEvent& key, const QObject* receiver) {
    // The keypad mark is ignored, so the keypad's Enter and 0 count as well; Shift, Ctrl, Alt and
    // the like leave a key to its usual use.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return 0;
    if (qobject_cast<const QLineEdit*>(receiver) != nullptr || qobject_cast<const QGroupBox*>(receiver) != nullptr) return 0;
    const bool combo = qobject_cast<const QComboBox*>(receiver) != nullptr;
    switch (key.key()) {
    case Qt::Key_Left: return combo ? 0 : 37;
    case Qt::Key_Right: return combo ? 0 : 39;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Space: return 32;
    case Qt::Key_0: return 48;
    default: return 0;
    }
}

}  // namespace

bool F_SongtoStyleConverter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int code = TransportCode(*static_cast<QKeyEvent*>(event), watched);
        // Returning true swallows the key: otherwise Space on a focused button would act as a
        // transport key and press the button too.
        if (code != 0 && TransportKey(code)) return true;
    } else if (event->type() == QEvent::MouseButtonPress && StsWindow.mStartFromPosition && !StsWindow.mPartPlay) {
        // With "start from position", a click into a Start box takes the play position.
        for (int i = 0; i < 16; ++i) {
            if (watched != Start[static_cast<std::size_t>(i)]) continue;
            // Both boxes count bars from 1, so the text is copied as it stands and then checked
            // like a typed entry. The click itself is not swallowed and still puts the cursor into
            // the box.
            Start[static_cast<std::size_t>(i)]->setText(ctlPosition->text());
            Start_Validate(i);
            StsWindow.mLastPlayPart = static_cast<std::int16_t>(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void F_SongtoStyleConverter::btStylePart_Click(int part) {
    Command([this, part] {
        if (part < 0 || part >= kStsStylePartCount || !StsSongLoaded) return;
        if (IsPlaying) {
            F_MCIControl.midi_stop();
            // A click on the part that is playing stops it; a click on a different part, or during
            // the song, goes on to play that part.
            if (part == StsCurrentPart && StsWindow.mPartPlay) {
                IsPlaying = false;
                ShowPlayState();
                return;
            }
        }
        StsCurrentPart = static_cast<std::int16_t>(part);
        SongToStylePlay.StsCurrentPart = StsCurrentPart;
        // A part's file begins at its own first bar. Adding the start bar puts line and chords in
        // the right place of the song: bar 2 of a part starting at 8 is shown at 10.
        SongToStylePlay.mBarOffset = PartWord(part, kStsStartBar);
        UnderlinePart(part);
        if (CreateMidifile(kStsModel, "Dummy", static_cast<std::int16_t>(part), kPlayPart)) Play(PlayFileName, true);
        StsWindow.mLastPlayPart = static_cast<std::int16_t>(part);
        // Shades the part in the song view until btStop_Click takes the selection away.
        Picevents->selectedPart = part;
        Picevents->update();
        ShowPlayState();
    });
}

void F_SongtoStyleConverter::CmbType_Click(int part) {
    Command([this, part] {
        StsCurrentPart = static_cast<std::int16_t>(part);
        UnderlinePart(part);
        const int type = CmbType[static_cast<std::size_t>(part)]->currentIndex();
        // Choosing the same type again must not rebuild the part.
        if (type < 0 || type == PartByte(part, kStsPartType)) return;
        SetPartByte(part, kStsPartType, static_cast<std::uint8_t>(type));
        UpdatePart(part);
    });
}

void F_SongtoStyleConverter::Start_Validate(int part) {
    if (StsWindow.busy) return;
    const auto k = static_cast<std::size_t>(part);
    // A negative result stands for an entry that cannot be used; the old start is kept and written
    // back into the box below. The comparison is needed because editingFinished also comes when
    // the box is left unchanged.
    const int start = StsStartBarOfEntry(ValText(Bytes(Start[k]->text())), StsWindow.mMaxBar);
    if (start >= 0 && start != PartWord(part, kStsStartBar)) {
        SetPartWord(part, kStsStartBar, static_cast<std::int16_t>(start));
        // The automatic configuration option is passed on, so that it also applies when a part is
        // moved.
        UpdatePart(part, StsWindow.mAutoConfig);
    }
    StsCurrentPart = static_cast<std::int16_t>(part);
    UnderlinePart(part);
    Start[k]->setText(QString::number(PartWord(part, kStsStartBar) + 1));
    Picevents->update();
}

void F_SongtoStyleConverter::PartLen_Validate(int part) {
    if (StsWindow.busy) return;
    const auto k = static_cast<std::size_t>(part);
    const int length = StsLengthOfEntry(ValText(Bytes(PartLen[k]->text())), part);
    // A length of 0 or less is not accepted, and the box returns to the stored one. The length is
    // stored in a byte, so StsLengthOfEntry has to keep it within that.
    if (length > 0 && length != PartByte(part, kStsLengthBars)) {
        SetPartByte(part, kStsLengthBars, static_cast<std::uint8_t>(length));
        UpdatePart(part, StsWindow.mAutoConfig);
    }
    PartLen[k]->setText(QString::number(PartByte(part, kStsLengthBars)));
    Picevents->update();
}

void F_SongtoStyleConverter::LabelTrackType_Click(int lane) {
    Command([this, lane] {
        if (!StsSongLoaded || lane < 0 || lane >= 16 || !SongHeaders.Contains(0, lane)) return;
        const std::uint8_t current = SongHeaders(lane).TrackType;
        QMenu menu(this);
        menu.addAction("Track Type")->setEnabled(false);
        menu.addSeparator();
        const std::pair<const char*, std::uint8_t> entries[] = {
            {"DRUMS", kStsDrums}, {"BASS", kStsBass}, {"CHORD", kStsChord}, {"PAD", kStsPad}, {"MELODY", kStsMelody}};
        for (const auto& [name, code] : entries) {
            QString caption = QString::fromLatin1(name);
            // The entry in force shows the track's sound beside its type, with MELODY shortened to
            // MEL.
            if (code == current) caption = (code == kStsMelody ? QString("MEL") : caption) + " - " + Text(SoundName(lane));
            QAction* a = menu.addAction(caption);
            a->setCheckable(true);
            a->setChecked(code == current);
            a->setData(code);
        }
        QAction* chosen = menu.exec(LabelTrackType[static_cast<std::size_t>(lane)]->mapToGlobal(QPoint(Px(400), 0)));
        // Leaving the menu without a choice gives null; the heading has no data. Both end here,
        // before a question is asked.
        if (chosen == nullptr || !chosen->data().isValid()) return;
        const auto type = static_cast<std::uint8_t>(chosen->data().toInt());
        if (type == current) return;
        const std::string question = MessageTexts[165].empty() ? std::string("Change the track type and analyse the song again?") : MessageTexts[165];
        // Only answer 6 goes on, since the song is analysed again with the new type.
        if (ShowMessage(48, question, 2, 4) != 6) return;
        if (IsPlaying) btStop_Click();
        ChangeSongTrackType(lane, type);
        ShowSong();
        // Chords are read from the bass, chord and pad tracks, so another type can change the
        // chords found and the summary is made anew.
        ShowStatusCaption(StatusInfo, ToWindows1252(SongChordSummary()));
    });
}

// Applies the position box: the entry is brought into the song's range, the view and line move
// there, and a running player is started again from it. Typing, the step buttons, the click timer
// and the play timer's hook all end here.
void F_SongtoStyleConverter::ctlPosition_Validate() {
    const int bar = StsPositionOfText(ValText(Bytes(ctlPosition->text())), StsWindow.mMaxBar);
    ctlPosition->setText(QString::number(bar));
    SongToStyleWindow.ctlPosition = std::to_string(bar);
    if (StsWindow.mMaxBar <= 0) return;
    // The start step belongs to the song, so it is left alone while a part plays.
    if (!StsWindow.mPartPlay) PlayerFromText = std::to_string(StsStartStepOfPosition(bar, BarTicks));
    // The view starts a bar before the position (a page earlier after a step back out of it).
    const int zoom = Picevents->zoom;
    // Set ahead of Rebuild below, which takes its first bar from here. The page-back mark serves
    // one call and is then cleared.
    Picevents->firstBarAsked = StsFirstPaintBar(bar, StsWindow.mScrollBack, zoom);
    StsWindow.mScrollBack = false;
    Picevents->playBar = bar - 1;
    if (!IsPlaying) ShowPositionChord();
    // After an arrow key the focus stays with the position box. Otherwise it goes to Play or Stop,
    // unless the part editor is open.
    QWidget* focus = StsWindow.mFromArrowKey ? static_cast<QWidget*>(ctlPosition) : nullptr;
    StsWindow.mFromArrowKey = false;
    if (!IsPlaying) {
        Picevents->Rebuild();
        if (focus == nullptr && !SongToStylePlay.mPartEditVisible) focus = btPlay;
    } else {
        if (zoom > 0) SongToStylePlay.MLastPaintBar = static_cast<std::int16_t>(Picevents->firstBarAsked + kStsZoomBars[static_cast<std::size_t>(zoom)]);
        // Starts the file that was playing, part or song, again at the new position; if that
        // fails, IsPlaying becomes false.
        IsPlaying = F_MCIControl.midi_play(StsWindow.mPartPlay ? PlayFileName : SongPlayFileName);
        Picevents->Rebuild();
        if (focus == nullptr && !SongToStylePlay.mPartEditVisible) focus = btStop;
    }
    // A hidden window must not take the focus.
    if (focus != nullptr && isVisible()) focus->setFocus();
}

void F_SongtoStyleConverter::SignValidate() {
    const int n = static_cast<int>(ValText(Bytes(ctlSignCounter->text())));
    const int d = static_cast<int>(ValText(Bytes(CtlSignDivider->text())));
    TimeSignature signature = SourceTimeSignature;
    // Numerators from 2 to 16 and denominators 2, 4 and 8 are taken; a different entry leaves that
    // half as it was. BeatCount follows as one less: a numerator of 3 gives 2.
    if (n >= 2 && n <= 16) signature.Numerator = static_cast<std::uint8_t>(n), signature.BeatCount = static_cast<std::uint8_t>(n - 1);
    if (d == 2 || d == 4 || d == 8) signature.Denominator = static_cast<std::uint8_t>(d);
    ctlSignCounter->setText(QString::number(signature.Numerator));
    CtlSignDivider->setText(QString::number(signature.Denominator));
    // Without a change the song file and the playback are left in peace.
    if (signature.Numerator == SourceTimeSignature.Numerator && signature.Denominator == SourceTimeSignature.Denominator) {
        ShowBeatLights();
        return;
    }
    SourceTimeSignature = signature;
    // Bars, chords and start steps are all computed from BarTicks, so it has to follow the
    // signature before anything is drawn or played.
    BarTicks = GetBarTicks(SourceTimeSignature);
    SongPlayFileName.clear();
    if (IsPlaying) {
        // Cleared first, because btPlay_Click leaves a song that is playing alone; this way it
        // writes a new file and starts it.
        IsPlaying = false;
        btPlay_Click();
    }
    Picevents->Rebuild();
    ShowBeatLights();
}

void F_SongtoStyleConverter::Zoom(int step) {
    // Level 0 is the whole song and 4 the closest view. At either end the step has no effect and
    // nothing is redrawn.
    const int zoom = std::clamp(Picevents->zoom + step, 0, 4);
    if (zoom == Picevents->zoom) return;
    Picevents->zoom = zoom;
    const int position = static_cast<int>(ValText(Bytes(ctlPosition->text())));
    if (position > 2 && zoom > 0) Picevents->firstBarAsked = position - (4 - zoom);
    Picevents->Rebuild();
}

void F_SongtoStyleConverter::ShowPositionChord() {
    // While the song stands, the chord of the bar at the play position: the chords found
    // are seen without playing (every chord of the bar in the tooltip).
    const int bar = static_cast<int>(ValText(Bytes(ctlPosition->text()))) - 1;
    // A bar outside the song gives no names, and the label and its tip become blank.
    const QStringList names = SongBarChords(bar);
    LbChord->setText(names.isEmpty() ? QString() : names.front());
    LbChord->setToolTip(SongBarChordText(bar));
}

void F_SongtoStyleConverter::ShowPlayState() {
    if (IsPlaying) LbChord->setText(Text(SongToStylePlay.LbChord));
    else ShowPositionChord();
    if (IsPlaying) {
        // A negative bar from the player counts as 0, so the line waits at the start of the song
        // or part. The offset is the part's start bar, or 0 for the song.
        const double bar = SongToStylePlay.mBarOffset + (F_MCIControl.mLastPlayBar >= 0 ? F_MCIControl.mLastPlayBar : 0);
        Picevents->playBar = bar;
    }
    // The user may be typing a position just now, and the play timer's updates must not overwrite
    // it.
    if (!ctlPosition->hasFocus())
        ctlPosition->setText(Text(SongToStyleWindow.ctlPosition.empty() ? std::string("1") : SongToStyleWindow.ctlPosition));
    ShowBeatLights();
    Picevents->update();
}

void F_SongtoStyleConverter::showEvent(QShowEvent* event) {
    // Stop, the language change and closing test this number to see whether the window is the one
    // in front.
    CurrentPage = kPage;
    SetMenuForPage("SongToStyleConverter");
    QWidget::showEvent(event);
}

void F_SongtoStyleConverter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The whole layout depends on the size. Resizes that the layout itself causes come through
    // here too and end at its laying_ check.
    InitSongToStyleConverter();
}

void F_SongtoStyleConverter::closeEvent(QCloseEvent* event) {
    // Closing converts nothing: only Exit hands the parts to the conversion. The style in
    // memory gets its own tempo back when it was not replaced.
    if (!closed_) {
        // A second close event must not reset the tempo, the mutes and the page of whatever was
        // opened since.
        closed_ = true;
        DestinationTempo = styleTempo_;
        if (IsPlaying) {
            F_MCIControl.midi_stop();
            IsPlaying = false;
        }
        // A part played here muted the tracks its song does not feed; the plays of the other
        // windows start with every track sounding again.
        for (std::size_t k = 0; k < 16; ++k) PlayTrackMutes[k] = kFalse;
        // The main page is brought back only when this window is still the page in front; a window
        // opened over it keeps its own menu.
        if (CurrentPage == kPage) {
            CurrentPage = 1;
            SetMenuForPage("MainPage");
        }
    }
    QWidget::closeEvent(event);
}

// Connects the window with the frame, the language change and the play timer. Except for the
// factory and the file writer, the window hooks look it up when they are called and do nothing
// when it is closed, so they can stay in place between openings.
void InstallSongToStyleModule(ui::QuintaverdeMain& main) {
    InstallSongToStyleHooks();
    // A fresh start: no style in memory counts as made by this window.
    songStyleFingerprint = 0;
    songWorkFingerprint = 0;
    // The factory hands out a window without a parent, which its caller takes over.
    main.SetModuleWindowFactory(static_cast<int>(ModuleWindow::SongToStyle), [] { return new F_SongtoStyleConverter(); });
    FrameHooks& hooks = Hooks();
    hooks.LayOutSongToStyle = [](int) {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) w->InitSongToStyleConverter();
    };
    hooks.SaveSongToStyle = [] {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) w->btSave_Click();
    };
    // Holds a pointer to the main window, which therefore must outlive the hook.
    hooks.SongToStyleCommand = [owner = &main](const std::string& key) {
        F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open();
        // A menu command can come before the window was opened. It is shown first and looked up
        // again, and the command is dropped if it still does not exist.
        if (w == nullptr) {
            owner->ShowModuleWindow(static_cast<int>(ModuleWindow::SongToStyle));
            w = F_SongtoStyleConverter::Open();
        }
        if (w == nullptr) return;
        if (key == "lod_gm_song") w->btLoad_Click();
        else if (key == "lod_sts") w->btLoadProject_Click();
        else if (key == "sav_sts") w->btSaveProject_Click();
    };
    LanguageChange.adaptSongToStyle = [] {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) w->AdaptStsToLanguage();
    };
    SongToStylePlay.ChordCaptionAt = [](std::int32_t step) {
        // Turns a step of the playing file into a tick of the song: step 10 of a part at bar 8,
        // with 192 ticks to a bar, is 480 + 1536 = 2016. The sum is made in 64 bits.
        const std::int64_t ticks = std::int64_t{step} * 48 + std::int64_t{SongToStylePlay.mBarOffset} * BarTicks;
        return ChordCaption(ChordAtTime(ticks));
    };
    SongToStylePlay.GetMidiEventBackground = [] {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) {
            // The play timer states the bar it wants first; Rebuild holds it within the song and
            // writes the resulting range back for the timer.
            w->Picevents->firstBarAsked = SongToStylePlay.MFirstPaintBar;
            w->Picevents->Rebuild();
        }
    };
    SongToStylePlay.ValidatePosition = [] {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) w->ctlPosition_Validate();
    };
    SongToStylePlay.NewSongMidifile = [] { NewSongMidifile(); };
    SongToStylePlay.Changed = [] {
        if (F_SongtoStyleConverter* w = F_SongtoStyleConverter::Open()) w->ShowPlayState();
    };
}

}  // namespace qv
