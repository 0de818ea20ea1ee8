/*
 * Builds the automatic-return configuration page from named widgets, most of them laid out by the
 * local Condition helper. Condition makes one bordered row: a caption, a threshold button, an
 * optional unit and an indicator at the right end. Several rows are then enlarged or extended with
 * extra controls in the space the missing unit leaves. The right column holds the advanced
 * conditions and four error boxes built from a table. Below them is the
 * switch-to-petrol-on-cut-off box, which is built by a separate static method.
 */
#include "Win.PageConfigAutoReturn.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

namespace {

constexpr TColor KSalmon = 0xC4D6FB;  // RGB 251, 214, 196

// One condition box: caption, threshold button, unit and its indicator at the right end.
TAdvGroupBox* Condition(QWidget* Parent, const char* Box, int Y, const char* CaptionLabel,
                        const QString& Caption, const char* Button, const QString& Unit, const char* Panel,
                        const char* Indicator, int W = 384) {
    using namespace PageLayout;
    // Every row starts at x 4 and is 28 pixels high. Callers that add a second row resize the box
    // afterwards.
    TAdvGroupBox* box = Group(Parent, Box, QString(), 4, Y, W, 28);
    box->SetBorderColor(clSilver);
    Label(box, CaptionLabel, Caption, 6, 5, 132, 18);
    Glow(box, Button, 140, 2, 86);
    // With an empty unit, no label is made, which leaves x 230 onward free for the caller's own
    // controls.
    if (!Unit.isEmpty()) {
        // The unit label's name is the caption label's name plus "Unit", for example
        // "LblConfAutoRetRpmMinUnit".
        Label(box, (QByteArray(CaptionLabel) + "Unit").constData(), Unit, 230, 5, 60, 18);
    }
    // The indicator is placed from the right edge, so with the default width of 384 it sits at x
    // 358.
    SimpleStatus(box, Panel, Indicator, W - 26, 4);
    return box;
}

}  // namespace

TPageConfigAutoReturn::TPageConfigAutoReturn(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigAutoReturn", "PageConfigAutoReturn", &TPageConfigAutoReturn::BuildLayout, false}) {}

void TPageConfigAutoReturn::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- the master switch
    Check(Parent, "ChBConfStrategiesActive", QString(), 8, 6, 18);
    Label(Parent, "LblStrategiesActive", QStringLiteral("Switching to PETROL with automatic return to GAS"),
          28, 6, 330);
    auto* occurred =
        MultiStatus(Parent, "PnlAutoReturnModeOccured", "StIAutoReturnModeOccured", KSalmon, 364, 4);
    // The occurrence indicator starts with the caption "0".
    occurred->SetCaption(QStringLiteral("0"));
    QFrame* valve = Panel(Parent, "PnlCloaseGasValveOnAutoRet", 394, 4, 392, 22);
    Check(valve, "ChBCloaseGasValveOnAutoRet", QStringLiteral(".Close gas valve on AutoRet"), 4, 1, 380);

    // --- the basic conditions
    QWidget* g = Group(Parent, "GrBConfPetrolAutoRet", QString(), 2, 28, 392, 370);
    // Each call advances y before it is used, giving rows at 6, 40, 74, 108, 142 and 176, then 210
    // for the Tgas row.
    int y = 6;
    const int step = 34;
    Condition(g, "OptionAutoRetRpmMin", y, "LblConfAutoRetRpmMin", QStringLiteral("RPM <"),
              "GwBConfAutoRetRpmMin", QStringLiteral("[r/min]"), "PnlLowRPMModeActive",
              "StILowRPMModeActive");
    Condition(g, "OptionAutoRetRpmMax", y += step, "LblConfAutoRetRpmMax", QStringLiteral("RPM >"),
              "GwBConfAutoRetRpmMax", QStringLiteral("[r/min]"), "PnlHighRPMModeActive",
              "StIHighRPMModeActive");
    Condition(g, "OptionAutoRetTbMax", y += step, "LblConfAutoRetTbMax", QStringLiteral("Petrol time >"),
              "GwBConfAutoRetTbMax", QStringLiteral("[ms]"), "PnlRealAutoRetTbMaxActive",
              "StIRealAutoRetTbMaxActive");
    Condition(g, "OptionAutoRetLoadTbMax", y += step, "LblConfAutoRetLoadTbMax",
              QStringLiteral("Load (petrol) >"), "GwBConfAutoRetLoadTbMax", QStringLiteral("[%]"),
              "PnlHighLoadPetrolActive", "StIHighLoadPetrolActive");
    Condition(g, "OptionAutoRetLoadEngineMax", y += step, "LblConfAutoRetLoadEngineMax",
              QStringLiteral("Engine load >"), "GwBConfAutoRetLoadEngineMax", QStringLiteral("[%]"),
              "PnlRealHighEngineLoadActive", "StIRealHighEngineLoadActive");
    Condition(g, "OptionAutoRetPcolMin", y += step, "LblConfAutoRetPcolMin", QStringLiteral("MAP <"),
              "GwBConfAutoRetPcolMin", QStringLiteral("[bar]"), "PnlLowPcolActive", "StILowPcolActive");
    TAdvGroupBox* tgas = Condition(g, "OptionAutoRetTgasMin", y += step, "LblConfAutoRetTgasMin",
                                   QStringLiteral("Tgas [C.deg] <"), "GwBConfAutoRetTgasMin", QString(),
                                   "PnlLowTgasAndHighLoadPetrolActive", "StILowTgasAndHighLoadPetrolActive");
    // The Tgas row grows to 54 pixels and keeps its width. Its load type and value buttons then
    // fit on a second line at y 28.
    tgas->resize(tgas->width(), 54);
    Glow(tgas, "GwBConfAutoRetTgasLoadType", 140, 28, 130);
    Glow(tgas, "GwBConfAutoRetTgasLoadValue", 274, 28, 60);
    // The extra 26 pixels make room for that taller row: Tred lands at 210 + 26 + 34 = 270.
    y += 26;
    TAdvGroupBox* tred = Condition(g, "OptionAutoRetTredMin", y += step, "LblConfAutoRetTredMin",
                                   QStringLiteral("Tred [C.deg] <"), "GwBConfAutoRetTredMin", QString(),
                                   "PnlLowTredAndHighLoadPetrolActive", "StILowTredAndHighLoadPetrolActive");
    tred->resize(tred->width(), 54);
    Glow(tred, "GwBConfAutoRetTredLoadType", 140, 28, 130);
    Glow(tred, "GwBConfAutoRetTredLoadValue", 274, 28, 60);
    // Long cut-off lands at 270 + 26 + 34 = 330 and ends at 358, inside the group's height of 370.
    y += 26;
    TAdvGroupBox* cut = Condition(g, "OptionAutoRetLongCutOffTime", y += step, "LblConfAutoRetLongCutOffTime",
                                  QStringLiteral("Long cut-off [s]"), "GwBConfAutoRetLongCutOffTime",
                                  QString(), "PnlLongCutOffActive", "StILongCutOffActive");
    // This row has no unit, so the per-cylinder time label takes the unit's place at x 230.
    Label(cut, "LblConfAutoRetLongCutOffCylTime", QStringLiteral("Cyl. [s]"), 230, 5, 50, 18);
    Glow(cut, "GwBConfAutoRetLongCutOffCylTime", 280, 2, 70);

    // --- cold engine, analogue input, timed low RPM
    QWidget* a = Group(Parent, "GrBConfPetrolAutoRetAdvanced", QString(), 396, 28, 392, 156);
    TAdvGroupBox* cold =
        Condition(a, "OptionAutoRetRpmMinCold", 6, "LblConfAutoRetRpmMinCold",
                  QStringLiteral("Cold engine: RPM <"), "GwBConfAutoRetRpmMinCold", QString(),
                  "PnlRealAutoRetRpmMinColdActive", "StIRealAutoRetRpmMinColdActive");
    // The coolant threshold also uses the free unit slot of its row.
    Label(cold, "LblConfAutoRetRpmMinColdTeng", QStringLiteral("Teng <"), 230, 5, 44, 18);
    Glow(cold, "GwBConfAutoRetRpmMinColdTeng", 274, 2, 76);
    TAdvGroupBox* acDelco =
        Condition(a, "OptionAutoRetRpmMinACDelco", 40, "LblAutoRetRpmMinACDelco",
                  QStringLiteral("ACDelco: RPM <"), "GwBAutoRetRpmMinACDelco", QString(),
                  "PnlRealAutoRetRpmMinACDelcoActive", "StIRealAutoRetRpmMinACDelcoActive");
    Label(acDelco, "LblAutoRetRpmMinACDelcoInput1", QStringLiteral("In1 [V] <"), 230, 5, 44, 18);
    Glow(acDelco, "GwBAutoRetRpmMinACDelcoInput1", 274, 2, 76);
    TAdvGroupBox* timed =
        Condition(a, "OptionAutoRetRpmMinTimeOnly", 74, "LblConfAutoRetRpmMinTimeOnly",
                  QStringLiteral("Temporary to petrol: RPM <"), "GwBConfAutoRetRpmMinTimeOnlyRpm", QString(),
                  "PnlAutoRetRpmMinTimeOnlyActive", "StIAutoRetRpmMinTimeOnlyActive");
    // This row is the only one in the right-hand group that becomes two lines tall. It runs from y
    // 74 to 128, inside the group's 156.
    timed->resize(timed->width(), 54);
    Label(timed, "LblConfAutoRetRpmMinTimeOnlyDelay", QStringLiteral("for [s]"), 230, 5, 44, 18);
    Glow(timed, "GwBConfAutoRetRpmMinTimeOnlyDelay", 274, 2, 76);
    Label(timed, "LblConfAutoRetRpmMinTimeOnlyHysteresis", QStringLiteral("Hysteresis [r/min]"), 6, 31, 132,
          18);
    Glow(timed, "GwBConfAutoRetRpmMinTimeOnlyHysteresis", 140, 28, 86);

    // --- the four errors whose action may be the automatic return
    QWidget* e = Group(Parent, "AdvGrBErrorsAutoRet", QString(), 396, 188, 392, 150);
    struct TErrorBox {
        const char* Box;
        const char* Caption;
        const char* Panel;
        const char* Indicator;
        const char* Button;
    };
    // Each entry names all the widgets of one error box. Their label names are derived from the
    // Box field rather than listed.
    const TErrorBox errors[] = {
        {"GrBPetrolInjMerge", "Petrol injectors merged", "PnlStIPetrolInjMerge", "StIPetrolInjMerge",
         "GwBPetrolInjMerge"},
        {"GrBGasInjMerge", "Gas injectors merged", "PnlStIGasInjMerge", "StIGasInjMerge", "GwBGasInjMerge"},
        {"GrBOBDProblems", "OBD - problem with reading required parameters", "PnlStIOBDProblems",
         "StIOBDProblems", "GwBOBDProblems"},
        {"GrBHighCurrSrcTemp", "High temperature (current sources)", "PnlStIHighCurrSrcTemp",
         "StIHighCurrSrcTemp", "GwBHighCurrSrcTemp"},
    };
    // The rows step by 36 pixels, at 6, 42, 78 and 114. The last one ends at 146, inside the
    // group's 150.
    int ey = 6;
    for (const TErrorBox& error : errors) {
        TAdvGroupBox* box = Group(e, error.Box, QString(), 4, ey, 384, 32);
        box->SetBorderColor(clSilver);
        // Skipping the first three characters of Box turns "GrBPetrolInjMerge" into
        // "LblPetrolInjMerge". This needs every Box name to start with a three-character prefix.
        Label(box, (QByteArray("Lbl") + (error.Box + 3)).constData(), QLatin1String(error.Caption), 6, 1, 258,
              30)
            ->setWordWrap(true);
        SimpleStatus(box, error.Panel, error.Indicator, 268, 6);
        Glow(box, error.Button, 296, 4, 84, 24, QStringLiteral("Action..."));
        ey += 36;
    }
    // The box sits under the error group in the right column.
    BuildSwitchToPetrolOnCutOff(Parent, 396, 342);
}

void TPageConfigAutoReturn::BuildSwitchToPetrolOnCutOff(QWidget* Parent, int X, int Y) {
    using namespace PageLayout;
    TAdvGroupBox* cutOff = Group(Parent, "GrBDISwitchToPetrolOnCutoff",
                                 QStringLiteral("Switch to petrol on cut-off"), X, Y, 392, 50);
    QFrame* option = Panel(cutOff, "PnlDIToPetrolOnCutOff", 4, 18, 340, 24);
    Check(option, "ChBDIToPetrolOnCutOff", QStringLiteral("Switch to petrol on cut-off"), 2, 2, 330);
    // The indicator is placed in the group itself, to the right of the option panel, not inside
    // that panel.
    MultiStatus(cutOff, "PnlDISwitchedToPetrolOnCutOff", "StIDISwitchedToPetrolOnCutOff", clRed, 352, 18);
}
