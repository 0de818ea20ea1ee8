// labels: e2e
// The whole program offscreen, connected to the simulated controller, drives the gas-injector
// corrections through their actions and checks what reaches the controller:
// - banks (Ctrl+F5): the steps and their limits with the beep and the gas-map invalidation, the
//   banks write, the bank assignment and the bank-2 group, erasing, the rows of the active
//   cylinders and the warning line;
// - the DI further-injections window: its toggle action, hiding and restoring over the pages, a
//   step written to the DI configuration, the firmware gate of rows 5 and 6, the debug group, and
//   closing itself on a controller without direct injection.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Lib.Warnings.h"
#include "Lib.WarningsVcl.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "UpDown.h"
#include "WaitFor.h"
#include "Win.DlgConfigBanks.h"
#include "Win.DlgDISubstTimeCorr.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

// Request code that the second test counts through rig.Requests. A DI configuration write has
// reached the simulated controller once its count grows after a click.
constexpr std::uint8_t KDiConfigWrite = 133;

using TSimRig = TSimControllerRig;

// Connects and waits until the checks after connecting have ended and nothing is left to write.
bool ConnectAndSettle(TStartup& Startup, TSimRig& Rig, const bool& Checked) {
    // The connection's result is not checked here. The conditions below decide whether the program
    // settled.
    ConnectToPort(Startup, Rig.sim.PortPath());
    // The conditions short-circuit in order, so a program outside application mode returns false
    // without waiting. Checked is the caller's flag, set by the hook that NoteWhenRun installs. A
    // caller connecting a second time must reset it to false first, or the old true passes at
    // once.
    return Startup.Manager()->IsApplicationModeActive() &&
           WaitFor([&] { return Checked && !QApplication::activeModalWidget(); }, 20s) &&
           WaitFor([&] { return !Startup.Manager()->GetPendingSettingsWrite(); }, 5s);
}

// The unlock offer is declined; every other box gets Yes or OK.
QString NoToUnlock(const QString& Text) {
    // The match is case-sensitive and looks anywhere in the text. The empty string is the value
    // that AnswerPlatformDialogs receives for every other box.
    return Text.contains(QStringLiteral("unlock")) ? QStringLiteral("No") : QString();
}

// Counts the program's gas-map invalidations: each sets LocalInvalidGasMap, which the counter
// takes back to 0 at once so the next one shows too.
struct TInvalidations {
    // Keeps the handler already installed and calls it first, so the program's own reaction to the
    // flag still runs before the count.
    explicit TInvalidations(TUIStateTarvo* Ui)
        : Flag(Ui->FLocalInvalidGasMap), Previous(Flag->OnAfterChange()) {
        Flag->SetOnAfterChange([this](TVariable* Variable) {
            if (Previous) {
                Previous(Variable);
            }
            // A zero value is not counted, so the reset to 0 on the next line adds nothing to
            // Count.
            if (Variable->IntValue() != 0) {
                ++Count;
                Variable->SetIntValue(0);
            }
        });
    }
    // Puts back the previous handler. The installed lambda captures this, so it must be gone
    // before the counter on the scenario's stack is destroyed.
    ~TInvalidations() { Flag->SetOnAfterChange(Previous); }
    // Returns the invalidations since the last Take and starts again from 0. The scenario calls it
    // before each action to drop what came earlier.
    int Take() { return std::exchange(Count, 0); }
    TVariable* Flag;
    TVariableEvent Previous;
    int Count = 0;
};

// Writes under TVariable's section lock, as every direct variable access in these tests does.
void SetValue(TVariable* Variable, double Value) {
    TVariable::TSectionLock lock;
    Variable->SetDoubleValue(Value);
}

// Reads under the same section lock that SetValue takes.
double ValueOf(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->DoubleValue();
}

// Looks for a child named after the control with "_DisabledHintLabel" appended. It returns that
// child's tooltip only while it is shown, so an empty result means either no cover or a hidden
// one.
QString CoverHint(QWidget* Dialog, const char* Control) {
    auto* cover = Dialog->findChild<QWidget*>(QLatin1String(Control) + QStringLiteral("_DisabledHintLabel"));
    return cover && !cover->isHidden() ? cover->toolTip() : QString();
}

TEST(InjectorCorrectionsE2E, BanksStepWriteAssignAndEraseTheCorrections) {
    TOrvexApplication& app = TestApplication("WinInjectorCorrectionsE2ETest");
    QStringList shown;
    // Every message the program reports lands in shown, which must stay empty. The handler
    // captures a local, so it is reset to nullptr at the end.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    // The same argument as the rig that the second test uses as its controller without direct
    // injection.
    TSimRig rig(false);
    // This start-up records beeps, so each step can check for "UpdownClick".
    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    bool checked = false;
    QString failure;
    QStringList boxes;

    // One step: the up-down, the arrow, the modifiers, the value before and the value after.
    struct TStep {
        const char* UpDown;
        bool Up;
        Qt::KeyboardModifiers Modifiers;
        double Before;
        double After;
        bool Beep;
        int Invalidations;
    };
    // Worked rows: injector 3 at 62.0 with Shift+Up would reach 64.5, so it stops at 63.5, beeps
    // and invalidates once. Injector 2 already at 63.5 beeps with no change and no invalidation.
    // Injector 4 at 0 with Shift+Down goes to -2.5 silently. The bank-2 offset at 1.2 with
    // Shift+Up stops at 1.27 with a beep.
    const TStep steps[] = {
        {"UpDBanksCorrsInj2", true, Qt::NoModifier, 63.5, 63.5, true, 0},
        {"UpDBanksCorrsInj3", true, Qt::ShiftModifier, 62.0, 63.5, true, 1},
        {"UpDBanksCorrsInj4", false, Qt::ShiftModifier, 0, -2.5, false, 1},
        {"UpDBanksCorrsInjOffset1", false, Qt::NoModifier, -1.28, -1.28, true, 0},
        {"UpDBanksCorrsInjOffset2", true, Qt::NoModifier, 0, 0.01, false, 1},
        {"UpDBank2CorrMult", false, Qt::NoModifier, -64, -64, true, 0},
        {"UpDBank2CorrOffset", true, Qt::ShiftModifier, 1.2, 1.27, true, 1},
    };
    // The -1 default marks a step that never recorded its invalidations.
    struct TOutcome {
        double Value = 0;
        bool Beep = false;
        int Invalidations = -1;
    };
    std::vector<TOutcome> outcomes;
    std::vector<bool> rowsShown;
    QString hintAllOnBank1;
    bool groupEnabledWithBank2 = false;
    bool writtenShiftUp = false;
    bool writtenBank2 = false;
    // Both erase counts start at -1, so a scenario that stops early cannot match the expected 4
    // and 0.
    int erasedFour = -1;
    int erasedNone = -1;
    bool multipliersZero = false;
    QString warningFirst;
    QString warningSuspicious;
    // Starts non-empty, so the isEmpty check passes only if the dialog's label was really read.
    QString warningNone = QStringLiteral("unset");
    bool warningHidden = false;

    const auto scenario = [&] {
        // The guard closes the form on every return path, including the early one after a failed
        // connection.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TUIStateTarvo* ui = startup->ModuleTarvo()->UIState();
        if (!ConnectAndSettle(*startup, rig, checked)) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        Config->Preferences()->StoreClearInvalidGasMap(true);
        {
            // Four cylinders with no injector on bank 2. The dialog should show only the first
            // four rows and cover the bank-2 group with its hint.
            TVariable::TSectionLock lock;
            ui->FConfigCylindersCount->SetIntValue(4);
            for (TVariable* flag : ui->FOptionBank2Injector) {
                flag->SetIntValue(0);
            }
        }
        // Installed after the setup above, so only changes made inside the dialog are counted.
        TInvalidations invalidations(ui);
        // Maps each up-down's object name to the variable it edits, for eight injectors plus the
        // two bank-2 values.
        std::map<QString, TVariable*> variables;
        for (int n = 1; n <= 8; ++n) {
            variables[QStringLiteral("UpDBanksCorrsInj%1").arg(n)] = ui->FConfigInjectorCorrectionMult[n - 1];
            variables[QStringLiteral("UpDBanksCorrsInjOffset%1").arg(n)] =
                ui->FConfigInjectorCorrectionOffset[n - 1];
        }
        variables[QStringLiteral("UpDBank2CorrMult")] = ui->FConfigBank2CorrMult;
        variables[QStringLiteral("UpDBank2CorrOffset")] = ui->FConfigBank2CorrOffset;
        // Ctrl+F5 goes to the active window, so the form is activated first. The wait's result is
        // not checked: if the dialog does not open, WithModalDialog reports it in failure.
        form->activateWindow();
        WaitFor([&] { return QApplication::activeWindow() == form; }, 2s);
        // The first lambda opens the dialog and the second runs while it is modal. Any problem is
        // written to failure.
        WithModalDialog<TDlgConfigBanks>(
            [&] { QTest::keyClick(form, Qt::Key_F5, Qt::ControlModifier); },
            [&](TDlgConfigBanks* Dialog) {
                // Rows are read before anything changes, with the four-cylinder setting applied.
                for (QFrame* row : Dialog->FPnlBanksInj) {
                    rowsShown.push_back(!row->isHidden());
                }
                hintAllOnBank1 = CoverHint(Dialog, "GrBBank2Correction");
                // Injector 2 on bank 2: bit 1 of the first byte.
                Dialog->findChild<QRadioButton*>(QStringLiteral("RdGBanksInj2_1"))->click();
                // Waits for the banks block in the simulated controller, which confirms that the
                // click was written and not only shown.
                writtenBank2 = WaitFor(
                    [&] {
                        const TSimBytes banks = rig.tarvo.Bytes(QStringLiteral("TarvoBanks"));
                        return !banks.empty() && banks[0] == 0x02;
                    },
                    10s);
                // With an injector on bank 2, the group must be enabled and its cover hint gone.
                groupEnabledWithBank2 = Dialog->GrBBank2Correction->isEnabled() &&
                                        CoverHint(Dialog, "GrBBank2Correction").isEmpty();

                for (const TStep& step : steps) {
                    TVariable* variable = variables.at(QLatin1String(step.UpDown));
                    // The start value is written straight to the variable, bypassing the dialog.
                    SetValue(variable, step.Before);
                    // Drops earlier invalidations, including any that the preset itself caused, so
                    // only the click is counted.
                    invalidations.Take();
                    startup->Beeper->Beeps.clear();
                    auto* upDown = Dialog->findChild<TUpDown*>(QLatin1String(step.UpDown));
                    QTest::mouseClick(step.Up ? upDown->UpButton() : upDown->DownButton(), Qt::LeftButton,
                                      step.Modifiers);
                    outcomes.push_back({ValueOf(variable),
                                        startup->Beeper->Beeps.contains(QStringLiteral("UpdownClick")),
                                        invalidations.Take()});
                }

                // Shift+Up on injector 1's multiplier: 2.5 %, raw 5, the second byte of the banks.
                SetValue(ui->FConfigInjectorCorrectionMult[0], 0);
                // Raw 5 for 2.5 % gives 0.5 % per raw unit in the second byte.
                QTest::mouseClick(Dialog->UpDBanksCorrsInj[0]->UpButton(), Qt::LeftButton, Qt::ShiftModifier);
                writtenShiftUp = WaitFor(
                    [&] {
                        const TSimBytes banks = rig.tarvo.Bytes(QStringLiteral("TarvoBanks"));
                        return banks.size() > 1 && banks[1] == 5;
                    },
                    10s);

                // Multipliers 1 .. 4 are 2.5, 63.5, 63.5 and -2.5 now: four changes, then none.
                invalidations.Take();
                QTest::mouseClick(Dialog->AdvGwBEraseMultiplers, Qt::LeftButton);
                // Four multipliers were non-zero, so one erase should invalidate four times.
                erasedFour = invalidations.Take();
                // Checks all eight multipliers, not only the four that were changed.
                multipliersZero = std::all_of(ui->FConfigInjectorCorrectionMult.begin(),
                                              ui->FConfigInjectorCorrectionMult.end(),
                                              [](TVariable* V) { return ValueOf(V) == 0; });
                // A second erase finds everything at zero and should change nothing.
                QTest::mouseClick(Dialog->AdvGwBEraseMultiplers, Qt::LeftButton);
                erasedNone = invalidations.Take();

                // The warning line, read at once after the warnings are set.
                TWarnings* warnings = OrvexControllerVcl->Warnings();
                // The bank and ignition warnings are all cleared first, so each reading depends
                // only on the flags set just before it.
                std::vector<TSoftwareWarning*> seven = {warnings->FWarnIgnitionSeqNotDetected,
                                                        warnings->FWarnIncorrectIgnitionSequence,
                                                        warnings->FWarnUnsupportedIgnitionSequence,
                                                        warnings->FWarnOneBankAssigned,
                                                        warnings->FWarnTwoBanksAssigned,
                                                        warnings->FWarnBanksNotEqual,
                                                        warnings->FWarnSuspiciousBankAssignment};
                for (TSoftwareWarning* warning : seven) {
                    warning->FPresent = false;
                }
                // Both are present, yet the expected line is the ignition one alone, so it takes
                // precedence over banks-not-equal.
                warnings->FWarnBanksNotEqual->FPresent = true;
                warnings->FWarnIncorrectIgnitionSequence->FPresent = true;
                // The warning text is rebuilt only by this refresh, so it is called after each
                // change of the flags.
                Dialog->UpdateCyclicValues();
                warningFirst = Dialog->BankWarningText();
                warnings->FWarnBanksNotEqual->FPresent = false;
                warnings->FWarnIncorrectIgnitionSequence->FPresent = false;
                warnings->FWarnSuspiciousBankAssignment->FPresent = true;
                Dialog->UpdateCyclicValues();
                warningSuspicious = Dialog->BankWarningText();
                warnings->FWarnSuspiciousBankAssignment->FPresent = false;
                // No warning, the box ticked, but no direct injection: hidden and empty.
                Dialog->ChBShowExpectBankAssign->setChecked(true);
                Dialog->UpdateCyclicValues();
                warningNone = Dialog->LblBankWarnings->text();
                warningHidden = Dialog->LblBankWarnings->isHidden();
            },
            failure);
    };
    // Runs once the main window shows. checked becomes true when the controller's after-connect
    // checks have run.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // Answered from the start: the start-up may ask before the window shows.
    QObject answersOwner;
    AnswerPlatformDialogs(&answersOwner, boxes, NoToUnlock);
    // Returns the program's exit code after the scenario has closed the form.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Four cylinders give four shown rows out of eight.
    EXPECT_EQ(rowsShown, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(hintAllOnBank1, QStringLiteral("Bank2: Injectors not assigned"));
    // ASSERT so the loop below never indexes past the recorded outcomes.
    ASSERT_EQ(outcomes.size(), std::size(steps));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_NEAR(outcomes[i].Value, steps[i].After, 1e-9) << steps[i].UpDown;
        EXPECT_EQ(outcomes[i].Beep, steps[i].Beep) << steps[i].UpDown;
        EXPECT_EQ(outcomes[i].Invalidations, steps[i].Invalidations) << steps[i].UpDown;
    }
    EXPECT_TRUE(writtenShiftUp);
    EXPECT_TRUE(writtenBank2);
    EXPECT_TRUE(groupEnabledWithBank2);
    EXPECT_EQ(erasedFour, 4);
    EXPECT_TRUE(multipliersZero);
    EXPECT_EQ(erasedNone, 0);
    EXPECT_EQ(warningFirst, QStringLiteral("Invalid ignition sequence"));
    EXPECT_TRUE(
        warningSuspicious.startsWith(QStringLiteral("Suspicious bank assignment\r\nExpected assignment: ")))
        << warningSuspicious.toStdString();
    EXPECT_TRUE(warningNone.isEmpty()) << warningNone.toStdString();
    EXPECT_TRUE(warningHidden);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // Cleared because the handler captures this test's local list.
    TOrvexApplication::OnShowException = nullptr;
}

TEST(InjectorCorrectionsE2E, FurtherInjectionsWindowFollowsThePagesAndTheController) {
    TOrvexApplication& app = TestApplication("WinInjectorCorrectionsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    // The rig connected first in this test; its failure text calls it the simulated DI controller.
    TSimRig rig(true, 3);
    // Connected last, to check that the window closes on a controller without direct injection.
    TSimRig plain(false);
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checked = false;
    QString failure;
    QStringList boxes;

    bool opened = false;
    bool checkedWhileOpen = false;
    bool row2Enabled = false;
    bool rows56Disabled = false;
    QString row5Hint;
    std::vector<std::pair<std::size_t, int>> changedBytes;
    bool hiddenOnStatus = false;
    bool restoredInPlace = false;
    bool closedBySecondRun = false;
    bool uncheckedAfterClose = false;
    int narrowWidth = 0;
    int wideWidth = 0;
    // -1 means the debug group was not found or not shown, which fails the width check.
    int debugGroupWidth = -1;
    bool expectedPanelShown = false;
    QString expectedLine;
    QColor expectedFont;
    QColor expectedBack;
    bool closedOnPlainController = false;

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        if (!ConnectAndSettle(*startup, rig, checked)) {
            failure = QStringLiteral("not connected to the simulated DI controller");
            return;
        }
        TAction* action = controller->Action("ActDlgSubstractValDI");
        // The map page is shown first, so the window opens over a known page.
        controller->Action("ActMap")->Execute();
        action->Execute();
        // Instance gives the open window or nullptr, which is how closing is checked below.
        TDlgDISubstTimeCorr* window = TDlgDISubstTimeCorr::Instance();
        opened = window && WaitFor([&] { return window->isVisible(); }, 5s);
        if (!opened) {
            failure = QStringLiteral("the window did not open on the map page");
            return;
        }
        checkedWhileOpen = action->isChecked();
        // The width without the debug group, compared later with the width in debug mode.
        narrowWidth = window->width();
        // The rows follow the controller's injectors from the window's first refresh on.
        rows56Disabled = WaitFor(
            [&] {
                return !window->findChild<QWidget*>(QStringLiteral("PnlDISubstInj5"))->isEnabled() &&
                       !window->findChild<QWidget*>(QStringLiteral("PnlDISubstInj6"))->isEnabled();
            },
            5s);
        // Read after rows 5 and 6 have settled, so the rows already follow the controller.
        row2Enabled = window->findChild<QWidget*>(QStringLiteral("PnlDISubstInj2"))->isEnabled();
        row5Hint = CoverHint(window, "PnlDISubstInj5");

        // "+" on row 2's multiplier: one byte of the DI configuration goes up by one.
        const TSimBytes before = rig.di.Config();
        // Taken before the click, so the wait below sees only the write that the click caused.
        const int writes = rig.Requests(KDiConfigWrite);
        QTest::mouseClick(window->findChild<TUpDown*>(QStringLiteral("UpDDISubstInj2"))->UpButton(),
                          Qt::LeftButton);
        if (WaitFor([&] { return rig.Requests(KDiConfigWrite) > writes; }, 10s)) {
            const TSimBytes after = rig.di.Config();
            // Compares only the common length, so a block of another size cannot overrun either
            // buffer.
            for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
                if (before[i] != after[i]) {
                    // Bytes are compared as signed: 0xFF to 0x00 reads as -1 to 0, a change of 1
                    // rather than -255.
                    changedBytes.emplace_back(i, int(std::int8_t(after[i])) - int(std::int8_t(before[i])));
                }
            }
        }

        // Saved before hiding, to check that the window comes back at the same place.
        const QPoint place = window->pos();
        controller->Action("ActStatus")->Execute();
        hiddenOnStatus = window->isHidden();
        controller->Action("ActModel")->Execute();
        restoredInPlace = window->isVisible() && window->pos() == place;

        // A second run of the toggle action closes the window instead of reopening it.
        action->Execute();
        closedBySecondRun = TDlgDISubstTimeCorr::Instance() == nullptr;
        uncheckedAfterClose = !action->isChecked();

        // In the DI debug mode the injection-time check widens the window, and the banks dialog
        // offers the expected assignment.
        startup->ModuleDI()->SetDebug(true);
        action->Execute();
        window = TDlgDISubstTimeCorr::Instance();
        if (window) {
            wideWidth = window->width();
            auto* debug = window->findChild<QWidget*>(QStringLiteral("GrBTrueTimeDebug"));
            // The width difference between the two windows must equal this group's width.
            debugGroupWidth = debug && !debug->isHidden() ? debug->width() : -1;
        }
        WithModalDialog<TDlgConfigBanks>(
            [&] { controller->Action("ActDlgConfigBanks")->Execute(); },
            [&](TDlgConfigBanks* Dialog) {
                expectedPanelShown = !Dialog->PnlShowExpectBankAssign->isHidden();
                TWarnings* warnings = controller->Warnings();
                // All seven warnings are cleared, so the dialog shows the expected-assignment line
                // instead of a warning.
                for (TSoftwareWarning* warning :
                     {warnings->FWarnIgnitionSeqNotDetected, warnings->FWarnIncorrectIgnitionSequence,
                      warnings->FWarnUnsupportedIgnitionSequence, warnings->FWarnOneBankAssigned,
                      warnings->FWarnTwoBanksAssigned, warnings->FWarnBanksNotEqual,
                      warnings->FWarnSuspiciousBankAssignment}) {
                    warning->FPresent = false;
                }
                Dialog->ChBShowExpectBankAssign->setChecked(true);
                Dialog->UpdateCyclicValues();
                expectedLine = Dialog->BankWarningText();
                // The colours are read only when the label fills its background. Otherwise they
                // stay invalid QColors and the colour checks fail.
                if (Dialog->LblBankWarnings->autoFillBackground()) {
                    expectedFont = Dialog->LblBankWarnings->palette().color(QPalette::WindowText);
                    expectedBack = Dialog->LblBankWarnings->palette().color(QPalette::Window);
                }
            },
            failure);
        // Debug mode is switched off before the second connection.
        startup->ModuleDI()->SetDebug(false);

        // A controller without direct injection: the window closes itself.
        checked = false;
        if (!ConnectAndSettle(*startup, plain, checked)) {
            failure = QStringLiteral("not connected to the simulated controller without direct injection");
            return;
        }
        // Nothing here closes the window, so only the program's reaction to the new controller can
        // make Instance return nullptr.
        closedOnPlainController = WaitFor([] { return TDlgDISubstTimeCorr::Instance() == nullptr; }, 5s);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // Answered from the start: the start-up may ask before the window shows.
    QObject answersOwner;
    AnswerPlatformDialogs(&answersOwner, boxes, NoToUnlock);
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(checkedWhileOpen);
    EXPECT_TRUE(row2Enabled);
    EXPECT_TRUE(rows56Disabled);
    EXPECT_FALSE(row5Hint.isEmpty());
    EXPECT_EQ(changedBytes.size(), 1u);
    if (!changedBytes.empty()) {
        EXPECT_EQ(changedBytes[0].second, 1);
    }
    EXPECT_TRUE(hiddenOnStatus);
    EXPECT_TRUE(restoredInPlace);
    EXPECT_TRUE(closedBySecondRun);
    EXPECT_TRUE(uncheckedAfterClose);
    EXPECT_GT(debugGroupWidth, 0);
    // Only the debug group makes the window wider.
    EXPECT_EQ(wideWidth - narrowWidth, debugGroupWidth);
    EXPECT_TRUE(expectedPanelShown);
    EXPECT_TRUE(expectedLine.startsWith(QStringLiteral("[DIRECT] Expected assignment: ")))
        << expectedLine.toStdString();
    EXPECT_EQ(expectedFont, QColor(128, 0, 0));
    EXPECT_EQ(expectedBack, QColor(255, 255, 210));
    EXPECT_TRUE(closedOnPlainController);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // Cleared because the handler captures this test's local list.
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
