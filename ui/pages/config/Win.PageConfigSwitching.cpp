/*
 * Builds the switch-over configuration page's controls and nothing else: groups for switching to
 * gas, switching to petrol, adding petrol on switch-over, the EZP options and the low-RPM
 * disabling of EZP emulation. Each control gets an object name and a fixed geometry in page
 * pixels. The page adds no handlers of its own. The constructor hands BuildLayout to
 * TEngineDrivenPage with LockedByPredefined false, so unlike the injector and DI pages this page
 * is not locked by a predefined set. Three panels start hidden: the "EZP - disabled" panel over
 * the options group, and the group with the "Disable EZP emulation" notice.
 */
#include "Win.PageConfigSwitching.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "RwNotebook.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

// Status colour given to the hot-start and pump-valve indicators below.
constexpr TColor KGreen = 0x008000;

// A caption and its menu button on one row.
TAdvGlowButton* Row(QWidget* Parent, const char* LabelName, const QString& Caption, const char* Button, int Y,
                    int ButtonX = 200, int ButtonW = 110) {
    // The label starts at x 8, 3 px lower than the button so their text lines up, and ends 4 px
    // short of the button; with the default ButtonX 200 it is 188 wide and ends at x 196.
    PageLayout::Label(Parent, LabelName, Caption, 8, Y + 3, ButtonX - 12);
    return PageLayout::Glow(Parent, Button, ButtonX, Y, ButtonW);
}

}  // namespace

TPageConfigSwitching::TPageConfigSwitching(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigSwitching", "PageConfigSwitching", &TPageConfigSwitching::BuildLayout, false}) {}

void TPageConfigSwitching::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- switching to gas
    QWidget* g = Group(Parent, "GrBConfGasSwitching", QStringLiteral("Switching to gas"), 2, 2, 392, 300);
    // Narrowed to 70 px so the button ends at x 270 and leaves room for the Auto check box at x
    // 276.
    Row(g, "LblConfSwitchingTemp", QStringLiteral("Switch-over temperature [C.deg]"), "GwBConfSwitchingTemp",
        18, 200, 70);
    QCheckBox* autoTemp = Check(g, "ChBConfSwitchingTempAuto", QStringLiteral("Auto"), 276, 20, 70);
    autoTemp->setToolTip(QStringLiteral("Auto calculating switch-over temperature"));
    Row(g, "LblConfSwitchingRpm", QStringLiteral("Switch-over RPM [r/min]"), "GwBConfSwitchingRpm", 44);
    // The load row sits in its own plain panel at y 68, so its Row Y of 2 is measured from that
    // panel's top, not from the group's.
    QWidget* load = Plain(g, "GrBSwitchingMaxPcol", 0, 68, 392, 26);
    Row(load, "LblSwitchingMaxPcol", QStringLiteral("Switch-over load [bar]"), "GwBSwitchingMaxPcol", 2, 200,
        150);
    Row(g, "LblConfSwitchingDelay", QStringLiteral("Delay before switch-over [s]"), "GwBConfSwitchingDelay",
        96);
    Row(g, "LblConfValveOpenTime", QStringLiteral("Delay after valve opening [s]"), "GwBConfValveOpenTime",
        122);
    Row(g, "LblConfCylinderSwitchTime", QStringLiteral("Cylinder switch-over [s]"),
        "GwBConfCylinderSwitchTime", 148);
    // A 150 px button ends at x 350, leaving x 356 for the status indicator on the same row.
    Row(g, "LblConfInjectorsHeatingTemp", QStringLiteral("Gas injectors heating [C.deg]"),
        "GwBConfInjectorsHeatingTemp", 174, 200, 150);
    MultiStatus(g, "PnlGasInjHeating", "StIGasInjHeating", clRed, 356, 176);
    Row(g, "LblHotStartTempValue", QStringLiteral("Hot start [C.deg]"), "GwBHotStartTempValue", 200, 200,
        150);
    MultiStatus(g, "PnlIsHotStart", "StIIsHotStart", KGreen, 356, 202);
    // The activation-delay row gets its own panel like the load row, again with a Row Y of 2
    // relative to the panel at y 224.
    QWidget* delay = Plain(g, "GrBHotStartDelay", 0, 224, 392, 26);
    Row(delay, "LblHotStartDelay", QStringLiteral("Activation delay [s]"), "GwBHotStartDelay", 2);
    // A two-page notebook from y 250, 48 px high, so it ends at y 298 inside the group's 300 px.
    // Page 0 holds the cycles and time buttons. Page 1 holds only a caption.
    TRWNotebook* overlap = Notebook(g, "NtBFuelOverlap", 0, 250, 392, 48, 2);
    QWidget* petrolGas = overlap->Page(0);
    // Two rows of buttons fill the tab's 48 px.
    Label(petrolGas, "LblConfFuelOverlap", QStringLiteral("Fuel overlap (petrol-gas)"), 8, 3, 190);
    Glow(petrolGas, "GwBConfFuelOverlapCycles", 200, 0, 90);
    Label(petrolGas, "LblConfFuelOverlapCycles", QStringLiteral("[cycles]"), 294, 3, 90);
    Glow(petrolGas, "GwBConfFuelOverlapTime", 200, 24, 90);
    Label(petrolGas, "LblConfFuelOverlapTime", QStringLiteral("[ms]"), 294, 27, 90);
    Label(overlap->Page(1), "LblDIFuelOverlap", QStringLiteral("Fuel overlap (petrol-gas) [us]"), 8, 4, 190);

    // --- switching to petrol
    QWidget* p =
        Group(Parent, "GrBConfPetrolSwitching", QStringLiteral("Switching to petrol"), 2, 304, 392, 94);
    Row(p, "LblConfMinimalPressure", QStringLiteral("Minimal pressure [bar]"), "GwBConfMinimalPressure", 18);
    Row(p, "LblConfMinimalPressureDelay", QStringLiteral("Pressure delay [s]"), "GwBConfMinimalPressureDelay",
        44);
    Row(p, "LblConfPetrolSeqReturnTime", QStringLiteral("Sequential cyl. switch-over [s]"),
        "GwBConfPetrolSeqReturnTime", 68);

    // --- direct injection: petrol added while switching to gas
    QWidget* add = Group(Parent, "AdvGrBDIAddPetrolSwitchToGas",
                         QStringLiteral("Adding petrol on switch-over [%]"), 396, 2, 392, 54);
    Glow(add, "GwBDIAddPetrolSwitchToGasBase", 8, 20, 120);
    Glow(add, "GwBDIAddPetrolSwitchToGasStep", 134, 20, 120);
    MultiStatus(add, "PnlGrBDIAddPetrolSwitchToGas", "StIGrBDIAddPetrolSwitchToGas", clRed, 360, 22);

    // --- EZP switching options, or the panel that says they do not apply
    QWidget* e =
        Group(Parent, "GrBEzpSwitchOptions", QStringLiteral("EZP - switching options"), 396, 58, 392, 200);
    // Its cursor is set to a pointing hand, so the caption looks clickable next to the slider at x
    // 262.
    QLabel* corr = Label(e, "LblEzpSwitchCorr",
                         QStringLiteral("Switching to petrol - high pressure restoration"), 8, 20, 250);
    corr->setCursor(Qt::PointingHandCursor);
    auto* slider = new TAdvSmoothSlider(e);
    slider->setObjectName(QStringLiteral("AdvSldEzpSwitchCorr"));
    slider->setGeometry(262, 18, 120, 24);
    Row(e, "LblEzpRestorationFactor", QStringLiteral("Restoration factor [%]"), "GwBEzpRestorationFactor",
        46);
    Row(e, "LblEzpSeqSwitchDelay", QStringLiteral("Max. restoration time [s]"), "GwBEzpSeqSwitchDelay", 72);
    Row(e, "LblEzpLowPsysThreshold", QStringLiteral("Gas pressure threshold"), "GwBEzpLowPsysThreshold", 98,
        200, 60);
    // Caption left empty here. It sits just right of the 60 px threshold button, which ends at x
    // 260.
    Label(e, "LblEzpLowPsysThresholdEquation", QString(), 264, 101, 120);
    QWidget* delta = Plain(e, "GrBSwitchDelta", 0, 122, 392, 26);
    Label(delta, "LblEzpSwitchDelta", QStringLiteral("Restoration voltage delta [mV]"), 8, 4, 196);
    Edit(delta, "EdtEzpSwitchDelta", 206, 2, 64);
    Label(e, "LblEzpFuelPump", QStringLiteral("Pump valve state"), 8, 156, 188);
    // The indicator sits 2 px inside a 28 x 28 panel, so it is 24 x 24 and centred.
    auto* pump = new TAdvSmoothMultiStatusIndicator(Panel(e, "PnlStIEzpFuelPump", 200, 152, 28, 28));
    pump->setObjectName(QStringLiteral("StIEzpFuelPump"));
    pump->setGeometry(2, 2, 24, 24);
    // Status 0 is the indicator's no-status colour and status 1 is KGreen. It starts at -1, which
    // is neither of the two.
    pump->SetStatuses({TAdvSmoothMultiStatusIndicator::NoStatusColor, KGreen});
    pump->SetStatus(-1);
    // Same geometry as the EZP options group (396, 58, 392 x 200), so when shown it covers exactly
    // that group.
    QFrame* disabled = Panel(Parent, "PnlEzpDisabled", 396, 58, 392, 200);
    disabled->setFrameShape(QFrame::Box);
    // Painted, so that it stands instead of the options below it rather than over them.
    disabled->setAutoFillBackground(true);
    // At y 90 of the 200 px panel, with centred text, so the notice appears about mid-panel.
    Label(disabled, "LblEzpDisabled", QStringLiteral("EZP - disabled"), 8, 90, 376)
        ->setAlignment(Qt::AlignCenter);
    disabled->hide();

    // --- switching the EZP emulation off at low RPM
    QWidget* low = Group(Parent, "GrBEmulLowRpmDisableEmulation", QStringLiteral("..Disable EZP emulation"),
                         396, 262, 392, 76);
    Row(low, "LblEmulLowRpmDisableEmulationRpm", QStringLiteral("RPM [r/min]"),
        "GwBEmulLowRpmDisableEmulationRpm", 18);
    Row(low, "LblEmulLowRpmDisableEmulationHysteresis", QStringLiteral("Hysteresis [r/min]"),
        "GwBEmulLowRpmDisableEmulationHysteresis", 44);
    SimpleStatus(low, "PnlEmulLowRpmDisable", "StIEmulLowRpmDisable", 356, 20);
    // Placed at y 340, just below the low-RPM group, which ends at y 338. It has no caption and
    // starts hidden.
    TAdvGroupBox* official =
        Group(Parent, "GrBEmulLowRpmDisableEmulationOfficial", QString(), 396, 340, 392, 26);
    Label(official, "LblEmulLowRpmDisableEmulationOfficial", QStringLiteral("Disable EZP emulation"), 6, 4,
          380, 18);
    official->hide();
}
