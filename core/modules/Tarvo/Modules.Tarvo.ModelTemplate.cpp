/*
 * Builds the gas-model template from the recorded petrol and gas maps held by the UI state.
 * Recorded reads each map up to its local point count. CalculateTemplate keeps the class averages.
 * CalculateModMapPoints writes the template points and lists them in FModMap. SetModelPoints
 * merges FModMap into a copy of the local model points, and the copy replaces them only when the
 * validation hook accepts it, so CalculateModMapPoints has to run first. Each step holds the
 * variables section while it reads or writes variables.
 */
#include "Modules.Tarvo.ModelTemplate.h"

#include "Lib.DataState.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Modules.Tarvo.Module.h"

// The template points get their own variable list in section snLocal, one point per map class,
// named ModelTemplatePoint_0 upwards, each variable with minimum version 1.
TModelTemplate::TModelTemplate(TUIStateTarvo* AOwner)
    : QObject(AOwner), FTarvoUIState(AOwner), FTemplateVariables(std::make_unique<TVariableList>()) {
    for (int i = 0; i < KMapClassCount; ++i) {
        TModelPoint* point = TModelPoint::CreateLocal(
            FTemplateVariables.get(),
            SectionVarName(snLocal, Format(QStringLiteral("ModelTemplatePoint_%d"), {i})));
        point->FTb->SetMinimumVersion(1);
        point->FTg->SetMinimumVersion(1);
        FModMapTemplate[static_cast<std::size_t>(i)] = point;
    }
}

TModelTemplate::~TModelTemplate() = default;

// Out-of-range indices give nullptr instead of failing.
TModelPoint* TModelTemplate::GetModMapTemplate(int Index) const {
    if (Index < 0 || Index >= KMapClassCount) {
        return nullptr;
    }
    return FModMapTemplate[static_cast<std::size_t>(Index)];
}

// The number of recorded points comes from the fuel's local last point index; the callers hold the
// section.
std::vector<TRecordedMapPoint> TModelTemplate::Recorded(bool AGas) {
    TUIStateTarvo* s = FTarvoUIState;
    const int count = (AGas ? s->FLocalLastGasMapPointIdx : s->FLocalLastPetrolMapPointIdx)->IntValue();
    const TMapPointArray& map = AGas ? s->FMapGas : s->FMapPetrol;
    return RecordedMapPoints(std::span<TMapPoint* const>(map.data(), map.size()), count);
}

TDoubleModelPoints TModelTemplate::OriginalModel() const {
    TDoubleModelPoints model;
    for (std::size_t i = 0; i < model.size(); ++i) {
        model[i] = {FTarvoUIState->OriginalModel[i][0], FTarvoUIState->OriginalModel[i][1]};
    }
    return model;
}

// Both averages are computed under one section, petrol first.
void TModelTemplate::CalculateTemplate() {
    TVariable::TSectionLock lock;
    CalculateClassAverages(Recorded(false), Petrol);
    CalculateClassAverages(Recorded(true), Gas);
}

void TModelTemplate::CalculateTemplatePetrol() {
    TVariable::TSectionLock lock;
    CalculateClassAverages(Recorded(false), Petrol);
}

// Copies the live last indices to the template's own ones, then starts from the present template
// values. Only the classes the arithmetic lists in ModMapClasses are written back and collected in
// FModMap, in that order.
void TModelTemplate::CalculateModMapPoints() {
    TVariable::TSectionLock lock;
    TUIStateTarvo* s = FTarvoUIState;
    s->FLocalTemplateLastPetrolMapPointIdx->SetIntValue(s->FLocalLastPetrolMapPointIdx->IntValue());
    s->FLocalTemplateLastGasMapPointIdx->SetIntValue(s->FLocalLastGasMapPointIdx->IntValue());
    FModMap.clear();
    std::array<TDoubleModelPoint, KMapClassCount> templ;
    for (std::size_t k = 0; k < templ.size(); ++k) {
        templ[k] = {FModMapTemplate[k]->FTb->DoubleValue(), FModMapTemplate[k]->FTg->DoubleValue()};
    }
    const TTemplateResult result = ::CalculateModMapPoints(Recorded(false), Recorded(true), OriginalModel(),
                                                           s->OriginalModelLastIdx, templ);
    Petrol = result.Petrol;
    Gas = result.Gas;
    for (int k : result.ModMapClasses) {
        TModelPoint* point = FModMapTemplate[static_cast<std::size_t>(k)];
        point->FTb->SetDoubleValue(templ[static_cast<std::size_t>(k)].Tb);
        point->FTg->SetDoubleValue(templ[static_cast<std::size_t>(k)].Tg);
        FModMap.push_back(point);
    }
}

// Works on copies in a throwaway list, so a rejected merge leaves the local model points as they
// were. FModPoints is updated before validation, even when the hook is missing or rejects the
// result.
void TModelTemplate::SetModelPoints(QString& Msg) {
    Msg.clear();
    TVariable::TSectionLock lock;
    TUIStateTarvo* s = FTarvoUIState;
    TVariableList dummies;
    TModelPointArray working{};
    TDoubleModelPoints values;
    for (std::size_t i = 0; i < working.size(); ++i) {
        working[i] = TModelPoint::CreateLocal(&dummies, Format(QStringLiteral("Dummy%d"), {int(i)}));
        working[i]->CopyFrom(s->FLocalModelPoints[i]);
        values[i] = {working[i]->FTb->DoubleValue(), working[i]->FTg->DoubleValue()};
    }
    std::vector<TDoubleModelPoint> modMap;
    for (TModelPoint* point : FModMap) {
        modMap.push_back({point->FTb->DoubleValue(), point->FTg->DoubleValue()});
    }
    const TMergeResult merged =
        MergeTemplateIntoModel(OriginalModel(), s->OriginalModelLastIdx, modMap, values);
    FModPoints = merged.ModPoints;
    for (std::size_t i = 0; i < working.size(); ++i) {
        working[i]->FTb->SetDoubleValue(values[i].Tb);
        working[i]->FTg->SetDoubleValue(values[i].Tg);
    }
    // The hook is checked only after the merge has run.
    if (!FOnValidateModelPoints) {
        throw EProgrammingError(QStringLiteral("OnValidateModelPoints cannot be empty"));
    }
    bool defaultNeeded = false;
    Msg = FOnValidateModelPoints(working, false, false, defaultNeeded);
    // An empty message means accepted: every local point then takes its working copy.
    if (Msg.isEmpty()) {
        for (std::size_t i = 0; i < working.size(); ++i) {
            s->FLocalModelPoints[i]->CopyFrom(working[i]);
        }
    }
}

// Both trends are emptied before the check, so hidden trends or active injection-system sensing
// leave them empty.
void TModelTemplate::CalculateTrends(bool TrendsVisible) {
    FModTrendPetrol.clear();
    FModTrendGas.clear();
    TVariable::TSectionLock lock;
    if (!TrendsVisible || FTarvoUIState->FOptionAdvInjSysChangesSensing->Enabled()) {
        return;
    }
    FModTrendPetrol = CalculateTrend(Recorded(false));
    FModTrendGas = CalculateTrend(Recorded(true));
}

// ------------------------------------------------------------------------------------------------
// the module's use of it

void TModuleTarvo::CalculateAndSetModel(bool doSet, QString& Messages) {
    // The template points are always recomputed. With doSet the merge follows and the model
    // variables are copied from the local ones, whether or not the validation took the merge.
    Messages.clear();
    FModelTemplate->CalculateModMapPoints();
    if (doSet) {
        FModelTemplate->SetModelPoints(Messages);
        TVariable::TSectionLock lock;
        FUIState->CopyModelFromLocalVariables();
    }
}
