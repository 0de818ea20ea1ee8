/*
 * A draggable horizontal bar that changes the height of the widget set as ResizeControl and then
 * realigns its parent. A left press records the global y and the starting height, each move
 * resizes from those values, and the release ends the drag.
 */
#include "AdvSplitter.h"

#include "AdvStyler.h"
#include "ControlAlign.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TAdvSplitter::TAdvSplitter(QWidget* AParent) : QWidget(AParent) {
    setCursor(Qt::SplitVCursor);
    resize(100, 10);
}

void TAdvSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // White to teal, with a dotted grip in the middle.
    PaintGradient(p, rect(), {clWhite, clTeal, clNone, clNone});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const int y = height() / 2 - 1;
    // Eleven 2 x 2 dots, 4 px apart, within 20 px either side of the centre.
    for (int x = width() / 2 - 20; x <= width() / 2 + 20; x += 4) {
        p.drawRect(x, y, 2, 2);
    }
}

void TAdvSplitter::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown) {
        OnMouseDown(this, Event->button(), Event->globalPosition().toPoint());
    }
    // OnMouseDown has already run for any button; only a left press with a control set starts a
    // drag.
    if (Event->button() == Qt::LeftButton && FResizeControl) {
        FDragging = true;
        FDragStartY = int(Event->globalPosition().y());
        FDragStartHeight = FResizeControl->height();
    }
}

void TAdvSplitter::mouseMoveEvent(QMouseEvent* Event) {
    if (!FDragging || !FResizeControl || !parentWidget()) {
        return;
    }
    // Global coordinates keep the reference fixed while the bar moves under the cursor. Dragging
    // up makes the delta positive and grows the control.
    const int delta = FDragStartY - int(Event->globalPosition().y());
    // With a 400 px parent, a 10 px bar and MinSize 50, the height stays within 50 .. 340.
    const int room = std::max(FMinSize, parentWidget()->height() - height() - FMinSize);
    FResizeControl->resize(FResizeControl->width(), std::clamp(FDragStartHeight + delta, FMinSize, room));
    Realign(parentWidget());
}

void TAdvSplitter::mouseReleaseEvent(QMouseEvent*) {
    FDragging = false;
}

void TAdvSplitter::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDblClick) {
        OnDblClick(this);
    }
}
