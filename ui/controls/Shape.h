#pragma once
// TShape: a filled geometric shape (rectangle, rounded rectangle or circle) with a brush colour
// and a pen colour, as the LEDs of the driver-panel drawing are made of. Colours are TColor values
// (clNone: that part not drawn). A press is not taken: it reaches the parent like a press on a
// plain painted area. Main thread only.

#include "Lib.Rtl.h"

#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
public:
    enum TShapeType { stRectangle, stRoundRect, stCircle };

    explicit TShape(QWidget* AParent = nullptr, TShapeType AShape = stCircle);

    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value);
    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor Value);
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor Value);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TShapeType FShape;
    TColor FBrushColor = clWhite;
    TColor FPenColor = clBlack;
};
