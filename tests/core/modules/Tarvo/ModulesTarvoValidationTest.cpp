// labels: core
// The main module's checks and repairs of maps, linear corrections and the model, on the UI state of
// the module as the program builds it: message texts, compaction and repair, and check-only calls
// that leave every raw byte as it was.

#include "Lib.DataState.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Converts a UTF-8 literal to QString so that expected messages compare as QString values.
QString Q(const char* Text) {
    return QString::fromUtf8(Text);
}

using TPoints = std::vector<std::pair<double, double>>;

// Points in order from the first slot; the other slots disabled.
void SetCorr(TLinearCorrs* Corr, const TPoints& Points) {
    // All writes in the loop happen under one TVariable::TSectionLock, held until the loop ends.
    TVariable::TSectionLock lock;
    // The loop walks every slot the correction has, not just the given points, so slots left from
    // the rig's defaults are cleared. Points beyond FCorrPointCount are ignored.
    for (int i = 0; i < Corr->FCorrPointCount; ++i) {
        TCorrectionPoint* p = Corr->GetCorrPoint(i);
        if (i < static_cast<int>(Points.size())) {
            p->FRange->SetDoubleValue(Points[static_cast<std::size_t>(i)].first);
            p->FValue->SetDoubleValue(Points[static_cast<std::size_t>(i)].second);
        } else {
            // ClearCorrPoint leaves a slot that CheckCorrPoint accepts and reports as disabled, as
            // CorrectionPointStates shows.
            TModuleTarvo::ClearCorrPoint(p);
        }
    }
}

// Returns the (range, value) pairs of the slots in slot order, skipping those IsDisabledCorrPoint
// reports. A half-disabled slot is not reported and is therefore included.
TPoints EnabledCorr(TLinearCorrs* Corr) {
    TPoints points;
    for (int i = 0; i < Corr->FCorrPointCount; ++i) {
        TCorrectionPoint* p = Corr->GetCorrPoint(i);
        if (!TModuleTarvo::IsDisabledCorrPoint(p)) {
            points.emplace_back(p->FRange->DoubleValue(), p->FValue->DoubleValue());
        }
    }
    return points;
}

// Writes the given points into the first model points and 65535 into both coordinates of every
// later one. 65535 is the value the model tests expect in unused points after a repair.
void SetModel(const TModelPointArray& Model, const TPoints& Points) {
    TVariable::TSectionLock lock;
    for (std::size_t i = 0; i < Model.size(); ++i) {
        Model[i]->FTb->SetDoubleValue(i < Points.size() ? Points[i].first : 65535);
        Model[i]->FTg->SetDoubleValue(i < Points.size() ? Points[i].second : 65535);
    }
}

// Reads every model point, used or not, so that indices match FModelPoints one to one.
TPoints ModelPoints(const TModelPointArray& Model) {
    TPoints points;
    for (TModelPoint* p : Model) {
        points.emplace_back(p->FTb->DoubleValue(), p->FTg->DoubleValue());
    }
    return points;
}

// Snapshots the raw data of every UI-state variable in list order. Comparing two snapshots with ==
// shows whether a call changed any stored byte.
std::vector<TRawData> RawOf(TUIStateTarvo* S) {
    std::vector<TRawData> raw;
    for (int i = 0; i < S->VariableCount(); ++i) {
        raw.push_back(S->Variables()[static_cast<std::size_t>(i)]->RawData());
    }
    return raw;
}

// Appended after the codes of a correction or model that cannot be repaired point by point.
const QString KRestore = Q("\r\nREQUIRED RESTORATION OF DEFAULT VALUES. ");

// ------------------------------------------------------------------------------------------------
// correction points

TEST(TarvoValidation, CorrectionPointStates) {
    TTarvoModuleRig rig;
    TCorrectionPoint* p = rig.Module->UIState()->FLinearCorrs[ctPsys]->GetCorrPoint(0);
    bool disabled = false;
    // A cleared point is disabled in both range and value, and it passes the check.
    TModuleTarvo::ClearCorrPoint(p);
    EXPECT_TRUE(TModuleTarvo::CheckCorrPoint(p, disabled));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(TModuleTarvo::IsDisabledCorrPoint(p));
    // With only the value set, the point is half disabled. It fails the check, the flag still says
    // disabled, and IsDisabledCorrPoint no longer counts it.
    p->FValue->SetDoubleValue(0);  // range still disabled
    EXPECT_FALSE(TModuleTarvo::CheckCorrPoint(p, disabled));
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(TModuleTarvo::IsDisabledCorrPoint(p));
    // Once both halves hold real numbers, the point passes and is no longer disabled.
    p->FRange->SetDoubleValue(1.0);
    EXPECT_TRUE(TModuleTarvo::CheckCorrPoint(p, disabled));
    EXPECT_FALSE(disabled);
    TCorrTypeDetails details;
    details.RangeMin = 0;
    details.RangeMax = 0.9995;  // 1.0 is within the tolerance of 0.001
    details.ValueMin = -10;
    details.ValueMax = 10;
    EXPECT_TRUE(TModuleTarvo::CheckCorrPointWithDetails(p, disabled, details));
    // Against 0.99, the value 1.0 is 0.01 over the maximum, ten times the tolerance, so the same
    // point fails.
    details.RangeMax = 0.99;
    EXPECT_FALSE(TModuleTarvo::CheckCorrPointWithDetails(p, disabled, details));
}

// ------------------------------------------------------------------------------------------------
// maps

TEST(TarvoValidation, MapWithASkippedPointIsCompacted) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    {
        TVariable::TSectionLock lock;
        // Both session values are zeroed, so validation must restore them. The local pressures
        // checked below are computed with the restored values.
        s->FSessionPcolClassStep->SetDoubleValue(0);
        s->FSessionMinInterestingPcol->SetDoubleValue(0);
        // Seven points with Tb 2..8 and classes 10..16. Point 4 is then given Tb 3.1 and class 0,
        // making it the one point reported as skipped.
        for (int i = 0; i < 7; ++i) {
            s->FMapPetrol[static_cast<std::size_t>(i)]->FTb->SetDoubleValue(2.0 + i);
            s->FMapPetrol[static_cast<std::size_t>(i)]->FPcolClass->SetIntValue(10 + i);
        }
        s->FMapPetrol[4]->FTb->SetDoubleValue(3.1);
        s->FMapPetrol[4]->FPcolClass->SetIntValue(0);
        // Set to 7 for seven points; once the skipped point is removed, both the real and local
        // map are expected to report 6.
        s->FRealLastPetrolMapPointIdx->SetIntValue(7);
    }
    // The counts 6 valid + 73 empty + 1 skipped add up to the map's 80 slots.
    const QString messages = rig.Module->ValidateAndRecalculateMaps();
    EXPECT_EQ(messages, Q("Found illegal values for map in section: [") +
                            SectionNameToText(snTarvoMapPetrol) +
                            Q("]. Valid: 6 Empty: 73 Skipped: 1 points\r\n"));
    // Unset session values take their defaults.
    EXPECT_NEAR(s->FSessionPcolClassStep->DoubleValue(), 0.03, 1e-6);
    EXPECT_NEAR(s->FSessionMinInterestingPcol->DoubleValue(), 0.2, 1e-6);
    // Expected layout after compaction: point 4 is gone and points 5 and 6 shift down one, so Tb 7
    // and 8 keep classes 15 and 16.
    const double tb[] = {2, 3, 4, 5, 7, 8};
    const int cls[] = {10, 11, 12, 13, 15, 16};
    // Each local pressure is class * step + minimum with the restored defaults. For example, class
    // 15 gives 15 * 0.03 + 0.2 = 0.65.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s->FMapPetrol[static_cast<std::size_t>(i)]->FTb->DoubleValue(), tb[i], 0.01);
        EXPECT_EQ(s->FMapPetrol[static_cast<std::size_t>(i)]->FPcolClass->IntValue(), cls[i]);
        // The local copy follows with its pressure.
        EXPECT_NEAR(s->FLocalMapPetrol[static_cast<std::size_t>(i)]->FLocalPcol->DoubleValue(),
                    cls[i] * 0.03 + 0.2, 1e-4);
    }
    // The freed last slot is zeroed in both the map and its local copy.
    EXPECT_EQ(s->FMapPetrol[6]->FTb->DoubleValue(), 0);
    EXPECT_EQ(s->FMapPetrol[6]->FPcolClass->IntValue(), 0);
    EXPECT_EQ(s->FRealLastPetrolMapPointIdx->IntValue(), 6);
    EXPECT_EQ(s->FLocalLastPetrolMapPointIdx->IntValue(), 6);
    EXPECT_EQ(s->FLocalMapPetrol[6]->FTb->DoubleValue(), 0);

    // A clean map gives no text.
    EXPECT_EQ(rig.Module->ValidateAndRecalculateMaps(), QString());
}

TEST(TarvoValidation, RpmMapsAreCheckedAfterTheMainMaps) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    {
        TVariable::TSectionLock lock;
        // Gas map point 0 has Tb 0 but class 3, and point 1 of the petrol RPM map at index 2
        // (section snTarvoMapPetrol4000) has class 0. Each is reported as one skipped point.
        s->FMapGas[0]->FTb->SetDoubleValue(0);
        s->FMapGas[0]->FPcolClass->SetIntValue(3);
        s->FArrayOfPetrolRpmMapPointArray[2][1]->FTb->SetDoubleValue(4);
        s->FArrayOfPetrolRpmMapPointArray[2][1]->FPcolClass->SetIntValue(0);
    }
    // The gas map line comes first, then the RPM map line with its 10 slots (0 + 9 + 1).
    const QString messages = rig.Module->ValidateAndRecalculateMaps();
    EXPECT_EQ(messages, Q("Found illegal values for map in section: [") + SectionNameToText(snTarvoMapGas) +
                            Q("]. Valid: 0 Empty: 79 Skipped: 1 points\r\n") +
                            Q("Found illegal values for map in section: [") +
                            SectionNameToText(snTarvoMapPetrol4000) +
                            Q("]. Valid: 0 Empty: 9 Skipped: 1 points\r\n"));
}

// ------------------------------------------------------------------------------------------------
// linear corrections

TEST(TarvoValidation, LinearCorrectionMessagesAndRepairs) {
    // The codes after the heading take the [a/b/c/d] form. In these cases, one point alone sets
    // the first field, a missing first or last point sets the second or third, and an order break
    // sets the fourth with the point number in brackets.
    const QString heading = Q("Found illegal values for linear correction: [Psys]. ");
    const TPoints off{};
    struct TCase {
        const char* Name;
        TPoints Points;
        QString Messages;
        bool DefaultNeeded;
        TPoints Repaired;  // empty: the standard settings' reset instead
    };
    // In these cases, too few points or an order break set defaultNeeded and add KRestore. Missing
    // ends are filled in and counted as "(+n)" skipped. A complete correction gives no text.
    const TCase cases[] = {
        {"one point", {{1.0, 0}}, heading + Q(" [1/0/0/0]") + KRestore + Q("\r\n\r\n"), true, off},
        {"out of order",
         {{0, 0}, {1.0, 0}, {1.0, 0}},
         heading + Q(" [0/0/1/1(3)]") + KRestore + Q("\r\n\r\n"),
         true,
         off},
        {"missing last",
         {{0, 0}, {1.0, 5}},
         heading +
             Q(" [0/0/1/0]\r\nFound corrupted correction points. Valid: 9 Skipped: 0(+1) points\r\n\r\n"),
         false,
         {{0, 0}, {1.0, 5}, {2.5, 0}}},
        {"missing both ends",
         {{0.5, 1}, {1.0, 5}},
         heading +
             Q(" [0/1/1/0]\r\nFound corrupted correction points. Valid: 8 Skipped: 0(+2) points\r\n\r\n"),
         false,
         {{0, 0}, {0.5, 1}, {1.0, 5}, {2.5, 0}}},
        {"complete", {{0, 0}, {1.0, 3}, {2.5, -2}}, QString(), false, {{0, 0}, {1.0, 3}, {2.5, -2}}},
    };
    // Each case builds its own rig, so one case's repair cannot carry into the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarvoModuleRig rig;
        TUIStateTarvo* s = rig.Module->UIState();
        TLinearCorrs* corr = s->FLinearCorrs[ctPsys];
        SetCorr(corr, c.Points);
        const std::vector<TRawData> before = RawOf(s);

        QString messages;
        // The flag starts as the opposite of the expected result, so the assertion proves the
        // check set it.
        bool defaultNeeded = !c.DefaultNeeded;
        rig.Module->CheckIfLinearCorrIsCorrect(corr, Q("Psys"), messages, defaultNeeded);
        EXPECT_EQ(messages, c.Messages);
        EXPECT_EQ(defaultNeeded, c.DefaultNeeded);
        EXPECT_EQ(RawOf(s), before);  // the check changes nothing

        // The text is expected unchanged on the already-filled string, so this call does not
        // append a second copy of the report.
        rig.Module->ValidateAndRecalculateLinearCorr(corr, Q("Psys"), messages, defaultNeeded, true);
        EXPECT_EQ(messages, c.Messages);
        if (!c.Repaired.empty()) {
            const TPoints repaired = EnabledCorr(corr);
            ASSERT_EQ(repaired.size(), c.Repaired.size());
            for (std::size_t i = 0; i < repaired.size(); ++i) {
                // << i names the failing point.
                EXPECT_NEAR(repaired[i].first, c.Repaired[i].first, 0.006) << i;
                EXPECT_NEAR(repaired[i].second, c.Repaired[i].second, 0.006) << i;
            }
        }
    }
}

TEST(TarvoValidation, SkippedCorrectionPointsMoveUp) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    TLinearCorrs* corr = s->FLinearCorrs[ctPsys];
    // Four points; point 1's range is then set to its disabled value, leaving it half disabled.
    SetCorr(corr, {{0, 0}, {1.0, 2}, {2.0, 4}, {2.5, 6}});
    {
        TVariable::TSectionLock lock;
        corr->GetCorrPoint(1)->FRange->SetDoubleValue(
            corr->GetCorrPoint(1)->FDisabledRange);  // half disabled
    }
    QString messages;
    // The flag starts true so that the assertion shows the repair cleared it.
    bool defaultNeeded = true;
    rig.Module->ValidateAndRecalculateLinearCorr(corr, Q("Psys"), messages, defaultNeeded, true);
    EXPECT_EQ(messages, Q("Found illegal values for linear correction: [Psys].  [0/0/0/0]\r\n"
                          "Found corrupted correction points. Valid: 9 Skipped: 1(+0) points\r\n\r\n"));
    EXPECT_FALSE(defaultNeeded);
    // The half-disabled slot is dropped and later points move up: (2.0, 4) lands in slot 1, slot 3
    // ends disabled, and three enabled points remain.
    const TPoints repaired = EnabledCorr(corr);
    ASSERT_EQ(repaired.size(), 3u);
    EXPECT_NEAR(repaired[1].first, 2.0, 0.006);
    EXPECT_NEAR(repaired[1].second, 4, 0.006);
    EXPECT_TRUE(TModuleTarvo::IsDisabledCorrPoint(corr->GetCorrPoint(3)));
}

TEST(TarvoValidation, PsysIntIsRecalculatedFromTheWorkingPressure) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    TLinearCorrs* corr = s->FLinearCorrs[ctPsysInt];
    // A single point gets the same code and KRestore as the Psys "one point" case. Here the flag
    // still ends false, and 20 points are rebuilt.
    SetCorr(corr, {{1.0, 0}});
    {
        TVariable::TSectionLock lock;
        s->FWorkingPressure->SetDoubleValue(1.0);
    }
    QString messages;
    bool defaultNeeded = true;
    rig.Module->ValidateAndRecalculateLinearCorr(corr, Q("PsysInt"), messages, defaultNeeded, true);
    EXPECT_EQ(messages, Q("Found illegal values for linear correction: [PsysInt].  [1/0/0/0]") + KRestore +
                            Q("\r\n\r\n"));
    EXPECT_FALSE(defaultNeeded);
    // 20 points from 0.2 bar; at 0.2 bar: (100 - 20) * 128 / 100.
    const TPoints repaired = EnabledCorr(corr);
    ASSERT_EQ(repaired.size(), 20u);
    EXPECT_NEAR(repaired[0].first, 0.2, 0.006);
    // (100 - 20) * 128 / 100 = 102.4, within 0.5 of 102.
    EXPECT_NEAR(repaired[0].second, 102, 0.5);
}

// ------------------------------------------------------------------------------------------------
// model

TEST(TarvoValidation, ModelMissingItsLastPointGetsOne) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    // Three rising points with no end point, which gives the missing-last code.
    SetModel(s->FModelPoints, {{0, 1}, {10, 11}, {20, 21}});
    const QString expected =
        Q("Found illegal values for model.  [0/0/1/0]\r\n"
          "Found corrupted model points. Valid: 14 Skipped: 0(+1) points\r\n");
    const std::vector<TRawData> before = RawOf(s);
    bool defaultNeeded = true;
    // Check only: the flag goes from true to false because the missing last point can be added.
    EXPECT_EQ(rig.Module->CheckIfModelIsCorrect(defaultNeeded), expected);
    EXPECT_FALSE(defaultNeeded);
    // Only the copy for checking may have changed.
    const std::vector<TRawData> after = RawOf(s);
    for (int i = 0; i < s->VariableCount(); ++i) {
        // Variables whose names contain "ForChecking" are exempt; every other raw value must be
        // unchanged.
        if (!s->Variables()[static_cast<std::size_t>(i)]->Name().contains(Q("ForChecking"))) {
            EXPECT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)])
                << s->Variables()[static_cast<std::size_t>(i)]->Name().toStdString();
        }
    }

    // The repair adds (25, 26) after (20, 21) and leaves later points at 65535. A second run then
    // returns no text.
    EXPECT_EQ(rig.Module->ValidateAndRecalculateModel(), expected);
    const TPoints model = ModelPoints(s->FModelPoints);
    EXPECT_NEAR(model[3].first, 25, 1e-6);
    EXPECT_NEAR(model[3].second, 26, 1e-6);
    EXPECT_NEAR(model[2].first, 20, 1e-6);
    EXPECT_EQ(model[4].first, 65535);
    EXPECT_EQ(model[14].second, 65535);
    EXPECT_EQ(rig.Module->ValidateAndRecalculateModel(), QString());
}

TEST(TarvoValidation, ModelMissingItsFirstPointStartsAtTheInjectorOffset) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    // Two points starting at Tb 2. The repair prepends a point at Tb 0 with the gas injector
    // offset, shifting the given points to slots 1 and 2, and no missing-last code is reported.
    SetModel(s->FModelPoints, {{2, 3}, {25, 26}});
    EXPECT_EQ(rig.Module->ValidateAndRecalculateModel(),
              Q("Found illegal values for model.  [0/1/0/0]\r\n"
                "Found corrupted model points. Valid: 14 Skipped: 0(+1) points\r\n"));
    const TPoints model = ModelPoints(s->FModelPoints);
    EXPECT_NEAR(model[0].first, 0, 1e-6);
    EXPECT_NEAR(model[0].second, rig.Module->GetGasInjectorOffset(), 1e-3);
    EXPECT_NEAR(model[1].first, 2, 1e-6);
    EXPECT_NEAR(model[2].first, 25, 1e-6);
}

TEST(TarvoValidation, FatalModelErrorsAskForTheStandardModel) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    // Out of order at the third point, and a point in a gap that is skipped.
    SetModel(s->FModelPoints, {{0, 1}, {10, 11}, {9, 10}, {25, 26}});
    bool defaultNeeded = false;
    // With these arguments, the call reports the break and sets the flag but leaves the points
    // alone, so point 2 still holds 9.
    const QString check =
        rig.Module->ValidateAndRecalculateModelPoints(s->FModelPoints, false, defaultNeeded, false);
    EXPECT_EQ(check, Q("Found illegal values for model.  [0/0/0/1(3)]\r\n"));
    EXPECT_TRUE(defaultNeeded);
    EXPECT_NEAR(ModelPoints(s->FModelPoints)[2].first, 9, 1e-6);

    // With the standard settings the note is added and the model section is reset.
    EXPECT_EQ(rig.Module->ValidateAndRecalculateModel(),
              Q("Found illegal values for model.  [0/0/0/1(3)]") + KRestore + Q("\r\n"));
    // The full validation appends KRestore and resets the model section, so point 2 no longer
    // holds 9.
    EXPECT_NE(ModelPoints(s->FModelPoints)[2].first, 9);

    // One enabled point is not enough.
    SetModel(s->FModelPoints, {{0, 1}});
    defaultNeeded = false;
    // With one point, this call gives the first code and sets the flag. Even with the last
    // argument true it adds no KRestore note, which only ValidateAndRecalculateModel added above.
    EXPECT_EQ(rig.Module->ValidateAndRecalculateModelPoints(s->FModelPoints, false, defaultNeeded, true),
              Q("Found illegal values for model.  [1/0/0/0]\r\n"));
    EXPECT_TRUE(defaultNeeded);
}

}  // namespace
