#include "common/ui/f_popup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

#include "common/ui/qt_dialog_host.h"

namespace qv {
namespace {

constexpr int kMarginPixels = 2;   // the list sits 30 twips inside the window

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
    List1->setFixedSize(columns * columnWidth + frame + 1, rows * rowHeight + rowHeight / 2 + frame);
    List1->move(kMarginPixels, kMarginPixels);
    setFixedSize(List1->width() + 2 * kMarginPixels, List1->height() + 2 * kMarginPixels);
    move(TwipsToPixels(view.window.left), TwipsToPixels(view.window.top));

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
