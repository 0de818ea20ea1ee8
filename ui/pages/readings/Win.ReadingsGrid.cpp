/*
 * Builds and paints a readings grid out of cell objects (headers, values, descriptions) gathered
 * into groups of rows that can be shown, hidden or collapsed. Groups are registered in TGridData.
 * ConfigureGrid then appends their rows, merges each object's column span, and attaches draw and
 * click procedures and variable bindings to per-cell records. RefreshGrid later calls each group's
 * UpdateGrid to show, hide and size rows and to set hints and cursors, then resizes the grid to
 * the sum of its row heights. A variable change reaches its cells through a TCellBinding, which
 * repaints only cells in rows of non-zero height and does nothing while a full refresh is pending.
 * Cell drawing uses the grid's current QPainter, so it must happen during a paint.
 */
#include "Win.ReadingsGrid.h"

#include "AdvStyler.h"
#include "Lib.BaseModule.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <map>

// UpdateSelectablePanelsConfig switches each selectable header among these three header styles
// according to the category of its channel's record.
const TStyle HeaderStyle{0xB4B4B4, 0x000000, 12};
const TStyle ObdHeaderStyle{0x3E9EFF, 0x000000, 12};
const TStyle EmulHeaderStyle{0x89B6A4, 0x000000, 12};
const TStyle ValueStyle{0xD0D0D0, 0x6E1500, 19};
const TStyle DescriptionStyle{0xD0D0D0, 0x6E1500, 16};
const TStyle PetrolLabelStyle{0xD0D0D0, 0x0000FF, 14};
// The bar styles fill the injection-time bars of TReadingsInjTimeGroup, which run from 0 to 50.
const TStyle PetrolBarStyle{0x0000FF, 0x000000, -19};
const TStyle GasLabelStyle{0xD0D0D0, 0x008000, 14};
const TStyle GasBarStyle{0x008000, 0x000000, -19};
// One style per injection column of TRawTimePetrolGroup, picked by injection number minus one.
const TStyle TrueTimeStyle1{0xFF71B8, 0x000000, -15};
const TStyle TrueTimeStyle2{0x6A00D5, 0x000000, -15};
const TStyle TrueTimeStyle3{0xFF6FFF, 0x000000, -15};
const TStyle TrueTimeStyle4{0xC655C6, 0x000000, -15};

namespace {

// Colour of every cell border line drawn here: separators, header top and bottom lines, and the
// selector's right edge.
constexpr TColor clSeparator = 0x808080;
constexpr TColor clBarBack = 0xD0D0D0;
// Drawn as the last pixel row of every progress bar, which is why the filled part stops one row
// above it.
constexpr TColor clBarBottom = 0xC7B29F;
// Expander and selector triangles: lime on the row under the mouse, else black.
constexpr TColor clTriangleHot = 0x00FF00;
constexpr TColor clTriangle = 0x000000;

// Passed to StyleColor together with the bar's style background to build the wash painted over
// clBarBack before the filled part is drawn.
constexpr int BarBlendOpacity = 40;

QColor Q(TColor Color) {
    return ColorToQColor(Color);
}

// Every default drawing covers the grid line too: one pixel more to the right and downwards.
TGridRect Widened(const TGridRect& Rect) {
    return TGridRect{Rect.Left, Rect.Top, Rect.Right + 1, Rect.Bottom + 1};
}

// Empty or inverted rectangles are skipped, so a computed rectangle such as a zero-width bar fill
// draws nothing.
void Fill(QPainter& Canvas, const TGridRect& Rect, TColor Color) {
    if (Rect.Width() > 0 && Rect.Height() > 0) {
        Canvas.fillRect(Rect.ToQRect(), Q(Color));
    }
}

// Draws a one-pixel-high strip across the rectangle's width at row Y; Y is not checked against the
// rectangle.
void HLine(QPainter& Canvas, const TGridRect& Rect, int Y, TColor Color) {
    Fill(Canvas, TGridRect{Rect.Left, Y, Rect.Right, Y + 1}, Color);
}

// The vertical counterpart of HLine: a one-pixel-wide strip over the rectangle's height at column
// X.
void VLine(QPainter& Canvas, const TGridRect& Rect, int X, TColor Color) {
    Fill(Canvas, TGridRect{X, Rect.Top, X + 1, Rect.Bottom}, Color);
}

// Returns at once for an empty string. Otherwise the font may shrink before the text is drawn,
// vertically centred on one line. Example: a box 40 pixels wide leaves 36 for the text; a 14-pixel
// font whose text needs 45 pixels is tried at 13, 12 and so on until it fits or reaches the
// 6-pixel floor.
void Text(QPainter& Canvas, const TGridRect& Rect, const QString& Value, TCellAlignment Alignment,
          TColor Color, int FontSize) {
    if (Value.isEmpty()) {
        return;
    }
    QRect box = Rect.ToQRect();
    // A value wider than its cell (two pixels kept free on each side) takes a smaller font rather
    // than losing its digits.
    QFont font = StyleFont(FontSize);
    // The loop starts from the pixel size the font actually resolves to, so it also works for
    // fonts that were set in points.
    for (int pixels = QFontInfo(font).pixelSize();
         pixels > 6 && QFontMetrics(font).horizontalAdvance(Value) > box.width() - 4; --pixels) {
        font.setPixelSize(pixels - 1);
    }
    Canvas.setFont(font);
    Canvas.setPen(Q(Color));
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Right-justified text keeps one pixel off the right edge and left-justified text one pixel
    // off the left edge; centred text uses the whole box.
    switch (Alignment) {
        case taCenter:
            flags |= Qt::AlignHCenter;
            break;
        case taRightJustify:
            box.adjust(0, 0, -1, 0);
            flags |= Qt::AlignRight;
            break;
        case taLeftJustify:
            box.adjust(1, 0, 0, 0);
            flags |= Qt::AlignLeft;
            break;
    }
    Canvas.drawText(box, flags, Value);
}

// Antialiasing is switched off so that the four-pixel triangles keep hard pixel edges. Pen, brush
// and render hint are left changed on the painter for whatever is drawn after.
void Triangle(QPainter& Canvas, const QPolygon& Points, TColor Color) {
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(Q(Color));
    Canvas.setBrush(Q(Color));
    Canvas.drawPolygon(Points);
}

// Every draw routine gets its painter from here. It throws EProgrammingError when the grid has no
// active painter, that is, when a cell is drawn outside a paint.
QPainter& CanvasOf(TOrvexReadingsGrid* Grid) {
    QPainter* canvas = Grid->Canvas();
    if (!canvas) {
        throw EProgrammingError(QStringLiteral("Readings grid cell drawn outside a paint"));
    }
    return *canvas;
}

// Drops null flags and keeps the order of the rest, so the suspicious-flag loops can call
// Enabled() on each entry without checking.
std::vector<TBoolVariable*> WithoutNone(const std::vector<TBoolVariable*>& Flags) {
    std::vector<TBoolVariable*> result;
    std::copy_if(Flags.begin(), Flags.end(), std::back_inserter(result), [](TBoolVariable* V) { return V; });
    return result;
}

}  // namespace

// Fonts are built from the application font made bold, and cached per size value in a
// function-static map for the program's lifetime. A font cached before the application font
// changes keeps its old family. A negative size is an exact pixel size and zero keeps the
// application size. A positive size is the height that ascent plus descent must fit. Example: for
// 19, the search tries 19, 18 and so on, and stops at the first size whose ascent plus descent is
// at most 19.
QFont StyleFont(int FontSize) {
    static std::map<int, QFont> cache;
    const auto it = cache.find(FontSize);
    if (it != cache.end()) {
        return it->second;
    }
    QFont font = QApplication::font();
    font.setBold(true);
    if (FontSize < 0) {
        font.setPixelSize(-FontSize);
    } else if (FontSize > 0) {
        // The largest pixel size whose character cell (ascent + descent) fits the height.
        int pixels = FontSize;
        // The search stops at 1 pixel without testing it, so 1 is the smallest result even when it
        // does not fit.
        for (; pixels > 1; --pixels) {
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            if (metrics.ascent() + metrics.descent() <= FontSize) {
                break;
            }
        }
        font.setPixelSize(pixels);
    }
    cache.emplace(FontSize, font);
    return font;
}

// --- TBaseCellObject

TBaseCellObject::TBaseCellObject(int Slot, int Span) : FColIdx(Slot * Span), FColCnt(Span) {}

// Binds the object to the grid's last row, so the owning group must call AddRow first. Span fields
// must be final before this call, because they are merged here and stored for later hint and
// cursor loops. The draw procedure goes on the record of the span's first column only. A missing
// click procedure leaves any earlier one on that record in place.
void TBaseCellObject::Place(TOrvexReadingsGrid* Grid, TGridData* Data, const TBaseDrawCellProc& Draw,
                            const TBaseClickCellProc& Click) {
    FData = Data;
    FRowIdx = Grid->RowCount() - 1;
    Grid->MergeCells(FColIdx, FRowIdx, FColCnt);
    TCellData* cell = Data->GetCellData(FColIdx, FRowIdx);
    cell->DrawProc = Draw;
    if (Click) {
        cell->ClickProc = Click;
    }
}

// Each column of the merged span gets its own record, so a lookup by any column under the mouse
// finds the cursor; records are created on demand by GetCellData.
void TBaseCellObject::SetSpanCursor(TGridData* Data, Qt::CursorShape Cursor) {
    for (int col = FColIdx; col < FColIdx + FColCnt; ++col) {
        Data->GetCellData(col, FRowIdx)->Cursor = Cursor;
    }
}

// Sets the hint the same way, on every column of the span.
void TBaseCellObject::SetSpanHint(TGridData* Data, const QString& Hint) {
    for (int col = FColIdx; col < FColIdx + FColCnt; ++col) {
        Data->GetCellData(col, FRowIdx)->Hint = Hint;
    }
}

// Callers pass the widened rectangle, so Right - 1 falls on the original right edge, the grid line
// between this span and the next.
void TBaseCellObject::DrawSeparators(QPainter& Canvas, const TGridRect& Rect) const {
    if (FLeftSeparator) {
        VLine(Canvas, Rect, Rect.Left, clSeparator);
    }
    if (FRightSeparator) {
        VLine(Canvas, Rect, Rect.Right - 1, clSeparator);
    }
}

// --- THeader

THeader::THeader(const QString& Caption, int Slot, int Span, bool HasExpander, const TStyle& Style,
                 TCellAlignment Alignment, const TDrawHeaderProc& DrawProc)
    : TBaseCellObject(Slot, Span), FCaption(Caption), FHasExpander(HasExpander), FDrawCellProc(DrawProc) {
    FStyle = Style;
    FAlignment = Alignment;
}

// The lambdas capture this, so the header must outlive the cell records that hold them; the owning
// group deletes its cells only in its destructor.
void THeader::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    FData = Data;
    Place(
        Grid, Data,
        [this](TOrvexReadingsGrid* G, const TGridRect& R, TGridDrawState S) { DrawCell(G, R, S); },
        [this](TOrvexReadingsGrid* G, TGridData* D) { ClickCell(G, D); });
}

// Only a header with an expander click handler shows the hand cursor, matching ClickCell, which
// does nothing without one.
void THeader::UpdateGrid(TOrvexReadingsGrid*, TGridData* Data) {
    SetSpanCursor(Data, FOnExpanderClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The caption is translated only when it is non-empty and grid data is set. Non-selectable headers
// get a bottom line. Clickable or selectable headers get a top line. The expander triangle is 4
// pixels wide, 6 to 10 pixels in from the right edge; with FExpanderDown its base is at the lower
// y and its tip at the upper y, otherwise the reverse.
void THeader::DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, THeader*,
                              TGridDrawState State) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    Fill(canvas, r, FStyle.BackgroundColor);
    const QString text = FCaption.isEmpty() || !FData ? FCaption : FData->Translate(FCaption);
    Text(canvas, r, text, FAlignment, FStyle.FontColor, FStyle.FontSize);
    DrawSeparators(canvas, r);
    if (!FIsSelectable) {
        HLine(canvas, r, r.Bottom - 1, clSeparator);
    }
    if (FOnExpanderClick || FIsSelectable) {
        HLine(canvas, r, r.Top, clSeparator);
    }
    if (FHasExpander) {
        // Example: a widened rectangle with Top 100, height 14 and Right 200 gives y0 105, y1 109,
        // xL 190, xR 194 and tip x 192.
        const int y0 = r.Top + r.Height() / 2 - 2;
        const int y1 = y0 + 4;
        const int xL = r.Right - 10;
        const int xR = r.Right - 6;
        const int xM = (xL + xR) / 2;
        const QPolygon points = FExpanderDown ? QPolygon({QPoint(xL, y1), QPoint(xR, y1), QPoint(xM, y0)})
                                              : QPolygon({QPoint(xL, y0), QPoint(xR, y0), QPoint(xM, y1)});
        Triangle(canvas, points, (State & gdHotTrack) ? clTriangleHot : clTriangle);
    }
}

// A custom procedure replaces the default drawing entirely; it receives the header so it can reuse
// its style and DrawSeparators.
void THeader::DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State) {
    if (FDrawCellProc) {
        FDrawCellProc(Grid, Rect, this, State);
    } else {
        DrawDefaultCell(Grid, Rect, this, State);
    }
}

// The callback runs first so the refresh sees the state it changes, such as a toggled FExpanded.
// Setting FUpdateGridRequired forces CheckAndUpdateGrid to run a full refresh, and while the flag
// is set RealVariableChanged skips per-cell updates.
void THeader::ClickCell(TOrvexReadingsGrid* Grid, TGridData* Data) {
    if (!FOnExpanderClick) {
        return;
    }
    FOnExpanderClick(Grid);
    Data->FUpdateGridRequired = true;
    Data->CheckAndUpdateGrid();
}

// --- TSelectableHeader

TSelectableHeader::TSelectableHeader(int Channel, int Slot, int Span, const TStyle& Style)
    : THeader(QString(), Slot, Span, false, Style, taLeftJustify), FIndex(Channel) {
    // Being selectable makes DrawDefaultCell leave out the bottom line and draw a top line.
    FIsSelectable = true;
}

void TSelectableHeader::UpdateGrid(TOrvexReadingsGrid*, TGridData* Data) {
    SetSpanCursor(Data, Qt::PointingHandCursor);
}

// Without channels the caption becomes empty. Returning true only on a real change lets
// UpdateSelectablePanels repaint the header only when its text differs.
bool TSelectableHeader::UpdateCaption(TGridData* Data) {
    const QString text = Data->FChannels ? Data->FChannels->ChannelCaption(FIndex) : QString();
    if (text == FCaption) {
        return false;
    }
    FCaption = text;
    return true;
}

// --- TGridValue

TGridValue::TGridValue(TVariable* Variable, int Slot, int Span, const TStyle& Style, TCellAlignment Alignment,
                       const TDrawValueProc& DrawProc)
    : TBaseCellObject(Slot, Span), FVariable(Variable), FDrawCellProc(DrawProc) {
    FStyle = Style;
    FAlignment = Alignment;
}

// Binds the cell to its variable so a change updates the hint and repaints the cell;
// AddDependentCell ignores a null variable.
void TGridValue::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    FData = Data;
    Place(Grid, Data,
          [this](TOrvexReadingsGrid* G, const TGridRect& R, TGridDrawState S) { DrawCell(G, R, S); });
    Data->AddDependentCell(Data->GetCellData(FColIdx, FRowIdx), this, FVariable);
}

// The hint is VarHint, or VarDesc when VarHint is empty. The suffix is appended only to a
// non-empty hint, so a value without text gets no hint at all.
void TGridValue::UpdateGrid(TOrvexReadingsGrid*, TGridData* Data) {
    QString hint;
    if (FVariable) {
        hint = FVariable->VarHint().isEmpty() ? FVariable->VarDesc() : FVariable->VarHint();
    }
    if (!hint.isEmpty() && !FHintSuffix.isEmpty()) {
        hint += FHintSuffix;
    }
    SetSpanHint(Data, hint);
    SetSpanCursor(Data, FForceHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A bool variable with a non-zero mask is shown as the digit 1 or 0 for its enabled state; every
// other variable shows its formatted text, and no variable shows nothing.
QString TGridValue::GetText(TGridData*) {
    if (!FVariable) {
        return QString();
    }
    if (auto* bit = dynamic_cast<TBoolVariable*>(FVariable); bit && bit->Mask() != 0) {
        return bit->Enabled() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return FVariable->Formatted();
}

// The variable may supply its own colour; the style background is passed in as the colour it falls
// back to.
TColor TGridValue::GetBackgroundColor() {
    return FVariable ? FVariable->GetColor(FStyle.BackgroundColor) : FStyle.BackgroundColor;
}

TColor TGridValue::GetFontColor() {
    return FStyle.FontColor;
}

// The value pointer and draw state are unused here; subclasses such as TSelectableValue call this
// with a narrowed rectangle.
void TGridValue::DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridValue*,
                                 TGridDrawState) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    Fill(canvas, r, GetBackgroundColor());
    Text(canvas, r, GetText(FData), FAlignment, GetFontColor(), FStyle.FontSize);
    DrawSeparators(canvas, r);
    if (FDrawTopLine) {
        HLine(canvas, r, r.Top, clSeparator);
    }
}

void TGridValue::DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State) {
    if (FDrawCellProc) {
        FDrawCellProc(Grid, Rect, this, State);
    } else {
        DrawDefaultCell(Grid, Rect, this, State);
    }
}

// --- TSuspiciousValue

TSuspiciousValue::TSuspiciousValue(TVariable* Variable, int Slot, int Span, const TStyle& Style,
                                   TCellAlignment Alignment, const std::vector<TBoolVariable*>& SuspVariables)
    : TGridValue(Variable, Slot, Span, Style, Alignment), FSuspVariables(WithoutNone(SuspVariables)) {}

// Each suspicious flag is bound to the same cell as the value, so switching a flag repaints the
// value in the changed font colour.
void TSuspiciousValue::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TGridValue::ConfigureGrid(Grid, Data);
    TCellData* cell = Data->GetCellData(FColIdx, FRowIdx);
    for (TBoolVariable* flag : FSuspVariables) {
        Data->AddDependentCell(cell, this, flag);
    }
}

// The text takes FSuspiciousColor as soon as any listed flag is enabled; with no flags or none
// enabled it keeps the style colour.
TColor TSuspiciousValue::GetFontColor() {
    for (TBoolVariable* flag : FSuspVariables) {
        if (flag->Enabled()) {
            return FSuspiciousColor;
        }
    }
    return FStyle.FontColor;
}

// --- TGridProgressValue

TGridProgressValue::TGridProgressValue(TVariable* Variable, int Slot, int Span, double Min, double Max,
                                       const TStyle& Style, TCellAlignment Alignment,
                                       const std::vector<TBoolVariable*>& SuspVariables)
    : TSuspiciousValue(Variable, Slot, Span, Style, Alignment, SuspVariables), FMin(Min), FMax(Max) {}

void TGridProgressValue::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TSuspiciousValue::ConfigureGrid(Grid, Data);
}

// Below Min the bar is empty and from Max on it is full; in between, the width is rounded in
// proportion. Example: width 100, range 0 to 50, value 12.3 gives 24.6, rounded to 25. When Max is
// not above Min, every value hits one of the first two cases, so the division is never reached.
int TGridProgressValue::FillWidth(int Width, double Value, double Min, double Max) {
    if (Value < Min) {
        return 0;
    }
    if (Value >= Max) {
        return Width;
    }
    return static_cast<int>(Round(Width * (Value - Min) / (Max - Min)));
}

// Draw order matters: background, wash, filled part, text over the fill, separators, then the
// bottom lines on top. With the extra separator the rectangle loses its last row so that the
// separator can sit on the grid line. Without a variable the value counts as FMin, which gives an
// empty bar when FMin is below FMax.
void TGridProgressValue::DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState) {
    QPainter& canvas = CanvasOf(Grid);
    TGridRect r = Widened(Rect);
    if (FDrawAdditionalBottomSeparator) {
        r.Bottom -= 1;
    }
    Fill(canvas, r, clBarBack);
    canvas.fillRect(r.ToQRect(), StyleColor(FStyle.BackgroundColor, BarBlendOpacity));
    const double value = FVariable ? FVariable->DoubleValue() : FMin;
    const int filled = FillWidth(r.Width(), value, FMin, FMax);
    // The filled part stops one row above the bottom so the clBarBottom line drawn below stays
    // visible.
    Fill(canvas, TGridRect{r.Left, r.Top, r.Left + filled, r.Bottom - 1}, FStyle.BackgroundColor);
    Text(canvas, r, FVariable ? FVariable->Formatted() : QString(), FAlignment, GetFontColor(),
         FStyle.FontSize);
    DrawSeparators(canvas, r);
    HLine(canvas, r, r.Bottom - 1, clBarBottom);
    if (FDrawAdditionalBottomSeparator) {
        HLine(canvas, r, r.Bottom, clSeparator);
    }
}

// --- TSelectableValue

TSelectableValue::TSelectableValue(TVariable* DefaultVariable, int Channel, int Slot, int Span,
                                   const TStyle& Style, IReadingsChannels* Channels)
    : TGridValue(nullptr, Slot, Span, Style, taCenter), FIndex(Channel) {
    // The default drawing paints its own right edge after the selector triangle, so the shared
    // right separator is turned off.
    FRightSeparator = false;
    FDrawTopLine = true;
    // The default variable only chooses the channel's starting source. An absent name or missing
    // channels give index -1, which throws before Channels is used.
    const QString name = DefaultVariable ? DefaultVariable->Name() : QString();
    const int index = Channels ? Channels->FindRecorderVariable(name) : -1;
    if (index < 0) {
        throw EProgrammingError(QStringLiteral("Unable to find recorder info for variable: ") + name +
                                QStringLiteral(" (probably variable is not recorded, try adding it in proper "
                                               "AddRecorderVariables)"));
    }
    Channels->SetChannelVariable(Channel, index);
}

void TSelectableValue::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    // Refreshed by the channel synchronisation, not by a variable of its own.
    FData = Data;
    Place(Grid, Data,
          [this](TOrvexReadingsGrid* G, const TGridRect& R, TGridDrawState S) { DrawCell(G, R, S); });
}

// The hint is remembered in FLastHint so that UpdateValue can tell whether it has changed since
// the last update.
void TSelectableValue::UpdateGrid(TOrvexReadingsGrid*, TGridData* Data) {
    FLastHint = Data->FChannels ? Data->FChannels->ChannelValueHint(FIndex) : QString();
    SetSpanHint(Data, FLastHint);
    SetSpanCursor(Data, Qt::PointingHandCursor);
}

// Drawing records the text it shows in FLastText; UpdateValue compares the channel's current text
// against it.
QString TSelectableValue::GetText(TGridData* Data) {
    FLastText = Data && Data->FChannels ? Data->FChannels->ChannelValueText(FIndex) : QString();
    return FLastText;
}

// Reports whether the channel's source, text or hint differs from what was last shown.
// UpdateSelectablePanels assigns FVariable from the same record just before the call, so there
// only the text and hint comparisons can report a change.
bool TSelectableValue::UpdateValue(TGridData* Data) {
    if (!Data->FChannels) {
        return false;
    }
    TVariableRec* rec = Data->FChannels->ChannelRec(FIndex);
    TVariable* variable = rec ? rec->Source : nullptr;
    return variable != FVariable || Data->FChannels->ChannelValueText(FIndex) != FLastText ||
           Data->FChannels->ChannelValueHint(FIndex) != FLastHint;
}

// The base drawing gets a rectangle seven pixels narrower, keeping the value text clear of the
// selector. The last eight pixels are then repainted in the plain style background, and a
// right-pointing triangle is drawn there. Example: Right 300 gives a widened right edge of 301, a
// strip from 293 to 301, and triangle x from 294 to 298.
void TSelectableValue::DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridValue* Value,
                                       TGridDrawState State) {
    TGridRect narrowed = Rect;
    narrowed.Right -= 7;
    TGridValue::DrawDefaultCell(Grid, narrowed, Value, State);
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    Fill(canvas, TGridRect{r.Right - 8, r.Top, r.Right, r.Bottom}, FStyle.BackgroundColor);
    const int y0 = r.Top + r.Height() / 2 - 2;
    const int y1 = y0 + 4;
    const int xR = r.Right - 3;
    Triangle(canvas, QPolygon({QPoint(xR - 4, y0), QPoint(xR, (y0 + y1) / 2), QPoint(xR - 4, y1)}),
             (State & gdHotTrack) ? clTriangleHot : clTriangle);
    VLine(canvas, r, r.Right - 1, clSeparator);
    HLine(canvas, r, r.Top, clSeparator);
}

// --- TDescription

TDescription::TDescription(TVariable* Variable, int Slot, int Span, const TStyle& Style,
                           const TDrawDescriptionProc& DrawProc)
    : TBaseCellObject(Slot, Span), FVariable(Variable), FDrawCellProc(DrawProc) {
    FStyle = Style;
    FAlignment = taLeftJustify;
    FRightSeparator = false;
}

// Unlike TGridValue, this leaves FData unset; the default drawing here does not read it.
void TDescription::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    Place(Grid, Data,
          [this](TOrvexReadingsGrid* G, const TGridRect& R, TGridDrawState S) { DrawCell(G, R, S); });
    Data->AddDependentCell(Data->GetCellData(FColIdx, FRowIdx), this, FVariable);
}

// Prefers DblHint over VarHint. Without a variable the span's hint is left as it was.
void TDescription::UpdateGrid(TOrvexReadingsGrid*, TGridData* Data) {
    if (FVariable) {
        SetSpanHint(Data, FVariable->DblHint().isEmpty() ? FVariable->VarHint() : FVariable->DblHint());
    }
}

TColor TDescription::GetBackgroundColor() {
    return FVariable ? FVariable->GetColor(FStyle.BackgroundColor) : FStyle.BackgroundColor;
}

void TDescription::DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State) {
    if (FDrawCellProc) {
        FDrawCellProc(Grid, Rect, this, State);
    } else {
        DrawDefaultCell(Grid, Rect, State);
    }
}

// The text prefers DblDesc over VarDesc and is always left-justified, whatever FAlignment holds.
void TDescription::DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    Fill(canvas, r, GetBackgroundColor());
    QString text;
    if (FVariable) {
        text = FVariable->DblDesc().isEmpty() ? FVariable->VarDesc() : FVariable->DblDesc();
    }
    Text(canvas, r, text, taLeftJustify, FStyle.FontColor, FStyle.FontSize);
    DrawSeparators(canvas, r);
    if (FDrawTopLine) {
        HLine(canvas, r, r.Top, clSeparator);
    }
}

TObdSystemStateDescription::TObdSystemStateDescription(TVariable* Variable, int Slot, int Span,
                                                       const TStyle& Style, TVariable* SystemStateVariable)
    : TDescription(Variable, Slot, Span, Style), FObdSystemStateVariable(SystemStateVariable) {}

// A second binding repaints the description when the system-state variable changes, since that
// variable now decides the background.
void TObdSystemStateDescription::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TDescription::ConfigureGrid(Grid, Data);
    Data->AddDependentCell(Data->GetCellData(FColIdx, FRowIdx), this, FObdSystemStateVariable);
}

TColor TObdSystemStateDescription::GetBackgroundColor() {
    return FObdSystemStateVariable ? FObdSystemStateVariable->GetColor(FStyle.BackgroundColor)
                                   : FStyle.BackgroundColor;
}

// --- TGroup

TGroup::TGroup(const QString& Name, std::vector<THeader*> Headers, std::vector<TGridValue*> Values,
               std::vector<TDescription*> Descriptions)
    : FName(Name),
      FHeaders(std::move(Headers)),
      FValues(std::move(Values)),
      FDescriptions(std::move(Descriptions)) {}

// The group owns its cells, including any that subclasses push into these lists after
// construction.
TGroup::~TGroup() {
    for (auto* cell : FHeaders) {
        delete cell;
    }
    for (auto* cell : FValues) {
        delete cell;
    }
    for (auto* cell : FDescriptions) {
        delete cell;
    }
}

// Records the rows that DoConfigureGrid appends. When it appends none, FLastRowIdx ends one below
// FFirstRowIdx and ShowRows does nothing.
void TGroup::ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    FFirstRowIdx = Grid->RowCount();
    DoConfigureGrid(Grid, Data);
    FLastRowIdx = Grid->RowCount() - 1;
}

// The loop also stops at the first negative row, so a range made of negative sentinels, such as -1
// to -2, touches no rows.
void TGroup::ShowRows(TOrvexReadingsGrid* Grid, int First, int Last, bool Show) {
    for (int row = First; row <= Last && row >= 0; ++row) {
        if (Show) {
            Grid->UnHideRow(row);
        } else {
            Grid->HideRow(row);
        }
    }
}

// Shows or hides every row of the group according to FVisible; subclasses then refine rows and
// heights on top of this.
void TGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData*) {
    ShowRows(Grid, FFirstRowIdx, FLastRowIdx, FVisible);
}

// Pushes the expansion state into every header so the expander triangles drawn next match it.
void TExpandableGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TGroup::UpdateGrid(Grid, Data);
    for (THeader* header : FHeaders) {
        header->FExpanderDown = FExpanded;
    }
}

// Only toggles the state; THeader::ClickCell runs the grid refresh once this returns.
void TExpandableGroup::ExpanderClick(QObject*) {
    FExpanded = !FExpanded;
}

// --- TMulticolumnGroup

TMulticolumnGroup::TMulticolumnGroup(const QString& Name, std::vector<THeader*> Headers,
                                     std::vector<TGridValue*> Values, std::vector<TDescription*> Descriptions)
    : TExpandableGroup(Name, std::move(Headers), std::move(Values), std::move(Descriptions)) {
    // The group starts expanded. With descriptions, one header belongs to the label column, so
    // each row holds one value fewer than there are headers. Every header gets the expander
    // callback, so a click anywhere on the header row toggles the value rows.
    FExpanded = true;
    FColCount = static_cast<int>(FHeaders.size());
    FColValues = FDescriptions.empty() ? FColCount : FColCount - 1;
    for (THeader* header : FHeaders) {
        header->FOnExpanderClick = ExpanderEvent();
    }
}

// With labels, the first header gives up Shift columns on its right, later headers move left by
// Shift, and the last one also grows by Shift, so the row still ends where it did. Example: three
// headers spanning 32 columns each become 0 to 25, 26 to 57 and 58 to 95.
void TMulticolumnGroup::DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    constexpr int Shift = 6;  // gives the label column 26 of 96 columns
    // The header row must exist before the headers configure, since Place binds each object to the
    // last row.
    Grid->AddRow();
    const bool labels = !FDescriptions.empty();
    if (labels) {
        for (std::size_t i = 0; i < FHeaders.size(); ++i) {
            THeader* header = FHeaders[i];
            const bool last = i + 1 == FHeaders.size();
            if (i == 0) {
                header->FRightSeparator = false;
                header->FColCnt -= Shift;
            } else {
                header->FColIdx -= Shift;
                header->FLeftSeparator = false;
                if (!last) {
                    header->FRightSeparator = false;
                }
            }
            if (last) {
                header->FColCnt += Shift;
            }
        }
        for (TGridValue* value : FValues) {
            value->FColIdx -= Shift;
        }
        for (TDescription* description : FDescriptions) {
            description->FColCnt -= Shift;
        }
    }
    for (THeader* header : FHeaders) {
        header->ConfigureGrid(Grid, Data);
    }
    std::size_t nextLabel = 0;
    // Values are laid out FColValues to a row. Example: with 3 per row, values 0 to 2 form one row
    // and 3 to 5 the next, and values 2 and 5 are the row ends that get the extra Shift columns.
    // max(1, …) keeps the modulo defined when FColValues is 0.
    for (std::size_t k = 0; k < FValues.size(); ++k) {
        TGridValue* value = FValues[k];
        const int position = static_cast<int>(k) % std::max(1, FColValues);
        if (labels) {
            value->FLeftSeparator = false;
        }
        // A new row begins at position 0, and the next label is placed in it before its values, so
        // descriptions pair with value rows in order.
        if (position == 0) {
            Grid->AddRow();
            if (labels && nextLabel < FDescriptions.size()) {
                FDescriptions[nextLabel++]->ConfigureGrid(Grid, Data);
            }
        }
        // Only the row's last value keeps its right separator and, with labels, takes back the
        // Shift columns that values lost at the left.
        if (position == FColValues - 1) {
            if (labels) {
                value->FColCnt += Shift;
            }
        } else if (labels) {
            value->FRightSeparator = false;
        }
        value->ConfigureGrid(Grid, Data);
    }
}

// The base pass first shows or hides every row by FVisible. For a visible group the header row
// stays shown with height 14, and collapsing hides only the rows from the first value's row to the
// last value's row.
void TMulticolumnGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TExpandableGroup::UpdateGrid(Grid, Data);
    if (!FVisible) {
        return;
    }
    for (THeader* header : FHeaders) {
        header->UpdateGrid(Grid, Data);
    }
    if (!FHeaders.empty()) {
        Grid->SetRowHeight(FHeaders.front()->FRowIdx, 14);
    }
    if (FValues.empty()) {
        return;
    }
    const int first = FValues.front()->FRowIdx;
    const int last = FValues.back()->FRowIdx;
    if (FExpanded) {
        ShowRows(Grid, first, last, true);
        for (TDescription* description : FDescriptions) {
            description->UpdateGrid(Grid, Data);
        }
        for (std::size_t k = 0; k < FValues.size(); ++k) {
            // Only the first value of each row sets that row's height; the others share it.
            if (static_cast<int>(k) % std::max(1, FColValues) == 0) {
                Grid->SetRowHeight(FValues[k]->FRowIdx, 18);
            }
            FValues[k]->UpdateGrid(Grid, Data);
        }
    } else {
        ShowRows(Grid, first, last, false);
    }
}

// --- TMulticolumnMasterHeadGroup

TMulticolumnMasterHeadGroup::TMulticolumnMasterHeadGroup(const QString& Name, std::vector<THeader*> Headers,
                                                         std::vector<TGridValue*> Values,
                                                         std::vector<TDescription*> Descriptions,
                                                         THeader* MasterHeader)
    : TMulticolumnGroup(Name, std::move(Headers), std::move(Values), std::move(Descriptions)),
      FMasterHeader(MasterHeader) {
    // Only the master header toggles this group; the column headers lose the callback that the
    // base constructor gave them. MasterHeader must not be null, and the group deletes it.
    for (THeader* header : FHeaders) {
        header->FOnExpanderClick = nullptr;
    }
    FMasterHeader->FOnExpanderClick = ExpanderEvent();
}

TMulticolumnMasterHeadGroup::~TMulticolumnMasterHeadGroup() {
    delete FMasterHeader;
}

// The master header gets its own row above the column-header row that the base layout adds next.
void TMulticolumnMasterHeadGroup::DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    Grid->AddRow();
    FMasterHeader->ConfigureGrid(Grid, Data);
    TMulticolumnGroup::DoConfigureGrid(Grid, Data);
}

// The column-header row is hidden when the group is collapsed and shown at height 14 when the
// group is visible and expanded; the master header row is sized on every call.
void TMulticolumnMasterHeadGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TMulticolumnGroup::UpdateGrid(Grid, Data);
    FMasterHeader->FExpanderDown = FExpanded;
    if (!FHeaders.empty()) {
        const int headerRow = FHeaders.front()->FRowIdx;
        if (FVisible && FExpanded) {
            Grid->UnHideRow(headerRow);
            Grid->SetRowHeight(headerRow, 14);
        } else if (!FExpanded) {
            Grid->HideRow(headerRow);
        }
    }
    Grid->SetRowHeight(FMasterHeader->FRowIdx, 14);
    FMasterHeader->UpdateGrid(Grid, Data);
}

// --- TReadingsInjTimeGroup

TReadingsInjTimeGroup::TReadingsInjTimeGroup(const TSources& Sources)
    : TExpandableGroup(QStringLiteral("PanelMainInjectionTime"), {}, {}, {}),
      FMasterHeader(new THeader(QString(), 0, 96, true, HeaderStyle, taCenter)),
      FSources(Sources) {
    // The master header spans all 96 columns with slot 0 and span 96. It is not in FHeaders, so
    // this class deletes it itself and sets its expander state in UpdateGrid.
    FExpanded = true;
    FMasterHeader->FOnExpanderClick = ExpanderEvent();
}

TReadingsInjTimeGroup::~TReadingsInjTimeGroup() {
    delete FMasterHeader;
}

// Appends the master header row, which is recorded in FInjLabelRow, then one row per cylinder for
// 8 cylinders. Each row holds a petrol label in columns 0 to 10, a petrol bar in 11 to 47, a gas
// label in 48 to 58 and a gas bar in 59 to 95. Column starts are assigned before ConfigureGrid
// because Place merges from them.
void TReadingsInjTimeGroup::DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    FData = Data;
    Grid->AddRow();
    FMasterHeader->ConfigureGrid(Grid, Data);
    Data->FInjLabelRow = FMasterHeader->FRowIdx;
    for (int i = 0; i < 8; ++i) {
        Grid->AddRow();
        auto* petrolLabel =
            new TDescription(FSources.PetrolTime[i], 0, 11, PetrolLabelStyle,
                             [this](TOrvexReadingsGrid* G, const TGridRect& R, TDescription* D,
                                    TGridDrawState) { DrawPetrolDescription(G, R, D); });
        FDescriptions.push_back(petrolLabel);
        FPetrolDescriptions.push_back(petrolLabel);
        petrolLabel->ConfigureGrid(Grid, Data);
        // Binding the petrol label to DetectedMicroInj repaints it whenever that variable changes,
        // since its drawing depends on the micro-injection blink state.
        Data->AddDependentCell(Data->GetCellData(petrolLabel->FColIdx, petrolLabel->FRowIdx), petrolLabel,
                               FSources.DetectedMicroInj);

        // The bar's text changes colour when the cylinder's suspicious-petrol flag or either input
        // or output flag is enabled; null entries are dropped by WithoutNone.
        auto* petrolBar = new TGridProgressValue(
            FSources.PetrolTime[i], 0, 37, 0, 50, PetrolBarStyle, taLeftJustify,
            {FSources.SuspiciousPetrolTime[i], FSources.SuspiciousInput1, FSources.SuspiciousOutput1});
        petrolBar->FSuspiciousColor = 0x800080;
        petrolBar->FColIdx = 11;
        petrolBar->FLeftSeparator = false;
        petrolBar->FRightSeparator = false;
        FValues.push_back(petrolBar);
        FPetrolValues.push_back(petrolBar);
        petrolBar->ConfigureGrid(Grid, Data);

        // The gas label is bound to the cylinder's injector-correction variable, so a change of
        // correction repaints it. The lambda captures i by value so each label reads its own
        // cylinder.
        auto* gasLabel =
            new TDescription(FSources.InjectorCorrectionActive[i], 0, 11, GasLabelStyle,
                             [this, i](TOrvexReadingsGrid* G, const TGridRect& R, TDescription* D,
                                       TGridDrawState) { DrawGasDescription(G, R, D, i); });
        gasLabel->FColIdx = 48;
        gasLabel->FLeftSeparator = false;
        gasLabel->FRightSeparator = false;
        FDescriptions.push_back(gasLabel);
        FGasDescriptions.push_back(gasLabel);
        gasLabel->ConfigureGrid(Grid, Data);

        auto* gasBar =
            new TGridProgressValue(FSources.GasTime[i], 0, 37, 0, 50, GasBarStyle, taLeftJustify, {});
        gasBar->FColIdx = 59;
        gasBar->FLeftSeparator = false;
        FValues.push_back(gasBar);
        FGasValues.push_back(gasBar);
        gasBar->ConfigureGrid(Grid, Data);
    }
}

// While the micro-injection blink runs, the label takes the marked colour except during the
// blink's hidden phase. The text is always the variable's VarDesc, never DblDesc.
void TReadingsInjTimeGroup::DrawPetrolDescription(TOrvexReadingsGrid* Grid, const TGridRect& Rect,
                                                  TDescription* Description) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    const bool marked = FPetrolInjMicroInjBlinkRunning && !FPetrolInjMicroInjBlinkHideColor;
    Fill(canvas, r, marked ? 0xF28CBF : Description->FStyle.BackgroundColor);
    Text(canvas, r, Description->FVariable ? Description->FVariable->VarDesc() : QString(), taLeftJustify,
         Description->FStyle.FontColor, Description->FStyle.FontSize);
    Description->DrawSeparators(canvas, r);
}

// An active gas-labels blink hook, outside its hidden phase, takes precedence over the correction
// colour. The hook can only be read once DoConfigureGrid has set FData.
void TReadingsInjTimeGroup::DrawGasDescription(TOrvexReadingsGrid* Grid, const TGridRect& Rect,
                                               TDescription* Description, int Cylinder) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    TColor back = Description->FStyle.BackgroundColor;
    TBoolVariable* correction = FSources.InjectorCorrectionActive[Cylinder];
    if (FData && FData->HookTrue(FData->FHooks.GasLabelsBlink) && !FGasInjHeatBlinkHideColor) {
        back = 0x0080FF;
    } else if (correction && correction->Enabled()) {
        back = 0x00FFFF;
    }
    Fill(canvas, r, back);
    Text(canvas, r, Description->FVariable ? Description->FVariable->VarDesc() : QString(), taLeftJustify,
         Description->FStyle.FontColor, Description->FStyle.FontSize);
    Description->DrawSeparators(canvas, r);
}

// The -1 and -2 sentinels make ShowRows a no-op before any rows exist. When expanded, cylinder
// rows are shown first and then each is sized or hidden by IsActiveCylinder. Cylinder k, counting
// from 1, maps to the row of FPetrolValues[k - 1].
void TReadingsInjTimeGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TExpandableGroup::UpdateGrid(Grid, Data);
    FMasterHeader->FExpanderDown = FExpanded;
    if (!FVisible) {
        return;
    }
    const int first = FPetrolValues.empty() ? -1 : FPetrolValues.front()->FRowIdx;
    const int last = FPetrolValues.empty() ? -2 : FPetrolValues.back()->FRowIdx;
    if (FExpanded) {
        for (TDescription* description : FDescriptions) {
            description->UpdateGrid(Grid, Data);
        }
        for (TGridValue* value : FValues) {
            value->UpdateGrid(Grid, Data);
        }
        ShowRows(Grid, first, last, true);
        for (int k = 1; k <= static_cast<int>(FPetrolValues.size()); ++k) {
            const int row = FPetrolValues[k - 1]->FRowIdx;
            if (Data->IsActiveCylinder(k)) {
                Grid->SetRowHeight(row, 18);
            } else {
                Grid->HideRow(row);
            }
        }
    } else {
        ShowRows(Grid, first, last, false);
    }
    Grid->SetRowHeight(FMasterHeader->FRowIdx, 14);
    FMasterHeader->UpdateGrid(Grid, Data);
}

// Fits an optional label inside the master header cell with a one-pixel inset. The label is hidden
// when the row is 2 pixels high or less, as when it is hidden, and it copies the header's font and
// colour. A negative row means the group has not been configured yet.
void TReadingsInjTimeGroup::UpdateHeaderLabel(TOrvexReadingsGrid* Grid, TGridData*) {
    if (!FHeaderLabel || FMasterHeader->FRowIdx < 0) {
        return;
    }
    const TGridRect r = Grid->CellRect(FMasterHeader->FColIdx, FMasterHeader->FRowIdx);
    FHeaderLabel->setGeometry(r.Left + 1, r.Top + 1, std::max(0, r.Width() - 2), std::max(0, r.Height() - 2));
    FHeaderLabel->setVisible(r.Height() > 2);
    FHeaderLabel->setFont(StyleFont(FMasterHeader->FStyle.FontSize));
    QPalette palette = FHeaderLabel->palette();
    palette.setColor(QPalette::WindowText, Q(FMasterHeader->FStyle.FontColor));
    FHeaderLabel->setPalette(palette);
}

// --- TRawTimePetrolGroup

TRawTimePetrolGroup::TRawTimePetrolGroup(TReadingsInjTimeGroup* ParentGroup, const TSources& Sources)
    : TExpandableGroup(QStringLiteral("PanelMainDITrueTimePetrol"), {}, {}, {}),
      FParentGroup(ParentGroup),
      FSources(Sources) {
    // Headers Inj1 to Inj4 take slots 0 to 3 of span 24, that is, columns 0 to 95, and are drawn
    // by DrawInjectionHeader.
    for (int i = 0; i < 4; ++i) {
        auto* header = new THeader(QStringLiteral("Inj%1").arg(i + 1), i, 24, false, HeaderStyle, taCenter,
                                   [this](TOrvexReadingsGrid* G, const TGridRect& R, THeader* H,
                                          TGridDrawState) { DrawInjectionHeader(G, R, H); });
        // Every header toggles the bar rows, though none draws an expander mark.
        header->FOnExpanderClick = ExpanderEvent();
        FHeaders.push_back(header);
    }
    FExpanded = true;
}

// The row layout here is what UpdateGrid relies on: FFirstRowIdx holds the headers, the next row
// holds the selected-cylinder bars, and row FFirstRowIdx + 1 + j holds cylinder j for j from 1 to
// 8. Each header is tagged with its injection number and bound to its time and to the injection
// count, so it repaints when either changes. FW1Values keeps the first bar of every bar row.
void TRawTimePetrolGroup::DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    static const TStyle* const styles[4] = {&TrueTimeStyle1, &TrueTimeStyle2, &TrueTimeStyle3,
                                            &TrueTimeStyle4};
    Grid->AddRow();
    for (int i = 0; i < 4; ++i) {
        THeader* header = FHeaders[i];
        header->FTag = i + 1;
        header->ConfigureGrid(Grid, Data);
        TCellData* cell = Data->GetCellData(header->FColIdx, header->FRowIdx);
        Data->AddDependentCell(cell, header, FSources.TrueInjTime[i]);
        Data->AddDependentCell(cell, header, FSources.InjCntSelectedCyl);
    }
    Grid->AddRow();
    for (int n = 1; n <= 4; ++n) {
        auto* bar = new TGridProgressValue(FSources.TrueInjTime[n - 1], n - 1, 24, 0, 10, *styles[n - 1],
                                           taCenter, {FSources.SelectedCylSuspicious});
        bar->FDrawAdditionalBottomSeparator = true;
        bar->ConfigureGrid(Grid, Data);
        FValues.push_back(bar);
        if (n == 1) {
            FW1Values.push_back(bar);
        }
    }
    for (int j = 1; j <= 8; ++j) {
        Grid->AddRow();
        for (int n = 1; n <= 4; ++n) {
            auto* bar =
                new TGridProgressValue(FSources.CylinderTimes[j - 1][n - 1], n - 1, 24, 0, 10, *styles[n - 1],
                                       taCenter, {FSources.SuspiciousPetrolTime[j - 1]});
            bar->ConfigureGrid(Grid, Data);
            FValues.push_back(bar);
            if (n == 1) {
                FW1Values.push_back(bar);
            }
        }
    }
}

// An injection numbered above the count keeps the style colour. Otherwise the colour depends only
// on the count: one colour up to 4, and separate colours for 5, for 6, and for 7 or more. Example:
// injection 2 with count 1 keeps its style colour, and injection 2 with count 5 takes the colour
// for 5.
TColor TRawTimePetrolGroup::InjectionHeaderColor(int N, int C, TColor StyleColor) {
    if (C < N) {
        return StyleColor;
    }
    if (C <= 4) {
        return 0x00FFFF;
    }
    if (C == 5) {
        return 0x0080FF;
    }
    if (C == 6) {
        return 0xFF00FF;
    }
    return 0x0000FF;
}

// A tag outside 1 to 4 draws no text. A missing count variable counts as 0, so every header then
// keeps its style colour.
void TRawTimePetrolGroup::DrawInjectionHeader(TOrvexReadingsGrid* Grid, const TGridRect& Rect,
                                              THeader* Header) {
    QPainter& canvas = CanvasOf(Grid);
    const TGridRect r = Widened(Rect);
    const int n = Header->FTag;
    TVariable* time = n >= 1 && n <= 4 ? FSources.TrueInjTime[n - 1] : nullptr;
    const int count = FSources.InjCntSelectedCyl ? FSources.InjCntSelectedCyl->IntValue() : 0;
    Fill(canvas, r, InjectionHeaderColor(n, count, Header->FStyle.BackgroundColor));
    Text(canvas, r, time ? time->VarDesc() : QString(), taCenter, Header->FStyle.FontColor,
         Header->FStyle.FontSize);
    Header->DrawSeparators(canvas, r);
    HLine(canvas, r, r.Bottom - 1, clSeparator);
    HLine(canvas, r, r.Top, clSeparator);
}

// The rows stay hidden unless this group, its parent and the parent's expansion all allow them.
// When collapsed, only the header row remains. Every bar gets the hand cursor and the right-click
// suffix on its hint.
void TRawTimePetrolGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    const bool shown = FVisible && FParentGroup && FParentGroup->FVisible && FParentGroup->FExpanded;
    if (!shown) {
        ShowRows(Grid, FFirstRowIdx, FLastRowIdx, false);
        return;
    }
    const int headerRow = FFirstRowIdx;
    const int selectedRow = FFirstRowIdx + 1;
    Grid->UnHideRow(headerRow);
    Grid->SetRowHeight(headerRow, 14);
    for (THeader* header : FHeaders) {
        header->UpdateGrid(Grid, Data);
    }
    if (!FExpanded) {
        ShowRows(Grid, selectedRow, FLastRowIdx, false);
        return;
    }
    const QString suffix =
        QStringLiteral("\r\n\r\n") + Data->Translate(QStringLiteral("Right-click for more info"));
    for (TGridValue* value : FValues) {
        value->FForceHandPoint = true;
        value->FHintSuffix = suffix;
        value->UpdateGrid(Grid, Data);
    }
    for (THeader* header : FHeaders) {
        header->UpdateGrid(Grid, Data);
        // Values were updated first, so each header column copies the hint of the selected-row bar
        // below it.
        for (int col = header->FColIdx; col < header->FColIdx + header->FColCnt; ++col) {
            Data->GetCellData(col, header->FRowIdx)->Hint = Data->GetCellData(col, selectedRow)->Hint;
        }
    }
    // Every bar row is unhidden here; the hook checks below then hide or size rows individually.
    for (TGridValue* value : FW1Values) {
        Grid->UnHideRow(value->FRowIdx);
    }
    // The full view takes precedence over the compact one. Full shows the selected row at 19
    // pixels plus the active cylinders. Compact hides the selected row but keeps the active
    // cylinders. With neither hook, only the selected row shows.
    const bool full = Data->HookTrue(Data->FHooks.RawTbDIFull);
    const bool compact = !full && Data->HookTrue(Data->FHooks.RawTbDICompact);
    if (full || compact) {
        if (full) {
            Grid->SetRowHeight(selectedRow, 19);
        } else {
            Grid->HideRow(selectedRow);
        }
        for (int j = 1; j <= 8; ++j) {
            const int row = selectedRow + j;
            if (Data->IsActiveCylinder(j)) {
                Grid->SetRowHeight(row, 18);
            } else {
                Grid->HideRow(row);
            }
        }
    } else {
        Grid->SetRowHeight(selectedRow, 19);
        ShowRows(Grid, selectedRow + 1, FLastRowIdx, false);
    }
}

// --- TSelectableGroup

TSelectableGroup::TSelectableGroup(const QString& Name, TSelectableHeader* Header, TSelectableValue* Value)
    : TGroup(Name, {Header}, {Value}, {}) {}

// The header grows by Shift and the value moves right and shrinks by the same amount, so together
// they keep their width. Example: slot 0 and slot 1 with span 48 become columns 0 to 59 and 60 to
// 95. The separators are cleared after configuring, which is early enough because drawing reads
// them only at paint time.
void TSelectableGroup::DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    constexpr int Shift = 12;
    Grid->AddRow();
    THeader* header = FHeaders.front();
    TGridValue* value = FValues.front();
    header->FColCnt += Shift;
    value->FColIdx += Shift;
    value->FColCnt -= Shift;
    header->ConfigureGrid(Grid, Data);
    value->ConfigureGrid(Grid, Data);
    header->FRightSeparator = false;
    value->FLeftSeparator = false;
}

// The value row is unhidden and set to 18 pixels every time; the header's row is the same row.
void TSelectableGroup::UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) {
    TGroup::UpdateGrid(Grid, Data);
    if (!FVisible) {
        return;
    }
    FHeaders.front()->UpdateGrid(Grid, Data);
    TGridValue* value = FValues.front();
    Grid->UnHideRow(value->FRowIdx);
    Grid->SetRowHeight(value->FRowIdx, 18);
    value->UpdateGrid(Grid, Data);
}

// --- TCellBinding

void TCellBinding::Add(TCellData* Data, TBaseCellObject* Object) {
    // Datas and Objects are parallel: the same index pairs a cell record with the object that
    // refreshes it.
    Datas.push_back(Data);
    Objects.push_back(Object);
}

// Calls ChangeProc for each pair in registration order; a cell registered twice, for example once
// per flag, is handled twice.
void TCellBinding::OnVariableChange() {
    for (std::size_t i = 0; i < Datas.size(); ++i) {
        ChangeProc(Datas[i], Objects[i]);
    }
}

// --- TGridData

TGridData::TGridData(TOrvexReadingsGrid* Grid, IReadingsChannels* Channels)
    : FGrid(Grid), FChannels(Channels) {}

TGridData::~TGridData() = default;

// The group becomes owned by FGroups. Groups configure, and therefore lay out their rows, in the
// order they are added.
void TGridData::AddGroup(TGroup* Group) {
    FGroups.emplace_back(Group);
}

// Header i is paired with value i. The position in these lists is used as the channel index by the
// selectable-panel updates, so groups must be added in channel order. The casts assume the group's
// cells are of the selectable types, and at() throws if there are fewer headers than values.
void TGridData::AddSelectableGroup(TSelectableGroup* Group) {
    AddGroup(Group);
    FSelectableGroups.push_back(Group);
    for (std::size_t i = 0; i < Group->FValues.size(); ++i) {
        FSelectableHeaders.push_back(static_cast<TSelectableHeader*>(Group->FHeaders.at(i)));
        FSelectableValues.push_back(static_cast<TSelectableValue*>(Group->FValues[i]));
    }
}

// A linear search that returns the first group with the name, or null.
TGroup* TGridData::FindGroup(const QString& Name) const {
    for (const auto& group : FGroups) {
        if (group->FName == Name) {
            return group.get();
        }
    }
    return nullptr;
}

// Each group appends its rows in turn and is then marked invisible, so nothing shows until a later
// update makes groups visible. A second call would append another set of rows.
void TGridData::ConfigureGrid() {
    FGrid->BeginUpdate();
    for (const auto& group : FGroups) {
        group->ConfigureGrid(FGrid, this);
        group->FVisible = false;
    }
    FGrid->EndUpdate();
}

// Looks up a cell record, creating it on first use. A one-entry cache serves repeated calls for
// the same cell, and coordinates outside MaxCols by MaxRows throw. The fast index is column-major:
// with FFastRows 20, column 3 and row 5 sit at slot 65. Records are owned by FCellData through
// unique_ptr, so their addresses survive every rebuild of the index.
TCellData* TGridData::GetCellData(int Col, int Row) {
    if (FDataCache && FDataCache->Row == Row && FDataCache->Col == Col) {
        return FDataCache;
    }
    if (Col < 0 || Row < 0 || Col >= MaxCols || Row >= MaxRows) {
        throw EProgrammingError(QStringLiteral("Readings grid cell %1, %2 lies outside the %3 x %4 grid")
                                    .arg(Col)
                                    .arg(Row)
                                    .arg(MaxCols)
                                    .arg(MaxRows));
    }
    // Inside the current index a hit returns at once; a miss falls through and creates the record.
    if (Col < FFastCols && Row < FFastRows) {
        if (TCellData* cell = FFastCellData[static_cast<std::size_t>(Col) * FFastRows + Row]) {
            FDataCache = cell;
            return cell;
        }
    } else {
        // Grow the index to the grid (or the cell asked for) and enter the records made so far.
        FFastCols = std::min(MaxCols, std::max({FFastCols, Col + 1, FGrid->ColCount()}));
        FFastRows = std::min(MaxRows, std::max({FFastRows, Row + 1, FGrid->RowCount()}));
        // A change of row count changes the stride, so the whole index is rebuilt rather than
        // extended.
        FFastCellData.assign(static_cast<std::size_t>(FFastCols) * FFastRows, nullptr);
        for (const auto& cell : FCellData) {
            FFastCellData[static_cast<std::size_t>(cell->Col) * FFastRows + cell->Row] = cell.get();
        }
        if (TCellData* cell = FFastCellData[static_cast<std::size_t>(Col) * FFastRows + Row]) {
            FDataCache = cell;
            return cell;
        }
    }
    auto record = std::make_unique<TCellData>();
    record->Row = Row;
    record->Col = Col;
    TCellData* cell = record.get();
    FCellData.push_back(std::move(record));
    FFastCellData[static_cast<std::size_t>(Col) * FFastRows + Row] = cell;
    FDataCache = cell;
    return cell;
}

// A null variable is ignored. Each variable gets one binding, created on first use and owned by
// FCellBindings together with the variable. Further cells for the same variable are appended to
// that binding. The binding routes each change to RealVariableChanged.
void TGridData::AddDependentCell(TCellData* Data, TBaseCellObject* Object, TVariable* Variable) {
    if (!Variable) {
        return;
    }
    // A reference into the index map, so the pointer assigned below is stored in the map as well.
    TCellBinding*& binding = FCellBindingIndex[Variable];
    if (!binding) {
        auto made = std::make_unique<TCellBinding>(
            [this](TCellData* D, TBaseCellObject* O) { RealVariableChanged(D, O); });
        binding = made.get();
        FCellBindings.emplace_back(Variable, std::move(made));
    }
    binding->Add(Data, Object);
}

void TGridData::ClickCell(TOrvexReadingsGrid* Grid, int Col, int Row) {
    TCellData* cell = GetCellData(Col, Row);
    if (cell->ClickProc) {
        // The procedure may refresh the grid; keep a copy alive while it runs.
        const TBaseClickCellProc proc = cell->ClickProc;
        proc(Grid, this);
    }
}

// Only the first column of each placed span carries a draw procedure, so the other columns of a
// merged cell draw nothing.
void TGridData::DrawCell(TOrvexReadingsGrid* Grid, int Col, int Row, const TGridRect& Rect,
                         TGridDrawState State) {
    TCellData* cell = GetCellData(Col, Row);
    if (cell->DrawProc) {
        cell->DrawProc(Grid, Rect, State);
    }
}

// Every group re-applies visibility, heights, hints and cursors inside one BeginUpdate/EndUpdate
// pair. The grid is then resized to the sum of its row heights, and the parent is repainted to
// clear the old area.
void TGridData::RefreshGrid() {
    FGrid->BeginUpdate();
    for (const auto& group : FGroups) {
        group->UpdateGrid(FGrid, this);
    }
    const int sum = FGrid->TotalRowHeight();
    if (sum != FGrid->height()) {
        FGrid->resize(FGrid->width(), sum);
        if (QWidget* parent = FGrid->parentWidget()) {
            parent->update();
        }
    }
    FGrid->EndUpdate();
    FGrid->update();
    // The header label is placed last, once row geometry is final; the name is the one
    // TReadingsInjTimeGroup gives itself.
    if (auto* injection =
            dynamic_cast<TReadingsInjTimeGroup*>(FindGroup(QStringLiteral("PanelMainInjectionTime")))) {
        injection->UpdateHeaderLabel(FGrid, this);
    }
}

// Skipped while a full refresh is pending, since that refresh updates everything. Cells in rows
// past the row count or of zero height are neither updated nor repainted.
void TGridData::RealVariableChanged(TCellData* Data, TBaseCellObject* Object) {
    if (FUpdateGridRequired) {
        return;
    }
    if (Data->Row < FGrid->RowCount() && FGrid->RowHeight(Data->Row) > 0) {
        Object->UpdateGrid(FGrid, this);
        FGrid->RepaintCell(Data->Col, Data->Row);
    }
}

// The flag is cleared before the refresh, so a request raised while the refresh runs stays set for
// the next check.
void TGridData::CheckAndUpdateGrid() {
    if (FUpdateGridRequired) {
        FUpdateGridRequired = false;
        RefreshGrid();
    }
}

// A pending configuration request restyles the headers before updating; otherwise only captions
// and values are compared and repainted.
void TGridData::CheckAndSelectableGrid() {
    if (FUpdateSelectableRequired) {
        FUpdateSelectableRequired = false;
        UpdateSelectablePanelsConfig();
    } else {
        UpdateSelectablePanels();
    }
}

// Without the category hooks both lists are empty, and every header takes the plain header style.
// A category in the emulation list wins over the OBD list. The size increase applies to a fresh
// copy of a constant style, so repeated calls do not add up; for example, 12 always becomes 13.
void TGridData::UpdateSelectablePanelsConfig() {
    const QStringList emul = FHooks.EmulRecCategories ? FHooks.EmulRecCategories() : QStringList();
    const QStringList obd = FHooks.ObdRecCategories ? FHooks.ObdRecCategories() : QStringList();
    for (std::size_t i = 0; i < FSelectableHeaders.size(); ++i) {
        TSelectableHeader* header = FSelectableHeaders[i];
        TVariableRec* rec = FChannels ? FChannels->ChannelRec(static_cast<int>(i)) : nullptr;
        const QString category = rec ? rec->Category : QString();
        if (rec && emul.contains(category)) {
            header->FStyle = EmulHeaderStyle;
        } else if (rec && obd.contains(category)) {
            header->FStyle = ObdHeaderStyle;
        } else {
            header->FStyle = HeaderStyle;
        }
        header->FStyle.FontSize += 1;
        FGrid->RepaintCell(header->FColIdx, header->FRowIdx);
    }
    UpdateSelectablePanels();
}

// Runs to the shorter of the two lists. Each value first takes its channel's current source, and
// then header and value are updated and repainted only when their shown content has changed.
void TGridData::UpdateSelectablePanels() {
    for (std::size_t i = 0; i < FSelectableHeaders.size() && i < FSelectableValues.size(); ++i) {
        TSelectableHeader* header = FSelectableHeaders[i];
        TSelectableValue* value = FSelectableValues[i];
        TVariableRec* rec = FChannels ? FChannels->ChannelRec(static_cast<int>(i)) : nullptr;
        value->FVariable = rec ? rec->Source : nullptr;
        if (header->UpdateCaption(this)) {
            header->UpdateGrid(FGrid, this);
            FGrid->RepaintCell(header->FColIdx, header->FRowIdx);
        }
        if (value->UpdateValue(this)) {
            value->UpdateGrid(FGrid, this);
            FGrid->RepaintCell(value->FColIdx, value->FRowIdx);
        }
    }
}

// Without a translation hook the text is returned unchanged.
QString TGridData::Translate(const QString& Text) const {
    return FHooks.Translate ? FHooks.Translate(Text) : Text;
}
