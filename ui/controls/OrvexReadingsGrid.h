#pragma once
// TOrvexReadingsGrid: the owner-drawn grid of the readings panel. It keeps only geometry (column
// widths, row heights, hidden rows, merged ranges) and paints nothing of its own: Paint walks the
// first cell of every merged range in the visible rows that meet the dirty region and hands each
// to OnDrawCell with the canvas open (Canvas()). There is no item object per cell and no scroll
// bar; the host's scroll box scrolls the whole widget, whose height the host sets to the sum of the
// rows. A cell that throws while drawing is logged (orvex.ui) and left unpainted; the rest of the
// grid is painted.
//
// Rectangles are Delphi-style (Right and Bottom exclusive). The cell rectangle handed to
// OnDrawCell is the grid cell shrunk by the grid line width (1 px) on the right and bottom, as the
// cells widen it back by one pixel when they draw.
//
// Main thread only.

#include "Lib.Rtl.h"

#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QPainter;

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    bool operator==(const TGridRect&) const = default;
};

// The draw state; the cells read only the hot-track flag (the row under the mouse).
enum TGridDrawStateFlag : unsigned { gdHotTrack = 1u };
using TGridDrawState = unsigned;

class TOrvexReadingsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridLineWidth = 1;
    static constexpr int DefaultRowHeight = 18;

    explicit TOrvexReadingsGrid(QWidget* Parent = nullptr);

    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    // New columns are 10 px wide.
    void SetColCount(int Value);
    int RowCount() const { return static_cast<int>(FRowHeights.size()); }
    // New rows are DefaultRowHeight high and shown.
    void SetRowCount(int Value);
    void AddRow() { SetRowCount(RowCount() + 1); }

    int ColWidth(int Col) const { return FColWidths.at(Col); }
    void SetColWidth(int Col, int Width);
    // The height a row is drawn with: 0 while it is hidden.
    int RowHeight(int Row) const;
    // Sets the height a row has when shown; a hidden row stays hidden.
    void SetRowHeight(int Row, int Height);
    void HideRow(int Row);
    void UnHideRow(int Row);
    bool IsHiddenRow(int Row) const { return FRowHidden.at(Row); }
    // The sum of the drawn row heights.
    int TotalRowHeight() const;

    // Columns Col .. Col + ColSpan - 1 of Row act as one cell at Col (rows are one high here).
    void MergeCells(int Col, int Row, int ColSpan);
    // The first column of the merged range Col lies in, Col itself when it lies in none.
    int BaseCol(int Col, int Row) const;
    int ColSpan(int Col, int Row) const;
    // The cell's full rectangle (the merged range for its first cell), widget coordinates.
    TGridRect CellRect(int Col, int Row) const;
    // The cell under the point; false outside the cells.
    bool MouseToCell(int X, int Y, int& Col, int& Row) const;

    // Schedules the repaint of one cell (its merged range), of one row or of everything; Qt merges
    // the requests of one event-loop pass into one paint.
    void RepaintCell(int Col, int Row);
    void RepaintRow(int Row);
    // Geometry changes inside a batch do not schedule repaints.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The canvas while a paint is running, nullptr otherwise.
    QPainter* Canvas() const { return FCanvas; }

    // Events, set by the host.
    std::function<void(int Col, int Row, const TGridRect& Rect, TGridDrawState State)> OnDrawCell;
    std::function<void(int Row, int Col)> OnClickCell;
    std::function<Qt::CursorShape(int Col, int Row)> OnGetCellCursor;
    std::function<QString(int Col, int Row)> OnGridHint;
    std::function<void(int X, int Y)> OnMouseMove;
    std::function<void()> OnMouseLeave;
    std::function<void(Qt::MouseButton Button, int X, int Y)> OnMouseDown;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void GeometryChanged();
    void EnsureOffsets() const;

    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    std::vector<bool> FRowHidden;
    std::vector<std::map<int, int>> FMerges;  // per row: first column -> span
    mutable std::vector<int> FColLeft;        // prefix sums, ColCount + 1 entries
    mutable std::vector<int> FRowTop;         // prefix sums of the drawn heights, RowCount + 1
    mutable bool FOffsetsValid = false;
    int FUpdateCount = 0;
    QPainter* FCanvas = nullptr;
    int FPressCol = -1;
    int FPressRow = -1;
};
