#pragma once
// The program's one main window (TFormMainOrvex; the edition's form TFormMainOrvexQuarn adds
// nothing): the ribbon (MainPager, one tab per category, one tool bar per group of actions), four
// quick-switch buttons, the page notebook, the readings area on the right, the status bar and the
// controller's busy panel. It creates the ribbon view switcher, moves the side panels' contents
// into its containers when first shown, and runs its own resizing scheme: a size change hides the
// contents, and one rescaling of the pages (MainResizeHelper) follows once a burst of size changes
// has settled. Geometry is the designed one (absolute, at 96 dpi); the resize helper scales it.
// Main thread only.

#include "Lib.Interfaces.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class TAdvGlowButton;
class TAdvPage;
class TAdvShapeButton;
class TAdvToolBar;
class TAdvToolBarPager;
class TResizeHelper;
class TRWNotebook;
class TViewSwitcherRibbon;

class TFormMainOrvex : public QWidget, public IOrvexMainForm {
    Q_OBJECT
public:
    explicit TFormMainOrvex(QWidget* Parent = nullptr);
    ~TFormMainOrvex() override;

    // The designed client size, the minimum window size and the delay that lets a burst of size
    // changes settle before the one rescaling.
    static constexpr int DesignClientWidth = 1016;
    static constexpr int DesignClientHeight = 529;
    static constexpr int DelayedResizeMs = 120;
    // The longest the first rescaling waits for the window's first paint.
    static constexpr int FirstPaintWaitMs = 2000;

    // --- IBaseView / IOrvexMainForm
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}
    void FormStart() override;
    void UpdateFormAfterRecorderBufferLoad() override;

    // Runs once, on the first showing (the controller's show handler calls it first).
    void FormShow();
    // False (nothing asked) while the resize helper is disabled for closing.
    void FormCloseQuery();
    void WMFullScreenOn();
    void WMFullScreenOff();
    bool IsFullScreenActive() const;

    // Binds every ribbon button to the action of its name under ActionList (the controller's
    // action list); until then the buttons are disabled.
    void AttachActions(QObject* ActionList);
    // The action names the ribbon shows, in ribbon order.
    QStringList RibbonActionNames() const;

    TAdvToolBarPager* MainPager() const { return FMainPager; }
    TRWNotebook* MainNotebook() const { return FMainNotebook; }
    TResizeHelper* MainResizeHelper() const { return FMainResizeHelper; }
    TViewSwitcherRibbon* Switcher() const { return FSwitcher; }
    QWidget* WaitStatusPanel() const { return FWaitStatusPanel; }
    QWidget* PnlReadingsClient() const { return FPnlReadingsClient; }
    QWidget* PnlWarningsClient() const { return FPnlWarningsClient; }
    QWidget* MainPanelStatusBar() const { return FMainPanelStatusBar; }

    // The interface flags; none set: the hardware adaptation leaves the ribbon as it is.
    std::function<TUIFlags()> OnGetUIFlags;
    // The side panels' contents moved in by FormShow (set by the start-up when they exist).
    std::function<QWidget*()> OnReadingsContent;
    std::function<QWidget*()> OnWarningsContent;
    std::function<QWidget*()> OnStatusBarContent;
    // --- side panels: the warnings panel hidden while the layout is rebuilt, the corrections panel's
    // default size from the status bar's width (before its content moves in) and its rescaling on
    // every resize of the status bar; set by the start-up when the panels exist.
    std::function<void(bool Value)> OnWarningsForceHide;
    std::function<void(int StatusBarWidth)> OnStatusBarDefaultSize;
    std::function<void(QWidget* StatusBar)> OnStatusBarResize;
    void MainPanelStatusBarResize();
    // ---

    // The state of the resizing scheme.
    bool FIsSizeMove = false;
    bool FIsResizeInSizeMove = false;
    bool FResizerReady = false;
    bool FPauseResizer = false;
    bool FIsResizeEnqueued = false;
    bool FIsResizeDelayed = false;
    bool FFirstPaintCalled = false;
    // Started when the first rescaling begins to wait for the first paint.
    QElapsedTimer FFirstPaintWaited;
    Qt::WindowStates FSavedWindowState = Qt::WindowNoState;
    int FLastWmSizeWidth = 0;
    int FLastWmSizeHeight = 0;
    // Rescalings carried out (for checks of the scheme).
    int FResizeCount = 0;

protected:
    // Called right after the registration with the controller; nothing here.
    virtual void AfterRegister() {}
    // Registers the form as the program's main form (the always-active view).
    virtual void RegisterMainForm();

    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void BuildRibbon();
    TAdvToolBar* AddToolBar(TAdvPage* Page, const char* Name, const char* Caption,
                            const QStringList& Actions);
    TAdvGlowButton* AddActionButton(TAdvToolBar* Bar, const QString& ActionName, bool Large);
    TAdvGlowButton* AddMenuButton(TAdvToolBar* Bar, const char* Name, const char* Caption, int ImageIndex);
    void FormResize();
    void WMDelayedResize();
    void HideContentForResize();
    void ShowContentAfterResize();
    void ShowNotebook();
    void PerformResize();
    void MainResizeHelperUpdateControlLocation(QWidget* Control);

    QWidget* FMainPanelReadings;
    QWidget* FPnlReadingsClient;
    QWidget* FPnlWarningsClient;
    QWidget* FMainPanelClient;
    QWidget* FPnlResizingWait;
    QLabel* FLblResizingWait;
    QLabel* FLblResizeDebug;
    QWidget* FMainPanelPager;
    QWidget* FMainPanelPagerSwitchesBack;
    QWidget* FMainPanelPagerSwitches;
    QWidget* FMainPanelPagerBack;
    TAdvToolBarPager* FMainPager;
    TAdvShapeButton* FMainMenuShapeButton;
    TRWNotebook* FMainNotebook;
    QWidget* FMainPanelStatusBar;
    QWidget* FWaitStatusPanel;
    QLineEdit* FEdtOBDStatus = nullptr;
    TResizeHelper* FMainResizeHelper;
    TViewSwitcherRibbon* FSwitcher = nullptr;
    QTimer* FDelayedResize;
    // Brings the first rescaling back when the first paint does not come (single shot).
    QTimer* FFirstPaintTimeout = nullptr;
    bool FShown = false;
    bool FDestroying = false;
};

class TFormMainOrvexQuarn : public TFormMainOrvex {
    Q_OBJECT
public:
    explicit TFormMainOrvexQuarn(QWidget* Parent = nullptr);
};
