// A picture of the program's main window: the whole program starts as usual, its window is given
// the client size asked for, and once the rescaling after that size has run, the window is saved
// as a PNG and the program closes. With --menu the application menu (app), the Port menu (port) or
// the Direct tab's engine menu (engine), the OBD tab's protocol menu (obd) or, with --debug, the debug
// tab's thread options (debug) is opened
// first, as a click on its button opens it, and drawn over the window where it shows; with --menu readings
// only the readings area beside the pages is saved; with --menu sidepanels the warnings pop-up is opened over
// the side panels at work. With --page recorder the Recorder page is shown over a
// fixture recording (two blocks with a gap between them, markings, a search result). With --action the main
// window's action of that name runs first (a page action shows its page; --page names the page,
// shown directly when the action is one the hardware would offer; PageEmulControl is shown with
// several emulations at work; PageEmulFuncInOut1 and 2 with output 1 on ECW and output 2 on a
// manual EOC with the calculator's points). With --dialog the controller's
// PIN box (pin, unlocking, four digits typed), the wait dialog (wait, over work that reports its
// status), the busy panel (busy, while a settings file is read), the Bluetooth devices dialog
// (bluetooth, through its action), the predefined-settings
// dialog (predefined, through its action) or the question of the
// disabled auto-return strategies (warning, with its extra button) is shown over the window.
// With --page PageObdConfig, PageObdLiveData or PageObdTroubleCodes the OBD state is filled with
// sample data first (a link up to an ISO 9141 car with two engine controllers, live readings, two
// trouble codes and a freeze frame).
// With --page PageObdAutoClear or PageOsaAdaptation the auto-clear codes, counters and messages,
// or the OSA settings, learned tables and the engine's working point are filled in as well.
// --page PageCorrsMap and --dialog ranges show map 1 of the correction maps, enabled with a pattern
// of values (the ranges dialog over its page).
// --page PageDIOscilloscope draws two courses of an injector-current run; --page
// PageMosaAdaptation fills a learned MOSA table, the RPM maps and a working point; --page
// PageDIAngle shows the angle-offset map in use on a direct-injection controller.
// --page PageAutoSetup shows the page of a direct-injection controller, its "Direct" tab included;
// with --controller di, --dialog autosetup shows its dialog following the controller's setup with
// calibration.
// --page PageDiagnosticErrors fills the main module's errors with three registered errors and a
// freeze frame.
// --page PageConfigDriverPanel with --panel 1, 2 or 4 shows that driver-panel model (4 in the user
// colour schema, with its level LEDs linked); --panel 4rgb shows the RGB model's "RGB Options" tab.
// The error-actions dialog (errors) opens on E035 as the automatic-return page's OBD button opens it.
// The recorder search dialog (search) and the small recorder window (small) open over the Recorder
// page's fixture recording.
// The splash screen (splash) is saved alone, half-way through a start; the crash-report dialog
// (crash) shows the report of an exception a step raised.
// With --controller di the program first connects to a simulated direct-injection controller (the
// end-to-end tests' one) and shows the page or dialog as that hardware has it; --dialog disubst then
// opens the DI further-injections window over the map page. With --controller std it connects to a
// simulated standard controller whose engine idles on gas, and waits for its live readings.
// The connection window (connection) stands half-way through a port search; the colour selection
// (colorselect) opens over the RGB driver panel's options.
// For review and the README; not part of the program.
//   orvex_mainwindow_shot [--size 1016x529] [--menu app|port|engine|obd|debug|readings|sidepanels]
//                         [--page recorder]
//                         [--action ActConfigBasic [--page PageConfigBasic]]
//                         [--dialog
//                         pin|wait|busy|bluetooth|predefined|warning|ranges|errors|breaker|emulmanual|cleaning]
//                         [--dialog pin|wait|busy|bluetooth|predefined|warning|ranges|errors|search|small]
//                         [--dialog pin|wait|busy|bluetooth|predefined|warning|ranges|errors|splash|crash]
//                         [--dialog readings]
//                         [--tab AdvSmTbPageDetails]  (a tab sheet of the shown page, by name)
//                         [--debug]
//                         [--debug] [--controller std|di] [--dialog disubst]
//                         [--dialog connection|colorselect|readings|update|cardetails|banks]
//                         --shot main.png

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTabPager.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Lib.WarningsVcl.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.BaseSplashScreen.h"
#include "Win.CtlCorrsMap.h"
#include "Win.CtlWarningsPanel.h"
#include "Win.DlgConnection.h"
#include "Win.DlgRecorderMap.h"
#include "Win.DlgRecorderSearch.h"
#include "Win.FormMain.h"
#include "Win.PageAutoSetup.h"
#include "Win.PageConfigDriverPanel.h"
#include "Win.PageCorrsMap.h"
// --- the DI oscilloscope and MOSA fixtures
#include "Modules.DI.Module.h"
#include "Win.PageDIOscilloscope.h"
// ---
#include "Win.SplashScreenOrvexQuarn.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSslKey>
#include <QSslServer>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// A fixture recording in the program's recorder: 600 samples 100 ms apart over the recorder's
// variables (waves within each variable's range; gas, with a stretch on petrol), a second block
// after a pause of three seconds, two markings and one search result.
TPageDIOscilloscope* ShownOscilloscopePage() {
    return ViewSwitcher ? qobject_cast<TPageDIOscilloscope*>(
                              ViewSwitcher->FindActiveView(QStringLiteral("PageDIOscilloscope")))
                        : nullptr;
}

void FillRecorderFixture(TDataRecorder& Recorder) {
    TRecorderSet* set = Recorder.Buffer()->AddSet(true);
    const TVariableRecList* list = set->RecList();
    const TDateTime t0 = EncodeDateTime(2026, 3, 14, 10, 0, 0, 0);
    const auto fill = [&](int Start, int Count, double PauseMs) {
        TRecorderBlock* block = set->AddBlock(Start);
        const int width = block->Width();
        std::vector<double> values(static_cast<std::size_t>(Count * width));
        std::vector<TDateTime> when(static_cast<std::size_t>(Count));
        const std::unique_ptr<bool[]> marking(new bool[static_cast<std::size_t>(Count)]());
        for (int i = 0; i < Count; ++i) {
            const int s = Start + i;
            when[static_cast<std::size_t>(i)] = t0 + (s * 100.0 + PauseMs) / MSecsPerDay;
            for (int v = 0; v < width && v < list->Count(); ++v) {
                const TVariableRec* rec = list->Items(v);
                const QString name = rec->Source ? rec->Source->Name() : QString();
                double value =
                    rec->RangeMin + (rec->RangeMax - rec->RangeMin) * (0.5 + 0.35 * std::sin(s / 37.0 + v));
                if (name == QLatin1String("RealSystemState")) {
                    value = s >= 300 && s < 360 ? 3 : 5;
                } else if (name == QLatin1String("RealAutoReturnModeActive")) {
                    value = 0;
                }
                values[static_cast<std::size_t>(i * width + v)] = value;
            }
        }
        block->AppendSamples(when.data(), values.data(), marking.get(), Count);
    };
    fill(0, 400, 0);
    fill(400, 200, 3000);
    Recorder.FindSample(150).SetMarkingHere(true);
    Recorder.FindSample(470).SetMarkingHere(true);
    Recorder.Buffer()->AddSearch({220, 260});
}

// The recorder's modeless windows, shown over the Recorder page.
bool IsRecorderWindow(const QString& Dialog) {
    return Dialog == QLatin1String("search") || Dialog == QLatin1String("small") ||
           Dialog == QLatin1String("map") || Dialog == QLatin1String("map3d");
}

// Windows shown beside the main window, not over it in a loop of their own: the picture is taken
// while the program's loop runs, then the program ends.
bool IsModeless(const QString& Dialog) {
    return Dialog == QLatin1String("busy") || Dialog == QLatin1String("splash");
}

// --- recorder colours and emulation options: the window closes inside the dialog's loop, before
// the program's own loop runs, so that loop is ended as soon as it runs.
void QuitOnceRunning(QWidget* Form) {
    QTimer::singleShot(0, Form, [] { QCoreApplication::quit(); });
}
// ---

// --- the simulated controller's pictures
// Windows that stay open beside the main window, shown over a connected controller's page.
bool IsToolWindow(const QString& Dialog) {
    return Dialog == QLatin1String("disubst");
}

// --- the auto-setup dialog: shown once connected to a controller that runs a setup with
// calibration, half-way through its calibration phase
bool IsShownAfterConnecting(const QString& Dialog) {
    return Dialog == QLatin1String("autosetup");
}

// The numbers of steps, which the program reads on connecting.
void PrepareSimulatedAutoSetupSession(TSimControllerRig& Rig) {
    TSimBytes session = Rig.tarvo.Bytes(QStringLiteral("TarvoSession"));
    session[12] = 4;  // auto-setup steps
    session[13] = 0;  // calibration steps (word)
    session[14] = 6;
    Rig.tarvo.SetBytes(QStringLiteral("TarvoSession"), session);
}

void ContinueSimulatedAutoSetup(TSimControllerRig& Rig) {
    using namespace std::chrono_literals;
    Rig.tarvo.EnterAutoSetupWithCalibration();
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    WaitFor([tarvo] { return tarvo->WorkTypeAutoSetupWithCalibrationActive(); }, 5s);
    OrvexControllerVcl->Action("ActAutoSetupStart")->Execute();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* page = qobject_cast<TPageAutoSetup*>(widget)) {
            // The dialog is modal: the picture is taken from inside its loop.
            QTimer::singleShot(0, page, [page] { page->ActAutoContinue->trigger(); });
            return;
        }
    }
}
// ---

// Closes the open modal windows, the innermost first, as Esc would.
void CloseModalWindows() {
    for (int i = 0; i < 10; ++i) {
        QWidget* open = QApplication::activeModalWidget();
        if (!open) {
            return;
        }
        if (auto* box = qobject_cast<QDialog*>(open)) {
            box->reject();
        } else {
            open->close();
        }
        // A window that refuses to close would otherwise be met again.
        if (open->isVisible()) {
            return;
        }
    }
}

// The engine of the simulated standard controller idles on gas: injection times, speed, pressures,
// temperatures and voltages of a warm engine, in the controller's raw units.
void SetSimulatedLiveReadings(TSimControllerRig& Rig) {
    TSimBytes bytes = Rig.tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    const auto word = [&bytes](std::size_t At, int Raw) {
        bytes[At] = static_cast<std::uint8_t>(Raw >> 8);
        bytes[At + 1] = static_cast<std::uint8_t>(Raw & 0xFF);
    };
    // Injection times in ticks of 1/195 ms: petrol 1 to 4, gas 1 to 4, their averages.
    const int petrol[4] = {556, 549, 562, 553};
    const int gas[4] = {702, 694, 711, 698};
    for (std::size_t i = 0; i < 4; ++i) {
        word(2 * i, petrol[i]);
        word(8 + 2 * i, gas[i]);
    }
    word(16, 555);
    word(18, 701);
    word(20, 840);    // engine speed, r/min
    word(22, 13929);  // its period: 71.4 ms
    word(24, 34);     // intake manifold pressure, 1/100 bar
    word(26, 118);    // gas pressure, 1/100 bar
    word(28, 6450);   // vaporizer temperature, 1/100 degree
    word(30, 3120);   // gas temperature
    word(34, 3800);   // PCB temperature
    bytes[40] = 14;   // petrol and gas injectors' load, engine load, %
    bytes[41] = 18;
    bytes[42] = 21;
    word(43, 13820);  // supply voltage, mV
    word(45, 5010);   // sensors' voltage, mV
    bytes[48] = SS_RUN_GAS;
    Rig.tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
    // A four-cylinder engine, so that the readings show its injectors.
    TSimBytes config = Rig.tarvo.Bytes(QStringLiteral("TarvoConfig"));
    config[6] = 4;
    Rig.tarvo.SetBytes(QStringLiteral("TarvoConfig"), config);
}

// Connects to the simulated controller and waits until the checks after connecting have run (their
// questions answered Yes: the simulated controller's blank settings are repaired) and nothing is
// left to ask or write; false when the program did not connect.
bool ConnectToSimulatedController(TStartup& Startup, TSimControllerRig& Rig) {
    using namespace std::chrono_literals;
    QTimer answer;
    AnswerModalDialogs(answer);
    bool variablesChecked = false;
    bool emulationsChecked = false;
    NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, variablesChecked);
    NoteWhenRun(OrvexControllerVcl->FOnCheckEmulationsAfterConnect, emulationsChecked);
    ConnectToPort(Startup, Rig.sim.PortPath());
    TOrvexManager* manager = Startup.Manager();
    return manager->IsApplicationModeActive() && WaitFor(
                                                     [&] {
                                                         return variablesChecked && emulationsChecked &&
                                                                !QApplication::activeModalWidget() &&
                                                                !manager->GetPendingSettingsWrite();
                                                     },
                                                     30s);
}
// ---

// --- recorder map: engine speed over pressure of the fixture recording, averaging 5; with Depth
// over the reducer temperature as well (the 3D chart, or the note that stands for it without OpenGL)
void ShowRecorderMap(QWidget* Form, bool Depth) {
    OrvexControllerVcl->Action("ActRecorderMap")->Execute();
    auto* map = qobject_cast<TDlgRecorderMap*>(OrvexControllerVcl->FDlgRecorderMap);
    if (!map) {
        return;
    }
    map->move(Form->mapToGlobal(QPoint(10, 10)));
    const TVariableRecList* list = DataRecorder->CurrentVariables();
    map->SelectVariable(0, list->IndexOf(QStringLiteral("RealRPM")));
    map->SelectVariable(1, list->IndexOf(QStringLiteral("RealPcol")));
    if (Depth) {
        map->SelectVariable(2, list->IndexOf(QStringLiteral("RealTred")));
    }
    map->TrBAveragging->setValue(5);
    map->BtnConditionAddClick();
    map->SelectConditionVariable(1, list->IndexOf(QStringLiteral("RealRPM")));
    map->SetValueText(1, QStringLiteral("1000"));
    map->AdvGwBGenerateChartClick();
}
// ---

// The small recorder window below the page's graph, or the search dialog with a sound row (engine
// speed above 4000, searched), a row without a variable (red) and one with a bad value (orange).
void ShowRecorderWindow(const QString& Which, QWidget* Form) {
    if (Which == QLatin1String("map") || Which == QLatin1String("map3d")) {
        ShowRecorderMap(Form, Which == QLatin1String("map3d"));
        return;
    }
    if (Which == QLatin1String("small")) {
        OrvexControllerVcl->Action("ActDlgRecorderSmall")->Execute();
        if (QWidget* small = OrvexControllerVcl->FDlgRecorderSmall) {
            small->move(Form->mapToGlobal(QPoint(100, Form->height() - small->height() - 20)));
        }
        return;
    }
    OrvexControllerVcl->Action("ActRecorderSearch")->Execute();
    auto* search = qobject_cast<TDlgRecorderSearch*>(OrvexControllerVcl->FDlgRecorderSearch);
    if (!search) {
        return;
    }
    search->move(Form->mapToGlobal(QPoint(300, 200)));
    const int rpm = DataRecorder->CurrentVariables()->IndexOf(QStringLiteral("RealRPM"));
    search->BtnConditionAddClick();
    search->SelectConditionVariable(1, rpm);
    search->SetValueText(1, QStringLiteral("4000"));
    search->BtnSearchClick();
    const TConditionDataArray found = {search->Condition(0), search->Condition(1)};
    search->BtnConditionAddClick();
    search->BtnConditionAddClick();
    search->SelectConditionVariable(3, rpm);
    search->SetValueText(3, QStringLiteral("1.5x"));
    // Editing clears the results: the sound row's search is run again for the picture.
    DataRecorder->PerformSearch(found, true, true);
    search->UpdateUI(true);
}

// --- In/Out Control page: a fixture with several emulations at work.
// Emulation 1 on EZP (a preset), emulation 2 linear, live voltages on every terminal, a lambda probe at input
// 5 reading rich, a non-standard filter at input 4, input 5 inverted and 12 V output 2 switching
// with the reducer temperature.
void FillEmulationFixture() {
    auto* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        return;
    }
    TUIStateEmul* s = module->UIState();
    TVariable::TSectionLock lock("MainWindowShot");
    module->SelectEmulation1(EMU_Out1_EZP_ANALOG);
    module->SelectEzpType(3);
    module->SelectEmulation2(EMU_Out2_LINEAR);
    s->FAnalogInputType[5]->SetIntValue(2);  // Lambda 0 - 1 V
    s->FAnalogInputAvgSamples[4]->SetIntValue(8);
    s->FEmulAnalog5Invert->SetEnabled(true);
    s->FOut12vType[eot2]->SetIntValue(EMUL_12Vout_VALVE_Tred_OFF);
    s->FOut12vParamTred[eot2]->SetIntValue(40);
    const double inputs[] = {1.25, 2.40, 3.60, 3.10, 0.85};
    for (int n = 1; n <= 5; ++n) {
        s->FRealAnalogInput[static_cast<std::size_t>(n)]->SetDoubleValue(inputs[n - 1]);
    }
    s->FRealAnalogOutput[eot1]->SetDoubleValue(1.10);
    s->FRealAnalogOutput[eot2]->SetDoubleValue(2.05);
}
// --- end of the In/Out Control page's fixture

// --- the emulation output pages' fixture: output 1 on ECW with the 30 % points, output 2 on a
// manual EOC with the calculator's two points.
void FillEmulationOutputFixture() {
    auto* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        return;
    }
    TUIStateEmul* s = module->UIState();
    TVariable::TSectionLock lock("MainWindowShot");
    module->SelectEmulation1(EMU_Out1_ECW);
    module->SelectEcwType(ECW_MANUAL);
    const double points[5][2] = {{0.35, 0.45}, {1.0, 1.3}, {2.0, 2.6}, {3.0, 3.9}, {3.5, 4.55}};
    for (std::size_t i = 0; i < 5; ++i) {
        s->FEmulEcwSelected->FPoints[i]->FX->SetDoubleValue(points[i][0]);
        s->FEmulEcwSelected->FPoints[i]->FY->SetDoubleValue(points[i][1]);
    }
    module->SelectEmulation2(EMU_Out2_EOC);
    module->SelectEocType(EOC_MANUAL);
    s->FLocalEocCalcX1->SetDoubleValue(0.80);
    s->FLocalEocCalcY1->SetDoubleValue(1.10);
    s->FLocalEocCalcX2->SetDoubleValue(3.20);
    s->FLocalEocCalcY2->SetDoubleValue(4.50);
    s->FRealAnalogInput[1]->SetDoubleValue(1.25);
    s->FRealAnalogInput[2]->SetDoubleValue(2.40);
    s->FRealAnalogOutput[eot1]->SetDoubleValue(1.60);
    s->FRealAnalogOutput[eot2]->SetDoubleValue(2.05);
}
// --- end of the emulation output pages' fixture

// The window with its open pop-up windows drawn over it, on a picture large enough for both.
QImage WindowWithPopups(QWidget* Form) {
    const QPoint origin = Form->mapToGlobal(QPoint(0, 0));
    QRect area(QPoint(0, 0), Form->size());
    std::vector<QWidget*> popups;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != Form && top->isVisible()) {
            popups.push_back(top);
            area |= QRect(top->geometry().topLeft() - origin, top->size());
        }
    }
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPixmap(-area.topLeft(), Form->grab());
    for (QWidget* top : popups) {
        p.drawPixmap(top->geometry().topLeft() - origin - area.topLeft(), top->grab());
    }
    return image;
}

// A left-button press and release, as the user's click.
void Click(QWidget* W) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, W->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

// --- diagnostic errors sample data

// Errors 3 (present now, switching to petrol), 17 and 30 (hours overflowed) registered, with a
// freeze frame for 3 (the row selected first); 12 work hours so far.
void FillDiagnosticErrorsSample() {
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    TVariable::TSectionLock lock;
    s->FRealWorkTimeOnPetrol->SetIntValue(12 * 3600);
    s->FActualErrorsByte[0]->SetIntValue(1 << 2);
    const struct {
        int Number, Count, LastOccur, Action;
    } errors[] = {{3, 4, 9, 1}, {17, 1, 250, 0}, {30, 0x82, 0, 2}};
    for (const auto& e : errors) {
        TEepromError* error = s->FEepromErrors[static_cast<std::size_t>(e.Number - 1)];
        error->FErrorByte1->SetIntValue(e.Count);
        error->FTimeOfLastOccur->SetIntValue(e.LastOccur);
        error->FAction->SetIntValue(e.Action);
    }
    TFreezeFrame* frame = s->FFreezeFrames[0];
    frame->FErrorCode->SetIntValue(3);
    frame->FRpm->SetDoubleValue(2240);
    frame->FTb->SetDoubleValue(4.5);
    frame->FTg->SetDoubleValue(5.2);
    frame->FPsys->SetDoubleValue(1.2);
    frame->FPcol->SetDoubleValue(0.6);
    frame->FTgas->SetIntValue(32);
    frame->FTred->SetIntValue(61);
    frame->FSupply12VwG->SetDoubleValue(13.8);
    frame->FSupply5Von->SetDoubleValue(5.0);
    frame->FTankLevel->SetDoubleValue(2.5);
}

// --- injector test and workshop sample data
// The injector test finished on four cylinders with counts 100, 110, 90, 100; the workshop's ring
// of five changes, the newest (index 1) made from this computer.
void FillDiagnosticTestPagesSample() {
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    TVariable::TSectionLock lock;
    s->FConfigCylindersCount->SetIntValue(4);
    const int counts[] = {100, 110, 90, 100};
    for (std::size_t i = 0; i < 4; ++i) {
        s->FGasInjsTestCyclesCountTable[i]->SetIntValue(counts[i]);
    }
    s->FGasInjsTestFinished->SetEnabled(true);
    const int codes[] = {0x1A2B3C4D, 0, 0x0BADF00D, 0x00C0FFEE, 0x7E57C0DE};
    for (std::size_t i = 0; i < 5; ++i) {
        // 2024-03-(10 + i) 09:15
        s->FLastChangesPCtimeAndDate[i]->SetIntValue((2024 << 20) | (3 << 16) | ((10 + int(i)) << 11) |
                                                     (9 << 6) | 15);
        s->FLastChangesPCcomputerCode[i]->SetIntValue(codes[i]);
    }
    s->FLastChangesPCcomputerCode[1]->SetIntValue(
        PlatformUtil ? static_cast<int>(PlatformUtil->GetSystemVolumeSerialNumber()) : 0);
    s->FLastModificationIdx->SetIntValue(1);
    s->FFirstPCtimeAndDate->SetIntValue((2023 << 20) | (6 << 16) | (1 << 11) | (8 << 6));
    s->FFirstPCcomputerCode->SetIntValue(0x1A2B3C4D);
}
// ---

// --- OBD sample data
// The OBD UI state as the polling would leave it with a link up; the two report texts go straight
// into the trouble-code page's memos (OFF-LINE no polling step builds them).
void FillObdSample(QWidget* Form) {
    TModuleOBD* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    if (!obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    {
        TVariable::TSectionLock lock;
        ui->FOBDactionMain->SetIntValue(4);
        ui->FOBDactualProtocol->SetIntValue(1);
        ui->FOBDProtocol_EE->SetIntValue(1);
        ui->FOBDnumberOfControllers->SetIntValue(2);
        ui->FOBDaddressOfController_ISO_KWP->SetIntValue(0x10);
        ui->FOBDTEMPaddressOfControllers_ISO_KWP[0]->SetIntValue(0x10);
        ui->FOBDTEMPaddressOfControllers_ISO_KWP[1]->SetIntValue(0x18);
        const int first[4] = {0xBE, 0x1F, 0xA8, 0x12};
        const int second[4] = {0x98, 0x18, 0x00, 0x00};
        for (std::size_t b = 0; b < 4; ++b) {
            ui->FOBDTEMPavailablePIDs_00[0][b]->SetIntValue(first[b]);
            ui->FOBDTEMPavailablePIDs_00[1][b]->SetIntValue(second[b]);
        }
        ui->FOBDDesignRequirements->SetIntValue(6);
        ui->FOBDkw1->SetIntValue(0x08);
        ui->FOBDkw2->SetIntValue(0x08);
        for (std::size_t b = 0; b < 16; ++b) {
            ui->FOBDPIDs[b]->SetIntValue(b < 7 ? 0xFF : 0);
            ui->FOBDAllows[b]->SetIntValue(0xFF);
        }
        ui->FOBDPIDVariable[obdpid_readEthanolFuelPercent]->SetEnabled(false);
        ui->FOBDAllowVariable[obdpid_readIntakeAirTemperature]->SetEnabled(false);
        ui->FLocalOBDPidsCount01_20->SetIntValue(17);
        ui->FLocalOBDPidsCount21_80->SetIntValue(12);
        const std::pair<TVariable*, double> readings[] = {{ui->FOBDStFtB1, 2.3},
                                                          {ui->FOBDStFtB2, -0.8},
                                                          {ui->FOBDLtFtB1, -1.6},
                                                          {ui->FOBDLtFtB2, 3.1},
                                                          {ui->FOBDSpeed, 54},
                                                          {ui->FOBDLoad, 23.1},
                                                          {ui->FOBDCoolantTemp, 88},
                                                          {ui->FOBDTimingAdvance, 12.5},
                                                          {ui->FOBDIntakeAirTemp, 24},
                                                          {ui->FOBDMAF, 3.21},
                                                          {ui->FOBDAbslThrottlePos, 14.9},
                                                          {ui->FOBDMAP, 0.34},
                                                          {ui->FOBDFuelRailPressureDiesel, 48.2},
                                                          {ui->FOBDLambda1B1, 0.45},
                                                          {ui->FOBDLambda1B2, 0.62},
                                                          {ui->FOBDLambda2B1, 0.72},
                                                          {ui->FOBDLambda2B2, 0.70},
                                                          {ui->FOBDLambdaUEGOCurrent1, 0.12},
                                                          {ui->FOBDLambdaUEGOCurrent5, -0.05},
                                                          {ui->FOBDLambdaUEGOCurrent1Ratio, 1.01},
                                                          {ui->FOBDLambdaUEGOCurrent5Ratio, 0.99}};
        for (const auto& [variable, value] : readings) {
            variable->SetDoubleValue(value);
        }
        ui->FOBDRPM->SetIntValue(812);
        ui->FOBDFuelSystemStatusB1->SetIntValue(2);
        ui->FOBDFuelSystemStatusB2->SetIntValue(2);
        ui->FOBDnumberOfTroubleCodes->SetIntValue(2);
        ui->FOBDFlagVariable[obdflg_isCheckEngine]->SetEnabled(true);
        ui->FOBDFlagVariable[obdflg_isFreezeFrame]->SetEnabled(true);
        ui->FOBDDistanceTraveledWithMILon->SetIntValue(37);
        ui->FOBDRecordedErrors[0]->SetIntValue(0x0301);
        ui->FOBDPendingErrors[0]->SetIntValue(0x0420);
        ui->FOBDstateReadTroubleCodes->SetIntValue(4);
        ui->FOBDstateReadPendingTroubleCodes->SetIntValue(4);
        ui->FOBDstateReadFreezeFrame->SetIntValue(4);
        TOBDFreezeFrame* frame = ui->FOBDFreezeFrameTable[0];
        frame->FErrorCode->SetIntValue(0x0301);
        frame->FFuelSysStatB1->SetIntValue(2);
        frame->FLoad->SetDoubleValue(50.2);
        for (TDoubleVariable* trim : {frame->FStFtB1, frame->FLtFtB1, frame->FStFtB2, frame->FLtFtB2}) {
            trim->SetDoubleValue(1.6);
        }
        frame->FMAP->SetDoubleValue(0.42);
        frame->FCoolantTemp->SetDoubleValue(83);
        frame->FRPM->SetIntValue(1726);
        frame->FSpeed->SetDoubleValue(50);
        ui->FLocalOBDCarInfoChanged->Refresh(true);
    }
    QStringList troubles;
    obd->DisplayOBDTroubleCodesTable(troubles);
    QStringList freeze;
    obd->DisplayOBDFreezeFrameTable(freeze);
    if (auto* memo = Form->findChild<QPlainTextEdit*>(QStringLiteral("MemOBDTroubles"))) {
        memo->setPlainText(troubles.join(QLatin1Char('\n')));
    }
    if (auto* memo = Form->findChild<QPlainTextEdit*>(QStringLiteral("MemOBDFreeze"))) {
        memo->setPlainText(freeze.join(QLatin1Char('\n')));
    }
}

// --- warnings, features and corrections side panels
// Three pending warnings (one an update offer), a few functions on and their corrections at work;
// then the warnings pop-up opened by its button. Done in one go, so no update of the warnings
// between (OFF-LINE they are cleared) undoes it.
void ShowSidePanels() {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    TWarningsVcl* warnings = OrvexControllerVcl ? OrvexControllerVcl->Warnings() : nullptr;
    if (!tarvo || !warnings || !Binder) {
        return;
    }
    {
        TVariable::TSectionLock lock("MainWindowShot");
        TUIStateTarvo* t = tarvo->UIState();
        const std::pair<TVariable*, int> values[] = {
            {t->FOptionPsysCorrActive, 1},      {t->FRealActualPsysCorrVal, -3},
            {t->FRealActualPsysIntCorrVal, 2},  {t->FOptionTgasCorrActive, 1},
            {t->FRealActualTgasCorrVal, 4},     {t->FOptionRpmCorrActive, 1},
            {t->FRealActualRpmCorrVal, -1},     {t->FLocalOptionCorrsMapActive, 1},
            {t->FRealActualMapCorrs1Val, 5},    {t->FOptionMapAdaptationEnabled, 1},
            {t->FRealActualMapAdaptCorrVal, 2}, {t->FOptionStrategiesActive, 1},
        };
        for (const auto& [variable, value] : values) {
            variable->SetIntValue(value);
            Binder->MarkBindingsForUpdate(variable);
        }
    }
    Binder->ProcessBindingEvents(QString());
    warnings->FWarnSuggestedAutoRetDisabled->SetPresent(true);
    warnings->FWarnOneBankAssigned->SetPresent(true);
    warnings->FWarnFirmwareUpdateAvailable->SetPresent(true);
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* panel = qobject_cast<TCtlWarningsPanel*>(w)) {
            panel->UpdateCyclicValues();
            panel->AdvSmPopMnWarnings()->Animation = false;
            panel->AdvGwBWarningsClick();
            break;
        }
    }
}
// ---
// --- auto-clear and OSA sample data
// Basic auto-clear with four chosen codes, one additional code with its counter and a notice;
// OSA on with learned corrections on both banks and the engine at 1400 rpm and 3.4 ms.
void FillAutoClearOsaSample() {
    TModuleOBD* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!obd || !tarvo) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    TVariable::TSectionLock lock;
    ui->FOBDAutoClearErrorsType->SetIntValue(1);
    const int codes[] = {0x0133, 0x0420, 0x0441, 0x2539};
    for (std::size_t i = 0; i < 4; ++i) {
        ui->FOBDACEUserTable[i + 1]->SetIntValue(codes[i]);
    }
    ui->FOBDACEcntUserTable[2]->SetIntValue(3);
    ui->FOBDACESaveTable[1]->SetIntValue(0x0171);
    ui->FOBDACEcntSaveTable[1]->SetIntValue(2);
    ui->FOBDAutoClearErrorsCountOK->SetIntValue(5);
    ui->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(true);
    ui->FOBDAdaptType->SetIntValue(2);
    ui->FOBDAdaptMinRPM_EE->SetIntValue(1000);
    const double rpm[] = {800, 1400, 2000, 2800, 3600};
    const double tb[] = {2.0, 3.0, 4.5, 6.0, 8.0};
    for (std::size_t i = 0; i < 5; ++i) {
        ui->FOBDAdaptRangeRpm[i]->SetDoubleValue(rpm[i]);
        ui->FOBDAdaptRangeTb[i]->SetDoubleValue(tb[i]);
    }
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
            ui->FOBDAdaptTableB1[i][j]->SetIntValue(int((i * 5 + j) % 7) * 3 - 9);
            ui->FOBDAdaptTableB2[i][j]->SetIntValue(int((i * 5 + j) % 5) * 4 - 6);
        }
    }
    tarvo->UIState()->FRealRPM->SetIntValue(1700);
    tarvo->UIState()->FRealAvgTb->SetDoubleValue(3.4);
}

// --- the DI oscilloscope and MOSA fixtures
// Two courses of an injector-current run (a current ramp with its hold phase, the injector
// voltage's pulse), drawn by the oscilloscope page as after a measurement.
void FillOscilloscopeFixture() {
    auto* di = OrvexManager ? OrvexManager->FindModule<TModuleDI>() : nullptr;
    auto* page = ShownOscilloscopePage();
    if (!di || !page) {
        return;
    }
    TOscilloscopeValueBuffer current{}, voltage{};
    for (int i = 0; i < KOscSampleCount; ++i) {
        const bool on = i >= 150 && i < 330;
        current[std::size_t(i)] = !on ? 0.0 : i < 190 ? (i - 150) * 0.3 : 7.0 + 0.8 * std::sin(i / 3.0);
        voltage[std::size_t(i)] = !on ? 13.5 : i < 170 ? 65.0 : 14.0;
    }
    TOscilloscope* scope = di->Oscilloscope();
    scope->EnterAtomicSection();
    scope->ClearData();
    scope->AddData(std::make_unique<TOscilloscopeData>(QStringLiteral("Injector current"), current, 20,
                                                       QStringLiteral("A"), QStringLiteral("I"), 0, QString(),
                                                       QString(), 0, 10, 0, 0, 0, 1));
    scope->AddData(std::make_unique<TOscilloscopeData>(QStringLiteral("Injector voltage"), voltage, 105,
                                                       QStringLiteral("V"), QStringLiteral("U"), 0, QString(),
                                                       QString(), 0, 10, 0, 0, 1, 1));
    scope->LeaveAtomicSection();
    page->RebuildOscilloscopeChart();
}

// The angle page over a direct-injection controller with the angle-offset map in use.
void FillAngleMapFixture() {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    OrvexManager->SetSoftwareApplicationType(AT_DI_M48_std);
    OrvexControllerVcl->RefreshUIFlags();
    TVariable::TSectionLock lock("MainWindowShot");
    tarvo->UIState()->FMapCorrs[7]->FCorrsEnabled->SetEnabled(true);
}

// A learned MOSA table over 2000 .. 6000 rpm with partly filled petrol maps and a working point.
void FillMosaSample() {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    TVariable::TSectionLock lock("MainWindowShot");
    for (std::size_t k = 0; k < 5; ++k) {
        ui->FAdaptRangesRpm[k]->SetIntValue(2000 + 1000 * int(k));
        ui->FAdaptRangesTb[k]->SetDoubleValue(2.0 + 2.0 * double(k));
        const int points = int(9 - 2 * k);
        for (int i = 0; i < points; ++i) {
            ui->FArrayOfPetrolRpmMapPointArray[k][std::size_t(i)]->FLocalPcol->SetDoubleValue(i % 2 ? 0.4
                                                                                                    : 0.8);
        }
        ui->FRealPetrolRpmMapPointsCount[k]->SetIntValue(points);
        ui->FRealGasRpmMapPointsCount[k]->SetIntValue(int(10 - 2 * k));
    }
    for (std::size_t i = 0; i < 25; ++i) {
        ui->FAdaptCorrs[i]->SetIntValue(int(i % 7) - 3);
    }
    ui->FMapAdaptMaxCorr->SetIntValue(10);
    ui->FRealRPM->SetDoubleValue(3400);
    ui->FRealAvgTb->SetDoubleValue(5.1);
}
// ---

}  // namespace

// Correction map 1 enabled over manifold pressure and RPM, its values rising to both sides of 0.
void FillCorrsMapFixture() {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TMapCorrs* map = tarvo->UIState()->FMapCorrs[0];
    map->FCorrsFunction->SetIntValue(MapCorrs_FUNC_GasCorr);
    map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_PercentSigned);
    map->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Pcol);
    map->ChangeMapCorrsRangeRows(MapCorrs_Range_Pcol);
    map->FCorrsRangeCols->SetIntValue(MapCorrs_Range_Rpm);
    map->ChangeMapCorrsRangeCols(MapCorrs_Range_Rpm);
    map->FCorrsEnabled->SetIntValue(1);
    for (int r = 0; r < KMapCorrsPoints; ++r) {
        for (int c = 0; c < KMapCorrsPoints; ++c) {
            map->Cell(r, c)->SetNewValue(double((c - 7) * 3 + (r - 7)));
        }
    }
    if (Binder) {
        Binder->ProcessBindingEvents(QString());
    }
}

// The driver-panel model Panel ("1", "2", "4", or "4rgb" for the RGB options tab) on its page.
void FillDriverPanelSample(QWidget* Form, const QString& Panel) {
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* t = tarvo->UIState();
    {
        TVariable::TSectionLock lock;
        t->FDriverPanelType->SetIntValue(Panel.left(1).toInt());
        t->FPanelRgbColorSchema->SetIntValue(1);
        t->FPanelRgbLedLevelR->SetIntValue(0x0000FF);
        t->FPanelRgbLedState->SetIntValue(0x0080FF);
    }
    Binder->ProcessBindingEvents(QString());
    if (Panel == QLatin1String("4rgb")) {
        if (auto* tabs = Form->findChild<QTabWidget*>(QStringLiteral("GrBPanelConfOptions"))) {
            tabs->setCurrentIndex(1);
        }
    }
}
// The connection window as it stands half-way through a port search, on the second of four ports.
void ShowConnectionDialog(QWidget* Form) {
    TDlgConnection dialog(Form);
    dialog.FOnUpdate = [](int& Max, int& Step, QString& PortNumber, QString& PortName) {
        Max = 4;
        Step = 2;
        PortNumber = QStringLiteral("/dev/ttyUSB0");
        PortName = QStringLiteral("ttyUSB0");
        return true;
    };
    dialog.FOnCheckInitStatus = [](bool& InitProgress, bool& AppMode) {
        InitProgress = false;
        AppMode = false;
    };
    dialog.exec();
}

// The name the view switcher knows a page by: its title, which is not always the page's name.
QString ViewTitle(const QString& Page) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<TBaseView*>(widget) && widget->objectName() == Page) {
            return widget->windowTitle();
        }
    }
    return Page;
}

// The colour selection of the RGB driver panel's state LED (orange), opened from its page's options tab.
void ShowColorSelectDialog(QWidget* Form) {
    TAction* run = OrvexControllerVcl->Action("ActConfigDriverPanel");
    run->setVisible(true);
    run->setEnabled(true);
    run->trigger();
    if (ViewSwitcher && !ViewSwitcher->HasActiveView(QStringLiteral("PageConfigDriverPanel"))) {
        ViewSwitcher->ChangeView(QStringLiteral("PageConfigDriverPanel"), run, true);
    }
    FillDriverPanelSample(Form, QStringLiteral("4rgb"));
    // The page's own object is no child of the window: it lends its controls to the notebook.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* page = qobject_cast<TPageConfigDriverPanel*>(widget)) {
            page->Ulvo7RgbLblLedStateColorClick();
            return;
        }
    }
}

// --- update question: a local HTTPS update service that offers a newer version (a self-signed
// certificate made with the openssl command, trusted through the extra-CA setting); the user's
// check finds it and the picture is taken from inside the update question.
struct TUpdateService {
    QTemporaryDir Dir;
    QSslServer Server;
    bool Start() {
        QProcess openssl;
        openssl.setWorkingDirectory(Dir.path());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            return false;
        }
        QFile cert(Dir.filePath("cert.pem"));
        QFile key(Dir.filePath("key.pem"));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            return false;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        Server.setSslConfiguration(tls);
        QObject::connect(&Server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->peek(1 << 16).contains("\r\n\r\n")) {
                        return;
                    }
                    socket->readAll();
                    const QByteArray body =
                        R"({"Available":true,"Name":"QUARN-ORVEX","VersionId":"2","NewestVersionName":)"
                        R"("QUARN-ORVEX 2.0","NewestVersionNumber":"2.0.0.0","FileName":"setup.bin",)"
                        R"("Args":"","Changelog":"New pages and fixes."})";
                    socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        return Server.listen(QHostAddress::LocalHost);
    }
    // The settings that point the program at this service.
    QByteArray Settings() const {
        return "[Settings]\r\nUpdateServiceAddress=https://127.0.0.1:" +
               QByteArray::number(Server.serverPort()) +
               "\r\nUpdateServiceCaFile=" + QFile::encodeName(Dir.filePath("cert.pem")) + "\r\n";
    }
};

// The update question (the automatic check's or the user's) is taken and answered No.
void ShootUpdateQuestion(QWidget* Form, const QString& Shot, bool& Saved) {
    OrvexControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates")->SetChecked(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = QApplication::activeModalWidget();
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        if (!text) {
            return;
        }
        if (!text->text().contains(QLatin1String("Do you want to update application?"))) {
            // Anything else the check says is noted and acknowledged, so nothing hangs.
            if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("OK"))) {
                qWarning("%s", qPrintable(text->text()));
                ok->click();
            }
            return;
        }
        Saved = Saved || (!Shot.isEmpty() && WindowWithPopups(Form).save(Shot));
        if (auto* no = box->findChild<QPushButton*>(QStringLiteral("No"))) {
            no->click();
        }
    });
    poll.start(300);
    // The automatic check may have asked already; otherwise the user's check, once nothing is open.
    QElapsedTimer waited;
    waited.start();
    while (!Saved && !OrvexControllerVcl->IsSoftwareIdle() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!Saved) {
        OrvexControllerVcl->Action("ActWebUpdCheckForUpdates")->trigger();
    }
}
// ---

int main(int argc, char* argv[]) {
    TOrvexApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("size"), QStringLiteral("Client size WxH."), QStringLiteral("size")});
    parser.addOption({QStringLiteral("shot"), QStringLiteral("PNG file to write."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("menu"),
         QStringLiteral("Menu to open: app, port, engine, obd or debug (with --debug); readings: "
                        "the readings area; sidepanels: the warnings pop-up over the side panels."),
         QStringLiteral("menu")});
    parser.addOption(
        {QStringLiteral("action"), QStringLiteral("Action to run first."), QStringLiteral("action")});
    parser.addOption({QStringLiteral("page"),
                      QStringLiteral("Page to show: recorder, or the page the action shows."),
                      QStringLiteral("page")});
    parser.addOption(
        {QStringLiteral("dialog"),
         QStringLiteral(
             "Dialog to show: pin, wait, busy, bluetooth, predefined, warning, ranges, errors, splash, "
             "crash, update, connection or colorselect."),
         QStringLiteral("dialog")});
    // Passed on to the program, as on its own command line.
    parser.addOption({QStringLiteral("debug"), QStringLiteral("Debug mode.")});
    // --- the simulated controller's pictures
    parser.addOption({QStringLiteral("controller"),
                      QStringLiteral("Simulated controller to connect to first: std (idling on gas, live "
                                     "readings) or di (direct injection)."),
                      QStringLiteral("controller")});
    // ---
    parser.addOption({QStringLiteral("panel"),
                      QStringLiteral("Driver-panel model on its page: 1, 2, 4, or 4rgb (the RGB options)."),
                      QStringLiteral("panel")});
    // --- a tab of the shown page
    parser.addOption({QStringLiteral("tab"),
                      QStringLiteral("Tab sheet of the shown page to bring forward, by its name."),
                      QStringLiteral("tab")});
    // ---
    parser.process(app);
    const QString action = parser.value(QStringLiteral("action"));
    const QString page = parser.value(QStringLiteral("page"));
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize target(size.value(0).toInt(), size.value(1).toInt());
    const QString shot = parser.value(QStringLiteral("shot"));
    const QString menu = parser.value(QStringLiteral("menu"));
    const QString dialog = parser.value(QStringLiteral("dialog"));
    const QString panel = parser.value(QStringLiteral("panel"));
    const QString tab = parser.value(QStringLiteral("tab"));
    // --- the simulated controller's pictures
    std::unique_ptr<TSimControllerRig> rig;
    const QString controller = parser.value(QStringLiteral("controller"));
    if (controller == QLatin1String("std")) {
        rig = std::make_unique<TSimControllerRig>(false);
        SetSimulatedLiveReadings(*rig);
    } else if (controller == QLatin1String("di")) {
        rig = std::make_unique<TSimControllerRig>(true);
        if (IsShownAfterConnecting(dialog)) {
            PrepareSimulatedAutoSetupSession(*rig);
        }
    }
    auto* startup = new TStartup;
    // ---
    bool saved = false;
    // The build tree is no complete installation: start anyway, and take note of the catalogues'
    // version warning; closing at the end is confirmed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = QApplication::activeModalWidget();
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        if (!text) {
            return;
        }
        const char* button = nullptr;
        if (text->text().startsWith(QLatin1String("The following components could not be found:")) ||
            text->text().startsWith(QLatin1String("Do you want to close application?"))) {
            button = "Yes";
        } else if (text->text().startsWith(QLatin1String("The following translations are for different"))) {
            button = "OK";
        }
        if (auto* b = button ? box->findChild<QPushButton*>(QLatin1String(button)) : nullptr) {
            b->click();
        }
    });
    answer.start(20);
    // With a menu the program starts OFF-LINE, as after the user turned the automatic connection off,
    // so no connection attempt on the machine's own ports covers the menu: a fresh INI file says so
    // before it is read.
    // --- update question
    std::unique_ptr<TUpdateService> updateService;
    if (dialog == QLatin1String("update")) {
        updateService = std::make_unique<TUpdateService>();
        if (!updateService->Start()) {
            return 1;
        }
    }
    // ---
    const auto onTrace = [&menu, &page, &dialog, &action, &updateService, &rig](const QString& What) {
        if ((menu.isEmpty() && page.isEmpty() && dialog.isEmpty() && action.isEmpty() && !rig) ||
            What != QLatin1String("ProgramStart") || !Config || !Common) {
            return;
        }
        const QString product = Common->GetVerFileDescription().trimmed();
        Config->Init(product.isEmpty() ? QStringLiteral("ORVEX") : product);
        QFile ini(Config->IniFilePath());
        if (!ini.exists() && ini.open(QIODevice::WriteOnly)) {
            ini.write("[Preferences]\r\nGasEcuAutoConnect=0\r\n");
            // --- update question
            if (updateService) {
                ini.write(updateService->Settings());
            }
            // ---
        }
    };
    const int result = RunProgram(
        app,
        [&](TFormMainOrvex* Form) {
            Form->move(0, 0);
            if (target.isValid()) {
                Form->resize(target);
            }
            // The delayed rescaling runs some 120 ms after the last size change.
            // --- update question
            if (dialog == QLatin1String("update")) {
                QTimer::singleShot(1500, Form, [&, Form] {
                    ShootUpdateQuestion(Form, shot, saved);
                    Config->Preferences()->StoreConfirmApplicationClose(false);
                    Form->close();
                });
                return;
            }
            // ---
            if (!dialog.isEmpty() && dialog != QLatin1String("pin") && !IsRecorderWindow(dialog) &&
                !IsToolWindow(dialog) && !IsShownAfterConnecting(dialog)) {
                // Taken from inside the dialog's own loop, then the dialog is closed.
                QTimer::singleShot(700, Form, [&, Form] {
                    // --- splash screen: the splash alone (none shown: no picture), then the program ends
                    if (dialog == QLatin1String("splash")) {
                        TBaseSplashScreen* splash = TBaseSplashScreen::ActiveSplashScreen();
                        saved = splash && !shot.isEmpty() && splash->grab().save(shot);
                        TBaseSplashScreen::HideSplashScreen();
                        Config->Preferences()->StoreConfirmApplicationClose(false);
                        Form->close();
                        return;
                    }
                    // ---
                    saved = !shot.isEmpty() && WindowWithPopups(Form).save(shot);
                    if (dialog == QLatin1String("wait")) {
                        OrvexControllerVcl->RequestWaitDialogClose();
                    } else if (dialog == QLatin1String("busy")) {
                        OrvexLogic->SetReadingSettingsFromFile(false);
                    }
                    // Taken: whatever is open closes as Esc closes it, the innermost first.
                    CloseModalWindows();
                    Config->Preferences()->StoreConfirmApplicationClose(false);
                    if (IsModeless(dialog)) {
                        // Nothing modal held the window open.
                        for (QWidget* top : QApplication::topLevelWidgets()) {
                            if (top != Form && top->isVisible()) {
                                top->hide();
                            }
                        }
                        Form->close();
                    }
                });
                if (dialog == QLatin1String("wait")) {
                    QTimer::singleShot(0, Form, [] {
                        OrvexControllerVcl->WaitDialogSleep(400, QStringLiteral("Reading settings..."));
                        OrvexControllerVcl->WaitForWaitDialogClose();
                    });
                    OrvexControllerVcl->ShowWaitDialog({}, [] { return 40; });
                } else if (dialog == QLatin1String("bluetooth")) {
                    auto* action = OrvexControllerVcl->ActionManagerMain()->findChild<TAction*>(
                        QStringLiteral("ActAddBluetoothDevice"));
                    action->Execute();
                } else if (dialog == QLatin1String("busy")) {
                    // The flag a settings file's reading sets; the next tick shows the panel
                    // over the window in front.
                    Form->activateWindow();
                    OrvexLogic->SetReadingSettingsFromFile(true);
                } else if (dialog == QLatin1String("predefined")) {
                    TAction* load = OrvexControllerVcl->Action("ActPredefinedSettingsLoad");
                    load->setVisible(true);
                    load->setEnabled(true);
                    load->Execute();
                } else if (dialog == QLatin1String("warning")) {
                    OrvexControllerVcl->Warnings()->ShowSuggestedAutoRetDisabled();
                } else if (dialog == QLatin1String("ranges")) {
                    FillCorrsMapFixture();
                    OrvexControllerVcl->Action("ActCorrsMap")->trigger();
                    for (QWidget* w : QApplication::allWidgets()) {
                        if (auto* corrs = qobject_cast<TPageCorrsMap*>(w)) {
                            corrs->Control(1)->BtnMapCorrConfClick();
                            break;
                        }
                    }
                } else if (dialog == QLatin1String("splash")) {
                    // --- splash screen: as it stands while the pages are made (the edition's, as the
                    // main block registers it; the window already shown is not watched)
                    InstallEditionSplashScreen();
                    TBaseSplashScreen::MainFormProvider = [] { return nullptr; };
                    VclCommon->ShowSplashScreen();
                    TBaseSplashScreen::UpdateCoreProgressInit(50);
                    TBaseSplashScreen::UpdateViewProgressInit(100.0 * 21 / 36);
                    // ---
                } else if (dialog == QLatin1String("crash")) {
                    // --- crash report: an exception a guarded step raises (shown modally)
                    TOrvexApplication::Guarded(
                        [] { throw EProgrammingError(QStringLiteral("Variable not assigned to Tarvo")); });
                    // ---
                } else if (dialog == QLatin1String("errors")) {
                    // The jump to E035 is served by the main tick while the dialog is open.
                    if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
                        TVariable::TSectionLock lock("MainWindowShot");
                        tarvo->UIState()->FLocalEditErrorAction->SetIntValue(35);
                    }
                    OrvexControllerVcl->Action("ActDlgErrorsActions")->Execute();
                    // --- recorder colours (opened from channel 2) and emulation options (output 1,
                    // debug mode), modal: taken from inside their loops
                } else if (dialog == QLatin1String("colors")) {
                    OrvexControllerVcl->Action("ActRecorder")->Execute();
                    // As the channel menu's item of channel 2 runs it.
                    QAction item;
                    item.setData(2);
                    TAction* colors = OrvexControllerVcl->Action("ActRecorderSelectColors");
                    colors->setProperty("ActionComponent", QVariant::fromValue<QObject*>(&item));
                    colors->Execute();
                    colors->setProperty("ActionComponent", QVariant());
                    QuitOnceRunning(Form);
                } else if (dialog == QLatin1String("emuloptions") && EmulViewHelper) {
                    EmulViewHelper->EmulOptionsButtonClick(eot1);
                    QuitOnceRunning(Form);
                } else if (dialog == QLatin1String("readings")) {
                    // The big readings window, modal, through its action (OFF-LINE it waits for
                    // the hardware that offers it).
                    TAction* open = OrvexControllerVcl->Action("ActReadings");
                    open->setVisible(true);
                    open->setEnabled(true);
                    open->Execute();
                } else if (dialog == QLatin1String("connection")) {
                    ShowConnectionDialog(Form);
                } else if (dialog == QLatin1String("colorselect")) {
                    ShowColorSelectDialog(Form);
                } else if (const char* test = dialog == QLatin1String("breaker")      ? "ActDlgBreaker"
                                              : dialog == QLatin1String("emulmanual") ? "ActDlgEmulManualMode"
                                              : dialog == QLatin1String("cleaning")   ? "ActDlgCleanGasInj"
                                              // --- car and workshop details
                                              : dialog == QLatin1String("cardetails") ? "ActDlgCarInfo"
                                              // --- the banks dialog
                                              : dialog == QLatin1String("banks") ? "ActDlgConfigBanks"
                                                                                 // ---
                                                                                 : nullptr) {
                    // The test dialogs that drive the controller, each through its action.
                    TAction* open = OrvexControllerVcl->Action(test);
                    open->setVisible(true);
                    open->setEnabled(true);
                    open->Execute();
                }
                Config->Preferences()->StoreConfirmApplicationClose(false);
                if (!IsModeless(dialog)) {
                    Form->close();
                }
                return;
            }
            QTimer::singleShot(1500, Form, [&, Form] {
                if (dialog == QLatin1String("pin")) {
                    // The box is modal: the picture is taken from inside it, then it is closed.
                    QTimer::singleShot(500, Form, [&, Form] {
                        saved = !shot.isEmpty() && WindowWithPopups(Form).save(shot);
                        if (QWidget* box = QApplication::activeModalWidget()) {
                            box->close();
                        }
                    });
                    QString pin = QStringLiteral("1234");
                    TOrvexControllerVcl::AskDeviceLockPin(false, pin);
                    Config->Preferences()->StoreConfirmApplicationClose(false);
                    Form->close();
                    return;
                }
                // --- the simulated controller's pictures
                if (rig && !ConnectToSimulatedController(*startup, *rig)) {
                    Config->Preferences()->StoreConfirmApplicationClose(false);
                    Form->close();
                    return;
                }
                if (rig && controller == QLatin1String("std")) {
                    // The readings shown once the next polling step has brought them.
                    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
                    WaitFor([tarvo] { return tarvo->UIState()->FRealRPM->IntValue() == 840; },
                            std::chrono::seconds(10));
                }
                // ---
                if (page == QLatin1String("PageCorrsMap")) {
                    FillCorrsMapFixture();
                }
                if (page == QLatin1String("PageDiagnosticErrors")) {
                    FillDiagnosticErrorsSample();
                }
                // --- the auto-setup page on a direct-injection controller: its "Direct" tab shows
                if (page == QLatin1String("PageAutoSetup") && OrvexManager && ViewSwitcher) {
                    OrvexManager->SetSoftwareApplicationType(AT_DI_M48_std);
                    OrvexControllerVcl->RefreshUIFlags();
                    ViewSwitcher->AllViewsUpdateGUIToHardware();
                }
                // --- injector test and workshop pages
                if (page == QLatin1String("PageDiagnosticInjsTest") ||
                    page == QLatin1String("PageWorkshop")) {
                    FillDiagnosticTestPagesSample();
                }
                // ---
                if (TAction* run = action.isEmpty() || !OrvexControllerVcl
                                       ? nullptr
                                       : OrvexControllerVcl->Action(action.toLatin1().constData())) {
                    // OFF-LINE some pages' actions wait for the hardware that offers them.
                    run->setVisible(true);
                    run->setEnabled(true);
                    run->trigger();
                    // A page whose action the connected hardware would offer: shown directly.
                    if (!page.isEmpty() && ViewSwitcher && !ViewSwitcher->HasActiveView(ViewTitle(page))) {
                        ViewSwitcher->ChangeView(ViewTitle(page), run, true);
                    }
                }
                if (menu == QLatin1String("app")) {
                    Click(Form->findChild<TAdvShapeButton*>(QStringLiteral("MainMenuShapeButton")));
                } else if (menu == QLatin1String("port")) {
                    Click(Form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBGasEcuPort")));
                } else if (menu == QLatin1String("engine") || menu == QLatin1String("debug") ||
                           menu == QLatin1String("obd")) {
                    // The button's ribbon tab first.
                    auto* button = Form->findChild<TAdvGlowButton*>(
                        menu == QLatin1String("debug") ? QStringLiteral("AdvGwBDebugThreadOptions")
                        : menu == QLatin1String("obd") ? QStringLiteral("AdvGwBOBDProtocol")
                                                       : QStringLiteral("AdvGwBDIEngineType"));
                    if (auto* pager = Form->findChild<TAdvToolBarPager*>(); pager && button) {
                        for (int i = 0; i < pager->PageCount(); ++i) {
                            if (pager->Pages(i)->isAncestorOf(button)) {
                                pager->SetActivePageIndex(i);
                            }
                        }
                    }
                    Click(button);
                }
                if (page == QLatin1String("PageEmulControl")) {
                    FillEmulationFixture();
                }
                if (page.startsWith(QLatin1String("PageEmulFuncInOut"))) {
                    FillEmulationOutputFixture();
                }
                if (page.startsWith(QLatin1String("PageObd"))) {
                    FillObdSample(Form);
                }
                if (page == QLatin1String("PageConfigDriverPanel")) {
                    FillDriverPanelSample(Form, panel);
                }
                if (page == QLatin1String("PageObdAutoClear") || page == QLatin1String("PageOsaAdaptation")) {
                    FillAutoClearOsaSample();
                }
                // --- the DI oscilloscope and MOSA fixtures
                if (page == QLatin1String("PageDIOscilloscope")) {
                    FillOscilloscopeFixture();
                }
                if (page == QLatin1String("PageMosaAdaptation")) {
                    FillMosaSample();
                }
                if (page == QLatin1String("PageDIAngle")) {
                    FillAngleMapFixture();
                }
                // ---
                if ((page == QLatin1String("recorder") || IsRecorderWindow(dialog)) && DataRecorder &&
                    OrvexControllerVcl) {
                    FillRecorderFixture(*DataRecorder);
                    OrvexControllerVcl->Action("ActRecorder")->Execute();
                    DataRecorder->RefreshAllViews(true, false, false);
                }
                if (IsRecorderWindow(dialog) && DataRecorder && OrvexControllerVcl) {
                    ShowRecorderWindow(dialog, Form);
                }
                // --- a tab of the shown page
                if (!tab.isEmpty()) {
                    for (auto* pager : Form->findChildren<TAdvSmoothTabPager*>()) {
                        for (int i = 0; i < pager->PageCount(); ++i) {
                            if (pager->Tab(i).Page->objectName() == tab) {
                                pager->SetActivePageIndex(i);
                            }
                        }
                    }
                }
                // --- the simulated controller's pictures: the further-injections window over the map page
                if (dialog == QLatin1String("disubst")) {
                    OrvexControllerVcl->Action("ActMap")->Execute();
                    OrvexControllerVcl->Action("ActDlgSubstractValDI")->Execute();
                }
                // --- the auto-setup dialog following the controller's setup with calibration
                if (dialog == QLatin1String("autosetup") && rig) {
                    ContinueSimulatedAutoSetup(*rig);
                }
                // ---
                QTimer::singleShot(500, Form, [&, Form] {
                    if (menu == QLatin1String("sidepanels")) {
                        ShowSidePanels();
                    }
                    // --- a page the program did not show (an action of debug mode without --debug)
                    // gives no picture rather than one of another page
                    if (!page.isEmpty() && page != QLatin1String("recorder") && ViewSwitcher &&
                        !ViewSwitcher->HasActiveView(ViewTitle(page))) {
                        qCritical("The page %s is not shown", qPrintable(page));
                        Config->Preferences()->StoreConfirmApplicationClose(false);
                        Form->close();
                        return;
                    }
                    // ---
                    if (menu == QLatin1String("readings")) {
                        auto* area = Form->findChild<QWidget*>(QStringLiteral("PnlReadingsClient"));
                        saved = !shot.isEmpty() && area && area->grab().save(shot);
                    } else {
                        saved = !shot.isEmpty() && WindowWithPopups(Form).save(shot);
                    }
                    for (QWidget* top : QApplication::topLevelWidgets()) {
                        if (top != Form && top->isVisible()) {
                            top->hide();
                        }
                    }
                    // Closing would ask whether to close; the picture is taken, so no question.
                    Config->Preferences()->StoreConfirmApplicationClose(false);
                    Config->Preferences()->StoreAskIfSaveRecorder(false);
                    // --- the simulated controller's pictures: a write still queued refuses the close
                    if (rig) {
                        KeepClosing(Form);
                        return;
                    }
                    // ---
                    Form->close();
                });
            });
        },
        onTrace, startup);
    return result == 0 && saved ? 0 : 1;
}
