#pragma once
// TVclCommon: the program-wide services that need widgets, on top of the core part
// (TVclCommonCore: version information, beep worker, deferred calls). It plays the beep worker's
// tones through Qt Multimedia, loaded at the first tone (silently nothing without an audio
// device), hands the splash screen its texts, answers the core's screen and cursor questions, and
// holds small helpers for grids, edits, check boxes, scrolling and file dialogs that many forms
// share. One instance, created by the start-up object first among the application-wide objects;
// reached through the global VclCommon.
// Every helper runs on the main thread; Beep may be called from any thread.

#include "AdvStyler.h"
#include "Lib.Types.h"
#include "Lib.VclCommonCore.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QCheckBox;
class QDragMoveEvent;
class QFileDialog;
class QLineEdit;
class QMenuBar;
class QMouseEvent;
class QPainter;
class QScrollArea;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class QWidget;
class QColor;
class TAdvSmoothPanel;
class TAdvSmoothPopup;
class TAdvSmoothTabPager;
class TAdvStringGrid;

class TVclCommon : public TVclCommonCore {
    Q_OBJECT
public:
    explicit TVclCommon(QObject* AOwner = nullptr);
    ~TVclCommon() override;

    // Shows the splash screen with the product text (product name, a blank, file version) and the
    // copyright text of the version block, through the procedure the splash-screen unit registers.
    void ShowSplashScreen();
    using TSplashScreenProc = std::function<void(const QString& ProductText, const QString& CopyrightText)>;
    static void SetSplashScreenProc(TSplashScreenProc Proc);

    // The beep worker's tone output: a sine tone of Freq Hz for Duration ms on the default audio
    // output, blocking the caller meanwhile. Nothing without an application object or an audio
    // device, or outside 37 .. 32767 Hz. The output is a plugin (Lib.Plugins) loaded and set
    // up on the main thread at the first tone; until the main thread has done that (a second at
    // most) a tone asked on another thread is not played.
    static void PlayTone(std::uint32_t Freq, std::uint32_t Duration);
    // Whether the tone output has been loaded and set up.
    static bool ToneOutputLoaded();

    double ScreenPixelsPerInch() const override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // --- deferred actions
    using TVclCommonCore::DoInvokeLater;
    // Triggers Action on the main thread after the current event has finished, in posting order.
    // Dropped when Form or Action is destroyed first; nothing is posted without an action.
    static void DoInvokeLater(QWidget* Form, QAction* Action);
    // Runs a deferred action.
    static void InvokeLaterHandler(QAction* Action);

    // Moves an action list (any QObject holding actions) to a new owner.
    static void ChangeActionListOwnership(QObject* NewOwner, QObject* ActionList);

    // The main window's actions whose keys keep working over its dialogs: fuel switching, the
    // connection, markings and the debug views.
    static const std::vector<const char*>& MainWindowShortCutActions();
    // Adds those of ActionList (may be nullptr) to Dialog, and to Menu where given (a hidden menu
    // that only carries short-cuts).
    static void AddMainWindowShortCuts(QWidget* Dialog, QObject* ActionList, QMenuBar* Menu = nullptr);

    // --- grids
    // Sizes of Count sections sharing ClientSize: section i ends at ClientSize × (i + 1) div Count,
    // less the grid-line width; the last one takes the remainder.
    static std::vector<int> EqualSectionSizes(int ClientSize, int Count, int LineWidth);
    // Section i ends at ClientSize × (sum of Fractions up to i), truncated, less the grid-line width;
    // the last one takes the remainder.
    static std::vector<int> PercentSectionSizes(int ClientSize, const std::vector<double>& Fractions,
                                                int LineWidth);
    // Set the grid's column (row) count and size them to fill its client area. Qt draws a grid line
    // inside its section, so each section is the size above plus the line.
    static void ResizeStringGridColumnsEqual(QTableWidget* AGrid, int Columns);
    static void ResizeStringGridColumnsPercent(QTableWidget* AGrid, const std::vector<double>& ColWidths);
    static void ResizeStringGridRowsEqual(QTableWidget* AGrid, int Rows);
    // Every row: the text height of "Xyz" in the grid's font plus RowHeightDelta (7 for -1).
    static void ResizeStringGridRowsEqualFont(QTableWidget* AGrid, int RowHeightDelta = -1);
    // Each caption of a fixed row that is wider than its column (less the two pixels kept free on
    // each side) takes the largest smaller font it fits in, down to two thirds of the grid's, as a
    // cut caption does under the resize helper; the others take the grid's font again.
    static void FitStringGridFixedRowFonts(TAdvStringGrid* AGrid);
    // Shows or hides tab Index of Tabs. Only a change is passed on: a hidden tab bar told the
    // visibility a tab already has forgets the new layout its changed captions are waiting for
    // (Qt 6.4), and shows them in the old captions' widths.
    static void SetTabVisible(QTabWidget* Tabs, int Index, bool Visible);
    // Draws the cell's text on a clear background shifted by dX and dY, single line with tabs
    // expanded; DrawStyle holds Qt alignment flags. Called from the grid's paint code.
    static void DrawStringGridCellText(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                       const QRect& Rect, int DrawStyle, int dX, int dY);
    static void DrawStringGridCellTextCentered(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                               const QRect& Rect);
    // Owner-draw of a cell: white with the grid's text colour, or, with a Highlight colour (clBlue or
    // clGreen as the grids use them; clNone for none), that background with white text; the border
    // in the background colour and the text 2 pixels in from the top left.
    static void DrawStringGridCell(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                   const QRect& Rect, TColor Highlight = clNone);
    // Fills the cell with a vertical gradient from ColorFrom (top) to ColorTo; clNone takes the grid's
    // colour.
    static void DrawStringGridCellGradient(QTableWidget* Sender, QPainter* Painter, const QRect& Rect,
                                           TColor ColorFrom = clNone, TColor ColorTo = clNone);

    // Appends NewText at the end of a rich-text log in the style Options chooses: stNewLine puts an
    // empty line first; stOk is window text, regular; otherwise stError red bold, stInfo green bold,
    // stWarning blue bold; stBlankLine puts an empty line after. The caret ends at the end.
    static void AddRichTextText(QTextEdit* ReD, const QString& NewText, const TStatusTextFlags& Options);

    // --- edits and check boxes: set without firing the control's change or click handlers
    static void SafeSetText(QLineEdit* Control, const QString& Text);
    // Any edit: QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox.
    static void SafeSetTextEx(QWidget* Control, const QString& Text);
    // The grayed (partially checked) state is allowed exactly when State is grayed.
    static void SafeSetState(QCheckBox* Control, Qt::CheckState State);

    // --- scrolling and child controls
    // When MousePos (screen coordinates) lies in the control's client area, scrolls one line down
    // (WheelDelta < 1) or up and returns true; false otherwise.
    static bool ScrollControlMouseWheel(QAbstractScrollArea* AControl, int WheelDelta,
                                        const QPoint& MousePos);
    // The scroll box's content takes the box's client size.
    static void FixScrollBoxContentsSize(QScrollArea* Scroll);
    // A mouse move at (X, Y) inside Control, a child wider or taller than its scrolling AParent:
    // Control's hint is shown at once at the mouse and kept to AParent's visible area (it goes when
    // the mouse leaves it); no hint hides the one shown. The hint shows in the program's hint
    // window (ExtraHints) when there is one, else as a tool tip. The moves must reach Control
    // without a button held (mouse tracking on), else EProgrammingError naming Control.
    static void LargeControlHintMouseMove(QWidget* Control, QWidget* AParent, int X, int Y);
    // Pass a child's mouse or drag event to its parent widget, shifted by the child's position; the
    // drag event takes the parent's answer.
    static void ParentMouseDown(QWidget* Sender, QMouseEvent* Event);
    static void ParentMouseMove(QWidget* Sender, QMouseEvent* Event);
    static void ParentDragOver(QWidget* Sender, QDragMoveEvent* Event);
    // Paint-box text turned by 90 degrees (read from the bottom up), centred, on a clear brush.
    static void PntRowsUnitPaint(QWidget* Sender, QPainter* Painter, const QString& Text);

    // --- file dialogs
    // Qt name filters ("Text files (*.txt)") from a filter of text and pattern pairs separated by
    // "|" ("Text files|*.txt|All files|*.*"); patterns separated by ";" become blanks.
    static QStringList FileFilterToNameFilters(const QString& Filter);
    // Default suffix := FileExtension without "*." (when not empty); selects the first filter whose
    // pattern without "*." equals it. Returns that filter's 1-based number, 0 when none matches.
    static int SelectDefaultFileFilter(QFileDialog* OpenDialog, const QString& FileExtension);
    // The dialog opens in Path when it exists, else in AlternativePath when it exists, else in the
    // program's folder.
    static void SetInitialDir(QFileDialog* OpenDialog, const QString& Path, const QString& AlternativePath);

    // --- the in-house controls
    // Pops Popup up beside Control with its arrow pointing at the control. Direction 0-2: left of
    // it, the arrow on the pop-up's right side at its bottom, centre, top; 3-5: above, the arrow at
    // the bottom at its right, centre, left; 6-8: right of it, the arrow on the left at its bottom,
    // centre, top; 9-11: below, the arrow at the top at its right, centre, left. Any other value
    // shows nothing.
    static void ShowNotifyPopupAtControl(TAdvSmoothPopup* Popup, QWidget* Control, int Direction);
    // Fits a display into its background shape (both in one parent): the display's width-to-height
    // ratio in percent is kept in its "Tag" property the first time; width := shape width - 2 x the
    // display's left; height := width x 100 / ratio, at most shape height - 4; centred vertically on
    // the shape.
    static void ScaleDisplayControl(QWidget* ADisplay, QWidget* AShape);
    // The crosshair look: blue fill from top to bottom, no mirror colours, all four opacities 140.
    static void PrepareCrossPanel(TAdvSmoothPanel* Pnl);
    // Scales the pager to PnlPage's font: tab height 2 + 2 x the font's pixel height; left, right
    // and start margins and spacing the point size div 2; every tab's font and status-mark font in
    // that size; status-mark offsets (size - 7) div 2 - 1 left and (size - 7) div 2 + 1 down.
    static void ScaleSmoothTabPager(TAdvSmoothTabPager* Pager, QWidget* PnlPage);
    // A pager's status-mark click handler: activates the clicked tab.
    static void AdvSmTbPgStatusClick(TAdvSmoothTabPager* Sender, int TabIndex);
};

// The one instance; set by its constructor, cleared by its destructor.
extern TVclCommon* VclCommon;
