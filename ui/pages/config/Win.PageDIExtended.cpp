/*
 * Builds the controls of the direct-injection extended page from fixed positions and object names.
 * BuildLayout places the second gas-injector group on the left and the petrol-dose-coefficient
 * group on the right. BuildPageLayout, which the constructor registers, calls BuildLayout and then
 * adds a test-solution frame below the dose group. StepButtons and the numbered loops create
 * repeated rows whose object names carry a prefix or a number, so the rows can be found again by
 * name.
 */
#include "Win.PageDIExtended.h"

#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

// Registers BuildPageLayout rather than BuildLayout, so the page gets the test-solution frame on
// top of the engine's part; it is marked as settable by a predefined setting.
TPageDIExtended::TPageDIExtended(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {.Name = "PageDIExtended",
                         .Caption = "PageDIExtended",
                         .Layout = &TPageDIExtended::BuildPageLayout,
                         .Predefinable = true}) {}

namespace {

// Caption, "-10", "-1", value label, "+1", "+10": the four buttons are Prefix + Dec/Inc[Big].
void StepButtons(QWidget* Box, const char* Caption, const char* Prefix, const char* Value, const char* IncBig,
                 int Y) {
    using namespace PageLayout;
    // The decrease buttons and the small increase button get their names from Prefix + suffix; the
    // big increase button takes its full name from IncBig as given, so it need not share the
    // prefix.
    const QByteArray p(Prefix);
    // The caption label's name is the value label's name plus "Caption", e.g.
    // "LblSecondGasInjMultCaption".
    Label(Box, (QByteArray(Value) + "Caption").constData(), QLatin1String(Caption), 4, Y + 2, 110);
    // The buttons sit at x = 116, 152, 270 and 302, with the 80-wide value label at 186 between
    // the decrease and increase pairs.
    Button(Box, (p + "DecBig").constData(), QStringLiteral("--"), 116, Y, 34);
    Button(Box, (p + "Dec").constData(), QStringLiteral("-"), 152, Y, 30);
    Label(Box, Value, QString(), 186, Y + 2, 80)->setAlignment(Qt::AlignCenter);
    Button(Box, (p + "Inc").constData(), QStringLiteral("+"), 270, Y, 30);
    Button(Box, IncBig, QStringLiteral("++"), 302, Y, 34);
}

}  // namespace

// The two groups sit side by side at x = 2 and x = 396, both 392 wide; the second-gas group is 236
// high and the dose group 200 high.
void TPageDIExtended::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- second gas injector
    TAdvGroupBox* second =
        Group(Parent, "GrBSecondGasInj", QStringLiteral("..Second gas inj"), 2, 2, 392, 236);
    Check(second, "ChBSecondGasInjActive", QStringLiteral("Enabled"), 8, 18, 200);
    // Everything below the Enabled check box lives in this one panel.
    QFrame* panel = Panel(second, "PnlSecondGasInj", 4, 40, 384, 192);
    // Created and then hidden, so the control exists by name but is not shown.
    QCheckBox* doubled = Check(panel, "ChBSecondGasDouble", QStringLiteral("Double"), 4, 0, 200);
    doubled->hide();
    // Step rows at y = 22 and 48 inside the panel, 26 apart.
    StepButtons(panel, "Threshold [%]", "BtBSecondGasInjAggressiv", "LblSecondGasInjAggressiv",
                "BtBSecondGasInjAggressivIncBig", 22);
    StepButtons(panel, "Multiplier", "BtBSecondGasInjMult", "LblSecondGasInjMult",
                "BtBSecondGasInjMultIncBig", 48);
    // The skip-threshold row gets its own frame at y = 74, and its buttons sit at y = 1 within
    // that frame.
    QFrame* threshold = Panel(panel, "PnlDISecondGasInjThreshold", 0, 74, 384, 26);
    StepButtons(threshold, "Skip threshold", "BtBDISecondGasInjThreshold", "LblDISecondGasInjThreshold",
                "BtBDISecondGasInjThresholdInBig", 1);
    // Two status strips for the eight cylinders, at y = 104 and y = 146, each 40 high.
    QFrame* was = Panel(panel, "PnlWasSecondGas", 0, 104, 384, 40);
    QFrame* skip = Panel(panel, "PnlWasSecondGasSkip", 0, 146, 384, 40);
    for (int n = 1; n <= 8; ++n) {
        const QByteArray c = QByteArray::number(n);
        // Indicators are 46 pixels apart: cylinder n is at x = 8 + (n − 1) · 46, so cylinder 8 is
        // at 330.
        SimpleStatus(was, ("PnlWasSecondGasCyl" + c).constData(), ("StIWasSecondGasCyl" + c).constData(),
                     8 + (n - 1) * 46, 8);
        SimpleStatus(skip, ("PnlWasSecondGasSkipCyl" + c).constData(),
                     ("StIWasSecondGasSkipCyl" + c).constData(), 8 + (n - 1) * 46, 8);
    }

    // --- petrol dose coefficient
    TAdvGroupBox* dose = Group(Parent, "GrBPetrolDoseCoefficient", QStringLiteral("Petrol dose coefficient"),
                               396, 2, 392, 200);
    Check(dose, "ChBPetrolDoseCoefficient", QStringLiteral("Enabled"), 8, 18, 200);
    QFrame* points = Panel(dose, "PnlPetrolDoseCoeff", 4, 40, 384, 130);
    // Five pressure/coefficient points P1..P5, each with a pressure edit and up/down and a
    // coefficient edit.
    for (int n = 1; n <= 5; ++n) {
        const QByteArray p = QByteArray::number(n);
        // Rows 25 pixels apart, from 0 to 100; they fit within the panel's 130.
        const int y = (n - 1) * 25;
        Label(points, ("LblPetrolDoseCoeffPoint" + p).constData(), QStringLiteral("P") + QString::number(n),
              4, y + 2, 30);
        Edit(points, ("EdtPetrolDoseCoeffPress" + p).constData(), 36, y, 80, 22, true);
        UpDown(points, ("UpdPetrolDoseCoeffPress" + p).constData(), 117, y);
        Edit(points, ("EdtPetrolDoseCoeff" + p).constData(), 150, y, 60);
    }
    // The actual coefficient is shown below the points, at 172 = 40 + 130 + 2 inside the group.
    QFrame* actual = Panel(dose, "PnlPetrolDoseCoeffActual", 4, 172, 384, 24);
    Label(actual, "LblPetrolDoseActualCoefficientCaption", QStringLiteral("Actual"), 2, 2, 100);
    Label(actual, "LblPetrolDoseActualCoefficient", QString(), 104, 2, 100);
}

// The page builder used by the constructor; it adds only the test-solution frame to BuildLayout's
// controls.
void TPageDIExtended::BuildPageLayout(QWidget* Parent) {
    using namespace PageLayout;
    BuildLayout(Parent);
    // Placed at y = 206, 4 pixels below the dose group's bottom edge (2 + 200), in the same right
    // column.
    QFrame* test = Panel(Parent, "PnlPetrolDoseCoeffTestSolution", 396, 206, 392, 30);
    Label(test, "LblPetrolDoseCoeffTestSolution", QStringLiteral("TEST SOLUTION"), 4, 4, 384)
        ->setAlignment(Qt::AlignCenter);
}
