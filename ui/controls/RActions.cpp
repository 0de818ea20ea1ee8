/*
 * Adds a Delphi-like action model on top of QAction. A trigger undoes Qt's own toggle and runs
 * Execute. Each QAction change goes through Changed, which applies the radio-group rule and emits
 * PropertiesChanged while FBefore still holds the values from before the change. A synchronised
 * action listens to its linked action's PropertiesChanged, ActionChanged and ShortCutChanged
 * signals and copies only the properties whose flags are set. THiddenActionShortCuts filters key
 * presses for the whole application so that hidden actions in a list still answer their keys.
 */
#include "RActions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// --- TAction

TAction::TAction(QObject* AOwner) : QAction(AOwner) {
    // FBefore starts as the constructed state, so the first change is compared against the initial
    // values.
    FBefore = Current();
    connect(this, &QAction::changed, this, &TAction::Changed);
    connect(this, &QAction::triggered, this, [this](bool) {
        // Qt toggles a checkable action before it reports the trigger; the action list's rules
        // decide instead.
        if (isCheckable()) {
            // For a checkable action without AutoCheck, the net effect of a trigger is no change
            // to Checked.
            setChecked(!isChecked());
        }
        Execute();
    });
}

TAction::TState TAction::Current() const {
    return {isChecked(), isEnabled(), text(), FImageIndex, toolTip(), isVisible(), OnExecuteCode()};
}

void TAction::Changed() {
    const TState before = FBefore;
    // FBefore is moved forward before the group is handled, so a Changed call that re-enters
    // through a sibling sees the current state.
    FBefore = Current();
    // The group rule acts only on a transition to checked. Example: A and B in group 3 with B
    // checked; checking A makes before.Checked false and isChecked true, so B is unchecked. An
    // unchecked sibling is skipped, and each sibling's own Changed does nothing further.
    if (FGroupIndex != 0 && isChecked() && !before.Checked && parent()) {
        for (QObject* object : parent()->children()) {
            auto* other = qobject_cast<TAction*>(object);
            if (other && other != this && other->FGroupIndex == FGroupIndex && other->isChecked()) {
                other->SetChecked(false);
            }
        }
    }
    // The links compare with the values before the change.
    const TState after = FBefore;
    FBefore = before;
    emit PropertiesChanged(this);
    // After the emit, FBefore holds the current values again, so the next change is compared
    // against this state.
    FBefore = after;
}

void TAction::SetChecked(bool Value) {
    // Qt ignores setChecked on an action that is not checkable, so checking one first makes it
    // checkable. Unchecking never changes the checkable flag.
    if (Value && !isCheckable()) {
        setCheckable(true);
    }
    setChecked(Value);
}

void TAction::SetImageIndex(int Value) {
    if (Value != FImageIndex) {
        FImageIndex = Value;
        ApplyImage();
        // The image index is not a QAction property, so Changed is called here explicitly, after
        // the index is stored, so that Current records it.
        Changed();
    }
}

void TAction::SetImages(TImageList* Value) {
    if (Value == FImages) {
        return;
    }
    // The connection to the previous list is dropped first, so only the current list's changes
    // re-fetch the icon.
    disconnect(FImagesChanged);
    FImages = Value;
    if (Value) {
        FImagesChanged = connect(Value, &TImageList::Changed, this, &TAction::ApplyImage);
    }
    ApplyImage();
}

void TAction::ApplyImage() {
    // setIcon reports the change to the controls that show the action.
    setIcon(FImages ? FImages->Icon(FImageIndex) : QIcon());
}

void TAction::SetShortCut(int Value) {
    if (Value == FShortCut) {
        return;
    }
    FShortCut = Value;
    ApplyKeySequences();
    // Only the primary short-cut emits this signal, because it is the only key a synchronised
    // action compares with its link. Secondary keys emit nothing.
    emit ShortCutChanged();
}

void TAction::AddSecondaryShortCut(int Value) {
    if (Value != 0 && !FSecondaryShortCuts.contains(Value)) {
        FSecondaryShortCuts << Value;
        ApplyKeySequences();
    }
}

void TAction::ApplyKeySequences() {
    QList<QKeySequence> keys;
    const auto* synchronised = qobject_cast<const TBaseSynchronisedAction*>(this);
    const TAction* linked = synchronised ? synchronised->LinkedAction() : nullptr;
    // A synchronised action whose primary key equals its link's drops that key. Example: both are
    // set to Ctrl+S (0x4000 | 'S' = 0x4053), so only the linked action registers it. Secondary
    // keys are always registered.
    if (FShortCut != 0 && !(linked && linked->ShortCut() == FShortCut)) {
        keys << ShortCutToKeySequence(FShortCut);
    }
    for (int key : FSecondaryShortCuts) {
        keys << ShortCutToKeySequence(key);
    }
    // setShortcuts replaces the whole list, so every call rebuilds it from FShortCut and the
    // secondary keys.
    setShortcuts(keys);
}

void TAction::SetOnExecute(const TExecuteEvent& Value, const void* Code) {
    FOnExecute = Value;
    // Without an explicit Code, the action's own address identifies a non-empty handler. Two
    // actions given the same std::function without Code therefore compare as different handlers.
    // Changed is called so links see the new handler in TState.
    FOnExecuteCode = Code ? Code : (Value ? static_cast<const void*>(this) : nullptr);
    Changed();
}

bool TAction::Execute() {
    // AutoCheck toggles the state, except that a checked action with a nonzero group stays
    // checked. Example: a checked group-2 action stays checked when triggered; an unchecked one
    // becomes checked and its siblings are unchecked through Changed.
    if (FAutoCheck && !(isChecked() && FGroupIndex != 0)) {
        SetChecked(!isChecked());
    }
    if (!FOnExecute) {
        // Auto-check has already happened even when false is returned for a missing handler.
        return false;
    }
    FOnExecute(this);
    return true;
}

QKeySequence ShortCutToKeySequence(int ShortCut) {
    if (ShortCut == 0) {
        return {};
    }
    // The low byte is the virtual key; the modifier bits are read from the upper bits further
    // down.
    const int vk = ShortCut & 0xFF;
    int key = 0;
    if (vk >= 0x70 && vk <= 0x87) {
        // Virtual keys 0x70 to 0x87 map in order to F1 to F24. Example: 0x72 gives F3.
        key = Qt::Key_F1 + (vk - 0x70);
    } else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        // Digits and capital letters have the same values as Qt's Key_0 to Key_9 and Key_A to
        // Key_Z, so they pass through unchanged.
        key = vk;
    } else {
        switch (vk) {
            case 0x08:
                key = Qt::Key_Backspace;
                break;
            case 0x09:
                key = Qt::Key_Tab;
                break;
            case 0x0D:
                key = Qt::Key_Return;
                break;
            case 0x1B:
                key = Qt::Key_Escape;
                break;
            case 0x20:
                key = Qt::Key_Space;
                break;
            case 0x21:
                key = Qt::Key_PageUp;
                break;
            case 0x22:
                key = Qt::Key_PageDown;
                break;
            case 0x23:
                key = Qt::Key_End;
                break;
            case 0x24:
                key = Qt::Key_Home;
                break;
            case 0x25:
                key = Qt::Key_Left;
                break;
            case 0x26:
                key = Qt::Key_Up;
                break;
            case 0x27:
                key = Qt::Key_Right;
                break;
            case 0x28:
                key = Qt::Key_Down;
                break;
            case 0x2D:
                key = Qt::Key_Insert;
                break;
            case 0x2E:
                key = Qt::Key_Delete;
                break;
            case 0xC0:
                key = Qt::Key_QuoteLeft;
                break;
            default:
                // A virtual key not listed here gives an empty sequence, even when modifiers are
                // set.
                return {};
        }
    }
    Qt::KeyboardModifiers modifiers;
    // Example: 0x6053 has Shift (0x2000) and Ctrl (0x4000) set on 'S', giving Ctrl+Shift+S.
    if (ShortCut & 0x2000) {
        modifiers |= Qt::ShiftModifier;
    }
    if (ShortCut & 0x4000) {
        modifiers |= Qt::ControlModifier;
    }
    if (ShortCut & 0x8000) {
        modifiers |= Qt::AltModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

// --- TBaseSynchronisedAction

TBaseSynchronisedAction::TBaseSynchronisedAction(QObject* AOwner) : TAction(AOwner) {}

TBaseSynchronisedAction::~TBaseSynchronisedAction() {
    // Unlinking drops the three connections to the linked action and rebuilds this action's key
    // list.
    SetLinkedAction(nullptr);
}

void TBaseSynchronisedAction::SetLinkedAction(TAction* Value, bool Loading) {
    // The previous link's connections go first, so its signals no longer reach this action after a
    // relink or unlink.
    disconnect(FPropertiesConnection);
    disconnect(FChangeConnection);
    disconnect(FShortCutConnection);
    FLinked = Value;
    // Whether this action answers its own key depends on the link's key.
    ApplyKeySequences();
    if (!Value) {
        return;
    }
    FShortCutConnection = connect(Value, &TAction::ShortCutChanged, this, [this] { ApplyKeySequences(); });
    FPropertiesConnection =
        connect(Value, &TAction::PropertiesChanged, this, &TBaseSynchronisedAction::LinkedPropertiesChanged);
    // Value is captured and compared with FLinked, so a signal from a no-longer-linked action
    // copies nothing. ActionChanged copies every flagged property and keeps no own values.
    FChangeConnection = connect(Value, &TAction::ActionChanged, this, [this, Value] {
        if (FLinked == Value) {
            CopyFrom(Value, false);
        }
    });
    // The initial copy runs after the connections exist. With Loading set, own values that differ
    // from the defaults are kept.
    CopyFrom(Value, Loading);
}

void TBaseSynchronisedAction::SetFlag(bool& Flag, bool Value) {
    Flag = Value;
    // Turning a flag on copies every flagged property from the link at once, not only the one just
    // enabled. Turning a flag off leaves the current value in place.
    if (Value && FLinked) {
        CopyFrom(FLinked, false);
    }
}

void TBaseSynchronisedAction::CopyFrom(TAction* A, bool KeepOwnValues) {
    if (!A) {
        return;
    }
    // With KeepOwnValues set, a property is copied only while it still holds its default:
    // unchecked, enabled, empty caption, image -1, empty hint, visible, or no handler. Example: an
    // own caption "Save" survives loading.
    if (FSynchroniseChecked && (!KeepOwnValues || !isChecked())) {
        SetChecked(A->isChecked());
    }
    if (FSynchroniseEnabled && (!KeepOwnValues || isEnabled())) {
        setEnabled(A->isEnabled());
    }
    if (FSynchroniseCaption && (!KeepOwnValues || text().isEmpty())) {
        setText(A->text());
    }
    if (FSynchroniseImageIndex && (!KeepOwnValues || ImageIndex() == -1)) {
        SetImageIndex(A->ImageIndex());
    }
    if (FSynchroniseHint && (!KeepOwnValues || toolTip().isEmpty())) {
        setToolTip(A->toolTip());
    }
    if (FSynchroniseVisible && (!KeepOwnValues || isVisible())) {
        setVisible(A->isVisible());
    }
    if (FSynchroniseOnExecute && (!KeepOwnValues || !OnExecute())) {
        SetOnExecute(A->OnExecute(), A->OnExecuteCode());
    }
}

void TBaseSynchronisedAction::LinkedPropertiesChanged(TAction* Sender) {
    // A signal from an action that is no longer the link is ignored.
    if (Sender != FLinked) {
        return;
    }
    // Sender->FBefore holds its values before the change; a property is passed on only where this
    // action showed the same value then.
    const TState before = Sender->FBefore;
    const TState own = Current();
    // Example: the linked caption changes from "Open" to "Open file". This action takes the new
    // text if its caption was "Open", and keeps it if its caption was "Load".
    if (FSynchroniseCaption && before.Caption == own.Caption) {
        setText(Sender->text());
    }
    if (FSynchroniseChecked && before.Checked == own.Checked) {
        SetChecked(Sender->isChecked());
    }
    if (FSynchroniseEnabled && before.Enabled == own.Enabled) {
        setEnabled(Sender->isEnabled());
    }
    if (FSynchroniseHint && before.Hint == own.Hint) {
        setToolTip(Sender->toolTip());
    }
    if (FSynchroniseImageIndex && before.ImageIndex == own.ImageIndex) {
        SetImageIndex(Sender->ImageIndex());
    }
    if (FSynchroniseVisible && before.Visible == own.Visible) {
        setVisible(Sender->isVisible());
    }
    // The extra check skips setting a handler this action already has, which would otherwise call
    // Changed again for nothing.
    if (FSynchroniseOnExecute && before.OnExecute == own.OnExecute &&
        own.OnExecute != Sender->OnExecuteCode()) {
        SetOnExecute(Sender->OnExecute(), Sender->OnExecuteCode());
    }
}

bool TBaseSynchronisedAction::Execute() {
    // The linked action is toggled first, so its radio group and its links update before this
    // action's own auto-check and handler run.
    if (FLinked && FLinked->AutoCheck()) {
        FLinked->SetChecked(!FLinked->isChecked());
    }
    return TAction::Execute();
}

// --- TTwoStateAction

TTwoStateAction::TTwoStateAction(QObject* AOwner) : TBaseSynchronisedAction(AOwner) {
    // Connected after TAction's own connection to changed, so Changed runs before the state texts
    // are reapplied.
    connect(this, &QAction::changed, this, &TTwoStateAction::ApplyStateProperties);
}

void TTwoStateAction::SetImageIndexUnchecked(int Value) {
    FImageIndexUnchecked = Value;
    // A value for the state the action is not in is only stored; it is applied at the next change
    // of Checked.
    if (!isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::SetImageIndexChecked(int Value) {
    FImageIndexChecked = Value;
    if (isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::SetCaptionUnchecked(const QString& Value) {
    FCaptionUnchecked = Value;
    if (!isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::SetCaptionChecked(const QString& Value) {
    FCaptionChecked = Value;
    if (isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::SetHintUnchecked(const QString& Value) {
    FHintUnchecked = Value;
    if (!isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::SetHintChecked(const QString& Value) {
    FHintChecked = Value;
    if (isChecked()) {
        ApplyStateProperties();
    }
}

void TTwoStateAction::ApplyStateProperties() {
    if (FApplying) {
        return;  // setting the state's texts reports a change again
    }
    FApplying = true;
    const bool checked = isChecked();
    // A mirrored property comes from the linked action, so only unmirrored ones take the state
    // value. All mirroring flags start true, so nothing is applied until one is turned off.
    if (!SynchroniseCaption()) {
        setText(checked ? FCaptionChecked : FCaptionUnchecked);
    }
    if (!SynchroniseImageIndex()) {
        SetImageIndex(checked ? FImageIndexChecked : FImageIndexUnchecked);
    }
    if (!SynchroniseHint()) {
        setToolTip(checked ? FHintChecked : FHintUnchecked);
    }
    FApplying = false;
}

// --- THiddenActionShortCuts

THiddenActionShortCuts::THiddenActionShortCuts(QWidget* Window, QObject* ActionList)
    : QObject(Window), FWindow(Window), FActionList(ActionList) {
    // The filter is installed on the application, so it sees events sent to every object,
    // including widgets in other windows. Those are rejected below.
    qApp->installEventFilter(this);
}

bool THiddenActionShortCuts::eventFilter(QObject* Watched, QEvent* Event) {
    // Only key presses are handled, and only while both the window and the list still exist and
    // the window is active.
    if (Event->type() != QEvent::KeyPress || !FWindow || !FActionList ||
        QApplication::activeWindow() != FWindow) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(Watched);
    // An unhandled key press travels up to the parents and passes here again: only its first
    // receiver counts.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.data();
    // The event is handled only at its first receiver: the focus widget, or the window when
    // nothing has focus, and it must belong to this window.
    if (!target || target != first || target->window() != FWindow) {
        return false;
    }
    return RunHiddenAction(target, static_cast<QKeyEvent*>(Event));
}

bool THiddenActionShortCuts::RunHiddenAction(QWidget* Target, QKeyEvent* Key) {
    int key = Key->key();
    if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;  // one virtual key for both Enter keys
    }
    // Keypad and other flags are masked out, so Ctrl with keypad 5 matches a short-cut for Ctrl+5.
    const Qt::KeyboardModifiers modifiers =
        Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
    QList<TAction*> candidates;
    // Only direct children are searched, in child order, which decides which action runs first
    // when several share a key.
    for (TAction* action : FActionList->findChildren<TAction*>(Qt::FindDirectChildrenOnly)) {
        // Visible actions are left to Qt's short-cut handling, and only hidden ones holding the
        // pressed sequence become candidates.
        if (!action->isVisible() && action->shortcuts().contains(pressed)) {
            candidates << action;
        }
    }
    if (candidates.isEmpty()) {
        return false;
    }
    // Asked as Qt asks before a short-cut: does the focused control want the key itself?
    QKeyEvent probe(QEvent::ShortcutOverride, Key->key(), Key->modifiers(), Key->nativeScanCode(),
                    Key->nativeVirtualKey(), Key->nativeModifiers(), Key->text(), Key->isAutoRepeat(),
                    Key->count());
    // The probe starts ignored, so it reads as accepted only if the focused control accepts it.
    probe.ignore();
    QCoreApplication::sendEvent(Target, &probe);
    if (probe.isAccepted()) {
        // The key then goes on to the control as a normal key press.
        return false;
    }
    for (TAction* action : candidates) {
        // Qt keeps the Enabled set on a hidden action and triggers it only when that is true;
        // whether it ran tells whether the key was used.
        bool ran = false;
        const QMetaObject::Connection watch =
            connect(action, &QAction::triggered, this, [&ran] { ran = true; });
        action->trigger();
        disconnect(watch);
        if (ran) {
            // Returning true from the filter stops the key press from going any further.
            return true;
        }
    }
    return false;
}
