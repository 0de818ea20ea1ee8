#pragma once
// TDigitalDisplay: a panel that shows its Caption as a seven-segment read-out. Digits, blank, "-",
// the capital letters A to Z, ".", "," and ":" are drawn as filled polygons over a fixed table of
// 50 vertices in units of the glyph height; Weight (thousandths of the height) sets the bar
// thickness, Italic (percent of the height) the slant, PenWidth the outline. The text is
// right-aligned: cells are counted from the right edge, one per blank, "-", digit or capital; a
// point, comma or colon goes into the cell of the character before it; anything else is ignored.
// With Rounded a TPaintShape child draws a rounded box and the glyphs sit 3 pixels inside it.
//
// The coordinates follow the display's whole rectangle (the single border is painted inside it).
// A PenWidth, Italic or Weight outside its range is refused with an error box through the
// common services (the platform object when there are none): "Only values within range [0..N] are
// allowed", and the old value stays. Colours are Delphi TColor values. Main thread only.

#include "Lib.Rtl.h"

#include <QPolygon>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

// The rounded box behind a rounded display: a rounded rectangle in Brush over a Pen outline, then
// OnPaint(false) so its owner draws over it.
class TPaintShape : public QWidget {
    Q_OBJECT
public:
    explicit TPaintShape(QWidget* AParent = nullptr);

    TColor PenColor = 0;
    TColor BrushColor = clWhite;
    std::function<void(QPainter& Painter, bool ClearBackground)> OnPaint;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TDigitalDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    static constexpr int VertexCount = 50;
    static constexpr TColor DefaultColorBorder = clSystemColor | 21;  // the 3-D dark shadow

    // One polygon of a drawn glyph: the polygon's letter (A .. T), the cell (0 the rightmost) and
    // its points in pixels, in drawing order.
    struct TDrawnPolygon {
        char Polygon;
        int Cell;
        QPolygon Points;
    };

    explicit TDigitalDisplay(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor DigitsBorder() const { return FDigitsBorder; }
    void SetDigitsBorder(TColor Value);
    TColor DigitsColor() const { return FDigitsColor; }
    void SetDigitsColor(TColor Value);
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value);
    TColor ColorFill() const { return FColorFill; }
    void SetColorFill(TColor Value);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);
    int Weight() const { return FWeight; }
    void SetWeight(int Value);
    int Italic() const { return FItalic; }
    void SetItalic(int Value);
    bool Rounded() const { return FRounded; }
    void SetRounded(bool Value);
    TPaintShape* Shape() const { return FShape; }

    // The horizontal pitch of one cell in pixels (scaled on demand).
    int DigitOffset();
    // Vertex Index (0 .. 49) in pixels, before any cell shift (scaled on demand).
    QPoint Point(int Index);
    // What painting the caption draws, in drawing order.
    std::vector<TDrawnPolygon> CaptionPolygons();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildGeometry();
    void Scale();
    void DrawDigits(QPainter& Painter, bool ClearBackground);
    // False (and the error box) for a value outside 0 .. Max.
    static bool InRange(int Value, int Max);

    QString FCaption = QStringLiteral("123");
    TColor FColor = 0xCCFFFF;
    TColor FDigitsBorder = 0x8000;
    TColor FDigitsColor = 0x6000;
    TColor FColorBorder = DefaultColorBorder;
    TColor FColorFill = 0xCCFFFF;
    int FPenWidth = 1;
    int FWeight = 80;
    int FItalic = 0;
    bool FRounded = false;
    std::array<std::array<double, 2>, VertexCount> FVertexDef{};
    std::array<QPoint, VertexCount> FPoints{};
    int FDigitOffset = 0;
    bool FScaled = false;
    TPaintShape* FShape = nullptr;
};
