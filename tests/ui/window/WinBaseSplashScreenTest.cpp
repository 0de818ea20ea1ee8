// labels: ui
// The splash screen: no registered class is a programming error; reports without a splash do
// nothing; the bar sums core x 0.1 + pages x 0.88 + first showing x 0.02; the main window's own show
// handling runs between the showing's two halves; the splash goes 250 ms after the window's first
// paint while the event loop keeps running, and a later show or paint no longer reaches it; reports
// faster than a frame draw the bar once a frame, its last value always.

#include "Lib.Types.h"
#include "WaitFor.h"
#include "Win.SplashScreenOrvexQuarn.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinBaseSplashScreenTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the windows' input devices outlive a static application at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Stands for the controller's show handler: notes the bar when the window's show is handled.
class TShowWatcher : public QObject {
public:
    double BarAtShow = -1;
    int Shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Show && TBaseSplashScreen::ActiveSplashScreen()) {
            BarAtShow = TBaseSplashScreen::ActiveSplashScreen()->Position();
        }
        if (Event->type() == QEvent::Show) {
            ++Shows;
        }
        return false;
    }
};

struct SplashScreen : ::testing::Test {
    SplashScreen() {
        App();
        TBaseSplashScreen::CustomSplashScreenClass = []() -> TBaseSplashScreen* {
            return new TSplashScreenOrvexQuarn;
        };
        TBaseSplashScreen::MainFormProvider = [this]() -> QWidget* { return MainForm.get(); };
    }
    ~SplashScreen() override {
        TBaseSplashScreen::HideSplashScreen();
        TBaseSplashScreen::CustomSplashScreenClass = {};
        TBaseSplashScreen::MainFormProvider = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QProgressBar* Bar() {
        return TBaseSplashScreen::ActiveSplashScreen()->findChild<QProgressBar*>(
            QStringLiteral("PrbStartupProgress"));
    }

    std::unique_ptr<QWidget> MainForm;
};

TEST_F(SplashScreen, WithoutARegisteredClassShowingIsAProgrammingError) {
    TBaseSplashScreen::CustomSplashScreenClass = {};
    try {
        TBaseSplashScreen::ShowSplashScreen(QStringLiteral("Orvex 1.0"), QStringLiteral("(C)"));
        ADD_FAILURE() << "shown";
    } catch (const EProgrammingError& e) {
        EXPECT_TRUE(e.Message().endsWith(
            QStringLiteral("CustomSplashScreenClass not assigned.\r\nAssign it in initialization section of "
                           "Win.CustomSplashScreen in suitable project or disable SHOW_SPLASH_SCREEN")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(TBaseSplashScreen::ActiveSplashScreen(), nullptr);
}

TEST_F(SplashScreen, ReportsWithoutASplashDoNothing) {
    TBaseSplashScreen::UpdateCoreProgressInit(50);
    TBaseSplashScreen::UpdateViewProgressInit(50);
    TBaseSplashScreen::HideSplashScreen();
    EXPECT_EQ(TBaseSplashScreen::ActiveSplashScreen(), nullptr);
    // A splash shown afterwards starts from nothing.
    TBaseSplashScreen::ShowSplashScreen(QStringLiteral("Orvex 1.0"), QStringLiteral("(C)"));
    EXPECT_EQ(TBaseSplashScreen::ActiveSplashScreen()->Position(), 0.0);
}

TEST_F(SplashScreen, TheBarSumsItsSharesAndTheSplashGoesAfterTheFirstPaint) {
    TBaseSplashScreen::ShowSplashScreen(QStringLiteral("Orvex 1.0.0.0"),
                                        QStringLiteral("Copyright (C) Orvex"));
    TBaseSplashScreen* splash = TBaseSplashScreen::ActiveSplashScreen();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(800, 415));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("LblProduct"))->text(),
              QStringLiteral("Orvex 1.0.0.0"));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("LblCopyright"))->text(),
              QStringLiteral("Copyright (C) Orvex"));

    struct TStep {
        bool Core;
        double Value;
        double Position;
        const char* Text;
    };
    const TStep steps[] = {
        {.Core = true, .Value = 20, .Position = 2.0, .Text = "2%"},
        {.Core = true, .Value = 50, .Position = 5.0, .Text = "5%"},
        {.Core = false, .Value = 50, .Position = 49.0, .Text = "49%"},
        {.Core = true, .Value = 100, .Position = 54.0, .Text = "54%"},
        {.Core = false, .Value = 100, .Position = 98.0, .Text = "98%"},
    };
    for (const TStep& step : steps) {
        if (step.Core) {
            TBaseSplashScreen::UpdateCoreProgressInit(step.Value);
        } else {
            TBaseSplashScreen::UpdateViewProgressInit(step.Value);
        }
        EXPECT_DOUBLE_EQ(splash->Position(), step.Position);
        EXPECT_EQ(Bar()->format(), QLatin1String(step.Text));
    }

    // The main window comes; its show handler was there first.
    MainForm = std::make_unique<QWidget>();
    MainForm->resize(200, 100);
    TShowWatcher controller;
    MainForm->installEventFilter(&controller);
    TBaseSplashScreen::UpdateViewProgressInit(100);
    MainForm->show();
    EXPECT_DOUBLE_EQ(controller.BarAtShow, 99.0);
    EXPECT_EQ(controller.Shows, 1);
    EXPECT_EQ(splash->Position(), 100.0);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_EQ(Bar()->format(), QStringLiteral("100%"));

    // The first paint: the splash stays 250 ms, the loop runs meanwhile.
    QElapsedTimer painted;
    MainForm->repaint();
    painted.start();
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        qApp, [&] { queuedRan = TBaseSplashScreen::ActiveSplashScreen() != nullptr; }, Qt::QueuedConnection);
    EXPECT_EQ(TBaseSplashScreen::ActiveSplashScreen(), splash);
    ASSERT_TRUE(WaitFor([] { return TBaseSplashScreen::ActiveSplashScreen() == nullptr; }, 5s));
    EXPECT_GE(painted.elapsed(), 240);
    EXPECT_TRUE(queuedRan);

    // Later reports, shows and paints reach no splash.
    TBaseSplashScreen::UpdateCoreProgressInit(10);
    MainForm->hide();
    MainForm->show();
    MainForm->repaint();
    EXPECT_EQ(controller.Shows, 2);
    EXPECT_EQ(TBaseSplashScreen::ActiveSplashScreen(), nullptr);
}

}  // namespace

// Notes the bar's value at each of its paints.
class TPaintWatcher : public QObject {
public:
    std::vector<int> Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            Painted.push_back(static_cast<QProgressBar*>(Watched)->value());
        }
        return false;
    }
};

TEST_F(SplashScreen, ReportsFasterThanAFrameDrawTheBarOnceAFrameAndTheLastValueAlways) {
    TBaseSplashScreen::ShowSplashScreen(QStringLiteral("Orvex 1.0"), QStringLiteral("(C)"));
    TPaintWatcher paints;
    Bar()->installEventFilter(&paints);
    // The 36 pages' reports in one burst (well within a frame): each value is the bar's at once.
    QElapsedTimer burst;
    burst.start();
    for (int page = 1; page <= 36; ++page) {
        TBaseSplashScreen::UpdateViewProgressInit(page * 100.0 / 36);
        EXPECT_EQ(Bar()->value(), qRound(page * 100.0 / 36 * 0.88 * 100));
    }
    // At most one drawing a frame (16 ms), and one more for the frame the burst began in.
    EXPECT_LE(paints.Painted.size(), static_cast<std::size_t>(burst.elapsed() / 16 + 2)) << burst.elapsed();
    // Nothing reports after the burst: its last value is drawn all the same.
    ASSERT_TRUE(WaitFor([&] { return !paints.Painted.empty() && paints.Painted.back() == 8800; }, 2s))
        << (paints.Painted.empty() ? -1 : paints.Painted.back());
    Bar()->removeEventFilter(&paints);
}
