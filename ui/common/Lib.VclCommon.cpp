/*
 * Implements TVclCommon's shared UI helpers. A tone output is loaded lazily from the tone plugin
 * and prepared on the main thread, and a splash-screen hook and wait cursors are provided. Other
 * helpers defer action triggering, size grid sections and paint cells, and set text and check
 * boxes without emitting signals. Others forward mouse and drag events to a parent, handle
 * file-dialog filters, place popups and scale a few controls. The constructor publishes the
 * instance in VclCommon and shows the splash screen through the procedure set beforehand with
 * SetSplashScreenProc. The tone state and the splash procedure are each guarded by their own mutex
 * because beeps run on another thread.
 */
#include "Lib.VclCommon.h"
#include "App.ExtraHints.h"
#include "Lib.Common.h"
#include "Lib.Plugins.h"

#include "AdvSmoothPanel.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "ResizeHelper.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

// Set by every constructor and cleared only by the instance it points to, so the last TVclCommon
// built is the one published.
TVclCommon* VclCommon = nullptr;

namespace {

// Guards gSplashScreenProc, which is both set and read under this lock.
std::mutex gSplashLock;
TVclCommon::TSplashScreenProc gSplashScreenProc;

}  // namespace

namespace {

using TTonePrepare = void (*)();
using TTonePlay = void (*)(std::uint32_t Freq, std::uint32_t Duration);
// PluginSymbol turns this into a file named with the ".so" suffix in the plugin folders.
const QString KTonePlugin = QStringLiteral("orvex_tone");

// Guards the two flags and gTonePlay. gToneReady is signalled once PrepareToneOutput has finished,
// whether or not it succeeded.
std::mutex gToneLock;
std::condition_variable gToneReady;
bool gToneAsked = false;  // the main thread has been asked to prepare the output
bool gToneDone = false;   // prepared, or found missing
// Meaningful only once gToneDone is set, and nullptr unless both plugin symbols were found.
TTonePlay gTonePlay = nullptr;

// Main thread: loads the tone output and sets up its multimedia back end.
void PrepareToneOutput() {
    {
        std::lock_guard<std::mutex> guard(gToneLock);
        // A queued call arriving after a direct main-thread preparation, or the reverse, does
        // nothing the second time.
        if (gToneDone) {
            return;
        }
    }
    // The symbols are resolved without holding gToneLock. Loading the library can take a while,
    // and holding the lock would keep beep threads blocked on the mutex itself, past their
    // one-second wait.
    const auto prepare = reinterpret_cast<TTonePrepare>(PluginSymbol(KTonePlugin, "OrvexTonePrepare"));
    const auto play = reinterpret_cast<TTonePlay>(PluginSymbol(KTonePlugin, "OrvexTonePlay"));
    // The back end is prepared only when both symbols exist; otherwise the output counts as
    // missing.
    if (prepare && play) {
        prepare();
    }
    {
        std::lock_guard<std::mutex> guard(gToneLock);
        gTonePlay = prepare ? play : nullptr;
        // Done is set even on failure, so later calls neither retry nor wait, and a missing plugin
        // stays missing for the rest of the run.
        gToneDone = true;
    }
    gToneReady.notify_all();
}

// The tone output, prepared on the main thread the first time it is wanted. A beep thread waits a
// second at most for that (the main thread may be the one waiting for it): nullptr then, and for
// good when the output is missing.
TTonePlay ToneOutput() {
    QCoreApplication* app = QCoreApplication::instance();
    // On the main thread the output is prepared directly, so the wait below is already satisfied
    // and returns at once.
    if (app && QThread::currentThread() == app->thread()) {
        PrepareToneOutput();
    }
    std::unique_lock<std::mutex> lock(gToneLock);
    // Any other thread asks the main thread once, through a queued call on the application object.
    // gToneAsked keeps later beeps from queueing more requests while the first one is pending.
    if (!gToneDone && app && !gToneAsked) {
        gToneAsked = true;
        QMetaObject::invokeMethod(
            app, [] { PrepareToneOutput(); }, Qt::QueuedConnection);
    }
    // Waits at most a second. If the main thread is busy, this beep gets nullptr and is skipped,
    // while the queued preparation still runs later for the next beeps.
    gToneReady.wait_for(lock, std::chrono::seconds(1), [] { return gToneDone; });
    return gToneDone ? gTonePlay : nullptr;
}

}  // namespace

// Runs on the beep thread, which waits for the tone.
void TVclCommon::PlayTone(std::uint32_t Freq, std::uint32_t Duration) {
    // Without an application there is no main thread to prepare the output. Zero durations and
    // frequencies outside 37..32767 return before any plugin work, e.g. Freq 20 does nothing.
    if (!QCoreApplication::instance() || Duration == 0 || Freq < 37 || Freq > 32767) {
        return;
    }
    if (const TTonePlay play = ToneOutput()) {
        play(Freq, Duration);
    }
}

// True only after preparation finished with both symbols found. It never starts loading by itself.
bool TVclCommon::ToneOutputLoaded() {
    std::lock_guard<std::mutex> guard(gToneLock);
    return gToneDone && gTonePlay;
}

namespace {

int GridLineWidth(const QTableWidget* Grid) {
    // The grid line takes one pixel per section when grid lines are drawn, and none otherwise.
    return Grid->showGrid() ? 1 : 0;
}

// The sizes exclude the grid line, so it is added back to each section, and negative results are
// clamped to 0. A minimum of 0 and no last-section stretching stop Qt from enlarging small
// sections or the last one.
void ApplySections(QHeaderView* Header, const std::vector<int>& Sizes, int LineWidth) {
    Header->setMinimumSectionSize(0);
    Header->setStretchLastSection(false);
    for (std::size_t i = 0; i < Sizes.size(); ++i) {
        Header->resizeSection(int(i), std::max(0, Sizes[i] + LineWidth));
    }
}

// Takes the text inside the last parentheses of a Qt name filter, e.g. "Logs (*.log)" gives
// "*.log". A filter not ending in ")" is returned whole, trimmed.
QString FilterPattern(const QString& NameFilter) {
    const QString filter = NameFilter.trimmed();
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (filter.endsWith(QLatin1Char(')')) && open >= 0) {
        return filter.mid(open + 1, filter.size() - open - 2).trimmed();
    }
    return filter;
}

// Removes every "*.", e.g. "*.log" becomes "log" and "*.a *.b" becomes "a b".
QString WithoutWildcardDot(QString Text) {
    return Text.replace(QLatin1String("*."), QString());
}

}  // namespace

// PlayTone is handed to the core as its tone procedure. The splash procedure must already be set
// through SetSplashScreenProc for the splash screen to appear here.
TVclCommon::TVclCommon(QObject* AOwner) : TVclCommonCore(AOwner, &PlayTone) {
    VclCommon = this;
    ShowSplashScreen();
}

TVclCommon::~TVclCommon() {
    // Only the published instance clears the global, so destroying an older instance leaves a
    // newer one in place.
    if (VclCommon == this) {
        VclCommon = nullptr;
    }
}

void TVclCommon::SetSplashScreenProc(TSplashScreenProc Proc) {
    std::lock_guard<std::mutex> guard(gSplashLock);
    gSplashScreenProc = std::move(Proc);
}

void TVclCommon::ShowSplashScreen() {
    // The procedure is copied under the lock and called outside it, so the splash code may itself
    // call SetSplashScreenProc without deadlocking on the non-recursive mutex.
    TSplashScreenProc proc;
    {
        std::lock_guard<std::mutex> guard(gSplashLock);
        proc = gSplashScreenProc;
    }
    if (proc) {
        proc(TCommon::CaptionText(VerInfo->ProductName()) + QLatin1Char(' ') +
                 TCommon::CaptionText(VerInfo->FileVersion()),
             TCommon::CaptionText(VerInfo->LegalCopyright()));
    }
}

// Returns 0 when the application is not a QGuiApplication or there is no primary screen.
double TVclCommon::ScreenPixelsPerInch() const {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->logicalDotsPerInch() : 0;
}

// Qt stacks override cursors, so each BeginWaitCursor needs one EndWaitCursor. Both do nothing
// without a GUI application.
void TVclCommon::BeginWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TVclCommon::EndWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
}

// --- deferred actions

void TVclCommon::DoInvokeLater(QWidget* Form, QAction* Action) {
    if (!Action) {
        return;
    }
    // The QPointer lets the deferred call see an action deleted in the meantime as null, and
    // InvokeLaterHandler then does nothing.
    QPointer<QAction> action(Action);
    TVclCommonCore::DoInvokeLater(Form, [action] { InvokeLaterHandler(action.data()); });
}

void TVclCommon::InvokeLaterHandler(QAction* Action) {
    if (Action) {
        Action->trigger();
    }
}

const std::vector<const char*>& TVclCommon::MainWindowShortCutActions() {
    // Built once on first use. The entries are object names looked up among an action list's
    // children.
    static const std::vector<const char*> names = {
        "ActHiddenSwitchFuel", "ActHiddenSwitchFuelWait", "ActGasEcuConnect", "ActGasEcuOffline",
        "ActMarkingsAdd",      "ActDebugActiveViews",     "ActDebugAllViews", "ActDebugBindingsSave"};
    return names;
}

void TVclCommon::AddMainWindowShortCuts(QWidget* Dialog, QObject* ActionList, QMenuBar* Menu) {
    if (!ActionList) {
        return;
    }
    // A name with no matching action is skipped. Each found action is added to the dialog so its
    // shortcut works there, and also to the menu bar when one is given.
    for (const char* name : MainWindowShortCutActions()) {
        if (auto* action = ActionList->findChild<QAction*>(QLatin1String(name))) {
            if (Menu) {
                Menu->addAction(action);
            }
            Dialog->addAction(action);
        }
    }
}

void TVclCommon::ChangeActionListOwnership(QObject* NewOwner, QObject* ActionList) {
    if (ActionList) {
        // Reparenting hands the action list's lifetime to NewOwner. A null NewOwner leaves it
        // without a parent.
        ActionList->setParent(NewOwner);
    }
}

// --- grids

std::vector<int> TVclCommon::EqualSectionSizes(int ClientSize, int Count, int LineWidth) {
    // Boundaries are ClientSize*(i+1)/Count rounded down in 64 bits, and the last one is
    // ClientSize itself, so rounding never loses pixels. Example: ClientSize 100, Count 3,
    // LineWidth 1 gives ends 33, 66, 100 and sizes 32, 32, 33. A Count of 0 or less gives no
    // sections.
    std::vector<int> sizes;
    int start = 0;
    for (int i = 0; i < Count; ++i) {
        const int end = i + 1 == Count ? ClientSize : int(qint64(ClientSize) * (i + 1) / Count);
        sizes.push_back(end - start - LineWidth);
        start = end;
    }
    return sizes;
}

std::vector<int> TVclCommon::PercentSectionSizes(int ClientSize, const std::vector<double>& Fractions,
                                                 int LineWidth) {
    std::vector<int> sizes;
    int start = 0;
    double sum = 0;
    for (std::size_t i = 0; i < Fractions.size(); ++i) {
        sum += Fractions[i];
        const int end = i + 1 == Fractions.size() ? ClientSize : int(std::trunc(ClientSize * sum));
        sizes.push_back(end - start - LineWidth);
        start = end;
    }
    return sizes;
}

// Sizes come from the viewport rather than the widget, so the frame, the headers and a shown
// scroll bar are left out.
void TVclCommon::ResizeStringGridColumnsEqual(QTableWidget* AGrid, int Columns) {
    AGrid->setColumnCount(Columns);
    const int line = GridLineWidth(AGrid);
    ApplySections(AGrid->horizontalHeader(), EqualSectionSizes(AGrid->viewport()->width(), Columns, line),
                  line);
}

void TVclCommon::ResizeStringGridColumnsPercent(QTableWidget* AGrid, const std::vector<double>& ColWidths) {
    AGrid->setColumnCount(int(ColWidths.size()));
    const int line = GridLineWidth(AGrid);
    ApplySections(AGrid->horizontalHeader(), PercentSectionSizes(AGrid->viewport()->width(), ColWidths, line),
                  line);
}

void TVclCommon::ResizeStringGridRowsEqual(QTableWidget* AGrid, int Rows) {
    AGrid->setRowCount(Rows);
    const int line = GridLineWidth(AGrid);
    ApplySections(AGrid->verticalHeader(), EqualSectionSizes(AGrid->viewport()->height(), Rows, line), line);
}

void TVclCommon::ResizeStringGridRowsEqualFont(QTableWidget* AGrid, int RowHeightDelta) {
    // -1 asks for the default padding of 7 pixels, e.g. a sample text box 15 pixels high gives
    // rows of 22. Existing rows are resized, and rows added later take the height as their
    // default.
    const int delta = RowHeightDelta == -1 ? 7 : RowHeightDelta;
    const int height = QFontMetrics(AGrid->font()).boundingRect(QStringLiteral("Xyz")).height() + delta;
    QHeaderView* header = AGrid->verticalHeader();
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(height);
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        header->resizeSection(row, height);
    }
}

void TVclCommon::FitStringGridFixedRowFonts(TAdvStringGrid* AGrid) {
    const QFont base = AGrid->font();
    // Only the first FixedRows() rows, bounded by RowCount(), are fitted. An item's room is the
    // summed width of all columns it spans, less 4 pixels.
    for (int row = 0; row < std::min(AGrid->FixedRows(), AGrid->RowCount()); ++row) {
        for (int col = 0; col < AGrid->ColCount(); ++col) {
            QTableWidgetItem* item = AGrid->item(row, col);
            if (!item) {
                continue;
            }
            int room = 0;
            for (int c = col; c < col + std::max(1, AGrid->columnSpan(row, col)); ++c) {
                room += AGrid->columnWidth(c);
            }
            const QFont font = TResizeHelper::WidthFittingFont(base, item->text(), room - 4);
            // A font equal to the grid's own is cleared rather than stored, so the item keeps
            // following later changes to the grid font.
            if (font == base) {
                item->setData(Qt::FontRole, QVariant());
            } else {
                item->setFont(font);
            }
        }
    }
    AGrid->viewport()->update();
}

void TVclCommon::SetTabVisible(QTabWidget* Tabs, int Index, bool Visible) {
    // A null widget or an out-of-range index is ignored, and visibility is set only when it
    // actually changes.
    if (Tabs && Index >= 0 && Index < Tabs->count() && Tabs->isTabVisible(Index) != Visible) {
        Tabs->setTabVisible(Index, Visible);
    }
}

void TVclCommon::DrawStringGridCellText(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                        const QRect& Rect, int DrawStyle, int dX, int dY) {
    const QTableWidgetItem* item = Sender->item(ARow, ACol);
    // Saving and restoring the painter keeps the caller's font and background mode. The text is
    // shifted by dX, dY and drawn on one line with tabs expanded, and an empty cell draws an empty
    // string.
    Painter->save();
    Painter->setBackgroundMode(Qt::TransparentMode);
    Painter->setFont(Sender->font());
    Painter->drawText(Rect.translated(dX, dY), DrawStyle | Qt::TextSingleLine | Qt::TextExpandTabs,
                      item ? item->text() : QString());
    Painter->restore();
}

void TVclCommon::DrawStringGridCell(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                    const QRect& Rect, TColor Highlight) {
    // clNone and clDefault mean no highlight: a white background with the palette's text colour.
    // Any other colour fills the cell and turns the text white.
    const bool highlighted = Highlight != clNone && Highlight != clDefault;
    const QColor back = highlighted ? ColorToQColor(Highlight) : QColor(Qt::white);
    const QColor text = highlighted ? QColor(Qt::white) : Sender->palette().color(QPalette::Text);
    Painter->save();
    Painter->setPen(back);
    Painter->setBrush(back);
    // Shrunk by one pixel on the right and bottom because an outlined drawRect covers one pixel
    // more than the rectangle's size.
    Painter->drawRect(Rect.adjusted(0, 0, -1, -1));
    Painter->setPen(text);
    Painter->setFont(Sender->font());
    const QTableWidgetItem* item = Sender->item(ARow, ACol);
    Painter->drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      item ? item->text() : QString());
    Painter->restore();
}

void TVclCommon::DrawStringGridCellGradient(QTableWidget* Sender, QPainter* Painter, const QRect& Rect,
                                            TColor ColorFrom, TColor ColorTo) {
    const QColor own = Sender->palette().color(QPalette::Base);
    // A vertical gradient from top to bottom. clNone at either end takes the grid's base colour,
    // so one end can fade into the normal background.
    const QColor from = ColorFrom == clNone ? own : ColorToQColor(ColorFrom);
    const QColor to = ColorTo == clNone ? own : ColorToQColor(ColorTo);
    QLinearGradient gradient(Rect.topLeft(), Rect.bottomLeft());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    Painter->fillRect(Rect, gradient);
}

void TVclCommon::AddRichTextText(QTextEdit* ReD, const QString& NewText, const TStatusTextFlags& Options) {
    QTextCursor cursor(ReD->document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat plain;
    QTextCharFormat format;
    format.setFont(ReD->document()->defaultFont());
    // stOk takes precedence over the other flags, then stError over stInfo over stWarning, giving
    // red, dark green or blue bold text. With none of these flags the text keeps only the
    // document's default font.
    if (Options.Contains(stOk)) {
        format.setForeground(ReD->palette().color(QPalette::Text));
    } else if (Options.Contains(stError) || Options.Contains(stInfo) || Options.Contains(stWarning)) {
        format.setFontWeight(QFont::Bold);
        format.setForeground(Options.Contains(stError)  ? QColor(Qt::red)
                             : Options.Contains(stInfo) ? QColor(Qt::darkGreen)
                                                        : QColor(Qt::blue));
    }
    // Each entry starts on its own line, with a newline inserted unless the document is empty. The
    // newlines use an empty format so the status colour does not spread to them.
    const bool atStart = ReD->document()->isEmpty();
    // stNewLine leaves one empty line before the text, including at the very start, and
    // stBlankLine adds a newline after it.
    if (Options.Contains(stNewLine)) {
        cursor.insertText(atStart ? QString() : QStringLiteral("\n"), plain);
        cursor.insertText(QStringLiteral("\n"), plain);
    } else if (!atStart) {
        cursor.insertText(QStringLiteral("\n"), plain);
    }
    cursor.insertText(NewText, format);
    if (Options.Contains(stBlankLine)) {
        cursor.insertText(QStringLiteral("\n"), plain);
    }
    // Putting the widget's cursor at the end and calling ensureCursorVisible scrolls the new text
    // into view.
    ReD->setTextCursor(cursor);
    ReD->ensureCursorVisible();
}

void TVclCommon::DrawStringGridCellTextCentered(QTableWidget* Sender, QPainter* Painter, int ACol, int ARow,
                                                const QRect& Rect) {
    DrawStringGridCellText(Sender, Painter, ACol, ARow, Rect, Qt::AlignCenter, 0, 0);
}

// --- edits and check boxes

void TVclCommon::SafeSetText(QLineEdit* Control, const QString& Text) {
    // Signals are blocked, so change handlers do not react to programmatic updates.
    const QSignalBlocker blocker(Control);
    Control->setText(Text);
}

void TVclCommon::SafeSetTextEx(QWidget* Control, const QString& Text) {
    const QSignalBlocker blocker(Control);
    // Widgets of any other type are left unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(Control)) {
        line->setText(Text);
    } else if (auto* text = qobject_cast<QTextEdit*>(Control)) {
        text->setPlainText(Text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Control)) {
        plain->setPlainText(Text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(Control)) {
        // For a spin box, the text goes into its inner line edit with that editor's signals
        // blocked too, and interpretText turns it into the value. The outer blocker keeps the spin
        // box's own value signals quiet.
        if (QLineEdit* editor = spin->findChild<QLineEdit*>()) {
            const QSignalBlocker editorBlocker(editor);
            editor->setText(Text);
            spin->interpretText();
        }
    }
}

void TVclCommon::SafeSetState(QCheckBox* Control, Qt::CheckState State) {
    const QSignalBlocker blocker(Control);
    // Tristate is turned on only for a partial state, so a box set to checked or unchecked lets
    // the user cycle between those two only.
    Control->setTristate(State == Qt::PartiallyChecked);
    Control->setCheckState(State);
}

// --- scrolling and child controls

bool TVclCommon::ScrollControlMouseWheel(QAbstractScrollArea* AControl, int WheelDelta,
                                         const QPoint& MousePos) {
    QWidget* client = AControl->viewport();
    // Returns false when the mouse is outside the viewport, leaving the wheel event to other
    // handlers. A zero or negative delta scrolls one step down and any positive delta one step up,
    // whatever its size.
    if (!client->rect().contains(client->mapFromGlobal(MousePos))) {
        return false;
    }
    AControl->verticalScrollBar()->triggerAction(WheelDelta < 1 ? QAbstractSlider::SliderSingleStepAdd
                                                                : QAbstractSlider::SliderSingleStepSub);
    return true;
}

void TVclCommon::LargeControlHintMouseMove(QWidget* Control, QWidget* AParent, int X, int Y) {
    // Without mouse tracking, move events arrive only while a button is held, so the hint could
    // not follow the mouse; the call throws instead.
    if (!Control->hasMouseTracking()) {
        throw EProgrammingError(QStringLiteral("LargeControlHintMouseMove requires custom window proc with "
                                               "filtering WM_MOUSEMOVE, but WndProc is used: [%s]"),
                                {Control->objectName()});
    }
    const QString hint = Control->toolTip();
    const QPoint global = Control->mapToGlobal(QPoint(X, Y));
    // The program's hint window where there is one: the hint looks as every other, and the one the
    // resting mouse brings is the same window, not a second hint. It goes when the mouse leaves
    // the control's visible part, which lies inside AParent.
    if (THTMLHint* window = ExtraHints ? ExtraHints->MainHTMLHint() : nullptr) {
        if (!hint.isEmpty()) {
            window->ActivateHint(Control, global);
        } else if (window->HintControl() == Control) {
            window->HideHint();
        }
        return;
    }
    // With no hint window, an empty tool tip hides any shown tip. The Qt tip is bound to AParent's
    // rectangle, so it goes away when the mouse leaves it.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(global, hint, AParent, AParent->rect());
}

void TVclCommon::FixScrollBoxContentsSize(QScrollArea* Scroll) {
    if (QWidget* content = Scroll->widget()) {
        // Sizes the content to the viewport, so it fills the visible area and needs no scrolling.
        content->resize(Scroll->viewport()->size());
    }
}

namespace {
void ForwardMouse(QWidget* Sender, QMouseEvent* Event) {
    QWidget* parent = Sender->parentWidget();
    if (!parent) {
        return;
    }
    // The local position is shifted by the child's offset, so the parent sees the point in its own
    // coordinates, while the scene and global positions are kept. sendEvent delivers it
    // synchronously, and the original event's acceptance is left as it was.
    const QPointF shifted = Event->position() + QPointF(Sender->pos());
    QMouseEvent forwarded(Event->type(), shifted, Event->scenePosition(), Event->globalPosition(),
                          Event->button(), Event->buttons(), Event->modifiers());
    QCoreApplication::sendEvent(parent, &forwarded);
}
}  // namespace

void TVclCommon::ParentMouseDown(QWidget* Sender, QMouseEvent* Event) {
    ForwardMouse(Sender, Event);
}

void TVclCommon::ParentMouseMove(QWidget* Sender, QMouseEvent* Event) {
    ForwardMouse(Sender, Event);
}

void TVclCommon::ParentDragOver(QWidget* Sender, QDragMoveEvent* Event) {
    QWidget* parent = Sender->parentWidget();
    if (!parent) {
        return;
    }
    QDragMoveEvent forwarded(Event->position().toPoint() + Sender->pos(), Event->possibleActions(),
                             Event->mimeData(), Event->buttons(), Event->modifiers());
    // Starts rejected, so the result reflects only what the parent's handler decides. The
    // acceptance and drop action are then copied back, so the drag feedback follows the parent.
    forwarded.setAccepted(false);
    // Straight to the parent's handler: the application would route a drag move to the drag's
    // current target, which is the child itself.
    static_cast<QObject*>(parent)->event(&forwarded);
    Event->setDropAction(forwarded.dropAction());
    Event->setAccepted(forwarded.isAccepted());
}

void TVclCommon::PntRowsUnitPaint(QWidget* Sender, QPainter* Painter, const QString& Text) {
    Painter->save();
    Painter->setBrush(Qt::NoBrush);
    Painter->setBackgroundMode(Qt::TransparentMode);
    Painter->setFont(Sender->font());
    // The painter is turned -90 degrees about the widget's centre so the text reads bottom to top.
    // The rectangle swaps width and height to match, e.g. a 20x100 widget gives a text box 100
    // wide and 20 high.
    Painter->translate(Sender->width() / 2.0, Sender->height() / 2.0);
    Painter->rotate(-90);
    const QRectF turned(-Sender->height() / 2.0, -Sender->width() / 2.0, Sender->height(), Sender->width());
    Painter->drawText(turned, Qt::AlignCenter | Qt::TextSingleLine, Text);
    Painter->restore();
}

// --- file dialogs

QStringList TVclCommon::FileFilterToNameFilters(const QString& Filter) {
    QStringList result;
    // Pairs of description and pattern separated by "|" become Qt name filters, and an unpaired
    // trailing part is dropped. Semicolons become spaces, and the pattern is appended in
    // parentheses unless the description already ends with it, e.g. "Logs|*.log;*.txt" gives "Logs
    // (*.log *.txt)".
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString tail = QLatin1Char('(') + pattern + QLatin1Char(')');
        result << (text.endsWith(tail) ? text : text + QLatin1Char(' ') + tail);
    }
    return result;
}

int TVclCommon::SelectDefaultFileFilter(QFileDialog* OpenDialog, const QString& FileExtension) {
    // Both sides lose "*.", so "log" and "*.log" both match a "(*.log)" filter. Only the first
    // match is selected, and the return value is its 1-based index, or 0 when none matches. The
    // default suffix is set even without a match.
    const QString extension = WithoutWildcardDot(FileExtension);
    const QStringList filters = OpenDialog->nameFilters();
    int index = 0;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (WithoutWildcardDot(FilterPattern(filters[i])) == extension) {
            index = int(i) + 1;
            OpenDialog->selectNameFilter(filters[i]);
            break;
        }
    }
    if (!extension.isEmpty()) {
        OpenDialog->setDefaultSuffix(extension);
    }
    return index;
}

void TVclCommon::SetInitialDir(QFileDialog* OpenDialog, const QString& Path, const QString& AlternativePath) {
    // Tries Path, then AlternativePath, then the program's folder. An empty string or anything
    // that is not an existing directory is skipped.
    auto exists = [](const QString& Dir) { return !Dir.isEmpty() && QFileInfo(Dir).isDir(); };
    if (exists(Path)) {
        OpenDialog->setDirectory(Path);
    } else if (exists(AlternativePath)) {
        OpenDialog->setDirectory(AlternativePath);
    } else {
        OpenDialog->setDirectory(QCoreApplication::applicationDirPath());
    }
}

void TVclCommon::ShowNotifyPopupAtControl(TAdvSmoothPopup* Popup, QWidget* Control, int Direction) {
    // Direction runs 0..11 and anything else is ignored. Direction/3 picks the side (left, above,
    // right, below) and Direction%3 picks where the arrow sits along the popup's edge. For
    // example, 5 puts the popup above the control with the arrow at 0.1. The arrow's tip is at the
    // middle of that side of the control, in global coordinates.
    if (!Popup || !Control || Direction < 0 || Direction > 11) {
        return;
    }
    // Along a side the three places run bottom, centre, top (left and right sides) or right,
    // centre, left (top and bottom sides).
    static constexpr double Place[3] = {0.9, 0.5, 0.1};
    const double place = Place[Direction % 3];
    const QRect r(Control->mapToGlobal(QPoint(0, 0)), Control->size());
    QPoint tip;
    switch (Direction / 3) {
        case 0:  // left of the control
            Popup->SetArrow(TAdvSmoothPopup::asRight, place);
            tip = QPoint(r.left(), r.center().y());
            break;
        case 1:  // above
            Popup->SetArrow(TAdvSmoothPopup::asBottom, place);
            tip = QPoint(r.center().x(), r.top());
            break;
        case 2:  // right of it
            Popup->SetArrow(TAdvSmoothPopup::asLeft, place);
            tip = QPoint(r.right(), r.center().y());
            break;
        default:  // below
            Popup->SetArrow(TAdvSmoothPopup::asTop, place);
            tip = QPoint(r.center().x(), r.bottom());
            break;
    }
    Popup->PopupAt(tip);
}

void TVclCommon::ScaleDisplayControl(QWidget* ADisplay, QWidget* AShape) {
    if (!ADisplay || !AShape) {
        return;
    }
    // The display's width-to-height ratio, in hundredths, is taken from its first non-empty size
    // and kept in its "Tag" property, so later resizes keep that shape.
    int ratio = ADisplay->property("Tag").toInt();
    if (ratio <= 0) {
        if (ADisplay->height() <= 0 || ADisplay->width() <= 0) {
            return;  // no ratio to keep yet
        }
        ratio = ADisplay->width() * 100 / ADisplay->height();
        ADisplay->setProperty("Tag", ratio);
    }
    // The display spans the shape's width less its own left offset on both sides, and its height
    // follows the ratio, capped at the shape's height minus 4 and centred. Example: ratio 200,
    // shape 300x120, display x 10 gives width 280, height min(140, 116) = 116, and a top 2 below
    // the shape's top.
    const int width = std::max(0, AShape->width() - 2 * ADisplay->x());
    const int height = std::max(0, std::min(width * 100 / ratio, AShape->height() - 4));
    ADisplay->setGeometry(ADisplay->x(), AShape->y() + (AShape->height() - height) / 2, width, height);
}

void TVclCommon::PrepareCrossPanel(TAdvSmoothPanel* Pnl) {
    // Starts from the panel's current fill and overrides only the colours and opacities: flat
    // blue, no mirror part, every opacity 140.
    TGDIPFill fill = Pnl->Fill();
    fill.Color = clBlue;
    fill.ColorTo = clBlue;
    fill.ColorMirror = clNone;
    fill.ColorMirrorTo = clNone;
    fill.Opacity = fill.OpacityTo = fill.OpacityMirror = fill.OpacityMirrorTo = 140;
    Pnl->SetFill(fill);
}

void TVclCommon::ScaleSmoothTabPager(TAdvSmoothTabPager* Pager, QWidget* PnlPage) {
    const QFont ref = PnlPage->font();
    // The page font may be set in pixels or in points, so each value is derived from the other at
    // the widget's vertical DPI, or 96 when unknown. Example: a 9-point font at 96 DPI gives 12
    // pixels, tabs 26 high, margins 4, and status offsets 0 and 2.
    const double dpi = PnlPage->logicalDpiY() > 0 ? PnlPage->logicalDpiY() : 96.0;
    // The font's height in pixels and its size in points, as the forms' fonts give them.
    const int pixels =
        ref.pixelSize() > 0 ? ref.pixelSize() : int(std::lround(ref.pointSizeF() * dpi / 72.0));
    const int size = ref.pointSize() > 0 ? ref.pointSize() : int(std::lround(ref.pixelSize() * 72.0 / dpi));
    Pager->SetTabHeight(2 + 2 * pixels);
    Pager->SetTabMargins(size / 2, size / 2, size / 2, size / 2);
    for (int i = 0; i < Pager->PageCount(); ++i) {
        TAdvSmoothTabPager::TTab& tab = Pager->Tab(i);
        tab.Font.setPointSize(size);
        tab.Status.Font.setPointSize(size);
        tab.Status.OffsetLeft = (size - 7) / 2 - 1;
        tab.Status.OffsetTop = (size - 7) / 2 + 1;
    }
    // Called once, after every tab has been edited.
    Pager->TabsChanged();
}

void TVclCommon::AdvSmTbPgStatusClick(TAdvSmoothTabPager* Sender, int TabIndex) {
    // A click on a tab's status area activates that tab's page.
    Sender->SetActivePageIndex(TabIndex);
}
