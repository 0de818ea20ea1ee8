// labels: core
// The enumerations are bytes on the wire and in files: their counts and the ordinals that other
// units quote must never move.

#include "App.DataConfig.h"
#include "Lib.Interfaces.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <gtest/gtest.h>

namespace {

// Each row holds a name for the failure message, the count EnumCount computes, and the count it
// must keep.
struct CountRow {
    const char* Name;
    int Count;
    int Expected;
};

// EXPECT_EQ does not stop the test, so every row is checked even after a mismatch. The streamed
// name identifies which enumeration moved.
TEST(Enumerations, EveryEnumerationHasItsValueCount) {
    // Some counts are checked again further on. TSectionName's 143 and TTimerThreadOption's 49
    // reappear as the sizes of TSectionNames::All and TThreadOptions::All. TBaudRateType's 6 makes
    // 6 the first out-of-range value in NamesRoundTrip. TOBDPID's 129 means its ordinals run from
    // 0 to 0x80 = 128.
    const CountRow rows[] = {
        {"TInitErrorCode", EnumCount<TInitErrorCode>(), 7},
        {"TRecVariablesType", EnumCount<TRecVariablesType>(), 3},
        {"TUIFlag", EnumCount<TUIFlag>(), 7},
        {"TDataTransferOption", EnumCount<TDataTransferOption>(), 21},
        {"TBaudRateType", EnumCount<TBaudRateType>(), 6},
        {"TSetBaudRateAction", EnumCount<TSetBaudRateAction>(), 2},
        {"TSetBaudRateUsage", EnumCount<TSetBaudRateUsage>(), 2},
        {"TProductInfoElement", EnumCount<TProductInfoElement>(), 5},
        {"TFileSortOrder", EnumCount<TFileSortOrder>(), 3},
        {"TCorrType", EnumCount<TCorrType>(), 9},
        {"TCloseButtonType", EnumCount<TCloseButtonType>(), 3},
        {"TRecorderSyncParam", EnumCount<TRecorderSyncParam>(), 7},
        {"TLastChanceAction", EnumCount<TLastChanceAction>(), 3},
        {"TLinearChartVerticalType", EnumCount<TLinearChartVerticalType>(), 3},
        {"TRealAnalogChartDisplayMode", EnumCount<TRealAnalogChartDisplayMode>(), 2},
        {"TEmulationValidResult", EnumCount<TEmulationValidResult>(), 5},
        {"TStatusTextFlag", EnumCount<TStatusTextFlag>(), 6},
        {"TWarningNotifyType", EnumCount<TWarningNotifyType>(), 2},
        {"TWarningBlinkState", EnumCount<TWarningBlinkState>(), 3},
        {"TMsgDefaultButton", EnumCount<TMsgDefaultButton>(), 3},
        {"TTimerThreadOption", EnumCount<TTimerThreadOption>(), 49},
        {"TSectionName", EnumCount<TSectionName>(), 143},
        {"TFirmwareType", EnumCount<TFirmwareType>(), 6},
        {"TBootFirmwareTarget", EnumCount<TBootFirmwareTarget>(), 8},
        {"TDIFirmwareTarget", EnumCount<TDIFirmwareTarget>(), 2},
        {"TMPIFirmwareTarget", EnumCount<TMPIFirmwareTarget>(), 5},
        {"TTesterFirmwareTarget", EnumCount<TTesterFirmwareTarget>(), 2},
        {"TDieselFirmwareTarget", EnumCount<TDieselFirmwareTarget>(), 2},
        {"TProductName", EnumCount<TProductName>(), 3},
        {"TApplicationType", EnumCount<TApplicationType>(), 9},
        {"THardwareCylinders", EnumCount<THardwareCylinders>(), 4},
        {"TForceMasterSlave", EnumCount<TForceMasterSlave>(), 7},
        {"TVersionAppFormatOption", EnumCount<TVersionAppFormatOption>(), 5},
        {"TVersionBootFormatOption", EnumCount<TVersionBootFormatOption>(), 3},
        {"TFullInfoType", EnumCount<TFullInfoType>(), 3},
        {"TBootDoAction", EnumCount<TBootDoAction>(), 8},
        {"TFirmwareVersionRelation", EnumCount<TFirmwareVersionRelation>(), 4},
        {"TKitType", EnumCount<TKitType>(), 5},
        {"TEmulatorType", EnumCount<TEmulatorType>(), 13},
        {"TTarvoDoAction", EnumCount<TTarvoDoAction>(), 57},
        {"TTarvotmDoAction", EnumCount<TTarvotmDoAction>(), 21},
        {"TBankFormat", EnumCount<TBankFormat>(), 2},
        {"TStandardCorrsType", EnumCount<TStandardCorrsType>(), 4},
        {"TSystemState", EnumCount<TSystemState>(), 6},
        {"TEepromErrorCode", EnumCount<TEepromErrorCode>(), 40},
        {"TEepromErrorAction", EnumCount<TEepromErrorAction>(), 3},
        {"TMasterModeType", EnumCount<TMasterModeType>(), 8},
        {"TCalcedPcolForMapsType", EnumCount<TCalcedPcolForMapsType>(), 3},
        {"TGasLevelSensor", EnumCount<TGasLevelSensor>(), 8},
        {"TTemperatureSensor", EnumCount<TTemperatureSensor>(), 6},
        {"TPressureSensorType", EnumCount<TPressureSensorType>(), 5},
        {"TRpmSource", EnumCount<TRpmSource>(), 5},
        {"TDriverPanelType", EnumCount<TDriverPanelType>(), 6},
        {"TCylinderCount", EnumCount<TCylinderCount>(), 9},
        {"TGasInjectorTypeCode", EnumCount<TGasInjectorTypeCode>(), 43},
        {"TLinearCorrFunc", EnumCount<TLinearCorrFunc>(), 4},
        {"TLinearCorrRangeType", EnumCount<TLinearCorrRangeType>(), 34},
        {"TLinearCorrValueType", EnumCount<TLinearCorrValueType>(), 11},
        {"TMapCorrsNumber", EnumCount<TMapCorrsNumber>(), 12},
        {"TMapCorrsFormatOption", EnumCount<TMapCorrsFormatOption>(), 2},
        {"TMapCorrsRangeType", EnumCount<TMapCorrsRangeType>(), 34},
        {"TMapCorrsBank", EnumCount<TMapCorrsBank>(), 5},
        {"TMapCorrsFunc", EnumCount<TMapCorrsFunc>(), 9},
        {"TMapCorrsValueTypeRW", EnumCount<TMapCorrsValueTypeRW>(), 13},
        {"TMapBlock", EnumCount<TMapBlock>(), 4},
        {"TMapParam", EnumCount<TMapParam>(), 5},
        {"TRpmMapBlock", EnumCount<TRpmMapBlock>(), 5},
        {"TDIDoAction", EnumCount<TDIDoAction>(), 13},
        {"TDIEngineType", EnumCount<TDIEngineType>(), 75},
        {"TDIEngineBlock", EnumCount<TDIEngineBlock>(), 2},
        {"TOscilloscopeDataBlock", EnumCount<TOscilloscopeDataBlock>(), 4},
        {"TOscilloscopeTriggerChannel", EnumCount<TOscilloscopeTriggerChannel>(), 9},
        {"TDIIgnitionSequence", EnumCount<TDIIgnitionSequence>(), 95},
        {"TDISelectIgnitionSequenceResult", EnumCount<TDISelectIgnitionSequenceResult>(), 4},
        {"TDICylinderPair", EnumCount<TDICylinderPair>(), 12},
        {"TObdDoAction", EnumCount<TObdDoAction>(), 20},
        {"TOBDErrorCodesAction", EnumCount<TOBDErrorCodesAction>(), 3},
        {"TOBDConnectionStatus", EnumCount<TOBDConnectionStatus>(), 14},
        {"TOBDActualProtocol", EnumCount<TOBDActualProtocol>(), 8},
        {"TOBDCan11id", EnumCount<TOBDCan11id>(), 8},
        {"TOBDAutoClearErrorsType", EnumCount<TOBDAutoClearErrorsType>(), 3},
        {"TOBDAdaptType", EnumCount<TOBDAdaptType>(), 5},
        {"TOBDFlag", EnumCount<TOBDFlag>(), 49},
        {"TOBDPID", EnumCount<TOBDPID>(), 129},
        {"TEmulVariableType", EnumCount<TEmulVariableType>(), 2},
        {"TEmulOutputNumber", EnumCount<TEmulOutputNumber>(), 4},
        {"TEmulDoAction", EnumCount<TEmulDoAction>(), 4},
        {"TEmul12VoutType", EnumCount<TEmul12VoutType>(), 25},
        {"TEmulEppRType", EnumCount<TEmulEppRType>(), 4},
        {"TEmulOut1Type", EnumCount<TEmulOut1Type>(), 7},
        {"TEmulOut2Type", EnumCount<TEmulOut2Type>(), 6},
        {"TEmulEcwType", EnumCount<TEmulEcwType>(), 12},
        {"TEmulEzpType", EnumCount<TEmulEzpType>(), 29},
        {"TEmulEzpInputType", EnumCount<TEmulEzpInputType>(), 4},
        {"TEmulEppType", EnumCount<TEmulEppType>(), 8},
        {"TEmulEocType", EnumCount<TEmulEocType>(), 6},
        {"TEmulModulationRenaultVariant", EnumCount<TEmulModulationRenaultVariant>(), 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.Count, row.Expected) << row.Name;
    }
}

// Each row holds the text EnumName gives for the value, the value converted to int, and the
// ordinal it must keep.
struct OrdinalRow {
    QString Name;
    int Ordinal;
    int Expected;
};

// Every row passes its value both through EnumName and through the conversion to int. The check
// therefore also needs EnumName to accept each enumeration listed.
TEST(Enumerations, QuotedOrdinals) {
    // Several rows pin the last value of their enumeration. These are optEmulManualMode at 48 of
    // 49, snTstProdSession at 142 of 143, doACT_Tarvo_getGasInjPwmReg at 56 of 57,
    // ERR_LOW_SUPPLY_5Von at 39 of 40, SS_RUN_GAS at 5 of 6, BR_115200 at 5 of 6, mbDefButton3 at
    // 2 of 3, and obdpid_getCarPIDs_80 at 0x80 of 129. Any value inserted before them shifts these
    // ordinals.
    const OrdinalRow rows[] = {
        {EnumName(optDebugRealVars), optDebugRealVars, 0},
        {EnumName(optMosaTable), optMosaTable, 18},
        {EnumName(optGetChanges), optGetChanges, 20},
        {EnumName(optDIOscilloscope), optDIOscilloscope, 37},
        {EnumName(optObdRealVarsStd), optObdRealVarsStd, 42},
        {EnumName(optEmulManualMode), optEmulManualMode, 48},
        {EnumName(snUnknown), snUnknown, 0},
        {EnumName(snDebug), snDebug, 1},
        {EnumName(snLocal), snLocal, 2},
        {EnumName(snDevInfo), snDevInfo, 3},
        {EnumName(snTarvoConfig), snTarvoConfig, 13},
        {EnumName(snTarvoMapCorrs1), snTarvoMapCorrs1, 40},
        {EnumName(snDIPredefined), snDIPredefined, 80},
        {EnumName(snObdSession), snObdSession, 107},
        {EnumName(snEmulSession), snEmulSession, 119},
        {EnumName(snTstProdSession), snTstProdSession, 142},
        {EnumName(doACT_Tarvo_goToBoot), doACT_Tarvo_goToBoot, 2},
        {EnumName(doACT_Tarvo_changeBaudRate), doACT_Tarvo_changeBaudRate, 3},
        {EnumName(doACT_Tarvo_clearAllErrors), doACT_Tarvo_clearAllErrors, 8},
        {EnumName(doAct_Tarvo_writePetrolMapPointsCount), doAct_Tarvo_writePetrolMapPointsCount, 40},
        {EnumName(doAct_Tarvo_setBreakerCylsState), doAct_Tarvo_setBreakerCylsState, 54},
        {EnumName(doACT_Tarvo_getGasInjPwmReg), doACT_Tarvo_getGasInjPwmReg, 56},
        {EnumName(doACT_BOOT_changeBaudRate), doACT_BOOT_changeBaudRate, 4},
        {EnumName(doACT_DI_writePredefinedSettingsId), doACT_DI_writePredefinedSettingsId, 8},
        {EnumName(doACT_OBD_clearOsaTables), doACT_OBD_clearOsaTables, 19},
        {EnumName(doACT_EMUL_setEmulManualState), doACT_EMUL_setEmulManualState, 3},
        {EnumName(BR_38400), BR_38400, 3},
        {EnumName(BR_115200), BR_115200, 5},
        {EnumName(ftGasEcu_DI), ftGasEcu_DI, 2},
        {EnumName(ftGasEcu_DIESEL), ftGasEcu_DIESEL, 5},
        {EnumName(AT_DIESEL_M48_std), AT_DIESEL_M48_std, 8},
        {EnumName(ERR_LOW_SUPPLY_5Von), ERR_LOW_SUPPLY_5Von, 39},
        {EnumName(SS_RUN_GAS), SS_RUN_GAS, 5},
        {EnumName(ENGINE_CutSpike_Ford_FlexFuel_USA), ENGINE_CutSpike_Ford_FlexFuel_USA, 74},
        {EnumName(obdpid_getCarPIDs_80), obdpid_getCarPIDs_80, 0x80},
        {EnumName(mbDefButton3), mbDefButton3, 2},
    };
    for (const auto& row : rows) {
        // The name goes into the failure message, so a wrong ordinal identifies its value.
        EXPECT_EQ(row.Ordinal, row.Expected) << row.Name.toStdString();
    }
}

// Names that end in a number carry their ordinal: decimal for injectors, hexadecimal for PIDs.
TEST(Enumerations, NumberedNamesMatchTheirOrdinals) {
    // The loop starts at 1, so value 0 is not checked. Every other injector code's name must end
    // in "_" plus its ordinal in decimal, so ordinal 12 needs a name ending "_12".
    for (int i = 1; i < EnumCount<TGasInjectorTypeCode>(); ++i) {
        const QString name = EnumName(static_cast<TGasInjectorTypeCode>(i));
        EXPECT_TRUE(name.endsWith(QStringLiteral("_%1").arg(i))) << name.toStdString();
    }
    int checked = 0;
    // Only PID names whose last two characters parse as hexadecimal and follow a "_" are checked.
    // For example, obdpid_getCarPIDs_80 reads 0x80 = 128, its ordinal, and other names are
    // skipped.
    for (int i = 0; i < EnumCount<TOBDPID>(); ++i) {
        const QString name = EnumName(static_cast<TOBDPID>(i));
        const QString tail = name.right(2);
        bool ok = false;
        const int number = tail.toInt(&ok, 16);
        if (ok && name.at(name.size() - 3) == QLatin1Char('_')) {
            EXPECT_EQ(number, i) << name.toStdString();
            ++checked;
        }
    }
    // This lower bound makes sure the filter matched many names, so the loop cannot pass by
    // checking almost nothing.
    EXPECT_GT(checked, 40);
}

TEST(Enumerations, NamesRoundTrip) {
    // EnumName returns the identifier's text, and EnumFromName maps that text back to the value.
    // An unknown name gives an empty optional.
    EXPECT_EQ(EnumName(snTarvoMapCorrsVal12), QStringLiteral("snTarvoMapCorrsVal12"));
    EXPECT_EQ(EnumFromName<TSectionName>(QStringLiteral("snTarvogasInjPwmReg")), snTarvogasInjPwmReg);
    EXPECT_FALSE(EnumFromName<TSectionName>(QStringLiteral("snNothing")).has_value());
    // TBaudRateType has 6 values, so 6 is one past the end. EnumName returns an empty string for
    // it and EnumInRange is false, while 5 is the last valid ordinal.
    EXPECT_TRUE(EnumName(static_cast<TBaudRateType>(6)).isEmpty());
    EXPECT_FALSE(EnumInRange<TBaudRateType>(6));
    EXPECT_TRUE(EnumInRange<TBaudRateType>(5));
}

TEST(Sets, HoldEveryMemberOfTheirEnumeration) {
    // The set must hold the first and the last TSectionName, 0 and 142, so it spans all 143
    // values. All() contains every value of the enumeration.
    TSectionNames sections;
    sections.Include(snTstProdSession);
    sections.Include(snUnknown);
    EXPECT_TRUE(sections.Contains(snTstProdSession));
    EXPECT_FALSE(sections.Contains(snDebug));
    EXPECT_EQ(TSectionNames::All().Count(), 143);
    EXPECT_EQ(TThreadOptions::All().Count(), 49);

    // + is union, * is intersection and - is difference. a and b share only optEmulManualMode, so
    // their union has 3 members.
    TThreadOptions a{optMapGas, optEmulManualMode};
    TThreadOptions b{optEmulManualMode, optDebugRealVars};
    EXPECT_EQ((a + b).Count(), 3);
    EXPECT_EQ(a * b, TThreadOptions{optEmulManualMode});
    EXPECT_EQ(a - b, TThreadOptions{optMapGas});
    // ContainsAll is a subset test. The union contains each operand, but a lacks b's
    // optDebugRealVars.
    EXPECT_TRUE((a + b).ContainsAll(a));
    EXPECT_FALSE(a.ContainsAll(b));
}

TEST(Exceptions, CarryTheirMarkers) {
    // Messages get a "$$$$" marker. A plain message is preceded by two spaces, while the
    // formatting constructor, which fills in arguments as Format does, leaves one.
    EXPECT_STREQ(EProgrammingError("x").what(), "$$$$  x");
    EXPECT_EQ(EProgrammingError("n=%d", {5}).Message(), QStringLiteral("$$$$ n=5"));
    try {
        // ECommandException must be catchable as EProgrammingError. Otherwise it would escape the
        // handler and fail the test.
        throw ECommandException("ReadWrite Command for %s not found", {QStringLiteral("Cfg:Rpm")});
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$ ReadWrite Command for Cfg:Rpm not found"));
    }
    // EDataException uses the same two-space marker as a plain-message EProgrammingError.
    EXPECT_EQ(EDataException("Must be called from main thread").Message(),
              QStringLiteral("$$$$  Must be called from main thread"));
}

TEST(UpdateFile, NamesTheFileAndCopiesWhole) {
    // FullPath keeps the given path whole, and FileName is the text after the last "/", or after a
    // drive prefix such as "C:". The text fields start as "-" and the relation as fvrNone.
    TUpdateFile file(QStringLiteral("/home/user/firmware/abc.sua"));
    EXPECT_EQ(file.FileName, QStringLiteral("abc.sua"));
    EXPECT_EQ(file.FullPath, QStringLiteral("/home/user/firmware/abc.sua"));
    for (const QString* s :
         {&file.Device, &file.ReleaseDate, &file.Firmware, &file.Description, &file.Info}) {
        EXPECT_EQ(*s, QStringLiteral("-"));
    }
    EXPECT_EQ(file.RelationToConnectedDevice, fvrNone);
    EXPECT_EQ(TUpdateFile(QStringLiteral("C:abc.sua")).FileName, QStringLiteral("abc.sua"));

    // Fields set after construction, including the QDateTime and the relation, must survive the
    // copy, not only those the constructor filled in.
    file.MainVerIntegral = 2;
    file.RevVer = 7;
    file.RelDateTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8));
    file.RelationToConnectedDevice = fvrFileNewer;
    TUpdateFile copy(file);
    EXPECT_EQ(copy.FileName, file.FileName);
    EXPECT_EQ(copy.MainVerIntegral, 2);
    EXPECT_EQ(copy.RevVer, 7);
    EXPECT_EQ(copy.RelDateTime, file.RelDateTime);
    EXPECT_EQ(copy.RelationToConnectedDevice, fvrFileNewer);
}

}  // namespace
