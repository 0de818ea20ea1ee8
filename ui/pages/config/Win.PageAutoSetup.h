#pragma once
// The "Auto-Setup" page: on four tabs the settings an automatic setup depends on (most of them
// wired by the configuration and direct-injection engines onto same-named controls), the checks
// before a start, and the auto-setup dialog run modally for a new procedure or re-attached to one
// the controller already runs. The top view of the auto-setup split page; made once at start and
// alive until the end. Main thread only.
//
// The dialog reference is the page's single one: while it is set a dialog exists, and a start or a
// continue is refused. The dialog is freed on every path, also when it throws; the map or model
// view the user asked for is queued after it.

#include "Lib.ControlRtti.h"
#include "Lib.Interfaces.h"
#include "Win.EngineDrivenPage.h"

#include <QPointer>
#include <QStringList>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPainter;
class TAdvSmoothTabPager;
class TDlgAutoSetup;
class TUpDown;
class TMessageParams;
class TVariable;
struct TVariableChange;
enum TAutoSetupType : std::uint8_t;

class TPageAutoSetup : public TEngineDrivenPage, public IShortCutTarget {
    Q_OBJECT
public:
    // The four tabs, in order, with the message that selects each.
    static const QStringList& TabMessages();
    // The emulation types that adapt their petrol injectors: the start asks before it goes on.
    static bool IsAdaptingEngineType(int DIEngineType);

    explicit TPageAutoSetup(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageAutoSetup() override;

    // --- IBaseView (the engines first, through the wrapper)
    void InitDependencies() override;
    void CleanDependencies() override;
    void UpdateControlColors() override;
    // The start/stop mark square and centred in its panel; the tabs scaled to the page's font.
    void UpdateControlSize(QWidget* AControl) override;
    void UpdateGUIToHardware() override;

    // --- IShortCutTarget: Ctrl and a digit select the n-th visible tab while the page is shown.
    bool OnAppShortCut(QKeyEvent* Event) override;

    // --- the page's operations
    void ActAutoStartExecute();
    void ActAutoContinueExecute();
    void ActPrevPageExecute() { ChangePage(-1); }
    void ActNextPageExecute() { ChangePage(+1); }
    // The tab messages; any other name is a programming error.
    void OnChangeTab(const QString& Message);
    // The controller found a procedure running: show this page, then continue it.
    void AutoSetupDetected();
    void EnableStartButton();
    void ChBAutoCalibrationClick();
    void UpDAutoCalOffsetClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers);
    // Fills an emulation menu (Output 1 or 2) as it opens: the edition's choices under a disabled
    // caption, the preset types of ECW, EZP, EPP and EOC as sub-menus, the current type checked.
    void AdvPopMnEmulPopup(int Output);
    // The large pictures of the start and map buttons on their glow buttons.
    void UpdateActionButtons();
    // The OBD group's caption, written upwards.
    void PntOBDCaptionPaint(QPainter* Painter);

    // The dialog while one runs.
    static TDlgAutoSetup* Dialog() { return FDlgAutoSetup; }

    TAdvSmoothTabPager* AdvSmPgAutoSetup = nullptr;
    QCheckBox* ChBAutoConfig = nullptr;
    QCheckBox* ChBAutoCalibration = nullptr;
    QCheckBox* ChBAutoCalAllCylinders = nullptr;
    QWidget* PnlAutoCalOptions = nullptr;
    QLineEdit* EdtAutoCalOffset = nullptr;
    TUpDown* UpDAutoCalOffset = nullptr;
    QAction* ActAutoStart = nullptr;
    QAction* ActAutoContinue = nullptr;
    QAction* ActPrevPage = nullptr;
    QAction* ActNextPage = nullptr;
    QMenu* AdvPopMnEmul1 = nullptr;
    QMenu* AdvPopMnEmul2 = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    static void BuildLayout(QWidget* Parent);
    void FormCreate();
    void MakeBindings();
    void MakeEmulationBindings();
    void LinkActions();
    void RunDialog(TAutoSetupType Type, bool Continue);
    void ChangePage(int Step);
    void UpdatePrevNext();
    void UpdateTabHints();
    int VisibleTabNumber(int Index) const;
    void OnTabMessage(const TMessageParams& Params);
    void InspectionChosen(TVariable* Variable, const TVariableChange& Change,
                          const std::vector<double>& Values);
    static QAction* ControllerActionByName(const char* Name);

    static TDlgAutoSetup* FDlgAutoSetup;
    // Passed to the dialog; nothing changes it.
    bool FHideAutoSetupExtraButtons = false;
    bool FSubscribed = false;
};
