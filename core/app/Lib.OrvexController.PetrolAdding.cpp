// The assistants that fill the DI correction maps: petrol adding after a stop (map 6), petrol
// adding calculated from the collected petrol map (map 7), their complementary gas maps (2, 3) and
// the uniform angle offset (map 8). Main thread; the maps reach the controller through the pending
// writes. A cell (c, r) of a map is its value entry c * 15 + r (c the column, r the row).

#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Looks the module up by name and casts it to T. The result is nullptr when there is no manager,
// when no module has that name, or when the module is of another type.
template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

const QString KCrLf = QStringLiteral("\r\n");
// The mark of a cell where petrol is added.
constexpr double KAddPetrol = 400.0;
// The highest fuel pressure the calculation works with.
constexpr double KPressureCap = 4.6;
// The fewest collected petrol points the calculation accepts.
constexpr int KMinPetrolPoints = 60;

// Reads the literal as Latin-1 before translating it.
QString Tr(const char* Text) {
    return ::Translate(QString::fromLatin1(Text));
}

QString Title() {
    return Format(QStringLiteral("%s - %s"), {Tr("Adding petrol"), Tr("Direct injection")});
}

QString UseSuggestedQuestion() {
    return Title() + KCrLf + KCrLf +
           Tr("Do you want to use the suggested petrol adding for high fuel pressure letting off (ranges and "
              "values)?");
}

// No bounds check is made. With 15 points, cell (6, 1) is entry 6 * 15 + 1 = 91.
TMapCorrsValueVariable* CellOf(TMapCorrs* Map, int Col, int Row) {
    return Map->FCorrValue[static_cast<std::size_t>(Col * KMapCorrsPoints + Row)];
}

}  // namespace

namespace {

// The three highest pressures kept as the points come (the first three as they are), and Pmin.
void CollectPressures(const std::vector<double>& Pressures, double& Pmin, std::array<double, 3>& H) {
    // Pmin starts at the cap, so pressures above 4.6 never raise it. After the first three points,
    // H is sorted ascending and each new point overwrites the highest slot it exceeds, scanning
    // from the top. For example, {3, 4, 5} with 4.5 becomes {3, 4.5, 5}.
    Pmin = KPressureCap;
    H = {0, 0, 0};
    for (std::size_t i = 0; i < Pressures.size(); ++i) {
        const double p = Pressures[i];
        Pmin = std::min(Pmin, p);
        if (i < 3) {
            H[i] = p;
            continue;
        }
        std::sort(H.begin(), H.end());
        for (int k = 2; k >= 0; --k) {
            if (H[static_cast<std::size_t>(k)] < p) {
                H[static_cast<std::size_t>(k)] = p;
                break;
            }
        }
    }
}

// The 15 column breakpoints from the lowest pressure and the mean of the three highest.
std::array<double, 15> ColumnBreakpoints(double Pmin, double Pavg) {
    std::array<double, 15> x{};
    // The top three breakpoints are capped at 4.6 and stay at least 0.1 apart. For Pavg 3.0: x14 =
    // min(3.9, 4.6) = 3.9, x13 = min(3.8, 3.6) = 3.6, x12 = min(3.5, 3.3) = 3.3.
    x[14] = std::min(1.3 * Pavg, KPressureCap);
    x[13] = std::min(x[14] - 0.1, 1.2 * Pavg);
    x[12] = std::min(x[13] - 0.1, 1.1 * Pavg);
    // For Pmin 1.5: x0 = 1.2, x1 = max(1.3, 1.5) = 1.5, x2 = max(1.6, 1.8) = 1.8. x0 never goes
    // below 0.801.
    x[0] = 0.8 * Pmin <= 0.801 ? 0.801 : 0.8 * Pmin;
    x[1] = std::max(x[0] + 0.1, Pmin);
    x[2] = std::max(x[1] + 0.1, 1.2 * Pmin);
    // Fills x3 to x11 in equal tenths of the span from x2 to x12. With 1.8 and 3.3 the step is
    // 0.15, giving x3 = 1.95 up to x11 = 3.15.
    for (int k = 1; k <= 9; ++k) {
        x[static_cast<std::size_t>(2 + k)] = x[2] + k * (x[12] - x[2]) / 10;
    }
    return x;
}

}  // namespace

namespace {

// The gas map T completes the petrol map S: S's ranges, enabled, -10 where S adds petrol.
void ComplementaryGasMap(TOrvexLogic* Logic, TMapCorrs* Source, TMapCorrs* Target, TSectionName Config,
                         TSectionName Values) {
    // The lock only covers reading the name and is released before the question is shown.
    QString name;
    {
        TVariable::TSectionLock lock;
        name = Target->FormatMapCorrsName(cfoFullDesc);
    }
    if (!Common->YesNoQuestion(
            Tr("Do you want to enable and automatically configure complementary gas corrections map?") +
            Format(QStringLiteral(" - (%s)"), {name}) + KCrLf + KCrLf + Tr("CAUTION") +
            QStringLiteral("!!!") + KCrLf +
            Tr("All existing settings of this corrections map will be overwritten") + QStringLiteral("."))) {
        return;
    }
    // Both target sections are reset to standard before the copy, so the reset cannot overwrite
    // it. Each cell is -10 where the source is above 0 (for example 400) and 0 otherwise.
    // Answering No leaves the target untouched.
    TSectionNames sections;
    sections.Include(Config);
    sections.Include(Values);
    Logic->SetStandardSettings(sections, false);
    TVariable::TSectionLock lock;
    Target->CopyMapCorrs(Source, true, false, false);
    Target->FCorrsEnabled->SetEnabled(true);
    for (int i = 0; i < KMapCorrsCells; ++i) {
        Target->FCorrValue[static_cast<std::size_t>(i)]->SetDoubleValue(
            Source->FCorrValue[static_cast<std::size_t>(i)]->DoubleValue() > 0 ? -10.0 : 0.0);
    }
}

void StandardSettings(TOrvexLogic* Logic, std::initializer_list<TSectionName> List) {
    TSectionNames sections;
    for (TSectionName s : List) {
        sections.Include(s);
    }
    Logic->SetStandardSettings(sections, false);
}

}  // namespace

// Map 6 is index 5. The reset runs before the fill, so only columns 6 to 14 of rows 0 and 1 (18
// cells) become 400, and all other cells keep their standard values.
void TOrvexController::EnableDIPetrolAddingAfterStop() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo || !FLogic || !Common->YesNoQuestion(UseSuggestedQuestion())) {
        return;
    }
    StandardSettings(FLogic, {snTarvoMapCorrs6, snTarvoMapCorrsVal6});
    TUIStateTarvo* ui = tarvo->UIState();
    TMapCorrs* map6 = ui->FMapCorrs[5];
    {
        TVariable::TSectionLock lock;
        map6->FCorrsEnabled->SetEnabled(true);
        for (int c = 6; c < KMapCorrsPoints; ++c) {
            for (int r = 0; r <= 1; ++r) {
                CellOf(map6, c, r)->SetDoubleValue(KAddPetrol);
            }
        }
    }
    // Map 2 (index 1) has its own question. Declining it still leaves map 6 filled.
    ComplementaryGasMap(FLogic, map6, ui->FMapCorrs[1], snTarvoMapCorrs2, snTarvoMapCorrsVal2);
}

void TOrvexController::EnableDIPetrolPetrolAddingSmart() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!tarvo || !FLogic) {
        return;
    }
    const QString needed =
        Tr("Automatic calculation of petrol adding is made on the basis of the collected high "
           "pressure map while driving on petrol");
    if (!Common->YesNoQuestion(UseSuggestedQuestion() + KCrLf + KCrLf + needed + QStringLiteral(".") + KCrLf +
                               Tr("It is necessary to collect at least 75% of petrol high pressure map") +
                               QStringLiteral("."))) {
        return;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    std::vector<double> pressures;
    std::vector<double> pcols;
    int calcedPcol = 0;
    {
        // The points are copied under the lock, up to the smaller of the last index and the vector
        // size, so the calculation below runs without holding the lock.
        TVariable::TSectionLock lock;
        const int n = std::min<int>(ui->FLocalLastPetrolMapPointIdx->IntValue(),
                                    static_cast<int>(ui->FLocalMapPetrol.size()));
        for (int i = 0; i < n; ++i) {
            TMapPoint* point = ui->FLocalMapPetrol[static_cast<std::size_t>(i)];
            pressures.push_back(point->FFuelPressure->DoubleValue());
            pcols.push_back(point->FLocalPcol->DoubleValue());
        }
        calcedPcol = ui->FConfigCalcedPcolType->IntValue();
    }
    const QString impossible = Title() + KCrLf + KCrLf +
                               Tr("Unfortunately it is impossible to automatically calculate petrol adding") +
                               QStringLiteral(".") + KCrLf + KCrLf + Tr("CAUTION") + QStringLiteral("!!!") +
                               KCrLf + needed + KCrLf +
                               Tr("It is necessary to collect at least 75% of petrol map");
    // With fewer than 60 points, an error is shown and map 7 is not changed.
    if (static_cast<int>(pressures.size()) < KMinPetrolPoints) {
        Common->ErrorMessage(impossible);
        return;
    }
    double pmin = 0;
    std::array<double, 3> h{};
    CollectPressures(pressures, pmin, h);
    const std::array<double, 15> x = ColumnBreakpoints(pmin, (h[0] + h[1] + h[2]) / 3);
    // Pressures collected in a narrow band give descending middle breakpoints, which the map's
    // checks reject: refused before map 7 is touched.
    if (!(x[2] < x[12])) {
        Common->ErrorMessage(impossible);
        return;
    }

    // Map 7 is reset only after every check has passed.
    StandardSettings(FLogic, {snTarvoMapCorrs7, snTarvoMapCorrsVal7});
    TMapCorrs* map7 = ui->FMapCorrs[6];
    {
        TVariable::TSectionLock lock;
        map7->FCorrsEnabled->SetEnabled(true);
        // A configured pcol type above 1 switches the column range before the breakpoints are
        // written into FLocalRangeX.
        if (calcedPcol > 1) {
            map7->ChangeMapCorrsRangeCols(MapCorrs_Range_CalcedPcol);
        }
        for (int c = 0; c < KMapCorrsPoints; ++c) {
            map7->FLocalRangeX[static_cast<std::size_t>(c)]->SetDoubleValue(x[static_cast<std::size_t>(c)]);
        }
        double previous = 0;
        // For each row breakpoint y, pr is the highest pressure among the points whose pcol lies
        // within 0.05 of y. If no point qualifies, found stays false.
        for (int r = 0; r < KMapCorrsPoints; ++r) {
            const double y = map7->FLocalRangeY[static_cast<std::size_t>(r)]->DoubleValue();
            double pr = 0;
            bool found = false;
            for (std::size_t i = 0; i < pressures.size(); ++i) {
                if (pcols[i] >= y - 0.05 && pcols[i] <= y + 0.05 && pressures[i] > pr) {
                    pr = pressures[i];
                    found = true;
                }
            }
            // Example: y 0.7 and pr 3.0 give a limit of 3.3. If the previous row's limit was 3.5,
            // the limit becomes 3.5, because above y 0.45 limits never fall from row to row.
            const double factor = y < 0.55 ? 1.05 : (y < 0.85 ? 1.1 : 1.2);
            double limit = std::min(pr * factor, KPressureCap);
            if (y > 0.45) {
                limit = std::max(limit, previous);
            }
            previous = limit;
            // Columns 0 and 1 are never marked. Below column 13, a marked cell also marks every
            // lower row of its column. Columns 13 and 14, and any breakpoint above 4.35, are
            // marked even when no point was found.
            for (int c = 2; c < KMapCorrsPoints; ++c) {
                const double xc = x[static_cast<std::size_t>(c)];
                if (found && xc > limit) {
                    CellOf(map7, c, r)->SetDoubleValue(KAddPetrol);
                    if (c < 13) {
                        for (int k = r; k >= 0; --k) {
                            CellOf(map7, c, k)->SetDoubleValue(KAddPetrol);
                        }
                    }
                }
                if (c >= 13 || xc > 4.35) {
                    CellOf(map7, c, r)->SetDoubleValue(KAddPetrol);
                }
            }
        }
    }
    const QString caution = Tr("CAUTION") + QStringLiteral("!!!") + KCrLf;
    Common->InformationMessage(
        Title() + KCrLf + KCrLf +
        Tr("Program automatically determined petrol adding based on the collected high pressure map") +
        QStringLiteral(".") + KCrLf + KCrLf + caution +
        Tr("It is strongly suggested to check the following things") + QStringLiteral(":") + KCrLf +
        QStringLiteral("  * ") +
        Tr("Are there any engine work conditions where the gas ECU is not adding petrol but it should?") +
        KCrLf + QStringLiteral("  * ") +
        Tr("Are there any engine work conditions where the gas ECU is constantly adding petrol during stable "
           "driving or on the idle?") +
        KCrLf +
        Tr("If any of the above takes place you should adjust adding petrol to eliminate those situations") +
        QStringLiteral("."));
    // Map 3 (index 2) complements map 7 and asks its own question.
    ComplementaryGasMap(FLogic, map7, ui->FMapCorrs[2], snTarvoMapCorrs3, snTarvoMapCorrsVal3);
}

// Only map 8's configuration section is reset. Every cell gets the smaller of the truncated
// default and the DI reference delay: a default of 12.7 with a delay of 10 gives 10, and a default
// of 8.9 with a delay of 10 gives 8.
void TOrvexController::EnableDIAngleDelayMap() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (!tarvo || !di || !FLogic) {
        return;
    }
    StandardSettings(FLogic, {snTarvoMapCorrs8});
    TMapCorrs* map8 = tarvo->UIState()->FMapCorrs[7];
    TVariable::TSectionLock lock;
    map8->FCorrsEnabled->SetEnabled(true);
    const int value = std::min(static_cast<int>(Trunc(map8->FLocalDefaultCorrValue->DoubleValue())),
                               static_cast<int>(di->UIState()->FDIRefDelay->IntValue()));
    for (TMapCorrsValueVariable* cell : map8->FCorrValue) {
        cell->SetDoubleValue(value);
    }
}
