// The song editor: a small modal window over the song-to-style converter that moves the
// song in time, merges tracks, removes events and adds octave copies. Its rules live in
// SongEditorModel; when it closes after a change, the converter's parts and song file are
// brought up to date.
#pragma once

#include <QDialog>

#include "songtostyle/song_editor_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace qv {

class F_SongEditor : public QDialog {
    Q_OBJECT
public:
    explicit F_SongEditor(QWidget* parent = nullptr);
    ~F_SongEditor() override;

    // The window while it is open, or null.
    static F_SongEditor* Open();

    void InitSongEditor();
    void UpdateSongEditor(bool checkOnly = false);
    void ExecuteSongEdit();
    void UpdateAfterSongEdit();

    const SongEditorModel& Model() const { return model_; }

    QLabel* LbMode = nullptr;
    QComboBox* CmbMode = nullptr;
    QLabel* LbTrack = nullptr;
    QComboBox* CmbTrack = nullptr;
    QLabel* LbValue = nullptr;
    QComboBox* CmbValue = nullptr;
    QPushButton* btExecute = nullptr;
    QPushButton* btExit = nullptr;
    QFrame* Shape1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Shows the model's lists, choices and labels in the controls.
    void ShowModel();
    SongEditorModel model_;
    bool showing_ = false;
    bool closed_ = false;
};

}  // namespace qv
