/*
 * Builds the injector configuration page as named widgets for TEngineDrivenPage, which receives
 * the static BuildLayout from the constructor. The layout covers three groups: the gas-injector
 * parameters with their read-only edits and arrow buttons, the four pressure points of the
 * PWM-duty deviation, and the petrol and gas dead times with the coefficient track bar. The code
 * sets no values or handlers here, only names, positions, captions, tool tips and one range. Each
 * edit and its arrows are paired only by lying side by side and by the names passed in.
 */
#include "Win.PageConfigInjectors.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvTrackBarDropDown.h"
#include "UpDown.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

// A read-only value edit with its up/down arrows beside it.
void EditWithArrows(QWidget* Parent, const char* Edit, const char* Arrows, int X, int Y, int W = 64) {
    // The last argument makes the edit read-only, so the value is meant to change through the
    // arrows placed right after it.
    PageLayout::Edit(Parent, Edit, X, Y, W, 22, true);
    auto* arrows = new TUpDown(Parent);
    arrows->setObjectName(QLatin1String(Arrows));
    // The arrows start at X + W. With the default width of 64 and X = 156, the edit spans 156 to
    // 220 and the arrows span 220 to 237.
    arrows->setGeometry(X + W, Y, 17, 22);
}

}  // namespace

TPageConfigInjectors::TPageConfigInjectors(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(
          AOwner, AutoCreateView,
          {"PageConfigInjectors", "PageConfigInjectors", &TPageConfigInjectors::BuildLayout, true}) {}

void TPageConfigInjectors::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    // --- the injector parameters
    QWidget* g = Group(Parent, "GrBGasInjParams", QStringLiteral("Gas injector parameters"), 2, 2, 392, 200);
    // The choice the basic page shows too: one binding, on both pages.
    Label(g, "LblConfGasInjectorsInj", QStringLiteral("Gas injectors"), 8, 22, 150);
    Glow(g, "GwBConfGasInjectors", 160, 18, 200);
    QFrame* control = Panel(g, "PnlGasInjControl", 4, 46, 384, 120);
    const struct {
        const char* Label;
        const char* Caption;
        const char* Edit;
        const char* Arrows;
    } rows[] = {
        {"LblGasInjFullOpen", "Full open time [ms]", "YeDGasInjFullOpen", "UpDGasInjFullOpen"},
        {"LblGasInjFrequency", "Pwm frequency [kHz]", "YeDGasInjFrequency", "UpDGasInjFrequency"},
        {"LblGasInjDuty", "Pwm duty [%]", "YeDGasInjDuty", "UpDGasInjDuty"},
        {"LblGasInjMinTime", "Min. inj. time [ms]", "YeDGasInjMinTime", "UpDGasInjMinTime"},
    };
    // There are four rows on a 28 px pitch, at y 4, 32, 60 and 88, which fit the 120 px panel with
    // 4 px to spare.
    int y = 4;
    for (const auto& row : rows) {
        Label(control, row.Label, QLatin1String(row.Caption), 4, y + 2, 150);
        EditWithArrows(control, row.Edit, row.Arrows, 156, y);
        y += 28;
    }
    // The two value labels sit at y 34 and 62, level with the frequency row (32) and the duty row
    // (60) plus the 2 px caption offset.
    Label(control, "LblGasInjFrequencyValue", QString(), 250, 34, 80);
    Label(control, "LblGasInjDutyValue", QString(), 250, 62, 80);
    // This status sits on the fourth row (y 88), beside the minimum-injection-time edit.
    auto* minTime = MultiStatus(control, "PnlGasInjMinTime", "StIMinGasInjTime", clOlive, 250, 88);
    // The indicator starts with the caption "0".
    minTime->SetCaption(QStringLiteral("0"));
    QCheckBox* manual = Check(g, "ChBGasInjParamasManual", QStringLiteral("Manual"), 8, 172, 150);
    manual->setToolTip(QStringLiteral("Manual change of gas injectors parameters"));

    // --- PWM duty by gas pressure
    QWidget* pwm = Group(Parent, "GrBgasInjPwmDutyCoefficient",
                         QStringLiteral("Pwm duty dependent on gas pressure"), 396, 2, 392, 230);
    Check(pwm, "ChBGasInjPwmDutyCoeffActive", QStringLiteral("Enabled"), 8, 20, 120);
    QFrame* points = Panel(pwm, "PnlGasInjPwmDutyCoefficient", 4, 42, 384, 184);
    Label(points, "LblGasInjPwmDutyCoeffPress", QStringLiteral("Pressure [bar]"), 30, 0, 100);
    Label(points, "LblGasInjPwmDutyCoeffVal", QStringLiteral("Deviation [%]"), 140, 0, 100);
    // Rows 1 to 4 are 26 px tall starting at y 20, so row 4 spans 98 to 124. That leaves room for
    // the "Actual" line at y 130 and the pred panel at y 154.
    for (int n = 1; n <= 4; ++n) {
        const QByteArray number = QByteArray::number(n);
        QFrame* row = Panel(points, ("PnlGasInjPwmDuty" + number).constData(), 0, 20 + (n - 1) * 26, 384, 26);
        Label(row, ("LblGasInjPwmDuty" + number).constData(), QString::number(n), 6, 4, 20);
        // The pressure edit sits at x 30 and the deviation edit at x 140, under their column
        // headings. The percentage label follows at x 250.
        EditWithArrows(row, ("YedGasInjPwmDutyCoeffPress" + number).constData(),
                       ("UpdGasInjPwmDutyCoeffPress" + number).constData(), 30, 2);
        EditWithArrows(row, ("YedGasInjPwmDutyCoeffVal" + number).constData(),
                       ("UpdGasInjPwmDutyCoeffVal" + number).constData(), 140, 2);
        Label(row, ("LblGasInjPwmDutyCoeffPerc" + number).constData(), QString(), 250, 4, 100);
    }
    Label(points, "LblGasInjPwmDutyCoeffActualCaption", QStringLiteral("Actual"), 6, 130, 60);
    Label(points, "LblGasInjPwmDutyCoeffActual", QString(), 70, 130, 70);
    Label(points, "LblGasInjPwmDutyActual", QString(), 150, 130, 120);
    Glow(points, "GwBGasInjPwmDutyCoeffPress", 280, 126, 90);
    QFrame* pred = Panel(points, "PnlgasInjPwmDutyPred", 4, 154, 260, 24);
    Label(pred, "LblgasInjPwmDutyPredCaption", QStringLiteral("Pred [bar]"), 2, 2, 80);
    Label(pred, "LblgasInjPwmDutyPredValue", QString(), 86, 2, 80);

    // --- adding petrol
    QWidget* add = Group(Parent, "AdvGrBAddingPetrol", QStringLiteral("Adding petrol"), 2, 206, 392, 120);
    Label(add, "LblDeadTime", QStringLiteral("Dead time [ms]"), 8, 22, 120);
    Label(add, "LblPetrolInjDeadTime", QStringLiteral("Petrol"), 130, 22, 50);
    EditWithArrows(add, "YeDPetrolInjDeadTime", "UpDPetrolInjDeadTime", 180, 20);
    Label(add, "LblGasInjDeadTime", QStringLiteral("Gas"), 130, 50, 50);
    EditWithArrows(add, "YeDGasInjDeadTime", "UpDGasInjDeadTime", 180, 48);
    Label(add, "LblCoefficient", QStringLiteral("Coefficient [%]"), 8, 82, 120);
    auto* coefficient = new TAdvTrackBarDropDown(add);
    coefficient->setObjectName(QStringLiteral("AdvTrBCoefficient"));
    coefficient->setGeometry(130, 80, 120, 22);
    // The coefficient takes values from 0 to 255. Its value label sits to the right of the 120 px
    // track bar.
    coefficient->SetRange(0, 255);
    Label(add, "LblCoefficientVal", QString(), 258, 82, 80);
}
