#pragma once
// TCommonUi: the common services that work on widgets, on top of the core's TCommon: file dialogs
// and pictures, forms, actions and menus, control overlays and locks, focus, layout and combo
// boxes. The core's TCommon keeps everything that needs no widget (file names, shell, processes,
// creating and closing forms); this object keeps the two lists of covers laid over controls. One
// instance, created by the start-up object after TCommon and reached through the global CommonUi.
// Main thread only.
//
// Menu items are QActions: an item's sub-items are the actions of its menu (QAction::menu()), a
// root is a QMenu's menuAction(); an item's tag is its data() as an integer.

#include "AdvKeys.h"
#include "Lib.Common.h"
#include "Lib.Types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QImage;
class QLabel;
class QMenu;
class QWidget;

// The caption of a menu item that draws a double separator, and its tag.
constexpr int DoubleSeparatorTag = 6969;

using TChildControlNameFunc = std::function<QString(QWidget* ASource)>;

// The desktop behind the shell helpers of TCommon: QDesktopServices opens files, folders and web
// addresses; the Bluetooth layer (Qt Bluetooth while none is installed) tells whether the radio is on.
class TDesktopShellServices : public TShellServices {
public:
    bool OpenUrl(const QUrl& Url, QString& ErrorText) override;
    bool IsBluetoothEnabled() override;
};

class TCommonUi : public QObject {
    Q_OBJECT
public:
    explicit TCommonUi(QObject* AOwner = nullptr);
    ~TCommonUi() override;

    // Gives ACommon the desktop's shell services.
    static void InstallShellServices(TCommon& ACommon);

    // --- files and file dialogs
    // After the user confirmed a save dialog: the chosen name gets the dialog's default suffix
    // (TCommon::VerifySaveFileName) and the dialog then holds the new name. True when it changed.
    static bool VerifySaveFileName(QFileDialog* SaveDialog);
    // Loads the picture GetResourceImagePath(FileNamePart, FileExt, LanguageCode); false (and
    // Picture unchanged) when it is missing or unreadable, or the name is not a plain file name.
    static bool LoadLangImage(QImage& Picture, const QString& LanguageCode, const QString& FileNamePart,
                              const QString& FileExt);
    // With the interface language, or with none.
    static bool LoadImage(QImage& Picture, const QString& FileNamePart, const QString& FileExt);
    static bool LoadNeutralImage(QImage& Picture, const QString& FileNamePart, const QString& FileExt);

    // --- forms
    // Places the form at (ALeft, ATop) when that point lies on a screen, otherwise at the defaults.
    static void PlaceFormOnScreen(QWidget* AForm, int ALeft, int ATop, int DefaultLeft, int DefaultTop);
    static TShiftState KeyboardShiftState();
    // Brings a window of this program to the front: restored when minimised, raised, activated.
    static void SetForegroundWindow(QWidget* hWnd);

    // --- actions
    // False for no action, a hidden or disabled one, or one whose triggered signal reaches nothing.
    static bool CanExecuteAction(QAction* Action);
    // Triggers the action when it can run; Sender is not passed on (Qt actions carry none).
    static bool ExecuteActionIfEnabledAndVisible(QAction* Act, QObject* Sender);
    // As above; the warning beep when the action may not run.
    static bool ExecuteActionOrBeep(QAction* Act, QObject* Sender);
    // Triggers the action on the main thread after the current event; dropped with the form.
    static void InvokeLater(QWidget* Form, QAction* Action);
    static bool InvokeLaterOrBeep(QWidget* Form, QAction* Action);
    // Repaints every widget that shows the action.
    static void RefreshActionControls(QAction* Action);

    // --- menus (Idx -1 appends, any other value inserts at that index)
    // A new item owned by AParent; a radio item of group Group when Group is not 0.
    static QAction* CreateMenuItem(QMenu* AParent, const QString& ACaption, int ATag,
                                   const std::function<void()>& AOnClick, int Group = 0, int Idx = -1);
    // A new item that shows Act (caption, hint, state follow it) and triggers it.
    static QAction* CreateMenuItemFromAction(QMenu* AParent, QAction* Act, bool bRadio = false);
    // The action an item shows (made by CreateMenuItemFromAction, or a heading linked with
    // SetMenuItemAction); nullptr for an item of its own or once the action is gone.
    static QAction* MenuItemAction(const QAction* Item);
    static void SetMenuItemAction(QAction* Item, QAction* Act);
    static QAction* CreateMenuItemSeparator(QMenu* AParent, int Idx = -1);
    // Caption "=", disabled, tag DoubleSeparatorTag.
    static QAction* CreateMenuItemDoubleSeparator(QMenu* AParent, int Idx = -1);
    static void AddMenuItemToParent(QMenu* AParent, QAction* Item, int Idx = -1);
    static void SetMenuItemChecked(QAction* Item, bool AChecked);
    static bool GetMenuItemChecked(QAction* Item);
    static void SetMenuItemCaption(QAction* Item, const QString& S);
    static int MenuItemTag(QAction* Item);
    // Checks every item with the tag, depth first; with CheckParent also an item one of whose
    // direct sub-items ends checked. Never unchecks.
    static void CheckMenuItemWithTag(QAction* Root, int ATag, bool CheckParent);
    // Proc(Root), then every sub-item the same way, in order.
    static void ForEachMenuItem(QAction* Root, const TMenuItemProcRef& Proc);
    static int MenuVisibleCount(QAction* Root);

    // --- control overlays and locks
    // Enables or disables ParentControl. Disabled without EnableChildren, the control gets an
    // overlay label (named <control>_DisabledHintLabel, in the control's parent, on its bounds)
    // that shows DisabledHint and the "no" cursor; enabled without EnableChildren, the overlay
    // goes. With EnableChildren, or with a hint, every child control follows Enable too.
    void EnableControls(QWidget* ParentControl, bool Enable, bool EnableChildren,
                        const QString& DisabledHint);
    // The control's overlay shows exactly while the control does.
    void RefreshDisabledControl(QWidget* ParentControl);
    // Locking lays a yellow notice (<control>_DynamicPanelLock) with Hint over the control and
    // disables it; unlocking removes the notice and enables the control.
    void LockControls(QWidget* ParentControl, bool bLock, const QString& Hint);
    // Every overlay and lock cover takes its control's bounds again (covers brought to the front);
    // pages call it after their layout changed.
    void ResizeControlOverlays();
    void ResizeControlLocks();
    // The covers now in existence; a cover freed by anyone leaves its list at once.
    const QList<QLabel*>& ControlOverlays() const { return FControlOverlays; }
    const QList<QLabel*>& ControlLocks() const { return FControlLocks; }
    void OnDestroyOverlayLabel(QObject* Sender);
    void OnDestroyLockPanel(QObject* Sender);

    // --- focus and check boxes
    // The nearest window among AControl's parents (AControl itself not counted), or nullptr.
    static QWidget* FindParentForm(QWidget* AControl);
    // Visible and enabled, and so is every parent up to the top.
    static bool CanFocusControl(QWidget* Control);
    static void SetFocusControl(QWidget* Control);
    // Sets the check box without running its handlers.
    static void SafeSetChecked(QCheckBox* Control, bool Checked);

    // --- layout
    static void CenterControlInParent(QWidget* AControl, bool FitToSquare);
    static void CenterControlsHorizInParent(QWidget* AParent, std::initializer_list<QWidget*> Controls);
    // Control's right edge lines up with Ref's, Ref's left counted through its parents up to the
    // one Control shares.
    static void AlignToRightOf(QWidget* Ref, QWidget* Control);
    // A copy of ATemplate (its class, every designable property) in AParent, named by
    // ChildControlName when given, with copies of its children in order. Raises EProgrammingError
    // for a class it cannot create.
    static QWidget* CopyControls(QWidget* ATemplate, QObject* AOwner, QWidget* AParent,
                                 const TChildControlNameFunc& ChildControlName);
    // Polishes every widget of the form now, so that fonts and styles are settled before work starts.
    static void CreateAllChildControls(QWidget* AForm);
    // Translates the form holding _source, then ChangeControlParent.
    static void ChangeViewFormToShow(QWidget* _destination, QWidget* _source);
    // _source moves into _destination (which then owns it), keeps its visibility and comes to the front.
    static void ChangeControlParent(QWidget* _destination, QWidget* _source);
    static void CheckControlsColors(QWidget* Parent);

    // --- combo boxes: refilled without running the change handler, nothing selected
    static void FillCombo(QComboBox* ACombo, const QStringList& Strings, bool bTranslate);
    // "%d" per value; the first item reads ADisabledItemString when the first value is ADisabledItem.
    static void FillCombo(QComboBox* ACombo, const std::vector<int>& Ints, int ADisabledItem,
                          const QString& ADisabledItemString);
    // x = AFactor × value: ARoundedDispFormat for a whole x, ADisplayFormat otherwise, with the
    // language's decimal separator.
    static void FillComboR(QComboBox* ACombo, const std::vector<int>& Ints, double AFactor,
                           const QString& ADisplayFormat, const QString& ARoundedDispFormat,
                           int ADisabledItem, const QString& ADisabledItemString);
    static void FillCombo(QComboBox* ACombo, const std::vector<int>& Ints, double AFactor,
                          const QString& ADisplayFormat, int ADisabledItem,
                          const QString& ADisabledItemString);
    static void FillComboR(QComboBox* ACombo, const std::vector<double>& Doubles,
                           const QString& ADisplayFormat, const QString& ARoundedDispFormat,
                           double ADisabledItem, const QString& ADisabledItemString);
    static void FillCombo(QComboBox* ACombo, const std::vector<double>& Doubles,
                          const QString& ADisplayFormat, double ADisabledItem,
                          const QString& ADisabledItemString);

private:
    QList<QLabel*> FControlOverlays;  // not owned: each belongs to its control's parent
    QList<QLabel*> FControlLocks;     // not owned: each belongs to its control
};

// The one instance; set by its constructor, cleared by its destructor.
extern TCommonUi* CommonUi;
