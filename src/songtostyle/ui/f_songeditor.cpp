/*
 * Shows the song editor's model in a fixed-size modal dialog and passes the user's choices back to
 * it. Each combo box hands the chosen position to the model, and ShowModel then refills the
 * controls from it, so the model alone decides what is listed and whether Execute can be pressed.
 * The first show stops playback, Execute lets the model change the song after a confirmation, and
 * done() runs the follow-up work once on the way out. The converter window is looked up at each
 * use and skipped when it is not open.
 */
#include "songtostyle/ui/f_songeditor.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "frame/main_window_layout.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/playback_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

int Px(int twips) { return twips / kTwipsPerPixel; }
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(Px(left), Px(top), Px(width), Px(height)); }

// A QPointer turns null by itself when the dialog is destroyed, so Open() needs no clean-up in the
// destructor.
QPointer<F_SongEditor> theEditor;

QString Text(const std::string& bytes) { return FromWindows1252(bytes); }
// n must be a valid index into ProgramTexts; an entry left empty falls back on the English text.
QString ProgramText(int n, const char* fallback) {
    const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
    return t.empty() ? QString::fromLatin1(fallback) : Text(t);
}

// Signals are blocked because clear and addItem move the current index on their own. chosen is a
// position in entries, not an item's data value; -1 leaves the box without a choice.
void Fill(QComboBox* box, const std::vector<SongEditorEntry>& entries, int chosen) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const SongEditorEntry& e : entries) box->addItem(Text(e.text), e.data);
    box->setCurrentIndex(chosen);
}

}  // namespace

F_SongEditor::F_SongEditor(QWidget* parent) : QDialog(parent) {
    theEditor = this;
    setObjectName("F_SongEditor");
    setWindowTitle("Song Editor");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(Px(5955), Px(1800));

    LbMode = new QLabel(this);
    Place(LbMode, 120, 90, 1800, 255);
    CmbMode = new QComboBox(this);
    CmbMode->setObjectName("CmbMode");
    Place(CmbMode, 120, 360, 1800, 315);
    LbTrack = new QLabel(this);
    Place(LbTrack, 2040, 90, 1800, 255);
    CmbTrack = new QComboBox(this);
    CmbTrack->setObjectName("CmbTrack");
    Place(CmbTrack, 2040, 360, 1800, 315);
    LbValue = new QLabel(this);
    Place(LbValue, 3960, 90, 1800, 255);
    CmbValue = new QComboBox(this);
    CmbValue->setObjectName("CmbValue");
    CmbValue->setMaxVisibleItems(18);
    Place(CmbValue, 3960, 360, 1800, 315);
    Shape1 = new QFrame(this);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setStyleSheet("color: grey");
    Place(Shape1, 2010, 840, 1860, 465);
    btExecute = new QPushButton(this);
    btExecute->setObjectName("btExecute");
    Place(btExecute, 2070, 900, 1740, 345);
    btExit = new QPushButton(this);
    btExit->setObjectName("btExit");
    Place(btExit, 4560, 1320, 1200, 345);

    connect(CmbMode, QOverload<int>::of(&QComboBox::activated), this, [this](int position) {
        model_.ChooseMode(position);
        ShowModel();
    });
    connect(CmbTrack, QOverload<int>::of(&QComboBox::activated), this, [this](int position) {
        model_.ChooseTrack(position);
        ShowModel();
    });
    connect(CmbValue, QOverload<int>::of(&QComboBox::activated), this, [this](int position) {
        model_.ChooseValue(position);
        ShowModel();
    });
    connect(btExecute, &QPushButton::clicked, this, [this] { ExecuteSongEdit(); });
    connect(btExit, &QPushButton::clicked, this, [this] { close(); });

    // The model is loaded before the first drawing, because InitSongEditor ends in ShowModel,
    // which reads its lists and labels.
    model_.Load();
    InitSongEditor();
}

F_SongEditor::~F_SongEditor() = default;

F_SongEditor* F_SongEditor::Open() { return theEditor.data(); }

void F_SongEditor::InitSongEditor() {
    btExit->setText(ProgramText(104, "Exit"));
    btExecute->setText(ProgramText(151, "Execute"));
    ShowModel();
}

void F_SongEditor::UpdateSongEditor(bool checkOnly) {
    model_.Update(checkOnly);
    ShowModel();
}

void F_SongEditor::ShowModel() {
    Fill(CmbMode, model_.modes, model_.mode);
    Fill(CmbTrack, model_.tracks, model_.track);
    Fill(CmbValue, model_.values, model_.value);
    LbMode->setText(Text(model_.modeLabel));
    LbTrack->setText(Text(model_.trackLabel));
    LbValue->setText(Text(model_.valueLabel));
    btExecute->setEnabled(model_.executeEnabled);
}

void F_SongEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later show events of the same dialog must neither move it again nor reset the model's
    // choices.
    if (showing_) return;
    showing_ = true;
    // Centres the dialog on its parent: with the parent's centre at (500, 400) and a dialog of 400
    // by 120 pixels, whose own centre is (199, 59), the corner goes to (301, 341).
    if (QWidget* owner = parentWidget()) move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    UpdateSongEditor(false);
    // This has to follow UpdateSongEditor, whose ShowModel sets the button from the model. Execute
    // thus stays off until a choice redraws the controls.
    btExecute->setEnabled(false);
    if (IsPlaying) {
        F_MCIControl.midi_stop();
        IsPlaying = false;
        if (F_SongtoStyleConverter* converter = F_SongtoStyleConverter::Open()) converter->ShowPlayState();
    }
}

void F_SongEditor::ExecuteSongEdit() {
    SetMousePointer(11);
    // The model calls this when it wants the user's consent. The pointer goes back to 0 while the
    // question is up and to 11 again only for a yes, which is answer 6.
    const auto confirm = [] {
        SetMousePointer(0);
        const std::string question = MessageTexts[165].empty() ? std::string("This cannot be undone. Continue?") : MessageTexts[165];
        const bool yes = ShowMessage(48, question, 2, 4) == 6;
        if (yes) SetMousePointer(11);
        return yes;
    };
    const SongEditorModel::Outcome outcome = model_.Execute(confirm);
    // A failure is logged and does not end the method: the redraw and the pointer reset below
    // still run.
    if (outcome.failed) LogError("Song editor: a track of the song could not be rewritten");
    if (outcome.redraw) {
        if (F_SongtoStyleConverter* converter = F_SongtoStyleConverter::Open()) converter->InitSongToStyleConverter();
    }
    ShowModel();
    SetMousePointer(0);
    ShowStatus(-1);
}

void F_SongEditor::UpdateAfterSongEdit() {
    // The callback lets the model stop the player at the moment it needs to. IsPlaying is cleared
    // with it, so that ShowPlayState below shows a standing song.
    model_.UpdateAfterSongEdit([] {
        F_MCIControl.midi_stop(true);
        IsPlaying = false;
    });
    if (F_SongtoStyleConverter* converter = F_SongtoStyleConverter::Open()) converter->ShowPlayState();
    ShowStatus(-1);
    SetMousePointer(0);
}

void F_SongEditor::done(int result) {
    // Every way out (Exit, Escape, the close request) brings the parts up to date once.
    if (!closed_) {
        // The flag is set before the work, so a second done() during it cannot start the update
        // again. The work comes before QDialog::done, while exec() has not yet returned to the
        // converter.
        closed_ = true;
        UpdateAfterSongEdit();
    }
    QDialog::done(result);
}

}  // namespace qv
