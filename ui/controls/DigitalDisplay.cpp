/*
 * Draws a caption as segment-style characters. Each character maps to a set of lettered polygons
 * over one shared vertex table. BuildGeometry fills that table from the weight, in units of the
 * digit height. Scale turns it into pixel points for the present size, margin and slant.
 * CaptionPolygons then shifts each character's polygons left by whole cells, counted from the
 * right edge. A plain display paints itself with a border; a rounded one hands painting to a child
 * TPaintShape, which draws the rounded box and then calls back into DrawDigits.
 */
#include "DigitalDisplay.h"

#include "AdvStyler.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.PlatformUtil.h"
#include "RegCompVerInfo.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("DigitalDisplay", "$Revision: 6537 $",
                                                    "$Date: 2011-10-26 $");

}  // namespace

namespace {

// The polygons A .. T over the vertex table, each in drawing order.
struct TPolygonDef {
    // The polygon's own letter. Polygons is listed in letter order, which PolygonDef relies on.
    char Name;
    std::initializer_list<int> Vertices;
};

const TPolygonDef Polygons[] = {
    {'A', {0, 6, 13, 5}},            // top bar
    {'B', {13, 12, 4, 5}},           // upper-left bar
    {'C', {0, 1, 7, 6}},             // upper-right bar
    {'D', {7, 1, 8, 11, 4, 12}},     // middle bar
    {'E', {11, 10, 3, 4}},           // lower-left bar
    {'F', {1, 2, 9, 8}},             // lower-right bar
    {'G', {9, 2, 3, 10}},            // bottom bar
    {'H', {14, 15, 16, 17}},         // point
    {'I', {18, 5, 19, 25, 22, 24}},  // left stroke of a V
    {'J', {20, 0, 21, 23, 22, 25}},  // right stroke of a V
    {'K', {18, 5, 19, 25, 22}},
    {'L', {20, 0, 21, 22, 25}},
    {'M', {28, 7, 29, 32, 13, 33}},  // upper-left corner to the centre
    {'N', {26, 6, 27, 30, 12, 31}},  // upper-right corner to the centre
    {'O', {36, 9, 37, 40, 11, 41}},  // centre to the lower-right corner
    {'P', {34, 8, 35, 38, 10, 39}},  // centre to the lower-left corner
    {'Q', {9, 36, 13, 32}},          // backslash
    {'R', {27, 6, 39, 10}},          // slash
    {'S', {42, 43, 44, 45}},         // upper dot of the colon
    {'T', {46, 47, 48, 49}},         // lower dot of the colon
};

const TPolygonDef& PolygonDef(char Name) {
    // Indexes by distance from 'A', so only 'A' .. 'T' name a polygon.
    return Polygons[Name - 'A'];
}

// The polygons of a character; nullptr for one that has no glyph.
const char* Glyph(QChar C) {
    static const char* const Digits[] = {"ABCEFG", "CF",     "ACDEG", "ACDFG",   "BCDF",
                                         "ABDFG",  "ABDEFG", "ACF",   "ABCDEFG", "ABCDFG"};
    static const char* const Letters[] = {"ABCDEF", "BDEFGM", "ABEG",    "BEFGM",  "ABDEG", "ABDE",   "ABEFG",
                                          "BCDEF",  "CF",     "ACP",     "BENO",   "BEG",   "BCEFMN", "BCEFQ",
                                          "ABCEFG", "ABCDE",  "ABCEFGO", "ABCDEO", "ABDFG", "ABE",    "BCEFG",
                                          "IJ",     "BCEFOP", "QR",      "BCDP",   "AGR"};
    // Each glyph string lists polygon letters. Digits is indexed by the digit and Letters by the
    // capital letter's distance from 'A'.
    const char16_t c = C.unicode();
    if (c >= u'0' && c <= u'9') {
        return Digits[c - u'0'];
    }
    if (c >= u'A' && c <= u'Z') {
        return Letters[c - u'A'];
    }
    switch (c) {
        case u'-':
            return "D";
        case u'.':
        case u',':
            return "H";
        case u':':
            return "ST";
        // A space has an empty glyph: it takes a cell but draws nothing.
        case u' ':
            return "";
        // Lower-case letters and other characters have no glyph; they are skipped entirely and
        // take no cell.
        default:
            return nullptr;
    }
}

bool TakesCell(QChar C) {
    const char16_t c = C.unicode();
    // Point, comma and colon take no cell of their own; they draw in the cell of the character
    // before them.
    return c == u' ' || c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

}  // namespace

// --- TPaintShape

TPaintShape::TPaintShape(QWidget* AParent) : QWidget(AParent) {}

void TPaintShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ColorToQColor(PenColor), 1));
    p.setBrush(ColorToQColor(BrushColor));
    // The half-pixel inset puts the 1 px antialiased outline on pixel centres, so the widget's
    // edges do not cut it.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corner ellipse of a rounded shape is a quarter of the shorter side across.
    const qreal radius = std::min(r.width(), r.height()) / 8;
    p.drawRoundedRect(r, radius, radius);
    // Antialiasing is switched off before the digits are drawn, so they look as they do in the
    // plain box.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (OnPaint) {
        OnPaint(p, false);
    }
}

// --- TDigitalDisplay

TDigitalDisplay::TDigitalDisplay(QWidget* AParent) : QWidget(AParent) {
    // The pixel points are not computed here; each user first calls Scale while FScaled is false.
    resize(137, 42);
    BuildGeometry();
}

bool TDigitalDisplay::InRange(int Value, int Max) {
    // The range is inclusive. Outside it the user is told, and the calling setter keeps its old
    // value.
    if (Value >= 0 && Value <= Max) {
        return true;
    }
    const QString text = QStringLiteral("Only values within range [0..%1] are allowed").arg(Max);
    // Through the common services when they exist, which keep to one box at a time.
    if (Common) {
        Common->ErrorMessage(text, QStringLiteral("Error"));
    } else if (PlatformUtil) {
        PlatformUtil->MessageBoxPos(text, QStringLiteral("Error"), mtError, {mbOK}, 0, -1, -1);
    } else {
        qCWarning(lcUi).noquote() << text;
    }
    return false;
}

void TDigitalDisplay::SetCaption(const QString& Value) {
    if (FCaption != Value) {
        FCaption = Value;
        update();
    }
}

void TDigitalDisplay::SetColor(TColor Value) {
    FColor = Value;
    update();
}

void TDigitalDisplay::SetDigitsBorder(TColor Value) {
    FDigitsBorder = Value;
    update();
    // The rounded shape paints the digits too, so it needs its own repaint.
    if (FShape) {
        FShape->update();
    }
}

void TDigitalDisplay::SetDigitsColor(TColor Value) {
    FDigitsColor = Value;
    update();
    if (FShape) {
        FShape->update();
    }
}

void TDigitalDisplay::SetColorBorder(TColor Value) {
    FColorBorder = Value;
    // Only the rounded shape uses this colour; the plain box draws its border in clWindowText.
    if (FRounded && FShape) {
        FShape->PenColor = Value;
        FShape->update();
    }
}

void TDigitalDisplay::SetColorFill(TColor Value) {
    FColorFill = Value;
    if (FRounded && FShape) {
        FShape->BrushColor = Value;
        FShape->update();
    } else {
        // Without the shape, the fill is the plain box's background.
        SetColor(Value);
    }
}

void TDigitalDisplay::SetPenWidth(int Value) {
    if (Value == FPenWidth || !InRange(Value, 50)) {
        return;
    }
    FPenWidth = Value;
    update();
    if (FShape) {
        FShape->update();
    }
}

void TDigitalDisplay::SetItalic(int Value) {
    if (Value == FItalic || !InRange(Value, 100)) {
        return;
    }
    FItalic = Value;
    // The slant only changes the mapping to pixels, so the points are rescaled at once.
    Scale();
    update();
    if (FShape) {
        FShape->update();
    }
}

void TDigitalDisplay::SetWeight(int Value) {
    if (Value == FWeight || !InRange(Value, 200)) {
        return;
    }
    FWeight = Value;
    // The weight changes the vertex table itself, which leaves the pixel points stale; FScaled
    // false makes the next use rescale.
    BuildGeometry();
    FScaled = false;
    update();
    if (FShape) {
        FShape->update();
    }
}

void TDigitalDisplay::SetRounded(bool Value) {
    if (Value == FRounded) {
        return;
    }
    FRounded = Value;
    if (Value) {
        // A child that covers the whole display and paints over it; while it exists, paintEvent
        // draws nothing.
        FShape = new TPaintShape(this);
        FShape->setObjectName(QStringLiteral("Shape"));
        FShape->PenColor = FColorBorder;
        FShape->BrushColor = FColorFill;
        FShape->setGeometry(rect());
        FShape->OnPaint = [this](QPainter& Painter, bool ClearBackground) {
            DrawDigits(Painter, ClearBackground);
        };
        FShape->show();
    } else {
        delete FShape;
        FShape = nullptr;
        // Back to the plain box, whose background takes the fill colour.
        FColor = FColorFill;
    }
    // Rounded mode adds a 3 px margin in Scale, so the points move either way.
    Scale();
    update();
}

void TDigitalDisplay::BuildGeometry() {
    // The stroke thickness as a fraction of the digit height: the largest weight, 200, gives 0.2.
    const double w = FWeight / 1000.0;
    // Coordinates are fractions of the height. x counts leftward from the right edge, because
    // Scale mirrors it, and y counts downward. The outer frame of a digit spans 0.1 .. 0.6 across
    // and 0.1 .. 0.9 down, with the inner vertices w inside it.
    FVertexDef = {{
        {0.1, 0.1},
        {0.1, 0.5},
        {0.1, 0.9},
        {0.6, 0.9},
        {0.6, 0.5},
        {0.6, 0.1},
        {0.1 + w, 0.1 + w},
        {0.1 + w, 0.5 - 0.5 * w},
        {0.1 + w, 0.5 + 0.5 * w},
        {0.1 + w, 0.9 - w},
        {0.6 - w, 0.9 - w},
        {0.6 - w, 0.5 + 0.5 * w},
        {0.6 - w, 0.5 - 0.5 * w},
        {0.6 - w, 0.1 + w},
        {0.034, 0.9},
        {0.034, 0.9 - w},
        {-0.046, 0.9 - w},
        {-0.046, 0.9},
        {0.6, 0.1 + w},
        {0.6 - w, 0.1},
        {0.1 + w, 0.1},
        {0.1, 0.1 + w},
        {0.35, 0.9},
        {0.35 - 0.5 * w, 0.9},
        {0.35 + 0.5 * w, 0.9},
        {0.35, 0.9 - 3.5 * w},
        {0.1 + 2.7 * w, 0.1 + w},
        {0.1 + w, 0.1 + 2.7 * w},
        {0.1 + w, 0.5 - 1.5 * w},
        {0.1 + 2 * w, 0.5 - 0.5 * w},
        {0.6 - 2 * w, 0.5 - 0.5 * w},
        {0.6 - w, 0.5 - 1.5 * w},
        {0.6 - w, 0.1 + 2.7 * w},
        {0.6 - 2.7 * w, 0.1 + w},
        {0.1 + 2 * w, 0.5 + 0.5 * w},
        {0.1 + w, 0.5 + 1.5 * w},
        {0.1 + w, 0.9 - 2.7 * w},
        {0.1 + 2.7 * w, 0.9 - w},
        {0.6 - 2.7 * w, 0.9 - w},
        {0.6 - w, 0.9 - 2.7 * w},
        {0.6 - w, 0.5 + 1.5 * w},
        {0.6 - 2 * w, 0.5 + 0.5 * w},
        {0.034, 0.4},
        {0.034, 0.4 - w},
        {-0.046, 0.4 - w},
        {-0.046, 0.4},
        {0.034, 0.9 - w},
        {0.034, 0.9 - 2 * w},
        {-0.046, 0.9 - 2 * w},
        {-0.046, 0.9 - w},
    }};
}

void TDigitalDisplay::Scale() {
    const int m = FRounded ? 3 : 0;
    const double h = height() - 2 * m;
    // One cell is 0.7 of the usable height: a plain box 42 high gives 29 px.
    FDigitOffset = int(Round(h * 0.7));
    for (int i = 0; i < VertexCount; ++i) {
        const double x = FVertexDef[i][0];
        const double y = FVertexDef[i][1];
        // Example: at 137 x 42, not rounded and with italic 0, vertex 0 (0.1, 0.1) becomes (132,
        // 4). Italic moves each point left by Italic percent of its depth, so lower points move
        // further and the characters lean right.
        FPoints[i] = QPoint(width() - 1 - m - int(Trunc(x * h)) - int(Trunc(FItalic * 0.01 * y * h)),
                            int(Trunc(y * h)) + m);
    }
    FScaled = true;
}

int TDigitalDisplay::DigitOffset() {
    if (!FScaled) {
        Scale();
    }
    return FDigitOffset;
}

QPoint TDigitalDisplay::Point(int Index) {
    if (!FScaled) {
        Scale();
    }
    return FPoints.at(Index);
}

std::vector<TDigitalDisplay::TDrawnPolygon> TDigitalDisplay::CaptionPolygons() {
    if (!FScaled) {
        Scale();
    }
    // The cells are counted first, so the first character lands in the leftmost cell.
    int cells = 0;
    for (QChar c : FCaption) {
        cells += TakesCell(c) ? 1 : 0;
    }
    std::vector<TDrawnPolygon> drawn;
    // k counts down from the total, so the last cell-taking character lands in cell 0 with no
    // shift.
    int k = cells;
    for (QChar c : FCaption) {
        const char* glyph = Glyph(c);
        if (!glyph) {
            continue;
        }
        // A point or colon sits at the right edge of the character before it: that cell is k.
        const int cell = TakesCell(c) ? k - 1 : k;
        // Example "1.5" at height 42 has two cells. The '1' goes to cell 1, shifted 29 px left.
        // The '.' is also in cell 1, right of the '1'. The '5' goes to cell 0.
        const int shift = cell * FDigitOffset;
        for (const char* p = glyph; *p; ++p) {
            QPolygon points;
            for (int vertex : PolygonDef(*p).Vertices) {
                points << FPoints[vertex] - QPoint(shift, 0);
            }
            drawn.push_back({*p, cell, points});
        }
        if (TakesCell(c)) {
            --k;
        }
    }
    return drawn;
}

void TDigitalDisplay::DrawDigits(QPainter& Painter, bool ClearBackground) {
    if (ClearBackground) {
        // Only the plain box clears here; the shape has already painted its rounded background.
        Painter.fillRect(rect(), ColorToQColor(FColor));
    }
    const QColor fill = ColorToQColor(FDigitsColor);
    // Below 1 the outline is drawn in the fill colour at width 1, so only the filled shape shows.
    if (FPenWidth < 1) {
        Painter.setPen(QPen(fill, 1));
    } else {
        Painter.setPen(QPen(ColorToQColor(FDigitsBorder), FPenWidth));
    }
    Painter.setBrush(fill);
    for (const TDrawnPolygon& polygon : CaptionPolygons()) {
        Painter.drawPolygon(polygon.Points);
    }
}

void TDigitalDisplay::paintEvent(QPaintEvent*) {
    if (FRounded) {
        return;  // the shape paints the box and then the digits
    }
    QPainter p(this);
    DrawDigits(p, true);
    // The single border.
    p.setPen(QPen(ColorToQColor(clWindowText), 1));
    p.setBrush(Qt::NoBrush);
    // Shrunk by one so that the 1 px border lies inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TDigitalDisplay::resizeEvent(QResizeEvent* Event) {
    // Rescaled before the base handler runs; the rounded shape follows the new size.
    Scale();
    if (FShape) {
        FShape->setGeometry(rect());
    }
    QWidget::resizeEvent(Event);
}
