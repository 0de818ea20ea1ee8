// labels: e2e
// The whole program offscreen: the small recorder window, opened through its action, enlarged,
// closed and opened again, lays its chart out in the window each time, at the size it opens at and
// enlarged: every shown control of the chart inside its parent, the chart's panels as high as the
// window and side by side without a gap or an overlap.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlRecorderChart.h"
#include "Win.CtlRecorderView.h"
#include "Win.DlgRecorder.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

QString Rect(const QRect& R) {
    return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

// What of the chart does not fit Window, each told with When.
QStringList Misfits(TDlgRecorderSmall* Window, const QString& When) {
    QStringList misfits;
    auto* chart = qobject_cast<TCtlRecorderChart*>(Window->RecView());
    if (!chart) {
        return {When + QStringLiteral(": no chart")};
    }
    const auto note = [&](const QWidget* W, const QString& What) {
        misfits << QStringLiteral("%1: %2 at %3 %4").arg(When, W->objectName(), Rect(W->geometry()), What);
    };
    if (chart->PnlView()->size() != Window->size()) {
        note(chart->PnlView(), QStringLiteral("does not fill the window"));
    }
    // The panels the chart stacks side by side take the window's whole height.
    for (const QWidget* w : {chart->PnlControl, chart->PnlChart, chart->PnlRecorderMenu, chart->PnlButtons,
                             chart->PnlRecorderChartBack, chart->CtlView()->Panel()}) {
        if (w->isVisibleTo(Window) && w->height() != Window->height()) {
            note(w, QStringLiteral("is not as high as the window (%1)").arg(Window->height()));
        }
    }
    // Side by side they adjoin: the button column, the graph and the strip, then the recorder menu.
    const auto adjoin = [&](const QWidget* Left, const QWidget* Right) {
        if (Left->isVisibleTo(Window) && Right->isVisibleTo(Window) &&
            Left->geometry().right() + 1 != Right->x()) {
            note(Right, QStringLiteral("does not begin where %1 ends (%2)")
                            .arg(Left->objectName(), Rect(Left->geometry())));
        }
    };
    adjoin(chart->PnlButtons, chart->PnlRecorderChartBack);
    adjoin(chart->PnlRecorderChartBack, chart->PnlShowHide);
    adjoin(chart->PnlChart, chart->PnlRecorderMenu);
    // The pictures' side borders lie one pixel outside their column.
    for (const QWidget* w : chart->PnlView()->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisibleTo(Window)) {
            continue;
        }
        const QRect room = w->parentWidget()->rect().adjusted(-1, -1, 1, 1);
        if (!room.contains(w->geometry())) {
            note(w, QStringLiteral("is past the edge of %1 (%2)")
                        .arg(w->parentWidget()->objectName(), Rect(w->parentWidget()->rect())));
        }
    }
    return misfits;
}

TEST(DlgRecorderSmallE2E, ItsChartFitsTheWindowEachTimeItOpens) {
    TOrvexApplication& app = TestApplication("WinDlgRecorderSmallE2ETest");
    QString failure;
    QStringList misfits;
    int openings = 0;
    // The build tree is no complete installation: the start's questions are answered, the failed
    // connection's retry cancelled.
    QTimer answer;
    AnswerModalDialogs(answer, {"Yes", "OK", "Cancel"});
    TFormMainOrvex* form = nullptr;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TDlgRecorderSmall* window = nullptr;
        // Sized to Size (the one it has when empty), the content laid out once the size settled.
        const auto settled = [&](const QSize& Size) {
            if (!Size.isEmpty()) {
                window->resize(Size);
            }
            return WaitFor(
                [&] {
                    return (Size.isEmpty() || window->size() == Size) && !window->ResizePending() &&
                           window->PnlDialog()->isVisible();
                },
                5s);
        };
        for (const char* opening : {"first", "second"}) {
            OrvexControllerVcl->Action("ActDlgRecorderSmall")->Execute();
            window = qobject_cast<TDlgRecorderSmall*>(OrvexControllerVcl->FDlgRecorderSmall);
            if (!window || !window->isVisible() || !settled({})) {
                failure = QStringLiteral("the small recorder window did not open the %1 time").arg(opening);
                return;
            }
            ++openings;
            const QSize opened = window->size();
            misfits << Misfits(
                window,
                QStringLiteral("%1 opening, %2x%3").arg(opening).arg(opened.width()).arg(opened.height()));
            // Enlarged as the main window from 1016 x 529 to 1366 x 768.
            const QSize enlarged(opened.width() * 1366 / 1016, opened.height() * 768 / 529);
            if (!settled(enlarged)) {
                failure = QStringLiteral("the window was not laid out at %1x%2 after the %3 opening")
                              .arg(enlarged.width())
                              .arg(enlarged.height())
                              .arg(opening);
                return;
            }
            misfits << Misfits(window, QStringLiteral("%1 opening, enlarged to %2x%3")
                                           .arg(opening)
                                           .arg(enlarged.width())
                                           .arg(enlarged.height()));
            window->close();
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, new TStartup), 0);
    answer.stop();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(openings, 2);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
