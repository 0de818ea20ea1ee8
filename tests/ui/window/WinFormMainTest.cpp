// labels: ui
// The main window: its ribbon as made at creation (the debug tab and the debug-only tool bars
// hidden), the hardware adaptation of tabs and tool bars, and the resizing scheme: nothing is
// hidden or rescaled before FormStart, a burst of size changes gives one rescaling once it has
// settled, and a size equal to the last one handled changes nothing; the first rescaling waits
// idly for the first paint, up to its time-out.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.ActionCatalogue.h"
#include "Lib.BaseView.h"
#include "Lib.Images.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.ViewSwitcherRibbon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <ctime>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinFormMainTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the icon theme's clean-up outlives a static application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct FormMain : ::testing::Test {
    bool Visible(const char* Name) const {
        auto* w = form->findChild<QWidget*>(QLatin1String(Name));
        return w && !w->isHidden();
    }
    bool TabVisible(const char* Name) const {
        return form->findChild<TAdvPage*>(QLatin1String(Name))->TabVisible();
    }
    // Waits until the delayed rescaling has had time to run.
    static void Settle() { QTest::qWait(TFormMainOrvex::DelayedResizeMs * 3); }

    bool appReady = (App(), true);
    std::unique_ptr<TFormMainOrvexQuarn> form = std::make_unique<TFormMainOrvexQuarn>();
};

TEST_F(FormMain, TheRibbonHasItsNineTabsWithTheDebugPartsHidden) {
    ASSERT_EQ(form->MainPager()->PageCount(), 9);
    EXPECT_FALSE(TabVisible("TbPageDebug"));
    EXPECT_FALSE(Visible("AdvTbDirectActions"));
    EXPECT_FALSE(Visible("AdvTbConfigInternal"));
    EXPECT_FALSE(Visible("AdvTbDirectDebug"));
    EXPECT_FALSE(Visible("AdvGwBPredefinedPairsTab"));
    EXPECT_EQ(ViewSwitcher, static_cast<IViewSwitcher*>(form->Switcher()));
    EXPECT_EQ(form->RibbonActionNames().first(), QStringLiteral("ActStatus"));
    EXPECT_TRUE(form->RibbonActionNames().contains(QStringLiteral("ActOBDAutoConnect")));
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("AdvGwBObdAutoConnect")), nullptr);
    EXPECT_EQ(form->MainNotebook()->Pages(), QStringList{QStringLiteral(".Default")});
}

// At the designed size every group caption and the OBD status field show their text whole,
// measured with the font they are painted in, and every group of a tab lies inside the ribbon.
TEST_F(FormMain, RibbonCaptionsAndTheObdStatusShowWhole) {
    // The real captions and pictures, as the program attaches them.
    TImages images;
    QObject actions;
    BuildActionCatalogue(&actions, {});
    InitActions(&actions, false, false, false, false, false);
    SetActionImages(&actions, images.ActionsLarge());
    form->AttachActions(&actions);
    form->show();
    for (int i = 0; i < form->MainPager()->PageCount(); ++i) {
        TAdvPage* page = form->MainPager()->Pages(i);
        form->MainPager()->SetActivePageIndex(i);
        QCoreApplication::processEvents();
        for (TAdvToolBar* bar : page->findChildren<TAdvToolBar*>()) {
            if (bar->isHidden()) {
                continue;
            }
            SCOPED_TRACE(bar->objectName().toStdString());
            EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->Caption()), bar->width());
            EXPECT_LE(bar->geometry().right(), page->width() - 1);
        }
    }
    form->MainPager()->SetActivePageIndex(0);
    auto* status = form->findChild<QLineEdit*>(QStringLiteral("EdtOBDStatus"));
    ASSERT_NE(status, nullptr);
    // The field, inside the panel that holds it in its group, is not cut by the panel.
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()) + 8, status->width());
    EXPECT_GE(status->parentWidget()->width(), status->geometry().right() + 1);
}

TEST_F(FormMain, TheHardwareDecidesWhichTabsAndToolBarsShow) {
    TUIFlags flags{};
    form->OnGetUIFlags = [&] { return flags; };
    flags[uiDeviceUnlocked] = flags[uiDirect] = flags[uiOBD] = flags[uiEmul] = flags[uiAnalogOutput] = true;
    form->UpdateGUIToHardware();
    for (const char* tab :
         {"TbPageConfiguration", "TbPageCalibration", "TbPageDirect", "TbPageOBD", "TbPageEmul"}) {
        EXPECT_TRUE(TabVisible(tab)) << tab;
    }
    EXPECT_TRUE(Visible("AdvTbDiagnosticTests"));
    EXPECT_TRUE(Visible("AdvTbPageEmulFunc"));
    EXPECT_FALSE(TabVisible("TbPageDebug"));
    // A locked controller: what could change it goes; OBD stays.
    flags[uiDeviceUnlocked] = false;
    flags[uiAnalogOutput] = false;
    form->UpdateGUIToHardware();
    for (const char* tab : {"TbPageConfiguration", "TbPageCalibration", "TbPageDirect", "TbPageEmul"}) {
        EXPECT_FALSE(TabVisible(tab)) << tab;
    }
    EXPECT_TRUE(TabVisible("TbPageOBD"));
    EXPECT_FALSE(Visible("AdvTbDiagnosticTests"));
    EXPECT_FALSE(Visible("AdvTbOBDAdaptation"));
    EXPECT_FALSE(Visible("AdvTbPageEmulFunc"));
}

TEST_F(FormMain, ABurstOfSizeChangesGivesOneRescalingOnceItSettled) {
    form->show();
    Settle();
    // Before FormStart the contents are neither hidden nor rescaled.
    form->resize(1100, 600);
    Settle();
    EXPECT_EQ(form->FResizeCount, 0);
    EXPECT_FALSE(form->MainNotebook()->isHidden());

    form->FormStart();
    EXPECT_EQ(form->MainResizeHelper()->Target(), form->MainNotebook());
    for (int width : {1110, 1130, 1150, 1170}) {
        form->resize(width, 640);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->MainNotebook()->isHidden());  // hidden while the burst goes on
    }
    Settle();
    Settle();
    EXPECT_EQ(form->FResizeCount, 1);
    EXPECT_FALSE(form->MainNotebook()->isHidden());
    EXPECT_FALSE(form->FIsResizeEnqueued);
    // The notebook fills the client area between the ribbon and the status bar.
    EXPECT_EQ(form->MainNotebook()->size(), QSize(1170 - 220, 640 - 104 - 23));

    // The same size again is no change at all.
    form->resize(1170, 640);
    Settle();
    EXPECT_EQ(form->FResizeCount, 1);
}

// CPU time of the calling thread.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A window that is visible but never painted (a question at start holds the paint back).
struct FirstPaint : FormMain {
    void SetUp() override {
        form->setUpdatesEnabled(false);
        form->show();
        form->FormStart();
        ASSERT_FALSE(form->FFirstPaintCalled);
        form->resize(1100, 620);
    }
};

TEST_F(FirstPaint, TheRescalingWaitsWithoutBurningTheCpuAndGivesUpAtItsTimeOut) {
    const auto cpu = ThreadCpuTime();
    const auto wall = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([this] { return form->FResizeCount == 1; }, std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - wall,
              std::chrono::milliseconds(TFormMainOrvex::FirstPaintWaitMs - 50));
    // Waiting is idle: the event loop sleeps between events.
    EXPECT_LT(ThreadCpuTime() - cpu, std::chrono::milliseconds(TFormMainOrvex::FirstPaintWaitMs / 4));
    EXPECT_FALSE(form->FIsResizeEnqueued);
}

TEST_F(FirstPaint, TheFirstPaintEndsTheWaitAtOnce) {
    ASSERT_TRUE(WaitFor([this] { return form->FFirstPaintWaited.isValid(); }, std::chrono::seconds(10)));
    EXPECT_EQ(form->FResizeCount, 0);
    const auto painted = std::chrono::steady_clock::now();
    QPaintEvent paint(form->rect());
    QCoreApplication::sendEvent(form.get(), &paint);
    ASSERT_TRUE(WaitFor([this] { return form->FResizeCount == 1; }, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - painted,
              std::chrono::milliseconds(TFormMainOrvex::FirstPaintWaitMs / 2));
}

}  // namespace
