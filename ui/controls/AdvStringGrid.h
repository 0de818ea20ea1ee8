#pragma once
// TAdvStringGrid: the program's string grid. Cells are addressed column first, as the forms do;
// fixed rows and columns are drawn in the fixed colour and never edited or selected; ranges of cells
// can be merged (a merged range acts as its first cell: clicks, hints and drawing report that cell);
// rows can be hidden; cells can be drawn by the owner. Editing happens in place, only when editing
// is on, only in cells the owner allows, and, when asked, only after a double click; a typed value
// reaches the cell only when the owner's validation accepts it. Key events, from the grid and from
// its in-place editor alike, carry virtual keys, so the number pad's plus and minus are told from
// the main keyboard's; a handler that sets the key to 0 consumes it. Main thread only.

#include "AdvKeys.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <QTableWidget>
#include <functional>
#include <vector>

class TAdvStringGrid : public QTableWidget {
    Q_OBJECT
public:
    struct TGridDrawState {
        bool Selected = false;
        bool Focused = false;
        bool Fixed = false;
        bool HotTrack = false;
    };

    using TDrawCellEvent = std::function<void(TAdvStringGrid* Sender, QPainter& Painter, int ACol, int ARow,
                                              const QRect& Rect, const TGridDrawState& State)>;
    using TClickCellEvent = std::function<void(TAdvStringGrid* Sender, int ARow, int ACol)>;
    using TCanEditCellEvent = std::function<void(TAdvStringGrid* Sender, int ARow, int ACol, bool& CanEdit)>;
    // Value may be changed by the handler; Valid false refuses the entry (the cell keeps its text).
    using TCellValidateEvent =
        std::function<void(TAdvStringGrid* Sender, int ACol, int ARow, QString& Value, bool& Valid)>;
    using TKeyEvent = std::function<void(TAdvStringGrid* Sender, TVirtualKey& Key, TShiftState Shift)>;
    // Key set to a null character drops the character.
    using TKeyPressEvent = std::function<void(TAdvStringGrid* Sender, QChar& Key)>;
    using TGridHintEvent = std::function<void(TAdvStringGrid* Sender, int ARow, int ACol, QString& HintStr)>;
    using TCellCursorEvent =
        std::function<void(TAdvStringGrid* Sender, int ARow, int ACol, Qt::CursorShape& ACursor)>;

    explicit TAdvStringGrid(QWidget* AParent = nullptr);
    ~TAdvStringGrid() override;

    int ColCount() const { return columnCount(); }
    void SetColCount(int Value);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    bool IsFixedCell(int ACol, int ARow) const { return ACol < FFixedCols || ARow < FFixedRows; }
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);

    // Merges SpanX columns and SpanY rows starting at (ACol, ARow); 1 x 1 undoes a merge.
    void MergeCells(int ACol, int ARow, int SpanX, int SpanY);
    // The first cell of the merged range holding (ACol, ARow), or the cell itself.
    QPoint BaseCell(int ACol, int ARow) const;
    bool IsMergedCell(int ACol, int ARow) const;

    void HideRow(int ARow) { setRowHidden(ARow, true); }
    void UnHideRow(int ARow) { setRowHidden(ARow, false); }
    bool IsHiddenRow(int ARow) const { return isRowHidden(ARow); }

    // Off: only OnDrawCell paints a cell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    // The cell (base cell of a merged range) drawn in the hot-track state; -1 for none.
    int HotTrackRow() const { return FHotTrackRow; }
    void SetHotTrackRow(int Value);

    // In-place editing on or off.
    bool Editing() const { return FEditing; }
    void SetEditing(bool Value);
    // Editing starts only on a double click (not on a key or a click).
    bool EditOnDblClickOnly() const { return FEditOnDblClickOnly; }
    void SetEditOnDblClickOnly(bool Value);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // Whether the cell may be edited now: editing on, not fixed, and the owner agrees.
    bool CanEditCell(int ACol, int ARow);
    // Ends in-place editing without storing the text.
    void HideInplaceEdit();
    // The in-place editor now open, or nullptr.
    QWidget* InplaceEditor() const;

    TDrawCellEvent OnDrawCell;
    TClickCellEvent OnClickCell;
    TCanEditCellEvent OnCanEditCell;
    TCellValidateEvent OnCellValidate;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TGridHintEvent OnGridHint;
    TCellCursorEvent OnGetCellCursor;

    // Used by the grid's delegate: draws one cell (default look, then the owner's drawing).
    void PaintCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, const TGridDrawState& State);
    // Used by the grid's delegate: a typed value, through validation into the cell.
    void CommitEditorText(int ACol, int ARow, QString Value);

protected:
    bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    friend class TAdvStringGridDelegate;
    // True when OnKeyDown or OnKeyPress consumed the key.
    bool FilterKey(QKeyEvent* Event);
    void ApplyEditTriggers();
    void ApplyFixedFlags();
    QTableWidgetItem* EnsureItem(int ACol, int ARow);

    int FFixedRows = 0;
    int FFixedCols = 0;
    TColor FFixedColor = clBtnFace;
    bool FDefaultDrawing = true;
    int FHotTrackRow = -1;
    bool FEditing = false;
    bool FEditOnDblClickOnly = false;
    std::vector<QRect> FMerges;          // merged ranges: first column and row, columns and rows spanned
    QPointer<QWidget> FEditor;           // the last in-place editor opened
    const QEvent* FKeyInGrid = nullptr;  // a key the grid filtered and now hands to its editor
};
