#pragma once
// TDlgToolWindow: the base of the small non-modal tool windows that a button or action of a page
// (the activator) opens beside itself. The window registers with the view switcher when it is made,
// which from then on closes, hides or restores it on page changes (GetWindowType, CanShowForPage,
// GetChangeViewAction), closes it on Esc and after a fresh connection. A second press on the same
// activator closes the open window (BeforeShowToolWindow answers false). A close by the user
// unregisters it and frees it after the current event; the switcher frees it at once. When it goes,
// the activator is released (a button raised, an action unchecked). Main thread only.
//
// A concrete window's show operation: BeforeShowToolWindow(activator) (false: stop), make the window,
// bind what it shows, AttachToActivator(activator), show().

#include "Lib.Enum.h"

#include <QPointer>
#include <QWidget>

ORVEX_ENUM(TToolWindowType, TWT_ONE_PAGE, TWT_MULTI_PAGE);
ORVEX_ENUM(TToolWindowChangeViewAction, TWCVA_CLOSE, TWCVA_HIDE_RESTORE);

class TDlgToolWindow : public QWidget {
    Q_OBJECT
public:
    // How the window is placed: beside its activator (poDesigned), or as its own form says.
    enum TPosition { poDesigned, poOwnPlacement };

    // Registers the window with the view switcher (EViewChangingError when it refuses).
    explicit TDlgToolWindow(QWidget* AOwner = nullptr);
    ~TDlgToolWindow() override;

    virtual TToolWindowType GetWindowType() const = 0;
    // Whether the window may stay visible while the page of that name is shown; default true.
    virtual bool CanShowForPage(const QString& PageName) const;
    // What a multi-page window does on a page it may not be shown on; default close.
    virtual TToolWindowChangeViewAction GetChangeViewAction() const;

    // True when no open window has Activator (the caller goes on and opens one); false after
    // closing the open one, so every activator toggles.
    static bool BeforeShowToolWindow(QObject* Activator);
    // Stores the activator and places the window: beside a control activator inside its form, or
    // centred in the active window for an action. Raises EProgrammingError when the window ends
    // without a parent and is not a dialog.
    void AttachToActivator(QObject* Activator);
    // Beside the control: 8 pixels right of it, top aligned; flipped left or up where the parent
    // is too small; never negative.
    void PlaceBesideActivator(QWidget* Activator);

    QObject* WindowActivator() const { return FActivator; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    bool DialogBorder() const { return FDialogBorder; }
    void SetDialogBorder(bool Value) { FDialogBorder = Value; }

protected:
    // The user's close: unregistered and freed after the current event.
    void closeEvent(QCloseEvent* Event) override;

private:
    void ReleaseActivator();

    QPointer<QObject> FActivator;
    TPosition FPosition = poDesigned;
    bool FDialogBorder = false;
};
