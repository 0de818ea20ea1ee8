#pragma once
// The gas-model template over the main module's UI state: it gathers the recorded maps, the model
// as read and the local model points from their variables, runs the template arithmetic
// (Modules.Tarvo.Template) and puts the results back: the 80 template points, the merged local
// model points, the two trend polylines for the model chart.
//
// The merged model reaches the local model points only when the validation accepts it; otherwise
// they stay as they were. Runs on the main thread; every read and write of the UI state's variables
// is made under the variables section.

#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Template.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// Validation of 15 model points: the points, SetStandardSettingsOnError, bRepair and bDefaultNeeded
// (out); the message text, empty when the points are valid.
using TModelPointArrayValidationFunc = std::function<QString(
    const TModelPointArray& Points, bool SetStandardSettingsOnError, bool bRepair, bool& bDefaultNeeded)>;

class TModelTemplate : public QObject {
public:
    explicit TModelTemplate(TUIStateTarvo* AOwner);
    ~TModelTemplate() override;

    // Template point Index (0 .. 79) of the gas class Index; nullptr outside.
    TModelPoint* GetModMapTemplate(int Index) const;
    // The class averages of both maps; the second only those of the petrol map.
    void CalculateTemplate();
    void CalculateTemplatePetrol();
    // The template points from the recorded maps and the model as read.
    void CalculateModMapPoints();
    // Merges the template into the local model points when the validation accepts the result; Msg
    // gets the validation's text. EProgrammingError "OnValidateModelPoints cannot be empty" without one.
    void SetModelPoints(QString& Msg);
    // Clears both trends; computes them when TrendsVisible and the sensing of injection-system
    // changes is off.
    void CalculateTrends(bool TrendsVisible);

    TMapClassAverages Petrol{};
    TMapClassAverages Gas{};
    // The working copy of the original model after the last merge.
    std::vector<TDoubleModelPoint> FModPoints;
    // The template points of the last calculation, in class order.
    std::vector<TModelPoint*> FModMap;
    std::vector<TDoubleModelPoint> FModTrendPetrol;
    std::vector<TDoubleModelPoint> FModTrendGas;
    TModelPointArrayValidationFunc FOnValidateModelPoints;

private:
    std::vector<TRecordedMapPoint> Recorded(bool Gas);
    TDoubleModelPoints OriginalModel() const;

    TUIStateTarvo* FTarvoUIState;
    // The template points' variables (section snLocal); the UI state's lists are twin lists of the
    // device state, so they are kept here.
    std::unique_ptr<TVariableList> FTemplateVariables;
    std::array<TModelPoint*, KMapClassCount> FModMapTemplate{};
};
