/*
 * Wraps QTableWidget as a string grid addressed column first, with fixed leading rows and columns,
 * merged ranges, owner drawing and in-place editing gated by owner callbacks. The delegate routes
 * every paint through PaintCell and every committed edit through CommitEditorText, so the owner's
 * drawing and validation apply to all cells. Merged ranges live both as Qt spans and in FMerges,
 * and clicks, hints and cursors are reported for a range's base cell. Keys are filtered once in
 * keyPressEvent and once in the editor's event filter, and FKeyInGrid keeps a key that starts an
 * edit from being filtered twice.
 */
#include "AdvStringGrid.h"

#include "AdvStyler.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <algorithm>

// Draws every cell through the grid and opens a plain line edit whose keys pass the grid's filter.
class TAdvStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TAdvStringGridDelegate(TAdvStringGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    // Builds the draw state from the view's option. Hot track compares only the row, so every cell
    // of that row is flagged. save and restore keep pen, font and brush changes made by PaintCell
    // or OnDrawCell from leaking into the next cell.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        TAdvStringGrid::TGridDrawState state;
        state.Selected = Option.state.testFlag(QStyle::State_Selected);
        state.Focused = Option.state.testFlag(QStyle::State_HasFocus);
        state.Fixed = FGrid->IsFixedCell(Index.column(), Index.row());
        state.HotTrack = Index.row() == FGrid->HotTrackRow();
        Painter->save();
        FGrid->PaintCell(*Painter, Index.column(), Index.row(), Option.rect, state);
        Painter->restore();
    }

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& /*Option*/,
                          const QModelIndex& /*Index*/) const override {
        auto* editor = new QLineEdit(Parent);
        editor->setFrame(false);
        // The grid filters the editor's keys in eventFilter, so OnKeyDown and OnKeyPress see keys
        // typed while editing.
        editor->installEventFilter(FGrid);
        // Stored as a QPointer, so it reads as null once Qt destroys the editor.
        FGrid->FEditor = editor;
        return editor;
    }

    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        static_cast<QLineEdit*>(Editor)->setText(Index.data(Qt::EditRole).toString());
    }

    // The model argument is ignored: the text goes through CommitEditorText, so OnCellValidate can
    // change or refuse it before SetCells stores it.
    void setModelData(QWidget* Editor, QAbstractItemModel* /*Model*/,
                      const QModelIndex& Index) const override {
        FGrid->CommitEditorText(Index.column(), Index.row(), static_cast<QLineEdit*>(Editor)->text());
    }

private:
    TAdvStringGrid* FGrid;
};

// Headers are hidden, so fixed rows and columns act as the grid's captions.
TAdvStringGrid::TAdvStringGrid(QWidget* AParent) : QTableWidget(AParent) {
    setItemDelegate(new TAdvStringGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Mouse tracking makes MouseMove arrive with no button held, which viewportEvent needs for
    // hints and cursors.
    viewport()->setMouseTracking(true);
    ApplyEditTriggers();
    // Qt reports row then column. The handler receives the base cell, row first: clicking (3, 1)
    // inside a merge at (2, 1) spanning three columns reports row 1, column 2.
    connect(this, &QTableWidget::cellClicked, this, [this](int Row, int Col) {
        if (OnClickCell) {
            const QPoint base = BaseCell(Col, Row);
            OnClickCell(this, base.y(), base.x());
        }
    });
}

TAdvStringGrid::~TAdvStringGrid() = default;

void TAdvStringGrid::SetColCount(int Value) {
    setColumnCount(Value);
    ApplyFixedFlags();
}

void TAdvStringGrid::SetRowCount(int Value) {
    setRowCount(Value);
    ApplyFixedFlags();
}

void TAdvStringGrid::SetFixedRows(int Value) {
    FFixedRows = Value;
    ApplyFixedFlags();
}

void TAdvStringGrid::SetFixedCols(int Value) {
    FFixedCols = Value;
    ApplyFixedFlags();
}

void TAdvStringGrid::SetFixedColor(TColor Value) {
    FFixedColor = Value;
    viewport()->update();
}

// The table takes ownership of the new empty item.
QTableWidgetItem* TAdvStringGrid::EnsureItem(int ACol, int ARow) {
    QTableWidgetItem* it = item(ARow, ACol);
    if (!it) {
        it = new QTableWidgetItem();
        setItem(ARow, ACol, it);
    }
    return it;
}

// Visits every cell, creating items only for fixed cells. For example, a 3 x 3 grid with one fixed
// row and one fixed column gives its 5 fixed cells items that are enabled only; the others keep
// their items' flags, or stay without an item. It runs after every size or fixed-count change.
void TAdvStringGrid::ApplyFixedFlags() {
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const bool fixed = IsFixedCell(c, r);
            QTableWidgetItem* it = item(r, c);
            if (!fixed && !it) {
                continue;
            }
            it = EnsureItem(c, r);
            it->setFlags(fixed ? Qt::ItemIsEnabled
                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
    }
}

// A cell with no item reads as an empty string.
QString TAdvStringGrid::Cells(int ACol, int ARow) const {
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->text() : QString();
}

// Writes outside the grid are dropped without notice.
void TAdvStringGrid::SetCells(int ACol, int ARow, const QString& Value) {
    if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) {
        return;
    }
    QTableWidgetItem* it = item(ARow, ACol);
    if (!it) {
        // Made whole before it joins the table: one change notice, not one per property.
        it = new QTableWidgetItem(Value);
        if (IsFixedCell(ACol, ARow)) {
            it->setFlags(Qt::ItemIsEnabled);
        }
        setItem(ARow, ACol, it);
        return;
    }
    it->setText(Value);
    // An existing item is made non-editable if it is fixed; a non-fixed item keeps the flags it
    // already has.
    if (IsFixedCell(ACol, ARow)) {
        it->setFlags(Qt::ItemIsEnabled);
    }
}

// Spans under 1 are raised to 1, and a 1 x 1 span clears Qt's span. Any earlier record starting at
// the same cell is replaced. For example, MergeCells(2, 1, 3, 1) records a rect covering columns 2
// to 4 of row 1, and MergeCells(2, 1, 1, 1) removes it.
void TAdvStringGrid::MergeCells(int ACol, int ARow, int SpanX, int SpanY) {
    SpanX = std::max(1, SpanX);
    SpanY = std::max(1, SpanY);
    setSpan(ARow, ACol, SpanY, SpanX);
    std::erase_if(FMerges, [&](const QRect& R) { return R.topLeft() == QPoint(ACol, ARow); });
    if (SpanX > 1 || SpanY > 1) {
        FMerges.emplace_back(ACol, ARow, SpanX, SpanY);
    }
}

// Returns the first recorded range that contains the cell, searched in the order the ranges were
// added.
QPoint TAdvStringGrid::BaseCell(int ACol, int ARow) const {
    for (const QRect& r : FMerges) {
        if (r.contains(ACol, ARow)) {
            return r.topLeft();
        }
    }
    return {ACol, ARow};
}

// True both for cells covered by a range and for its top-left cell; a cell that was never merged
// gives false.
bool TAdvStringGrid::IsMergedCell(int ACol, int ARow) const {
    return BaseCell(ACol, ARow) != QPoint(ACol, ARow) ||
           std::any_of(FMerges.begin(), FMerges.end(),
                       [&](const QRect& R) { return R.topLeft() == QPoint(ACol, ARow); });
}

void TAdvStringGrid::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    viewport()->update();
}

// Repaints only when the row actually changes, so repeated mouse-move updates stay cheap.
void TAdvStringGrid::SetHotTrackRow(int Value) {
    if (Value != FHotTrackRow) {
        FHotTrackRow = Value;
        viewport()->update();
    }
}

// The editor is closed without storing its text before the triggers change, so turning editing off
// ends an edit in progress.
void TAdvStringGrid::SetEditing(bool Value) {
    FEditing = Value;
    if (!Value) {
        HideInplaceEdit();
    }
    ApplyEditTriggers();
}

void TAdvStringGrid::SetEditOnDblClickOnly(bool Value) {
    FEditOnDblClickOnly = Value;
    ApplyEditTriggers();
}

void TAdvStringGrid::ApplyEditTriggers() {
    if (!FEditing) {
        setEditTriggers(NoEditTriggers);
    } else if (FEditOnDblClickOnly) {
        setEditTriggers(DoubleClicked);
    } else {
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked);
    }
}

// Fixed and out-of-range cells are refused before the owner is asked. The owner's handler starts
// from true and takes row before column.
bool TAdvStringGrid::CanEditCell(int ACol, int ARow) {
    if (!FEditing || IsFixedCell(ACol, ARow) || ACol < 0 || ARow < 0 || ACol >= columnCount() ||
        ARow >= rowCount()) {
        return false;
    }
    bool can = true;
    if (OnCanEditCell) {
        OnCanEditCell(this, ARow, ACol, can);
    }
    return can;
}

void TAdvStringGrid::HideInplaceEdit() {
    if (QWidget* editor = InplaceEditor()) {
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Null when the view is not in its editing state, even if the last editor object still exists.
QWidget* TAdvStringGrid::InplaceEditor() const {
    return IsEditing() ? FEditor.data() : nullptr;
}

// Every user-started edit passes CanEditCell first; calls with an invalid index or NoEditTriggers
// go to the base class unchecked.
bool TAdvStringGrid::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) {
    if (Index.isValid() && Trigger != NoEditTriggers && !CanEditCell(Index.column(), Index.row())) {
        return false;
    }
    return QTableWidget::edit(Index, Trigger, Event);
}

// Value is taken by copy so the validation handler may rewrite it; a refused value leaves the
// cell's text as it was.
void TAdvStringGrid::CommitEditorText(int ACol, int ARow, QString Value) {
    bool valid = true;
    if (OnCellValidate) {
        OnCellValidate(this, ACol, ARow, Value, valid);
    }
    if (valid) {
        SetCells(ACol, ARow, Value);
    }
}

// The background is the fixed colour or the palette base. Selection overrides it for non-fixed
// cells, and an item's own background or foreground applies only when the cell is not selected.
// Text is inset by 2 pixels on each side and drawn on one line. OnDrawCell runs last, so it draws
// over the default look, or alone when default drawing is off.
void TAdvStringGrid::PaintCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect,
                               const TGridDrawState& State) {
    if (FDefaultDrawing) {
        const QPalette& pal = palette();
        QColor back = State.Fixed ? StyleColor(FFixedColor) : pal.color(QPalette::Base);
        QColor text = pal.color(QPalette::Text);
        if (State.Selected && !State.Fixed) {
            back = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        }
        if (const QTableWidgetItem* it = item(ARow, ACol)) {
            const QVariant bg = it->data(Qt::BackgroundRole);
            if (bg.isValid() && !State.Selected) {
                back = bg.value<QBrush>().color();
            }
            const QVariant fg = it->data(Qt::ForegroundRole);
            if (fg.isValid() && !State.Selected) {
                text = fg.value<QBrush>().color();
            }
        }
        Painter.fillRect(Rect, back);
        Painter.setPen(text);
        const QTableWidgetItem* it = item(ARow, ACol);
        // A cell's own font (a caption fitted to its column) before the grid's.
        Painter.setFont(it && it->data(Qt::FontRole).isValid() ? it->font() : font());
        const int align =
            it && it->textAlignment() != 0 ? it->textAlignment() : int(Qt::AlignLeft | Qt::AlignVCenter);
        Painter.drawText(Rect.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine, Cells(ACol, ARow));
    }
    if (OnDrawCell) {
        OnDrawCell(this, Painter, ACol, ARow, Rect, State);
    }
}

// A non-zero virtual key goes to OnKeyDown first; if the handler sets it to 0, the key is
// consumed. Otherwise, if the event's first character is printable, OnKeyPress may null it to drop
// it. Keys that map to 0 skip OnKeyDown entirely.
bool TAdvStringGrid::FilterKey(QKeyEvent* Event) {
    if (OnKeyDown) {
        TVirtualKey key = VirtualKeyOf(Event);
        if (key != 0) {
            OnKeyDown(this, key, ShiftStateOf(Event->modifiers()));
            if (key == 0) {
                return true;
            }
        }
    }
    if (OnKeyPress && !Event->text().isEmpty() && Event->text().at(0).isPrint()) {
        QChar ch = Event->text().at(0);
        OnKeyPress(this, ch);
        if (ch.isNull()) {
            return true;
        }
    }
    return false;
}

void TAdvStringGrid::keyPressEvent(QKeyEvent* Event) {
    if (FilterKey(Event)) {
        Event->accept();
        return;
    }
    // A key that starts an edit is passed on to the new editor; it was filtered here already.
    FKeyInGrid = Event;
    QTableWidget::keyPressEvent(Event);
    // Cleared after the base class returns, so later keys typed in the editor are filtered again.
    FKeyInGrid = nullptr;
}

// Only key presses sent to the current editor are filtered; everything else, including the key
// already filtered in keyPressEvent, passes to the base class.
bool TAdvStringGrid::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FEditor && Event->type() == QEvent::KeyPress && Event != FKeyInGrid &&
        FilterKey(static_cast<QKeyEvent*>(Event))) {
        return true;
    }
    return QTableWidget::eventFilter(Watched, Event);
}

bool TAdvStringGrid::viewportEvent(QEvent* Event) {
    // Runs the hit test only when a hint or cursor handler is set. Positions outside any cell
    // leave the previous tooltip and cursor in place.
    if (Event->type() == QEvent::MouseMove && (OnGridHint || OnGetCellCursor)) {
        const QModelIndex index = indexAt(static_cast<QMouseEvent*>(Event)->position().toPoint());
        if (index.isValid()) {
            const QPoint base = BaseCell(index.column(), index.row());
            if (OnGridHint) {
                QString hint;
                OnGridHint(this, base.y(), base.x(), hint);
                viewport()->setToolTip(hint);
            }
            if (OnGetCellCursor) {
                Qt::CursorShape shape = Qt::ArrowCursor;
                OnGetCellCursor(this, base.y(), base.x(), shape);
                viewport()->setCursor(shape);
            }
        }
    }
    return QTableWidget::viewportEvent(Event);
}
