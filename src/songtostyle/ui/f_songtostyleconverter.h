// The song-to-style converter window: the song's name and tempo, the Load button for a
// General MIDI song, the project buttons, the style name and Save button, the song view
// with a lane per song track, the play controls and the part rows (start, length, part
// button, part type). Its commands run the converter's work (songtostyle.h).
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qv {

namespace ui {
class QuintaverdeMain;
}

// The song view: bar numbers, note boxes per lane in the colour of the track's type, the
// play line and the selected part's box. The picture is kept in memory.
class SongView : public QWidget {
    Q_OBJECT
public:
    explicit SongView(QWidget* parent = nullptr);
    // Renders the background again (notes and bar numbers) and repaints.
    void Rebuild();
    int FirstBar() const { return firstBar_; }
    int LastBar() const { return lastBar_; }
    double BarWidth() const { return barWidth_; }
    int LaneDistance() const { return laneDistance_; }
    // The x of a bar's start and the y of a lane's middle, in pixels.
    int XOfBar(double bar) const;
    int YOfLane(int lane) const;
    // The bar under an x (from 0), and the chords found in it as its tooltip shows them.
    int BarAt(int x) const;
    QString ChordsAt(const QPoint& at) const;
    int zoom = 0;           // 0 to 4
    int firstBarAsked = 0;  // the first bar shown at a zoom level above 0
    int selectedPart = -1;
    double playBar = 0;     // the play line, in bars from the song's start

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap background_;
    int firstBar_ = 0;
    int lastBar_ = 0;
    double barWidth_ = 0;
    int laneDistance_ = 10;
};

// The chord names found in a bar of the song (from 0), each change once, and the line the
// song view's tooltip shows for it ("Bar 3: C, Am"); empty where none was found.
QStringList SongBarChords(int bar);
QString SongBarChordText(int bar);
// What the chord finder found in the whole song, for the status line: in how many bars,
// which chords; or where chords are read from when none was found.
QString SongChordSummary();

class F_SongtoStyleConverter : public QWidget {
    Q_OBJECT
public:
    explicit F_SongtoStyleConverter(QWidget* parent = nullptr);
    ~F_SongtoStyleConverter() override;

    // The window while it exists, or null.
    static F_SongtoStyleConverter* Open();

    void btLoad_Click();
    void btLoadProject_Click();
    void btSaveProject_Click();
    void btSave_Click();
    void btExit_Click();
    void btEditSong_Click();
    void btPlay_Click();
    void btStop_Click();
    void btRewindtoZero_Click();
    void btBackward_Click();
    void btForward_Click();
    void ClickTimer_Timer();
    void btOptions_Click();
    // A transport key (Enter 13, Space 32, "0" 48) or arrow key typed anywhere in the window;
    // true when the window handled it.
    bool TransportKey(int key);
    void btStylePart_Click(int part);
    void CmbType_Click(int part);
    void Start_Validate(int part);
    void PartLen_Validate(int part);
    void LabelTrackType_Click(int lane);
    void ctlPosition_Validate();
    void SignValidate();
    void Zoom(int step);

    // Lays the window out for the destination model (part rows, song view).
    void InitSongToStyleConverter();
    void AdaptStsToLanguage();
    // Shows the song, its names and the part table in the controls.
    void ShowSong();
    void SetAllPartParas();
    // The play displays follow the sequencer controller.
    void ShowPlayState();
    // The chord of the bar at the play position, shown while the song stands.
    void ShowPositionChord();

    QLabel* Label3 = nullptr;
    QLineEdit* CtlSrcStyleName = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* CtlSrcTempo = nullptr;
    QPushButton* btLoad = nullptr;
    QGroupBox* FrmProject = nullptr;
    QPushButton* btLoadProject = nullptr;
    QPushButton* btSaveProject = nullptr;
    QPushButton* btEditSong = nullptr;
    QLabel* LbChord = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* CtlDestStyleName = nullptr;
    QPushButton* btSave = nullptr;
    QCheckBox* ctlRefMap = nullptr;
    QGroupBox* frmEvents = nullptr;
    SongView* Picevents = nullptr;
    std::array<QPushButton*, 16> LabelTrackType{};
    std::array<QLabel*, 16> LabelTrackSound{};
    QGroupBox* FrmPlayControl = nullptr;
    QPushButton* btPlay = nullptr;
    QPushButton* btStop = nullptr;
    QPushButton* btRewindtoZero = nullptr;
    QPushButton* btBackward = nullptr;
    QPushButton* btForward = nullptr;
    QFrame* LEDRectangle = nullptr;
    std::array<QLabel*, 8> LED{};
    QLabel* Label4 = nullptr;
    QPushButton* btOptions = nullptr;
    QTimer* ClickTimer = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* ctlPosition = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* ctlSignCounter = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* CtlSignDivider = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit* ctlPlayTempo = nullptr;
    QPushButton* btZoomPlus = nullptr;
    QPushButton* btZoomMinus = nullptr;
    QGroupBox* FrmStyleParts = nullptr;
    std::array<QLabel*, 2> LbStart{};
    std::array<QLabel*, 2> LbLen{};
    std::array<QLabel*, 2> LbPartName{};
    std::array<QLabel*, 2> LbPartType{};
    std::array<QLineEdit*, 16> Start{};
    std::array<QLineEdit*, 16> PartLen{};
    std::array<QPushButton*, 16> btStylePart{};
    std::array<QComboBox*, 16> CmbType{};
    std::array<QPushButton*, 16> btDetails{};
    QLabel* StatusInfo = nullptr;
    QPushButton* btExit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReplayPart(int part);
    // Gives the window this size, growing its frame in the main window to match.
    void SizeTo(const QSize& size);
    void ShowBeatLights();
    void ColourStartBoxes(bool red);
    // Runs a command unless the analysis is rebuilding the buffers.
    void Command(const std::function<void()>& step);
    void UnderlinePart(int part);
    void ShowLanes();
    // Leaving with a song: takes the style made from it into the style in memory where that
    // is asked for. False when the user chose to stay in the window.
    bool TakeSongStyleIntoMemory();
    // The tempo of the style in memory: the window's tempo box sets the program's tempo
    // while the window is open, and the style keeps its own until a conversion replaces it.
    std::int16_t styleTempo_ = 0;
    bool mExitRunning = false;
    bool closed_ = false;
    bool laying_ = false;
    int statusListener_ = 0;   // the song-to-style page's status line
};

// Installs the window in the module bar and every hook it serves: the File menu's song
// commands, the frame's layout and save, the language change, the sequencer controller's
// song display, and the converter's hooks for the conversion engine.
void InstallSongToStyleModule(ui::QuintaverdeMain& main);

}  // namespace qv
