#pragma once
// The splash screen: a borderless window in the middle of the screen from early in start-up until
// the main window has been painted for the first time. It shows the edition's banner, the product
// name with the version, the copyright line and one progress bar that sums up the core
// initialisation (10 %), the creation of the pages (88 %) and the main window's first showing
// (2 %). The edition supplies a descendant that changes only the look and registers it in
// CustomSplashScreenClass (the program's main block does, through InstallEditionSplashScreen).
//
// While the main window's share is below 100 every progress report processes pending events, so
// the splash paints during the long start-up steps; the bar is drawn at most once a frame. Once the main
// window exists, the splash watches it through an event filter: at its first showing the share becomes 50,
// the window's own show handling (and the controller's) runs, then 100; 250 ms after its first paint a
// single-shot timer hides the splash, the event loop running meanwhile. Main thread only.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class TAdvSmoothPanel;

class TBaseSplashScreen : public QWidget {
    Q_OBJECT
public:
    using TSplashScreenClass = std::function<TBaseSplashScreen*()>;
    // The edition's class; empty until the edition registers it.
    static TSplashScreenClass CustomSplashScreenClass;
    // Where the main window is found once it exists (the program's TFormMainOrvex by default).
    static std::function<QWidget*()> MainFormProvider;

    // Creates and shows the splash. EProgrammingError when no class is registered.
    static void ShowSplashScreen(const QString& Product, const QString& Copyright);
    // Hides and frees the splash; nothing when none is shown.
    static void HideSplashScreen();
    // Progress reports in per cent; nothing while no splash is shown.
    static void UpdateCoreProgressInit(double Value);
    static void UpdateViewProgressInit(double Value);
    // The splash shown, or nullptr.
    static TBaseSplashScreen* ActiveSplashScreen();

    // The bar's position, 0 .. 100, and its text.
    double Position() const { return FPosition; }
    QString ProgressText() const;
    double CoreInitProgress() const { return FCoreInitProgress; }
    double ViewInitProgress() const { return FViewInitProgress; }
    double MainFormShowProgress() const { return FMainFormShowProgress; }

    // The delay between the main window's first paint and hiding the splash.
    static constexpr int HideDelayMs = 250;

protected:
    explicit TBaseSplashScreen(QWidget* Parent = nullptr);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

    TAdvSmoothPanel* AdvSmPnlBanner;
    QLabel* LblProduct;
    QLabel* LblCopyright;
    QProgressBar* PrbStartupProgress;

private:
    void SetCoreInitProgress(double Value);
    void SetViewInitProgress(double Value);
    void SetMainFormShowProgress(double Value);
    void RefreshProgress();
    bool MainFormShowHook(QEvent* Event);
    void MainFormPaintHook();

    QPointer<QWidget> FMainForm;
    bool FMainFormEventInitialized = false;
    bool FShowHooked = false;
    bool FPaintHooked = false;
    double FCoreInitProgress = 0;
    double FViewInitProgress = 0;
    double FMainFormShowProgress = 0;
    double FPosition = 0;
    // The bar's last drawing, and the drawing of a value that came too soon after it.
    QElapsedTimer FLastDrawn;
    QTimer* FDrawLater;
};
