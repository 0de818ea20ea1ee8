/*
 * Checks the controller's maps, linear corrections and model, which are held in UI-state
 * variables, and, when asked, repairs them. It returns translated messages that describe what was
 * wrong. Each check sorts a structure's slots into valid, disabled and invalid, then tests the
 * valid points for count, end positions and ascending order. Depending on the result it restores
 * standard settings, moves the valid points to the front and clears the rest, or only reports.
 * Maps are compacted by copying their raw data out before the section is cleared and writing it
 * back afterwards. The validating methods hold the variables section lock, and the check-only
 * variants run the same code with repair switched off.
 */
#include "Modules.Tarvo.Validation.h"

#include "Lib.DataState.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Tolerance used for every coordinate comparison here: zero tests, equality, range limits and
// ascending order.
constexpr double KEps = 0.001;
// Written into both Tb and Tg of each model slot that lies beyond the repaired points.
constexpr double KModelDisabled = 65535;
// Slot count of every model point array checked here; the status vector and both repair loops rely
// on it.
constexpr int KModelPoints = 15;

// Sections of one kind lie one after another in TSectionName, so the k-th map or correction
// section is First plus k.
TSectionName NthSection(TSectionName First, int Offset) {
    return static_cast<TSectionName>(static_cast<int>(First) + Offset);
}

QString Tr(const char* Text) {
    return Translate(Text);
}

// Both ends of the interval are inclusive, so 1.0 and 1.0009 count as the same.
bool Same(double A, double B) {
    return std::fabs(A - B) <= KEps;
}

QString Mark(bool Failed) {
    return Failed ? QStringLiteral("1") : QStringLiteral("0");
}

// The marks of a point list; OrderFailedAt is the 1-based position of the first point out of order,
// 0 when ascending.
QString Marks(bool NotEnough, bool NoFirst, bool NoLast, int OrderFailedAt) {
    // OrderFailedAt 3 gives "1(3)", so Marks(false, true, false, 3) reads " [0/1/0/1(3)]".
    const QString order =
        OrderFailedAt > 0 ? Format(QStringLiteral("%s(%d)"), {Mark(true), OrderFailedAt}) : Mark(false);
    return Format(QStringLiteral(" [%s/%s/%s/%s]"), {Mark(NotEnough), Mark(NoFirst), Mark(NoLast), order});
}

// How the points of a correction or model fall apart: the valid enabled points in order, and the
// skipped ones (anything else that is not a disabled point of the unused tail).
struct TClassified {
    std::vector<std::pair<double, double>> Valid;
    int Skipped = 0;
};

// Status per slot: 0 valid and enabled, 1 valid and disabled, 2 invalid.
template <class TGet>
TClassified Classify(int Count, const std::vector<int>& Status, TGet Get) {
    TClassified result;
    // Index of the last enabled valid slot, or -1 when there is none. Disabled slots after it form
    // the unused tail and count neither as valid nor as skipped.
    int lastValid = -1;
    for (int i = 0; i < Count; ++i) {
        if (Status[static_cast<std::size_t>(i)] == 0) {
            lastValid = i;
        }
    }
    for (int i = 0; i < Count; ++i) {
        const int status = Status[static_cast<std::size_t>(i)];
        if (status == 0) {
            result.Valid.push_back(Get(i));
        } else if (!(status == 1 && i > lastValid)) {
            ++result.Skipped;
        }
    }
    return result;
}

// The 1-based position of the first valid point whose first coordinate is not above its predecessor's.
int FirstOutOfOrder(const std::vector<std::pair<double, double>>& Valid) {
    for (std::size_t k = 1; k < Valid.size(); ++k) {
        // A point within KEps of its predecessor is also out of order: first coordinates 0, 5 and
        // 5.0005 fail at k 2 and give position 3.
        if (Valid[k].first <= Valid[k - 1].first + KEps) {
            return static_cast<int>(k) + 1;
        }
    }
    return 0;
}

// The corrupted-points text: Valid counts the slotCount less the skipped points and the missing ends.
QString CorruptedText(const char* Heading, int SlotCount, int Skipped, int Missing, const QString& Ending) {
    // Example: 10 slots with 2 skipped and 1 missing end read "Valid: 7 Skipped: 2(+1) points".
    return Tr(Heading) + QStringLiteral(". ") + Tr("Valid") +
           Format(QStringLiteral(": %d "), {SlotCount - Skipped - Missing}) + Tr("Skipped") +
           Format(QStringLiteral(": %d(+%d) "), {Skipped, Missing}) + Tr("points") + Ending;
}

// The variables of a map point that carry what the controller recorded.
std::vector<TVariable*> PointVariables(TMapPoint* Point) {
    // Tb and class always come first, and the optional variables follow when present.
    // ValidateMapPoints pairs saved raw data with these variables by position, so the order must
    // be the same in both of its calls.
    std::vector<TVariable*> vars = {Point->FTb, Point->FPcolClass};
    for (TVariable* v : {Point->FFuelPressure, Point->FOutput1, Point->FInput3, Point->FStFtB1,
                         Point->FLtFtB1, Point->FStFtB2, Point->FLtFtB2}) {
        if (v) {
            vars.push_back(v);
        }
    }
    return vars;
}

// Checks one map: valid points (Tb and class both non-zero) move to the front in their order, the
// rest of the section is cleared, Count takes the number of valid points.
template <class TPoint, std::size_t N>
QString ValidateMapPoints(TUIStateTarvo* S, const std::array<TPoint*, N>& Points, TSectionName Section,
                          TVariable* Count) {
    // A point with both Tb and class zero is empty and not an error. A point with exactly one of
    // them zero is skipped and reported.
    int valid = 0, empty = 0, skipped = 0;
    // Raw data of the valid points is saved here because ClearValues below wipes the whole
    // section.
    std::vector<std::vector<TRawData>> kept;
    for (TMapPoint* point : Points) {
        const bool tbZero = std::fabs(point->FTb->DoubleValue()) <= KEps;
        const bool classZero = std::fabs(point->FPcolClass->DoubleValue()) <= KEps;
        if (tbZero && classZero) {
            ++empty;
        } else if (!tbZero && !classZero) {
            ++valid;
            std::vector<TRawData> raw;
            for (TVariable* v : PointVariables(point)) {
                raw.push_back(v->RawData());
            }
            kept.push_back(std::move(raw));
        } else {
            ++skipped;
        }
    }
    const QString sectionText = SectionNameToText(Section);
    S->ClearValues(sectionText);
    const double step = S->FSessionPcolClassStep->DoubleValue();
    const double minPcol = S->FSessionMinInterestingPcol->DoubleValue();
    // Kept point i goes into slot i, so the valid points close up at the front in their original
    // order: points in slots 0, 3 and 4 end up in slots 0, 1 and 2.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::vector<TVariable*> vars = PointVariables(Points[i]);
        for (std::size_t k = 0; k < vars.size(); ++k) {
            vars[k]->SetRawData(kept[i][k], vcInternal, true);
        }
        // Derived values are recomputed from the restored raw data, using the session's class step
        // and minimum Pcol.
        Points[i]->CalculateLocalValues(step, minPcol);
    }
    Count->SetIntValue(valid);
    // Empty points alone produce no message; only half-set points do.
    if (skipped == 0) {
        return {};
    }
    return Tr("Found illegal values for map in section") + Format(QStringLiteral(": [%s]. "), {sectionText}) +
           Tr("Valid") + Format(QStringLiteral(": %d "), {valid}) + Tr("Empty") +
           Format(QStringLiteral(": %d "), {empty}) + Tr("Skipped") +
           Format(QStringLiteral(": %d "), {skipped}) + Tr("points") + QStringLiteral("\r\n");
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// correction points

void TModuleTarvo::ClearCorrPoint(TCorrectionPoint* CorrPoint) {
    CorrPoint->FRange->SetDoubleValue(CorrPoint->FDisabledRange);
    CorrPoint->FValue->SetDoubleValue(CorrPoint->FDisabledValue);
}

bool TModuleTarvo::CheckCorrPoint(TCorrectionPoint* CorrPoint, bool& bDisabled) {
    // Exact comparison with the disabled values, which are the ones ClearCorrPoint writes.
    const bool rangeOff = CorrPoint->FRange->DoubleValue() == CorrPoint->FDisabledRange;
    const bool valueOff = CorrPoint->FValue->DoubleValue() == CorrPoint->FDisabledValue;
    bDisabled = rangeOff || valueOff;
    // A point is consistent only when both or neither of its values are disabled. A half-disabled
    // point returns false with bDisabled set to true.
    return rangeOff == valueOff;
}

bool TModuleTarvo::IsDisabledCorrPoint(TCorrectionPoint* CorrPoint) {
    bool disabled = false;
    // True only for a consistent point whose range and value both hold their disabled values.
    return CheckCorrPoint(CorrPoint, disabled) && disabled;
}

bool TModuleTarvo::CheckCorrPointWithDetails(TCorrectionPoint* CorrPoint, bool& bDisabled,
                                             const TCorrTypeDetails& Details) {
    if (!CheckCorrPoint(CorrPoint, bDisabled)) {
        return false;
    }
    // A disabled point passes without the range check, so its disabled values need not lie within
    // the limits.
    if (bDisabled) {
        return true;
    }
    const double range = CorrPoint->FRange->DoubleValue();
    const double value = CorrPoint->FValue->DoubleValue();
    // The details' limits are widened by KEps on both sides.
    return range >= Details.RangeMin - KEps && range <= Details.RangeMax + KEps &&
           value >= Details.ValueMin - KEps && value <= Details.ValueMax + KEps;
}

// ------------------------------------------------------------------------------------------------
// maps

QString TModuleTarvo::ValidateAndRecalculateMaps() {
    TVariable::TSectionLock lock;
    TUIStateTarvo* s = FUIState;
    // A zero minimum Pcol or class step is replaced by a default before ValidateMapPoints reads
    // both for CalculateLocalValues.
    if (std::fabs(s->FSessionMinInterestingPcol->DoubleValue()) <= KEps) {
        s->FSessionMinInterestingPcol->SetDoubleValue(0.2);
    }
    if (std::fabs(s->FSessionPcolClassStep->DoubleValue()) <= KEps) {
        s->FSessionPcolClassStep->SetDoubleValue(0.03);
    }
    QString messages = ValidateMapPoints(s, s->FMapPetrol, snTarvoMapPetrol, s->FRealLastPetrolMapPointIdx);
    // The local index copies the count that ValidateMapPoints has just written, so this line has
    // to follow that call.
    s->FLocalLastPetrolMapPointIdx->SetIntValue(s->FRealLastPetrolMapPointIdx->IntValue());
    messages += ValidateMapPoints(s, s->FMapGas, snTarvoMapGas, s->FRealLastGasMapPointIdx);
    s->FLocalLastGasMapPointIdx->SetIntValue(s->FRealLastGasMapPointIdx->IntValue());
    // Five rpm maps for each fuel, whose sections follow snTarvoMapPetrol2000 and
    // snTarvoMapGas2000.
    for (int k = 0; k < 5; ++k) {
        const auto index = static_cast<std::size_t>(k);
        messages +=
            ValidateMapPoints(s, s->FArrayOfPetrolRpmMapPointArray[index],
                              NthSection(snTarvoMapPetrol2000, k), s->FRealPetrolRpmMapPointsCount[index]);
        messages += ValidateMapPoints(s, s->FArrayOfGasRpmMapPointArray[index],
                                      NthSection(snTarvoMapGas2000, k), s->FRealGasRpmMapPointsCount[index]);
    }
    UpdateLocalMap(false);
    UpdateLocalMap(true);
    return messages;
}

// ------------------------------------------------------------------------------------------------
// linear corrections

std::array<std::pair<TLinearCorrs*, TVariable*>, 9> TModuleTarvo::LinearCorrsInCheckOrder() const {
    TUIStateTarvo* s = FUIState;
    const auto curve = [s](TCorrType Type) { return s->FLinearCorrs[static_cast<std::size_t>(Type)]; };
    // Each curve's option variable supplies the curve's name in messages through its VarDesc. This
    // order sets the order of the messages.
    return {{{curve(ctPsysInt), s->FOptionPsysIntCorrActive},
             {curve(ctPsys), s->FOptionPsysCorrActive},
             {curve(ctTgas), s->FOptionTgasCorrActive},
             {curve(ctRpms), s->FOptionRpmCorrActive},
             {curve(ctPcol), s->FOptionPcolCorrActive},
             {curve(ctTred), s->FOptionTredCorrActive},
             {curve(ctTeng), s->FOptionTengCorrActive},
             {curve(ctUniver1), s->FOptionUniver1CorrActive},
             {curve(ctUniver2), s->FOptionUniver2CorrActive}}};
}

QString TModuleTarvo::ValidateAndRecalculateLinearCorrs() {
    TVariable::TSectionLock lock;
    QString messages;
    for (const auto& [corr, option] : LinearCorrsInCheckOrder()) {
        QString text;
        // The default flag is not used here; only the messages are gathered.
        bool defaultNeeded = false;
        ValidateAndRecalculateLinearCorr(corr, option->VarDesc(), text, defaultNeeded, true);
        messages += text;
    }
    return messages;
}

void TModuleTarvo::ValidateAndRecalculateLinearCorr(TLinearCorrs* CorrStruct, const QString& CorrName,
                                                    QString& Messages, bool& bDefaultNeeded, bool bRepair) {
    TVariable::TSectionLock lock;
    // The outputs are reset first, so a curve that passes leaves Messages empty and bDefaultNeeded
    // false.
    Messages.clear();
    bDefaultNeeded = false;
    // Curves with these type codes are left unchecked and produce no message.
    if (CorrStruct->FRangeType->IntValue() >= 34 || CorrStruct->FValueType->IntValue() > 10) {
        return;
    }
    const TCorrTypeDetails& details = CorrStruct->FDetails;
    const int slotCount = CorrStruct->FCorrPointCount;
    std::vector<int> status(static_cast<std::size_t>(slotCount));
    for (int i = 0; i < slotCount; ++i) {
        bool disabled = false;
        const bool ok = CheckCorrPointWithDetails(CorrStruct->GetCorrPoint(i), disabled, details);
        // Status in the form Classify expects: 2 for a point that is inconsistent or outside the
        // details' limits, 1 for disabled, 0 for enabled.
        status[static_cast<std::size_t>(i)] = !ok ? 2 : (disabled ? 1 : 0);
    }
    TClassified points = Classify(slotCount, status, [CorrStruct](int i) {
        TCorrectionPoint* p = CorrStruct->GetCorrPoint(i);
        return std::make_pair(p->FRange->DoubleValue(), p->FValue->DoubleValue());
    });

    const QString heading =
        Format(QStringLiteral("%s: [%s]. "), {Tr("Found illegal values for linear correction"), CorrName});
    const QString restore =
        QStringLiteral("\r\n") + Tr("REQUIRED RESTORATION OF DEFAULT VALUES") + QStringLiteral(". ");
    const int n = static_cast<int>(points.Valid.size());
    const bool enough = n >= 2;
    // The end checks need at least two points; with fewer, the NoFirst and NoLast marks stay 0.
    const bool firstOk = enough && Same(points.Valid.front().first, details.RangeMin);
    const bool lastOk = enough && Same(points.Valid.back().first, details.RangeMax);
    const int outOfOrder = enough ? FirstOutOfOrder(points.Valid) : 0;
    // Correction sections follow snTarvoCorrPsys in the order of TCorrType.
    const TSectionName section = NthSection(snTarvoCorrPsys, static_cast<int>(CorrStruct->FCorrType));

    // The internal Psys curve is never compacted. Any fault, a skipped point included, recomputes
    // the whole curve from the working pressure, and bDefaultNeeded stays false.
    if (CorrStruct->FCorrType == ctPsysInt) {
        if (!enough || !firstOk || !lastOk || outOfOrder > 0 || points.Skipped > 0) {
            Messages = heading + Marks(!enough, enough && !firstOk, enough && !lastOk, outOfOrder) + restore +
                       QStringLiteral("\r\n\r\n");
            if (bRepair) {
                CalculateStandardPsysInt(FUIState->FWorkingPressure->DoubleValue());
            }
        }
        return;
    }
    // Too few points or a wrong order cannot be repaired point by point. The section goes back to
    // standard settings when repair is on and a logic exists, and the caller learns of it through
    // bDefaultNeeded in either case.
    if (!enough || outOfOrder > 0) {
        Messages = heading + Marks(!enough, enough && !firstOk, enough && !lastOk, outOfOrder) + restore +
                   QStringLiteral("\r\n\r\n");
        bDefaultNeeded = true;
        if (bRepair && FLogic) {
            FLogic->SetStandardSettings(TSectionNames{section}, false);
        }
        return;
    }
    // Number of ends the valid points lack, from 0 to 2, reported as the "+n" of the skipped
    // count.
    const int missing = (firstOk ? 0 : 1) + (lastOk ? 0 : 1);
    if (points.Skipped == 0 && missing == 0) {
        return;
    }
    if (bRepair) {
        std::vector<std::pair<double, double>>& v = points.Valid;
        if (!firstOk) {
            // With a free slot the missing end point is added; in a full curve it replaces the
            // first valid point instead. Added end points take the value 0.
            if (static_cast<int>(v.size()) < slotCount) {
                v.insert(v.begin(), {details.RangeMin, 0.0});
            } else {
                v.front() = {details.RangeMin, 0.0};
            }
        }
        if (!lastOk) {
            if (static_cast<int>(v.size()) < slotCount) {
                v.push_back({details.RangeMax, 0.0});
            } else {
                v.back() = {details.RangeMax, 0.0};
            }
        }
        // Example: 8 slots, valid ranges 10, 20 and 30, RangeMin 0 and RangeMax 30. This gives v =
        // (0,0), (10,..), (20,..), (30,..), and slots 4 to 7 are cleared to their disabled values.
        for (int i = 0; i < slotCount; ++i) {
            TCorrectionPoint* p = CorrStruct->GetCorrPoint(i);
            if (i < static_cast<int>(v.size())) {
                p->FRange->SetDoubleValue(v[static_cast<std::size_t>(i)].first);
                p->FValue->SetDoubleValue(v[static_cast<std::size_t>(i)].second);
            } else {
                ClearCorrPoint(p);
            }
        }
    }
    // The message is built whether or not the repair ran. Order is passed as 0 because it was
    // already checked above.
    Messages = heading + Marks(false, !firstOk, !lastOk, 0) + QStringLiteral("\r\n") +
               CorruptedText("Found corrupted correction points", slotCount, points.Skipped, missing,
                             QStringLiteral("\r\n\r\n"));
}

void TModuleTarvo::CheckIfLinearCorrIsCorrect(TLinearCorrs* CorrStruct, const QString& CorrName,
                                              QString& Messages, bool& bDefaultNeeded) {
    // Runs the same checks without repair, so it yields only messages and bDefaultNeeded: nothing
    // is written, and no defaults or Psys recalculation take place.
    ValidateAndRecalculateLinearCorr(CorrStruct, CorrName, Messages, bDefaultNeeded, false);
}

// ------------------------------------------------------------------------------------------------
// model

QString TModuleTarvo::ValidateAndRecalculateModelPoints(const TModelPointArray& Points,
                                                        bool SetStandardSettingsOnError, bool& bDefaultNeeded,
                                                        bool bRepair) {
    TVariable::TSectionLock lock;
    bDefaultNeeded = false;
    std::vector<int> status(KModelPoints);
    for (int i = 0; i < KModelPoints; ++i) {
        bool disabled = false;
        const bool ok = IsValidModelPoint(Points[static_cast<std::size_t>(i)], disabled);
        status[static_cast<std::size_t>(i)] = !ok ? 2 : (disabled ? 1 : 0);
    }
    // Tb is each point's first coordinate and Tg its second. The valid Tb values must start at 0,
    // end at 25 and ascend.
    TClassified points = Classify(KModelPoints, status, [&Points](int i) {
        TModelPoint* p = Points[static_cast<std::size_t>(i)];
        return std::make_pair(p->FTb->DoubleValue(), p->FTg->DoubleValue());
    });

    const QString heading = Tr("Found illegal values for model") + QStringLiteral(". ");
    // The restoration notice appears only when this call restores the defaults itself.
    const QString restore =
        SetStandardSettingsOnError
            ? QStringLiteral("\r\n") + Tr("REQUIRED RESTORATION OF DEFAULT VALUES") + QStringLiteral(". ")
            : QString();
    const int n = static_cast<int>(points.Valid.size());
    const bool enough = n >= 2;
    const bool firstOk = enough && Same(points.Valid.front().first, 0);
    const bool lastOk = enough && Same(points.Valid.back().first, 25);
    const int outOfOrder = enough ? FirstOutOfOrder(points.Valid) : 0;

    if (!enough || outOfOrder > 0) {
        bDefaultNeeded = true;
        if (SetStandardSettingsOnError && FLogic) {
            FLogic->SetStandardSettings(TSectionNames{snTarvoModel}, false);
        }
        return heading + Marks(!enough, enough && !firstOk, enough && !lastOk, outOfOrder) + restore +
               QStringLiteral("\r\n");
    }
    const int missing = (firstOk ? 0 : 1) + (lastOk ? 0 : 1);
    if (points.Skipped == 0 && missing == 0) {
        return {};
    }
    if (bRepair) {
        std::vector<std::pair<double, double>>& v = points.Valid;
        if (!firstOk) {
            // A missing first point starts at Tb 0 with the gas injector offset as Tg; a missing
            // last point is (25, 26).
            const std::pair<double, double> first{0.0, GetGasInjectorOffset()};
            if (static_cast<int>(v.size()) < KModelPoints) {
                v.insert(v.begin(), first);
            } else {
                v.front() = first;
            }
        }
        if (!lastOk) {
            if (static_cast<int>(v.size()) < KModelPoints) {
                v.push_back({25.0, 26.0});
            } else {
                v.back() = {25.0, 26.0};
            }
        }
        // Slots beyond the repaired points get KModelDisabled in both Tb and Tg.
        for (int i = 0; i < KModelPoints; ++i) {
            TModelPoint* p = Points[static_cast<std::size_t>(i)];
            const bool used = i < static_cast<int>(v.size());
            p->FTb->SetDoubleValue(used ? v[static_cast<std::size_t>(i)].first : KModelDisabled);
            p->FTg->SetDoubleValue(used ? v[static_cast<std::size_t>(i)].second : KModelDisabled);
        }
    }
    // Unlike the linear corrections, a model message ends with a single line break.
    return heading + Marks(false, !firstOk, !lastOk, 0) + QStringLiteral("\r\n") +
           CorruptedText("Found corrupted model points", KModelPoints, points.Skipped, missing,
                         QStringLiteral("\r\n"));
}

QString TModuleTarvo::ValidateAndRecalculateModel() {
    bool defaultNeeded = false;
    // Validates the live model with repair and standard settings switched on; the default flag is
    // not passed on.
    return ValidateAndRecalculateModelPoints(FUIState->FModelPoints, true, defaultNeeded, true);
}

QString TModuleTarvo::CheckIfModelIsCorrect(bool& bDefaultNeeded) {
    TVariable::TSectionLock lock;
    // The live points are copied into the checking array under the lock, and only that copy is
    // checked with repair and restoration off, so the live model is never written.
    for (std::size_t i = 0; i < FUIState->FModelPoints.size(); ++i) {
        FUIState->FModelPointsForChecking[i]->CopyFrom(FUIState->FModelPoints[i]);
    }
    return ValidateAndRecalculateModelPoints(FUIState->FModelPointsForChecking, false, bDefaultNeeded, false);
}
