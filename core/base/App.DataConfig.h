/*
 * Declares the program's polling options and section names as byte-wide ORVEX_ENUM enumerations,
 * so each value has an ordinal, a name and a place in the TSet bit sets TThreadOptions and
 * TSectionNames. The manager keeps a TThreadOptions that the polling thread reads once per step,
 * and views add or remove the options they need. ILogic's copy and standard-settings calls take a
 * TSectionName or a TSectionNames. Ordinals follow declaration order from 0, and EnumName and
 * EnumFromName go by the declared spelling, so both order and spelling carry meaning.
 */
#pragma once
// The polling options and the section names shared by every module.

#include "Lib.Enum.h"

// Each option's ordinal is its bit in TThreadOptions: optDebugRealVars is bit 0 and optRealVarsStd
// bit 1. Inserting a value in the middle moves every later bit. EnumFromName matches names byte
// for byte and is case-sensitive, so renaming a value means a stored old name no longer yields
// that value.
ORVEX_ENUM(TTimerThreadOption, optDebugRealVars, optRealVarsStd, optRealVars8cyl, optRealVarsMaps,
           optRealVarsAsAcAv, optRealVarsExtd, optMapPetrol, optMapGas, optMapPetrol2000, optMapPetrol3000,
           optMapPetrol4000, optMapPetrol5000, optMapPetrol6000, optMapGas2000, optMapGas3000, optMapGas4000,
           optMapGas5000, optMapGas6000, optMosaTable, optErrorsCodes, optGetChanges, optPanelRgbInfo,
           optEepromSizeInfo, optActualCorrs, optAtdValues, optEmulatorsState, optDelayPetrolToLpg,
           optMapCorrsIdx, optCylinderBreaker, optAddingPetrol, optDeltaTbCyl, optGasInjPwmReg,
           optDIRealVars4cyl, optDIRealVars8cyl, optDITimeModel, optDITimeInjector, optDITimeTempInjector,
           optDIOscilloscope, optDIReadingsErrors, optDIDeltaRawTbCyl, optDISecondGasTimes4cyl,
           optDISecondGasTimes8cyl, optObdRealVarsStd, optObdAutoClear, optObdRealVarsDebug, optOsaTables,
           optOBDAutoReadErrors, optEmulRealVarsStd, optEmulManualMode);

// snUnknown comes first, so it is ordinal 0 and is what a zeroed TSectionName holds. ORVEX_ENUM's
// static_assert stops the build once the list passes 256 names. New sections go at the end, so the
// ordinals of existing ones stay put. Names are matched exactly as spelled, including their mixed
// capitalisation.
ORVEX_ENUM(TSectionName, snUnknown, snDebug, snLocal, snDevInfo, snBootSession, snTarvoDebugReadings,
           snTarvoDebugConfig, snTarvoSession, snTarvoReadingsStd, snTarvoReadings8cyl, snTarvoReadingsMaps,
           snTarvoReadingsAsAcAv, snTarvoReadingsExtd, snTarvoConfig, snTarvoPanel, snTarvoBanks,
           snTarvoCalibration, snTarvoModel, snTarvoModelIdle, snTarvoMapPetrol, snTarvoMapGas,
           snTarvoMapPetrol2000, snTarvoMapPetrol3000, snTarvoMapPetrol4000, snTarvoMapPetrol5000,
           snTarvoMapPetrol6000, snTarvoMapGas2000, snTarvoMapGas3000, snTarvoMapGas4000, snTarvoMapGas5000,
           snTarvoMapGas6000, snTarvoCorrPsys, snTarvoCorrTgas, snTarvoCorrRpm, snTarvoCorrPcol,
           snTarvoCorrTred, snTarvoCorrTeng, snTarvoCorrPsysInt, snTarvoCorrUniver1, snTarvoCorrUniver2,
           snTarvoMapCorrs1, snTarvoMapCorrs2, snTarvoMapCorrs3, snTarvoMapCorrs4, snTarvoMapCorrs5,
           snTarvoMapCorrs6, snTarvoMapCorrs7, snTarvoMapCorrs8, snTarvoMapCorrs9, snTarvoMapCorrs10,
           snTarvoMapCorrs11, snTarvoMapCorrs12, snTarvoMapCorrsVal1, snTarvoMapCorrsVal2,
           snTarvoMapCorrsVal3, snTarvoMapCorrsVal4, snTarvoMapCorrsVal5, snTarvoMapCorrsVal6,
           snTarvoMapCorrsVal7, snTarvoMapCorrsVal8, snTarvoMapCorrsVal9, snTarvoMapCorrsVal10,
           snTarvoMapCorrsVal11, snTarvoMapCorrsVal12, snTarvoAdaptMosa, snTarvoDiagnostic, snTarvoErrors,
           snTarvoFreezeFrame, snTarvoChanges, snTarvoGasInjTest, snTarvoPanelRgb, snTarvoEeprom,
           snTarvoActualCorrs, snTarvoAtd, snTarvoEmulatorsState, snTarvoDelayPetrolToLpg, snTarvoMapCorrsIdx,
           snTarvoAddingPetrol, snTarvoDeltaTbCyl, snTarvogasInjPwmReg, snDIPredefined, snDISession,
           snDIReadings4cyl, snDIReadings8cyl, snDIConfig, snDIEngineSelected, snDIEngineCustom,
           snDIEngineLocal, snDIOscilloscopeOptionsInjCurr, snDIOscilloscopeOptionsInjVolt,
           snDIOscilloscopeOptionsDetect, snDIOscilloscopeOptionsPumpValve, snDIOscilloscopeOptionsAnalog1,
           snDIOscilloscopeOptionsAnalog2, snDIOscilloscopeOptionsAnalog3, snDIOscilloscopeOptionsAnalog4,
           snDIOscilloscopeOptionsCustom, snDIOscilloscopeParams, snDIOscilloscopeC1, snDIOscilloscopeC2,
           snDITimeModel, snDIReadingsErrors, snDITimeInjectorGas, snDITimeTempInjectorGas, snDIDeltaRawTbCyl,
           snDIsecondGasInjTimes4cyl, snDIsecondGasInjTimes8cyl, snObdSession, snObdReadingsStd,
           snObdReadingsPids, snObdReadingsAutoClear, snObdCarInfo, snObdDebugLiveCmdTable, snObdDebugOthers,
           snObdConfig, snObdAllows, snObdErrors, snObdAdaptValues, snObdAdaptRanges, snEmulSession,
           snEmulReadingsStd, snEmulReadingsExtd, snEmulConfig, snEmulManualMode, snEmulLinear1,
           snEmulLinear2, snEmulLinear6, snEmulLinear7, snEmulSlowOut, snEmulModulation, snEmulEcw, snEmulEzp,
           snEmulEpp, snEmulEcn, snEmulEzpRef, snEmulEoc, snEmulSlowOutLocal, snEmulModulationLocal,
           snEmulEcwLocal, snEmulEzpLocal, snEmulEppLocal, snEmulEocLocal, snTstProdSession);

using TThreadOptions = TSet<TTimerThreadOption>;
using TSectionNames = TSet<TSectionName>;

// The edition's parameter customisation.
ORVEX_ENUM(TCustomProductVersion, CPV_PRODUCTION, CPV_ZATRA_ORVEX, CPV_QUARN_ORVEX);
