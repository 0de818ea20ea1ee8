// labels: core
// OSA adaptation: the learned cells limited to the maximal correction after a settings write, the
// invalid tables cleared, the standard ranges, the type validator and the three questions.

#include "SimObd.h"

#include <gtest/gtest.h>

namespace {

using TRequest = std::pair<std::uint8_t, TSimBytes>;

// Checks the OSA adaptation of the OBD module against a simulated controller. A settings write
// clips learned cells to the maximal correction, and a flag marks which tables were cleared.
// Ranges can be reset to their standard values, a validator checks the adaptation type, and the
// module answers three questions about that type. Each test builds a TObdRig and calls
// TakeRequests to drain its setup writes first. After that, the requests it returns are only those
// made by the step under test, usually Manager.RunAfterAutoSave.
constexpr std::uint8_t KOsaTablesWrite = 171;
constexpr std::uint8_t KOsaRangesWrite = 173;
constexpr std::uint8_t KAction = 161;
constexpr std::uint8_t KClearOsaTables = 19;

// Goes through int8 so a negative cell becomes its two's-complement byte, as the table bytes hold
// it: Signed(-15) gives 241.
std::uint8_t Signed(int Value) {
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(Value));
}

TEST(OBDOsa, CellsBeyondTheMaximalCorrectionAreLimitedAndTheBankWrittenOnce) {
    TObdRig rig;
    TUIStateOBD* ui = rig.Module->UIState();
    // The expected clipped values below assume this default limit of 15.
    ASSERT_EQ(ui->FOBDAdaptMaxCorr_EE->IntValue(), 15);
    // Bank 1: two cells beyond 15, two exactly on the limit; bank 2 inside.
    ui->FOBDAdaptTableB1[0][0]->SetIntValue(20);
    ui->FOBDAdaptTableB1[1][3]->SetIntValue(-16);
    ui->FOBDAdaptTableB1[2][2]->SetIntValue(15);
    ui->FOBDAdaptTableB1[4][4]->SetIntValue(-15);
    ui->FOBDAdaptTableB2[3][1]->SetIntValue(-14);
    // This flag is what asks for the clipping pass; the end of the test shows that without it an
    // autosave leaves cells alone.
    ui->FLocalInvalidOsaMaxCorr->SetEnabled(true);
    // Drains the requests made by the setters above, so the next take holds only what the autosave
    // sent.
    rig.TakeRequests();

    rig.Manager.RunAfterAutoSave();

    // Each cell is clamped to ±15: 20 becomes 15 and -16 becomes -15, cells exactly on ±15 stay,
    // and bank 2's -14 is inside.
    EXPECT_EQ(ui->FOBDAdaptTableB1[0][0]->IntValue(), 15);
    EXPECT_EQ(ui->FOBDAdaptTableB1[1][3]->IntValue(), -15);
    EXPECT_EQ(ui->FOBDAdaptTableB1[2][2]->IntValue(), 15);
    EXPECT_EQ(ui->FOBDAdaptTableB1[4][4]->IntValue(), -15);
    EXPECT_EQ(ui->FOBDAdaptTableB2[3][1]->IntValue(), -14);
    // Bank byte 0, then the cells row by row with the Tb index outer.
    TSimBytes bank1(26, 0);
    // A cell's offset is 1 + row*5 + column: [1][3] gives 1+8, [2][2] gives 1+12 and [4][4] gives
    // 1+24. That is 26 bytes: the bank byte and 25 cells.
    bank1[1 + 0] = 15;
    bank1[1 + 8] = Signed(-15);
    bank1[1 + 12] = 15;
    bank1[1 + 24] = Signed(-15);
    // One request only, since no bank 2 cell was beyond the limit. The whole bank 1 is sent, with
    // its untouched cells as zeros.
    EXPECT_EQ(rig.TakeRequests(), (std::vector<TRequest>{{KOsaTablesWrite, bank1}}));
    // The simulated controller keeps the 25 cells without the bank byte.
    EXPECT_EQ(rig.Obd.OsaBank(0), TSimBytes(bank1.begin() + 1, bank1.end()));
    EXPECT_FALSE(ui->FLocalInvalidOsaMaxCorr->Enabled());

    // Nothing asked any more: nothing happens.
    ui->FOBDAdaptTableB2[0][0]->SetIntValue(40);
    rig.Manager.RunAfterAutoSave();
    EXPECT_TRUE(rig.TakeRequests().empty());
    EXPECT_EQ(ui->FOBDAdaptTableB2[0][0]->IntValue(), 40);
}

TEST(OBDOsa, LimitFollowsTheSettingAndCellsWithinWriteNothing) {
    TObdRig rig;
    TUIStateOBD* ui = rig.Module->UIState();
    // Cells set exactly to the new limit of ±10 count as inside it.
    ui->FOBDAdaptMaxCorr_EE->SetIntValue(10);
    ui->FOBDAdaptTableB1[2][0]->SetIntValue(10);
    ui->FOBDAdaptTableB2[2][0]->SetIntValue(-10);
    ui->FLocalInvalidOsaMaxCorr->SetEnabled(true);
    rig.TakeRequests();
    rig.Manager.RunAfterAutoSave();
    // Nothing was beyond the limit, so nothing is written, yet the flag is still consumed.
    EXPECT_TRUE(rig.TakeRequests().empty());
    EXPECT_FALSE(ui->FLocalInvalidOsaMaxCorr->Enabled());

    // Only bank 2 beyond the new limit: only bank 2 written.
    ui->FOBDAdaptMaxCorr_EE->SetIntValue(5);
    // Bank 1 is brought onto the new limit of 5, while bank 2 still holds -10.
    ui->FOBDAdaptTableB1[2][0]->SetIntValue(5);
    ui->FLocalInvalidOsaMaxCorr->SetEnabled(true);
    rig.Manager.RunAfterAutoSave();
    const auto requests = rig.TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, KOsaTablesWrite);
    // The bank byte 1 selects bank 2, and cell [2][0] sits at 1 + 2*5 + 0: -10 clamped to -5.
    EXPECT_EQ(requests[0].second[0], 1);
    EXPECT_EQ(requests[0].second[1 + 10], Signed(-5));
    EXPECT_EQ(ui->FOBDAdaptTableB2[2][0]->IntValue(), -5);
}

TEST(OBDOsa, InvalidTablesAreClearedFirstAndBothFlagsEndEvenWhenTheControllerRefuses) {
    // Runs once with a controller that accepts and once with one that refuses, each on a fresh
    // rig.
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        TObdRig rig;
        TUIStateOBD* ui = rig.Module->UIState();
        if (refused) {
            // Both the clear action and the tables write answer status 0x00, which the module
            // counts as a refusal.
            rig.Obd.SetActionResult(KClearOsaTables, 0x00);
            rig.Link.Sim.SetHandler(KOsaTablesWrite,
                                    [](const TSimRequest&) { return TSimReply::Status(0x00); });
        }
        ui->FOBDAdaptTableB2[4][0]->SetIntValue(30);
        ui->FLocalInvalidOsaTable->SetEnabled(true);
        ui->FLocalInvalidOsaMaxCorr->SetEnabled(true);
        rig.TakeRequests();

        rig.Manager.RunAfterAutoSave();

        const auto requests = rig.TakeRequests();
        ASSERT_EQ(requests.size(), 2u);
        // The clear action goes out before the tables write.
        EXPECT_EQ(requests[0], (TRequest{KAction, {KClearOsaTables}}));
        EXPECT_EQ(requests[1].first, KOsaTablesWrite);
        EXPECT_EQ(requests[1].second[0], 1);
        // Cell [4][0] of bank 2 sits at offset 1 + 20, and its 30 is clamped to the default limit
        // of 15.
        EXPECT_EQ(requests[1].second[1 + 20], 15);
        EXPECT_FALSE(ui->FLocalInvalidOsaTable->Enabled());
        EXPECT_FALSE(ui->FLocalInvalidOsaMaxCorr->Enabled());
        // A refusal is recorded in SessionErrors, but both flags end cleared either way.
        EXPECT_EQ(refused, !rig.Manager.SessionErrors.isEmpty());

        // Consumed: a second autosave sends nothing.
        rig.Manager.RunAfterAutoSave();
        EXPECT_TRUE(rig.TakeRequests().empty());
    }
}

TEST(OBDOsa, StandardRangesGiveTheirFrame) {
    struct TCase {
        const char* Name;
        TSectionNames Sections;
        bool Standardised;
    };
    // An empty section list stands for all sections; a list without the ranges section leaves them
    // as they were.
    const TCase cases[] = {{"all sections", {}, true},
                           {"the ranges", {snObdAdaptRanges}, true},
                           {"other sections", {snObdConfig, snObdAdaptValues}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TObdRig rig;
        TUIStateOBD* ui = rig.Module->UIState();
        rig.Module->SetStandardSettings(c.Sections);
        rig.TakeRequests();
        // Write sends whatever the ranges hold in the UI: the standard frame once standardised,
        // zeros otherwise.
        ASSERT_TRUE(rig.Module->FReadWriteOsaRanges->Write());
        // RPM in steps of 25 r/min (2000 .. 6000), then Tb in steps of 0.1 ms (2, 6, 10, 14, 20).
        const TSimBytes standard{80, 120, 160, 200, 240, 20, 60, 100, 140, 200};
        EXPECT_EQ(rig.TakeRequests(),
                  (std::vector<TRequest>{{KOsaRangesWrite, c.Standardised ? standard : TSimBytes(10, 0)}}));
        if (c.Standardised) {
            // The UI reads back in physical units: 200 * 0.1 ms = 20 and 80 * 25 r/min = 2000.
            EXPECT_DOUBLE_EQ(ui->FOBDAdaptRangeTb[4]->DoubleValue(), 20);
            EXPECT_DOUBLE_EQ(ui->FOBDAdaptRangeRpm[0]->DoubleValue(), 2000);
        }
    }
}

TEST(OBDOsa, TypeValidatorKeepsTypesTheControllerCannotUse) {
    struct TCase {
        std::uint8_t Version;
        bool DirectInjection;
        int Value;
        bool Changed;
        int NewType;
        const char* Old;
        const char* New;
        bool AvailableFrom;
    };
    // Type 4 is turned into 3 on version 3. On direct injection, types 1 and 2 are turned into 4
    // from version 4, or into 3 on version 3. Types 0 and 3 always stay.
    const TCase cases[] = {
        {3, false, 4, true, 3, "RTFT control", "STFT control", true},
        {4, false, 4, false, 4, "", "", false},
        {3, true, 4, true, 3, "RTFT control", "STFT control", true},
        {4, true, 1, true, 4, "based on RPM and Tb", "RTFT control", false},
        {7, true, 2, true, 4, "based on RPM", "RTFT control", false},
        {3, true, 1, true, 3, "based on RPM and Tb", "STFT control", false},
        {3, false, 1, false, 1, "", "", false},
        {7, false, 2, false, 2, "", "", false},
        {3, true, 3, false, 3, "", "", false},
        {3, true, 0, false, 0, "", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << int(c.Version) << " DI " << c.DirectInjection << " type " << c.Value);
        TObdRig rig(c.Version);
        rig.Manager.DirectInjection = c.DirectInjection;
        TVariable* type = rig.Module->UIState()->FOBDAdaptType;
        type->SetIntValue(c.Value);
        // Starting as "kept" shows that a changing validator always writes availableFrom, even
        // when it writes it empty.
        QString oldValue, newValue, availableFrom = QStringLiteral("kept");
        // Fails if the type variable has no validator installed.
        ASSERT_TRUE(type->OnValidateValue());
        EXPECT_EQ(type->OnValidateValue()(type, oldValue, newValue, availableFrom), c.Changed);
        EXPECT_EQ(type->IntValue(), c.NewType);
        EXPECT_EQ(oldValue, QString::fromLatin1(c.Old));
        EXPECT_EQ(newValue, QString::fromLatin1(c.New));
        if (c.Changed) {
            // Only the rows that drop RTFT on version 3 name the firmware matching module version
            // 4; the others clear it.
            EXPECT_EQ(availableFrom, c.AvailableFrom ? rig.Logic.ModVerToFirmwareVer(4) : QString());
        }
    }
}

TEST(OBDOsa, QuestionsAboutTheOsaType) {
    struct TCase {
        bool On;
        int Type;
        int MinTeng;
        bool Stft;
        bool Rtft;
        bool MinTengActive;
    };
    const TCase cases[] = {
        {true, 3, 255, true, false, false},  {true, 4, 40, false, true, true},
        {true, 1, 0, false, false, true},    {false, 3, 40, false, false, false},
        {false, 4, 40, false, false, false},
    };
    // A single rig serves all rows; each row sets all three inputs, so the rows may come in any
    // order.
    TObdRig rig;
    TModuleOBD* obd = rig.Module;
    TUIStateOBD* ui = obd->UIState();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.On << " " << c.Type << " " << c.MinTeng);
        ui->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(c.On);
        ui->FOBDAdaptType->SetIntValue(c.Type);
        ui->FOBDAdaptMinTeng->SetIntValue(c.MinTeng);
        EXPECT_EQ(obd->IsOsaControlStft(), c.Stft);
        EXPECT_EQ(obd->IsOsaControlRtft(), c.Rtft);
        EXPECT_EQ(obd->IsOsaMinTengActive(), c.MinTengActive);
    }
    // The name lookup gives "Unknown" for the unknown type and an empty string for a value past
    // the known types.
    EXPECT_EQ(TModuleOBD::AdaptTypeName(adaptType_OBD_Unknown), QStringLiteral("Unknown"));
    EXPECT_EQ(TModuleOBD::AdaptTypeName(5), QString());
}

}  // namespace
