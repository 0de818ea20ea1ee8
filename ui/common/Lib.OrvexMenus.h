#pragma once
// TOrvexMenus: the program's shared pop-up menus, the main window's application menu with its
// quick-switch panel, and the running UI notifications (a panel's border fading out). Pages and
// windows point their buttons at these menus; the items built in code show actions of the
// controller's action list, so one action appears in several places and follows its state. Menus
// whose items the controller fills or ticks ask it through the hooks below when they open; a hook
// left empty leaves its menu as it is. Notifications advance on every "CONTROLLER_UPDATE" with
// ticks of the program's monotonic clock. Main thread only.

#include "Lib.Types.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class TAdvPopupMenu;
class TAdvPreviewMenu;
class TMessageParams;
class TStyles;

// One running notification (milliseconds, opacity units per step).
struct TUINotificationInfo {
    QPointer<QObject> Target;  // a panel destroyed meanwhile ends its notification
    std::uint32_t Interval = 0;
    int StepValue = 0;
    std::uint32_t LastStepTime = 0;  // when it was started; not advanced by a step
    bool Finished = false;
};

// What the menus ask of the controller.
struct TOrvexMenusController {
    std::function<void(QMenu* Menu)> ActGasEcuPortExecute;  // fills the ports menu
    std::function<TBaudRateType()> TestFastCommunicationRate;
    std::function<void(TBaudRateType Rate)> ChangeTestFastCommunicationRate;
    std::function<TBaudRateType()> TestFastUpdateRate;
    std::function<void(TBaudRateType Rate)> ChangeTestFastUpdateRate;
    std::function<void(QMenu* Menu)> UpdatePopMnPanelCylSwitch;
    std::function<void()> UpdateComFTDIActions;
    std::function<void(QMenu* Menu)> UpdatePopMnDebugOpt;
    std::function<void(QMenu* Menu)> UpdatePopMnObdProtocol;
    std::function<void(QMenu* Menu)> UpdatePopMnObdAutoConnect;
    std::function<void(QMenu* Menu)> UpdatePopMnPredefinedGasTab;
    std::function<void(QMenu* Menu)> UpdatePopMnPredefinedPairTab;
    std::function<void(QMenu* Menu)> UpdatePopMnCorrUniver1;
    std::function<void(QMenu* Menu)> UpdatePopMnCorrUniver2;
    std::function<void(QMenu* Menu)> UpdatePopMnDIEngType;
    std::function<void(QMenu* Menu)> UpdatePopMnDIEcwType;
    std::function<void(QMenu* Menu)> UpdatePopMnDIEzpType;
    std::function<void(QMenu* Menu)> UpdatePopMnDIEppType;
    std::function<void(QMenu* Menu)> UpdatePopMnDIEocType;
};

class TOrvexMenus : public QObject {
    Q_OBJECT
public:
    // Builds every menu from ActionList's actions (EProgrammingError "Action not found: %s" for a
    // missing one) with Styles' stylers; the first one made becomes the program-wide OrvexMenus.
    TOrvexMenus(QObject* ActionList, TStyles* AStyles, QObject* AOwner = nullptr);
    ~TOrvexMenus() override;

    TOrvexMenusController Controller;

    // Starts (or restarts) the fade of a smooth panel's border: opaque now, then after AnInterval
    // milliseconds AStep less on every step. EProgrammingError "Unhandled target type for UI
    // notifications" for any other target.
    void NotifyUI(QObject* ATarget, std::uint32_t AnInterval, int AStep);
    void DoUINotificationsStep();
    const std::vector<TUINotificationInfo>& UINotifications() const { return FUINotifications; }

    // A new empty styled menu owned by this module: the binder's menus.
    QMenu* PopupMenuProvider();
    bool IsRibbonPreviewMenuVisible() const;
    // The readings-panel options under AParent.
    void InitReadingsPanelPopup(QMenu* AParent);
    // Hides each quick-switch entry whose menu has no visible item.
    void UpdatePreviewMenu();

    // The menus, by their component names.
    TAdvPopupMenu* Menu(const QString& Name) const;
    TAdvPreviewMenu* AdvRibbonPreviewMenu() const { return FAdvRibbonPreviewMenu; }
    // The shared menus (top-level widgets, none a child of this module), in creation order.
    const std::vector<QPointer<TAdvPopupMenu>>& Menus() const { return FMenus; }
    TAdvPopupMenu* AdvPopMnPorts() const { return Menu(QStringLiteral("AdvPopMnPorts")); }

    // The fast-rate radio menus: item index <-> rate.
    static TBaudRateType RateOfItem(int Index);
    static int ItemOfRate(TBaudRateType Rate);

private:
    TAdvPopupMenu* NewMenu(const char* Name);
    QAction* FindAction(const QString& Name) const;
    // Appends the named actions; "-" is a separator.
    void AddActions(QMenu* Menu, std::initializer_list<const char*> Names, bool Radio = false);
    QMenu* AddActionWithSubItems(QMenu* Menu, const char* Name, std::initializer_list<const char*> SubItems,
                                 bool Radio = false);
    void BuildFastRateMenu(const char* Name, const char* ItemPrefix, const char* FirstCaption, bool Update);
    void BuildRecorderMenus();
    void BuildDebugMenus();
    void BuildSchemaMenus();
    void BuildPreviewMenu();
    void BuildQuickSwitch();
    void OnUpdateUINotifications(const TMessageParams& Params);

    QPointer<QObject> FActionList;
    QPointer<TStyles> FStyles;
    TAdvPreviewMenu* FAdvRibbonPreviewMenu = nullptr;
    std::vector<TUINotificationInfo> FUINotifications;
    std::vector<QPointer<TAdvPopupMenu>> FMenus;  // owned (top-level widgets), in creation order
};

// The program-wide menus: the first TOrvexMenus created; cleared when that one is destroyed.
extern TOrvexMenus* OrvexMenus;
