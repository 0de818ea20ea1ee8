// labels: core
// What the OBD module shows of its insides: the dated debug report and the recorder channels.

#include "SimObd.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Written out from the report's line formats for the state DebugReportState sets.
const char* const KGoldenReport = R"(OBD info, date 05.03.2026, time 07:08:09

| lCmdSz: 34 | lCnt: 7 | sRLvar: 0x1F |
| hV1: 1 | hV2: 2 | hV3: 3 | hV4: 4 | hV5: 250 | LEDs1: 17 | LEDs2: 0 |
| SndEr: 5 | Tout: 6 | lastMODE: 0x01 | lastPID: 0x0C |
| actionConnected: UNHANDLED | actPrt: 6 | errCod: 62 |

| KW1: 0x8F | KW2: 0xE9 || v_onBoardTestInfo_OBD[]: 0xAB 0x00 0x05 |
v_designOBDRequirements_OBD: [6] EOBD (Europe OBD)
addressing_OBD: 2 -> [2] Physical
numberOfControllers_OBD: 2

TEMPavailablePIDs_00_OBD_1 [hex]: BE 3F A8 13
TEMPavailablePIDs_00_OBD_2 [hex]: 98 18 80 01
TEMPavailablePIDs_00_OBD_3 [hex]: 00 00 00 00
TEMPaddressOfControllers_ISO_KWP_1 [hex]: 10
TEMPaddressOfControllers_ISO_KWP_2 [hex]: 1A
TEMPaddressOfControllers_ISO_KWP_3 [hex]: 00
config_OBDAddrOfContrKWP [hex]: 10
addressOfController_ISO_KWP [hex]: 33
TEMPidOfControllers_CAN_1 [hex]: FD 00 00 00 --> 7E8
TEMPidOfControllers_CAN_2 [hex]: FD 20 00 00 --> 7E9
TEMPidOfControllers_CAN_3 [hex]: 18 DA F1 22 --> 3197891
config_OBDIdOfContrCAN11 [d / hex]: 2 -> 7E2
idOfController_CAN[hex]: FD 20 00 00 --> 7E9
config_OBDAddrIdOfContrCAN29 [hex]: F1
addressID29bit_CAN [hex]: F2


v_availablePIDs_00_OBD [hex]: BE 1F A8 13 (17)
    v_allowPIDs_00_OBD [hex]: 3E 00 80 01 (7)

                             Pid name -> [P] [A]
------------------------------------------------
              getNumberOfTroubleCodes -> [x] [ ]
                       UNAVAILABLE_02 -> [ ] [ ]
                  getFuelSystemStatus -> [x] [x]
             readCalculatedEngineLoad -> [x] [x]
         readEngineCoolantTemperature -> [x] [x]
           readShortTermFuelTrimBank1 -> [x] [x]
            readLongTermFuelTrimBank1 -> [x] [x]
           readShortTermFuelTrimBank2 -> [ ] [ ]
            readLongTermFuelTrimBank2 -> [ ] [ ]
                     readFuelPressure -> [ ] [ ]
           readIntakeManifoldPressure -> [ ] [ ]
                        readEngineRPM -> [x] [ ]
                     readVehicleSpeed -> [x] [ ]
                    readTimingAdvance -> [x] [ ]
             readIntakeAirTemperature -> [x] [ ]
                       readMafAirFlow -> [x] [ ]
   readAbsoluteThrottleSensorPosition -> [x] [x]
                getSecondaryAirStatus -> [ ] [ ]
             getOxygenSensorLocations -> [x] [ ]
  readOxygenSensorVoltageBank1Sensor1 -> [ ] [ ]
  readOxygenSensorVoltageBank1Sensor2 -> [x] [ ]
  readOxygenSensorVoltageBank1Sensor3 -> [ ] [ ]
  readOxygenSensorVoltageBank1Sensor4 -> [ ] [ ]
  readOxygenSensorVoltageBank2Sensor1 -> [ ] [ ]
  readOxygenSensorVoltageBank2Sensor2 -> [ ] [ ]
  readOxygenSensorVoltageBank2Sensor3 -> [ ] [ ]
  readOxygenSensorVoltageBank2Sensor4 -> [ ] [ ]
             getDesignOBDRequirements -> [x] [ ]
    getAlternateOxygenSensorLocations -> [ ] [ ]
             getAuxilliaryInputStatus -> [ ] [ ]
          readRunTimeSinceEngineStart -> [x] [ ]
                        getCarPIDs_20 -> [x] [x]


v_availablePIDs_20_OBD [hex]: 80 00 00 01 (2)
    v_allowPIDs_20_OBD [hex]: FF 00 00 00 (8)

                             Pid name -> [P] [A]
------------------------------------------------
        readDistanceTraveledWithMILon -> [x] [x]
                 readFuelRailPressure -> [ ] [x]
           readFuelRailPressureDiesel -> [ ] [x]
         readOxygenSensorUEGOVoltage1 -> [ ] [x]
         readOxygenSensorUEGOVoltage2 -> [ ] [x]
         readOxygenSensorUEGOVoltage3 -> [ ] [x]
         readOxygenSensorUEGOVoltage4 -> [ ] [x]
         readOxygenSensorUEGOVoltage5 -> [ ] [x]
         readOxygenSensorUEGOVoltage6 -> [ ] [ ]
         readOxygenSensorUEGOVoltage7 -> [ ] [ ]
         readOxygenSensorUEGOVoltage8 -> [ ] [ ]
                     readCommandedEGR -> [ ] [ ]
                         readEGRerror -> [ ] [ ]
        readCommandedEvaporativePurge -> [ ] [ ]
                   readFuelLevelInput -> [ ] [ ]
     readNrOfWarmUpsSinceCodesCleared -> [ ] [ ]
readDistanceTraveledSinceCodesCleared -> [ ] [ ]
          readEvapSystemVaporPressure -> [ ] [ ]
               readBarometricPressure -> [ ] [ ]
         readOxygenSensorUEGOCurrent1 -> [ ] [ ]
         readOxygenSensorUEGOCurrent2 -> [ ] [ ]
         readOxygenSensorUEGOCurrent3 -> [ ] [ ]
         readOxygenSensorUEGOCurrent4 -> [ ] [ ]
         readOxygenSensorUEGOCurrent5 -> [ ] [ ]
         readOxygenSensorUEGOCurrent6 -> [ ] [ ]
         readOxygenSensorUEGOCurrent7 -> [ ] [ ]
         readOxygenSensorUEGOCurrent8 -> [ ] [ ]
  readCatalystTemperatureBank1Sensor1 -> [ ] [ ]
  readCatalystTemperatureBank2Sensor1 -> [ ] [ ]
  readCatalystTemperatureBank1Sensor2 -> [ ] [ ]
  readCatalystTemperatureBank2Sensor2 -> [ ] [ ]
                        getCarPIDs_40 -> [x] [ ]


v_availablePIDs_40_OBD [hex]: 00 00 00 00 (0)
    v_allowPIDs_40_OBD [hex]: 00 00 00 00 (0)

                             Pid name -> [P] [A]
------------------------------------------------
       getMonitorStatusThisDriveCycle -> [ ] [ ]
             readControlModuleVoltage -> [ ] [ ]
                readAbsoluteLoadValue -> [ ] [ ]
          readCommandEquivalenceRatio -> [ ] [ ]
         readRelativeThrottlePosition -> [ ] [ ]
            readAmbientAirTemperature -> [ ] [ ]
        readAbsoluteThrottlePositionB -> [ ] [ ]
        readAbsoluteThrottlePositionC -> [ ] [ ]
        readAcceleratorPedalPositionD -> [ ] [ ]
        readAcceleratorPedalPositionE -> [ ] [ ]
        readAcceleratorPedalPositionF -> [ ] [ ]
        readCommandedThrottleActuator -> [ ] [ ]
                 readTimeRunWithMilOn -> [ ] [ ]
     readTimeSinceTroubleCodesCleared -> [ ] [ ]
                           UNKNOWN_4F -> [ ] [ ]
                           UNKNOWN_50 -> [ ] [ ]
                         readFuelType -> [ ] [ ]
               readEthanolFuelPercent -> [ ] [ ]
                           UNKNOWN_53 -> [ ] [ ]
                           UNKNOWN_54 -> [ ] [ ]
                           UNKNOWN_55 -> [ ] [ ]
                           UNKNOWN_56 -> [ ] [ ]
                           UNKNOWN_57 -> [ ] [ ]
                           UNKNOWN_58 -> [ ] [ ]
                           UNKNOWN_59 -> [ ] [ ]
                           UNKNOWN_5A -> [ ] [ ]
                           UNKNOWN_5B -> [ ] [ ]
                           UNKNOWN_5C -> [ ] [ ]
                           UNKNOWN_5D -> [ ] [ ]
                           UNKNOWN_5E -> [ ] [ ]
                           UNKNOWN_5F -> [ ] [ ]
                        getCarPIDs_60 -> [ ] [ ]


v_availablePIDs_60_OBD [hex]: 00 00 00 40 (1)
    v_allowPIDs_60_OBD [hex]: 00 00 00 41 (2)

                             Pid name -> [P] [A]
------------------------------------------------
                           UNKNOWN_61 -> [ ] [ ]
                           UNKNOWN_62 -> [ ] [ ]
                           UNKNOWN_63 -> [ ] [ ]
                           UNKNOWN_64 -> [ ] [ ]
                           UNKNOWN_65 -> [ ] [ ]
                           UNKNOWN_66 -> [ ] [ ]
                           UNKNOWN_67 -> [ ] [ ]
                           UNKNOWN_68 -> [ ] [ ]
                           UNKNOWN_69 -> [ ] [ ]
                           UNKNOWN_6A -> [ ] [ ]
                           UNKNOWN_6B -> [ ] [ ]
                           UNKNOWN_6C -> [ ] [ ]
                           UNKNOWN_6D -> [ ] [ ]
                           UNKNOWN_6E -> [ ] [ ]
                           UNKNOWN_6F -> [ ] [ ]
                           UNKNOWN_70 -> [ ] [ ]
                           UNKNOWN_71 -> [ ] [ ]
                           UNKNOWN_72 -> [ ] [ ]
                           UNKNOWN_73 -> [ ] [ ]
                           UNKNOWN_74 -> [ ] [ ]
                           UNKNOWN_75 -> [ ] [ ]
                           UNKNOWN_76 -> [ ] [ ]
                           UNKNOWN_77 -> [ ] [ ]
                           UNKNOWN_78 -> [ ] [ ]
                           UNKNOWN_79 -> [ ] [ ]
                           UNKNOWN_7A -> [x] [x]
                           UNKNOWN_7B -> [ ] [ ]
                           UNKNOWN_7C -> [ ] [ ]
                           UNKNOWN_7D -> [ ] [ ]
                           UNKNOWN_7E -> [ ] [ ]
                           UNKNOWN_7F -> [ ] [ ]
                        getCarPIDs_80 -> [ ] [x]


| lCmdSz: 34 | lCnt: 7 | sRLvar: 0x1F |
LiveCommand_OBD[0]: 34
LiveCommand_OBD[1]: 0x41
LiveCommand_OBD[2]: 0x42
LiveCommand_OBD[3]: 0x43
LiveCommand_OBD[4]: 0x44
LiveCommand_OBD[5]: 0x45
LiveCommand_OBD[6]: 0x46
LiveCommand_OBD[7]: 0x47
LiveCommand_OBD[8]: 0x48
LiveCommand_OBD[9]: 0x49
LiveCommand_OBD[10]: 0x4A
LiveCommand_OBD[11]: 0x4B
LiveCommand_OBD[12]: 0x4C
LiveCommand_OBD[13]: 0x4D
LiveCommand_OBD[14]: 0x4E
LiveCommand_OBD[15]: 0x4F
LiveCommand_OBD[16]: 0x50
LiveCommand_OBD[17]: 0x51
LiveCommand_OBD[18]: 0x52
LiveCommand_OBD[19]: 0x53
LiveCommand_OBD[20]: 0x54
LiveCommand_OBD[21]: 0x55
LiveCommand_OBD[22]: 0x56
LiveCommand_OBD[23]: 0x57
LiveCommand_OBD[24]: 0x58
LiveCommand_OBD[25]: 0x59
LiveCommand_OBD[26]: 0x5A
LiveCommand_OBD[27]: 0x5B
LiveCommand_OBD[28]: 0x5C
LiveCommand_OBD[29]: 0x5D
LiveCommand_OBD[30]: 0x5E
LiveCommand_OBD[31]: 0x5F
LiveCommand_OBD[32]: 0x60
LiveCommand_OBD[33]: 0x61
LiveCommand_OBD[34]: 0x62
)";

// Sets the UI-state values behind the fields of KGoldenReport. Fields left alone print as zeros,
// such as LEDs2 and the third controller address.
void DebugReportState(TUIStateOBD* ui) {
    // Index 1 holds the command length, printed as lCmdSz and as LiveCommand_OBD[0]. The report's
    // entry k comes from table index k+1.
    ui->FOBDLiveCommandTable[1]->SetIntValue(34);
    for (std::size_t n = 1; n <= 34; ++n) {
        // For n = 1..34 this stores 0x41..0x62 at indices 2..35, printed as LiveCommand_OBD[1] to
        // [34].
        ui->FOBDLiveCommandTable[n + 1]->SetIntValue(0x40 + int(n));
    }
    ui->FOBDliveCounter->SetIntValue(7);
    ui->FOBDstateReadLiveVar->SetIntValue(0x1F);
    // help[0] is a placeholder, so help[i] lines up with FOBDhelpVar[i] for i = 1..5, printed as
    // hV1..hV5 = 1, 2, 3, 4, 250.
    const int help[] = {0, 1, 2, 3, 4, 250};
    for (std::size_t i = 1; i <= 5; ++i) {
        ui->FOBDhelpVar[i]->SetIntValue(help[i]);
    }
    // Printed as LEDs1; LEDs2 is not set and prints 0.
    ui->FOBDLiveLEDs[1]->SetIntValue(17);
    ui->FOBDnumberOfSendingErrors->SetIntValue(5);
    ui->FOBDnumberOfTransmissionTimeout->SetIntValue(6);
    ui->FOBDnrOfLastSentMODE->SetIntValue(1);
    ui->FOBDnrOfLastSentPID->SetIntValue(0x0C);
    // This value prints as UNHANDLED in the actionConnected field.
    ui->FOBDactionConnected->SetIntValue(7);
    ui->FOBDactualProtocol->SetIntValue(6);
    ui->FOBDerrorProtocolCode->SetIntValue(62);
    ui->FOBDkw1->SetIntValue(0x8F);
    ui->FOBDkw2->SetIntValue(0xE9);
    // Indices 1 and 3 print as the first and third bytes, 0xAB 0x00 0x05, so this table is
    // one-based and index 2 stays 0.
    ui->FOBDonBoardTestInfo[1]->SetIntValue(0xAB);
    ui->FOBDonBoardTestInfo[3]->SetIntValue(0x05);
    ui->FOBDDesignRequirements->SetIntValue(6);
    ui->FOBDaddressing->SetIntValue(2);
    ui->FOBDnumberOfControllers->SetIntValue(2);
    // The PID bytes of three controllers, printed as TEMPavailablePIDs_00_OBD_1..3. The third row
    // stays zero.
    const int controllerPids[3][4] = {{0xBE, 0x3F, 0xA8, 0x13}, {0x98, 0x18, 0x80, 0x01}, {0, 0, 0, 0}};
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t b = 0; b < 4; ++b) {
            ui->FOBDTEMPavailablePIDs_00[c][b]->SetIntValue(controllerPids[c][b]);
        }
    }
    ui->FOBDTEMPaddressOfControllers_ISO_KWP[0]->SetIntValue(0x10);
    ui->FOBDTEMPaddressOfControllers_ISO_KWP[1]->SetIntValue(0x1A);
    ui->FOBDAddrOfContrKWP->SetIntValue(0x10);
    ui->FOBDaddressOfController_ISO_KWP->SetIntValue(0x33);
    // Four raw bytes per identifier. The report prints the bytes and then a value after "-->".
    ui->FOBDTEMPidOfControllers_CAN[0]->SetRawData({0xFD, 0x00, 0x00, 0x00}, true);
    ui->FOBDTEMPidOfControllers_CAN[1]->SetRawData({0xFD, 0x20, 0x00, 0x00}, true);
    ui->FOBDTEMPidOfControllers_CAN[2]->SetRawData({0x18, 0xDA, 0xF1, 0x22}, true);
    ui->FOBDIdOfContrCAN11->SetIntValue(2);
    ui->FOBDidOfController_CAN->SetRawData({0xFD, 0x20, 0x00, 0x00}, true);
    ui->FOBDAddrIdOfContrCAN29->SetIntValue(0xF1);
    ui->FOBDaddressID29bit_CAN->SetIntValue(0xF2);
    // Sixteen bytes each, printed as four blocks of four. A block's bracketed count is its number
    // of set bits, so BE 1F A8 13 gives 6+5+3+3 = 17. Byte 15 = 0x40 marks PID 0x7A, which is byte
    // (0x7A-1)/8 = 15 under mask 0x80 >> 1.
    const int pids[16] = {0xBE, 0x1F, 0xA8, 0x13, 0x80, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x40};
    // Allow byte 15 = 0x41 adds mask 0x01, PID 0x80, shown as getCarPIDs_80 -> [ ] [x]. Byte 4 =
    // 0xFF allows PIDs 0x21..0x28, the eight [A] marks of the second block.
    const int allows[16] = {0x3E, 0x00, 0x80, 0x01, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41};
    for (std::size_t i = 0; i < 16; ++i) {
        ui->FOBDPIDs[i]->SetIntValue(pids[i]);
        ui->FOBDAllows[i]->SetIntValue(allows[i]);
    }
}

// Builds the full report for a fixed moment and state and compares it line by line with
// KGoldenReport.
TEST(OBDDebugReport, GoldenReportForAFixedState) {
    TObdRig rig;
    DebugReportState(rig.Module->UIState());
    // A fixed moment keeps the header line identical from run to run.
    const QDateTime when(QDate(2026, 3, 5), QTime(7, 8, 9));
    rig.Module->PrepareFullDebugInfo(when);
    // Splitting on '\n' leaves one empty string after the final line break, hence the size - 1
    // below.
    const QStringList expected = QString::fromLatin1(KGoldenReport).split(QLatin1Char('\n'));
    // The raw string ends with a line break.
    const QStringList& report = rig.Module->OBDInfoStringList();
    ASSERT_EQ(report.size(), expected.size() - 1);
    // Comparing each line on its own gives the line number of every mismatch instead of one large
    // diff.
    for (qsizetype i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i], expected[i]) << "line " << i + 1;
    }
    // Every report starts afresh.
    rig.Module->PrepareFullDebugInfo(when);
    EXPECT_EQ(rig.Module->OBDInfoStringList().size(), report.size());
}

// Checks one 32-PID block on its own: PID numbering from the first argument, the [P] and [A]
// columns, and the alignment of the arrow.
TEST(OBDDebugReport, PidTableOfOneRange) {
    TObdRig rig;
    QStringList table;
    const std::uint8_t pids[4] = {0xBE, 0, 0, 0x01};
    const std::uint8_t allows[4] = {0x02, 0, 0, 0x01};
    // Starts at PID 1 and covers 32 PIDs, reading four bytes of each bitmap and appending the
    // lines to table.
    rig.Module->DecodePIDsAndAllows(1, 32, pids, allows, table);
    // Three lines come before the rows, so PID n is at index n + 2.
    ASSERT_EQ(table.size(), 3 + 32);
    // PID 01: 0xBE has 0x80 set, but allow byte 0x02 does not.
    EXPECT_EQ(table[3], QStringLiteral("              getNumberOfTroubleCodes -> [x] [ ]"));
    // PID 07 is mask 0x02, set in both 0xBE and 0x02.
    EXPECT_EQ(table[9], QStringLiteral("            readLongTermFuelTrimBank1 -> [x] [x]"));
    // PID 0x20 is mask 0x01 of the last byte, set in both bitmaps.
    EXPECT_EQ(table[34], QStringLiteral("                        getCarPIDs_20 -> [x] [x]"));
    for (qsizetype i = 3; i < table.size(); ++i) {
        // Names are right-aligned, so " -> " starts at column 37. That is the length of the
        // longest name in the report, readDistanceTraveledSinceCodesCleared.
        EXPECT_EQ(table[i].indexOf(QStringLiteral(" -> ")), 37) << table[i].toStdString();
    }
}

// One expected recorder channel: the ending of its variable's name, its top category and category,
// its range, its display template, whether only debug mode shows it, and whether the UI state
// rather than the device state owns its variable.
struct TChannel {
    const char* Name;
    const char* Top;
    const char* Category;
    double Min;
    double Max;
    const char* Template;
    bool DebugOnly;
    bool UIState;
};

// In the order the module adds them.
const TChannel KChannels[] = {
    {"OBDFuelPressureDiesel", "OBD", "OBD", 0, 250, "PROGRESS3", false, false},
    {"OBDFuelPressure", "OBD", "OBD", 0, 8, "PROGRESS3", false, false},
    {"OBDFuelSystemStatusB1", "OBD", "OBD", 0, 31, "", false, false},
    {"OBDFuelSystemStatusB2", "OBD", "OBD", 0, 31, "", false, false},
    {"OBDMAP", "OBD", "OBD", 0, 3.5, "", false, false},
    {"OBDMAF", "OBD", "OBD", 0, 655.35, "", false, false},
    {"OBDLoad", "OBD", "OBD", 0, 100, "", false, false},
    {"OBDRPM", "OBD", "OBD", 0, 10000, "PROGRESS3", false, false},
    {"OBDSpeed", "OBD", "OBD", 0, 255, "PROGRESS3", false, false},
    {"OBDCoolantTemp", "OBD", "OBD", -20, 140, "INDICATOR2", false, false},
    {"OBDTimingAdvance", "OBD", "OBD", -64, 63.5, "", false, false},
    {"OBDIntakeAirTemp", "OBD", "OBD", -20, 70, "", false, false},
    {"OBDAbslThrottlePos", "OBD", "OBD", 0, 100, "", false, false},
    {"OBDEthanolFuelPerc", "OBD", "OBD", 0, 100, "", false, false},
    {"OBDFuelLevelInput", "OBD", "OBD", 0, 100, "", false, false},
    {"OBDStFtB1", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, false},
    {"OBDLtFtB1", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, false},
    {"LocalOBDRtFtB1", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, true},
    {"OBDStFtB2", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, false},
    {"OBDLtFtB2", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, false},
    {"LocalOBDRtFtB2", "OBD", "Corrections", -100, 99.22, "INDICATOR1", false, true},
    {"OBDLambda1B1", "OBD", "Oxygen sensors", 0, 1.28, "", false, false},
    {"OBDLambda2B1", "OBD", "Oxygen sensors", 0, 1.28, "", false, false},
    {"OBDLambda1B2", "OBD", "Oxygen sensors", 0, 1.28, "", false, false},
    {"OBDLambda2B2", "OBD", "Oxygen sensors", 0, 1.28, "", false, false},
    {"OBDLambdaUEGOCurrent1Ratio", "OBD", "Oxygen sensors", 0, 2, "", false, false},
    {"OBDLambdaUEGOCurrent1", "OBD", "Oxygen sensors", -128, 128, "", false, false},
    {"OBDLambdaUEGOCurrent5Ratio", "OBD", "Oxygen sensors", 0, 2, "", false, false},
    {"OBDLambdaUEGOCurrent5", "OBD", "Oxygen sensors", -128, 128, "", false, false},
    {"OBDLambdaUEGOVoltage1Ratio", "OBD", "Oxygen sensors", 0, 2, "", false, false},
    {"OBDLambdaUEGOVoltage1", "OBD", "Oxygen sensors", -128, 128, "", false, false},
    {"OBDLambdaUEGOVoltage5Ratio", "OBD", "Oxygen sensors", 0, 2, "", false, false},
    {"OBDLambdaUEGOVoltage5", "OBD", "Oxygen sensors", -128, 128, "", false, false},
    {"FoundCodes", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"NumOfCodesChanged", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"OK", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"Ignition", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"Limited", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"NoTables", "OBD", "Auto-Clear", 0, 2, "", false, true},
    {"InProgress", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"NoCodes", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"ReadErr", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"ClearErr", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"IgnNoCodesClear", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"SaveCodesLimit", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"SaveCodesCntLimit", "OBD", "Auto-Clear", 0, 2, "", true, true},
    {"LocalOBDAceFlagsByte1", "OBD", "Auto-Clear", 0, 255, "", true, true},
    {"LocalOBDAceFlagsByte2", "OBD", "Auto-Clear", 0, 255, "", true, true},
    {"OBDactionMain", "*DebugOBD", "*DebugOBD", 0, 35, "", true, false},
    {"OBDactionDetect", "*DebugOBD", "*DebugOBD", 0, 15, "", true, false},
    {"OBDactionConnecting", "*DebugOBD", "*DebugOBD", 0, 15, "", true, false},
    {"OBDactionConnected", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDstateClearErrors", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDstateReadTroubleCodes", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDstateReadPendingTroubleCodes", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDstateReadFreezeFrame", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDnumberOfTroubleCodes", "*DebugOBD", "*DebugOBD", 0, 10, "", true, false},
    {"OBDDistanceTraveledWithMILon", "*DebugOBD", "*DebugOBD", 0, 65535, "", true, false},
    {"OBDdelayConnectCounter", "*DebugOBD", "*DebugOBD", 0, 40, "", true, false},
    {"OBDactualProtocol", "*DebugOBD", "*DebugOBD", 0, 15, "", true, false},
    {"OBDnrOfInitErrors", "*DebugOBD", "*DebugOBD", 0, 5, "", true, false},
    {"OBDnrOfSendControlFrameErrors", "*DebugOBD", "*DebugOBD", 0, 5, "", true, false},
    {"OBDnrOfRecvControlFrameErrors", "*DebugOBD", "*DebugOBD", 0, 5, "", true, false},
    {"OBDerrorProtocolCode", "*DebugOBD", "*DebugOBD", 0, 255, "", true, false},
    {"OBDUegoType", "*DebugOBD", "*DebugOBD", 0, 2, "", true, true},
    {"OBDPIDs01to08", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs09to10", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs11to18", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs19to20", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs21to28", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs29to30", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs31to38", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs39to40", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs41to48", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs49to50", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs51to58", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs59to60", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs61to68", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs69to70", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs71to78", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDPIDs79to80", "*DebugOBD", "dbgPIDs", 0, 255, "", true, false},
    {"OBDAllows01to08", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows09to10", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows11to18", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows19to20", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows21to28", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows29to30", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows31to38", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows39to40", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows41to48", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows49to50", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows51to58", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows59to60", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows61to68", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows69to70", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows71to78", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDAllows79to80", "*DebugOBD", "dbgAllows", 0, 255, "", true, false},
    {"OBDReadingsBits", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"IsODBdelayedClearCodes", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"IsOBDhighPressIgnored", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"IsOBDhighPressNotCleared", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"IsOBDhighPressNotCalcedYet", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"IsOBDhybridActive", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"IsOBDTengOvertemperatureSygnalized", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"OBDBitsInfoToSoft", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags1", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags2", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags3", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags4", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags5", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBDFlags6", "*DebugOBD", "dbgFlags (OBD)", 0, 255, "", true, false},
    {"OBD_flg_isTroubleCodes", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"OBD_flg_isCheckEngine", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"OBD_flg_isFreezeFrame", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
    {"OBD_flg_isSynchroSlave", "*DebugOBD", "dbgFlags (OBD)", 0, 2, "", true, false},
};

// Adds the module's recorder variables with debug off and on, and checks each entry against the
// KChannels row in the same position, including which entries are hidden.
TEST(OBDRecorderChannels, ListWithItsDebugChannels) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // A fresh rig and list for each pass.
        TObdRig rig;
        rig.Module->SetDebug(debug);
        TVariableRecList list;
        rig.Module->AddRecorderVariables(&list);
        // Read once after adding, and checked at the end for the dbgFlags (OBD) category.
        const QStringList categories = list.GetAndClearWatchList();
        // Matches the top category of the last 67 rows.
        EXPECT_EQ(list.TopCategory(), QStringLiteral("*DebugOBD"));
        // 15 OBD, 6 corrections, 12 oxygen-sensor, 15 auto-clear and 67 debug rows make 115. Row i
        // must match KChannels[i], so adding the channels in a different order fails the loop.
        ASSERT_EQ(list.Count(), int(std::size(KChannels)));
        int hidden = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TChannel& c = KChannels[i];
            const TVariableRec* rec = list.Items(i);
            SCOPED_TRACE(c.Name);
            ASSERT_TRUE(rec->Source);
            // Only the end of the full variable name is compared.
            EXPECT_TRUE(rec->Source->Name().endsWith(QString::fromLatin1(c.Name)))
                << rec->Source->Name().toStdString();
            // The device state's variable, except for values only the UI state holds.
            TBaseDevState* state = c.UIState ? static_cast<TBaseDevState*>(rig.Module->UIState())
                                             : static_cast<TBaseDevState*>(rig.Module->DevState());
            // Looking the name up in the owning state must return this exact variable, which ties
            // the channel to the right state.
            EXPECT_EQ(state->GetVariableByName(rec->Source->Name()), rec->Source);
            EXPECT_EQ(rec->TopCategory, QString::fromLatin1(c.Top));
            EXPECT_EQ(rec->Category, QString::fromLatin1(c.Category));
            // Ranges follow the decoding: trims span -100 to 99.22 (99.21875 rounded), timing
            // spans 0/2-64 to 255/2-64 = 63.5, and MAF reaches 65535/100 = 655.35.
            EXPECT_DOUBLE_EQ(rec->RangeMin, c.Min);
            EXPECT_DOUBLE_EQ(rec->RangeMax, c.Max);
            EXPECT_EQ(rec->Template, QString::fromLatin1(c.Template));
            // Every channel is recorded and none is permanent, in both passes.
            EXPECT_TRUE(rec->Recorded);
            EXPECT_FALSE(rec->Permanent);
            // Visibility is the only checked field that depends on debug mode.
            EXPECT_EQ(rec->Visible, debug || !c.DebugOnly);
            hidden += !rec->Visible;
        }
        // Off: the nine debug auto-clear channels and the 67 under "*DebugOBD" are there but hidden.
        EXPECT_EQ(hidden, debug ? 0 : 9 + 67);
        EXPECT_TRUE(categories.contains(QStringLiteral("dbgFlags (OBD)")));
    }
}

}  // namespace
