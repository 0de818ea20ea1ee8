// labels: core threads
// Auto-clear of trouble codes: indicators that stay lit at least two seconds, their texts, the
// state text, what an older OBD module cannot hold, and the questions about cleared codes.

#include "Lib.Clock.h"
#include "SimObd.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Atomic so the tick source lambda and the test can read and store it without a data race; every
// TManualClock shares this one counter.
std::atomic<std::uint64_t> Now{0};

// Scoped manual time: it sets Now to the start tick, installs a tick source that returns Now and
// removes it again on destruction. Declared before the rig, so the rig is destroyed first and the
// tick source outlives it.
struct TManualClock {
    explicit TManualClock(std::uint64_t Start) {
        Now.store(Start);
        SetTickSource([] { return Now.load(); });
    }
    ~TManualClock() { SetTickSource(nullptr); }
};

// The test lights the indicator with one work step and then polls with the flags gone. It checks
// the hold is inclusive: lit at start + 1000 and start + 2000, dark at start + 2001.
TEST(OBDAutoClear, FlagSeenOnceLightsItsIndicatorForTwoSeconds) {
    namespace R = SimObdReadings;
    // Once well inside the tick range, once with the 32-bit tick wrapping while the indicator is lit.
    for (std::uint64_t start : {std::uint64_t(50000), std::uint64_t(0xFFFFFC00)}) {
        SCOPED_TRACE(start);
        // 0xFFFFFC00 is 1024 ticks below 2^32. So start + 1000 is still below the wrap, while
        // start + 2000 and start + 2001 are past it.
        TManualClock clock(start);
        TObdRig rig;
        TUIStateOBD* ui = rig.Module->UIState();
        // Thread options and the auto-clear type are both set before the first
        // TimerThreadWorkStep, which reads them.
        rig.Manager.ThreadOptions = {optObdRealVarsStd};
        ui->FOBDAutoClearErrorsType->SetIntValue(type_OBD_AUTO_CLR_ERS_ONLY_TABLE);

        rig.Obd.SetReading(R::AutoClrErrsFlags, 0x40);   // cleared
        rig.Obd.SetReading(R::AutoClrErrsFlags2, 0x02);  // clear command on ignition
        // One step with the flags present is enough to light both the cleared indicator and the
        // note, while the warning stays off.
        rig.Module->TimerThreadWorkStep();
        EXPECT_TRUE(ui->FOBDACEinfoCleared->Enabled());
        EXPECT_TRUE(ui->FOBDACEinfoNote->Enabled());
        EXPECT_FALSE(ui->FOBDACEinfoWarning->Enabled());

        // The flags are cleared before the timed steps, so from here on only the hold keeps the
        // indicators on.
        rig.Obd.SetReading(R::AutoClrErrsFlags, 0);
        rig.Obd.SetReading(R::AutoClrErrsFlags2, 0);
        for (std::uint64_t elapsed : {1000u, 2000u}) {
            Now.store(start + elapsed);
            rig.Module->TimerThreadWorkStep();
            EXPECT_TRUE(ui->FOBDACEinfoCleared->Enabled()) << elapsed;
        }
        Now.store(start + 2001);
        rig.Module->TimerThreadWorkStep();
        // The note goes dark at the same tick as the cleared indicator.
        EXPECT_FALSE(ui->FOBDACEinfoCleared->Enabled());
        EXPECT_FALSE(ui->FOBDACEinfoNote->Enabled());
    }
}

TEST(OBDAutoClear, IndicatorTexts) {
    struct TCase {
        const char* Situation;
        std::uint8_t Flags1;
        std::uint8_t Flags2;
        bool Lit;
        const char* Notice;
        const char* Warning;
        const char* Error;
    };
    const char* const none = "-----";
    // Each row gives both flag bytes, whether the three indicators are lit, and their expected
    // texts. The last two rows show that text needs both a lit indicator and a flag: zero flags
    // while lit, or flags while dark, both give "-----".
    const TCase cases[] = {
        {"not known tables", 0x04, 0, true,
         "Detected presence of OBD trouble codes which are not selected for "
         "automatic clearing.",
         none, none},
        {"limited", 0x80, 0, true, "Prevent frequent clearing of pending OBD errors.", none, none},
        {"limited and the limit of saved codes", 0x80, 0x04, true,
         "Number of new trouble codes exceeds maximum limit of codes possible to remember.", none, none},
        {"all four", 0x84, 0x0C, true, "Reached limit of maximum clears of the additional trouble code.",
         none, none},
        {"ignition and read error", 0x18, 0, true, none,
         "[3E] Unable to automatically clear OBD trouble codes. Turn off the engine, turn on only the "
         "ignition and "
         "wait min. 5-10 seconds before restarting the engine.",
         "[3E] Error while reading OBD trouble codes!"},
        {"read and clear errors", 0x30, 0, true, none, none, "[3E] Error while clearing OBD trouble codes!"},
        {"held by the timer after the flags went", 0, 0, true, none, none, none},
        {"flags set, indicators off", 0x9C, 0x0C, false, none, none, none},
    };
    // All rows run on this one rig in order, so each row sets both flag bytes and all three
    // indicators itself.
    TObdRig rig;
    TUIStateOBD* ui = rig.Module->UIState();
    // The protocol code 0x3E shows up as the "[3E]" prefix in the warning and error texts.
    ui->FOBDerrorProtocolCode->SetIntValue(0x3E);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Situation);
        ui->FLocalOBDAceFlagsByte1->SetIntValue(c.Flags1);
        ui->FLocalOBDAceFlagsByte2->SetIntValue(c.Flags2);
        for (TBoolByteVariable* indicator :
             {ui->FOBDACEinfoNotice, ui->FOBDACEinfoWarning, ui->FOBDACEinfoError}) {
            // Enabling alone is not relied on; Refresh(false) follows so that Formatted reflects
            // this row's flags.
            indicator->SetEnabled(c.Lit);
            indicator->Refresh(false);
        }
        EXPECT_EQ(ui->FOBDACEinfoNotice->Formatted(), QString::fromLatin1(c.Notice));
        EXPECT_EQ(ui->FOBDACEinfoWarning->Formatted(), QString::fromLatin1(c.Warning));
        EXPECT_EQ(ui->FOBDACEinfoError->Formatted(), QString::fromLatin1(c.Error));
    }
}

TEST(OBDAutoClear, StateText) {
    TObdRig rig;
    TUIStateOBD* ui = rig.Module->UIState();
    const struct {
        int State;
        const char* Text;
    } cases[] = {{0, "UNKNOWN"},  {1, "IDLE"},     {2, "WAITING"},   {3, "READING"},   {4, "READING"},
                 {5, "CHECKING"}, {8, "CLEARING"}, {9, "VERIFYING"}, {10, "FINISHED"}, {11, "-----"}};
    // The state text is read only after a readings step with main action 4. State 4 reads
    // "READING" like 3, and 11, beyond the listed states, reads "-----".
    rig.Obd.SetReading(SimObdReadings::ActionMain, 4);
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    for (const auto& c : cases) {
        ui->FOBDAutoClearErrorsState->SetIntValue(c.State);
        EXPECT_EQ(ui->FOBDAutoClearErrorsState->Formatted(), QString::fromLatin1(c.Text)) << c.State;
    }
    // Not while OBD is down.
    ui->FOBDAutoClearErrorsState->SetIntValue(3);
    // Main action 15 makes even a valid state such as 3 format as "-----".
    rig.Obd.SetReading(SimObdReadings::ActionMain, 15);
    ASSERT_TRUE(rig.Module->FGetReadingsStd->Execute());
    EXPECT_EQ(ui->FOBDAutoClearErrorsState->Formatted(), QStringLiteral("-----"));
}

TEST(OBDAutoClear, OlderModulesFallBackWithTheirTexts) {
    struct TCase {
        std::uint8_t Version;
        bool Changed;
    };
    // Version 4 is expected to change the setting and report why; version 5 keeps it.
    for (const TCase& c : {TCase{.Version = 4, .Changed = true}, TCase{.Version = 5, .Changed = false}}) {
        SCOPED_TRACE(int(c.Version));
        TObdRig rig(c.Version);
        TUIStateOBD* ui = rig.Module->UIState();
        QString oldValue, newValue, availableFrom;

        ui->FOBDAutoClearErrorsType->SetIntValue(type_OBD_AUTO_CLR_ERS_TABLE);
        TVariable* type = ui->FOBDAutoClearErrorsType;
        // The validator returns whether it changed the value. It fills oldValue, newValue and
        // availableFrom through the references.
        EXPECT_EQ(type->OnValidateValue()(type, oldValue, newValue, availableFrom), c.Changed);
        // Unchanged on version 5 it still reads 2, so type_OBD_AUTO_CLR_ERS_TABLE is 2. On version
        // 4 it falls back to 1, the basic mode.
        EXPECT_EQ(type->IntValue(), c.Changed ? 1 : 2);
        if (c.Changed) {
            EXPECT_EQ(oldValue, QStringLiteral("Auto-Clear - advanced mode"));
            EXPECT_EQ(newValue, QStringLiteral("Auto-Clear - basic mode"));
            // availableFrom is the firmware text for module version 5, the first version that
            // keeps the advanced mode.
            EXPECT_EQ(availableFrom, rig.Logic.ModVerToFirmwareVer(5));
        }
        // The basic mode is there in every version.
        type->SetIntValue(1);
        EXPECT_FALSE(type->OnValidateValue()(type, oldValue, newValue, availableFrom));

        TVariable* ignition = ui->FOBDIgnitionWithoutCodesAutoClear;
        ui->FOBDIgnitionAutoClear->SetEnabled(true);
        ui->FOBDIgnitionWithoutCodesAutoClear->SetEnabled(true);
        // Cleared so the ignition check cannot pass on the text left by the type check.
        oldValue.clear();
        EXPECT_EQ(ignition->OnValidateValue()(ignition, oldValue, newValue, availableFrom), c.Changed);
        // On version 4 the option without codes is switched off, while FOBDIgnitionAutoClear is
        // left as it was.
        EXPECT_EQ(ui->FOBDIgnitionWithoutCodesAutoClear->Enabled(), !c.Changed);
        if (c.Changed) {
            EXPECT_EQ(oldValue, QStringLiteral("Enabled"));
            EXPECT_EQ(newValue, QStringLiteral("Disabled"));
            // The neighbouring option of the byte stays.
            EXPECT_EQ(ui->FOBDConfig_2_EE->IntValue(), 0x02);
        }
    }
}

TEST(OBDAutoClear, SelectedAndSavedCodes) {
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    TUIStateOBD* ui = obd->UIState();
    // The count is of non-zero codes in the user table: slots 3 and 20 give 2.
    EXPECT_EQ(obd->GetACECodesCount(), 0);
    ui->FOBDACEUserTable[3]->SetIntValue(0x0301);
    ui->FOBDACEUserTable[20]->SetIntValue(0x0420);
    EXPECT_EQ(obd->GetACECodesCount(), 2);
    // A counter of an empty slot does not count.
    ui->FOBDACEcntUserTable[4]->SetIntValue(5);
    EXPECT_FALSE(obd->ACEClearedAnySelectedCode());
    // Slot 20 now has both a code and a counter, so it counts as cleared.
    ui->FOBDACEcntUserTable[20]->SetIntValue(1);
    EXPECT_TRUE(obd->ACEClearedAnySelectedCode());

    // The saved table follows the same rule: a code without a counter is not enough, and counter 2
    // makes it cleared.
    ui->FOBDACESaveTable[10]->SetIntValue(0x0133);
    EXPECT_FALSE(obd->ACEClearedAnySavedCode());
    ui->FOBDACEcntSaveTable[10]->SetIntValue(2);
    EXPECT_TRUE(obd->ACEClearedAnySavedCode());

    // Static lookups from a number to its display name; no module state is needed.
    EXPECT_EQ(TModuleOBD::AutoClearTypeName(2), QStringLiteral("Auto-Clear - advanced mode"));
    EXPECT_EQ(TModuleOBD::AutoConnectTypeName(3), QStringLiteral("Auto-Connect - on GAS"));
}

}  // namespace
