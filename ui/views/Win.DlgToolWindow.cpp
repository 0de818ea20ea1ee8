/*
 * Implements the tool window base. The constructor makes a floating, always-on-top window and
 * registers it with the view switcher. AttachToActivator records the activator and places the
 * window. closeEvent reports an accepted user close to the switcher. The destructor releases the
 * activator's pressed or checked state and drops the window's translation entry.
 */
#include "Win.DlgToolWindow.h"

#include "AdvGlowButton.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.Types.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>

// Qt::Tool with WindowStaysOnTopHint keeps the window top-level until AttachToActivator makes it a
// child widget. Without a ViewSwitcher the window is made but not registered.
TDlgToolWindow::TDlgToolWindow(QWidget* AOwner) : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("..Tool window"));
    if (ViewSwitcher) {
        ViewSwitcher->AddToolWindow(this);
    }
}

// The activator is released first, so the button or action that opened the window no longer looks
// pressed or checked.
TDlgToolWindow::~TDlgToolWindow() {
    ReleaseActivator();
    if (Common) {
        Common->UnTranslate(this);
    }
}

bool TDlgToolWindow::CanShowForPage(const QString&) const {
    return true;
}

TToolWindowChangeViewAction TDlgToolWindow::GetChangeViewAction() const {
    return TWCVA_CLOSE;
}

// Returns the negation of the switcher's activator check. With no ViewSwitcher it is always true,
// so the caller goes on to open a window.
bool TDlgToolWindow::BeforeShowToolWindow(QObject* Activator) {
    return !(ViewSwitcher && ViewSwitcher->CheckToolWindowActivator(Activator));
}

// The activator is stored before any placement, so the destructor can still release it when the
// check below throws. poOwnPlacement skips placement and keeps the current parent and position.
void TDlgToolWindow::AttachToActivator(QObject* Activator) {
    FActivator = Activator;
    if (FPosition == poDesigned) {
        if (auto* control = qobject_cast<QWidget*>(Activator)) {
            // The window floats inside the activator's form.
            setParent(control->window(), Qt::Widget);
            PlaceBesideActivator(control);
        } else if (QWidget* active = QApplication::activeWindow(); active && active != this) {
            // The window is centred and clamped at 0. An 800x600 active window and a 300x200 tool
            // window give (250, 200); a tool window wider than its parent starts at x 0.
            setParent(active, Qt::Widget);
            move(std::max(0, (active->width() - width()) / 2),
                 std::max(0, (active->height() - height()) / 2));
        }
    }
    // This is reached without a parent when poOwnPlacement left it unparented, or when a
    // non-widget activator finds no other active window. Only a window with FDialogBorder may stay
    // top-level then.
    if (!parentWidget() && !FDialogBorder) {
        throw EProgrammingError(
            QStringLiteral("ToolWindow must either be bsDialog or have assigned Parent [%s]"),
            {QString::fromLatin1(metaObject()->className())});
    }
    raise();
}

void TDlgToolWindow::PlaceBesideActivator(QWidget* Activator) {
    QWidget* parent = parentWidget();
    if (!parent || !Activator) {
        return;
    }
    // Example: an 80x24 button at (100, 50) gives anchor (188, 50). A 200x300 window in a 400x300
    // parent overflows downwards, so top becomes 50 + 24 - 300, which is clamped to 0, while 400
    // >= 200 + 188 keeps left at 188.
    const QPoint anchor = Activator->mapTo(parent, QPoint(Activator->width() + 8, 0));
    int left = anchor.x();
    int top = anchor.y();
    if (parent->height() < height() + top) {
        top = top + Activator->height() - height();
    }
    top = std::max(top, 0);
    if (parent->width() < width() + left) {
        left = left - width() - Activator->width() - 16;
    }
    left = std::max(left, 0);
    move(left, top);
}

void TDlgToolWindow::closeEvent(QCloseEvent* Event) {
    QWidget::closeEvent(Event);
    if (Event->isAccepted() && ViewSwitcher) {
        ViewSwitcher->CloseToolWindow(this, false);
    }
}

// FActivator is a QPointer, so an activator that is already destroyed casts to null and nothing
// changes. A checkable button is also unchecked.
void TDlgToolWindow::ReleaseActivator() {
    QObject* activator = FActivator;
    if (auto* glow = qobject_cast<TAdvGlowButton*>(activator)) {
        glow->SetDown(false);
    } else if (auto* button = qobject_cast<QAbstractButton*>(activator)) {
        button->setDown(false);
        if (button->isCheckable()) {
            button->setChecked(false);
        }
    } else if (auto* action = qobject_cast<QAction*>(activator)) {
        action->setChecked(false);
    }
}
