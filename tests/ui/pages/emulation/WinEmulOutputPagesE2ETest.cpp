// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller: "Emulation
// 1" shows the output-1 page; choosing ECW in its type menu (the questions answered Yes) writes the
// configuration once with the new type; on the manual ECW the "40%" preset, confirmed, writes the
// ECW block once with the five points; the chart shows the simulated input-1 voltage; a manual EZP
// with the points (0.50, 1.00) and (2.50, 5.00) has "Apply" write multiplier 2.00 and offset 0.00
// in one write.

#include <algorithm>
#include "AdvGlowButton.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "RActions.h"
#include "RecordingStartup.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlEmulEcw.h"
#include "Win.CtlEmulEzp.h"
#include "Win.CtlRealInOutChart.h"
#include "Win.FormMain.h"
#include "Win.PageEmulFuncInOut1.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KConfigWrite = 0xC5;
constexpr std::uint8_t KBlockWrite = 0xC7;
constexpr std::uint8_t KEcwBlock = 5;
constexpr std::uint8_t KEzpBlock = 6;
// EmulationType1 in the configuration: after the bits, ten input types, four 12 V functions and
// ten averagings.
constexpr std::size_t KEmulationType1 = 25;

std::vector<TSimBytes> Writes(const TSimulatedController& Sim, std::uint8_t Code, int Block = -1) {
    std::vector<TSimBytes> writes;
    for (const TSimRequest& request : Sim.Requests()) {
        if (request.Code() == Code &&
            (Block < 0 || (!request.Data().empty() && request.Data()[0] == Block))) {
            writes.push_back(request.Data());
        }
    }
    return writes;
}

bool Contains(const TSimBytes& Data, const TSimBytes& Part) {
    return std::search(Data.begin(), Data.end(), Part.begin(), Part.end()) != Data.end();
}

bool StartsWith(const TSimBytes& Data, const TSimBytes& Head) {
    return Data.size() >= Head.size() && std::equal(Head.begin(), Head.end(), Data.begin());
}

// The 40 % preset's five points, input and output in mV, high byte first.
const TSimBytes KEcw40Points = {0x01, 0x40, 0x01, 0xC2, 0x03, 0xE8, 0x05, 0x78, 0x07, 0xD0,
                                0x0A, 0xF0, 0x0B, 0xB8, 0x10, 0x68, 0x0C, 0xB2, 0x11, 0xC6};
// The calculator's result: block byte, the manual type, then multiplier x 100 and offset in mV.
const TSimBytes KEzpCalcHead = {KEzpBlock, EZP_MANUAL, 0x00, 0xC8, 0x00, 0x00};

// Gives the button the focus (which makes a bound button's menu), drops its menu down as a click
// would and triggers the item carrying Code.
bool ChooseFromMenu(TAdvGlowButton* Button, int Code) {
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(Button, &focus);
    QMenu* Menu = Button->DropDownMenu();
    if (!Menu) {
        return false;
    }
    emit Menu->aboutToShow();
    for (QAction* item : Menu->findChildren<QAction*>()) {
        const QVariant tag = item->property("Tag").isValid() ? item->property("Tag") : item->data();
        if (!item->isSeparator() && !item->menu() && tag.isValid() && tag.toInt() == Code) {
            item->trigger();
            return true;
        }
    }
    return false;
}

TEST(EmulOutputPagesE2E, TypePresetChartAndCalculatorReachTheController) {
    TOrvexApplication& app = TestApplication("WinEmulOutputPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    // The direct-injection software offers ECW and EZP on output 1.
    identity.Record.AppType = 2;
    identity.Record.AppTarget = 1;
    identity.Record.BootTarget = 1;
    identity.Record.ApplicationType = AT_DI_M48_std;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    emul.SetReadingWord(SimEmulReadings::Input1, 2340);  // 2.34 V

    auto* startup = new TRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QTimer answer;
    AnswerModalDialogs(answer);

    bool checked = false;
    std::vector<TSimBytes> typeWrites, ecwWrites, ezpWrites;
    bool chartShowsInput = false;

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // Counts start once no write of Block has come for half a second.
        const auto untilQuiet = [&](std::uint8_t Block) {
            for (int quiet = 0; quiet < 20; ++quiet) {
                const std::size_t seen = Writes(sim, KBlockWrite, Block).size();
                WaitFor([&] { return false; }, 500ms);
                if (Writes(sim, KBlockWrite, Block).size() == seen) {
                    break;
                }
            }
        };
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return manager->GetDirectInjection(); }, 10s)) {
            return fail("the direct-injection software is not seen");
        }
        // What the program does after connecting (refreshing every page from the controller)
        // would take back a choice made before it is done.
        if (!WaitFor([&] { return checked && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        TUIStateEmul* s = manager->FindModule<TModuleEmul>()->UIState();
        OrvexControllerVcl->Action("ActEmulFuncInOut1")->Execute();
        auto* page = qobject_cast<TPageEmulFuncInOut1*>(
            ViewSwitcher->FindActiveView(QStringLiteral("PageEmulFuncInOut1")));
        if (!page) {
            return fail("the output-1 page is not shown");
        }
        // Settle: nothing pending before the counted writes.
        WaitFor([&] { return false; }, 500ms);

        // --- the type
        const std::size_t configBefore = Writes(sim, KConfigWrite).size();
        if (!ChooseFromMenu(page->Control<TAdvGlowButton>(QStringLiteral("GwBEmulationType")),
                            EMU_Out1_ECW)) {
            return fail("no ECW item in the type menu");
        }
        WaitFor([&] { return Writes(sim, KConfigWrite).size() > configBefore; }, 5s);
        WaitFor([&] { return false; }, 500ms);
        const auto configs = Writes(sim, KConfigWrite);
        typeWrites.assign(configs.begin() + static_cast<std::ptrdiff_t>(configBefore), configs.end());

        // --- the 40 % preset, on the manual ECW
        if (!ChooseFromMenu(page->FCtlEmulEcw->Control<TAdvGlowButton>(QStringLiteral("AdvGwBEcwType")),
                            ECW_MANUAL)) {
            return fail("no manual item in the ECW type menu");
        }
        WaitFor([&] { return s->FLocalEmulIsEcwManual->Enabled(); }, 5s);
        // The type change writes the block too, later on a slow machine.
        untilQuiet(KEcwBlock);
        const std::size_t ecwBefore = Writes(sim, KBlockWrite, KEcwBlock).size();
        page->FCtlEmulEcw->Control<TAdvGlowButton>(QStringLiteral("AdvGwBEcwMan40Perc"))->click();
        // A late write of the type change may come first: wait for the preset's, then for quiet.
        WaitFor(
            [&] {
                const auto ecws = Writes(sim, KBlockWrite, KEcwBlock);
                return std::any_of(ecws.begin() + static_cast<std::ptrdiff_t>(ecwBefore), ecws.end(),
                                   [](const TSimBytes& Write) { return Contains(Write, KEcw40Points); });
            },
            10s);
        untilQuiet(KEcwBlock);
        const auto ecws = Writes(sim, KBlockWrite, KEcwBlock);
        ecwWrites.assign(ecws.begin() + static_cast<std::ptrdiff_t>(ecwBefore), ecws.end());

        // --- the chart
        QCPGraph* in1 = page->FCtlRealInOutChart->LineSeries_EMUL_IN_1();
        chartShowsInput = WaitFor(
            [&] {
                return !in1->data()->isEmpty() &&
                       std::abs((in1->data()->constEnd() - 1)->value - 2.34) < 0.005;
            },
            1s);

        // --- the calculator of a manual EZP
        if (!ChooseFromMenu(page->Control<TAdvGlowButton>(QStringLiteral("GwBEmulationType")),
                            EMU_Out1_EZP_ANALOG)) {
            return fail("no EZP item in the type menu");
        }
        WaitFor([&] { return s->FEmulationTypes[eot1]->IntValue() == EMU_Out1_EZP_ANALOG; }, 5s);
        if (!ChooseFromMenu(page->FCtlEmulEzp->Control<TAdvGlowButton>(QStringLiteral("AdvGwBEzpType")),
                            EZP_MANUAL)) {
            return fail("no manual item in the EZP type menu");
        }
        WaitFor([&] { return s->FLocalEmulIsEzpManual->Enabled(); }, 5s);
        // The type change's block write first: reading it back would reset the calculator.
        untilQuiet(KEzpBlock);
        {
            TVariable::TSectionLock lock("test");
            s->FLocalEzpCalcX1->SetDoubleValue(0.50);
            s->FLocalEzpCalcY1->SetDoubleValue(1.00);
            s->FLocalEzpCalcX2->SetDoubleValue(2.50);
            s->FLocalEzpCalcY2->SetDoubleValue(5.00);
        }
        const std::size_t ezpBefore = Writes(sim, KBlockWrite, KEzpBlock).size();
        auto* apply = page->FCtlEmulEzp->Control(QStringLiteral("GrBCalculator"))
                          ->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBEzpCalcApply"));
        if (!WaitFor([&] { return apply->isEnabled(); }, 3s)) {
            return fail("Apply stays disabled");
        }
        apply->click();
        WaitFor(
            [&] {
                const auto ezps = Writes(sim, KBlockWrite, KEzpBlock);
                return std::any_of(ezps.begin() + static_cast<std::ptrdiff_t>(ezpBefore), ezps.end(),
                                   [](const TSimBytes& Write) { return StartsWith(Write, KEzpCalcHead); });
            },
            10s);
        untilQuiet(KEzpBlock);
        const auto ezps = Writes(sim, KBlockWrite, KEzpBlock);
        ezpWrites.assign(ezps.begin() + static_cast<std::ptrdiff_t>(ezpBefore), ezps.end());
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(typeWrites.size(), 1u);
    ASSERT_GT(typeWrites[0].size(), KEmulationType1);
    EXPECT_EQ(typeWrites[0][KEmulationType1], EMU_Out1_ECW);
    // The preset and the calculator each write their block once, the last write of it; a late
    // write of the type change may come before.
    ASSERT_GE(ecwWrites.size(), 1u);
    EXPECT_TRUE(Contains(ecwWrites.back(), KEcw40Points));
    EXPECT_EQ(std::count_if(ecwWrites.begin(), ecwWrites.end(),
                            [](const TSimBytes& Write) { return Contains(Write, KEcw40Points); }),
              1);
    EXPECT_TRUE(chartShowsInput);
    ASSERT_GE(ezpWrites.size(), 1u);
    EXPECT_TRUE(StartsWith(ezpWrites.back(), KEzpCalcHead))
        << QByteArray(reinterpret_cast<const char*>(ezpWrites.back().data()),
                      qsizetype(ezpWrites.back().size()))
               .toHex(' ')
               .toStdString();
    EXPECT_EQ(std::count_if(ezpWrites.begin(), ezpWrites.end(),
                            [](const TSimBytes& Write) { return StartsWith(Write, KEzpCalcHead); }),
              1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
