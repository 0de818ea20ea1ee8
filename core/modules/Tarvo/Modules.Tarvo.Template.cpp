/*
 * Turns recorded petrol and gas map points into template points for a gas model, merges them into
 * the model's points, and fits a cubic trend. Points are averaged per pressure class, and a
 * least-squares line per map marks the worst-fitting class to skip. Each remaining gas class then
 * gets a petrol time from a local line through nearby petrol classes and a gas time read off the
 * original model. The resulting ModMap is what MergeTemplateIntoModel takes: it copies the
 * original model, may add or move one point near the largest template time, refits later points
 * and rescales the points above the last refit.
 */
#include "Modules.Tarvo.Template.h"

#include "Lib.Rtl.h"
#include "Modules.Tarvo.Maps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double KClassWindow = 0.15;     // bar either side of a gas class
constexpr double KExtensionNear = 1.5;    // ms below the template's largest Tb
constexpr double KExtensionOffset = 0.5;  // ms below it for a new point
constexpr double KFitWindowLow = 0.8;     // of a model point's Tb
constexpr double KFitWindowHigh = 1.2;
constexpr double KFitWidening = 1.0;  // ms each side per failed attempt
// With 1 ms of widening per failed attempt, the ninth attempt reaches 8 ms further out on each
// side than the first.
constexpr int KFitAttempts = 9;
// Model points 0 to 2 are never refitted.
constexpr int KFirstFittedPoint = 3;
constexpr int KTrendMinPoints = 15;
constexpr double KTrendMinSpan = 5;  // ms
// Starting value for the smallest petrol time; any smaller point time replaces it.
constexpr double KTrendStartMin = 1048575;

// Count must be at least 1, because std::clamp needs its lower bound not above its upper bound;
// with 15 points, -1 gives 0 and 20 gives 14.
int ClampIndex(int Index, int Count) {
    return std::clamp(Index, 0, Count - 1);
}

// y at X on the straight line through A and B; A's gas time where the line is vertical.
double LineAt(const TDoubleModelPoint& A, const TDoubleModelPoint& B, double X) {
    if (B.Tb == A.Tb) {
        return A.Tg;
    }
    // Extrapolates as well as interpolates: A (2, 3), B (4, 7) and X = 5 give 3 + 4 * 3 / 2 = 9.
    return A.Tg + (B.Tg - A.Tg) * (X - A.Tb) / (B.Tb - A.Tb);
}

// Sums of a least-squares line.
struct TSums {
    double N = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
    void Add(double X, double Y) {
        N += 1;
        Sx += X;
        Sy += Y;
        Sxx += X * X;
        Sxy += X * Y;
    }
    // Det is zero when N < 2 or all X are equal, and Slope and Intercept divide by it, so callers
    // first make sure there are points on both sides of some X.
    double Det() const { return N * Sxx - Sx * Sx; }
    double Slope() const { return (N * Sxy - Sx * Sy) / Det(); }
    double Intercept() const { return (Sxx * Sy - Sx * Sxy) / Det(); }
};

// Cofactor expansion of a 3x3 determinant along its first row.
double Det3(const std::array<std::array<double, 3>, 3>& M) {
    return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
           M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
}

// By expansion along the first row.
double Det4(const std::array<std::array<double, 4>, 4>& M) {
    double det = 0;
    for (int c = 0; c < 4; ++c) {
        std::array<std::array<double, 3>, 3> minor{};
        for (int r = 1; r < 4; ++r) {
            int mc = 0;
            for (int k = 0; k < 4; ++k) {
                if (k != c) {
                    minor[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(mc++)] =
                        M[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
                }
            }
        }
        // Cofactor signs alternate along the first row: +, -, +, -.
        const double sign = c % 2 == 0 ? 1 : -1;
        det += sign * M[0][static_cast<std::size_t>(c)] * Det3(minor);
    }
    return det;
}

}  // namespace

std::vector<TRecordedMapPoint> RecordedMapPoints(std::span<TMapPoint* const> Points, int Count) {
    std::vector<TRecordedMapPoint> recorded;
    // Every pointer among the first n points, and the variables they hold, must be valid. A
    // negative Count gives an empty result.
    const int n = std::clamp(Count, 0, static_cast<int>(Points.size()));
    recorded.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TMapPoint* p = Points[static_cast<std::size_t>(i)];
        recorded.push_back({p->FPcolClass->IntValue(), p->FLocalPcol->DoubleValue(), p->FTb->DoubleValue()});
    }
    return recorded;
}

void CalculateClassAverages(std::span<const TRecordedMapPoint> Points, TMapClassAverages& Classes) {
    // Resets all 80 classes, so classes without points end with zero pressure, time and count.
    Classes.fill({});
    for (const TRecordedMapPoint& p : Points) {
        if (p.PcolClass < 0 || p.PcolClass >= KMapClassCount) {
            continue;
        }
        TMapClassAverage& c = Classes[static_cast<std::size_t>(p.PcolClass)];
        // The pressure is overwritten, not averaged: each class keeps its last point's pressure.
        c.Pcol = p.LocalPcol;
        c.Tb += p.Tb;
        ++c.Count;
    }
    for (TMapClassAverage& c : Classes) {
        if (c.Count > 0) {
            // Tb is summed first and divided here, so empty classes keep Tb 0 and are never
            // divided by zero.
            c.Tb /= c.Count;
        }
    }
}

TMapLine FitMapLine(std::span<const TRecordedMapPoint> Points) {
    TSums s;
    for (const TRecordedMapPoint& p : Points) {
        s.Add(p.LocalPcol, p.Tb);
    }
    // The negated comparison also rejects a NaN determinant; fewer than two distinct pressures
    // give Det 0 and so the zero line.
    if (!(s.Det() > 0)) {
        return {};
    }
    return {s.Slope(), s.Intercept()};
}

// Ties keep the lower class because the comparison is strict. With the zero line the residual is
// minus the class average, so the class with the largest average Tb is picked.
int FindOutlierClass(const TMapClassAverages& Classes, const TMapLine& Line, int ClassLimit) {
    int outlier = 0;
    double largest = 0;
    const int limit = std::clamp(ClassLimit, 0, KMapClassCount);
    for (int k = 0; k < limit; ++k) {
        const TMapClassAverage& c = Classes[static_cast<std::size_t>(k)];
        if (c.Count < 1) {
            continue;
        }
        const double residual = Line.Slope * c.Pcol + Line.Intercept - c.Tb;
        if (residual * residual > largest) {
            largest = residual * residual;
            outlier = k;
        }
    }
    return outlier;
}

double ModelGasTime(const TDoubleModelPoints& Model, int LastIdx, double Tb) {
    // Clamping keeps the index inside the array even when LastIdx is out of range.
    const int last = ClampIndex(LastIdx, KModelPointCount);
    if (last < 1) {
        return Model[0].Tg;
    }
    int j = 1;
    // Stops at the first point whose Tb is above the target, or at last, so it reads the points as
    // ascending in Tb. Example: times 0, 2, 4, 6 with last 3 and Tb 5 end with j = 3, so points 2
    // and 3 give the line.
    while (j < last && !(Model[static_cast<std::size_t>(j)].Tb > Tb)) {
        ++j;
    }
    // Beyond the last point the last segment is extended.
    return LineAt(Model[static_cast<std::size_t>(j - 1)], Model[static_cast<std::size_t>(j)], Tb);
}

TTemplateResult CalculateModMapPoints(std::span<const TRecordedMapPoint> PetrolPoints,
                                      std::span<const TRecordedMapPoint> GasPoints,
                                      const TDoubleModelPoints& OriginalModel, int OriginalModelLastIdx,
                                      std::array<TDoubleModelPoint, KMapClassCount>& Template) {
    TTemplateResult result;
    CalculateClassAverages(PetrolPoints, result.Petrol);
    CalculateClassAverages(GasPoints, result.Gas);
    // The petrol search covers only the classes below the number of petrol points (at most 80);
    // the gas search covers all 80.
    const int petrolOutlier =
        FindOutlierClass(result.Petrol, FitMapLine(PetrolPoints), static_cast<int>(PetrolPoints.size()));
    const int gasOutlier = FindOutlierClass(result.Gas, FitMapLine(GasPoints), KMapClassCount);

    for (int k = 0; k < KMapClassCount; ++k) {
        // The gas outlier never gets a template point, and its Template entry keeps its old value.
        if (k == gasOutlier) {
            continue;
        }
        const TMapClassAverage& gas = result.Gas[static_cast<std::size_t>(k)];
        // Example: a gas class at 1.00 bar takes the petrol classes from 0.85 to 1.15 bar.
        const double low = gas.Pcol - KClassWindow;
        const double high = gas.Pcol + KClassWindow;
        TSums s;
        int below = 0;
        int above = 0;
        for (int l = 0; l < KMapClassCount; ++l) {
            const TMapClassAverage& petrol = result.Petrol[static_cast<std::size_t>(l)];
            // Classes without points take part too: they sit at 0 bar.
            if (l == petrolOutlier || petrol.Pcol < low || petrol.Pcol > high) {
                continue;
            }
            s.Add(petrol.Pcol, petrol.Tb);
            (petrol.Pcol < gas.Pcol ? below : above) += 1;
        }
        // At least one class strictly below the gas pressure and one at or above it means two
        // distinct pressures, so Det is not zero in Slope and Intercept.
        if (below < 1 || above < 1) {
            continue;
        }
        // The petrol time comes from the local line at the gas class's pressure. The gas time
        // comes from the original model at the gas map's average petrol time for that class.
        const TDoubleModelPoint point{s.Slope() * gas.Pcol + s.Intercept(),
                                      ModelGasTime(OriginalModel, OriginalModelLastIdx, gas.Tb)};
        Template[static_cast<std::size_t>(k)] = point;
        result.ModMap.push_back(point);
        result.ModMapClasses.push_back(k);
    }
    return result;
}

TMergeResult MergeTemplateIntoModel(const TDoubleModelPoints& OriginalModel, int OriginalModelLastIdx,
                                    const std::vector<TDoubleModelPoint>& ModMap,
                                    TDoubleModelPoints& Working) {
    TMergeResult result;
    int last = ClampIndex(OriginalModelLastIdx, KModelPointCount);
    // last is at least 0 after clamping, so point 0 is always copied; Working entries above last
    // keep the caller's values.
    for (int o = 0; o <= last; ++o) {
        Working[static_cast<std::size_t>(o)] = OriginalModel[static_cast<std::size_t>(o)];
        result.ModPoints.push_back(OriginalModel[static_cast<std::size_t>(o)]);
    }

    // Starts at 0, so an empty ModMap gives 0, and the extension below then runs only if
    // Working[2].Tb is negative.
    double largest = 0;
    for (const TDoubleModelPoint& p : ModMap) {
        largest = std::max(largest, p.Tb);
    }
    // Working receives rounded copies of new points, while ModPoints keeps them unrounded.
    auto rounded = [](const TDoubleModelPoint& P) {
        return TDoubleModelPoint{static_cast<double>(Round(P.Tb)), static_cast<double>(Round(P.Tg))};
    };
    // A point just below the template's largest petrol time, unless the model has one there.
    if (Working[2].Tb < largest) {
        const int end = last;  // the bound is taken once: an inserted point ends the pass
        // Example: largest 10 and model times 0, 2, 5, 8, 12 with last 4. The point at 8 is
        // neither within 1.5 ms below 10 nor above it, so the pass goes on. The point at 12 is the
        // first above, so a point at 9.5, with a gas time on the 8..12 segment, is inserted at
        // index 4 and last becomes 5.
        for (int a = 0; a <= end; ++a) {
            const double d = Working[static_cast<std::size_t>(a)].Tb;
            if (largest - KExtensionNear < d && d < largest) {
                break;
            }
            if (!(d > largest)) {
                continue;
            }
            if (a == 0) {
                break;  // no segment below the first point
            }
            const auto ai = static_cast<std::size_t>(a);
            const double tb = largest - KExtensionOffset;
            const TDoubleModelPoint point{tb, LineAt(result.ModPoints[ai - 1], result.ModPoints[ai], tb)};
            // If the first point beyond largest is not the last one, that point is replaced
            // instead of a new one being added.
            if (a < last) {
                result.ModPoints[ai] = point;
                Working[ai] = rounded(point);
                break;
            }
            // With all 15 points in use nothing is inserted, and the pass ends because a already
            // equals end.
            if (last < KModelPointCount - 1) {
                result.ModPoints.insert(result.ModPoints.begin() + a, point);
                // Only the former last point has to move up, because no point lies above last.
                Working[ai + 1] = Working[ai];
                Working[ai] = rounded(point);
                ++last;
            }
        }
    }

    // Refit points 3 onwards from the template points around them.
    std::array<double, KModelPointCount> before{};
    // before keeps each point's gas time from before its refit, for the scaling step below.
    for (int j = KFirstFittedPoint; j <= last; ++j) {
        const auto ji = static_cast<std::size_t>(j);
        before[ji] = Working[ji].Tg;
        // x is the unrounded time from ModPoints, while the window is built from the rounded time
        // in Working.
        const double x = result.ModPoints[ji].Tb;
        double low = KFitWindowLow * Working[ji].Tb;
        double high = KFitWindowHigh * Working[ji].Tb;
        // Example: a Working time of 10 gives 8..12 on the first attempt, 7..13 on the second and
        // 0..20 on the ninth; both bounds are exclusive.
        for (int attempt = 1; attempt <= KFitAttempts; ++attempt) {
            TSums s;
            int below = 0;
            int above = 0;
            for (const TDoubleModelPoint& p : ModMap) {
                if (p.Tb > low && p.Tb < high) {
                    s.Add(p.Tb, p.Tg);
                    (p.Tb < x ? below : above) += 1;
                }
            }
            // Points on both sides of x guarantee two distinct times, so Det is not zero; a point
            // that never qualifies keeps its gas time.
            if (below >= 1 && above >= 1) {
                Working[ji].Tg = s.Slope() * x + s.Intercept();
                // Points are visited in ascending order, so LastFitted ends as the highest
                // refitted index.
                result.LastFitted = j;
                break;
            }
            low -= KFitWidening;
            high += KFitWidening;
        }
    }

    // The points above the last fitted one follow the change the extension made to it.
    if (result.LastFitted >= 0) {
        const auto j0 = static_cast<std::size_t>(result.LastFitted);
        // d is the difference between the unrounded ModPoints gas time and the Working value
        // before the refit.
        const double d = result.ModPoints[j0].Tg - before[j0];
        const double span = OriginalModel[j0].Tg - Working[0].Tg;
        // Example: d 0.4 and span 8 give a factor of 1.05, so a ModPoints gas time of 20 becomes
        // 21; a zero span leaves the factor at 1.
        const double factor = span != 0 ? 1 + d / span : 1;
        for (int j = result.LastFitted + 1; j <= last; ++j) {
            const auto ji = static_cast<std::size_t>(j);
            // Scales the ModPoints values, so the Working values above LastFitted are replaced,
            // not adjusted.
            Working[ji].Tg = result.ModPoints[ji].Tg * factor;
        }
    }
    result.LastIdx = last;
    return result;
}

std::vector<TDoubleModelPoint> CalculateTrend(std::span<const TRecordedMapPoint> Points) {
    std::vector<TDoubleModelPoint> trend;
    // Fits Pcol as a cubic in Tb, the reverse of FitMapLine, which fits Tb against Pcol.
    if (static_cast<int>(Points.size()) < KTrendMinPoints) {
        return trend;
    }
    double smallest = KTrendStartMin;
    double largest = 0;
    std::array<double, 7> sx{};   // sums of x^0 .. x^6
    std::array<double, 4> sxy{};  // sums of x^0 y .. x^3 y
    for (const TRecordedMapPoint& p : Points) {
        const double x = p.Tb;
        smallest = std::min(smallest, x);
        largest = std::max(largest, x);
        double power = 1;
        // power runs from x^0 to x^6; only the first four powers are also summed with the
        // pressure.
        for (std::size_t k = 0; k < sx.size(); ++k) {
            sx[k] += power;
            if (k < sxy.size()) {
                sxy[k] += power * p.LocalPcol;
            }
            power *= x;
        }
    }
    if (largest - smallest < KTrendMinSpan) {
        return trend;
    }
    std::array<std::array<double, 4>, 4> m{};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            // Normal equations: entry (r, c) is the sum of x^(r + c), so the matrix needs powers
            // x^0 to x^6.
            m[r][c] = sx[r + c];
        }
    }
    std::array<double, 4> coef{};
    const double det = Det4(m);
    // A singular matrix leaves all coefficients at 0, and the trend is then flat at zero pressure.
    if (det != 0) {
        for (std::size_t c = 0; c < 4; ++c) {
            // Cramer's rule: replacing column c with the right-hand sums and dividing by det gives
            // coefficient c.
            auto mc = m;
            for (std::size_t r = 0; r < 4; ++r) {
                mc[r][c] = sxy[r];
            }
            coef[c] = Det4(mc) / det;
        }
    }
    // One sample per whole ms from smallest, so a span that rounds to 6 yields seven points, from
    // smallest to smallest + 6.
    const auto steps = Round(largest - smallest);
    for (std::int64_t i = 0; i <= steps; ++i) {
        const double x = smallest + static_cast<double>(i);
        trend.push_back({x, coef[0] + coef[1] * x + coef[2] * x * x + coef[3] * x * x * x});
    }
    return trend;
}
