/*
 * Runs the gas controller's injector efficiency test: the user picks injectors, starts or stops
 * the test, watches its progress, and can copy the computed corrections into the device's injector
 * multipliers. Check box clicks write the selection into the module's UI state, and a start reads
 * the local copy of that mask. StartStop runs the controller's actions while the timers are
 * stopped and waits inside nested event loops, so FInStartStop keeps cyclic updates and a second
 * start out until it finishes. Each main-timer tick runs UpdateCyclicValues. It refreshes control
 * states, progress, chart, Evaluate's result and the verdict in that order. The wait dialog is
 * opened through FActInjTestContinue, posted for later, both after a start here and when the
 * controller hook reports a test.
 */
#include "Win.PageDiagnosticInjsTest.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Styles.h"
#include "ChartReplot.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.DataState.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Modules.Types.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "W7TaskBarList.h"
#include "Win.DlgWait.h"
#include "Win.ObdPageParts.h"

#include <qcustomplot.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>

namespace InjsTest {

// Turns the cycle counts of the active injectors into percentage corrections against a reference
// injector, a class for each injector and one overall verdict. Example with four active injectors
// counting 100, 104, 96 and 120, and CylindersCount 4: the mean is 105 and the reference is the
// second injector. The corrections are about -3.8, 0, -7.7 and +15.4, giving classes 1, 1, 1 and
// 2, so Result is 2.
TResult Evaluate(const std::array<int, 8>& Counts, const std::array<bool, 8>& Active, int CylindersCount) {
    TResult r;
    double sum = 0;
    bool anyActive = false;
    // Starts true, so with no active injector it stays true; the anyActive test below keeps that
    // case from giving verdict 4.
    bool allAtMax = true;
    for (std::size_t i = 0; i < 8; ++i) {
        if (Active[i]) {
            sum += Counts[i];
            anyActive = true;
            allAtMax = allAtMax && Counts[i] == KMaxCycles;
        }
    }
    // The divisor is the configured cylinder count, not the number of active injectors, so a
    // deselected injector pulls the mean down. A count of 0 gives a mean of 0 and avoids dividing
    // by zero.
    r.Mean = CylindersCount > 0 ? sum / CylindersCount : 0;
    // The first active injector closest to the mean; injector index 1 when none is active.
    std::size_t ref = 1;
    // -1 means no candidate yet. The strict comparison below keeps the first of two injectors at
    // equal distance.
    double best = -1;
    for (std::size_t i = 0; i < 8; ++i) {
        const double distance = std::abs(Counts[i] - r.Mean);
        if (Active[i] && (best < 0 || distance < best)) {
            best = distance;
            ref = i;
        }
    }
    // One-based for display. It is 0 when nothing is active; the loops below then do nothing, so
    // reading Counts[ref] through the default index has no effect.
    r.Reference = anyActive ? static_cast<int>(ref) + 1 : 0;
    const double refCount = Counts[ref];
    int highest = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!Active[i]) {
            continue;
        }
        double correction = 0;
        // A reference count of 0 leaves every correction at 0, which puts every active injector in
        // class 1.
        if (refCount != 0) {
            correction = (Counts[i] - refCount) / refCount * 100.0;
            // For example, a count of 40 against a reference of 100 gives -60, and a count of 200
            // gives +100, which is clamped to 63.5.
            correction = std::clamp(correction, -64.0, 63.5);
        }
        const double size = std::abs(correction);
        r.Corrections[i] = correction;
        // Class 1 is under 8 %, class 2 is 8 % up to under 16 %, and class 3 is everything above.
        // The highest class of any active injector becomes the verdict.
        r.Classes[i] = size < 8 ? 1 : size < 16 ? 2 : 3;
        highest = std::max(highest, r.Classes[i]);
    }
    // Verdict 4 is used only when every active injector reached KMaxCycles; otherwise the verdict
    // is the worst class, or 0 when no injector is active.
    r.Result = anyActive && allAtMax ? 4 : highest;
    return r;
}

// The bar is inversely proportional to the count, so a count of 200 draws 5.0. A count of 0, a
// negative count and a count at or above KMaxCycles draw no bar.
double BarHeight(int Count) {
    return Count > 0 && Count < KMaxCycles ? 1000.0 / Count : 0.0;
}

}  // namespace InjsTest

using namespace InjsTest;
using namespace ObdPageParts;

namespace {

// Category under which this page registers all of its bindings.
const QString KCategory = QStringLiteral("PageDiagnosticInjsTest");
constexpr TColor KIndicatorGreen = 0x008000;  // (0, 128, 0)
constexpr TColor KIndicatorRed = 0x0000FF;    // (255, 0, 0)
// An injector under test switches its indicator colour when more than this many milliseconds have
// passed since the last switch.
constexpr int KBlinkMs = 400;
// The "test in progress" banner is shown or hidden once per this many milliseconds while a test
// runs.
constexpr int KBannerMs = 1000;
// A manifold pressure this far from the value at the start stops a test this page started.
constexpr double KPcolDrift = 0.2;

// Creates a named, titled group box at fixed bounds under Parent; Parent owns it.
TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* group = new TAdvGroupBox(Parent);
    group->setObjectName(QLatin1String(Name));
    group->setTitle(Caption);
    group->setGeometry(Bounds);
    return group;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Bounds);
    return button;
}

// An invalid colour restores the application's default text colour, so passing QColor() removes an
// earlier red.
void SetLabelColor(QLabel* Label, const QColor& Color) {
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText,
                     Color.isValid() ? Color : QApplication::palette().windowText().color());
    Label->setPalette(palette);
}

}  // namespace

// Builds all controls at fixed geometry on a 796×402 page, then binds the device correction
// variables if the module and binder exist. Finally it takes the controller hook and applies which
// cylinders are active.
TPageDiagnosticInjsTest::TPageDiagnosticInjsTest(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    setObjectName(QStringLiteral("PageDiagnosticInjsTest"));
    setWindowTitle(QStringLiteral("PageDiagnosticInjsTest"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- injectors: selection and status
    GrBInjectorsBeingTested = Group(page, "GrBInjectorsBeingTested", QStringLiteral("Injectors being tested"),
                                    QRect(8, 4, 384, 150));
    PnlSelectedInjectors = Group(GrBInjectorsBeingTested, "GrBSelectedInjectors",
                                 QStringLiteral("Selected injectors for test"), QRect(6, 18, 372, 60));
    auto* status = Group(GrBInjectorsBeingTested, "GrBInjectorsStatus", QStringLiteral("Injectors status"),
                         QRect(6, 82, 372, 62));
    // One check box, one status indicator and, further down, one correction pair for each of the
    // eight possible cylinders. Only the active ones are shown later.
    for (int i = 0; i < 8; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        QCheckBox* box =
            CheckBox(PnlSelectedInjectors, QByteArray("ChBTestActiveCylinderMask" + n).constData(),
                     QString::fromLatin1(n), 8 + i * 38, 24, 36, 24);
        // The tag holds the cylinder's bit in the selection mask: cylinder 3 carries 4.
        box->setProperty("Tag", 1 << i);
        box->setChecked(true);
        // i is captured by value, so each box reports its own one-based cylinder number.
        connect(box, &QCheckBox::clicked, this, [this, i](bool Checked) { CheckBoxClicked(i + 1, Checked); });
        FTestSelectedCylChBoxCtrlsTab[static_cast<std::size_t>(i)] = box;

        // The indicator sits in its own holder. ApplyCylinderVisibility hides the holder, and
        // UpdateControlSize centres the indicator inside it.
        auto* holder = new QWidget(status);
        holder->setObjectName(QStringLiteral("PnlStatusInj%1").arg(i + 1));
        holder->setGeometry(8 + i * 38, 20, 34, 34);
        auto* indicator = new TAdvSmoothStatusIndicator(holder);
        indicator->setObjectName(QStringLiteral("StIStatusInj%1").arg(i + 1));
        indicator->SetCaption(QString::fromLatin1(n));
        indicator->SetFillColor(KIndicatorRed);
        FActiveGasInjStIndicatorCtrlsTab[static_cast<std::size_t>(i)] = indicator;
    }
    auto* checkAll =
        Button(PnlSelectedInjectors, "BtBSetAllCylindersActive", QStringLiteral("+"), QRect(316, 22, 24, 26));
    checkAll->setToolTip(QStringLiteral("Check all"));
    // "+" selects every active cylinder and "-" clears the whole mask; see SetAllCylinders.
    connect(checkAll, &QPushButton::clicked, this, [this] { SetAllCylinders(true); });
    auto* uncheckAll = Button(PnlSelectedInjectors, "BtBSetAllCylindersInactive", QStringLiteral("-"),
                              QRect(342, 22, 24, 26));
    uncheckAll->setToolTip(QStringLiteral("Uncheck all"));
    connect(uncheckAll, &QPushButton::clicked, this, [this] { SetAllCylinders(false); });

    // --- test status, progress and start/stop
    GrBTestStatus = Group(page, "GrBTestStatus", QStringLiteral("Test status"), QRect(400, 4, 388, 150));
    GrBTestStatus->setAutoFillBackground(true);
    LblTestElapsedTime =
        Label(GrBTestStatus, "LblTestElapsedTime", QStringLiteral("Elapsed time:"), 10, 22, 260, 22);
    LblTestPercentProgress =
        Label(GrBTestStatus, "LblTestPercentProgress", QStringLiteral("(0%)"), 300, 22, 80, 22);
    LblTestPercentProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PrBGasInjTest = new QProgressBar(GrBTestStatus);
    PrBGasInjTest->setObjectName(QStringLiteral("PrBGasInjTest"));
    PrBGasInjTest->setGeometry(10, 50, 368, 22);
    PrBGasInjTest->setRange(0, 100);
    PrBGasInjTest->setValue(0);
    PrBGasInjTest->setTextVisible(false);
    BtnStartStopTest =
        Button(GrBTestStatus, "BtnStartStopTest", QStringLiteral("Start"), QRect(134, 90, 120, 40));
    // The button always passes FromUser, so stopping a running test asks for confirmation first.
    connect(BtnStartStopTest, &QPushButton::clicked, this, [this] { StartStop(true); });

    // --- calculated and device corrections
    GrBCalcCorrections =
        Group(page, "GrBCalcCorrections", QStringLiteral("Calculated corrections: multiplier [%]"),
              QRect(8, 158, 384, 104));
    GrBDeviceCorrections =
        Group(page, "GrBDeviceCorrections",
              QStringLiteral("Device corrections: multiplier [%] + offset [ms]"), QRect(8, 266, 384, 132));
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Four panels per row, 94 px apart, in two rows: injector 6 (i = 5) lands at left 100, top
        // 46.
        const int left = 6 + (i % 4) * 94;
        auto* calc = new QWidget(GrBCalcCorrections);
        calc->setObjectName(QStringLiteral("PnlCalcGasInjCorr%1").arg(i + 1));
        calc->setGeometry(left, 18 + (i / 4) * 28, 92, 26);
        FCalcGasInjCorrLabelCtrlsTab[k] =
            Label(calc, "", QString::number(i + 1) + QLatin1Char(':'), 0, 2, 22, 22);
        FCalcGasInjCorrLabelCtrlsTab[k]->setObjectName(QStringLiteral("LblCalcGasInjCorr%1").arg(i + 1));
        auto* edit = new QLineEdit(calc);
        edit->setObjectName(QStringLiteral("EdtCalcGasInjCorr%1").arg(i + 1));
        edit->setGeometry(24, 1, 60, 24);
        edit->setAlignment(Qt::AlignRight);
        edit->setReadOnly(true);
        // The calculated values are for display only; ApplyCylinderVisibility keeps them disabled.
        edit->setEnabled(false);
        FCalcGasInjCorrEditCtrlsTab[k] = edit;
        FCalcGasInjCorrPanelCtrlsTab[k] = calc;

        auto* dev = new QWidget(GrBDeviceCorrections);
        dev->setObjectName(QStringLiteral("PnlConfGasInjCorr%1").arg(i + 1));
        dev->setGeometry(left, 18 + (i / 4) * 28, 92, 26);
        // The value takes what the number's caption leaves: a negative multiplier with a signed
        // offset of two decimals ("-52.0 +0.09").
        Label(dev, "", QString::number(i + 1) + QLatin1Char(':'), 0, 2, 16, 22);
        FConfGasInjCorrLabelCtrlsTab[k] =
            ValuePanel(dev, QByteArray("LblConfGasInjCorr" + QByteArray::number(i + 1)).constData(),
                       QString(), 16, 1, 75, 24);
        FConfGasInjCorrPanelCtrlsTab[k] = dev;
    }
    BtBCopyCorrToDevice = Button(GrBCalcCorrections, "BtBCopyCorrToDevice",
                                 QStringLiteral("Copy corrections to device"), QRect(100, 74, 184, 26));
    // Disabled until UpdateStatus finds a copyable result.
    BtBCopyCorrToDevice->setEnabled(false);
    connect(BtBCopyCorrToDevice, &QPushButton::clicked, this, [this] { CopyCorrectionsToDevice(); });
    Label(GrBDeviceCorrections, "LblBank2CorrectionCaption", QStringLiteral(" Correction for bank 2 "), 6, 76,
          150, 22);
    LblBank2Correction = ValuePanel(GrBDeviceCorrections, "LblBank2Correction", QString(), 160, 76, 110, 24);
    // The button gets its action in InitDependencies, and only if the controller offers
    // "ActDlgConfigBanks".
    BtBBanksConfig = new TAdvGlowButton(GrBDeviceCorrections);
    BtBBanksConfig->setObjectName(QStringLiteral("BtBBanksConfig"));
    BtBBanksConfig->SetCaption(QStringLiteral("Banks..."));
    BtBBanksConfig->setGeometry(280, 74, 96, 28);

    // --- verdict and chart
    PnlGasInjTestStatus = new QWidget(page);
    PnlGasInjTestStatus->setObjectName(QStringLiteral("PnlGasInjTestStatus"));
    PnlGasInjTestStatus->setGeometry(400, 158, 388, 50);
    PnlGasInjTestInfo = Label(PnlGasInjTestStatus, "PnlGasInjTestInfo", QString(), 0, 0, 388, 26);
    PnlGasInjTestInfo->setAlignment(Qt::AlignCenter);
    QFont bold = PnlGasInjTestInfo->font();
    bold.setBold(true);
    PnlGasInjTestInfo->setFont(bold);
    PnlGasInjTestInProgress = Label(PnlGasInjTestStatus, "PnlGasInjTestInProgress",
                                    QStringLiteral("Injectors test in progress"), 0, 24, 388, 26);
    PnlGasInjTestInProgress->setAlignment(Qt::AlignCenter);
    PnlGasInjTestInProgress->setFont(bold);
    SetLabelColor(PnlGasInjTestInProgress, Qt::red);
    PnlGasInjTestInProgress->hide();
    // Both stay hidden until UpdateStatus has a verdict or a running test to show.
    PnlGasInjTestStatus->hide();

    ChtGasEfficiencyTest = new TCustomPlot(page);
    ChtGasEfficiencyTest->setObjectName(QStringLiteral("ChtGasEfficiencyTest"));
    ChtGasEfficiencyTest->setGeometry(400, 212, 388, 186);
    ChtGasEfficiencyTest->legend->setVisible(false);
    // One bar per active injector, keyed by its one-based number. The x range 0.4 to 8.6 leaves
    // room for the 0.6-wide bars at keys 1 and 8.
    FBars = new QCPBars(ChtGasEfficiencyTest->xAxis, ChtGasEfficiencyTest->yAxis);
    FBars->setWidth(0.6);
    FBars->setBrush(QColor(0, 128, 0));
    ChtGasEfficiencyTest->xAxis->setRange(0.4, 8.6);
    ChtGasEfficiencyTest->yAxis->setRange(0, 10);

    TbLGasInjTest = new TW7TaskBarList(this);
    TbLGasInjTest->setObjectName(QStringLiteral("TbLGasInjTest"));
    // Same scale as PrBGasInjTest, so UpdateProgress passes one position to both.
    TbLGasInjTest->SetProgressMax(100);

    FActInjTestContinue = new QAction(this);
    FActInjTestContinue->setObjectName(QStringLiteral("ActInjTestContinue"));
    // Triggering this action opens the wait dialog. Both StartStop and the controller hook post it
    // for later instead of calling ContinueTest directly.
    connect(FActInjTestContinue, &QAction::triggered, this, [this] { ContinueTest(); });

    SetAlign(page, alClient);

    // All bindings are read-only and only call this page's handlers. FBound records that they
    // exist, so the destructor unbinds them.
    if (TModuleTarvo* tarvo = Module(); tarvo && Binder) {
        TUIStateTarvo* s = tarvo->UIState();
        Binder->BindReadOnly(
            s->FConfigCylindersCount, PnlSelectedInjectors,
            [this](const TVariableChange&) { ApplyCylinderVisibility(); }, KCategory);
        // A change of either the multiplier or the offset redraws the same injector's combined
        // text.
        for (int i = 0; i < 8; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const TVariableChangeEvent show = [this, i](const TVariableChange&) { ShowDeviceCorrection(i); };
            Binder->BindReadOnly(s->FConfigInjectorCorrectionMult[k], FConfGasInjCorrLabelCtrlsTab[k], show,
                                 KCategory);
            Binder->BindReadOnly(s->FConfigInjectorCorrectionOffset[k], FConfGasInjCorrLabelCtrlsTab[k], show,
                                 KCategory);
        }
        // Index 8 is ShowDeviceCorrection's code for the bank 2 panel.
        const TVariableChangeEvent bank2 = [this](const TVariableChange&) { ShowDeviceCorrection(8); };
        Binder->BindReadOnly(s->FConfigBank2CorrMult, LblBank2Correction, bank2, KCategory);
        Binder->BindReadOnly(s->FConfigBank2CorrOffset, LblBank2Correction, bank2, KCategory);
        FBound = true;
    }
    // InitDependencies overwrites the controller's FOnInjTestDetected hook with this page's
    // handler.
    InitDependencies();
    ApplyCylinderVisibility();
}

TPageDiagnosticInjsTest::~TPageDiagnosticInjsTest() {
    // Unbinds only what this page bound, and only while its page widget still exists.
    if (Binder && FBound && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

TModuleTarvo* TPageDiagnosticInjsTest::Module() const {
    // Returns null when there is no manager or it has no such module; every caller here checks for
    // that or relies on TestRunning having done so.
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

bool TPageDiagnosticInjsTest::TestRunning() const {
    TModuleTarvo* tarvo = Module();
    // False without a module, so a true result guarantees Module() is non-null.
    return tarvo && tarvo->WorkTypeGasInjsEfficiencyTestActive();
}

bool TPageDiagnosticInjsTest::ActiveCylinder(int Cylinder) const {
    // Without logic every cylinder counts as inactive, which hides all eight sets of controls.
    return OrvexLogic && OrvexLogic->IsActiveCylinder(Cylinder);
}

// Hooks the controller's test detection so that a test found running opens the wait dialog, and
// links the banks button to the controller's action.
void TPageDiagnosticInjsTest::InitDependencies() {
    if (!OrvexControllerVcl) {
        return;
    }
    // The hook can outlive the page; the guarded pointer makes a late call do nothing.
    QPointer<TPageDiagnosticInjsTest> self(this);
    OrvexControllerVcl->FOnInjTestDetected = [self](QObject*) {
        if (self && OrvexControllerVcl) {
            // Posted instead of called directly, so the dialog opens after the controller's
            // current callback returns.
            TCommonUi::InvokeLater(OrvexControllerVcl->MainForm(), self->FActInjTestContinue);
        }
    };
    if (TAction* banks = OrvexControllerVcl->Action("ActDlgConfigBanks")) {
        BtBBanksConfig->SetAction(banks);
    }
}

void TPageDiagnosticInjsTest::CleanDependencies() {
    // The hook is left alone when another page has taken it since.
}

// The status indicators are left out of the resize helper; UpdateControlSize positions them
// instead.
void TPageDiagnosticInjsTest::PrepareControls(TResizeHelper* AHelper) {
    if (!AHelper) {
        return;
    }
    for (TAdvSmoothStatusIndicator* indicator : FActiveGasInjStIndicatorCtrlsTab) {
        AHelper->AddIgnoredControl(indicator, false, false);
    }
}

void TPageDiagnosticInjsTest::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
}

void TPageDiagnosticInjsTest::UpdateControlSize(QWidget* AControl) {
    for (TAdvSmoothStatusIndicator* indicator : FActiveGasInjStIndicatorCtrlsTab) {
        // A null control means every indicator is centred again.
        if (!AControl || AControl == indicator) {
            TCommonUi::CenterControlInParent(indicator, true);
        }
    }
}

// Cylinder count and activity come from the hardware, so visibility is reapplied.
void TPageDiagnosticInjsTest::UpdateGUIToHardware() {
    ApplyCylinderVisibility();
}

void TPageDiagnosticInjsTest::UpdateUI(bool ViewActive) {
    // Check boxes are synchronised with the module's mask only while the page is visible.
    if (ViewActive) {
        SetCheckBoxesFromMask();
    }
}

// Shows and enables only the cylinders the logic reports as active. The indicator is reset to red,
// or to the window colour when hidden. The calculated-correction edits are disabled in every case.
void TPageDiagnosticInjsTest::ApplyCylinderVisibility() {
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const bool active = ActiveCylinder(i + 1);
        FTestSelectedCylChBoxCtrlsTab[k]->setVisible(active);
        FTestSelectedCylChBoxCtrlsTab[k]->setEnabled(active);
        TAdvSmoothStatusIndicator* indicator = FActiveGasInjStIndicatorCtrlsTab[k];
        indicator->parentWidget()->setVisible(active);
        indicator->SetFillColor(active ? KIndicatorRed : clWindow);
        FConfGasInjCorrPanelCtrlsTab[k]->setVisible(active);
        FCalcGasInjCorrPanelCtrlsTab[k]->setVisible(active);
        FCalcGasInjCorrLabelCtrlsTab[k]->setEnabled(active);
        FCalcGasInjCorrEditCtrlsTab[k]->setEnabled(false);
    }
}

// Sets each active cylinder's check box from the module's mask and mirrors the mask into the local
// copy that a start reads. Boxes of inactive cylinders keep whatever state they had.
void TPageDiagnosticInjsTest::SetCheckBoxesFromMask() {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    TVariable::TSectionLock lock;
    const int mask = s->FGasInjsTestSelectedCylindersMask->IntValue();
    for (int i = 0; i < 8; ++i) {
        if (ActiveCylinder(i + 1)) {
            QCheckBox* box = FTestSelectedCylChBoxCtrlsTab[static_cast<std::size_t>(i)];
            // Blocks the box's signals while it is set programmatically.
            const QSignalBlocker block(box);
            box->setChecked(((mask >> i) & 1) != 0);
        }
    }
    // The local copy is written under the same lock as the read, so a start sees exactly the mask
    // the boxes show.
    s->FLocalGasInjsTestSelectedCylindersMask->SetIntValue(mask);
}

// Cylinder is one-based. Sets that cylinder's selection variable, then copies the module's whole
// mask into the local copy that StartStop reads.
void TPageDiagnosticInjsTest::CheckBoxClicked(int Cylinder, bool Checked) {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    TVariable::TSectionLock lock;
    s->FGasInjsTestSelCylMask[static_cast<std::size_t>(Cylinder - 1)]->SetEnabled(Checked);
    s->FLocalGasInjsTestSelectedCylindersMask->SetIntValue(s->FGasInjsTestSelectedCylindersMask->IntValue());
}

// Selecting all sets the bit of each active cylinder and clears the bits of inactive ones.
// Clearing all zeroes the whole mask. The lock ends before SetCheckBoxesFromMask, which takes its
// own.
void TPageDiagnosticInjsTest::SetAllCylinders(bool Active) {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    {
        TUIStateTarvo* s = tarvo->UIState();
        TVariable::TSectionLock lock;
        if (Active) {
            for (int i = 0; i < 8; ++i) {
                s->FGasInjsTestSelCylMask[static_cast<std::size_t>(i)]->SetEnabled(ActiveCylinder(i + 1));
            }
        } else {
            s->FGasInjsTestSelectedCylindersMask->SetIntValue(0);
        }
    }
    SetCheckBoxesFromMask();
}

// Index 0 to 7 is an injector's panel, and index 8 is the bank 2 panel. The text combines
// multiplier and offset through the module's formatter.
void TPageDiagnosticInjsTest::ShowDeviceCorrection(int Index) {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    const auto k = static_cast<std::size_t>(Index);
    // The index is converted for 8 as well but used only below 8.
    QLabel* label = Index < 8 ? FConfGasInjCorrLabelCtrlsTab[k] : LblBank2Correction;
    if (Index < 8) {
        label->setText(tarvo->FormatInjectorCorrections(s->FConfigInjectorCorrectionMult[k],
                                                        s->FConfigInjectorCorrectionOffset[k], false));
    } else {
        label->setText(
            tarvo->FormatInjectorCorrections(s->FConfigBank2CorrMult, s->FConfigBank2CorrOffset, false));
    }
    // A long value takes a slightly smaller font rather than losing its sign and last digit.
    if (TResizeHelper* helper = TResizeHelper::RecordingHelper(label)) {
        helper->RefitFont(label);
    }
}

// Runs a nested event loop for Ms milliseconds, so timers, painting and input are processed
// meanwhile. Anything that can run then has to check FInStartStop.
void TPageDiagnosticInjsTest::WaitKeepingAlive(int Ms) {
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Stops a running test, or starts one with the local mask of selected injectors. FromUser adds a
// confirmation before stopping. Every path leaves the controller's timers as they were and clears
// FInStartStop.
void TPageDiagnosticInjsTest::StartStop(bool FromUser) {
    // A click or a cyclic stop during the waits below would otherwise start a second run.
    if (FInStartStop) {
        return;
    }
    TModuleTarvo* tarvo = Module();
    // Without module, logic, controller or authorisation, nothing happens beyond a warning beep.
    if (!tarvo || !OrvexLogic || !OrvexLogic->AuthorizedAction() || !OrvexControllerVcl) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PageDiagnosticInjsTest.StartStop"), false);
        }
        return;
    }
    FInStartStop = true;
    // Clears the flag on every return, including the early one after a declined confirmation.
    auto leave = qScopeGuard([this] { FInStartStop = false; });
    const bool running = TestRunning();
    if (running && FromUser) {
        // The taskbar shows "paused" while the question is open and goes back to its previous
        // state if the user declines.
        const TTaskBarProgressState previous = TbLGasInjTest->GetProgressState();
        TbLGasInjTest->SetProgressState(psPaused);
        if (!Common->YesNoQuestion(::Translate("Cancel gas injectors test?"), QString(), true)) {
            TbLGasInjTest->SetProgressState(previous);
            return;
        }
    }
    const QString caller = QStringLiteral("PageDiagnosticInjsTest.StartStop");
    bool mainTimer = false;
    bool threadTimer = false;
    // The timers are stopped so no cyclic read or tick interleaves with the stop or start
    // sequence. The guard below restores them when the inner block ends.
    OrvexControllerVcl->StopTimersHourglass(mainTimer, threadTimer, caller);
    bool started = false;
    {
        auto restore =
            qScopeGuard([&] { OrvexControllerVcl->RestoreTimersHourglass(mainTimer, threadTimer, caller); });
        if (running) {
            tarvo->FDoAction->Execute(doACT_Tarvo_gasInjectorsTest_STOP);
            FInjTestStartTime.reset();
        } else {
            TUIStateTarvo* s = tarvo->UIState();
            int mask = 0;
            {
                TVariable::TSectionLock lock;
                // Only the low eight bits can address injectors, and the start action takes the
                // mask as one byte.
                mask = s->FLocalGasInjsTestSelectedCylindersMask->IntValue() & 0xFF;
            }
            if (mask == 0) {
                Common->InformationMessage(::Translate("Please select injectors for test"));
            } else {
                // The controller is switched to petrol before the start, with a short pause before
                // the start command.
                tarvo->SwitchFuel(doACT_Tarvo_toPetrolImmediately, false);
                WaitKeepingAlive(100);
                TbLGasInjTest->SetProgressState(psNormal);
                TbLGasInjTest->SetProgressActive(true);
                if (tarvo->FDoAction->Execute(doACT_Tarvo_gasInjectorsTest_START,
                                              {static_cast<std::uint8_t>(mask)})) {
                    WaitKeepingAlive(100);
                    // Clears the five reading sections and pushes them to the device state, so
                    // values from before the test aren't shown as test data.
                    for (TSectionName section : {snTarvoReadingsStd, snTarvoReadings8cyl, snTarvoReadingsMaps,
                                                 snTarvoReadingsAsAcAv, snTarvoReadingsExtd}) {
                        {
                            TVariable::TSectionLock lock;
                            s->ClearValues(SectionNameToText(section));
                        }
                        OrvexLogic->CopyToDevState(section, {vcopyReadOnly, vcopyWriteOnly});
                    }
                    tarvo->FGetReadingsGasInjEff->Execute();
                    // The start tick drives both the elapsed time and the banner timer. The
                    // manifold pressure read now is the baseline for the drift check in
                    // UpdateStatus.
                    const std::uint64_t now = TickCount64();
                    FInjTestInfoTick = now;
                    FInjTestStartTime = now;
                    {
                        TVariable::TSectionLock lock;
                        FInjTestStartPcolValue = s->FRealPcol->DoubleValue();
                    }
                    FInjTestPcolAborted = false;
                    started = true;
                } else {
                    Common->WarningMessage(::Translate("Could not start injectors efficiency test"));
                }
            }
        }
    }
    // Resets the blink timer so an injector under test starts a full blink period.
    FGasInjsTestTickCount = TickCount64();
    if (started) {
        // Posted for later, so the wait dialog opens after the timers are restored and this call
        // has returned.
        TCommonUi::InvokeLater(OrvexControllerVcl->MainForm(), FActInjTestContinue);
    }
}

// Shows the modal wait dialog while a test runs, unless one is already open. Its cancel callback
// stops the test like the Stop button does. Its text, progress and status come from this page's
// labels, and it closes when the page is gone or the test has ended.
void TPageDiagnosticInjsTest::ContinueTest() {
    if (!TestRunning() || DlgWait) {
        return;
    }
    QPointer<TPageDiagnosticInjsTest> self(this);
    const int result = TDlgWait::ShowWaitDialog(
        QString(),
        [self](QObject*) {
            if (self)
                self->StartStop(true);
        },
        [self] { return self ? self->ElapsedText() : QString(); },
        [self] { return self ? self->PrBGasInjTest->value() : 0; },
        [self] { return self ? self->StatusText() : QString(); },
        [self] { return !self || !self->TestRunning(); });
    // Asks to stop the test the same way when the dialog ends with 2 or 3 and the test is still
    // running.
    if (self && (result == 2 || result == 3) && TestRunning()) {
        StartStop(true);
    }
}

QString TPageDiagnosticInjsTest::ElapsedText() const {
    // Returns the elapsed time exactly as UpdateStatus last formatted it.
    return LblTestElapsedTime->text();
}

QString TPageDiagnosticInjsTest::StatusText() const {
    // The status panel carries no text of its own: its line stays empty.
    return PnlGasInjTestInProgress->text() + QStringLiteral("\n\n") + PnlGasInjTestInfo->text();
}

// The order matters: UpdateResult sets FResult, which UpdateStatus reads in the same tick for the
// verdict text and the copy button.
void TPageDiagnosticInjsTest::UpdateCyclicValues() {
    // A tick inside the start's waits would see a half-made start.
    if (FInStartStop) {
        return;
    }
    const bool running = TestRunning();
    if (running) {
        // A new run permits one more copy of the corrections it produces.
        FCorrectionsCopied = false;
    }
    UpdateControlStates(running);
    UpdateProgress(running);
    UpdateChart(running);
    UpdateResult();
    UpdateStatus(running);
}

// While a test runs, the selection and correction groups are disabled once and the selected
// indicators show green. The injector under test alternates between green and red. When the test
// ends, everything is re-enabled and the cylinder rules are applied again.
void TPageDiagnosticInjsTest::UpdateControlStates(bool Running) {
    QWidget* groups[] = {PnlSelectedInjectors, GrBCalcCorrections, GrBDeviceCorrections};
    if (!Running) {
        if (FGroupsDisabled) {
            FGroupsDisabled = false;
            for (QWidget* group : groups) {
                if (CommonUi) {
                    CommonUi->EnableControls(group, true, false, QString());
                }
                group->setEnabled(true);
                // Disabling took the children one by one; the cylinder rules below settle them again.
                for (QWidget* child : group->findChildren<QWidget*>()) {
                    child->setEnabled(true);
                }
            }
        }
        // Runs on every idle tick, so inactive cylinders stay hidden and their indicators are
        // reset to red.
        ApplyCylinderVisibility();
        return;
    }
    if (!FGroupsDisabled) {
        FGroupsDisabled = true;
        for (QWidget* group : groups) {
            if (CommonUi) {
                CommonUi->EnableControls(group, false, false, ::Translate("Injectors test in progress"));
            } else {
                group->setEnabled(false);
            }
        }
    }
    const std::uint64_t now = TickCount64();
    // Unsigned tick difference; the phase switches after more than 400 ms.
    if (now - FGasInjsTestTickCount > KBlinkMs) {
        FGasInjsTestTickCount = now;
        FBlinkingActiveGasInj = !FBlinkingActiveGasInj;
    }
    TModuleTarvo* tarvo = Module();
    int mask = 0;
    int underTest = -1;
    {
        TVariable::TSectionLock lock;
        // Running came from TestRunning, so the module exists here.
        mask = tarvo->UIState()->FGasInjsTestSelectedCylindersMask->IntValue();
        underTest = tarvo->UIState()->FGasInjsTestActiveGasInj->IntValue();
    }
    for (int i = 0; i < 8; ++i) {
        if (!ActiveCylinder(i + 1)) {
            continue;
        }
        const bool selected = ((mask >> i) & 1) != 0;
        // A selected injector shows green, except the one under test, which shows green only in
        // the "on" half of the blink. Unselected injectors show red.
        const bool green = selected && (i != underTest || FBlinkingActiveGasInj);
        FActiveGasInjStIndicatorCtrlsTab[static_cast<std::size_t>(i)]->SetFillColor(green ? KIndicatorGreen
                                                                                          : KIndicatorRed);
    }
}

// Shows the module's progress plus one, clamped to the bar's 0 to 100 range. A reported 49 shows
// 50 and "(50%)". While idle the value is 0, and the taskbar progress is switched off once.
void TPageDiagnosticInjsTest::UpdateProgress(bool Running) {
    int position = 0;
    if (Running) {
        TVariable::TSectionLock lock;
        position = Module()->UIState()->FGasInjsTestProgress->IntValue() + 1;
    }
    position = std::clamp(position, PrBGasInjTest->minimum(), PrBGasInjTest->maximum());
    PrBGasInjTest->setValue(position);
    BtnStartStopTest->setText(::Translate(Running ? "Stop" : "Start"));
    if (Running) {
        TbLGasInjTest->SetProgressPos(position);
        TbLGasInjTest->SetProgressActive(true);
    } else if (TbLGasInjTest->ProgressActive()) {
        TbLGasInjTest->SetProgressActive(false);
    }
    LblTestPercentProgress->setText(
        Format(QStringLiteral("(%d%%)"), {position * 100 / PrBGasInjTest->maximum()}));
}

// Rebuilds the bars of the active injectors from their cycle counts. The injector currently under
// test draws no bar, since its count is still growing.
void TPageDiagnosticInjsTest::UpdateChart(bool Running) {
    TModuleTarvo* tarvo = Module();
    QVector<double> keys;
    QVector<double> heights;
    if (tarvo) {
        TUIStateTarvo* s = tarvo->UIState();
        TVariable::TSectionLock lock;
        const int underTest = Running ? s->FGasInjsTestActiveGasInj->IntValue() : -1;
        for (int i = 0; i < 8; ++i) {
            if (!ActiveCylinder(i + 1)) {
                continue;
            }
            keys << i + 1;
            heights << (i == underTest
                            ? 0.0
                            : BarHeight(
                                  s->FGasInjsTestCyclesCountTable[static_cast<std::size_t>(i)]->IntValue()));
        }
    }
    FBars->setData(keys, heights, true);
    double top = 0;
    for (double h : heights) {
        top = std::max(top, h);
    }
    // 10 % headroom above the highest bar: a top of 5.0 gives a range of 0 to 5.5. With no bars
    // the range stays 0 to 10.
    ChtGasEfficiencyTest->yAxis->setRange(0, top > 0 ? top * 1.1 : 10);
    QueueReplot(ChtGasEfficiencyTest);
}

// Copies the counts and the finished flag under one lock and evaluates them. Until the module
// reports the test as finished, FResult is reset to Result 0, which hides the verdict and disables
// the copy button.
void TPageDiagnosticInjsTest::UpdateResult() {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    std::array<int, 8> counts{};
    std::array<bool, 8> active{};
    bool finished = false;
    int cylinders = 0;
    {
        TVariable::TSectionLock lock;
        finished = s->FGasInjsTestFinished->Enabled();
        cylinders = s->FConfigCylindersCount->IntValue();
        for (std::size_t i = 0; i < 8; ++i) {
            counts[i] = s->FGasInjsTestCyclesCountTable[i]->IntValue();
        }
    }
    // Activity is read after the lock is released.
    for (std::size_t i = 0; i < 8; ++i) {
        active[i] = ActiveCylinder(static_cast<int>(i) + 1);
    }
    if (!finished) {
        FResult = TResult{};
        return;
    }
    FResult = Evaluate(counts, active, cylinders);
    for (std::size_t i = 0; i < 8; ++i) {
        if (active[i]) {
            // Kept per injector for CopyCorrectionsToDevice; inactive injectors keep their earlier
            // values.
            FTestInjsCalculatedCorrValuesTab[i] = FResult.Corrections[i];
        }
    }
    // With verdict 4 the edits keep their previous text, since the corrections of saturated counts
    // aren't shown.
    if (FResult.Result != 4) {
        for (std::size_t i = 0; i < 8; ++i) {
            if (active[i]) {
                FCalcGasInjCorrEditCtrlsTab[i]->setText(
                    QString::number(static_cast<qint64>(::Round(FResult.Corrections[i]))));
            }
        }
    }
}

// Chooses the single message to show by priority: a running test (empty text plus the blinking
// banner), then verdicts 1 to 4, then a load-change abort, then a cold reducer, which also
// disables Start. While a test runs, it also blinks the banner, aborts on manifold pressure drift
// and updates the elapsed time.
void TPageDiagnosticInjsTest::UpdateStatus(bool Running) {
    TModuleTarvo* tarvo = Module();
    const bool connected = OrvexManager && OrvexManager->IsApplicationConnected();
    QString text;
    bool shown = false;
    bool red = false;
    bool startEnabled = true;
    if (connected && Running) {
        shown = true;
    } else if (FResult.Result >= 1 && FResult.Result <= 4) {
        static const char* const KTexts[] = {"Gas injectors in norm", "Gas injectors require corrections",
                                             "Gas injectors needs to be replaced",
                                             "Check if gas valve is working properly"};
        text = ::Translate(KTexts[FResult.Result - 1]);
        shown = true;
        // Verdicts 3 and 4 are shown in red.
        red = FResult.Result >= 3;
    } else if (FInjTestPcolAborted) {
        text = ::Translate("Gas injectors test is stopped - significant change of load!");
        shown = true;
        red = true;
    } else if (connected && tarvo) {
        double tred = 0;
        {
            TVariable::TSectionLock lock;
            tred = tarvo->UIState()->FRealTred->DoubleValue();
        }
        if (tred < 50) {
            text = ::Translate("Reducer temperature too low (<50C.deg)");
            shown = true;
            red = true;
            startEnabled = false;
        }
    }
    PnlGasInjTestStatus->setVisible(shown);
    PnlGasInjTestInfo->setText(text);
    SetLabelColor(PnlGasInjTestInfo, red ? QColor(Qt::red) : QColor());
    BtnStartStopTest->setEnabled(startEnabled);
    // Copying is possible only after a finished run with verdict 1 to 3, and only once per run.
    BtBCopyCorrToDevice->setEnabled(!Running && FResult.Result >= 1 && FResult.Result <= 3 &&
                                    !FCorrectionsCopied);

    const std::uint64_t now = TickCount64();
    // Without a connection or a running test, the banner, background and blink state are reset.
    if (!(connected && Running)) {
        PnlGasInjTestInProgress->hide();
        FBannerShown = false;
        GrBTestStatus->setPalette(QPalette());
        GrBTestStatus->setAutoFillBackground(false);
        return;
    }
    QPalette yellow = GrBTestStatus->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    GrBTestStatus->setPalette(yellow);
    GrBTestStatus->setAutoFillBackground(true);
    // The next toggle is due a full KBannerMs later; the first running tick after a start shows
    // the banner.
    if (now >= FInjTestInfoTick) {
        FInjTestInfoTick = now + KBannerMs;
        FBannerShown = !FBannerShown;
        PnlGasInjTestInProgress->setVisible(FBannerShown);
    }
    if (FInjTestStartTime) {
        double pcol = 0;
        {
            TVariable::TSectionLock lock;
            pcol = tarvo->UIState()->FRealPcol->DoubleValue();
        }
        // Once set, the abort flag stops the test again on any later running tick. The 0.2
        // compares the current and baseline pressure in the units of FRealPcol.
        if (FInjTestPcolAborted || std::abs(pcol - FInjTestStartPcolValue) > KPcolDrift) {
            FInjTestPcolAborted = true;
            // FromUser is false, so the test stops without asking.
            StartStop(false);
            // The controller needs a moment to leave the test; no tick runs meanwhile.
            FInStartStop = true;
            // The flag blocks UpdateCyclicValues during the nested wait, just as it does inside
            // StartStop.
            WaitKeepingAlive(500);
            FInStartStop = false;
            return;
        }
    } else {
        // A test this page didn't start, such as one the hook reported, gets its start time and
        // pressure baseline on the first running tick.
        FInjTestStartTime = now;
        TVariable::TSectionLock lock;
        FInjTestStartPcolValue = tarvo->UIState()->FRealPcol->DoubleValue();
    }
    // Whole seconds split into minutes and seconds: 125 s shows "02:05".
    const std::uint64_t seconds = (now - *FInjTestStartTime) / 1000;
    LblTestElapsedTime->setText(::Translate("Elapsed time:") + QLatin1Char(' ') +
                                Format(QStringLiteral("%.02d:%.02d"),
                                       {static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)}));
}

void TPageDiagnosticInjsTest::CopyCorrectionsToDevice() {
    // Only the cylinders of a finished result, and only once: a second copy would add the same
    // corrections again and spoil the calibration.
    TModuleTarvo* tarvo = Module();
    // Any refused copy only beeps.
    if (!tarvo || FCorrectionsCopied || FResult.Result < 1 || FResult.Result > 3 || TestRunning()) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PageDiagnosticInjsTest.CopyCorrectionsToDevice"), false);
        }
        return;
    }
    // Marked before writing, so a second click can't apply the corrections twice.
    FCorrectionsCopied = true;
    BtBCopyCorrToDevice->setEnabled(false);
    TUIStateTarvo* s = tarvo->UIState();
    // The lock is held until the function returns, covering every multiplier update.
    TVariable::TSectionLock lock;
    for (std::size_t i = 0; i < 8; ++i) {
        // Evaluate gives every injector it classified a class of 1 to 3, so only those injectors
        // are changed.
        if (FResult.Classes[i] == 0) {
            continue;
        }
        TVariable* mult = s->FConfigInjectorCorrectionMult[i];
        // The rounded correction is added to the current multiplier: a multiplier of 5 and a
        // correction of -3.85 give 1.
        mult->SetIntValue(mult->IntValue() + static_cast<int>(::Round(FTestInjsCalculatedCorrValuesTab[i])));
    }
}
