/*
 * Shows one splash built by the registered factory, centres it, turns the three progress shares
 * into one bar and closes it once the main window has shown and painted. The static report
 * functions forward to the instance held in a guarded pointer, so reports made before the splash
 * exists, or after it is gone, do nothing. The first report after the main window exists installs
 * this splash as that window's event filter. The filter sends the window's first Show to
 * MainFormShowHook and its first Paint to MainFormPaintHook, which schedules HideSplashScreen. The
 * bar is repainted at most once per BarFrameMs, and a single-shot timer draws the last value that
 * came too soon.
 */
#include "Win.BaseSplashScreen.h"

#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {

// The pages come faster than a screen shows them, and each drawing of the bar waits for the display
// server: it is drawn at most once in this time, and its last value always.
constexpr int BarFrameMs = 16;

// The one splash shown.
QPointer<TBaseSplashScreen> gActiveSplashScreen;

// Packs red into the low byte, green into the middle byte and blue into the high byte, which is
// the layout TColor expects.
constexpr TColor RGBColor(int R, int G, int B) {
    return TColor(R | (G << 8) | (B << 16));
}

// A right-aligned, vertically centred, bold white label at a fixed place inside the banner. Its
// font is set in pixels, so its size does not follow the screen's point scaling.
QLabel* BannerLabel(QWidget* Parent, const char* Name, const QString& Text, int Left, int Top, int Width,
                    int Height, int PixelSize) {
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Left, Top, Width, Height);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(PixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Stays an empty function until the edition assigns it. ShowSplashScreen throws while it is empty.
TBaseSplashScreen::TSplashScreenClass TBaseSplashScreen::CustomSplashScreenClass;

// Returns the first top-level widget that is the main form class. It returns nullptr until that
// form is built, so RefreshProgress tries again on each report.
std::function<QWidget*()> TBaseSplashScreen::MainFormProvider = []() -> QWidget* {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TFormMainOrvex*>(widget)) {
            return form;
        }
    }
    return nullptr;
};

TBaseSplashScreen::TBaseSplashScreen(QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      AdvSmPnlBanner(new TAdvSmoothPanel(this)),
      LblProduct(nullptr),
      LblCopyright(nullptr),
      PrbStartupProgress(new QProgressBar(this)),
      FDrawLater(new QTimer(this)) {
    setObjectName(QStringLiteral("BaseSplashScreen"));
    // With delete-on-close off, the splash's lifetime ends only through HideSplashScreen's
    // deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(true);
    setFont(font);
    // The 400-pixel banner sits above a 15-pixel progress bar at y 400.
    setFixedSize(800, 415);

    AdvSmPnlBanner->setObjectName(QStringLiteral("AdvSmPnlBanner"));
    AdvSmPnlBanner->setGeometry(0, 0, 800, 400);
    TGDIPFill fill = AdvSmPnlBanner->Fill();
    fill.Color = RGBColor(233, 241, 250);
    fill.ColorTo = RGBColor(199, 216, 237);
    fill.ColorMirror = RGBColor(199, 216, 237);
    fill.ColorMirrorTo = RGBColor(231, 242, 255);
    fill.BorderWidth = 0;
    fill.Rounding = 0;
    AdvSmPnlBanner->SetFill(fill);
    LblProduct =
        BannerLabel(AdvSmPnlBanner, "LblProduct", QStringLiteral(".NameVersion"), 269, 14, 515, 29, 20);
    LblCopyright =
        BannerLabel(AdvSmPnlBanner, "LblCopyright", QStringLiteral(".Copyright"), 262, 48, 515, 18, 12);

    PrbStartupProgress->setObjectName(QStringLiteral("PrbStartupProgress"));
    PrbStartupProgress->setGeometry(0, 400, 800, 15);
    // Steps of 0.01 %.
    PrbStartupProgress->setRange(0, 10000);
    PrbStartupProgress->setValue(0);
    PrbStartupProgress->setTextVisible(true);
    PrbStartupProgress->setAlignment(Qt::AlignCenter);
    PrbStartupProgress->setStyleSheet(QStringLiteral(
        "QProgressBar { background: rgb(175,210,255); border: none; font: bold 8pt \"Tahoma\"; }"
        "QProgressBar::chunk { background: rgba(0,255,0,128); border: 1px solid rgb(173,209,255); }"));
    // The text starts as "0%", because FPosition is still 0.
    PrbStartupProgress->setFormat(ProgressText());
    FDrawLater->setSingleShot(true);
    // Fires for a value that came less than a frame after the last drawing. It paints the bar's
    // current value and restarts the frame clock.
    connect(FDrawLater, &QTimer::timeout, this, [this] {
        PrbStartupProgress->repaint();
        FLastDrawn.start();
    });
}

TBaseSplashScreen* TBaseSplashScreen::ActiveSplashScreen() {
    return gActiveSplashScreen;
}

void TBaseSplashScreen::ShowSplashScreen(const QString& Product, const QString& Copyright) {
    if (!CustomSplashScreenClass) {
        throw EProgrammingError(
            QStringLiteral("CustomSplashScreenClass not assigned.\r\nAssign it in initialization section of "
                           "Win.CustomSplashScreen in suitable project or disable SHOW_SPLASH_SCREEN"));
    }
    // The factory's instance becomes the active splash before it is shown, so reports made during
    // the showing already reach it.
    TBaseSplashScreen* splash = CustomSplashScreenClass();
    gActiveSplashScreen = splash;
    splash->LblProduct->setText(Product);
    splash->LblCopyright->setText(Copyright);
    splash->setWindowTitle(QString());
    // The splash is centred on the primary screen. With no primary screen it stays where it was
    // created.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        splash->move(area.center() - QPoint(splash->width() / 2, splash->height() / 2));
    }
    splash->show();
    // It is painted at once, because the event loop may not run before the first progress report.
    splash->repaint();
}

void TBaseSplashScreen::HideSplashScreen() {
    // The pointer is cleared first, so reports arriving during the hiding are ignored. deleteLater
    // is used because this runs from a timer whose context is the splash itself.
    TBaseSplashScreen* splash = gActiveSplashScreen;
    if (!splash) {
        return;
    }
    gActiveSplashScreen = nullptr;
    if (splash->FMainForm) {
        // Removing the filter stops the main window's later events from reaching a splash that is
        // being deleted.
        splash->FMainForm->removeEventFilter(splash);
    }
    splash->hide();
    splash->deleteLater();
}

void TBaseSplashScreen::UpdateCoreProgressInit(double Value) {
    if (gActiveSplashScreen) {
        gActiveSplashScreen->SetCoreInitProgress(Value);
    }
}

void TBaseSplashScreen::UpdateViewProgressInit(double Value) {
    if (gActiveSplashScreen) {
        gActiveSplashScreen->SetViewInitProgress(Value);
    }
}

// For example, a position of 42.6 gives "43%".
QString TBaseSplashScreen::ProgressText() const {
    return Format(QStringLiteral("%.0f%%"), {FPosition});
}

void TBaseSplashScreen::SetCoreInitProgress(double Value) {
    FCoreInitProgress = Value;
    RefreshProgress();
}

void TBaseSplashScreen::SetViewInitProgress(double Value) {
    FViewInitProgress = Value;
    RefreshProgress();
}

void TBaseSplashScreen::SetMainFormShowProgress(double Value) {
    FMainFormShowProgress = Value;
    RefreshProgress();
}

void TBaseSplashScreen::RefreshProgress() {
    // The main form is looked up only until it is found. Before it exists, each report tries
    // again.
    if (!FMainFormEventInitialized) {
        if (QWidget* mainForm = MainFormProvider ? MainFormProvider() : nullptr) {
            FMainFormEventInitialized = true;
            FMainForm = mainForm;
            FShowHooked = true;
            FPaintHooked = true;
            // Installed after the controller's filter, so it sees the events first.
            mainForm->installEventFilter(this);
        }
    }
    // The shares are weighted 10 % for the core, 88 % for the views and 2 % for the main window.
    // For example, core 100, views 50 and show 0 give 10 + 44 + 0 = 54, and the result is clamped
    // to 0 .. 100.
    FPosition = std::clamp(FCoreInitProgress * 0.1 + FViewInitProgress * 0.88 + FMainFormShowProgress * 0.02,
                           0.0, 100.0);
    // The bar takes every value at once; only its drawing waits for the frame (the attribute, not
    // setUpdatesEnabled, which would ask for a drawing of its own when switched back on).
    PrbStartupProgress->setAttribute(Qt::WA_UpdatesDisabled, true);
    // The value is stored in hundredths: 54.0 becomes 5400 of the range 10000.
    PrbStartupProgress->setValue(qRound(FPosition * 100));
    PrbStartupProgress->setFormat(ProgressText());
    PrbStartupProgress->setAttribute(Qt::WA_UpdatesDisabled, false);
    // If the bar has never been drawn, a full frame counts as passed, so the first value is drawn
    // at once.
    const qint64 since = FLastDrawn.isValid() ? FLastDrawn.elapsed() : BarFrameMs;
    // Once the main window's share has started, every value is drawn at once. Otherwise a value
    // that comes, for example, 10 ms after the last drawing starts the timer for the remaining 6
    // ms.
    if (since >= BarFrameMs || FMainFormShowProgress > 0) {
        FDrawLater->stop();
        PrbStartupProgress->repaint();
        FLastDrawn.start();
    } else if (!FDrawLater->isActive()) {
        // If the timer is already running, it keeps its deadline and draws whatever value is
        // newest when it fires.
        FDrawLater->start(static_cast<int>(BarFrameMs - since));
    }
    // Processing events lets the splash paint and its timer fire during long start-up steps. At
    // 100 the main window has completed its show handling, so this stops.
    if (FMainFormShowProgress < 100) {
        QCoreApplication::processEvents();
    }
}

// Only events of the main form are acted on, and each hook runs just once.
bool TBaseSplashScreen::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FMainForm) {
        if (Event->type() == QEvent::Show && FShowHooked) {
            return MainFormShowHook(Event);
        }
        if (Event->type() == QEvent::Paint && FPaintHooked) {
            MainFormPaintHook();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TBaseSplashScreen::MainFormShowHook(QEvent* Event) {
    FShowHooked = false;
    // Guarded pointers are used because the show handling sent below may destroy the splash or the
    // main window.
    const QPointer<TBaseSplashScreen> self(this);
    const QPointer<QWidget> mainForm(FMainForm);
    SetMainFormShowProgress(50);
    // The window's own show handling and the controller's (filters installed before this one) get
    // the event now; an exception there leaves the share at 50.
    if (mainForm) {
        // The same Show event is sent again. FShowHooked is now false, so this filter lets it
        // through to the filters installed before it and to the window.
        QCoreApplication::sendEvent(mainForm, Event);
    }
    if (self) {
        SetMainFormShowProgress(100);
    }
    // Returning true stops the original delivery, so the window does not handle its showing twice.
    return true;
}

void TBaseSplashScreen::MainFormPaintHook() {
    // The flag is cleared first, so later paints of the main window do not start more hide timers.
    FPaintHooked = false;
    // The splash stays over the freshly painted window a moment; the loop keeps running.
    QTimer::singleShot(HideDelayMs, this, [] { HideSplashScreen(); });
}

// The splash is raised each time it is shown, so it stays above the windows opened during
// start-up.
void TBaseSplashScreen::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    raise();
}
