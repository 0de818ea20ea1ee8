/*
 * Keeps derived local variables, hints and flags of the Tarvo UI state up to date by attaching
 * after-change handlers to the variables they depend on. InstallVariableHooks registers every
 * handler through one helper that throws on a missing or twice-hooked source and records each
 * source in FHookSources. The handlers mostly call the AfterChange methods below, which read
 * FUIState and write only local, border, display or flag variables. Some results also depend on
 * FManager (direct injection, the device module) or on Custom. The RGB panel handlers are attached
 * last and skip any variable already hooked, so earlier handlers keep their variables.
 */
#include "Modules.Tarvo.Hooks.h"

#include "App.Custom.h"
#include "Lib.DataState.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"

#include <cmath>
#include <set>

namespace {

// CorrectionSet thresholds: a correction counts as set when |multiplier| exceeds 0.09 or |offset|
// exceeds 0.009, e.g. multiplier 0.05 with offset 0.01 is set because of the offset alone.
constexpr double KMultEps = 0.09;
constexpr double KOffsetEps = 0.009;

QString Tr(const char* Text) {
    return Translate(Text);
}

// A null variable reads as off, and any non-zero integer value reads as on.
bool On(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

// Unlike On, no null check is made, so Variable must exist.
void SetOn(TVariable* Variable, bool Value) {
    Variable->SetIntValue(Value ? 1 : 0);
}

// The multiplier and offset of an injector correction as the hints show them.
QString FormatCorrection(TVariable* Mult, TVariable* Offset) {
    // For a negative offset only a space is inserted, leaving the sign to the offset's own
    // formatted text; zero or positive offsets get " +".
    return Mult->Formatted() + QStringLiteral("%") +
           (Offset->DoubleValue() < 0 ? QStringLiteral(" ") : QStringLiteral(" +")) + Offset->Formatted() +
           Tr("ms");
}

// Either part alone is enough, and fabs makes negative corrections count the same as positive
// ones.
bool CorrectionSet(TVariable* Mult, TVariable* Offset) {
    return std::fabs(Mult->DoubleValue()) > KMultEps || std::fabs(Offset->DoubleValue()) > KOffsetEps;
}

}  // namespace

// FHookSources is cleared and the duplicate set is local, so duplicates are only detected within
// one call and a second call rebuilds the source list.
void TModuleTarvo::InstallVariableHooks() {
    TUIStateTarvo* s = FUIState;
    FHookSources.clear();
    std::set<TVariable*> hooked;
    // Every hooked source must exist and be hooked once per call, otherwise an EProgrammingError
    // is thrown; the source is recorded after its handler is set.
    const auto hook = [this, &hooked](TVariable* Source, const TVariableEvent& Handler) {
        if (!Source) {
            throw EProgrammingError(QStringLiteral("A hooked variable is missing"));
        }
        if (!hooked.insert(Source).second) {
            throw EProgrammingError(QStringLiteral("%s is hooked twice"), {Source->Name()});
        }
        Source->SetOnAfterChange(Handler);
        FHookSources.push_back(Source);
    };

    // PWM values
    const TVariableEvent pwm = [this](TVariable*) {
        TUIStateTarvo* u = FUIState;
        const double product = u->FConfigGasInjPwmFrequency->DoubleValue() * 6.4e-7;
        u->FLocalGasInjPwmFreq->SetDoubleValue(product > 0 ? Round(1 / product) / 1000.0 : 0);
        // The duty setting is narrowed to std::uint8_t before conversion, so only its low byte
        // reaches CalculateInjectorPwmDuty.
        u->FLocalGasInjPwmDuty->SetDoubleValue(
            CalculateInjectorPwmDuty(static_cast<std::uint8_t>(u->FConfigGasInjPwmDuty->IntValue())));
    };
    // Frequency and duty share one handler, so a change to either recomputes both local values.
    hook(s->FConfigGasInjPwmFrequency, pwm);
    hook(s->FConfigGasInjPwmDuty, pwm);
    // Each coefficient gets its own handler; GasInjPwmCoeffValAfterChange finds the coefficient's
    // index by pointer.
    for (TVariable* coeff : s->FGasInjPwmDutyCoeffValue) {
        hook(coeff, [this](TVariable* v) { GasInjPwmCoeffValAfterChange(v); });
    }
    hook(s->FRealGasInjPwmDuty, [this](TVariable* v) {
        FUIState->FLocalRealGasInjPwmDuty->SetDoubleValue(
            CalculateInjectorPwmDuty(static_cast<std::uint8_t>(v->IntValue())));
    });

    // scales of the correction editors
    hook(s->FOptionEngineTurbo, [this](TVariable* v) {
        TUIStateTarvo* u = FUIState;
        // Turbo widens the pressure correction scale: maximum 2.0 with 20 steps and range 2.6,
        // against 1.1, 10 and 1.1 otherwise; the minimum is 0.2 either way.
        const bool turbo = On(v);
        u->FLocalMapPcolCorrectMin->SetDoubleValue(0.2);
        u->FLocalMapPcolCorrectMax->SetDoubleValue(turbo ? 2.0 : 1.1);
        u->FLocalMapPcolCorrectCount->SetIntValue(turbo ? 20 : 10);
        u->FLocalMapPcolRange->SetDoubleValue(turbo ? 2.6 : 1.1);
        // Called only after all four scale values above are written.
        CalculateAutoVerifyPcolRange();
    });
    // The new value is ignored: any change writes the same fixed RPM scale.
    hook(s->FOptionRpmCorrActive, [this](TVariable*) {
        FUIState->FLocalMapRpmCorrectMin->SetIntValue(500);
        FUIState->FLocalMapRpmCorrectMax->SetIntValue(9000);
        FUIState->FLocalMapRpmCorrectCount->SetIntValue(18);
    });

    // cylinders and injector corrections
    hook(s->FConfigCylindersCount, [this](TVariable* v) { CylindersAfterChange(v); });
    // One shared handler, so a change to any correction, bank setting or cut-off state recomputes
    // the flags and hints of all active cylinders.
    const TVariableEvent injectors = [this](TVariable* v) { InjectorCorrectionsAfterChange(v); };
    // Assumes both correction arrays hold at least 8 entries.
    for (std::size_t i = 0; i < 8; ++i) {
        hook(s->FConfigInjectorCorrectionMult[i], injectors);
        hook(s->FConfigInjectorCorrectionOffset[i], injectors);
    }
    // The casts give the initializer list a single element type.
    for (TVariable* v :
         {static_cast<TVariable*>(s->FBankInjectorBits), static_cast<TVariable*>(s->FConfigBank2CorrMult),
          static_cast<TVariable*>(s->FConfigBank2CorrOffset),
          static_cast<TVariable*>(s->FIsInjectorsHeatingProcessInProgress),
          static_cast<TVariable*>(s->FRealPreinjectionProcessDuringCutOffStarted),
          static_cast<TVariable*>(s->FPreinjectionsDuringCutOffForLowRpmActive)}) {
        hook(v, injectors);
    }

    // configuration flags
    hook(s->FConfigAccelerationCorrect,
         [this](TVariable* v) { SetOn(FUIState->FLocalAccelerationCorrActive, v->IntValue() != 0); });
    // A cut-off setting counts as active only when its raw data is neither all 0xFF bytes nor all
    // zero bytes; either of the two settings being active turns the local flag on.
    const TVariableEvent cutOff = [this](TVariable*) {
        const auto active = [](TVariable* v) {
            return !v->RawDataContainsOnly(0xFF) && !v->RawDataContainsOnly(0);
        };
        SetOn(FUIState->FLocalCutOffMechanismsActive,
              active(FUIState->FConfigCutOffPressLettingOff) || active(FUIState->FConfigCutOffEnrichTg));
    };
    hook(s->FConfigCutOffPressLettingOff, cutOff);
    hook(s->FConfigCutOffEnrichTg, cutOff);
    hook(s->FConfigInjectionSystemCorr,
         [this](TVariable* v) { SetOn(FUIState->FLocalInjSystemCorrActive, v->IntValue() != 0); });
    // The flag is on for every mode except 1. Mode 0 is described as "U0", modes 1..7 use
    // names[mode - 1] (mode 3 gives "MA2"), and any other value gives "U" plus the number, e.g. 9
    // gives "U9".
    hook(s->FConfigMasterModeType, [this](TVariable* v) {
        static const char* const names[] = {"MS", "MA1", "MA2", ".MA3", "SL1", "SL2", ".SL3"};
        const int mode = v->IntValue();
        SetOn(FUIState->FLocalMasterModeActive, mode != 1);
        QString desc;
        if (mode == 0) {
            desc = QStringLiteral("U0");
        } else if (mode >= 1 && mode <= 7) {
            desc = Tr(names[mode - 1]);
        } else {
            desc = Format(QStringLiteral("U%d"), {mode});
        }
        FUIState->FLocalMasterModeActive->PutVarDesc(desc);
    });

    // the model as read goes on to the local model points
    for (std::size_t i = 0; i < s->FModelPoints.size(); ++i) {
        const TVariableEvent copy = [this, i](TVariable*) {
            FUIState->CopyModelPointToLocalVariables(int(i));
        };
        hook(s->FModelPoints[i]->FTb, copy);
        hook(s->FModelPoints[i]->FTg, copy);
    }

    // universal corrections
    const TVariableEvent universal = [this](TVariable*) {
        SetOn(FUIState->FLocalUniversalCorrectionsActive,
              On(FUIState->FOptionUniver1CorrActive) || On(FUIState->FOptionUniver2CorrActive));
        EzpFlagAfterChange();
    };
    hook(s->FOptionUniver1CorrActive, universal);
    hook(s->FOptionUniver2CorrActive, universal);
    // Assigned directly rather than through hook, so this handler is neither recorded in
    // FHookSources nor checked for duplicates.
    s->FLinearCorrs[ctUniver1]->FCorrOptionsAfterChange = [this](TVariable*) { EzpFlagAfterChange(); };

    // correction maps
    const auto map = [s](int Number) { return s->FMapCorrs[static_cast<std::size_t>(Number - 1)]; };
    // Together with the list {5, 6, 7, 9} below, this covers each of the maps 1..12 exactly once
    // for FCorrsEnabled and FCorrsFunction, which keeps hook's duplicate check from firing. Maps
    // 8, 11 and 12 trigger the handler but are not counted in its result.
    for (int n : {1, 2, 3, 4, 8, 10, 11, 12}) {
        hook(map(n)->FCorrsEnabled, [this](TVariable*) {
            bool any = false;
            // The map-corrections flag is on when any of maps 1, 2, 3, 4 or 10 is enabled.
            for (int m : {1, 2, 3, 4, 10}) {
                any = any || On(FUIState->FMapCorrs[static_cast<std::size_t>(m - 1)]->FCorrsEnabled);
            }
            SetOn(FUIState->FLocalOptionCorrsMapActive, any);
            MapCorrsBankFlagsAfterChange();
        });
    }
    for (int n : {1, 2, 3, 4, 8, 10, 11, 12}) {
        hook(map(n)->FCorrsFunction, [this](TVariable*) { MapCorrsProblemFlagsAfterChange(); });
    }
    for (int n = 1; n <= 12; ++n) {
        hook(map(n)->FCorrsBank, [this](TVariable*) { MapCorrsBankFlagsAfterChange(); });
        // Units are refreshed before the problem flags.
        hook(map(n)->FCorrsValuesTypeRW, [this](TVariable*) {
            MapCorrsValueUnitsAfterChange();
            MapCorrsProblemFlagsAfterChange();
        });
    }
    for (int n : {5, 6, 7, 9}) {
        const TVariableEvent adding = [this](TVariable*) {
            AddingPetrolAfterChange();
            MapCorrsProblemFlagsAfterChange();
        };
        hook(map(n)->FCorrsEnabled, adding);
        hook(map(n)->FCorrsFunction, adding);
    }
    // With direct injection, map 5's actual value goes to the DI local and the MPI local is
    // zeroed; otherwise, including when FManager is null, the reverse happens.
    hook(map(5)->FActualValue, [this](TVariable* v) {
        const bool di = FManager && FManager->GetDirectInjection();
        FUIState->FLocalAddingPetrolValDI->SetDoubleValue(di ? v->DoubleValue() : 0);
        FUIState->FLocalAddingPetrolValMPI->SetDoubleValue(di ? 0 : v->DoubleValue());
    });
    // Maps 6, 7 and 9 pass their value only while their function is the DI petrol addition,
    // otherwise 0. The handler captures the map and target pointers directly instead of going
    // through FUIState.
    const std::pair<int, TVariable*> addingDI[] = {
        {6, s->FLocalAddingPetrol6ValDI}, {7, s->FLocalAddingPetrol7ValDI}, {9, s->FLocalAddingPetrol9ValDI}};
    for (const auto& entry : addingDI) {
        TMapCorrs* m = map(entry.first);
        TVariable* target = entry.second;
        hook(m->FActualValue, [m, target](TVariable* v) {
            target->SetDoubleValue(
                m->FCorrsFunction->IntValue() == MapCorrs_FUNC_PetrolAdd_DI ? v->DoubleValue() : 0);
        });
    }

    // output pins of the controller's board
    hook(s->FRealProcPort_D_J, [this](TVariable*) { OutputPinsAfterChange(); });
    hook(s->FRealProcPort_H_M, [this](TVariable*) { OutputPinsAfterChange(); });

    // RGB driver panel
    const TVariableEvent rgb = [this](TVariable*) { RgbPanelColorsAfterChange(); };
    // Every panel-section variable not hooked above gets the colour handler. A panel variable that
    // already has another handler does not refresh the colours.
    const QString panel = SectionNameToText(snTarvoPanel);
    for (TVariable* v : s->Variables()) {
        if (v->Section() == panel && !hooked.contains(v)) {
            hook(v, rgb);
        }
    }
    // These may also belong to the panel section, so each is checked again to avoid a
    // duplicate-hook exception.
    for (TVariable* v :
         {static_cast<TVariable*>(s->FRealPanelRgbLedRuseG1color),
          static_cast<TVariable*>(s->FRealPanelLedStateColor), static_cast<TVariable*>(s->FRealMalfunction),
          static_cast<TVariable*>(s->FPanelRgbMalfunctionColorSchema),
          static_cast<TVariable*>(s->FRealPanelRgbHelper2)}) {
        if (!hooked.contains(v)) {
            hook(v, rgb);
        }
    }
}

// Finds the coefficient's index by pointer and throws if the variable is not a duty coefficient.
void TModuleTarvo::GasInjPwmCoeffValAfterChange(TVariable* Variable) {
    TUIStateTarvo* u = FUIState;
    for (std::size_t i = 0; i < u->FGasInjPwmDutyCoeffValue.size(); ++i) {
        if (u->FGasInjPwmDutyCoeffValue[i] == Variable) {
            const int duty = u->FConfigGasInjPwmDuty->IntValue();
            // Integer arithmetic truncated toward zero: duty 200 with coefficient 10 gives 200 +
            // 2000 / 100 = 220, coefficient -15 gives 170, and duty 7 with coefficient 10 stays 7.
            const int value = duty + duty * Variable->IntValue() / 100;
            u->FLocalGasInjPwmDutyCoeffPerc[i]->SetDoubleValue(
                CalculateInjectorPwmDuty(static_cast<std::uint8_t>(value)));
            return;
        }
    }
    throw EProgrammingError(QStringLiteral("GasInjPwmCoeffValAfterChange - unhandled variable: %s"),
                            {Variable->Name()});
}

void TModuleTarvo::CylindersAfterChange(TVariable* Variable) {
    // Runs first with the cylinder count as the changed variable, which makes it re-decode the
    // bank injector bits.
    InjectorCorrectionsAfterChange(Variable);
    const int count = Variable->IntValue();
    if (FManager) {
        TThreadOptions eight;
        eight.Include(optRealVars8cyl);
        eight.Include(optDIRealVars8cyl);
        // The 8-cylinder option set goes in the first argument when the count exceeds 4 and in the
        // second otherwise; the other argument is an empty set.
        FManager->ChangeThreadOptions(count > 4 ? eight : TThreadOptions(),
                                      count > 4 ? TThreadOptions() : eight);
    }
    // Cylinders 1..count are flagged active, e.g. count 6 turns flags 1..6 on and 7..8 off; a
    // count of 0 or less turns all of them off.
    for (int i = 1; i <= 8; ++i) {
        SetOn(FUIState->FCylinderActiveFlag[static_cast<std::size_t>(i - 1)], i <= count);
    }
    // The angle offset default and the Hemi check follow the new count.
    UpdateAngleOffsetMapDefaultValue();
    CheckOptionHemi();
}

void TModuleTarvo::InjectorCorrectionsAfterChange(TVariable* Variable) {
    TUIStateTarvo* u = FUIState;
    // The bank bits are only re-decoded when the cylinder count changed.
    if (Variable == u->FConfigCylindersCount) {
        u->FBankInjectorBits->DecodeRawData();
    }
    const int count = u->FConfigCylindersCount->IntValue();
    const bool bank2Set = CorrectionSet(u->FConfigBank2CorrMult, u->FConfigBank2CorrOffset);
    // allB1 stays true only if no active cylinder is on bank 2, and allB2 only if every active
    // cylinder is. With no active cylinder both stay true and any stays false.
    bool any = false, allB1 = true, allB2 = true;
    for (int i = 1; i <= 8; ++i) {
        if (!IsActiveCylinder(i, count)) {
            continue;
        }
        const auto k = static_cast<std::size_t>(i - 1);
        TVariable* mult = u->FConfigInjectorCorrectionMult[k];
        TVariable* offset = u->FConfigInjectorCorrectionOffset[k];
        const bool own = CorrectionSet(mult, offset);
        bool bank2 = false;
        if (On(u->FOptionBank2Injector[k])) {
            allB1 = false;
            // The bank 2 correction applies only to cylinders assigned to bank 2.
            bank2 = bank2Set;
        } else {
            allB2 = false;
        }
        TVariable* flag = u->FLocalInjectorCorrectionActive[k];
        TVariable* gas = u->FRealTimeGas[k];
        QString hint;
        // The cylinder's own correction is shown even when only bank 2's is set, e.g. "<desc>: 0%
        // +0ms   Bank2: 5% +0ms".
        if (own || bank2) {
            SetOn(flag, true);
            hint = gas->VarDesc() + QStringLiteral(": ") + FormatCorrection(mult, offset);
            if (bank2) {
                hint += QStringLiteral("   ") + Tr("Bank2") + QStringLiteral(": ") +
                        FormatCorrection(u->FConfigBank2CorrMult, u->FConfigBank2CorrOffset);
            }
        } else {
            SetOn(flag, false);
            hint = gas->VarHint();
        }
        // At most one suffix is appended, in this priority: heating, then cut-off pressure letting
        // off, then cut-off enrichment.
        if (On(u->FIsInjectorsHeatingProcessInProgress)) {
            hint += QStringLiteral("\r\n\r\n") + Tr("Gas injectors heating");
        } else if (On(u->FRealPreinjectionProcessDuringCutOffStarted)) {
            hint += QStringLiteral("\r\n\r\n") + Tr("Cut-off") + QStringLiteral(" - ") +
                    Tr("Pressure letting off");
        } else if (On(u->FPreinjectionsDuringCutOffForLowRpmActive)) {
            hint += QStringLiteral("\r\n\r\n") + Tr("Cut-off") + QStringLiteral(" - ") +
                    Tr("Injection enrichment");
        }
        flag->PutVarHint(hint);
        // The flag takes its description from the matching real-time gas variable.
        flag->PutVarDesc(gas->VarDesc());
        any = any || On(flag);
    }
    SetOn(u->FLocalInjectorsCorrActive, any);
    SetOn(u->FLocalAllActiveCylsB1, allB1);
    SetOn(u->FLocalAllActiveCylsB2, allB2);
}

void TModuleTarvo::EzpFlagAfterChange() {
    TUIStateTarvo* u = FUIState;
    // EZP takes universal correction 1 being active with the EZP function, analog input 1 range
    // and signed percent values. The local flag is set to the opposite of that combination.
    const bool ezp = On(u->FOptionUniver1CorrActive) &&
                     u->FUniver1CorrFunc->IntValue() == LinearCorr_FUNC_EzpCorr &&
                     u->FUniver1RangeType->IntValue() == LinearCorr_Range_VoltAnIn1 &&
                     u->FUniver1ValueType->IntValue() == LinearCorr_Value_PercentSigned;
    SetOn(u->FLocalIsEzpCorrectionActive, !ezp);
}

// With no enabled map among 1, 2, 3, 4 and 10 both flags stay true. Any enabled map on bank 2 or
// both banks clears b1, and any on bank 1 or both banks clears b2.
void TModuleTarvo::MapCorrsBankFlagsAfterChange() {
    bool b1 = true, b2 = true;
    for (int n : {1, 2, 3, 4, 10}) {
        TMapCorrs* m = FUIState->FMapCorrs[static_cast<std::size_t>(n - 1)];
        if (!On(m->FCorrsEnabled)) {
            continue;
        }
        const int bank = m->FCorrsBank->IntValue();
        b1 = b1 && bank != MapCorrs_BANK_2 && bank != MapCorrs_BANK_1_AND_2;
        b2 = b2 && bank != MapCorrs_BANK_1 && bank != MapCorrs_BANK_1_AND_2;
    }
    SetOn(FUIState->FLocalAllActiveGasCorrsMapsB1, b1);
    SetOn(FUIState->FLocalAllActiveGasCorrsMapsB2, b2);
}

// Types 2..5 map to "%", 6 and 8 to "us", 7 to "ms", 9 to "ATD", 10 and 11 to "V", 12 to a degree
// sign, and any other type to an empty unit.
void TModuleTarvo::MapCorrsValueUnitsAfterChange() {
    for (TMapCorrs* m : FUIState->FMapCorrs) {
        const int type = m->FCorrsValuesTypeRW->IntValue();
        QString unit;
        if (type >= 2 && type <= 5) {
            unit = Tr("%");
        } else if (type == 6 || type == 8) {
            unit = Tr("us");
        } else if (type == 7) {
            unit = Tr("ms");
        } else if (type == 9) {
            unit = Tr("ATD");
        } else if (type == 10 || type == 11) {
            unit = Tr("V");
        } else if (type == 12) {
            unit = QString::fromUtf8("\u00B0");
        }
        m->FActualValue->PutVarUnit(unit);
    }
}

// Both the UI state and the device state are checked. A map's flag is cleared when Custom is null
// or the map is unavailable.
void TModuleTarvo::MapCorrsProblemFlagsAfterChange() {
    // A value outside the byte range is not offered by any edition.
    const auto offered = [](TCustomParamByte* Param, TVariable* Selected) {
        // Range is checked before narrowing to std::uint8_t, so e.g. 300 counts as not offered
        // instead of being truncated.
        const int value = Selected->IntValue();
        return value >= 0 && value <= 255 && Param->IsParamAvailable(static_cast<std::uint8_t>(value));
    };
    for (TDevStateTarvo* state : {static_cast<TDevStateTarvo*>(FUIState), FDevState}) {
        for (std::size_t i = 0; i < state->FMapCorrs.size(); ++i) {
            TMapCorrs* m = state->FMapCorrs[i];
            bool problem = false;
            if (Custom && IsMapCorrsAvailable(static_cast<int>(i))) {
                problem = !offered(Custom->FCustomMapCorrsFunction[i], m->FCorrsFunction) ||
                          !offered(Custom->FCustomMapCorrsValuesRW[i], m->FCorrsValuesTypeRW);
            }
            SetOn(m->FLocalProblemsWithFuncOrValueRW, problem);
        }
    }
}

void TModuleTarvo::AddingPetrolAfterChange() {
    TUIStateTarvo* u = FUIState;
    const auto enabledWith = [u](int Number, int Function) {
        TMapCorrs* m = u->FMapCorrs[static_cast<std::size_t>(Number - 1)];
        return On(m->FCorrsEnabled) && m->FCorrsFunction->IntValue() == Function;
    };
    bool active = false;
    // With direct injection any of maps 5, 6, 7 and 9 enabled with the DI function counts.
    // Otherwise, including when FManager is null, only map 5 enabled with the MPI function counts.
    if (FManager && FManager->GetDirectInjection()) {
        for (int n : {5, 6, 7, 9}) {
            active = active || enabledWith(n, MapCorrs_FUNC_PetrolAdd_DI);
        }
    } else {
        active = enabledWith(5, MapCorrs_FUNC_PetrolAdd_MPI);
    }
    SetOn(u->FLocalAddingPetrolActive, active);
}

void TModuleTarvo::OutputPinsAfterChange() {
    TUIStateTarvo* u = FUIState;
    // When the device module is missing, the -1 values match no layout below and every pin stays
    // off.
    int type = -1, target = -1, board = -1;
    if (auto* device =
            FManager ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                     : nullptr) {
        type = device->UIState()->FAppType->IntValue();
        target = device->UIState()->FAppTarget->IntValue();
        board = device->UIState()->FHardwarePCB->IntValue();
    }
    const int d = u->FRealProcPort_D_J->IntValue();
    const int h = u->FRealProcPort_H_M->IntValue();
    TVariable* const out12[] = {u->FRealOut12VPin1, u->FRealOut12VPin2, u->FRealOut12VPin6,
                                u->FRealOut12VPin7};
    TVariable* const relay[] = {u->FRealInOutRelayPin1, u->FRealInOutRelayPin2, u->FRealInOutRelayPin6,
                                u->FRealInOutRelayPin7};
    // All pins are cleared first, so pins a layout does not drive read as off.
    for (TVariable* pin : out12) {
        SetOn(pin, false);
    }
    for (TVariable* pin : relay) {
        SetOn(pin, false);
    }
    for (TVariable* pin : {u->FReal12VlinPin, u->FRealEmulatorRelayPin, u->FRealGasValvePin,
                           u->FRealEppRelayPin, u->FRealGasLevelPullupPin}) {
        SetOn(pin, false);
    }
    // Extracts one bit of a port value, e.g. d = 0x0A sets bits 1 and 3, which in the target 2
    // layout turns on the 12V line and the gas valve.
    const auto bit = [](int Port, int Bit) { return ((Port >> Bit) & 1) != 0; };
    if (type == ftGasEcu_MPI && target == 2) {
        SetOn(u->FRealEmulatorRelayPin, bit(d, 0));
        SetOn(u->FReal12VlinPin, bit(d, 1));
        SetOn(u->FRealGasLevelPullupPin, bit(d, 2));
        SetOn(u->FRealGasValvePin, bit(d, 3));
    } else if (type == ftGasEcu_MPI && target == 3) {
        SetOn(u->FRealEmulatorRelayPin, bit(h, 0));
        SetOn(u->FReal12VlinPin, bit(h, 1));
        SetOn(u->FRealGasLevelPullupPin, bit(d, 2));
        SetOn(u->FRealGasValvePin, bit(d, 3));
    } else if (type == ftGasEcu_MPI && target == 4) {
        SetOn(u->FRealOut12VPin1, bit(d, 0));
        SetOn(u->FRealOut12VPin2, bit(d, 1));
        SetOn(u->FRealInOutRelayPin1, bit(d, 4));
        SetOn(u->FRealInOutRelayPin2, bit(d, 5));
        SetOn(u->FReal12VlinPin, bit(h, 2));
        SetOn(u->FRealEmulatorRelayPin, bit(h, 3));
        SetOn(u->FRealGasValvePin, bit(h, 4));
        SetOn(u->FRealEppRelayPin, bit(h, 5));
        SetOn(u->FRealGasLevelPullupPin, bit(h, 6));
    } else if ((type == ftGasEcu_DI || type == ftGasEcu_MPI || type == ftGasEcu_DIESEL) && target == 1) {
        // Board 0 has its own layout. Other boards take four 12V outputs from bits 0..3 of port D
        // and four relay pins from bits 4..7, then use a port H layout that differs between board
        // 1 and the rest.
        if (board == 0) {
            SetOn(u->FRealInOutRelayPin1, bit(d, 5));
            SetOn(u->FRealInOutRelayPin2, bit(d, 6));
            SetOn(u->FReal12VlinPin, bit(h, 2));
            SetOn(u->FRealGasValvePin, bit(h, 3));
            SetOn(u->FRealOut12VPin1, bit(h, 4));
            SetOn(u->FRealGasLevelPullupPin, bit(h, 5));
        } else {
            for (int i = 0; i < 4; ++i) {
                SetOn(out12[i], bit(d, i));
                SetOn(relay[i], bit(d, 4 + i));
            }
            if (board == 1) {
                SetOn(u->FRealEmulatorRelayPin, bit(h, 4));
                SetOn(u->FRealGasValvePin, bit(h, 5));
                SetOn(u->FRealGasLevelPullupPin, bit(h, 6));
                SetOn(u->FRealEppRelayPin, bit(h, 7));
            } else {
                SetOn(u->FReal12VlinPin, bit(h, 2));
                SetOn(u->FRealEmulatorRelayPin, bit(h, 3));
                SetOn(u->FRealGasValvePin, bit(h, 4));
                SetOn(u->FRealEppRelayPin, bit(h, 5));
                SetOn(u->FRealGasLevelPullupPin, bit(h, 6));
            }
        }
    }
}

void TModuleTarvo::RgbPanelColorsAfterChange() {
    TUIStateTarvo* u = FUIState;
    TColor state = 0, r = 0;
    std::array<TColor, 4> g{};
    // During a malfunction fixed colours are used, and schema value 1 selects the alternative set.
    // The state colour also depends on the reported LED state colour flag.
    if (On(u->FRealMalfunction)) {
        const bool m = u->FPanelRgbMalfunctionColorSchema->IntValue() != 1;
        r = m ? 0x0000FF : 0x0080FF;
        g.fill(m ? 0x00FF00 : 0xFFFFFF);
        state = On(u->FRealPanelLedStateColor) ? (m ? 0x0000FF : 0xFFFFFF) : (m ? 0xFF0000 : 0x0080FF);
    } else {
        // Schema 1 takes user colours from variables. Schemas 2/3 and 4/5 share fixed level
        // colours and differ only in the state colour. Any other value uses a fixed gradient.
        switch (u->FPanelRgbColorSchema->IntValue()) {
            case 1:
                state = static_cast<TColor>(u->FPanelRgbLedState->IntValue());
                r = static_cast<TColor>(u->FPanelRgbLedLevelR->IntValue());
                g = {static_cast<TColor>(u->FPanelRgbLedLevelG1->IntValue()),
                     static_cast<TColor>(u->FPanelRgbLedLevelG2->IntValue()),
                     static_cast<TColor>(u->FPanelRgbLedLevelG3->IntValue()),
                     static_cast<TColor>(u->FPanelRgbLedLevelG4->IntValue())};
                break;
            case 2:
            case 3:
                r = 0x0000FF;
                g.fill(0x00FF00);
                state = u->FPanelRgbColorSchema->IntValue() == 2 ? 0xFF0000 : 0x0000FF;
                break;
            case 4:
            case 5:
                r = 0x0080FF;
                g.fill(0xFFFFFF);
                state = u->FPanelRgbColorSchema->IntValue() == 4 ? 0x0080FF : 0xFFFFFF;
                break;
            default:
                r = 0x0000FF;
                g = {0x0080FF, 0x00FFFF, 0x00FF80, 0x00FF00};
                state = 0xFFFFFF;
                break;
        }
    }
    // Level colours: R (or G1 in its place), then G0 .. G4 from R, G1 .. G4.
    const TColor levelR = On(u->FRealPanelRgbLedRuseG1color) ? g[0] : r;
    // Index 0 of the G levels holds the R colour, so the display has five G levels built from four
    // G colours.
    const std::array<TColor, 5> levelG = {r, g[0], g[1], g[2], g[3]};
    u->FBorderPanelRgbLedState->SetIntValue(static_cast<int>(state));
    u->FBorderPanelRgbLedLevelR->SetIntValue(static_cast<int>(levelR));
    for (std::size_t i = 0; i < 5; ++i) {
        u->FBorderPanelRgbLedLevelG[i]->SetIntValue(static_cast<int>(levelG[i]));
    }
    // The display shows the colour of the level that the controller reports in use.
    const std::pair<TVariable*, TColor> inUse[] = {{u->FRealPanelRgbLevelUseRcolor, r},
                                                   {u->FRealPanelRgbLevelUseG1color, g[0]},
                                                   {u->FRealPanelRgbLevelUseG2color, g[1]},
                                                   {u->FRealPanelRgbLevelUseG3color, g[2]},
                                                   {u->FRealPanelRgbLevelUseG4color, g[3]}};
    // Without a malfunction, every level displays the colour of the first in-use flag that is on,
    // in R, G1..G4 order. For example, with only the G2 flag on, R and all five G levels show
    // g[1]. With no flag on, each level keeps its own colour.
    const auto shown = [&](TColor Colour) {
        if (On(u->FRealMalfunction)) {
            return Colour;
        }
        for (const auto& [flag, colour] : inUse) {
            if (On(flag)) {
                return colour;
            }
        }
        return Colour;
    };
    u->FDisplayPanelRgbLedState->SetIntValue(static_cast<int>(state));
    u->FDisplayPanelRgbLedLevelR->SetIntValue(static_cast<int>(shown(levelR)));
    for (std::size_t i = 0; i < 5; ++i) {
        u->FDisplayPanelRgbLedLevelG[i]->SetIntValue(static_cast<int>(shown(levelG[i])));
    }
    // Only on the first call are the computed colours stored as constant defaults.
    if (!FPanelRgbLocalVarsInitialized) {
        for (TVariable* v : {u->FBorderPanelRgbLedState, u->FBorderPanelRgbLedLevelR,
                             u->FDisplayPanelRgbLedState, u->FDisplayPanelRgbLedLevelR}) {
            v->SetConstDefaultIntValue(v->IntValue(), true);
        }
        for (std::size_t i = 0; i < 5; ++i) {
            u->FBorderPanelRgbLedLevelG[i]->SetConstDefaultIntValue(
                u->FBorderPanelRgbLedLevelG[i]->IntValue(), true);
            u->FDisplayPanelRgbLedLevelG[i]->SetConstDefaultIntValue(
                u->FDisplayPanelRgbLedLevelG[i]->IntValue(), true);
        }
        FPanelRgbLocalVarsInitialized = true;
    }
}
