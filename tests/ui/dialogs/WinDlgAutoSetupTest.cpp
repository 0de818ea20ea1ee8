// labels: ui
// The auto-setup dialog's texts and step arithmetic as the controller's readings give them.

#include "Win.DlgAutoSetup.h"

#include <gtest/gtest.h>

namespace {

TEST(DlgAutoSetupTexts, ListedValuesUnrecognizedOnesAndADisconnectedDevice) {
    // Starts true so the next calibration-status call must clear it when the controller is
    // present.
    bool disconnected = true;
    EXPECT_EQ(TDlgAutoSetup::AutoSetupStateText(6, true), "Preparing Auto-Calibration...");
    EXPECT_EQ(TDlgAutoSetup::AutoSetupStateText(25, true), "Unrecognized Auto-Setup state (25)");
    EXPECT_EQ(TDlgAutoSetup::AutoSetupStateText(25, false), "Device disconnected");
    EXPECT_EQ(TDlgAutoSetup::CalibrationStateText(19, true), "Calibration error!");
    EXPECT_EQ(TDlgAutoSetup::CalibrationStateText(20, true), "Unrecognized Auto-Calibration state (20)");
    EXPECT_EQ(TDlgAutoSetup::CalibrationStatusText(6, true, disconnected),
              "Invalid vacuum value or Valvetronic engine (please check proper option).");
    EXPECT_FALSE(disconnected);
    EXPECT_EQ(TDlgAutoSetup::AutoSetupStatusText(3, true, disconnected),
              "Unrecognized Auto-Setup status (3)");
    // Status 0 reads "Waiting..." only while the controller is there.
    EXPECT_EQ(TDlgAutoSetup::AutoSetupStatusText(0, true, disconnected), "Waiting...");
    EXPECT_FALSE(disconnected);
    // With the controller absent the flag is set again and the text ignores the status value.
    EXPECT_EQ(TDlgAutoSetup::CalibrationStatusText(0, false, disconnected), "Device disconnected");
    EXPECT_TRUE(disconnected);
}

// Expect no clamping: 12 of 10 reads 120%, a zero maximum gives 0% rather than dividing, and 2 of
// 3 truncates to 66%.
TEST(DlgAutoSetupTexts, PercentIsNeverClampedAndElapsedMinutesNeverWrap) {
    EXPECT_EQ(TDlgAutoSetup::PercentText(3, 0), "0%");
    EXPECT_EQ(TDlgAutoSetup::PercentText(12, 10), "120%");
    EXPECT_EQ(TDlgAutoSetup::PercentText(2, 3), "66%");
    // 75 min 3 s 999 ms reads 75:03: milliseconds are dropped and minutes do not roll into hours.
    EXPECT_EQ(TDlgAutoSetup::ElapsedText((75 * 60 + 3) * 1000 + 999), "75:03");
    EXPECT_EQ(TDlgAutoSetup::ElapsedText(59'999), "00:59");
}

TEST(DlgAutoSetupTexts, CalibrationStepsCountFromTheSetupsCalibrationPhase) {
    TDlgAutoSetup::TStepReadings r;
    r.AutoSetupMaxStep = 4;
    r.AutoSetupStep = 3;
    r.CalibrationMaxStep = 6;
    r.CalibrationStep = 2;
    // Each row gives the type and setup state and the expected step and maximum, read against the
    // fixed readings above.
    const struct {
        TAutoSetupType Type;
        int SetupState;
        int Step;
        int Max;
    } cases[] = {
        {astAutoSetup, 6, 3, 4},
        {astAutoCalibration, 0, 2, 6},
        {astAutoSetupWithAutoCalibration, 5, 3, 10},
        {astAutoSetupWithAutoCalibration, 6, 5, 10},
        {astAutoSetupWithAutoCalibration, 7, 5, 10},
        {astAutoSetupWithAutoCalibration, 8, 3, 10},
        {astContinueAutoSetup, 0, 0, 1},
        {astNone, 0, 0, 1},
    };
    for (const auto& c : cases) {
        r.AutoSetupState = c.SetupState;
        // Starting at -1 makes an output that StepInfo never writes fail the check.
        int step = -1;
        int max = -1;
        TDlgAutoSetup::StepInfo(c.Type, r, step, max);
        EXPECT_EQ(step, c.Step) << int(c.Type) << " state " << c.SetupState;
        EXPECT_EQ(max, c.Max) << int(c.Type) << " state " << c.SetupState;
    }
}

}  // namespace
