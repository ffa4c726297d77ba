// The background page of the main window: status line, mode label, backdrop and the
// picture of the destination keyboard. It lies behind every module window and never
// takes the focus or the mouse.
#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace qv {

struct BackgroundLayout;
struct ModelPicture;

class Background : public QWidget {
    Q_OBJECT
public:
    explicit Background(QWidget* parent = nullptr);
    ~Background() override;

    // Places the page's contents as laid out; the backdrop comes from appPath/Background.jpg.
    void PlaceContents(const BackgroundLayout& layout, const std::string& appPath);
    // Shows the keyboard pictures (paths relative to appPath; names found without regard to case).
    void ShowModelPicture(const ModelPicture& picture, const std::string& appPath);
    // The mode label: caption (Windows-1252 bytes) and font size in points.
    void SetModeCaption(const std::string& caption, int pointSize);

    QLabel* StatusInfo = nullptr;
    QLabel* LbMode = nullptr;
    QLabel* PicKeyboard = nullptr;
    QLabel* PicKeyboardVertical = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;

private:
    int statusListener_ = 0;
};

}  // namespace qv
