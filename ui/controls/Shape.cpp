/*
 * Paints the widget's whole area as a rectangle, a rounded rectangle or an ellipse, with
 * antialiasing. The stored TColor pen and brush are converted through ColorToQColor on each paint.
 */
#include "Shape.h"

#include "AdvStyler.h"

#include <QPainter>

TShape::TShape(QWidget* AParent, TShapeType AShape) : QWidget(AParent), FShape(AShape) {}

void TShape::SetShape(TShapeType Value) {
    if (FShape != Value) {
        FShape = Value;
        update();
    }
}

void TShape::SetBrushColor(TColor Value) {
    if (FBrushColor != Value) {
        FBrushColor = Value;
        update();
    }
}

void TShape::SetPenColor(TColor Value) {
    if (FPenColor != Value) {
        FPenColor = Value;
        update();
    }
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor pen = ColorToQColor(FPenColor);
    const QColor brush = ColorToQColor(FBrushColor);
    // A colour that converts to an invalid QColor leaves that part undrawn.
    p.setPen(pen.isValid() ? QPen(pen, 1) : QPen(Qt::NoPen));
    p.setBrush(brush.isValid() ? QBrush(brush) : QBrush(Qt::NoBrush));
    // The half-pixel inset keeps the 1 px pen line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (FShape) {
        case stRectangle:
            p.drawRect(r);
            break;
        case stRoundRect:
            // Each corner radius is a quarter of its side: for an 80 by 32 widget, 19.75 by 7.75.
            p.drawRoundedRect(r, r.width() / 4, r.height() / 4);
            break;
        case stCircle:
            p.drawEllipse(r);
            break;
    }
}
