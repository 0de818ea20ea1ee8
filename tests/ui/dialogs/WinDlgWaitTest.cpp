// labels: ui
// The wait dialog: it asks its owner every 50 ms and shows status, progress and elapsed time in their
// formats, closes with 8 when the owner says stop, only one exists at a time, a missing stop handler
// is an error once the dialog has closed, and the three ways of cancelling.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Win.DlgWait.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgWaitTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct WaitDialog : ::testing::Test {
    WaitDialog() {
        App();
        Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_TEST_LOCALE_DIR));
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
    }
    // Closed dialogs are freed by the event loop; free them before the application goes.
    ~WaitDialog() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    template <typename T>
    static T* Child(const char* Name) {
        return DlgWait ? DlgWait->findChild<T*>(QString::fromLatin1(Name)) : nullptr;
    }
    static QString Text(const char* Label) {
        QLabel* label = Child<QLabel>(Label);
        return label ? label->text() : QString();
    }

    TFakePlatform Platform;
    TCommon Common;
};

TEST_F(WaitDialog, AsksItsOwnerEvery50msAndShowsProgressAndElapsedTime) {
    int polls = 0;
    QElapsedTimer clock;
    qint64 sixPolls = 0;
    int interval = 0;
    bool singleShot = true;
    QString progress, elapsed, status;
    const auto onStop = [&] {
        ++polls;
        if (polls == 1) {
            if (auto* timer = Child<QTimer>("TimerWait")) {
                interval = timer->interval();
                singleShot = timer->isSingleShot();
            }
        } else if (polls == 6) {
            sixPolls = clock.elapsed();
            progress = Text("LblProgress");
            elapsed = Text("LblElapsedTimeCaption");
            status = Text("LblStatus");
        }
        return polls >= 6;
    };
    // Timed from before the showing: a late poll is followed early by the next one (the timer
    // keeps its schedule), so only the span from the timer's start is bounded from below.
    clock.start();
    const int result = TDlgWait::ShowWaitDialog(
        {}, nullptr, [] { return QStringLiteral("01:02"); }, [] { return 45; },
        [] { return QStringLiteral("Update in progress..."); }, onStop);
    EXPECT_EQ(result, 8);
    EXPECT_EQ(progress, QStringLiteral("(45 %)"));
    EXPECT_EQ(elapsed, QStringLiteral("Elapsed time: 01:02"));
    EXPECT_EQ(status, QStringLiteral("Update in progress..."));
    EXPECT_EQ(interval, 50);
    EXPECT_FALSE(singleShot);
    EXPECT_GE(sixPolls, 6 * 50 - 15);
    EXPECT_LT(sixPolls, 10000);  // a loaded machine may be late, never early
    EXPECT_EQ(DlgWait, nullptr);
}

TEST_F(WaitDialog, OnlyOneExistsAtATime) {
    QString second;
    const auto onStop = [&] {
        try {
            TDlgWait::ShowWaitDialog({}, nullptr, nullptr, nullptr, nullptr, [] { return true; });
        } catch (const EProgrammingError& e) {
            second = QString::fromUtf8(e.what());
        }
        return true;
    };
    EXPECT_EQ(TDlgWait::ShowWaitDialog({}, nullptr, nullptr, nullptr, nullptr, onStop), 8);
    EXPECT_TRUE(second.endsWith(QStringLiteral("DlgWait already exists"))) << second.toStdString();
}

TEST_F(WaitDialog, WithoutStopHandlerClosesWithThreeAndRaises) {
    QString error;
    try {
        TDlgWait::ShowWaitDialog({}, nullptr, nullptr, nullptr, nullptr, nullptr);
    } catch (const EProgrammingError& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.endsWith(QStringLiteral("OnStop not assigned in wait dialog"))) << error.toStdString();
    EXPECT_EQ(DlgWait, nullptr);
    // The next one can be shown.
    EXPECT_EQ(TDlgWait::ShowWaitDialog({}, nullptr, nullptr, nullptr, nullptr, [] { return true; }), 8);
}

TEST_F(WaitDialog, WithoutCancelPanelTheMenusCloseStillCancels) {
    bool panelVisible = true;
    bool progressVisible = true;
    const auto onStop = [&] {
        panelVisible = Child<QFrame>("PnlCancel")->isVisible();
        progressVisible = Child<QLabel>("LblProgress")->isVisible();
        Child<QAction>("MnIDialogClose")->trigger();
        return false;
    };
    EXPECT_EQ(TDlgWait::ShowWaitDialog({}, nullptr, nullptr, nullptr, nullptr, onStop), 2);
    EXPECT_FALSE(panelVisible);
    EXPECT_FALSE(progressVisible);
    EXPECT_TRUE(Platform.MessageBoxes.empty());
}

TEST_F(WaitDialog, CancelHandlerIsOnlyCalledTheOwnerDecidesWhenToClose) {
    int polls = 0;
    int cancels = 0;
    bool panelVisible = false;
    const auto onStop = [&] {
        ++polls;
        if (polls == 2) {
            panelVisible = Child<QFrame>("PnlCancel")->isVisible();
            Child<QPushButton>("BtnCancel")->click();
        }
        return polls >= 5;
    };
    EXPECT_EQ(TDlgWait::ShowWaitDialog(
                  {}, [&](QObject*) { ++cancels; }, nullptr, nullptr, nullptr, onStop),
              8);
    EXPECT_TRUE(panelVisible);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(polls, 5);
}

TEST_F(WaitDialog, CancelQuestionMustBeAnsweredYes) {
    int polls = 0;
    const auto onStop = [&] {
        ++polls;
        if (polls == 2) {
            Platform.MessageBoxResult = mrNo;
            Child<QPushButton>("BtnCancel")->click();
        } else if (polls == 3) {
            Platform.MessageBoxResult = mrYes;
            Child<QPushButton>("BtnCancel")->click();
        }
        return false;
    };
    EXPECT_EQ(TDlgWait::ShowWaitDialog(QStringLiteral("Cancel update?"), nullptr, nullptr, nullptr, nullptr,
                                       onStop),
              2);
    EXPECT_EQ(polls, 3);
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Platform.MessageBoxes[0].Msg, QStringLiteral("Cancel update?"));
}

}  // namespace
