#include "common/ui/f_popup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

#include "common/ui/qt_dialog_host.h"

namespace qv {
namespace {

constexpr int kMarginPixels = 2;   // the list sits 30 twips inside the window
constexpr int kWindowFramePixels = 4;   // the window manager's border, at most

}  // namespace

F_Popup::F_Popup(const PopupView& view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("F_Popup"));
    setWindowTitle(FromWindows1252(view.caption));
    setModal(true);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    List1->setFont(font);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setFlow(QListView::TopToBottom);
    List1->setWrapping(true);
    List1->setResizeMode(QListView::Adjust);
    List1->setUniformItemSizes(true);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (std::size_t i = 0; i < view.entries.size(); ++i) {
        auto* item = new QListWidgetItem(FromWindows1252(view.entries[i].text), List1);
        item->setData(Qt::UserRole, view.entries[i].item);
    }

    // Size the list so that it shows exactly the grid: `rows` entries per column.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const PopupEntry& e : view.entries)
        widest = std::max(widest, metrics.horizontalAdvance(FromWindows1252(e.text)));
    const int columns = std::max(view.columns, 1);
    const int rows = std::max(view.rows, 1);
    const int rowHeight = std::max(metrics.height() + 2, TwipsToPixels(view.list.height) / rows);
    int columnWidth = std::max(widest + 8, TwipsToPixels(view.list.width) / columns);
    // A list of plain choices asks its question in the caption: the window is wide enough
    // for the caption and the title bar's buttons, whatever the screen's twips.
    if (view.oneClick && !view.caption.empty()) {
        const int captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle()) * 5 / 4 + 110;
        columnWidth = std::max(columnWidth, captionWidth / columns);
    }
    List1->setGridSize(QSize(columnWidth, rowHeight));
    const int frame = 2 * List1->frameWidth();
    // Half a row of slack: the list wraps when a row would touch its last pixel, and less
    // than a row more never makes room for another.
    int listWidth = columns * columnWidth + frame + 1;
    int listHeight = rows * rowHeight + rowHeight / 2 + frame;
    QPoint at(TwipsToPixels(view.window.left), TwipsToPixels(view.window.top));
    // A grid taller than the screen (a file of many tracks) keeps to the screen's height and
    // scrolls inside; the window moves up where its lower edge would leave the screen.
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr && parent != nullptr) screen = parent->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        const int decoration = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * kWindowFramePixels;
        const int tallest = room.height() - decoration - 2 * kMarginPixels;
        if (listHeight > tallest && tallest > rowHeight) {
            listHeight = tallest;
            if (columns == 1) {
                List1->setWrapping(false);
                List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                listWidth += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            } else {
                List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            }
        }
        const int windowHeight = listHeight + 2 * kMarginPixels + decoration;
        const int windowWidth = listWidth + 2 * kMarginPixels + 2 * kWindowFramePixels;
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - windowHeight)));
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - windowWidth)));
    }
    List1->setFixedSize(listWidth, listHeight);
    List1->move(kMarginPixels, kMarginPixels);
    setFixedSize(List1->width() + 2 * kMarginPixels, List1->height() + 2 * kMarginPixels);
    move(at);

    List1->installEventFilter(this);
    List1->viewport()->installEventFilter(this);
    // A change of the selection is a click; moving the current entry alone (as the list does
    // when it gets the focus) is not.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!settingRow_) List1_Click();
    });
    if (view.preselected >= 0 && view.preselected < List1->count()) {
        settingRow_ = true;
        List1->setCurrentRow(view.preselected);
        settingRow_ = false;
        List1_Click();   // the preselection counts as a click: it arms the list
    }
    // A list of plain choices takes the first click.
    if (view.oneClick && !click_.Armed()) click_.Click();
    List1->setFocus();
}

bool F_Popup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        // The window sees every key before the list.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Finish(false);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Finish(true);
            return true;
        }
        click_.KeyDown();
        // On a list without a selection the first arrow key selects the first entry.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && List1->selectedItems().isEmpty() &&
            List1->count() > 0) {
            List1->setCurrentRow(0);
            return true;
        }
        return false;
    }
    if (watched == List1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;
            const QModelIndex index = List1->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                settingRow_ = true;
                List1->setCurrentRow(index.row());
                settingRow_ = false;
                List1_Click();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (List1->indexAt(mouse->position().toPoint()).isValid()) Finish(true);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void F_Popup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    List1->doItemsLayout();
    // In a list that scrolls, the entry selected at opening is in view.
    if (List1->currentItem() != nullptr) List1->scrollToItem(List1->currentItem());
}

void F_Popup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish(true);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Finish(false);
        return;
    }
    QDialog::keyPressEvent(event);
}

void F_Popup::List1_Click() {
    if (click_.Click()) Finish(true);
}

void F_Popup::Finish(bool accepted) {
    if (finishing_) return;
    finishing_ = true;
    answer_.closeBox = false;
    answer_.accepted = accepted;
    const QListWidgetItem* current = List1->currentItem();
    answer_.selected = current && current->isSelected() ? List1->currentRow() : -1;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void F_Popup::reject() { Finish(false); }

void F_Popup::closeEvent(QCloseEvent* event) {
    if (!finishing_) {
        // The close box or the system menu.
        finishing_ = true;
        answer_.closeBox = true;
        answer_.accepted = false;
        const QListWidgetItem* current = List1->currentItem();
        answer_.selected = current && current->isSelected() ? List1->currentRow() : -1;
        done(QDialog::Rejected);
    }
    event->accept();
}

}  // namespace qv
