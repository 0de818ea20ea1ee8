// labels: core
// The model template over the main module's UI state: template points and the merged local model
// from fixture maps (golden values from template_reference.py beside this test, an independent
// implementation of the written algorithm), the validation's veto,
// the trend rules, and bytes beyond the arrays.

#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.ModelTemplate.h"
#include "Modules.Tarvo.Module.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using TPoints = std::vector<std::pair<int, double>>;  // (class, Tb)

// Returns the local pressure the fixtures give a class: 0.25 plus 0.0625 per class, so class 3
// gives 0.4375 and class 10 gives 0.875.
double Pcol(int Class) {
    return 0.25 + 0.0625 * Class;
}

// Fills the first Points.size() entries of one map with class, Tb and that class's local pressure;
// entries past the list keep whatever they held before.
void SetMap(TUIStateTarvo* S, bool Gas, const TPoints& Points) {
    TVariable::TSectionLock lock;
    // The map is a const array of pointers, so the variables themselves are still written through
    // it.
    const TMapPointArray& map = Gas ? S->FMapGas : S->FMapPetrol;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        map[i]->FPcolClass->SetIntValue(Points[i].first);
        map[i]->FTb->SetDoubleValue(Points[i].second);
        // The local pressure is derived from the class with Pcol, so it always matches the class
        // written just above.
        map[i]->FLocalPcol->SetDoubleValue(Pcol(Points[i].first));
    }
    (Gas ? S->FLocalLastGasMapPointIdx : S->FLocalLastPetrolMapPointIdx)
        ->SetIntValue(static_cast<int>(Points.size()));
}

// Writes all 15 model slots, both the original copy and the local variables; slots past the list
// get 65535 in Tb and Tg.
void SetModel(TUIStateTarvo* S, const std::vector<std::pair<double, double>>& Model) {
    TVariable::TSectionLock lock;
    for (std::size_t i = 0; i < 15; ++i) {
        const bool used = i < Model.size();
        S->OriginalModel[i] = {used ? Model[i].first : 65535, used ? Model[i].second : 65535};
        S->FLocalModelPoints[i]->FTb->SetDoubleValue(used ? Model[i].first : 65535);
        S->FLocalModelPoints[i]->FTg->SetDoubleValue(used ? Model[i].second : 65535);
    }
    // The last index is one less than the count: 7 points give 6, one point gives 0.
    S->OriginalModelLastIdx = static_cast<int>(Model.size()) - 1;
}

// Class 2 appears twice (Tb 3 and 4), and so does class 5; the first test reads class 2 back as a
// count of 2 with mean Tb 3.5.
const TPoints KPetrol = {{2, 3}, {2, 4}, {3, 4}, {4, 5},  {5, 6},   {5, 7},
                         {6, 7}, {7, 8}, {8, 9}, {9, 12}, {10, 11}, {11, 12}};
const TPoints KGas = {{3, 4}, {4, 4}, {5, 5}, {6, 6}, {7, 6}, {8, 7}, {9, 8}, {10, 8}};
const std::vector<std::pair<double, double>> KModel = {{0, 1},   {2, 2.5}, {4, 5},  {8, 9},
                                                       {12, 13}, {15, 16}, {25, 26}};

// Members start in declaration order: the rig first, then S from its module, then the template
// built on S.
struct TTemplateRig {
    TTarvoModuleRig Rig;
    TUIStateTarvo* S = Rig.Module->UIState();
    TModelTemplate Template{S};
    // Counts the calls the template makes to its validation hook.
    int Validations = 0;

    TTemplateRig() {
        // Forwards to the module's own validation. The module method takes DefaultNeeded before
        // Repair, so the two are passed in that order.
        Template.FOnValidateModelPoints = [this](const TModelPointArray& Points, bool SetStd, bool Repair,
                                                 bool& DefaultNeeded) {
            ++Validations;
            return Rig.Module->ValidateAndRecalculateModelPoints(Points, SetStd, DefaultNeeded, Repair);
        };
    }
};

TEST(TarvoModelTemplate, TemplatePointsAndMergedModelFromFixtureMaps) {
    TTemplateRig t;
    SetMap(t.S, false, KPetrol);
    SetMap(t.S, true, KGas);
    SetModel(t.S, KModel);

    t.Template.CalculateModMapPoints();
    // The template's last indices equal the counts SetMap wrote, 12 petrol points and 8 gas
    // points.
    EXPECT_EQ(t.S->FLocalTemplateLastPetrolMapPointIdx->IntValue(), 12);
    EXPECT_EQ(t.S->FLocalTemplateLastGasMapPointIdx->IntValue(), 8);
    // The reference: petrol outlier class 9, gas outlier class 4.
    const struct {
        int Class;
        double Tb, Tg;
    } expected[] = {{3, 4.25, 5}, {5, 6.1, 6}, {6, 7.1, 7}, {7, 8.05, 7}, {8, 9, 8}, {9, 10, 9}, {10, 11, 9}};
    ASSERT_EQ(t.Template.FModMap.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].Class);
        // Each FModMap entry must be the very object GetModMapTemplate returns for its class.
        EXPECT_EQ(t.Template.FModMap[i], t.Template.GetModMapTemplate(expected[i].Class));
        EXPECT_NEAR(t.Template.FModMap[i]->FTb->DoubleValue(), expected[i].Tb, 1e-6);
        EXPECT_NEAR(t.Template.FModMap[i]->FTg->DoubleValue(), expected[i].Tg, 1e-6);
    }
    EXPECT_EQ(t.Template.Petrol[2].Count, 2);
    EXPECT_NEAR(t.Template.Petrol[2].Tb, 3.5, 1e-6);
    // A class that no template point holds looks up as nullptr.
    EXPECT_EQ(t.Template.GetModMapTemplate(80), nullptr);

    // The message starts non-empty so the test can see SetModelPoints clear it when the validation
    // accepts.
    QString msg = QStringLiteral("old");
    t.Template.SetModelPoints(msg);
    EXPECT_EQ(msg, QString());
    EXPECT_EQ(t.Validations, 1);
    // Point 4 moved below the template's largest Tb (extension), 3 and 4 refitted, 5 and 6 scaled.
    const double model[7][2] = {{0, 1},
                                {2, 2.5},
                                {4, 5},
                                {8, 7.307017544},
                                {10, 8.949632874},
                                {15, 15.333333333},
                                {25, 24.916666667}};
    // All 15 slots are checked, so slots 7 to 14 must still hold 65535 after the merge.
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const double tb = i < 7 ? model[i][0] : 65535;
        const double tg = i < 7 ? model[i][1] : 65535;
        EXPECT_NEAR(t.S->FLocalModelPoints[static_cast<std::size_t>(i)]->FTb->DoubleValue(), tb, 1e-6);
        EXPECT_NEAR(t.S->FLocalModelPoints[static_cast<std::size_t>(i)]->FTg->DoubleValue(), tg, 1e-6);
    }
    // FModPoints keeps its own seven points, apart from the local model written above.
    ASSERT_EQ(t.Template.FModPoints.size(), 7u);
    EXPECT_NEAR(t.Template.FModPoints[4].Tb, 10.5, 1e-9);
    EXPECT_NEAR(t.Template.FModPoints[4].Tg, 11.5, 1e-9);
}

TEST(TarvoModelTemplate, RejectedModelLeavesTheLocalModelAlone) {
    TTemplateRig t;
    SetMap(t.S, false, KPetrol);
    SetMap(t.S, true, KGas);
    SetModel(t.S, KModel);
    t.Template.CalculateModMapPoints();
    // The hook is swapped only after CalculateModMapPoints, so the template is built and only the
    // veto changes.
    t.Template.FOnValidateModelPoints = [](const TModelPointArray&, bool, bool, bool&) {
        return QStringLiteral("refused");
    };
    // Raw bytes of every local point are taken before and after, so a change that leaves a value's
    // rounding the same still shows.
    std::vector<TRawData> before;
    for (TModelPoint* p : t.S->FLocalModelPoints) {
        before.push_back(p->FTb->RawData());
        before.push_back(p->FTg->RawData());
    }
    QString msg;
    t.Template.SetModelPoints(msg);
    EXPECT_EQ(msg, QStringLiteral("refused"));
    std::vector<TRawData> after;
    for (TModelPoint* p : t.S->FLocalModelPoints) {
        after.push_back(p->FTb->RawData());
        after.push_back(p->FTg->RawData());
    }
    EXPECT_EQ(after, before);

    // With no validation hook, SetModelPoints throws EProgrammingError rather than writing
    // unchecked points.
    t.Template.FOnValidateModelPoints = nullptr;
    EXPECT_THROW(t.Template.SetModelPoints(msg), EProgrammingError);
}

TEST(TarvoModelTemplate, BytesBeyondTheArraysAndFlatModels) {
    TTemplateRig t;
    // Classes beyond the 80, a count beyond the map, a last index beyond the model, a flat model.
    SetMap(t.S, false, {{255, 3}, {2, 4}, {90, 5}, {3, 5}});
    SetMap(t.S, true, {{200, 4}, {2, 4}, {3, 5}});
    {
        TVariable::TSectionLock lock;
        // The last indices are raised past the 4 and 3 points SetMap wrote.
        t.S->FLocalLastPetrolMapPointIdx->SetIntValue(255);
        t.S->FLocalLastGasMapPointIdx->SetIntValue(200);
    }
    SetModel(t.S, {{5, 5}, {5, 5}, {5, 5}});
    // A last index of 99 points past the 15 model slots.
    t.S->OriginalModelLastIdx = 99;
    t.Template.CalculateModMapPoints();
    // Only finiteness is checked here; the values themselves are not.
    for (TModelPoint* p : t.Template.FModMap) {
        EXPECT_FALSE(std::isnan(p->FTb->DoubleValue()));
        EXPECT_FALSE(std::isnan(p->FTg->DoubleValue()));
    }
    QString msg;
    t.Template.SetModelPoints(msg);
    for (const TDoubleModelPoint& p : t.Template.FModPoints) {
        EXPECT_FALSE(std::isnan(p.Tb));
        EXPECT_FALSE(std::isnan(p.Tg));
    }
    // A one-point model.
    SetModel(t.S, {{5, 5}});
    t.Template.CalculateModMapPoints();
    t.Template.SetModelPoints(msg);
    EXPECT_FALSE(msg.isEmpty());  // one point is not a model the validation accepts
    // Trends are computed on this one-point state only to see that the call completes.
    t.Template.CalculateTrends(true);
}

TEST(TarvoModelTemplate, TrendRules) {
    TTemplateRig t;
    TPoints wide, narrow, few;
    for (int i = 0; i < 15; ++i) {
        // Fifteen petrol points whose Tb spreads 8 ms, from 3 to 11.
        wide.push_back({i, 3 + i * 8.0 / 14});    // Tb 3 .. 11
        narrow.push_back({i, 3 + i * 4.9 / 14});  // 4.9 ms
    }
    for (int i = 0; i < 10; ++i) {
        // Only ten gas points, with Tb 3 to 12.
        few.push_back({i, 3.0 + i});
    }
    SetMap(t.S, false, wide);
    SetMap(t.S, true, few);
    t.Template.CalculateTrends(true);
    // The wide petrol map gives nine trend points at Tb 3, 4, ..., 11, each within 0.011.
    ASSERT_EQ(t.Template.FModTrendPetrol.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(t.Template.FModTrendPetrol[i].Tb, 3.0 + static_cast<double>(i), 0.011);
    }
    // Ten gas points give no gas trend.
    EXPECT_TRUE(t.Template.FModTrendGas.empty());

    // Passing false empties the trends.
    t.Template.CalculateTrends(false);
    EXPECT_TRUE(t.Template.FModTrendPetrol.empty());
    {
        TVariable::TSectionLock lock;
        // With change sensing set, trends stay empty even when asked for.
        t.S->FOptionAdvInjSysChangesSensing->SetIntValue(1);
    }
    t.Template.CalculateTrends(true);
    EXPECT_TRUE(t.Template.FModTrendPetrol.empty());
    {
        TVariable::TSectionLock lock;
        t.S->FOptionAdvInjSysChangesSensing->SetIntValue(0);
    }
    // A map spread over only 4.9 ms gives no petrol trend.
    SetMap(t.S, false, narrow);
    t.Template.CalculateTrends(true);
    EXPECT_TRUE(t.Template.FModTrendPetrol.empty());
}

TEST(TarvoModelTemplate, TheModuleSetsTheModelThroughItsTemplate) {
    TTarvoModuleRig rig;
    TUIStateTarvo* s = rig.Module->UIState();
    ASSERT_TRUE(rig.Module->FModelTemplate);
    SetMap(s, false, KPetrol);
    SetMap(s, true, KGas);
    SetModel(s, KModel);
    QString messages = QStringLiteral("old");
    // With false the template is computed (seven entries) but the local model keeps its point 3 Tg
    // of 9.
    rig.Module->CalculateAndSetModel(false, messages);
    EXPECT_EQ(messages, QString());
    EXPECT_EQ(rig.Module->FModelTemplate->FModMap.size(), 7u);
    EXPECT_NEAR(s->FLocalModelPoints[3]->FTg->DoubleValue(), 9, 1e-6);  // not set

    // With true the merged point lands in the local model and, through it, in the model variables.
    rig.Module->CalculateAndSetModel(true, messages);
    EXPECT_EQ(messages, QString());
    // The module's own validation accepted it; the model takes the local points.
    EXPECT_NEAR(s->FLocalModelPoints[3]->FTg->DoubleValue(), 7.307017544, 1e-6);
    // The model variables hold the value to within 0.006 (7.31 against 7.307...), so they are
    // checked with that tolerance.
    EXPECT_NEAR(s->FModelPoints[3]->FTg->DoubleValue(), 7.31, 0.006);
    EXPECT_NEAR(s->FModelPoints[4]->FTb->DoubleValue(), 10, 0.006);
}

}  // namespace
