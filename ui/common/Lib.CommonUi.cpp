/*
 * Holds the desktop-side helpers that the rest of the UI reaches through the global CommonUi. It
 * installs shell services into TCommon, loads language pictures with case-tolerant file lookup,
 * and places and focuses forms. It runs actions only when they can really execute and builds menu
 * items that mirror actions. It also lays cover labels over disabled or locked controls, copies
 * control trees from templates and fills combo boxes with formatted numbers. A cover is a sibling
 * label found by the control's object name plus a suffix; it is also kept in FControlOverlays or
 * FControlLocks so resizing can follow the control, and a destroy guard takes it off its list.
 * Many helpers read the global Common and return false or do nothing when it is null.
 */
#include "Lib.CommonUi.h"

#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Platform.Bluetooth.h"

#include <QAction>
#include <QActionGroup>
#include <QBluetoothLocalDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <cmath>
#include <map>

// Set by the first TCommonUi constructed and cleared when that instance is destroyed.
TCommonUi* CommonUi = nullptr;

// --- the desktop

bool TDesktopShellServices::OpenUrl(const QUrl& Url, QString& ErrorText) {
    // ErrorText is written only on failure, with a translated message; on success it is left as it
    // was.
    if (QDesktopServices::openUrl(Url)) {
        return true;
    }
    ErrorText = Translate(QStringLiteral("There is no program to open it"));
    return false;
}

bool TDesktopShellServices::IsBluetoothEnabled() {
    // When the platform layer is present its answer is used. Otherwise the default local adapter
    // is asked, and no valid adapter counts as disabled.
    if (BluetoothLayer()) {
        return BluetoothEnabled();
    }
    QBluetoothLocalDevice device;
    return device.isValid() && device.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

TCommonUi::TCommonUi(QObject* AOwner) : QObject(AOwner) {
    if (!CommonUi) {
        CommonUi = this;
    }
}

TCommonUi::~TCommonUi() {
    if (CommonUi == this) {
        CommonUi = nullptr;
    }
}

void TCommonUi::InstallShellServices(TCommon& ACommon) {
    // TCommon takes ownership of the services through the unique_ptr.
    ACommon.SetShellServices(std::make_unique<TDesktopShellServices>());
}

// --- files and file dialogs

bool TCommonUi::VerifySaveFileName(QFileDialog* SaveDialog) {
    // A null dialog yields an empty list and so the false below, as does a missing Common.
    const QStringList files = SaveDialog ? SaveDialog->selectedFiles() : QStringList();
    if (!Common || files.isEmpty()) {
        return false;
    }
    QString fileName = files.first();
    // Common's check receives fileName as a modifiable string; whatever it holds afterwards is
    // selected back into the dialog, where the caller reads it.
    if (!Common->VerifySaveFileName(fileName, SaveDialog->defaultSuffix())) {
        return false;
    }
    SaveDialog->selectFile(fileName);
    return true;
}

bool TCommonUi::LoadLangImage(QImage& Picture, const QString& LanguageCode, const QString& FileNamePart,
                              const QString& FileExt) {
    // Names that are not plain file names are refused before the disk is touched; e.g. code "de",
    // part "Logo" and ext ".png" are checked as "de_Logo.png".
    if (!TCommon::IsPlainFileName(LanguageCode + QLatin1Char('_') + FileNamePart + FileExt)) {
        return false;
    }
    QString path = TCommon::GetResourceImagePath(FileNamePart, FileExt, LanguageCode);
    if (!QFileInfo(path).isFile()) {
        // Picture files come from many editions with their own spelling of case: the folder's
        // entry that matches ignoring case.
        const QFileInfo wanted(path);
        // Only files are listed and the first case-insensitive match wins; with none, path stays
        // as it was and the load below fails.
        const QStringList entries = wanted.dir().entryList(QDir::Files);
        for (const QString& entry : entries) {
            if (entry.compare(wanted.fileName(), Qt::CaseInsensitive) == 0) {
                path = wanted.dir().filePath(entry);
                break;
            }
        }
    }
    QImage image;
    // On a missing file or an unreadable image Picture is left untouched.
    if (!QFileInfo(path).isFile() || !image.load(path)) {
        return false;
    }
    Picture = image;
    return true;
}

bool TCommonUi::LoadImage(QImage& Picture, const QString& FileNamePart, const QString& FileExt) {
    // Without Common the language code is empty, which gives the same lookup as LoadNeutralImage.
    return LoadLangImage(Picture, Common ? Common->LanguageShortCode() : QString(), FileNamePart, FileExt);
}

bool TCommonUi::LoadNeutralImage(QImage& Picture, const QString& FileNamePart, const QString& FileExt) {
    return LoadLangImage(Picture, QString(), FileNamePart, FileExt);
}

// --- forms

void TCommonUi::PlaceFormOnScreen(QWidget* AForm, int ALeft, int ATop, int DefaultLeft, int DefaultTop) {
    // Only the top-left point is tested: a saved position whose corner lies on no current screen
    // falls back to the default position.
    if (QGuiApplication::screenAt(QPoint(ALeft, ATop))) {
        AForm->move(ALeft, ATop);
    } else {
        AForm->move(DefaultLeft, DefaultTop);
    }
}

TShiftState TCommonUi::KeyboardShiftState() {
    TShiftState state;
    // The keyboard is queried live rather than taken from the last event, and the held mouse
    // buttons are added to the same set.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (keys & Qt::ShiftModifier) {
        state.Include(ssShift);
    }
    if (keys & Qt::ControlModifier) {
        state.Include(ssCtrl);
    }
    if (keys & Qt::AltModifier) {
        state.Include(ssAlt);
    }
    if (buttons & Qt::LeftButton) {
        state.Include(ssLeft);
    }
    if (buttons & Qt::RightButton) {
        state.Include(ssRight);
    }
    if (buttons & Qt::MiddleButton) {
        state.Include(ssMiddle);
    }
    return state;
}

void TCommonUi::SetForegroundWindow(QWidget* hWnd) {
    if (!hWnd) {
        return;
    }
    // Works on the top-level window of whatever widget is passed.
    QWidget* window = hWnd->window();
    if (window->isActiveWindow() && window->isVisible() && !window->isMinimized()) {
        return;
    }
    // A minimized window is restored to normal; any other is shown, then raised and activated.
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

// --- actions

namespace {
// Reaches QObject's protected connection query for any object (the member is named through a
// class derived from QObject, which the language allows).
struct TSignalProbe : QObject {
    static bool IsConnected(const QObject* Object, const QMetaMethod& Signal) {
        return (Object->*(&TSignalProbe::isSignalConnected))(Signal);
    }
};
}  // namespace

// Triggering is allowed only when the action is visible, enabled and something is connected to
// triggered; an action with no handler counts as not executable.
bool TCommonUi::CanExecuteAction(QAction* Action) {
    return Action && Action->isVisible() && Action->isEnabled() &&
           TSignalProbe::IsConnected(Action, QMetaMethod::fromSignal(&QAction::triggered));
}

bool TCommonUi::ExecuteActionIfEnabledAndVisible(QAction* Act, QObject*) {
    if (!CanExecuteAction(Act)) {
        return false;
    }
    Act->trigger();
    return true;
}

bool TCommonUi::ExecuteActionOrBeep(QAction* Act, QObject* Sender) {
    const bool executed = ExecuteActionIfEnabledAndVisible(Act, Sender);
    // The beep needs Common; without it the call still returns false silently.
    if (!executed && Common) {
        Common->WarningBeep(QStringLiteral("ExecuteActionOrBeep"), true);
    }
    return executed;
}

void TCommonUi::InvokeLater(QWidget* Form, QAction* Action) {
    TVclCommon::DoInvokeLater(Form, Action);
}

bool TCommonUi::InvokeLaterOrBeep(QWidget* Form, QAction* Action) {
    // The check is made now, but the action runs later through InvokeLater.
    if (!CanExecuteAction(Action)) {
        return false;
    }
    InvokeLater(Form, Action);
    return true;
}

void TCommonUi::RefreshActionControls(QAction* Action) {
    if (!Action) {
        return;
    }
    // Only associated widgets are repainted; other associated objects are skipped.
    for (QObject* object : Action->associatedObjects()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->update();
        }
    }
}

// --- menus

void TCommonUi::AddMenuItemToParent(QMenu* AParent, QAction* Item, int Idx) {
    if (!AParent || !Item) {
        return;
    }
    const QList<QAction*> items = AParent->actions();
    // A negative or out-of-range Idx appends; e.g. Idx 2 in a three-item menu inserts before the
    // third item, while Idx 3 or -1 appends.
    QAction* before = Idx >= 0 && Idx < items.size() ? items[Idx] : nullptr;
    AParent->insertAction(before, Item);
}

QAction* TCommonUi::CreateMenuItem(QMenu* AParent, const QString& ACaption, int ATag,
                                   const std::function<void()>& AOnClick, int Group, int Idx) {
    auto* item = new QAction(ACaption, AParent);
    // The tag lives in the action's data, where MenuItemTag reads it back.
    item->setData(ATag);
    item->setProperty("GroupIndex", Group);
    if (AOnClick) {
        // The item is the connection context, so the callback stops with the item's destruction.
        QObject::connect(item, &QAction::triggered, item, [AOnClick] { AOnClick(); });
    }
    if (Group != 0) {
        // Radio items of one group in one menu exclude each other.
        const QString groupName = QStringLiteral("MenuGroup%1").arg(Group);
        // There is one action group per group number per menu, found by name among the menu's
        // direct children; a new one is parented to the menu, or to the item itself without a
        // menu.
        QActionGroup* group =
            AParent ? AParent->findChild<QActionGroup*>(groupName, Qt::FindDirectChildrenOnly) : nullptr;
        if (!group) {
            group = new QActionGroup(AParent ? static_cast<QObject*>(AParent) : item);
            group->setObjectName(groupName);
        }
        item->setCheckable(true);
        group->addAction(item);
    }
    AddMenuItemToParent(AParent, item, Idx);
    return item;
}

namespace {
const char* const MenuItemActionProperty = "MenuItemAction";
}  // namespace

QAction* TCommonUi::MenuItemAction(const QAction* Item) {
    // The action is held through a QPointer, so after the action is destroyed this returns nullptr
    // instead of a dangling pointer.
    return Item ? Item->property(MenuItemActionProperty).value<QPointer<QAction>>().data() : nullptr;
}

void TCommonUi::SetMenuItemAction(QAction* Item, QAction* Act) {
    Item->setProperty(MenuItemActionProperty, QVariant::fromValue(QPointer<QAction>(Act)));
}

QAction* TCommonUi::CreateMenuItemFromAction(QMenu* AParent, QAction* Act, bool bRadio) {
    // The item belongs to the menu, or to the action when there is no menu.
    auto* item = new QAction(AParent ? static_cast<QObject*>(AParent) : Act);
    SetMenuItemAction(item, Act);
    QPointer<QAction> action(Act);
    // follow copies text, hints, icon and state from the action; bRadio forces the item checkable
    // even when the action is not.
    auto follow = [item, action, bRadio] {
        if (!action) {
            return;
        }
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        item->setIcon(action->icon());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setCheckable(bRadio || action->isCheckable());
        item->setChecked(action->isChecked());
    };
    // Run once now so the item starts in step; afterwards every changed signal of the action
    // repeats it.
    follow();
    if (Act) {
        QObject::connect(Act, &QAction::changed, item, follow);
        QObject::connect(item, &QAction::triggered, Act, [item, action] {
            // The item is the invoking control while the action runs (VCL's ActionComponent): a
            // handler may read its data, such as the channel of a recorder channel menu.
            action->setProperty("ActionComponent", QVariant::fromValue<QObject*>(item));
            // The handler may delete the action, which is why the QPointer is checked before it is
            // touched again.
            action->trigger();
            if (action) {
                action->setProperty("ActionComponent", QVariant());
                // The click has already flipped the item's own check mark; it is reset to the
                // action's state so the two agree.
                item->setChecked(action->isChecked());
            }
        });
    }
    if (AParent) {
        AddMenuItemToParent(AParent, item, -1);
    }
    return item;
}

QAction* TCommonUi::CreateMenuItemSeparator(QMenu* AParent, int Idx) {
    auto* item = new QAction(QStringLiteral("-"), AParent);
    item->setSeparator(true);
    AddMenuItemToParent(AParent, item, Idx);
    return item;
}

QAction* TCommonUi::CreateMenuItemDoubleSeparator(QMenu* AParent, int Idx) {
    // A double separator is not a Qt separator but a disabled "=" item, recognisable by
    // DoubleSeparatorTag in its data.
    auto* item = new QAction(QStringLiteral("="), AParent);
    item->setEnabled(false);
    item->setData(DoubleSeparatorTag);
    AddMenuItemToParent(AParent, item, Idx);
    return item;
}

void TCommonUi::SetMenuItemChecked(QAction* Item, bool AChecked) {
    // Checking makes the item checkable first, since a non-checkable action ignores setChecked;
    // unchecking leaves checkability as it is.
    if (AChecked) {
        Item->setCheckable(true);
    }
    Item->setChecked(AChecked);
}

bool TCommonUi::GetMenuItemChecked(QAction* Item) {
    return Item->isChecked();
}

void TCommonUi::SetMenuItemCaption(QAction* Item, const QString& S) {
    Item->setText(S);
}

int TCommonUi::MenuItemTag(QAction* Item) {
    // A null item or non-numeric data both give 0.
    return Item ? Item->data().toInt() : 0;
}

void TCommonUi::CheckMenuItemWithTag(QAction* Root, int ATag, bool CheckParent) {
    if (!Root) {
        return;
    }
    // The search is depth-first and only ever checks items, never unchecks them; every item
    // carrying the tag is checked.
    if (MenuItemTag(Root) == ATag) {
        SetMenuItemChecked(Root, true);
    }
    if (QMenu* menu = Root->menu()) {
        for (QAction* item : menu->actions()) {
            CheckMenuItemWithTag(item, ATag, CheckParent);
            // With CheckParent a submenu is checked when any direct item ends up checked,
            // including items checked before this call; through the recursion a match two levels
            // down checks both submenus above it.
            if (CheckParent && item->isChecked()) {
                SetMenuItemChecked(Root, true);
            }
        }
    }
}

void TCommonUi::ForEachMenuItem(QAction* Root, const TMenuItemProcRef& Proc) {
    if (!Root) {
        return;
    }
    // Pre-order: the root first, then each submenu item recursively.
    Proc(Root);
    if (QMenu* menu = Root->menu()) {
        for (QAction* item : menu->actions()) {
            ForEachMenuItem(item, Proc);
        }
    }
}

// Only the direct items of Root's submenu are counted, visible separators included; a null root or
// one without a submenu gives 0.
int TCommonUi::MenuVisibleCount(QAction* Root) {
    int count = 0;
    if (QMenu* menu = Root ? Root->menu() : nullptr) {
        for (QAction* item : menu->actions()) {
            count += item->isVisible() ? 1 : 0;
        }
    }
    return count;
}

// --- control overlays and locks

namespace {

// The suffix is appended to the control's object name, e.g. "btnStart" gets the overlay
// "btnStart_DisabledHintLabel".
const QString OverlaySuffix = QStringLiteral("_DisabledHintLabel");
const QString LockSuffix = QStringLiteral("_DynamicPanelLock");

// An overlay label or a lock cover: it keeps the control it lies on.
class TControlCover : public QLabel {
public:
    // The cover is a child of the control's parent, so the control's geometry can be copied
    // directly and the cover can be raised above it.
    TControlCover(QWidget* Control, const QString& Suffix) : QLabel(Control->parentWidget()), Owner(Control) {
        setObjectName(Control->objectName() + Suffix);
        // A control freed alone takes its cover along: nothing is left lying over its place.
        QObject::connect(Control, &QObject::destroyed, this, [this] { delete this; });
    }
    QWidget* Control() const { return Owner.data(); }

private:
    QPointer<QWidget> Owner;
};

TControlCover* FindCover(QWidget* Control, const QString& Suffix) {
    QWidget* parent = Control->parentWidget();
    if (!parent) {
        return nullptr;
    }
    // The dynamic_cast rejects a plain QLabel that merely happens to have the same name.
    return dynamic_cast<TControlCover*>(
        parent->findChild<QLabel*>(Control->objectName() + Suffix, Qt::FindDirectChildrenOnly));
}

// Recurses through all descendants and sets each one's own enabled state.
void EnableChildControls(QWidget* Parent, bool Enable) {
    for (QWidget* child : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setEnabled(Enable);
        EnableChildControls(child, Enable);
    }
}

}  // namespace

void TCommonUi::EnableControls(QWidget* ParentControl, bool Enable, bool EnableChildren,
                               const QString& DisabledHint) {
    if (!ParentControl) {
        return;
    }
    TControlCover* overlay = FindCover(ParentControl, OverlaySuffix);
    // The control's own state, whatever its parents' (a disabled parent disables it only implicitly).
    if (!ParentControl->testAttribute(Qt::WA_ForceDisabled) == Enable) {
        if (overlay) {
            overlay->setToolTip(DisabledHint);
        }
        return;
    }
    ParentControl->setEnabled(Enable);
    // Disabling without the children gets a transparent cover carrying the hint and a forbidden
    // cursor; a control without a parent gets none.
    if (!EnableChildren && !Enable) {
        if (overlay) {
            overlay->setToolTip(DisabledHint);
        } else if (ParentControl->parentWidget()) {
            overlay = new TControlCover(ParentControl, OverlaySuffix);
            overlay->setAutoFillBackground(false);
            overlay->setGeometry(ParentControl->geometry());
            overlay->setCursor(Qt::ForbiddenCursor);
            overlay->setToolTip(DisabledHint);
            // The cover is shown only when the control itself is not explicitly hidden.
            overlay->setVisible(!ParentControl->isHidden());
            overlay->raise();
            // Listed so ResizeControlOverlays can move it. The guard takes it off the list when it
            // dies, and checks through a QPointer that this object still exists.
            FControlOverlays.append(overlay);
            QPointer<TCommonUi> self(this);
            new TComponentDestroyGuard(overlay, [self](QObject* Sender) {
                if (self) {
                    self->OnDestroyOverlayLabel(Sender);
                }
            });
        }
    } else if (!EnableChildren && Enable) {
        delete overlay;  // its guard takes it off the list
    }
    // Children are switched as well when asked or whenever a hint is given; e.g. disabling with a
    // hint and EnableChildren false both covers the control and disables each descendant.
    if (EnableChildren || !DisabledHint.isEmpty()) {
        EnableChildControls(ParentControl, Enable);
    }
}

void TCommonUi::RefreshDisabledControl(QWidget* ParentControl) {
    if (TControlCover* overlay = ParentControl ? FindCover(ParentControl, OverlaySuffix) : nullptr) {
        overlay->setVisible(!ParentControl->isHidden());
    }
}

void TCommonUi::LockControls(QWidget* ParentControl, bool bLock, const QString& Hint) {
    if (!ParentControl) {
        return;
    }
    TControlCover* cover = FindCover(ParentControl, LockSuffix);
    if (!bLock) {
        // Unlocking deletes the cover, if there is one, and re-enables only the control itself.
        delete cover;
        ParentControl->setEnabled(true);
        return;
    }
    // One lock cover per control; locking again reuses it with the new hint text.
    if (!cover && ParentControl->parentWidget()) {
        cover = new TControlCover(ParentControl, LockSuffix);
        FControlLocks.append(cover);
        QPointer<TCommonUi> self(this);
        new TComponentDestroyGuard(cover, [self](QObject* Sender) {
            if (self) {
                self->OnDestroyLockPanel(Sender);
            }
        });
    }
    if (cover) {
        cover->setAlignment(Qt::AlignCenter);
        cover->setWordWrap(true);
        cover->setGeometry(ParentControl->geometry());
        cover->setText(Hint);
        // The lock cover is opaque yellow, so it hides the control, unlike the transparent
        // overlay.
        cover->setAutoFillBackground(true);
        QPalette palette = cover->palette();
        palette.setColor(QPalette::Window, ColorToQColor(clYellow));
        cover->setPalette(palette);
        cover->setCursor(Qt::ForbiddenCursor);
        cover->setVisible(!ParentControl->isHidden());
        cover->raise();
    }
    // The control is disabled even when no cover could be made because it has no parent.
    ParentControl->setEnabled(false);
}

void TCommonUi::ResizeControlOverlays() {
    for (QLabel* label : std::as_const(FControlOverlays)) {
        // Covers whose control is already gone are skipped.
        if (QWidget* control = static_cast<TControlCover*>(label)->Control()) {
            label->setGeometry(control->geometry());
        }
    }
    ResizeControlLocks();
}

void TCommonUi::ResizeControlLocks() {
    for (QLabel* label : std::as_const(FControlLocks)) {
        if (QWidget* control = static_cast<TControlCover*>(label)->Control()) {
            label->setGeometry(control->geometry());
            // Locks are raised again so they stay above the overlays and any siblings raised
            // since.
            label->raise();
        }
    }
}

void TCommonUi::OnDestroyOverlayLabel(QObject* Sender) {
    // The label is being destroyed: only its address is compared.
    if (auto* guard = qobject_cast<TComponentDestroyGuard*>(Sender)) {
        // The guard's owner reference is compared by address with each stored label.
        FControlOverlays.removeIf(
            [guard](QLabel* Label) { return static_cast<QObject*>(Label) == guard->OwnerRef(); });
    }
}

void TCommonUi::OnDestroyLockPanel(QObject* Sender) {
    if (auto* guard = qobject_cast<TComponentDestroyGuard*>(Sender)) {
        FControlLocks.removeIf(
            [guard](QLabel* Label) { return static_cast<QObject*>(Label) == guard->OwnerRef(); });
    }
}

// --- focus and check boxes

QWidget* TCommonUi::FindParentForm(QWidget* AControl) {
    // The search starts at the parent, so the control itself is never returned; nullptr when no
    // ancestor is a window.
    for (QWidget* parent = AControl ? AControl->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (parent->isWindow()) {
            return parent;
        }
    }
    return nullptr;
}

bool TCommonUi::CanFocusControl(QWidget* Control) {
    if (!Control) {
        return false;
    }
    for (QWidget* widget = Control; widget; widget = widget->parentWidget()) {
        // Any explicitly hidden or disabled widget from the control up to the top blocks the
        // focus.
        if (widget->isHidden() || !widget->isEnabled()) {
            return false;
        }
    }
    return true;
}

void TCommonUi::SetFocusControl(QWidget* Control) {
    if (CanFocusControl(Control)) {
        Control->setFocus();
    }
}

void TCommonUi::SafeSetChecked(QCheckBox* Control, bool Checked) {
    // Signals are blocked so toggled and state-change handlers do not run for this programmatic
    // change.
    const QSignalBlocker blocker(Control);
    Control->setChecked(Checked);
}

// --- layout

void TCommonUi::CenterControlInParent(QWidget* AControl, bool FitToSquare) {
    QWidget* parent = AControl->parentWidget();
    if (!parent) {
        return;
    }
    if (FitToSquare) {
        // e.g. a 300x200 parent makes the control 200x200, which the next line moves to (50, 0).
        const int side = std::min(parent->width(), parent->height());
        AControl->resize(side, side);
    }
    AControl->move((parent->width() - AControl->width()) / 2, (parent->height() - AControl->height()) / 2);
}

void TCommonUi::CenterControlsHorizInParent(QWidget* AParent, std::initializer_list<QWidget*> Controls) {
    int left = AParent->width();
    int right = 0;
    for (QWidget* control : Controls) {
        left = std::min(left, control->x());
        right = std::max(right, control->x() + control->width());
    }
    // e.g. parent width 400 and controls spanning x=10..110: shift = 200 - 10 - 50 = 140, so the
    // group moves to 150..250, centred.
    const int shift = AParent->width() / 2 - left - (right - left) / 2;
    for (QWidget* control : Controls) {
        control->move(control->x() + shift, control->y());
    }
}

void TCommonUi::AlignToRightOf(QWidget* Ref, QWidget* Control) {
    // Ref's x offsets are summed up through its ancestors until the one whose parent is Control's
    // parent. e.g. Ref at x 20 in a panel at x 100, Ref width 80 and Control width 50 give left
    // 120, so Control moves to x 150 and its right edge meets Ref's at 200.
    int left = Ref->x();
    for (QWidget* c = Ref->parentWidget(); c; c = c->parentWidget()) {
        left += c->x();
        if (!c->parentWidget() || c->parentWidget() == Control->parentWidget()) {
            break;
        }
    }
    Control->move(left + Ref->width() - Control->width(), Control->y());
}

namespace {
// Widget classes Qt gives no invokable constructor; the program's own widgets may declare one.
QWidget* NewWidgetOfClass(const QMetaObject* Class, QWidget* Parent) {
    if (Class->constructorCount() > 0) {
        // Only a constructor declared invokable with one QWidget* argument can be used; an object
        // that turns out not to be a widget is deleted.
        if (QObject* object = Class->newInstance(Q_ARG(QWidget*, Parent))) {
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                return widget;
            }
            delete object;
        }
    }
    using TFactory = QWidget* (*)(QWidget*);
    // The fallback table is keyed by the exact class name; a class found neither here nor through
    // an invokable constructor gives nullptr.
    static const std::map<QString, TFactory> factories = {
        {QStringLiteral("QWidget"), [](QWidget* p) -> QWidget* { return new QWidget(p); }},
        {QStringLiteral("QFrame"), [](QWidget* p) -> QWidget* { return new QFrame(p); }},
        {QStringLiteral("QLabel"), [](QWidget* p) -> QWidget* { return new QLabel(p); }},
        {QStringLiteral("QPushButton"), [](QWidget* p) -> QWidget* { return new QPushButton(p); }},
        {QStringLiteral("QToolButton"), [](QWidget* p) -> QWidget* { return new QToolButton(p); }},
        {QStringLiteral("QCheckBox"), [](QWidget* p) -> QWidget* { return new QCheckBox(p); }},
        {QStringLiteral("QRadioButton"), [](QWidget* p) -> QWidget* { return new QRadioButton(p); }},
        {QStringLiteral("QLineEdit"), [](QWidget* p) -> QWidget* { return new QLineEdit(p); }},
        {QStringLiteral("QComboBox"), [](QWidget* p) -> QWidget* { return new QComboBox(p); }},
        {QStringLiteral("QSpinBox"), [](QWidget* p) -> QWidget* { return new QSpinBox(p); }},
        {QStringLiteral("QDoubleSpinBox"), [](QWidget* p) -> QWidget* { return new QDoubleSpinBox(p); }},
        {QStringLiteral("QGroupBox"), [](QWidget* p) -> QWidget* { return new QGroupBox(p); }},
        {QStringLiteral("QProgressBar"), [](QWidget* p) -> QWidget* { return new QProgressBar(p); }},
        {QStringLiteral("QSlider"), [](QWidget* p) -> QWidget* { return new QSlider(p); }},
        {QStringLiteral("QTextEdit"), [](QWidget* p) -> QWidget* { return new QTextEdit(p); }},
        {QStringLiteral("QPlainTextEdit"), [](QWidget* p) -> QWidget* { return new QPlainTextEdit(p); }},
    };
    const auto it = factories.find(QString::fromLatin1(Class->className()));
    return it == factories.end() ? nullptr : it->second(Parent);
}

// Pictures the template does not have: writing an empty one would clear what goes with it (a
// label's empty pixmap takes its text away).
QStringList EmptyPictureProperties(QWidget* ATemplate) {
    QStringList names;
    const QMetaObject* meta = ATemplate->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Every property of the template is read, and only pixmap, icon and image values that are
        // null are collected.
        const QVariant value = property.read(ATemplate);
        const int type = value.metaType().id();
        const bool empty = (type == QMetaType::QPixmap && value.value<QPixmap>().isNull()) ||
                           (type == QMetaType::QIcon && value.value<QIcon>().isNull()) ||
                           (type == QMetaType::QImage && value.value<QImage>().isNull());
        if (empty) {
            names << QString::fromLatin1(property.name());
        }
    }
    return names;
}

}  // namespace

QWidget* TCommonUi::CopyControls(QWidget* ATemplate, QObject* AOwner, QWidget* AParent,
                                 const TChildControlNameFunc& ChildControlName) {
    // The parent owns the copy; without one the owner does.
    QWidget* copy = NewWidgetOfClass(ATemplate->metaObject(), AParent);
    if (!copy) {
        // A class that cannot be created stops the whole copy with an exception.
        throw EProgrammingError(QStringLiteral("Cannot create a control of class %s"),
                                {QString::fromLatin1(ATemplate->metaObject()->className())});
    }
    // With a parent, Qt's parent ownership frees the copy; with only an owner, the copy is deleted
    // when the owner is destroyed.
    if (!AParent && AOwner) {
        QObject::connect(AOwner, &QObject::destroyed, copy, [copy] { delete copy; });
    }
    // The names of the template's empty pictures are handed to CopyPublishedProperties along with
    // the template and the copy.
    CopyPublishedProperties(ATemplate, copy, EmptyPictureProperties(ATemplate));
    if (ChildControlName) {
        copy->setObjectName(ChildControlName(ATemplate));
    }
    for (QWidget* child : ATemplate->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Parts a Qt control builds for itself ("qt_..."), windows and covers are not copied.
        if (child->objectName().startsWith(QLatin1String("qt_")) || child->isWindow() ||
            dynamic_cast<TControlCover*>(child)) {
            continue;
        }
        // Each child is copied under the new copy, which keeps the tree's shape.
        CopyControls(child, AOwner, copy, ChildControlName);
    }
    return copy;
}

void TCommonUi::CreateAllChildControls(QWidget* AForm) {
    if (!AForm) {
        return;
    }
    // The form and every descendant are polished; an exception from one control is swallowed.
    AForm->ensurePolished();
    for (QWidget* widget : AForm->findChildren<QWidget*>()) {
        try {
            widget->ensurePolished();
        } catch (...) {
            // One control that fails does not stop the others.
        }
    }
}

void TCommonUi::ChangeViewFormToShow(QWidget* _destination, QWidget* _source) {
    if (Common && _source) {
        // The source is translated while still in its own window, before it moves under the
        // destination.
        Common->Translate(_source->window());
    }
    ChangeControlParent(_destination, _source);
}

void TCommonUi::ChangeControlParent(QWidget* _destination, QWidget* _source) {
    // setParent hides the widget, so the earlier visibility is restored afterwards.
    const bool hidden = _source->isHidden();
    _source->setParent(_destination);  // hides it
    if (!hidden) {
        _source->show();
    }
    _source->raise();
}

// Does nothing; the control is ignored.
void TCommonUi::CheckControlsColors(QWidget*) {}

// --- combo boxes

namespace {

// Refills the list without the change handler; nothing selected afterwards.
void Refill(QComboBox* ACombo, const QStringList& Items) {
    // Blocking the signals keeps index-change handlers from running during the refill; the final
    // index -1 leaves the choice to the caller.
    const QSignalBlocker blocker(ACombo);
    ACombo->setUpdatesEnabled(false);
    ACombo->clear();
    ACombo->addItems(Items);
    ACombo->setCurrentIndex(-1);
    ACombo->setUpdatesEnabled(true);
}

// Format with one number argument, its decimal point in the interface language's notation (the
// program's Format always writes "."). Literal text around the specifiers is kept as it is.
QString FormatNumber(const QString& Fmt, double X) {
    const QChar separator = ProcessFormatSettings().DecimalSeparator;
    QString result;
    qsizetype i = 0;
    while (i < Fmt.size()) {
        if (Fmt[i] != QLatin1Char('%')) {
            result += Fmt[i++];
            continue;
        }
        if (i + 1 < Fmt.size() && Fmt[i + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i += 2;
            continue;
        }
        // A specifier runs from '%' up to and including the first letter. e.g. "%.1f V" with 2.5
        // and separator ',': the spec is "%.1f", giving "2.5", then "2,5", and " V" is copied to
        // give "2,5 V".
        qsizetype end = i + 1;
        while (end < Fmt.size() && !Fmt[end].isLetter()) {
            ++end;
        }
        QString number = Format(Fmt.mid(i, end - i + 1), {X});
        number.replace(QLatin1Char('.'), separator);
        result += number;
        i = end + 1;
    }
    return result;
}

template <class T>
void FillNumbers(QComboBox* ACombo, const std::vector<T>& Values, double AFactor,
                 const QString& ADisplayFormat, const QString& ARoundedDispFormat, T ADisabledItem,
                 const QString& ADisabledItemString) {
    QStringList items;
    for (std::size_t i = 0; i < Values.size(); ++i) {
        // Only the first entry can stand for the disabled item; a matching value later in the list
        // is formatted as a number.
        if (i == 0 && Values[0] == ADisabledItem) {
            items << ADisabledItemString;
            continue;
        }
        // Whole results take the rounded format. e.g. factor 0.5 with "%.1f" and "%.0f": value 4
        // gives 2 and "2", while 5 gives 2.5 and "2.5" in local notation.
        const double x = AFactor * Values[i];
        items << FormatNumber(x == std::trunc(x) ? ARoundedDispFormat : ADisplayFormat, x);
    }
    Refill(ACombo, items);
}

}  // namespace

void TCommonUi::FillCombo(QComboBox* ACombo, const QStringList& Strings, bool bTranslate) {
    QStringList items;
    for (const QString& s : Strings) {
        items << (bTranslate ? Translate(s) : s);
    }
    Refill(ACombo, items);
}

void TCommonUi::FillCombo(QComboBox* ACombo, const std::vector<int>& Ints, int ADisabledItem,
                          const QString& ADisabledItemString) {
    QStringList items;
    for (std::size_t i = 0; i < Ints.size(); ++i) {
        // Plain integers are printed with %d, with no factor or local separator.
        items << (i == 0 && Ints[0] == ADisabledItem ? ADisabledItemString
                                                     : Format(QStringLiteral("%d"), {Ints[i]}));
    }
    Refill(ACombo, items);
}

void TCommonUi::FillComboR(QComboBox* ACombo, const std::vector<int>& Ints, double AFactor,
                           const QString& ADisplayFormat, const QString& ARoundedDispFormat,
                           int ADisabledItem, const QString& ADisabledItemString) {
    FillNumbers(ACombo, Ints, AFactor, ADisplayFormat, ARoundedDispFormat, ADisabledItem,
                ADisabledItemString);
}

void TCommonUi::FillCombo(QComboBox* ACombo, const std::vector<int>& Ints, double AFactor,
                          const QString& ADisplayFormat, int ADisabledItem,
                          const QString& ADisabledItemString) {
    // The default rounded format "%.0f" shows whole values without decimals.
    FillComboR(ACombo, Ints, AFactor, ADisplayFormat, QStringLiteral("%.0f"), ADisabledItem,
               ADisabledItemString);
}

void TCommonUi::FillComboR(QComboBox* ACombo, const std::vector<double>& Doubles,
                           const QString& ADisplayFormat, const QString& ARoundedDispFormat,
                           double ADisabledItem, const QString& ADisabledItemString) {
    FillNumbers(ACombo, Doubles, 1.0, ADisplayFormat, ARoundedDispFormat, ADisabledItem, ADisabledItemString);
}

void TCommonUi::FillCombo(QComboBox* ACombo, const std::vector<double>& Doubles,
                          const QString& ADisplayFormat, double ADisabledItem,
                          const QString& ADisabledItemString) {
    FillComboR(ACombo, Doubles, ADisplayFormat, QStringLiteral("%.0f"), ADisabledItem, ADisabledItemString);
}
