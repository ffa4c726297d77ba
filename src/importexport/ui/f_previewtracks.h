// The track preview dialog of the import of style parts: the tracks of the MIDI file beside
// the style tracks they feed, the choice of another file track for a style track, and the
// destination part of a single-part import. Its answer is PopupResult (-1 cancelled).
#pragma once

#include <QDialog>

#include "importexport/track_preview.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

class F_PreviewTracks : public QDialog {
    Q_OBJECT
public:
    explicit F_PreviewTracks(QWidget* parent = nullptr);

    void btOkay_Click();
    void btCancel_Click();
    // A click on a row of the grid (1 .. U).
    void FlexGridTracks_Click(int row);
    const TrackPreview& Preview() const { return preview_; }

    QLabel* Label1 = nullptr;
    QLineEdit* ctlMidifileName = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CmbDstPart = nullptr;
    QTableWidget* FlexGridTracks = nullptr;
    QLabel* LbTechInfo = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOkay = nullptr;

private:
    void ShowRows();
    TrackPreview preview_;
};

}  // namespace qv
