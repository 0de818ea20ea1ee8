// labels: core threads
// The main module's variable-change hooks: one table of source changes and the derived UI values,
// every source hooked exactly once, and the thread options changed by a hook on the polling thread
// kept against a change the main thread makes at the same time.

#include "App.Custom.h"
#include "Lib.OrvexManager.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

namespace {

// Tests the hooks that recompute derived UI values when a source variable of the main module
// changes. Each table case runs on a fresh TTarvoModuleRig with a TCustom bound to the rig's
// manager. It sets sources through Set, which holds a section lock around each change, and then
// checks derived values, thread options or problem flags. A second test checks that the module's
// hook-source list has no duplicates, includes sample sources with an after-change handler, and
// keeps its size when the hooks are installed again. The last test changes thread options from two
// threads at once and requires the final additions of both threads to remain.
void Set(TVariable* Variable, double Value) {
    TVariable::TSectionLock lock;
    Variable->SetDoubleValue(Value);
}

// Any nonzero integer value counts as on.
bool On(TVariable* Variable) {
    return Variable->IntValue() != 0;
}

TEST(TarvoHooks, SourceChangesAndTheirDerivedValues) {
    // Change performs the source updates and Check asserts on the results; both receive the rig to
    // reach states beyond the UI one.
    struct TCase {
        const char* Name;
        std::function<void(TTarvoModuleRig&, TUIStateTarvo*)> Change;
        std::function<void(TTarvoModuleRig&, TUIStateTarvo*)> Check;
    };
    const TCase cases[] = {
        {"PWM frequency and duty",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigGasInjPwmFrequency, 100);
             Set(s->FConfigGasInjPwmDuty, 50);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_NEAR(s->FLocalGasInjPwmFreq->DoubleValue(), 15.625, 1e-4);  // 1 / (100 * 0.64 us)
             EXPECT_NEAR(s->FLocalGasInjPwmDuty->DoubleValue(), 50, 1e-4);
         }},
        {"PWM frequency 0",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigGasInjPwmFrequency, 100);
             // Going from 100 back to 0 must reset the derived frequency to 0 rather than leave
             // 15.625 in place.
             Set(s->FConfigGasInjPwmFrequency, 0);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_EQ(s->FLocalGasInjPwmFreq->DoubleValue(), 0); }},
        {"PWM coefficient 2",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigGasInjPwmFrequency, 200);
             Set(s->FConfigGasInjPwmDuty, 100);
             Set(s->FGasInjPwmDutyCoeffValue[1], 20);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_NEAR(s->FLocalGasInjPwmDutyCoeffPerc[1]->DoubleValue(), 60, 1e-4);  // 120 of 200
         }},
        {"turbo", [](auto&, TUIStateTarvo* s) { Set(s->FOptionEngineTurbo, 1); },
         [](auto&, TUIStateTarvo* s) {
             // Turbo widens the Pcol axis: compared with the no-turbo case below, the maximum
             // rises from 1.1 to 2.0 and the step count doubles from 10 to 20.
             EXPECT_NEAR(s->FLocalMapPcolCorrectMin->DoubleValue(), 0.2, 1e-6);
             EXPECT_NEAR(s->FLocalMapPcolCorrectMax->DoubleValue(), 2.0, 1e-6);
             EXPECT_EQ(s->FLocalMapPcolCorrectCount->IntValue(), 20);
             EXPECT_NEAR(s->FLocalMapPcolRange->DoubleValue(), 2.6, 1e-6);
         }},
        {"no turbo",
         [](auto&, TUIStateTarvo* s) {
             // Turning turbo on and then off makes the hook compute the off values from a real
             // change, not leave the start values.
             Set(s->FOptionEngineTurbo, 1);
             Set(s->FOptionEngineTurbo, 0);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_NEAR(s->FLocalMapPcolCorrectMax->DoubleValue(), 1.1, 1e-6);
             EXPECT_EQ(s->FLocalMapPcolCorrectCount->IntValue(), 10);
             EXPECT_NEAR(s->FLocalMapPcolRange->DoubleValue(), 1.1, 1e-6);
         }},
        {"RPM scale", [](auto&, TUIStateTarvo* s) { Set(s->FOptionRpmCorrActive, 1); },
         [](auto&, TUIStateTarvo* s) {
             // With the RPM correction active, the axis runs from 500 to 9000 in 18 points, each
             // 500 apart.
             EXPECT_EQ(s->FLocalMapRpmCorrectMin->IntValue(), 500);
             EXPECT_EQ(s->FLocalMapRpmCorrectMax->IntValue(), 9000);
             EXPECT_EQ(s->FLocalMapRpmCorrectCount->IntValue(), 18);
         }},
        {"cylinders 4 to 6",
         [](auto&, TUIStateTarvo* s) {
             // Four and then six, so the hook sees a real change of count.
             Set(s->FConfigCylindersCount, 4);
             Set(s->FConfigCylindersCount, 6);
         },
         [](TTarvoModuleRig& rig, TUIStateTarvo* s) {
             // At six cylinders both 8-cylinder reading options are set on the manager, and the
             // next case shows that going to four clears them.
             EXPECT_TRUE(rig.Manager.GetThreadOptions().Contains(optRealVars8cyl));
             EXPECT_TRUE(rig.Manager.GetThreadOptions().Contains(optDIRealVars8cyl));
             for (int i = 0; i < 8; ++i) {
                 // Exactly the first six of the eight cylinder flags are on.
                 EXPECT_EQ(On(s->FCylinderActiveFlag[static_cast<std::size_t>(i)]), i < 6) << i;
             }
         }},
        {"cylinders 6 to 4",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigCylindersCount, 6);
             Set(s->FConfigCylindersCount, 4);
         },
         [](TTarvoModuleRig& rig, TUIStateTarvo*) {
             EXPECT_FALSE(rig.Manager.GetThreadOptions().Contains(optRealVars8cyl));
             EXPECT_FALSE(rig.Manager.GetThreadOptions().Contains(optDIRealVars8cyl));
         }},
        {"injector multiplier below the tolerance",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigCylindersCount, 4);
             // 0.05 stays within the tolerance while 0.1 in the next case does not; only the
             // second cylinder's multiplier is set.
             Set(s->FConfigInjectorCorrectionMult[1], 0.05);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_FALSE(On(s->FLocalInjectorCorrectionActive[1]));
             EXPECT_FALSE(On(s->FLocalInjectorsCorrActive));
             // The per-cylinder and overall correction flags stay off, while bank 1 still reads as
             // all active.
             EXPECT_TRUE(On(s->FLocalAllActiveCylsB1));
         }},
        {"injector multiplier above the tolerance",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FConfigCylindersCount, 4);
             Set(s->FConfigInjectorCorrectionMult[1], 0.1);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_TRUE(On(s->FLocalInjectorCorrectionActive[1]));
             EXPECT_TRUE(On(s->FLocalInjectorsCorrActive));
             // The hint of the cylinder's flag starts with the description of that cylinder's gas
             // time and a colon.
             EXPECT_TRUE(s->FLocalInjectorCorrectionActive[1]->VarHint().startsWith(
                 s->FRealTimeGas[1]->VarDesc() + QStringLiteral(": ")));
         }},
        {"master mode 1", [](auto&, TUIStateTarvo* s) { Set(s->FConfigMasterModeType, 1); },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_FALSE(On(s->FLocalMasterModeActive));
             // Type 1 leaves master mode off and labels it MS; type 9 below turns it on and labels
             // it U9.
             EXPECT_EQ(s->FLocalMasterModeActive->VarDesc(), QStringLiteral("MS"));
         }},
        {"master mode 9", [](auto&, TUIStateTarvo* s) { Set(s->FConfigMasterModeType, 9); },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_TRUE(On(s->FLocalMasterModeActive));
             EXPECT_EQ(s->FLocalMasterModeActive->VarDesc(), QStringLiteral("U9"));
         }},
        {"acceleration correction", [](auto&, TUIStateTarvo* s) { Set(s->FConfigAccelerationCorrect, 5); },
         [](auto&, TUIStateTarvo* s) { EXPECT_TRUE(On(s->FLocalAccelerationCorrActive)); }},
        {"model point read", [](auto&, TUIStateTarvo* s) { Set(s->FModelPoints[3]->FTb, 7.5); },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_NEAR(s->FLocalModelPoints[3]->FTb->DoubleValue(), 7.5, 0.01);
         }},
        {"universal corrections", [](auto&, TUIStateTarvo* s) { Set(s->FOptionUniver2CorrActive, 1); },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_TRUE(On(s->FLocalUniversalCorrectionsActive));
             EXPECT_TRUE(On(s->FLocalIsEzpCorrectionActive));  // no EZP correction set up
         }},
        {"gas-correction map on bank 2",
         [](auto&, TUIStateTarvo* s) {
             // Map 3, enabled on bank 2, turns on the overall map flag and the bank 2 flag, but
             // not the bank 1 flag.
             Set(s->FMapCorrs[2]->FCorrsBank, MapCorrs_BANK_2);
             Set(s->FMapCorrs[2]->FCorrsEnabled, 1);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_TRUE(On(s->FLocalOptionCorrsMapActive));
             EXPECT_FALSE(On(s->FLocalAllActiveGasCorrsMapsB1));
             EXPECT_TRUE(On(s->FLocalAllActiveGasCorrsMapsB2));
         }},
        {"map value units", [](auto&, TUIStateTarvo* s) { Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, 7); },
         [](auto&, TUIStateTarvo* s) {
             // Value type 7 makes the map's actual value show in ms.
             EXPECT_EQ(s->FMapCorrs[0]->FActualValue->VarUnit(), QStringLiteral("ms"));
         }},
        {"MPI target 2 pins",
         [](TTarvoModuleRig& rig, TUIStateTarvo* s) {
             // Application type and target are set on the device's UI state before the port
             // values, so the pin hooks see them.
             Set(rig.Device->UIState()->FAppType, ftGasEcu_MPI);
             Set(rig.Device->UIState()->FAppTarget, 2);
             Set(s->FRealProcPort_H_M, 0xFF);
             Set(s->FRealProcPort_D_J, 0x0A);  // bits 1 and 3
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_FALSE(On(s->FRealOut12VPin1));
             EXPECT_FALSE(On(s->FRealEmulatorRelayPin));
             EXPECT_TRUE(On(s->FReal12VlinPin));
             EXPECT_FALSE(On(s->FRealGasLevelPullupPin));
             EXPECT_TRUE(On(s->FRealGasValvePin));
         }},
        {"RGB panel with a malfunction",
         [](auto&, TUIStateTarvo* s) {
             // A malfunction under the malfunction color schema sets the border colors, and the
             // display colors must copy them.
             Set(s->FRealPanelRgbLevelUseG3color, 1);
             Set(s->FPanelRgbMalfunctionColorSchema, 1);
             Set(s->FRealMalfunction, 1);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_EQ(s->FBorderPanelRgbLedLevelR->IntValue(), 0x0080FF);
             EXPECT_EQ(s->FBorderPanelRgbLedLevelG[1]->IntValue(), 0xFFFFFF);
             EXPECT_EQ(s->FDisplayPanelRgbLedLevelR->IntValue(), s->FBorderPanelRgbLedLevelR->IntValue());
             for (std::size_t i = 0; i < 5; ++i) {
                 EXPECT_EQ(s->FDisplayPanelRgbLedLevelG[i]->IntValue(),
                           s->FBorderPanelRgbLedLevelG[i]->IntValue());
             }
         }},
        {"RGB panel shows the level in use",
         [](auto&, TUIStateTarvo* s) {
             // With schema 0 and G3 in use, the display's first level takes the color of border
             // level 3.
             Set(s->FPanelRgbColorSchema, 0);
             Set(s->FRealPanelRgbLevelUseG3color, 1);
         },
         [](auto&, TUIStateTarvo* s) {
             EXPECT_EQ(s->FBorderPanelRgbLedLevelG[0]->IntValue(), 0x0000FF);
             EXPECT_EQ(s->FBorderPanelRgbLedLevelG[2]->IntValue(), 0x00FFFF);
             EXPECT_EQ(s->FBorderPanelRgbLedLevelG[3]->IntValue(), 0x00FF80);
             EXPECT_EQ(s->FDisplayPanelRgbLedLevelG[0]->IntValue(), 0x00FF80);  // G3, the level in use
             EXPECT_EQ(s->FDisplayPanelRgbLedState->IntValue(), 0xFFFFFF);
         }},
        {"cylinders set the angle-offset default of map 8",
         [](TTarvoModuleRig& rig, TUIStateTarvo* s) {
             // The map 8 defaults are zeroed in both the UI and the device state, so 180 in both
             // can come only from the change of cylinder count.
             Set(s->FMapCorrs[7]->FLocalDefaultCorrValue, 0);
             Set(rig.Module->DevState()->FMapCorrs[7]->FLocalDefaultCorrValue, 0);
             Set(s->FConfigCylindersCount, 6);
         },
         [](TTarvoModuleRig& rig, TUIStateTarvo* s) {
             EXPECT_EQ(s->FMapCorrs[7]->FLocalDefaultCorrValue->DoubleValue(), 180);
             EXPECT_EQ(rig.Module->DevState()->FMapCorrs[7]->FLocalDefaultCorrValue->DoubleValue(), 180);
         }},
        // Map 1 of a multipoint controller offers the gas correction with the signed percent only.
        {"map function not offered",
         [](auto&, TUIStateTarvo* s) {
             // Signed percent with the analog universal function is not an offered pair, so the
             // problem flag is set.
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentSigned);
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_AnalogUniversal);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_TRUE(On(s->FMapCorrs[0]->FLocalProblemsWithFuncOrValueRW)); }},
        {"map function and value type offered",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentSigned);
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_AnalogUniversal);
             // Switching the function to gas correction clears the flag raised by the previous
             // function.
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_GasCorr);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_FALSE(On(s->FMapCorrs[0]->FLocalProblemsWithFuncOrValueRW)); }},
        {"map value type not offered",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentUnsigned);
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_GasCorr);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_TRUE(On(s->FMapCorrs[0]->FLocalProblemsWithFuncOrValueRW)); }},
        {"map value type changed alone",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentSigned);
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_GasCorr);
             // Changing only the value type after a valid pair must raise the flag again, so
             // value-type changes are hooked as well.
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentUnsigned);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_TRUE(On(s->FMapCorrs[0]->FLocalProblemsWithFuncOrValueRW)); }},
        {"map unavailable has no problem",
         [](auto&, TUIStateTarvo* s) {
             Set(s->FMapCorrs[0]->FCorrsValuesTypeRW, MapCorrs_ValueTYPE_RW_PercentUnsigned);
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_AnalogUniversal);
             // An unavailable map reports no problem whatever its value type.
             Set(s->FMapCorrs[0]->FCorrsFunction, MapCorrs_FUNC_Unavailable);
         },
         [](auto&, TUIStateTarvo* s) { EXPECT_FALSE(On(s->FMapCorrs[0]->FLocalProblemsWithFuncOrValueRW)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh rig for each case keeps one case's changes out of the next.
        TTarvoModuleRig rig;
        // The edition's offer of a multipoint controller, for the correction-map problem flags.
        TCustom custom;
        // Constructing TCustom must make it the global Custom.
        ASSERT_EQ(Custom, &custom);
        custom.FManager = &rig.Manager;
        // The MPI application type and CustomizeParams set the offer that the map problem flags
        // are checked against.
        rig.Manager.ApplicationType = AT_MPI_M48_std;
        custom.CustomizeParams(CPV_QUARN_ORVEX);
        c.Change(rig, rig.Module->UIState());
        c.Check(rig, rig.Module->UIState());
        // Unbinds the rig's manager before the rig and custom leave scope at the end of the
        // iteration.
        custom.FManager = nullptr;
    }
}

TEST(TarvoHooks, EverySourceIsHookedOnce) {
    TTarvoModuleRig rig;
    const std::vector<TVariable*>& sources = rig.Module->HookSources();
    // A set drops repeated pointers, so equal sizes mean no source is listed twice.
    const std::set<TVariable*> unique(sources.begin(), sources.end());
    EXPECT_EQ(unique.size(), sources.size());
    TUIStateTarvo* s = rig.Module->UIState();
    for (TVariable* v :
         {static_cast<TVariable*>(s->FConfigCylindersCount), static_cast<TVariable*>(s->FRealMalfunction),
          static_cast<TVariable*>(s->FModelPoints[14]->FTg),
          static_cast<TVariable*>(s->FMapCorrs[11]->FCorrsValuesTypeRW),
          static_cast<TVariable*>(s->FPanelRgbColorSchema)}) {
        EXPECT_TRUE(unique.contains(v)) << v->Name().toStdString();
        // Each sampled source must carry an after-change handler.
        EXPECT_TRUE(v->OnAfterChange());
    }
    // Installing again replaces the hooks and lists each source once more, never twice.
    rig.Module->InstallVariableHooks();
    EXPECT_EQ(rig.Module->HookSources().size(), sources.size());
}

TEST(TarvoHooks, ThreadOptionsChangedOnTwoThreadsAreAllKept) {
    TOrvexManager manager;
    TThreadOptions eight;
    eight.Include(optRealVars8cyl);
    TThreadOptions maps;
    maps.Include(optRealVarsMaps);
    // The polling thread switches the 8-cylinder readings on and off while the main thread adds and
    // removes the map readings; the last changes of both must stand.
    std::thread polling([&] {
        for (int i = 0; i < 2000; ++i) {
            // Even i adds the option and odd i removes it; the loop ends with a removal at 1999,
            // so the add after it is the state that must last.
            manager.ChangeThreadOptions(i % 2 ? TThreadOptions() : eight, i % 2 ? eight : TThreadOptions());
        }
        manager.ChangeThreadOptions(eight, {});
    });
    for (int i = 0; i < 2000; ++i) {
        // The main thread does the same with the map option at the same time; a change computed
        // from a stale copy of the options would drop the other thread's last add.
        manager.ChangeThreadOptions(i % 2 ? TThreadOptions() : maps, i % 2 ? maps : TThreadOptions());
    }
    manager.ChangeThreadOptions(maps, {});
    // Joining before the checks ensures both final adds have happened.
    polling.join();
    EXPECT_TRUE(manager.GetThreadOptions().Contains(optRealVars8cyl));
    EXPECT_TRUE(manager.GetThreadOptions().Contains(optRealVarsMaps));
}

}  // namespace
