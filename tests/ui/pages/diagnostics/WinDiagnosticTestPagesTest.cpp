// labels: e2e
// The injector test, other tests and workshop pages over the program's real objects (start-up
// data modules, main form), OFF-LINE, with the main module's state set by hand as the polling
// would: the injector test's verdict and corrections and the one-time copy of them, the
// emergency-start limit's steps, what a direct-injection controller shows, the ring of the last
// changes, the inspection menus and the controller's lock.

#include "AdvGlowButton.h"
#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RecordingStartup.h"
#include "TestApplication.h"
#include "UpDown.h"
#include "Win.FormMain.h"
#include "Win.PageDiagnosticInjsTest.h"
#include "Win.PageDiagnosticOtherTests.h"
#include "Win.PageWorkshop.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Each row gives counts, the active mask and the cylinder count, and expects the verdict, the
// reference cylinder, the corrections and the classes. The expected corrections fit a percentage
// of the reference cylinder's count: 110 against 100 gives 10, and 203 against 200 gives 1.5. They
// also stop at 63.5 above and -64 below, so 200 against 100 expects 63.5 and 10 against 100
// expects -64.
TEST(InjectorTestResult, VerdictReferenceCorrectionsAndClasses) {
    // Mask for a four-cylinder engine: only the first four entries are active.
    const std::array<bool, 8> four{true, true, true, true, false, false, false, false};
    const std::array<bool, 8> two{true, true, false, false, false, false, false, false};
    const struct {
        const char* Name;
        std::array<int, 8> Counts;
        std::array<bool, 8> Active;
        int Cylinders;
        int Result;
        int Reference;
        std::array<double, 8> Corrections;
        std::array<int, 8> Classes;
    } rows[] = {
        {"spread", {100, 110, 90, 100}, four, 4, 2, 1, {0, 10, -10, 0}, {1, 2, 2, 1}},
        {"one far high", {200, 100, 100, 100}, four, 4, 3, 2, {63.5, 0, 0, 0}, {3, 1, 1, 1}},
        {"one far low", {100, 10, 100, 100}, four, 4, 3, 1, {0, -64, 0, 0}, {1, 3, 1, 1}},
        {"valve", {350, 350, 350, 350}, four, 4, 4, 1, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"two", {200, 203}, two, 2, 1, 1, {0, 1.5}, {1, 1}},
        // Inactive cylinders take no part, whatever they count.
        {"inactive ignored", {100, 100, 100, 100, 10, 10, 10, 10}, four, 4, 1, 1, {}, {1, 1, 1, 1}},
    };
    // The row name, and the cylinder index where there is one, go into each failure message so a
    // failing row can be found.
    for (const auto& row : rows) {
        const InjsTest::TResult r = InjsTest::Evaluate(row.Counts, row.Active, row.Cylinders);
        EXPECT_EQ(r.Result, row.Result) << row.Name;
        EXPECT_EQ(r.Reference, row.Reference) << row.Name;
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_DOUBLE_EQ(r.Corrections[i], row.Corrections[i]) << row.Name << " " << i;
            EXPECT_EQ(r.Classes[i], row.Classes[i]) << row.Name << " " << i;
        }
    }
    // Mean is the plain average of the active counts: (200 + 100 + 100 + 100) / 4 = 125.
    EXPECT_DOUBLE_EQ(InjsTest::Evaluate({200, 100, 100, 100}, four, 4).Mean, 125);
}

// Inside the range the expected heights fit 1000 divided by the count: 100 gives 10 and 250 gives
// 4. Zero, negative counts and 350 give no bar.
TEST(InjectorTestResult, BarsOnlyForCountsInsideTheRange) {
    EXPECT_DOUBLE_EQ(InjsTest::BarHeight(100), 10);
    EXPECT_DOUBLE_EQ(InjsTest::BarHeight(250), 4);
    EXPECT_DOUBLE_EQ(InjsTest::BarHeight(0), 0);
    EXPECT_DOUBLE_EQ(InjsTest::BarHeight(350), 0);
    EXPECT_DOUBLE_EQ(InjsTest::BarHeight(-5), 0);
}

// RingOrder starts at the given index and steps down, wrapping from 0 to 4, so the newest entry is
// listed first. For example, 1 gives 1, 0, 4, 3, 2.
TEST(WorkshopRing, NewestFirstWrappingBelowZero) {
    EXPECT_EQ(Workshop::RingOrder(1), (std::array<int, 5>{1, 0, 4, 3, 2}));
    EXPECT_EQ(Workshop::RingOrder(4), (std::array<int, 5>{4, 3, 2, 1, 0}));
    EXPECT_EQ(Workshop::RingOrder(0), (std::array<int, 5>{0, 4, 3, 2, 1}));
}

// The ratio list holds each whole number from 20 to 100, which makes 81 values. The
// next-inspection list opens with 65535 and then climbs in steps of 1000 and later 5000; its
// positions are the tags that the menu test picks.
TEST(WorkshopMenus, RatioAndNextInspectionValues) {
    const std::vector<double>& ratio = Workshop::InspectionRatioValues();
    ASSERT_EQ(ratio.size(), 81u);
    EXPECT_EQ(ratio.front(), 20);
    EXPECT_EQ(ratio[1], 21);
    EXPECT_EQ(ratio.back(), 100);
    EXPECT_EQ(Workshop::NextInspectionValues(),
              (std::vector<double>{65535, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 15000,
                                   20000, 25000, 30000}));
}

// Fixture that builds the real start-up data modules, the main form and the page of type TPage,
// then keeps the gas controller off-line so each test can set the module's UI state by hand.
template <class TPage>
class PageOverProgram : public ::testing::Test {
protected:
    // HOME and the XDG paths point into a temporary directory, so the preferences and data written
    // during the test stay out of the real user's files.
    void SetUp() override {
        TestApplication("WinDiagnosticTestPagesTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        // Exception texts are collected instead of shown; TearDown fails the test if any appeared.
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TRecordingStartup>();
        Startup->DataModuleCreate();
        Events = new TEventEngine;
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        // Ui is the module state that the page reads. The tests write into it in place of the
        // polling.
        Tarvo = OrvexManager->FindModule<TModuleTarvo>();
        Ui = Tarvo->UIState();
        // The hook runs before the page exists, so a subclass can change the module, such as its
        // debug flag, in time for the page's construction.
        BeforePage();
        Page = TBaseView::Create<TPage>();
        // Auto-connect is switched off and the controller is marked off-line only after
        // ProgramStart, leaving the test without a live connection.
        Startup->ProgramStart();
        ::Config->Preferences()->StoreGasEcuAutoConnect(false);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
    }
    // The page is deleted through deleteLater and its posted DeferredDelete is sent at once, so it
    // is gone before the form, the event engine and the start-up modules it depends on.
    void TearDown() override {
        if (Page) {
            Page->deleteLater();
            QCoreApplication::sendPostedEvents(Page, QEvent::DeferredDelete);
        }
        delete Form.data();
        delete Events;
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    virtual void BeforePage() {}
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    template <class T = QWidget>
    T* Find(const QString& Name) const {
        T* found = Page->PnlView()->template findChild<T*>(Name);
        EXPECT_NE(found, nullptr) << Name.toStdString();
        return found;
    }
    // The UI flags are refreshed before the page's UpdateGUIToHardware, so the page reads flags
    // that already match the new application type.
    void UseApplicationType(TApplicationType Type) {
        OrvexManager->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
        Page->UpdateGUIToHardware();
    }
    // Beeps recorded by the recording start-up object.
    QStringList& Beeps() { return Startup->Recorder->Beeps; }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TRecordingStartup> Startup;
    TEventEngine* Events = nullptr;
    QPointer<TFormMainOrvex> Form;
    QPointer<TPage> Page;
    TModuleTarvo* Tarvo = nullptr;
    TUIStateTarvo* Ui = nullptr;
};

// --- injector test page

using InjectorTestPage = PageOverProgram<TPageDiagnosticInjsTest>;

// Counts 100, 110, 90 and 100 with cylinder 2's multiplier already at 2.0. The calculated
// corrections are 0, 10, -10 and 0.
TEST_F(InjectorTestPage, FinishedTestShowsVerdictAndCopiesTheCorrectionsOnce) {
    Write([&] {
        Ui->FConfigCylindersCount->SetIntValue(4);
        const int counts[] = {100, 110, 90, 100};
        for (std::size_t i = 0; i < 4; ++i) {
            Ui->FGasInjsTestCyclesCountTable[i]->SetIntValue(counts[i]);
        }
        Ui->FConfigInjectorCorrectionMult[1]->SetDoubleValue(2.0);
        Ui->FGasInjsTestFinished->SetEnabled(true);
    });
    // Forcing the binding events for the cylinder count lets the bound per-cylinder widgets hide
    // those above cylinder 4 before they are checked.
    Binder->ForceBindingEvents(Ui->FConfigCylindersCount);
    Page->UpdateCyclicValues();

    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Find<QCheckBox>(QStringLiteral("ChBTestActiveCylinderMask%1").arg(n))->isHidden(), n > 4)
            << n;
        EXPECT_EQ(Find(QStringLiteral("PnlCalcGasInjCorr%1").arg(n))->isHidden(), n > 4) << n;
        EXPECT_EQ(Find(QStringLiteral("PnlConfGasInjCorr%1").arg(n))->isHidden(), n > 4) << n;
        EXPECT_EQ(Find(QStringLiteral("PnlStatusInj%1").arg(n))->isHidden(), n > 4) << n;
    }
    const QStringList expected = {"0", "10", "-10", "0"};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr%1").arg(n))->text(), expected[n - 1])
            << n;
    }
    EXPECT_FALSE(Find(QStringLiteral("PnlGasInjTestStatus"))->isHidden());
    EXPECT_EQ(Find<QLabel>(QStringLiteral("PnlGasInjTestInfo"))->text(),
              QStringLiteral("Gas injectors require corrections"));

    auto* copy = Find<QPushButton>(QStringLiteral("BtBCopyCorrToDevice"));
    ASSERT_TRUE(copy->isEnabled());
    // Copying adds the calculated corrections to the stored multipliers: cylinder 2 goes from 2 to
    // 2 + 10 = 12, and the other cylinders simply take their correction.
    copy->click();
    const auto multipliers = [&] {
        std::vector<double> values;
        Write([&] {
            for (std::size_t i = 0; i < 8; ++i) {
                values.push_back(Ui->FConfigInjectorCorrectionMult[i]->DoubleValue());
            }
        });
        return values;
    };
    EXPECT_EQ(multipliers(), (std::vector<double>{0, 12, -10, 0, 0, 0, 0, 0}));
    Page->UpdateCyclicValues();
    // Once the result has been copied, the next cyclic update disables the button.
    EXPECT_FALSE(copy->isEnabled());
    // A second copy of the same result would add the corrections again.
    Page->CopyCorrectionsToDevice();
    EXPECT_EQ(multipliers(), (std::vector<double>{0, 12, -10, 0, 0, 0, 0, 0}));
    // Exactly one beep is recorded across the first copy and the refused second one.
    EXPECT_EQ(Beeps().size(), 1);
}

// Here cylinder 1 counts 200 against 100, so the reference moves to cylinder 2 and the correction
// reaches its 63.5 limit, shown rounded as "64".
TEST_F(InjectorTestPage, AllCountsAtTheTopCheckTheValveAndKeepTheEdits) {
    Write([&] {
        Ui->FConfigCylindersCount->SetIntValue(4);
        const int counts[] = {200, 100, 100, 100};
        for (std::size_t i = 0; i < 4; ++i) {
            Ui->FGasInjsTestCyclesCountTable[i]->SetIntValue(counts[i]);
        }
        Ui->FGasInjsTestFinished->SetEnabled(true);
    });
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->LastResult().Reference, 2);
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr1"))->text(), QStringLiteral("64"));
    auto* info = Find<QLabel>(QStringLiteral("PnlGasInjTestInfo"));
    EXPECT_EQ(info->text(), QStringLiteral("Gas injectors needs to be replaced"));
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(Qt::red));

    Write([&] {
        for (std::size_t i = 0; i < 4; ++i) {
            Ui->FGasInjsTestCyclesCountTable[i]->SetIntValue(350);
        }
    });
    Page->UpdateCyclicValues();
    EXPECT_EQ(Page->LastResult().Result, 4);
    EXPECT_EQ(info->text(), QStringLiteral("Check if gas valve is working properly"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr1"))->text(), QStringLiteral("64"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr2"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(Find<QPushButton>(QStringLiteral("BtBCopyCorrToDevice"))->isEnabled());

    // No finished test: no verdict, nothing to copy.
    Write([&] { Ui->FGasInjsTestFinished->SetEnabled(false); });
    Page->UpdateCyclicValues();
    // Without a finished test the verdict is 0 and the status panel is hidden.
    EXPECT_EQ(Page->LastResult().Result, 0);
    EXPECT_TRUE(Find(QStringLiteral("PnlGasInjTestStatus"))->isHidden());
}

// The edits show whole numbers with halves rounded to even: 201 against 200 gives 0.5, shown as
// "0"; 203 gives 1.5, shown as "2".
TEST_F(InjectorTestPage, TwoCylinderEditsRoundHalvesToEven) {
    const struct {
        int Second;
        const char* Edit;
    } rows[] = {{201, "0"}, {203, "2"}};
    for (const auto& row : rows) {
        Write([&] {
            Ui->FConfigCylindersCount->SetIntValue(2);
            Ui->FGasInjsTestCyclesCountTable[0]->SetIntValue(200);
            Ui->FGasInjsTestCyclesCountTable[1]->SetIntValue(row.Second);
            Ui->FGasInjsTestFinished->SetEnabled(true);
        });
        Page->UpdateCyclicValues();
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr1"))->text(), QStringLiteral("0"));
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("EdtCalcGasInjCorr2"))->text(), QLatin1String(row.Edit))
            << row.Second;
    }
}

// Cylinder n is bit n-1 of the mask: cylinder 3 alone is 0x04, and all four active is 0x0F. Every
// change writes both the shared mask and its local copy.
TEST_F(InjectorTestPage, CheckBoxesWriteTheMaskAndTheLocalCopy) {
    Write([&] { Ui->FConfigCylindersCount->SetIntValue(4); });
    Binder->ForceBindingEvents(Ui->FConfigCylindersCount);
    Find<QPushButton>(QStringLiteral("BtBSetAllCylindersInactive"))->click();
    int mask = -1, local = -1;
    const auto read = [&] {
        Write([&] {
            mask = Ui->FGasInjsTestSelectedCylindersMask->IntValue();
            local = Ui->FLocalGasInjsTestSelectedCylindersMask->IntValue();
        });
    };
    read();
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(local, 0);
    Find<QCheckBox>(QStringLiteral("ChBTestActiveCylinderMask3"))->click();
    read();
    EXPECT_EQ(mask, 0x04);
    EXPECT_EQ(local, 0x04);
    Find<QPushButton>(QStringLiteral("BtBSetAllCylindersActive"))->click();
    read();
    EXPECT_EQ(mask, 0x0F);
    EXPECT_EQ(local, 0x0F);
    EXPECT_TRUE(Find<QCheckBox>(QStringLiteral("ChBTestActiveCylinderMask4"))->isChecked());
}

// --- other tests page

using OtherTestsPage = PageOverProgram<TPageDiagnosticOtherTests>;

// Shift steps by 5 and a plain click steps by 1. A step that would leave 0 to 255 leaves the value
// alone: 253 + 5 = 258 stays at 253 and 3 - 5 stays at 3. 250 + 5 = 255 lands exactly on the top
// and is kept.
TEST_F(OtherTestsPage, EmergencyStartLimitStepsInsideTheByteAndIgnoresTheRest) {
    const struct {
        int From;
        bool Up;
        bool Shift;
        int To;
    } rows[] = {{253, true, true, 253}, {253, true, false, 254}, {3, false, true, 3},
                {0, false, false, 0},   {10, false, true, 5},    {250, true, true, 255}};
    for (const auto& row : rows) {
        Write([&] { Ui->FMaxNumOfEmergencyStarts->SetIntValue(row.From); });
        Page->LimitClicked(row.Up, row.Shift ? Qt::ShiftModifier : Qt::NoModifier);
        int now = -1;
        Write([&] { now = Ui->FMaxNumOfEmergencyStarts->IntValue(); });
        EXPECT_EQ(now, row.To) << row.From << (row.Up ? " up" : " down") << (row.Shift ? " shift" : "");
    }
    // This page's own rule: out of range is ignored without the beep of the other steppers.
    EXPECT_TRUE(Beeps().isEmpty()) << Beeps().join(' ').toStdString();

    // The arrows read Shift at the click.
    Write([&] { Ui->FMaxNumOfEmergencyStarts->SetIntValue(100); });
    auto* arrows = Find<TUpDown>(QStringLiteral("UpDMaxNumOfEmergencyStart"));
    // A real mouse click on the arrows with Shift held steps by 5 (100 to 105). The down arrow
    // without Shift steps by 1 (105 to 104).
    QTest::mouseClick(arrows->UpButton(), Qt::LeftButton, Qt::ShiftModifier);
    int now = -1;
    Write([&] { now = Ui->FMaxNumOfEmergencyStarts->IntValue(); });
    EXPECT_EQ(now, 105);
    QTest::mouseClick(arrows->DownButton(), Qt::LeftButton);
    Write([&] { now = Ui->FMaxNumOfEmergencyStarts->IntValue(); });
    EXPECT_EQ(now, 104);
}

// The application type alone decides whether the emergency-start group or the two temperature
// panels show, and switching back reverses it.
TEST_F(OtherTestsPage, DirectInjectionShowsTheCurrentSourceTemperaturesInsteadOfEmergencyStarts) {
    UseApplicationType(AT_DI_M48_std);
    EXPECT_TRUE(Find(QStringLiteral("GrBEmergencyStarts"))->isHidden());
    EXPECT_FALSE(Find(QStringLiteral("PnlTemp1"))->isHidden());
    EXPECT_FALSE(Find(QStringLiteral("PnlTemp2"))->isHidden());
    UseApplicationType(AT_MPI_M48_std);
    EXPECT_FALSE(Find(QStringLiteral("GrBEmergencyStarts"))->isHidden());
    EXPECT_TRUE(Find(QStringLiteral("PnlTemp1"))->isHidden());
    EXPECT_TRUE(Find(QStringLiteral("PnlTemp2"))->isHidden());
    // The reset of the temperatures is a debug panel; the main module is not in debug mode here.
    EXPECT_TRUE(Find(QStringLiteral("PnlResetTemps"))->isHidden());
    // The page's thread option switch adds optRealVarsExtd to the manager's options or removes it.
    Page->SetThreadOptions(true);
    EXPECT_TRUE(OrvexManager->GetThreadOptions().Contains(optRealVarsExtd));
    Page->SetThreadOptions(false);
    EXPECT_FALSE(OrvexManager->GetThreadOptions().Contains(optRealVarsExtd));
}

class OtherTestsPageInDebug : public OtherTestsPage {
protected:
    // Debug is set through BeforePage so the page sees it when it is built.
    void BeforePage() override { Tarvo->SetDebug(true); }
};

TEST_F(OtherTestsPageInDebug, ShowsTheTemperatureReset) {
    EXPECT_FALSE(Find(QStringLiteral("PnlResetTemps"))->isHidden());
}

// --- workshop page

using WorkshopPage = PageOverProgram<TPageWorkshop>;

// Device time of 2024-03-15 10:30 plus Minutes: year << 20, month << 16, day << 11, hour << 6, minute.
int DeviceTime(int Minutes) {
    // With Minutes up to 4 the minute field reaches at most 34, below 64, so it never carries into
    // the hour bits.
    return (2024 << 20) | (3 << 16) | (15 << 11) | (10 << 6) | (30 + Minutes);
}

// LastModificationIdx 1 makes the rows follow RingOrder(1): entries 1, 0, 4, 3 and 2, with minutes
// 31, 30, 34, 33 and 32. Entry 4 carries this computer's volume serial, so its row 3 is the one
// drawn red.
TEST_F(WorkshopPage, LastChangesNewestFirstWithBlankRowsAndThisComputerInRed) {
    const auto thisComputer = static_cast<int>(PlatformUtil->GetSystemVolumeSerialNumber());
    Write([&] {
        const int codes[] = {0x12345678, 0x0000ABCD, 0x11112222, 0x33334444, 0x55556666};
        for (std::size_t i = 0; i < 5; ++i) {
            Ui->FLastChangesPCtimeAndDate[i]->SetIntValue(DeviceTime(static_cast<int>(i)));
            Ui->FLastChangesPCcomputerCode[i]->SetIntValue(codes[i]);
        }
        Ui->FLastChangesPCcomputerCode[4]->SetIntValue(thisComputer);
        Ui->FLastModificationIdx->SetIntValue(1);
    });
    Page->RefillChanges();
    auto* grid = Find<TAdvStringGrid>(QStringLiteral("StGLastChangesList"));
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Date"));
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("Computer code"));
    const QStringList dates = {"2024-03-15 10:31", "2024-03-15 10:30", "2024-03-15 10:34", "2024-03-15 10:33",
                               "2024-03-15 10:32"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(grid->Cells(0, row), dates[row - 1]) << row;
    }
    // Codes show as two four-digit hex halves joined by a dash: 0x0000ABCD is shown as
    // "0000-ABCD".
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("0000-ABCD"));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("1234-5678"));
    EXPECT_EQ(grid->Cells(1, 4), QStringLiteral("3333-4444"));
    EXPECT_TRUE(Page->CodeCellRed(3));
    EXPECT_FALSE(Page->CodeCellRed(2));
    // The label shows this computer's code in the same format as its grid row.
    EXPECT_EQ(Find<QLabel>(QStringLiteral("LblComputerCodeValue"))->text(), grid->Cells(1, 3));

    // An unset entry is a blank row; the older ones below still show.
    Write([&] { Ui->FLastChangesPCtimeAndDate[0]->SetIntValue(0); });
    // With entry 0 at time zero, row 2 shows single spaces in both cells, and entry 4 still
    // follows on row 3.
    Page->RefillChanges();
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral(" "));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral(" "));
    EXPECT_EQ(grid->Cells(0, 3), QStringLiteral("2024-03-15 10:34"));
}

TEST_F(WorkshopPage, InspectionMenusPassTheChosenValue) {
    // Passing a button's menu item with the given Tag. A failed ASSERT inside the lambda only
    // leaves the lambda, so the test carries on.
    const auto choose = [&](const char* Button, int Tag) {
        auto* button = Find<TAdvGlowButton>(QLatin1String(Button));
        // The binder makes the menu when the pointer enters the button and fills it as it opens.
        button->OnEnter(button);
        QMenu* menu = button->DropDownMenu();
        ASSERT_NE(menu, nullptr) << Button;
        emit menu->aboutToShow();
        for (QAction* item : menu->findChildren<QAction*>()) {
            // Only leaf actions count; an action that opens a submenu is skipped even if its tag
            // matches.
            if (item->property("Tag").isValid() && item->property("Tag").toInt() == Tag && !item->menu()) {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << Button << " has no item " << Tag;
    };
    // Tags act as positions in the value lists: next-inspection tag 0 is 65535, tag 11 is 15000,
    // and ratio tag 5 is 20 + 5 = 25.
    choose("GwBNextInspection", 0);
    int next = 0, ratio = 0;
    Write([&] { next = Ui->FNextInspectionDistance->IntValue(); });
    EXPECT_EQ(next, 65535);
    choose("GwBNextInspection", 11);
    Write([&] { next = Ui->FNextInspectionDistance->IntValue(); });
    EXPECT_EQ(next, 15000);
    choose("GwBInspectionRatio", 5);
    Write([&] { ratio = Ui->FInspectionTimeDistRatio->IntValue(); });
    EXPECT_EQ(ratio, 25);
}

// The lock flag disables both tabs and puts a "Device locked" hint on an overlay named after the
// inspection tab. The working-time label and group stay enabled.
TEST_F(WorkshopPage, LockedControllerDisablesBothTabsButNotTheWorkingTimes) {
    auto* inspection = Find(QStringLiteral("AdvSmTbPageInspectionInfo"));
    auto* details = Find(QStringLiteral("AdvSmTbPageDetails"));
    Write([&] { Ui->FRealDeviceIsLocked->SetEnabled(true); });
    OrvexControllerVcl->RefreshUIFlags();
    Page->UpdateGUIToHardware();
    EXPECT_FALSE(inspection->isEnabled());
    EXPECT_FALSE(details->isEnabled());
    bool hinted = false;
    for (QLabel* overlay : CommonUi->ControlOverlays()) {
        // An overlay matches by name: the tab's object name followed by "_DisabledHintLabel". The
        // hint text may be in its tooltip or its text.
        if (overlay->objectName() == inspection->objectName() + QStringLiteral("_DisabledHintLabel")) {
            hinted = (overlay->toolTip() + overlay->text()).contains(QStringLiteral("Device locked"));
        }
    }
    EXPECT_TRUE(hinted);
    EXPECT_TRUE(Find(QStringLiteral("LblDeviceWorkTimeTotalVal"))->isEnabled());
    EXPECT_TRUE(Find(QStringLiteral("GrBWorkTime"))->isEnabled());

    Write([&] { Ui->FRealDeviceIsLocked->SetEnabled(false); });
    // As with the application type, the UI flags are refreshed before the page updates, so
    // clearing the lock enables both tabs again.
    OrvexControllerVcl->RefreshUIFlags();
    Page->UpdateGUIToHardware();
    EXPECT_TRUE(inspection->isEnabled());
    EXPECT_TRUE(details->isEnabled());
}

}  // namespace
