#pragma once
// The main window's actions. TAction adds to QAction what the program's action list relies on:
// a category, an image index, a radio group number (checking an action unchecks the others of its
// list with the same number), auto-check, an OnExecute handler and the numeric short-cut (virtual
// key with Shift 0x2000, Ctrl 0x4000, Alt 0x8000), turned into a key sequence by
// ShortCutToKeySequence only. Triggering the action runs Execute.
//
// TSynchronisedAction mirrors chosen properties of another action (checked, enabled, caption,
// image, hint, visible, handler); TTwoStateAction shows its own caption, image and hint for the
// checked and the unchecked state and can mirror another action at the same time. A mirrored
// property follows the linked action when both had the same value before the change. Main thread
// only.

#include "ImageList.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

class TAction : public QAction {
    Q_OBJECT
    // The hint is the action's own text: it is translated like its caption, though it may read
    // the same as the caption (the tool tip Qt would derive from it, which follows the caption).
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    using TExecuteEvent = std::function<void(QObject* Sender)>;

    explicit TAction(QObject* AOwner = nullptr);

    QString Category() const { return FCategory; }
    void SetCategory(const QString& Value) { FCategory = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The list's pictures: the action shows the picture of its image index (none without a list).
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    // Checked, with the radio group's rule: checking unchecks the others of the group.
    void SetChecked(bool Value);
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int Value);
    // Further keys that run the action; one already present is not added again.
    const QList<int>& SecondaryShortCuts() const { return FSecondaryShortCuts; }
    void AddSecondaryShortCut(int Value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Value) { setToolTip(Value); }
    const TExecuteEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(const TExecuteEvent& Value, const void* Code = nullptr);
    // Identifies the handler (for the comparison of two handlers); nullptr without one.
    const void* OnExecuteCode() const { return FOnExecute ? FOnExecuteCode : nullptr; }
    // Runs the action as a click does: auto-check (a checked action of a group stays checked),
    // then the handler. False when it has no handler.
    virtual bool Execute();
    // Tells the links that the action changed as a whole.
    void Change() { emit ActionChanged(); }

signals:
    // After a property change, with the values before it.
    void PropertiesChanged(TAction* Sender);
    void ActionChanged();
    // The numeric short-cut changed (a synchronised action then decides again whether it answers
    // its own key).
    void ShortCutChanged();

protected:
    friend class TBaseSynchronisedAction;
    // The values before the last change (what a link compares with).
    struct TState {
        bool Checked = false;
        bool Enabled = true;
        QString Caption;
        int ImageIndex = -1;
        QString Hint;
        bool Visible = true;
        const void* OnExecute = nullptr;
    };
    TState Current() const;
    TState FBefore;
    void Changed();

private:
    QString FCategory;
    int FImageIndex = -1;
    int FGroupIndex = 0;
    bool FAutoCheck = false;
    // The key sequences of the short-cuts. A synchronised action whose short-cut is its linked
    // action's registers none: the linked action answers the key, and two actions on one key are
    // ambiguous to Qt, which then runs neither.
    void ApplyKeySequences();
    void ApplyImage();

    QPointer<TImageList> FImages;
    QMetaObject::Connection FImagesChanged;
    int FShortCut = 0;
    QList<int> FSecondaryShortCuts;
    TExecuteEvent FOnExecute;
    const void* FOnExecuteCode = nullptr;
    bool FInChecked = false;
};

// Key sequence of a numeric short-cut (0: none).
QKeySequence ShortCutToKeySequence(int ShortCut);

class TBaseSynchronisedAction : public TAction {
    Q_OBJECT
public:
    explicit TBaseSynchronisedAction(QObject* AOwner = nullptr);
    ~TBaseSynchronisedAction() override;

    TAction* LinkedAction() const { return FLinked; }
    // Links to Value and copies the mirrored properties at once (keeping own values that differ
    // from the defaults when Loading); nullptr unlinks.
    void SetLinkedAction(TAction* Value, bool Loading = false);

    bool SynchroniseChecked() const { return FSynchroniseChecked; }
    bool SynchroniseEnabled() const { return FSynchroniseEnabled; }
    bool SynchroniseCaption() const { return FSynchroniseCaption; }
    bool SynchroniseImageIndex() const { return FSynchroniseImageIndex; }
    bool SynchroniseHint() const { return FSynchroniseHint; }
    bool SynchroniseVisible() const { return FSynchroniseVisible; }
    bool SynchroniseOnExecute() const { return FSynchroniseOnExecute; }
    void SetSynchroniseChecked(bool Value) { SetFlag(FSynchroniseChecked, Value); }
    void SetSynchroniseEnabled(bool Value) { SetFlag(FSynchroniseEnabled, Value); }
    void SetSynchroniseCaption(bool Value) { SetFlag(FSynchroniseCaption, Value); }
    void SetSynchroniseImageIndex(bool Value) { SetFlag(FSynchroniseImageIndex, Value); }
    void SetSynchroniseHint(bool Value) { SetFlag(FSynchroniseHint, Value); }
    void SetSynchroniseVisible(bool Value) { SetFlag(FSynchroniseVisible, Value); }
    void SetSynchroniseOnExecute(bool Value) { SetFlag(FSynchroniseOnExecute, Value); }

    // Toggles an auto-check linked action first, then executes as any action.
    bool Execute() override;

protected:
    void CopyFrom(TAction* A, bool KeepOwnValues);

private:
    void SetFlag(bool& Flag, bool Value);
    // A property of the linked action changed: passed on where both agreed before.
    void LinkedPropertiesChanged(TAction* Sender);

    QPointer<TAction> FLinked;
    QMetaObject::Connection FPropertiesConnection;
    QMetaObject::Connection FChangeConnection;
    QMetaObject::Connection FShortCutConnection;
    bool FSynchroniseChecked = true;
    bool FSynchroniseEnabled = true;
    bool FSynchroniseCaption = true;
    bool FSynchroniseImageIndex = true;
    bool FSynchroniseHint = true;
    bool FSynchroniseVisible = true;
    bool FSynchroniseOnExecute = true;
};

class TSynchronisedAction : public TBaseSynchronisedAction {
    Q_OBJECT
public:
    using TBaseSynchronisedAction::TBaseSynchronisedAction;
};

class TTwoStateAction : public TBaseSynchronisedAction {
    Q_OBJECT
    // The state texts by name, so the translation reaches them as it reaches any caption.
    Q_PROPERTY(QString CaptionUnchecked READ CaptionUnchecked WRITE SetCaptionUnchecked)
    Q_PROPERTY(QString CaptionChecked READ CaptionChecked WRITE SetCaptionChecked)
    Q_PROPERTY(QString HintUnchecked READ HintUnchecked WRITE SetHintUnchecked)
    Q_PROPERTY(QString HintChecked READ HintChecked WRITE SetHintChecked)
public:
    explicit TTwoStateAction(QObject* AOwner = nullptr);

    int ImageIndexUnchecked() const { return FImageIndexUnchecked; }
    int ImageIndexChecked() const { return FImageIndexChecked; }
    QString CaptionUnchecked() const { return FCaptionUnchecked; }
    QString CaptionChecked() const { return FCaptionChecked; }
    QString HintUnchecked() const { return FHintUnchecked; }
    QString HintChecked() const { return FHintChecked; }
    virtual void SetImageIndexUnchecked(int Value);
    virtual void SetImageIndexChecked(int Value);
    virtual void SetCaptionUnchecked(const QString& Value);
    virtual void SetCaptionChecked(const QString& Value);
    virtual void SetHintUnchecked(const QString& Value);
    virtual void SetHintChecked(const QString& Value);
    // The state's caption, image and hint, for each one not mirrored.
    virtual void ApplyStateProperties();

private:
    int FImageIndexUnchecked = -1;
    int FImageIndexChecked = -1;
    QString FCaptionUnchecked;
    QString FCaptionChecked;
    QString FHintUnchecked;
    QString FHintChecked;
    bool FApplying = false;
};

// Runs the enabled hidden actions of an action list by their short-cuts while its window is the
// active window, as the list does for every action. Qt drops the short-cut of a hidden QAction
// (and reports the action disabled), so the list's never-shown actions would answer no key. Visible
// actions keep Qt's own short-cut path, which comes first; a key the focused control claims for
// itself (as a text field claims the characters typed into it) stays with that control; a key no
// enabled hidden action has goes on as usual. Of several hidden actions on one key the first
// enabled one in the list runs. Main thread only; a child of the window, filtering the
// application's key presses.
class THiddenActionShortCuts : public QObject {
    Q_OBJECT
public:
    THiddenActionShortCuts(QWidget* Window, QObject* ActionList);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool RunHiddenAction(QWidget* Target, QKeyEvent* Key);

    QPointer<QWidget> FWindow;
    QPointer<QObject> FActionList;
};
