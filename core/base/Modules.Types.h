/*
 * Declares the controller's enumerations as ORVEX_ENUM lists, whose ordinals follow declaration
 * order from 0, plus the few records built on them. Each action list keeps its unknown action at 0
 * and doDebug at 1. Several lists share value names but not ordinals, so converting between them
 * needs a table or a lookup by name, not an offset. TUpdateFile and TAutoCalibrationParams are
 * plain copyable records, and EepromErrorDescription turns a TEepromErrorCode ordinal into text.
 */
#pragma once
// The controller's vocabulary: firmware identity, the actions of each module, states, error codes,
// sensors, maps and corrections, direct injection, OBD and emulation.

#include "Lib.Enum.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Both classes appear here only as pointers in the TDIEmul arrays below, so forward declarations
// are enough.
class TBoolByteVariable;
class TByteVariable;

// Identity, firmware and the boot loader.
ORVEX_ENUM(TFirmwareType, ftUnknown, ftBoot, ftGasEcu_DI, ftGasEcu_MPI, ftTester, ftGasEcu_DIESEL);
// Its seven values after bftUnknown equal in number the DI, MPI, tester and diesel targets
// together (1 + 4 + 1 + 1), but the order differs: bftGasEcu_MPI_G128_48p_Tovel is 4 while
// mftG128_48p_Tovel is 2, so conversion needs a table.
ORVEX_ENUM(TBootFirmwareTarget, bftUnknown, bftGasEcu_DI_XET256_144p, bftGasEcu_MPI_XET256_144p,
           bftTstProd_XET256_144p, bftGasEcu_MPI_G128_48p_Tovel, bftGasEcu_MPI_G128_48p_Brant,
           bftGasEcu_MPI_XET256_112p, bftDieselEcu_XET256_144p);
// Two values; as in every per-type target list, ordinal 0 is the unknown target.
ORVEX_ENUM(TDIFirmwareTarget, dftUnknown, dftXET256_144p);
// Five values; mftXET256_112p is 4 here, while the boot list puts bftGasEcu_MPI_XET256_112p at 6.
ORVEX_ENUM(TMPIFirmwareTarget, mftUnknown, mftXET256_144p, mftG128_48p_Tovel, mftG128_48p_Brant,
           mftXET256_112p);
// Two values: tftUnknown (0) and tftProdXET256 (1).
ORVEX_ENUM(TTesterFirmwareTarget, tftUnknown, tftProdXET256);
// Two values; dsftXET256_144p is 1 here, while bftDieselEcu_XET256_144p is the last boot value at
// 7.
ORVEX_ENUM(TDieselFirmwareTarget, dsftUnknown, dsftXET256_144p);
// PN_PRODUCTION takes ordinal 0, as AT_PRODUCTION, HW_CYLS_PRODUCTION, KT_PRODUCTION and
// ET_PRODUCTION do in their lists.
ORVEX_ENUM(TProductName, PN_PRODUCTION, PN_ZATRA_FESK_ORVEX, PN_QUARN_ORVEX);
// Nine values: AT_DI_M48_std is 1, the six MPI applications form the run 2 to 7 and
// AT_DIESEL_M48_std is 8, so a range test on the ordinal picks a family.
ORVEX_ENUM(TApplicationType, AT_PRODUCTION, AT_DI_M48_std, AT_MPI_M48_std, AT_MPI_S24_std, AT_MPI_M32_eco,
           AT_MPI_M32M32_basic, AT_MPI_M32M32_obd, AT_MPI_M32M32_expert, AT_DIESEL_M48_std);
// The ordinal is not the cylinder count: HW_CYLS_4 is 1, HW_CYLS_6 is 2 and HW_CYLS_8 is 3, unlike
// TCylinderCount.
ORVEX_ENUM(THardwareCylinders, HW_CYLS_PRODUCTION, HW_CYLS_4, HW_CYLS_6, HW_CYLS_8);
// FMS_DISABLED is 0, the masters are 1 to 3 and the slaves 4 to 6. TMasterModeType repeats this
// order one place later, so FMS_MASTER_2 (2) matches mmtMaster2 (3).
ORVEX_ENUM(TForceMasterSlave, FMS_DISABLED, FMS_MASTER_1, FMS_MASTER_2, FMS_MASTER_3, FMS_SLAVE_1,
           FMS_SLAVE_2, FMS_SLAVE_3);
// Five values, foFull (0) to foMainVerRelease (4); boot-loader versions use their own list.
ORVEX_ENUM(TVersionAppFormatOption, foFull, foMainRelease, foMainVersion, foMain, foMainVerRelease);
// Three values; bfoMain is 2 here, while foMain is 3 in the application list, so the two option
// sets do not share ordinals.
ORVEX_ENUM(TVersionBootFormatOption, bfoFull, bfoVersion, bfoMain);
// fitUnknown is 0, fitApplication 1 and fitBootloader 2.
ORVEX_ENUM(TFullInfoType, fitUnknown, fitApplication, fitBootloader);
// Eight values. doACT_BOOT_changeBaudRate is 4 here but doACT_Tarvo_changeBaudRate is 3 in the
// application list. The block and allow return actions are shifted the same way (5 and 6 here,
// against 4 and 5).
ORVEX_ENUM(TBootDoAction, doACT_BOOT_UNKNOWN, doACT_BOOT_doDebug, doACT_BOOT_resetECU, doACT_BOOT_goToApp,
           doACT_BOOT_changeBaudRate, doACT_BOOT_blockReturnUartToStd, doACT_BOOT_allowReturnUartToStd,
           doACT_BOOT_clearEmergencyActive);
// TUpdateFile::RelationToConnectedDevice starts at fvrNone (0); the other values are fvrEqual 1,
// fvrFileNewer 2 and fvrDeviceNewer 3.
ORVEX_ENUM(TFirmwareVersionRelation, fvrNone, fvrEqual, fvrFileNewer, fvrDeviceNewer);
// Five values: KT_PRODUCTION 0, KT_STANDARD 1, and KT_VARIANT_2 to KT_VARIANT_4, whose ordinal
// equals their suffix.
ORVEX_ENUM(TKitType, KT_PRODUCTION, KT_STANDARD, KT_VARIANT_2, KT_VARIANT_3, KT_VARIANT_4);
// Ordinals 1, 4, 5, 6, 9, 10 and 11 are DI emulators, 2, 3, 7 and 8 MPI ones, 12 the diesel one.
ORVEX_ENUM(TEmulatorType, ET_PRODUCTION, ET_DI_1, ET_MPI_1, ET_MPI_2, ET_DI_2, ET_DI_3, ET_DI_4, ET_MPI_3,
           ET_MPI_4, ET_DI_5, ET_DI_6, ET_DI_7, ET_DIESEL_1);

// What the controller does.
ORVEX_ENUM(TTarvoDoAction, doACT_Tarvo_UNKNOWN, doACT_Tarvo_doDebug, doACT_Tarvo_goToBoot,
           doACT_Tarvo_changeBaudRate, doACT_Tarvo_blockReturnUartToStd, doACT_Tarvo_allowReturnUartToStd,
           doACT_Tarvo_clearDebugVariables, doACT_Tarvo_resetEepromFirmware, doACT_Tarvo_clearAllErrors,
           doACT_Tarvo_lockDevice, doACT_Tarvo_unLockDevice, doACT_Tarvo_toGasWithConditions,
           doACT_Tarvo_toPetrolSequentially, doACT_Tarvo_toGasImmediately, doACT_Tarvo_toPetrolImmediately,
           doACT_Tarvo_setGasValveState, doACT_Tarvo_setGasEmulatorState, doACT_Tarvo_setGasRelaysState,
           doACT_Tarvo_autoSetup_START, doACT_Tarvo_autoSetup_STOP, doACT_Tarvo_autoCalibration_START,
           doACT_Tarvo_autoCalibration_STOP, doACT_Tarvo_autoSetupWithAutoCalibration_START,
           doACT_Tarvo_gasInjectorsTest_START, doACT_Tarvo_gasInjectorsTest_STOP, doACT_Tarvo_clearMapPetrol,
           doACT_Tarvo_clearMapGas, doACT_Tarvo_clearAllPetrolRpmMaps, doACT_Tarvo_clearAllGasRpmMaps,
           doACT_Tarvo_clearMosaTable, doACT_Tarvo_clearNumberOfEmergencyStarts,
           doACT_Tarvo_clearNumberOfResets, doACT_Tarvo_clearRealHighestTemperatures,
           doACT_Tarvo_determineCamshaftRpmDivider, doACT_Tarvo_enableGasLevelSensCalibrMode,
           doACT_Tarvo_buzzerBeep, doACT_Tarvo_panelRGB_testLedBright, doACT_Tarvo_panelRGB_testLedDark,
           doACT_Tarvo_panelRGB_getInfo, doACT_Tarvo_checkEepromSize, doAct_Tarvo_writePetrolMapPointsCount,
           doAct_Tarvo_writeGasMapPointsCount, doAct_Tarvo_writePetrolRpmMapsPointsCount,
           doAct_Tarvo_writeGasRpmMapsPointsCount, doAct_Tarvo_getReadingsAtd,
           doAct_Tarvo_getRpmInternalValues, doAct_Tarvo_getDelayPetrolToLpg, doAct_Tarvo_getEmulatorsState,
           doAct_Tarvo_getAddPetrolParams, doAct_Tarvo_getActualCorrsSum, doAct_Tarvo_detectIgnitionSequence,
           doAct_Tarvo_disableMalfunctionMode, doAct_Tarvo_getMapCorrsIdx, doAct_Tarvo_getBreakerCylsState,
           doAct_Tarvo_setBreakerCylsState, doACT_Tarvo_getCylinderDeltaTb, doACT_Tarvo_getGasInjPwmReg);
// Twenty-one values, 0 to 20: GetState is 2, Init1 to Init3 are 3 to 5, Request 6 and Exit 7, and
// the component commands follow up to EnableGasInjectors at 20.
ORVEX_ENUM(TTarvotmDoAction, doACT_Tarvotm_UNKNOWN, doACT_Tarvotm_doDebug, doACT_Tarvotm_GetState,
           doACT_Tarvotm_Init1, doACT_Tarvotm_Init2, doACT_Tarvotm_Init3, doACT_Tarvotm_Request,
           doACT_Tarvotm_Exit, doACT_Tarvotm_DisableComponents, doACT_Tarvotm_SetEPPEmulation,
           doACT_Tarvotm_SetGasInjectors, doACT_Tarvotm_SetFuelEmulators, doACT_Tarvotm_SetCurrentSources,
           doACT_Tarvotm_SetAnalogOuputs, doACT_Tarvotm_EmptyCommand, doACT_Tarvotm_GetGasInjectorsDetection,
           doACT_Tarvotm_GetFuelReadings, doACT_Tarvotm_GetRPMConunt, doACT_Tarvotm_SetReadingsFilters,
           doACT_Tarvotm_SetOtherOutputs, doACT_Tarvotm_EnableGasInjectors);
ORVEX_ENUM(TBankFormat, bfFullText, bfCompactNumbers);
// stdCorrsDefault is 0, and the Low, Medium and High levels rise with the ordinal from 1 to 3.
ORVEX_ENUM(TStandardCorrsType, stdCorrsDefault, stdCorrsLow, stdCorrsMedium, stdCorrsHigh);
// Six values, SS_OFF_SLEEP 0 to SS_RUN_GAS 5; the three SS_RUN_ states are the last ordinals, 3 to
// 5, so one comparison (>= 3) selects all of them.
ORVEX_ENUM(TSystemState, SS_OFF_SLEEP, SS_IGNITION, SS_MALFUNCTION, SS_RUN_PETROL, SS_RUN_WAIT, SS_RUN_GAS);
// Forty values, 0 to 39, which EepromErrorDescription follows. Codes 1 to 8 are the petrol
// injector codes for cylinders 1 to 8, and 9 to 16 the gas injector codes (cylinder = code - 8).
// Codes 17 (ERR_T_RED_SENSOR_SHORT) to 39 (ERR_LOW_SUPPLY_5Von) index its text table from 0. A
// value added here without a table entry gets an empty description.
ORVEX_ENUM(TEepromErrorCode, ERR_NO_ERROR, ERR_PETROL_INJ_NO_SIGNAL_CYL1, ERR_PETROL_INJ_NO_SIGNAL_CYL2,
           ERR_PETROL_INJ_NO_SIGNAL_CYL3, ERR_PETROL_INJ_NO_SIGNAL_CYL4, ERR_PETROL_INJ_NO_SIGNAL_CYL5,
           ERR_PETROL_INJ_NO_SIGNAL_CYL6, ERR_PETROL_INJ_NO_SIGNAL_CYL7, ERR_PETROL_INJ_NO_SIGNAL_CYL8,
           ERR_GAS_INJ_MALFUNCTION_CYL1, ERR_GAS_INJ_MALFUNCTION_CYL2, ERR_GAS_INJ_MALFUNCTION_CYL3,
           ERR_GAS_INJ_MALFUNCTION_CYL4, ERR_GAS_INJ_MALFUNCTION_CYL5, ERR_GAS_INJ_MALFUNCTION_CYL6,
           ERR_GAS_INJ_MALFUNCTION_CYL7, ERR_GAS_INJ_MALFUNCTION_CYL8, ERR_T_RED_SENSOR_SHORT,
           ERR_T_RED_SENSOR_OPEN, ERR_T_GAS_SENSOR_SHORT, ERR_T_GAS_SENSOR_OPEN, ERR_VALVE_SHORT,
           ERR_VALVE_OPEN, ERR_LOW_GAS_PRESSURE, ERR_REDUCER_TOO_COLD, ERR_PETROL_INJ_MERGED,
           ERR_GAS_INJ_MERGED, ERR_GAS_TOO_HOT, ERR_CONTROL_PANEL_MALFUNCTION, ERR_SENSORS_UNIT_MALFUNCTION,
           ERR_HIGH_PCB_TEMPERATURE, ERR_LOW_SUPPLY_12VwG, ERR_TOO_HIGH_PRESSURE, ERR_WRONG_12Vign_SIGNAL,
           ERR_EEPROM_SECTOR_SKIP, ERR_PROBLEMS_WITH_OBD, ERR_EEPROM_SECTOR_SKIP_POV,
           ERR_HIGH_TEMP_CURR_SRC_ALL, ERR_MASTER_SLAVE, ERR_LOW_SUPPLY_5Von);
// Three values: ERR_ACTION_NONE is 0, and the two switch actions are 1 and 2.
ORVEX_ENUM(TEepromErrorAction, ERR_ACTION_NONE, ERR_ACTION_SWITCH_TO_PETROL,
           ERR_ACTION_SWITCH_TO_PETROL_WITH_AUTORETURN);
// Eight values: mmtUnknown (0) comes before the seven TForceMasterSlave states, so mmtSlave3 is 7
// where FMS_SLAVE_3 is 6.
ORVEX_ENUM(TMasterModeType, mmtUnknown, mmtDisabled, mmtMaster1, mmtMaster2, mmtMaster3, mmtSlave1, mmtSlave2,
           mmtSlave3);
// Three values, with CALCED_PCOL_UNKNOWN at 0.
ORVEX_ENUM(TCalcedPcolForMapsType, CALCED_PCOL_UNKNOWN, CALCED_PCOL_MAP, CALCED_PCOL_MAP_MULT_LOAD_OBD);
// Eight values, from GLS_UNKNOWN at 0 to GLS_20K at 7.
ORVEX_ENUM(TGasLevelSensor, GLS_UNKNOWN, GLS_RESERVE, GLS_ZATRA_PW, GLS_AEB_1050, GLS_0_90, GLS_AEB_806_CNG,
           GLS_AC_WPGH1, GLS_20K);
// Six values with RTS_UNKNOWN at 0. The thermistor entries are not ordered by their suffix:
// RTS_THERMISTOR_3k3 comes after RTS_THERMISTOR_BRC, at 5.
ORVEX_ENUM(TTemperatureSensor, RTS_UNKNOWN, RTS_THERMISTOR_4k7, RTS_THERMISTOR_2k2, RTS_THERMISTOR_10k,
           RTS_THERMISTOR_BRC, RTS_THERMISTOR_3k3);
// Five values; PST_UNKNOWN is 0 and the four sensor types are 1 to 4.
ORVEX_ENUM(TPressureSensorType, PST_UNKNOWN, PST_CCT6, PST_CCT6D, PST_CCT6_FXPS, PST_CCT6D_FXPS);
// Five values: RPMS_UNKNOWN is 0 and RPMS_WIRE_NOT_CONNECTED is 1, so a zero test does not catch
// the unconnected case.
ORVEX_ENUM(TRpmSource, RPMS_UNKNOWN, RPMS_WIRE_NOT_CONNECTED, RPMS_RPM_SIGNAL, RPMS_INJECTORS, RPMS_CAMSHAFT);
// Six values. For DPT_Ulvo4 (1) to DPT_Ulvo7rgb (4) the digit in the name is the ordinal plus 3,
// but DPT_Ulvo7wrls (5) shares the digit 7.
ORVEX_ENUM(TDriverPanelType, DPT_UNKNOWN, DPT_Ulvo4, DPT_Ulvo5, DPT_Ulvo6, DPT_Ulvo7rgb, DPT_Ulvo7wrls);
// Nine values whose ordinal equals the count, CYL_CNT_0 to CYL_CNT_8, so a cast gives the number
// directly.
ORVEX_ENUM(TCylinderCount, CYL_CNT_0, CYL_CNT_1, CYL_CNT_2, CYL_CNT_3, CYL_CNT_4, CYL_CNT_5, CYL_CNT_6,
           CYL_CNT_7, CYL_CNT_8);
// injUnknown is 0, and every other value's ordinal equals its numeric suffix, 1 to 42 (43 values);
// TAutoCalibrationParams::GasInjectorType holds this ordinal in a byte.
ORVEX_ENUM(TGasInjectorTypeCode, injUnknown, injMATRIX5ohm_1, injREG_2, injVALTEK3ohm_3, injAG_4, injZAVOLI_5,
           injMAGICJET_6, injMWMFOCUS_7, injTAURUS_8, injROMANO_9, injROMANOFAST_10, injMILANO3ohm_11,
           injRAIL3ohm_12, injVALTEK1ohm_13, injRAIL1ohm_14, injNXGAS3ohm_15, injNXGAS1ohm_16, injPLANIjet_17,
           injKEIHIN1ohm_18, injMATRIX3ohm_19, injKOLTEC3ohm_20, injRAIL_IG3E3_21, injRAIL_IG3E2_22,
           injRAIL2ohm_23, injVALTEK2ohm_24, injMATRIX2ohm_25, injHana1_9ohm_26, injValtek_T34_27,
           injMAGIC_FX_28, injMatrix_HS_29, injHana_1_3_ohm_30, injWGs_31, injBarracuda_32,
           injTomasettoIT01_33, injTorelli_3ohm_34, injTorelli_2ohm_35, injAEB_2ohm_36, injGEMINI_37,
           injRAIL_IG7_38, injZatraBrool_39, injZatraBroolPlus_40, injZatraMirsa_41, injZatraKalde_42);
// Four values. The first three share names and ordinals with TMapCorrsFunc, but ordinal 3 is
// LinearCorr_FUNC_EzpCorr here and MapCorrs_FUNC_PetrolAdd_DI there.
ORVEX_ENUM(TLinearCorrFunc, LinearCorr_FUNC_UNKNOWN, LinearCorr_FUNC_Unavailable, LinearCorr_FUNC_GasCorr,
           LinearCorr_FUNC_EzpCorr);
// Thirty-four values with the same range names as TMapCorrsRangeType. The two lists agree at 0 and
// 1 and from TbDelta (21) to CalcedPcolWide (33), but between 2 and 20 the order differs:
// LinearCorr_Range_Rpm is 4 while MapCorrs_Range_Rpm is 2.
ORVEX_ENUM(TLinearCorrRangeType, LinearCorr_Range_UNKNOWN, LinearCorr_Range_Tb, LinearCorr_Range_TbWide,
           LinearCorr_Range_RawTb_DI, LinearCorr_Range_Rpm, LinearCorr_Range_RpmWide, LinearCorr_Range_Tgas,
           LinearCorr_Range_Tred, LinearCorr_Range_Teng, LinearCorr_Range_Psys, LinearCorr_Range_PsysWide,
           LinearCorr_Range_Pcol, LinearCorr_Range_PcolWide, LinearCorr_Range_Pred,
           LinearCorr_Range_VoltAnIn1, LinearCorr_Range_VoltAnIn2, LinearCorr_Range_VoltAnIn3,
           LinearCorr_Range_VoltAnIn4, LinearCorr_Range_VoltAnIn5, LinearCorr_Range_VoltAnOut1,
           LinearCorr_Range_VoltAnOut2, LinearCorr_Range_TbDelta, LinearCorr_Range_RawTbDelta_DI,
           LinearCorr_Range_PcolDelta, LinearCorr_Range_AnIn1Delta, LinearCorr_Range_AnOut1Delta,
           LinearCorr_Range_LoadTb, LinearCorr_Range_LoadTg, LinearCorr_Range_LoadEngine,
           LinearCorr_Range_LoadObd, LinearCorr_Range_SpeedObd, LinearCorr_Range_Supply12VwG,
           LinearCorr_Range_CalcedPcol, LinearCorr_Range_CalcedPcolWide);
// Eleven values, 0 to 10, matching the first eleven of TMapCorrsValueTypeRW by name and ordinal.
ORVEX_ENUM(TLinearCorrValueType, LinearCorr_Value_UNKNOWN, LinearCorr_Value_RawData,
           LinearCorr_Value_PercentSigned, LinearCorr_Value_PercentUnsigned,
           LinearCorr_Value_PercentSignedHalf, LinearCorr_Value_PercentUnsignedHalf,
           LinearCorr_Value_XgateLoopUs_DI, LinearCorr_Value_ByteMs, LinearCorr_Value_ByteUs,
           LinearCorr_Value_Atd, LinearCorr_Value_AtdVoltage);
// Twelve values with cmCorrsMapK at ordinal K - 1. The transfer option with the same number,
// dtoCorrsMapsK, sits at K + 4, so cmCorrsMap3 is 2 while dtoCorrsMaps3 is 7.
ORVEX_ENUM(TMapCorrsNumber, cmCorrsMap1, cmCorrsMap2, cmCorrsMap3, cmCorrsMap4, cmCorrsMap5, cmCorrsMap6,
           cmCorrsMap7, cmCorrsMap8, cmCorrsMap9, cmCorrsMap10, cmCorrsMap11, cmCorrsMap12);
ORVEX_ENUM(TMapCorrsFormatOption, cfoFullDesc, cfoShortCaption);
// Thirty-four values in their own order. Tb, Rpm, Pcol and RawTb_DI take 1 to 4, and the analog
// inputs and outputs fill 5 to 11, with VoltAnIn4 and VoltAnIn5 (10, 11) after the two outputs.
// The wide and sensor ranges follow up to 20. TMapCorrsRangeTypeArray holds values of this list.
ORVEX_ENUM(TMapCorrsRangeType, MapCorrs_Range_UNKNOWN, MapCorrs_Range_Tb, MapCorrs_Range_Rpm,
           MapCorrs_Range_Pcol, MapCorrs_Range_RawTb_DI, MapCorrs_Range_VoltAnIn1, MapCorrs_Range_VoltAnIn2,
           MapCorrs_Range_VoltAnIn3, MapCorrs_Range_VoltAnOut1, MapCorrs_Range_VoltAnOut2,
           MapCorrs_Range_VoltAnIn4, MapCorrs_Range_VoltAnIn5, MapCorrs_Range_TbWide, MapCorrs_Range_RpmWide,
           MapCorrs_Range_PcolWide, MapCorrs_Range_Pred, MapCorrs_Range_Tgas, MapCorrs_Range_Tred,
           MapCorrs_Range_Teng, MapCorrs_Range_Psys, MapCorrs_Range_PsysWide, MapCorrs_Range_TbDelta,
           MapCorrs_Range_RawTbDelta_DI, MapCorrs_Range_PcolDelta, MapCorrs_Range_AnIn1Delta,
           MapCorrs_Range_AnOut1Delta, MapCorrs_Range_LoadTb, MapCorrs_Range_LoadTg,
           MapCorrs_Range_LoadEngine, MapCorrs_Range_LoadObd, MapCorrs_Range_SpeedObd,
           MapCorrs_Range_Supply12VwG, MapCorrs_Range_CalcedPcol, MapCorrs_Range_CalcedPcolWide);
// MapCorrs_BANK_1 (1) or-ed with MapCorrs_BANK_2 (2) gives MapCorrs_BANK_1_AND_2 (3), but
// MapCorrs_BANK_None is 4 and MapCorrs_BANK_UNKNOWN is 0, so the ordinal is not a plain bit mask.
ORVEX_ENUM(TMapCorrsBank, MapCorrs_BANK_UNKNOWN, MapCorrs_BANK_1, MapCorrs_BANK_2, MapCorrs_BANK_1_AND_2,
           MapCorrs_BANK_None);
// Nine values, 0 to 8. PetrolAdd comes as a DI variant and an MPI variant (3 and 4), the other
// three _DI functions follow at 5 to 7, and AnalogUniversal is last at 8.
ORVEX_ENUM(TMapCorrsFunc, MapCorrs_FUNC_UNKNOWN, MapCorrs_FUNC_Unavailable, MapCorrs_FUNC_GasCorr,
           MapCorrs_FUNC_PetrolAdd_DI, MapCorrs_FUNC_PetrolAdd_MPI, MapCorrs_FUNC_EzpRef_PumpValve_DI,
           MapCorrs_FUNC_EzpRef_HighPressure_DI, MapCorrs_FUNC_AngleOffset_DI, MapCorrs_FUNC_AnalogUniversal);
// Thirteen values; MapCorrs_ValueTYPE_RW_AtdVoltageWide (11) and
// MapCorrs_ValueTYPE_RW_AngleOffset_DI (12) have no counterpart in TLinearCorrValueType.
ORVEX_ENUM(TMapCorrsValueTypeRW, MapCorrs_ValueTYPE_RW_UNKNOWN, MapCorrs_ValueTYPE_RW_RawData,
           MapCorrs_ValueTYPE_RW_PercentSigned, MapCorrs_ValueTYPE_RW_PercentUnsigned,
           MapCorrs_ValueTYPE_RW_PercentSignedHalf, MapCorrs_ValueTYPE_RW_PercentUnsignedHalf,
           MapCorrs_ValueTYPE_RW_XgateLoopUs_DI, MapCorrs_ValueTYPE_RW_ByteMs, MapCorrs_ValueTYPE_RW_ByteUs,
           MapCorrs_ValueTYPE_RW_Atd, MapCorrs_ValueTYPE_RW_AtdVoltage, MapCorrs_ValueTYPE_RW_AtdVoltageWide,
           MapCorrs_ValueTYPE_RW_AngleOffset_DI);
// Four blocks whose ordinal equals the suffix, MAP_BLOCK_0 to MAP_BLOCK_3.
ORVEX_ENUM(TMapBlock, MAP_BLOCK_0, MAP_BLOCK_1, MAP_BLOCK_2, MAP_BLOCK_3);
// Five values with no unknown entry: MAP_PARAM_FUEL_PRESS is 0, so a zero-initialised TMapParam
// already names a real parameter.
ORVEX_ENUM(TMapParam, MAP_PARAM_FUEL_PRESS, MAP_PARAM_TRIMS_OBD_B1, MAP_PARAM_TRIMS_OBD_B2,
           MAP_PARAM_OUTPUT_1, MAP_PARAM_INPUT_3);
// Five values; block k carries the suffix 2000 + 1000 * k, so RPM_MAP_BLOCK_4000 is 2.
ORVEX_ENUM(TRpmMapBlock, RPM_MAP_BLOCK_2000, RPM_MAP_BLOCK_3000, RPM_MAP_BLOCK_4000, RPM_MAP_BLOCK_5000,
           RPM_MAP_BLOCK_6000);
// Thirteen values, 0 to 12. The two getSecondGasInjTimes requests differ only in their cylinder
// suffix: 11 for 4cyl and 12 for 8cyl.
ORVEX_ENUM(TDIDoAction, doACT_DI_UNKNOWN, doACT_DI_doDebug, doACT_DI_getTimeModel, doACT_DI_StartOscilloscope,
           doACT_DI_getOscilloscopeParams, doACT_DI_getTimeInjectorGas, doACT_DI_getTimeTempInjectorGas,
           doACT_DI_readPredefinedSettingsId, doACT_DI_writePredefinedSettingsId,
           doACT_DI_getReadingsErrorsFlags, doACT_DI_getCylinderRawDeltaTb_DI,
           doACT_DI_getSecondGasInjTimes4cyl, doACT_DI_getSecondGasInjTimes8cyl);
// Seventy-five values, 0 to 74. ENGINE_UNKNOWN, ENGINE_standard, ENGINE_configurable and the nine
// ENGINE_current_ entries take 0 to 11, and the vehicle-specific entries start at 12.
// ENGINE_CutSpike_Standard, ENGINE_CutSpike_0A, ENGINE_CutSpike_Japan and ENGINE_standard_Japan
// sit among them at 66 to 69, and two more non-vehicle entries come last at 73 and 74. So no
// single ordinal range covers all generic entries.
ORVEX_ENUM(
    TDIEngineType, ENGINE_UNKNOWN, ENGINE_standard, ENGINE_configurable, ENGINE_current_0A,
    ENGINE_current_0dot5A_fullOpen, ENGINE_current_1A_fullOpen, ENGINE_current_1dot5A_fullOpen,
    ENGINE_current_2A_fullOpen, ENGINE_current_2dot5A_fullOpen, ENGINE_current_3A_fullOpen,
    ENGINE_current_3dot5A_fullOpen, ENGINE_current_4A_fullOpen,
    ENGINE_MAZDA_CX5_20SkyActive_118kW_160KM_K97_2014_EZP, ENGINE_HONDA_24_141kW_192KM_K24W_EZP,
    ENGINE_RENAULT_CAPTUR_12T_88kW_120KM_2015_EZP, ENGINE_HYUNDAI_IX35_20GDI_122kW_166KM_ELH_2014_EZP,
    ENGINE_SKODA_ROOMSTER_12TSI_63kW_85KM_CBZA_2010_EZP, ENGINE_ALFA_ROMEO_20JTS_122kW_165KM_937A1000_2007,
    ENGINE_OPEL_INSIGNIA_20T_162kW_220KM_AAZA_xxx_ACDelco, ENGINE_SKODA_OCTAVIA_12TSI_63kW_85KM_120bar_2014,
    ENGINE_TOYOTA_AVENSIS_20FSE_110kW_150KM_1AZ_FSE_2004, ENGINE_FORD_MONDEO_18_96kW_130KM_SCi_2004,
    ENGINE_FORD_EDGE_20T_177kW_240KM_FlexFuelUSA_2017, ENGINE_DACIA_DOKER_12T_85kW_115KM_2013_EZP,
    ENGINE_MAZDA_3_20SkyActive_88kW_120KM_2016_RL_EZP, ENGINE_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA_EZP,
    ENGINE_NISSAN_JUKE_12T_xxx_EZP, ENGINE_VOLVO_S80_20T_180kW_246KM_2015,
    ENGINE_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl, ENGINE_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015,
    ENGINE_OPEL_MOKKA_14T_112kW_152KM_2017, ENGINE_KIA_SPORTAGE_16TGDI_130kW_177KM_2017_EZP,
    ENGINE_SKODA_SUPERB_20TSI_DUAL_162kW_220KM_CHH_2015, ENGINE_OPEL_ASTRA_16T_125kW_171KM_2014,
    ENGINE_RENAULT_MEGANE_12T_97kW_132KM_2016_EZP, ENGINE_OPEL_INSIGNIA_15T_121kW_165KM_2017,
    ENGINE_CHEVROLET_CAPTIVA_24_122kW_166KM_2013, ENGINE_CHEVROLET_S10_25_151kW_205KM_2017,
    ENGINE_KIA_OPTIMA_20GDI_141kW_192KM_2015_USA_EZP, ENGINE_RENAULT_MEGANE_12T_85kW_115KM_2016_EZP,
    ENGINE_NISSAN_QASHQAI_16T_120kW_163KM_2016_EZP, ENGINE_VAG_20_TFSI_BPJ,
    ENGINE_MAZDA_6_25SkyActive_PYFA_143kW_194KM_2018_RL_EZP, ENGINE_MAZDA_CX7_23DISI_191kW_260KM_2007_RL,
    ENGINE_MAZDA_CX9_25SkyActiveT_177kW_245KM_2017_USA_RL_EZP, ENGINE_HYUNDAI_IX35_16GDI_99kW_135KM_2013,
    ENGINE_PEUGEOT_2008_12T_PureTech_81kw_110KM_VD56_2018_3cyl, ENGINE_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl,
    ENGINE_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018, ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018,
    ENGINE_RENAULT_MEGANE_133T_85kW_115KM_2018, ENGINE_ALFA_ROMEO_20T_206kW_280KM_2018,
    ENGINE_FORD_FIESTA_10_EcoBoost_74kW_100KM_2019_3cyl, ENGINE_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018_EZP,
    ENGINE_SUBARU_IMPREZA_20_115kW_156KM_BOXER_2017, ENGINE_SUBARU_FORESTER_20T_177kW_241KM_BOXER_2018,
    ENGINE_HONDA_24_141kW_192KM_AVM_2014_EZP, ENGINE_KIA_SPORTAGE_16TGDI_130kW_177KM_2018_EZP,
    ENGINE_OPEL_INSIGNIA_16T_125kW_170KM_2015_EZP, ENGINE_NISSAN_QASHQAI_12T_85kW_115KM_2016_EZP,
    ENGINE_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017_EZP, ENGINE_OPEL_ASTRA_14T_112kW_152KM_2019,
    ENGINE_LEXUS_GS300_20T_DUAL_180kW_245KM_2019_RL, ENGINE_FORD_FOCUS_15_EcoBoost_DUAL_110kW_150KM_2019_3cyl,
    ENGINE_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010_EZP, ENGINE_HYUNDAI_SANTAFE_20TGDI_G4KH_EZP,
    ENGINE_CutSpike_Standard, ENGINE_CutSpike_0A, ENGINE_CutSpike_Japan, ENGINE_standard_Japan,
    ENGINE_HONDA_FIT_15_88kW_120KM_2015_RL, ENGINE_TOYOTA_CHR_12T_85kW_116KM_2017_EZP,
    ENGINE_MAZDA_6_25SkyActive_PYFB_143kW_194KM_2018_RL, ENGINE_standard_Ford_FlexFuel_USA,
    ENGINE_CutSpike_Ford_FlexFuel_USA);
ORVEX_ENUM(TDIEngineBlock, DI_ENGINE_BLOCK_Selected, DI_ENGINE_BLOCK_Custom);
// Four blocks whose ordinal equals the suffix, as in TMapBlock.
ORVEX_ENUM(TOscilloscopeDataBlock, OSCILLOSCOPE_BLOCK_0, OSCILLOSCOPE_BLOCK_1, OSCILLOSCOPE_BLOCK_2,
           OSCILLOSCOPE_BLOCK_3);
// Nine values with no unknown entry: otcChannel1 is 0 and otcChannel2 is 1, so channel n has
// ordinal n - 1, and the seven other triggers follow at 2 to 8.
ORVEX_ENUM(TOscilloscopeTriggerChannel, otcChannel1, otcChannel2, otcSignalDetect, otcLocalPumpValve,
           otcLocalAnalog1, otcLocalAnalog2, otcLocalAnalog3, otcLocalAnalog4, otcLocalCustom);
// Ninety-five values: is_UserDefined is 0, then fifteen firing orders, each repeated with a minus
// suffix from 1 up to the length of the order. The 4-cylinder orders take 1 to 8, 3-cylinder 9 to
// 14, 6-cylinder 15 to 26, _6cyl_dx2 27 to 38, 8-cylinder 39 to 78 and _8cyl_dx2 79 to 94. For
// example, is_1_2_4_3_minus1_4cyl is 5.
ORVEX_ENUM(TDIIgnitionSequence, is_UserDefined, is_1_3_4_2_minus1_4cyl, is_1_3_4_2_minus2_4cyl,
           is_1_3_4_2_minus3_4cyl, is_1_3_4_2_minus4_4cyl, is_1_2_4_3_minus1_4cyl, is_1_2_4_3_minus2_4cyl,
           is_1_2_4_3_minus3_4cyl, is_1_2_4_3_minus4_4cyl, is_1_2_3_minus1_3cyl, is_1_2_3_minus2_3cyl,
           is_1_2_3_minus3_3cyl, is_1_3_2_minus1_3cyl, is_1_3_2_minus2_3cyl, is_1_3_2_minus3_3cyl,
           is_1_4_3_6_2_5_minus1_6cyl, is_1_4_3_6_2_5_minus2_6cyl, is_1_4_3_6_2_5_minus3_6cyl,
           is_1_4_3_6_2_5_minus4_6cyl, is_1_4_3_6_2_5_minus5_6cyl, is_1_4_3_6_2_5_minus6_6cyl,
           is_1_2_5_6_3_4_minus1_6cyl, is_1_2_5_6_3_4_minus2_6cyl, is_1_2_5_6_3_4_minus3_6cyl,
           is_1_2_5_6_3_4_minus4_6cyl, is_1_2_5_6_3_4_minus5_6cyl, is_1_2_5_6_3_4_minus6_6cyl,
           is_1_3_8_4_2_5_minus1_6cyl_dx2, is_1_3_8_4_2_5_minus2_6cyl_dx2, is_1_3_8_4_2_5_minus3_6cyl_dx2,
           is_1_3_8_4_2_5_minus4_6cyl_dx2, is_1_3_8_4_2_5_minus5_6cyl_dx2, is_1_3_8_4_2_5_minus6_6cyl_dx2,
           is_1_2_5_4_3_8_minus1_6cyl_dx2, is_1_2_5_4_3_8_minus2_6cyl_dx2, is_1_2_5_4_3_8_minus3_6cyl_dx2,
           is_1_2_5_4_3_8_minus4_6cyl_dx2, is_1_2_5_4_3_8_minus5_6cyl_dx2, is_1_2_5_4_3_8_minus6_6cyl_dx2,
           is_1_5_4_8_6_3_7_2_minus1_8cyl, is_1_5_4_8_6_3_7_2_minus2_8cyl, is_1_5_4_8_6_3_7_2_minus3_8cyl,
           is_1_5_4_8_6_3_7_2_minus4_8cyl, is_1_5_4_8_6_3_7_2_minus5_8cyl, is_1_5_4_8_6_3_7_2_minus6_8cyl,
           is_1_5_4_8_6_3_7_2_minus7_8cyl, is_1_5_4_8_6_3_7_2_minus8_8cyl, is_1_8_7_2_6_5_4_3_minus1_8cyl,
           is_1_8_7_2_6_5_4_3_minus2_8cyl, is_1_8_7_2_6_5_4_3_minus3_8cyl, is_1_8_7_2_6_5_4_3_minus4_8cyl,
           is_1_8_7_2_6_5_4_3_minus5_8cyl, is_1_8_7_2_6_5_4_3_minus6_8cyl, is_1_8_7_2_6_5_4_3_minus7_8cyl,
           is_1_8_7_2_6_5_4_3_minus8_8cyl, is_1_5_4_2_6_3_7_8_minus1_8cyl, is_1_5_4_2_6_3_7_8_minus2_8cyl,
           is_1_5_4_2_6_3_7_8_minus3_8cyl, is_1_5_4_2_6_3_7_8_minus4_8cyl, is_1_5_4_2_6_3_7_8_minus5_8cyl,
           is_1_5_4_2_6_3_7_8_minus6_8cyl, is_1_5_4_2_6_3_7_8_minus7_8cyl, is_1_5_4_2_6_3_7_8_minus8_8cyl,
           is_1_3_7_2_6_5_4_8_minus1_8cyl, is_1_3_7_2_6_5_4_8_minus2_8cyl, is_1_3_7_2_6_5_4_8_minus3_8cyl,
           is_1_3_7_2_6_5_4_8_minus4_8cyl, is_1_3_7_2_6_5_4_8_minus5_8cyl, is_1_3_7_2_6_5_4_8_minus6_8cyl,
           is_1_3_7_2_6_5_4_8_minus7_8cyl, is_1_3_7_2_6_5_4_8_minus8_8cyl, is_1_8_4_3_6_5_7_2_minus1_8cyl,
           is_1_8_4_3_6_5_7_2_minus2_8cyl, is_1_8_4_3_6_5_7_2_minus3_8cyl, is_1_8_4_3_6_5_7_2_minus4_8cyl,
           is_1_8_4_3_6_5_7_2_minus5_8cyl, is_1_8_4_3_6_5_7_2_minus6_8cyl, is_1_8_4_3_6_5_7_2_minus7_8cyl,
           is_1_8_4_3_6_5_7_2_minus8_8cyl, is_1_5_6_3_4_8_7_2_minus1_8cyl_dx2,
           is_1_5_6_3_4_8_7_2_minus2_8cyl_dx2, is_1_5_6_3_4_8_7_2_minus3_8cyl_dx2,
           is_1_5_6_3_4_8_7_2_minus4_8cyl_dx2, is_1_5_6_3_4_8_7_2_minus5_8cyl_dx2,
           is_1_5_6_3_4_8_7_2_minus6_8cyl_dx2, is_1_5_6_3_4_8_7_2_minus7_8cyl_dx2,
           is_1_5_6_3_4_8_7_2_minus8_8cyl_dx2, is_1_8_7_2_4_5_6_3_minus1_8cyl_dx2,
           is_1_8_7_2_4_5_6_3_minus2_8cyl_dx2, is_1_8_7_2_4_5_6_3_minus3_8cyl_dx2,
           is_1_8_7_2_4_5_6_3_minus4_8cyl_dx2, is_1_8_7_2_4_5_6_3_minus5_8cyl_dx2,
           is_1_8_7_2_4_5_6_3_minus6_8cyl_dx2, is_1_8_7_2_4_5_6_3_minus7_8cyl_dx2,
           is_1_8_7_2_4_5_6_3_minus8_8cyl_dx2);
// Four outcomes with sisr_NotChanged at 0. sisr_ChangedOnlyAngle (3) is separate from sisr_Changed
// (1), so a test for any change must accept both.
ORVEX_ENUM(TDISelectIgnitionSequenceResult, sisr_NotChanged, sisr_Changed, sisr_CouldNotFindSequence,
           sisr_ChangedOnlyAngle);
// Twelve values with dcp_UserDefined at 0. The 4-cylinder pairing is 1, the 3-cylinder ones 2 and
// 3, the 6-cylinder ones 4 to 8 and the 8-cylinder ones 9 to 11.
ORVEX_ENUM(TDICylinderPair, dcp_UserDefined, dcp_14_23_4cyl, dcp_12_23_31_3cyl, dcp_13_21_32_3cyl,
           dcp_14_25_36_6cyl, dcp_15_26_34_6cyl, dcp_16_23_45_6cyl, dcp_16_24_35_6cyl, dcp_14_23_58_6cyl_dx2,
           dcp_16_28_53_47_8cyl, dcp_16_23_58_47_8cyl, dcp_14_23_58_67_8cyl_dx2);
// Twenty values, 0 to 19. The four reading actions sit together at 7 to 10: trouble codes, pending
// codes, freeze frame, all errors.
ORVEX_ENUM(TObdDoAction, doACT_OBD_UNKNOWN, doACT_OBD_doDebug, doACT_OBD_DETECT_PROTOCOL,
           doACT_OBD_CANCEL_DETECT_PROTOCOL, doACT_OBD_CONNECT, doACT_OBD_DISCONNECT, doACT_OBD_CLEAR_ERRORS,
           doACT_OBD_READ_TROUBLE_CODES, doACT_OBD_READ_PENDING_TROUBLE_CODES, doACT_OBD_READ_FREEZE_FRAME,
           doACT_OBD_READ_ALL_ERRORS, doACT_OBD_SIM_ENABLE, doACT_OBD_SIM_DISABLE,
           doACT_OBD_TestPIDs_INACTIVE, doACT_OBD_TestPIDs_ACTIVE, doACT_OBD_ACE_ClearCodesAndCounters,
           doACT_OBD_getCarFullInfo, doACT_OBD_getDebugLiveCmdTable, doACT_OBD_getDebugOthers,
           doACT_OBD_clearOsaTables);
// Three values. Read and clear are 1 and 2 here, while TObdDoAction puts clearing at 6 and reading
// at 7, so the two lists do not convert by ordinal.
ORVEX_ENUM(TOBDErrorCodesAction, obdUI_ACTION_UNKNOWN, obdUI_ACTION_READ_TROUBLE_CODES,
           obdUI_ACTION_CLEAR_TROUBLE_CODES);
// Fourteen values, obdconn_HIDDEN 0 to obdconn_SYNCING_WITH_MASTER 13; obdconn_DISCONNECTED is 12,
// far from obdconn_DISCONNECTING at 1.
ORVEX_ENUM(TOBDConnectionStatus, obdconn_HIDDEN, obdconn_DISCONNECTING, obdconn_DELAY_CONNECT,
           obdconn_DETECTING_WAIT, obdconn_DETECTING, obdconn_CONNECTING_WAIT, obdconn_CONNECTING,
           obdconn_CONNECTING_ERRORS, obdconn_CLEARING_ERRORS, obdconn_READING_TROUBLE_CODES,
           obdconn_READING_PENDING_TROUBLE_CODES, obdconn_READING_FREEZE_FRAME, obdconn_DISCONNECTED,
           obdconn_SYNCING_WITH_MASTER);
// Eight values with prt_OBD_UNKNOWN at 0. The four CAN variants are 4 to 7, alternating 11-bit and
// 29-bit identifiers, with 500 kbps first.
ORVEX_ENUM(TOBDActualProtocol, prt_OBD_UNKNOWN, prt_OBD_ISO9141, prt_OBD_KWP2000slow, prt_OBD_KWP2000fast,
           prt_OBD_CAN_11bitID_500kbps, prt_OBD_CAN_29bitID_500kbps, prt_OBD_CAN_11bitID_250kbps,
           prt_OBD_CAN_29bitID_250kbps);
// Eight values with no unknown entry; for ordinal k the two hex suffixes are 7E0 + k and 7E8 + k,
// so CAN_11bID_7E3_7EB is 3.
ORVEX_ENUM(TOBDCan11id, CAN_11bID_7E0_7E8, CAN_11bID_7E1_7E9, CAN_11bID_7E2_7EA, CAN_11bID_7E3_7EB,
           CAN_11bID_7E4_7EC, CAN_11bID_7E5_7ED, CAN_11bID_7E6_7EE, CAN_11bID_7E7_7EF);
// Three values; zero is type_OBD_AUTO_CLR_ERS_DISABLED.
ORVEX_ENUM(TOBDAutoClearErrorsType, type_OBD_AUTO_CLR_ERS_DISABLED, type_OBD_AUTO_CLR_ERS_ONLY_TABLE,
           type_OBD_AUTO_CLR_ERS_TABLE);
// Five values, adaptType_OBD_Unknown 0 to adaptType_OBD_ControlRtFt 4.
ORVEX_ENUM(TOBDAdaptType, adaptType_OBD_Unknown, adaptType_OBD_Rpm_Tb, adaptType_OBD_Rpm,
           adaptType_OBD_ControlStFt, adaptType_OBD_ControlRtFt);
// Forty-nine values, 0 to 48, whose decimal suffixes equal the ordinal: obdflg_INVALID_00 is 0,
// and obdflg_UNKNOWN_38 to obdflg_UNKNOWN_48 fill 38 to 48 after
// obdflg_isSynchroWithMasterInListenMode (37).
ORVEX_ENUM(TOBDFlag, obdflg_INVALID_00, obdflg_isAllowToUse, obdflg_isRequestToDetectProtocol,
           obdflg_isRequestToBreakDetectProtocol, obdflg_isRequestToConnect, obdflg_isRequestToDisconnect,
           obdflg_isSystemConnected, obdflg_isWaitingForTimeout, obdflg_isCanFlowControl,
           obdflg_isDataReadyTo, obdflg_isDataReadyFrom, obdflg_isFirstReading, obdflg_isSecondReading,
           obdflg_isReadErrorsFinished, obdflg_isRequestClearTroubleCodes, obdflg_isRequestReadTroubleCodes,
           obdflg_isRequestReadPendingTroubleCodes, obdflg_isRequestReadFreezeFrame, obdflg_isTroubleCodes,
           obdflg_isCheckEngine, obdflg_isFreezeFrame, obdflg_isInitInProgress, obdflg_isConnectionResumed,
           obdflg_isSendingInProgress, obdflg_isSendingRequest, obdflg_isClearErrorsFinished,
           obdflg_isReceivedByte, obdflg_isUnknownAction, obdflg_isUnknownProtocol,
           obdflg_isUnknownAddressing, obdflg_isUnknownIDorAddress, obdflg_isConnectionBroken,
           obdflg_isDelayConnect, obdflg_isCarInfoReady, obdflg_isReqMasterToSlave1,
           obdflg_isReqMasterToSlave2, obdflg_isReqWithoutResponse, obdflg_isSynchroWithMasterInListenMode,
           obdflg_UNKNOWN_38, obdflg_UNKNOWN_39, obdflg_UNKNOWN_40, obdflg_UNKNOWN_41, obdflg_UNKNOWN_42,
           obdflg_UNKNOWN_43, obdflg_UNKNOWN_44, obdflg_UNKNOWN_45, obdflg_UNKNOWN_46, obdflg_UNKNOWN_47,
           obdflg_UNKNOWN_48);
// 129 values, 0 to 128, and every name with a hex suffix has that suffix as its ordinal:
// obdpid_getCarPIDs_20 is 32, obdpid_UNKNOWN_4F is 79 and obdpid_getCarPIDs_80 is 128;
// obdpid_readEngineRPM is 12. No slot is skipped, so the ordinal can index a 129-entry table.
ORVEX_ENUM(TOBDPID, obdpid_INVALID_00, obdpid_getNumberOfTroubleCodes, obdpid_UNAVAILABLE_02,
           obdpid_getFuelSystemStatus, obdpid_readCalculatedEngineLoad, obdpid_readEngineCoolantTemperature,
           obdpid_readShortTermFuelTrimBank1, obdpid_readLongTermFuelTrimBank1,
           obdpid_readShortTermFuelTrimBank2, obdpid_readLongTermFuelTrimBank2, obdpid_readFuelPressure,
           obdpid_readIntakeManifoldPressure, obdpid_readEngineRPM, obdpid_readVehicleSpeed,
           obdpid_readTimingAdvance, obdpid_readIntakeAirTemperature, obdpid_readMafAirFlow,
           obdpid_readAbsoluteThrottleSensorPosition, obdpid_getSecondaryAirStatus,
           obdpid_getOxygenSensorLocations, obdpid_readOxygenSensorVoltageBank1Sensor1,
           obdpid_readOxygenSensorVoltageBank1Sensor2, obdpid_readOxygenSensorVoltageBank1Sensor3,
           obdpid_readOxygenSensorVoltageBank1Sensor4, obdpid_readOxygenSensorVoltageBank2Sensor1,
           obdpid_readOxygenSensorVoltageBank2Sensor2, obdpid_readOxygenSensorVoltageBank2Sensor3,
           obdpid_readOxygenSensorVoltageBank2Sensor4, obdpid_getDesignOBDRequirements,
           obdpid_getAlternateOxygenSensorLocations, obdpid_getAuxilliaryInputStatus,
           obdpid_readRunTimeSinceEngineStart, obdpid_getCarPIDs_20, obdpid_readDistanceTraveledWithMILon,
           obdpid_readFuelRailPressure, obdpid_readFuelRailPressureDiesel,
           obdpid_readOxygenSensorUEGOVoltage1, obdpid_readOxygenSensorUEGOVoltage2,
           obdpid_readOxygenSensorUEGOVoltage3, obdpid_readOxygenSensorUEGOVoltage4,
           obdpid_readOxygenSensorUEGOVoltage5, obdpid_readOxygenSensorUEGOVoltage6,
           obdpid_readOxygenSensorUEGOVoltage7, obdpid_readOxygenSensorUEGOVoltage8, obdpid_readCommandedEGR,
           obdpid_readEGRerror, obdpid_readCommandedEvaporativePurge, obdpid_readFuelLevelInput,
           obdpid_readNrOfWarmUpsSinceCodesCleared, obdpid_readDistanceTraveledSinceCodesCleared,
           obdpid_readEvapSystemVaporPressure, obdpid_readBarometricPressure,
           obdpid_readOxygenSensorUEGOCurrent1, obdpid_readOxygenSensorUEGOCurrent2,
           obdpid_readOxygenSensorUEGOCurrent3, obdpid_readOxygenSensorUEGOCurrent4,
           obdpid_readOxygenSensorUEGOCurrent5, obdpid_readOxygenSensorUEGOCurrent6,
           obdpid_readOxygenSensorUEGOCurrent7, obdpid_readOxygenSensorUEGOCurrent8,
           obdpid_readCatalystTemperatureBank1Sensor1, obdpid_readCatalystTemperatureBank2Sensor1,
           obdpid_readCatalystTemperatureBank1Sensor2, obdpid_readCatalystTemperatureBank2Sensor2,
           obdpid_getCarPIDs_40, obdpid_getMonitorStatusThisDriveCycle, obdpid_readControlModuleVoltage,
           obdpid_readAbsoluteLoadValue, obdpid_readCommandEquivalenceRatio,
           obdpid_readRelativeThrottlePosition, obdpid_readAmbientAirTemperature,
           obdpid_readAbsoluteThrottlePositionB, obdpid_readAbsoluteThrottlePositionC,
           obdpid_readAcceleratorPedalPositionD, obdpid_readAcceleratorPedalPositionE,
           obdpid_readAcceleratorPedalPositionF, obdpid_readCommandedThrottleActuator,
           obdpid_readTimeRunWithMilOn, obdpid_readTimeSinceTroubleCodesCleared, obdpid_UNKNOWN_4F,
           obdpid_UNKNOWN_50, obdpid_readFuelType, obdpid_readEthanolFuelPercent, obdpid_UNKNOWN_53,
           obdpid_UNKNOWN_54, obdpid_UNKNOWN_55, obdpid_UNKNOWN_56, obdpid_UNKNOWN_57, obdpid_UNKNOWN_58,
           obdpid_UNKNOWN_59, obdpid_UNKNOWN_5A, obdpid_UNKNOWN_5B, obdpid_UNKNOWN_5C, obdpid_UNKNOWN_5D,
           obdpid_UNKNOWN_5E, obdpid_UNKNOWN_5F, obdpid_getCarPIDs_60, obdpid_UNKNOWN_61, obdpid_UNKNOWN_62,
           obdpid_UNKNOWN_63, obdpid_UNKNOWN_64, obdpid_UNKNOWN_65, obdpid_UNKNOWN_66, obdpid_UNKNOWN_67,
           obdpid_UNKNOWN_68, obdpid_UNKNOWN_69, obdpid_UNKNOWN_6A, obdpid_UNKNOWN_6B, obdpid_UNKNOWN_6C,
           obdpid_UNKNOWN_6D, obdpid_UNKNOWN_6E, obdpid_UNKNOWN_6F, obdpid_UNKNOWN_70, obdpid_UNKNOWN_71,
           obdpid_UNKNOWN_72, obdpid_UNKNOWN_73, obdpid_UNKNOWN_74, obdpid_UNKNOWN_75, obdpid_UNKNOWN_76,
           obdpid_UNKNOWN_77, obdpid_UNKNOWN_78, obdpid_UNKNOWN_79, obdpid_UNKNOWN_7A, obdpid_UNKNOWN_7B,
           obdpid_UNKNOWN_7C, obdpid_UNKNOWN_7D, obdpid_UNKNOWN_7E, obdpid_UNKNOWN_7F, obdpid_getCarPIDs_80);
ORVEX_ENUM(TEmulVariableType, evtInput, evtOutput);
// Four values named after outputs 1, 2, 6 and 7 but numbered 0 to 3, so eot6 is 2; converting to
// the output number needs a table, not arithmetic.
ORVEX_ENUM(TEmulOutputNumber, eot1, eot2, eot6, eot7);
// Four values; getting and setting the manual state are 2 and 3.
ORVEX_ENUM(TEmulDoAction, doACT_EMUL_UNKNOWN, doACT_EMUL_doDebug, doACT_EMUL_getEmulManualState,
           doACT_EMUL_setEmulManualState);
// Twenty-five values, 0 to 24. Input n (1 to 5) has ABOVE at 7 + 2n and BELOW at 8 + 2n, so
// EMUL_12Vout_BELOW_INPUT_3 is 14. The two outputs take 19 to 22, and WHEN_CUTOFF and
// WHEN_INJECTIONS close at 23 and 24.
ORVEX_ENUM(TEmul12VoutType, EMUL_12Vout_UNKNOWN, EMUL_12Vout_DISABLED, EMUL_12Vout_VALVE,
           EMUL_12Vout_BEFORE_FIRST_INJ, EMUL_12Vout_AFTER_LAST_INJ, EMUL_12Vout_VALVE_Tred_OFF,
           EMUL_12Vout_CUT_OFF_FUEL_PUMP, EMUL_12Vout_ENGINE_Tred_OFF, EMUL_12Vout_HIGH_LOAD,
           EMUL_12Vout_ABOVE_INPUT_1, EMUL_12Vout_BELOW_INPUT_1, EMUL_12Vout_ABOVE_INPUT_2,
           EMUL_12Vout_BELOW_INPUT_2, EMUL_12Vout_ABOVE_INPUT_3, EMUL_12Vout_BELOW_INPUT_3,
           EMUL_12Vout_ABOVE_INPUT_4, EMUL_12Vout_BELOW_INPUT_4, EMUL_12Vout_ABOVE_INPUT_5,
           EMUL_12Vout_BELOW_INPUT_5, EMUL_12Vout_ABOVE_OUTPUT_1, EMUL_12Vout_BELOW_OUTPUT_1,
           EMUL_12Vout_ABOVE_OUTPUT_2, EMUL_12Vout_BELOW_OUTPUT_2, EMUL_12Vout_WHEN_CUTOFF,
           EMUL_12Vout_WHEN_INJECTIONS);
// Four values: Epp_R_Unknown 0, then Epp_R_330, Epp_R_820 and Epp_R_10 at 1 to 3, so the ordinal
// does not follow the number in the name.
ORVEX_ENUM(TEmulEppRType, Epp_R_Unknown, Epp_R_330, Epp_R_820, Epp_R_10);
// Seven values; EMU_Out1_UNKNOWN, EMU_Out1_DISABLED and EMU_Out1_LINEAR (0 to 2) share their
// ordinals with TEmulOut2Type, but the modes after 2 do not.
ORVEX_ENUM(TEmulOut1Type, EMU_Out1_UNKNOWN, EMU_Out1_DISABLED, EMU_Out1_LINEAR, EMU_Out1_ECW,
           EMU_Out1_EZP_ANALOG, EMU_Out1_EZP_REFERENCE, EMU_Out1_HP_OBD);
// Six values, 0 to 5, with EMU_Out2_EOC last.
ORVEX_ENUM(TEmulOut2Type, EMU_Out2_UNKNOWN, EMU_Out2_DISABLED, EMU_Out2_LINEAR, EMU_Out2_EPP, EMU_Out2_ECN,
           EMU_Out2_EOC);
// Twelve values: ECW_UNKNOWN, ECW_DISABLED and ECW_MANUAL hold 0 to 2, and the vehicle-specific
// entries fill 3 to 11.
ORVEX_ENUM(TEmulEcwType, ECW_UNKNOWN, ECW_DISABLED, ECW_MANUAL, ECW_Renault_Group_12TCe_v1,
           ECW_KIA_SPORTAGE_20TGDI_xxx, ECW_Renault_Group_12TCe_v2,
           ECW_PEUGEOT_2008_12T_PureTech_81kW_110KM_VD46_2018_3cyl,
           ECW_CITROEN_C4_16THP_121kW_165KM_3DGZ_2015, ECW_VOLVO_S80_20T_180kW_246KM_2015,
           ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl, ECW_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018,
           ECW_HYUNDAI_IX35_16GDI_99kW_135KM);
// Twenty-nine values with the same first three as the ECW list. The vehicle entries fill 3 to 28
// in their own order: the first five sit 9 below the matching ENGINE_ names, but later ones do
// not, so no single offset converts between this list and TDIEngineType.
ORVEX_ENUM(TEmulEzpType, EZP_UNKNOWN, EZP_DISABLED, EZP_MANUAL, EZP_MAZDA_CX5_20FSI_118kW_160KM_K97_2014,
           EZP_HONDA_24_141kW_192KM_K24W, EZP_RENAULT_CAPTUR_12T_88kW_120KM_2015,
           EZP_HYUNDAI_IX35_20GDI_122kW_166KM_ELH_2014, EZP_SKODA_ROOMSTER_12TSI_63kW_85KM_CBZA_2010,
           EZP_NISSAN_JUKE_12T_xxx, EZP_MAZDA_3_20SkyActive_88kW_120KM_2016_RL,
           EZP_DACIA_DOKER_12T_85kW_115KM_2013, EZP_KIA_SPORTAGE_16TGDI_130kW_177KM_2017,
           EZP_RENAULT_MEGANE_12T_97kW_132KM_2016, EZP_KIA_OPTIMA_20GDI_141kW_192KM_2015_USA,
           EZP_RENAULT_MEGANE_12T_85kW_115KM_2016, EZP_NISSAN_QASHQAI_16T_120kW_163KM_2016,
           EZP_MAZDA_6_25SkyActive_143kW_194KM_2018_RL, EZP_MAZDA_CX9_25SkyActiveT_177kW_245KM_2017_USA_RL,
           EZP_KIA_OPTIMA_20TGDI_204kW_277KM_2015_USA, EZP_HYUNDAI_IX35_16GDI_99kW_135KM_2013,
           EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018, EZP_HONDA_24_141kW_192KM_AVM_2014,
           EZP_HYUNDAI_KIA_16TGDI_130kW_177KM_2018, EZP_NISSAN_QASHQAI_12T_85kW_115KM_2016,
           EZP_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017, EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2010,
           EZP_OPEL_INSIGNIA_16T_125kW_170KM_2015, EZP_HYUNDAI_SANTAFE_20TGDI_G4KH,
           EZP_TOYOTA_CHR_12T_85kW_116KM_2017);
// Four values with EZP_INPUT_TYPE_UNKNOWN at 0.
ORVEX_ENUM(TEmulEzpInputType, EZP_INPUT_TYPE_UNKNOWN, EZP_INPUT_TYPE_IN3, EZP_INPUT_TYPE_PCOLX10,
           EZP_INPUT_TYPE_IN3_MULT_PCOL);
// Eight values: unknown, disabled and manual take 0 to 2, and five more run up to
// EPP_TYPE_UNIVERSAL at 7.
ORVEX_ENUM(TEmulEppType, EPP_TYPE_UNKNOWN, EPP_TYPE_DISABLED, EPP_TYPE_MANUAL, EPP_TYPE_HONDA,
           EPP_TYPE_HONDA2, EPP_TYPE_PSA, EPP_TYPE_PSA2, EPP_TYPE_UNIVERSAL);
// Six values: unknown, disabled and manual take 0 to 2, EOC_UNIVERSAL is 3, and two specific
// entries follow at 4 and 5.
ORVEX_ENUM(TEmulEocType, EOC_UNKNOWN, EOC_DISABLED, EOC_MANUAL, EOC_UNIVERSAL, EOC_FIAT_500X_10T_120KM_2019,
           EOC_SUBARU_IMPREZA_20_115kW_156KM_BOKSER_2017);
// Three values: EMUL_MODULATION_UNKNOWN 0, EMUL_MODULATION_NORMAL 1, EMUL_MODULATION_FAST 2.
ORVEX_ENUM(TEmulModulationRenaultVariant, EMUL_MODULATION_UNKNOWN, EMUL_MODULATION_NORMAL,
           EMUL_MODULATION_FAST);

using TFirmwareTypes = TSet<TFirmwareType>;
using TMapCorrsRangeTypeArray = std::vector<TMapCorrsRangeType>;
using TDIEmulCurrSrcPointActiveArray = std::vector<TBoolByteVariable*>;
using TDIEmulLoopCurrSrcArray = std::vector<TByteVariable*>;
using TDIEmulAtdCurrSrcArray = std::vector<TByteVariable*>;
// The display name of a correction-map range.
using TMapCorrsGetRangeNameEvent = std::function<QString(TMapCorrsRangeType)>;

// The parameters of one automatic calibration run of the gas injectors.
class TAutoCalibrationParams {
public:
    // A byte is enough, since TGasInjectorTypeCode has 43 ordinals, 0 to 42.
    std::uint8_t GasInjectorType = 0;  // a TGasInjectorTypeCode ordinal
    double InitialOffset = 0.0;
    bool OptionAllCylinders = false;
    // The implicit copy assignment copies all three fields.
    void Assign(const TAutoCalibrationParams& Other) { *this = Other; }
};

// One firmware update file as the update page lists it.
class TUpdateFile {
public:
    // Sets only FullPath and FileName from the path; the five descriptive texts start as "-", the
    // version bytes at 0 and the relation at fvrNone.
    explicit TUpdateFile(const QString& FilePath);
    TUpdateFile(const TUpdateFile& Other) = default;
    TUpdateFile& operator=(const TUpdateFile& Other) = default;

    QString FullPath;
    QString Device;
    QString ReleaseDate;
    QString Firmware;
    QString Description;
    QString Info;
    // Derived from the path by the constructor only, so assigning FullPath later leaves it stale.
    QString FileName;
    std::uint8_t MainVerIntegral = 0;
    std::uint8_t MainVerDecimal = 0;
    std::uint8_t RelVer = 0;
    std::uint8_t RevVer = 0;
    // A default QDateTime is invalid, so isValid() tells whether a date has been assigned.
    QDateTime RelDateTime;
    TFirmwareVersionRelation RelationToConnectedDevice = fvrNone;
};

// The untranslated description of a controller error code (TEepromErrorCode, 0..39); empty outside.
QString EepromErrorDescription(int Code);
