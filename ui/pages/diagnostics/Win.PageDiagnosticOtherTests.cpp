/*
 * Builds a diagnostics page in code, at fixed positions: eight channel indicators with
 * all-to-petrol and all-to-gas buttons, a gas valve indicator, highest-temperature rows, counters
 * for emergency starts and ECU resets with their reset buttons, an editor for the emergency start
 * limit, and a button for cleaning the gas injectors. When the Tarvo module, binder and binding
 * helpers all exist, the constructor binds controller state to the indicators and value panels;
 * the page itself never polls. Buttons are tied to controller actions by object name, at
 * construction and again from InitDependencies. The one value the page writes itself is the
 * emergency start limit, through LimitClicked. While the view is active, it requests the extended
 * real-variables thread option.
 */
#include "Win.PageDiagnosticOtherTests.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "UpDown.h"
#include "Win.ObdPageParts.h"

#include <QLabel>
#include <QLineEdit>
#include <vector>

namespace OtherTests {

// Returns Current + Step only if the sum stays within 0..255, else Current itself. For example,
// 253 with step 5 gives 258, so 253 is returned; 3 with step -5 gives -2, so 3 is returned; 10
// with step -5 gives 5.
int SteppedLimit(int Current, int Step) {
    const int next = Current + Step;
    return next >= 0 && next <= 255 ? next : Current;
}

}  // namespace OtherTests

using namespace ObdPageParts;

namespace {

// Category tag passed with every Bind call on this page.
const QString KCategory = QStringLiteral("PageDiagnosticOtherTests");

// Sets the object name because later findChild lookups and the binder locate controls by that
// name.
TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* group = new TAdvGroupBox(Parent);
    group->setObjectName(QLatin1String(Name));
    group->setTitle(Caption);
    group->setGeometry(Bounds);
    return group;
}

// The object name given here is the key LinkActions uses to attach a controller action.
TAdvGlowButton* ActionButton(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    button->setGeometry(Bounds);
    return button;
}

}  // namespace

TPageDiagnosticOtherTests::TPageDiagnosticOtherTests(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    setObjectName(QStringLiteral("PageDiagnosticOtherTests"));
    setWindowTitle(QStringLiteral("PageDiagnosticOtherTests"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- channels and valve
    auto* channels = Group(page, "GrBChannelsTesting", QStringLiteral("Channels/cylinders testing"),
                           QRect(8, 4, 520, 150));
    ActionButton(channels, "BtnEmulatorSwitchAllToPetrol", QStringLiteral("Switch all to PETROL"),
                 QRect(10, 22, 240, 30));
    ActionButton(channels, "BtnEmulatorSwitchAllToGas", QStringLiteral("Switch all to GAS"),
                 QRect(270, 22, 240, 30));
    // Indicator i gets caption and name i + 1, and FChannelIndicators keeps them in cylinder order
    // for the mask binding and for centring.
    for (int i = 0; i < 8; ++i) {
        auto* holder = new QWidget(channels);
        holder->setObjectName(QStringLiteral("PnlGasEmulatorMask%1").arg(i + 1));
        holder->setGeometry(10 + i * 63, 62, 60, 80);
        auto* indicator = new TAdvSmoothStatusIndicator(holder);
        indicator->setObjectName(QStringLiteral("StIGasEmulatorMask%1").arg(i + 1));
        indicator->SetCaption(QStringLiteral("%1: Gas").arg(i + 1));
        indicator->setGeometry(0, 10, 60, 60);
        FChannelIndicators[static_cast<std::size_t>(i)] = indicator;
    }
    auto* valve = Group(page, "GrBValveTesting", QStringLiteral("Valve testing"), QRect(536, 4, 252, 150));
    StIGasValve = new TAdvSmoothStatusIndicator(valve);
    StIGasValve->setObjectName(QStringLiteral("StIGasValve"));
    StIGasValve->SetCaption(QStringLiteral("Valve OPEN"));
    StIGasValve->setGeometry(76, 30, 100, 100);

    // --- temperatures
    auto* temps = Group(page, "GrBMaxTemperatures", QStringLiteral("Max. registered temperatures"),
                        QRect(8, 160, 384, 130));
    // Each row builds a caption, a value panel named by Value (the name the binder later looks up)
    // and a unit label. It returns the row panel so the two current-source rows can be hidden as a
    // whole.
    const auto row = [](QWidget* Parent, const char* Panel, const char* Caption, const char* Value, int Top) {
        auto* panel = new QWidget(Parent);
        panel->setObjectName(QLatin1String(Panel));
        panel->setGeometry(8, Top, 368, 26);
        Label(panel, "", QLatin1String(Caption), 0, 2, 180, 22);
        ValuePanel(panel, Value, QStringLiteral("-----"), 184, 1, 90, 24)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label(panel, "", QStringLiteral("[C.deg]"), 280, 2, 60, 22);
        return panel;
    };
    row(temps, "PnlTempPcb", "Temperature PCB:", "LblMaxPcbTempVal", 20);
    PnlTemp1 = row(temps, "PnlTemp1", "Temperature 1:", "LblMaxCurrSrc1423TempVal", 48);
    PnlTemp2 = row(temps, "PnlTemp2", "Temperature 2:", "LblMaxCurrSrc5867TempVal", 76);
    // Shown only when the module reports debug mode (see below).
    PnlResetTemps = new QWidget(temps);
    PnlResetTemps->setObjectName(QStringLiteral("PnlResetTemps"));
    PnlResetTemps->setGeometry(290, 100, 90, 28);
    ActionButton(PnlResetTemps, "BtnResetRealHighestTemperatures", QStringLiteral("Reset"),
                 QRect(0, 0, 86, 26));

    // --- emergency starts
    GrBEmergencyStarts =
        Group(page, "GrBEmergencyStarts", QStringLiteral("Emergency starts"), QRect(400, 160, 388, 130));
    Label(GrBEmergencyStarts, "LblEmergencyStartsCaption", QStringLiteral("Number of emergency starts:"), 10,
          22, 200, 22);
    ValuePanel(GrBEmergencyStarts, "LblEmergencyStartsCount", QStringLiteral("-----"), 214, 21, 70, 24)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ActionButton(GrBEmergencyStarts, "BtnResetEmergencyStarts", QStringLiteral("Reset"),
                 QRect(292, 20, 86, 26));
    Label(GrBEmergencyStarts, "LblMaxNumOfEmergencyStart", QStringLiteral("Max:"), 10, 60, 60, 22);
    // Read-only, so the limit changes only through the up-down buttons. The binder fills its Text
    // from the limit variable.
    EdtMaxNumOfEmergencyStart = new QLineEdit(GrBEmergencyStarts);
    EdtMaxNumOfEmergencyStart->setObjectName(QStringLiteral("EdtMaxNumOfEmergencyStart"));
    EdtMaxNumOfEmergencyStart->setGeometry(74, 58, 60, 26);
    EdtMaxNumOfEmergencyStart->setReadOnly(true);
    EdtMaxNumOfEmergencyStart->setAlignment(Qt::AlignRight);
    UpDMaxNumOfEmergencyStart = new TUpDown(GrBEmergencyStarts);
    UpDMaxNumOfEmergencyStart->setObjectName(QStringLiteral("UpDMaxNumOfEmergencyStart"));
    UpDMaxNumOfEmergencyStart->setGeometry(136, 58, 52, 26);
    UpDMaxNumOfEmergencyStart->SetRange(0, 255);
    // btNext counts as up. The modifiers read from the up-down decide whether the step is 1 or 5.
    connect(UpDMaxNumOfEmergencyStart, &TUpDown::Clicked, this, [this](TUDBtnType Button) {
        LimitClicked(Button == btNext, UpDMaxNumOfEmergencyStart->ClickModifiers());
    });

    // --- resets and cleaning
    auto* resets = Group(page, "GrBNumberOfResets", QStringLiteral("Number of ECU resets/startups"),
                         QRect(8, 296, 520, 60));
    Label(resets, "LblNumberOfResetsCaption", QStringLiteral("Number of resets/startups:"), 10, 24, 200, 22);
    ValuePanel(resets, "LblNumberOfResetsValue", QStringLiteral("-----"), 214, 23, 70, 24)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ActionButton(resets, "BtnResetNumberOfResets", QStringLiteral("Reset"), QRect(292, 22, 86, 26));
    ActionButton(page, "BtnDlgCleanGasInj", QStringLiteral("Cleaning gas injectors..."),
                 QRect(536, 310, 252, 32));

    SetAlign(page, alClient);

    // With no manager or no module, nothing is bound and FBound stays false, so the destructor
    // skips the unbinding.
    TModuleTarvo* tarvo = Module();
    PnlResetTemps->setVisible(tarvo && tarvo->Debug());
    if (tarvo && Binder && BindingUtils) {
        TUIStateTarvo* s = tarvo->UIState();
        // The eight indicators are passed in cylinder order, cylinder 1 first.
        BindingUtils->BindEmulatorMask(
            std::vector<TAdvSmoothStatusIndicator*>(FChannelIndicators.begin(), FChannelIndicators.end()),
            true);
        BindingUtils->BindGasValveState(StIGasValve, true);
        // Pairs each state variable with the object name of the value panel made by row or
        // ValuePanel. A name that matches no label would give findChild a null target.
        const struct {
            TVariable* Variable;
            const char* Label;
        } captions[] = {{s->FRealHighestTempPCB, "LblMaxPcbTempVal"},
                        {s->FRealHighestTempCurrSrc1423, "LblMaxCurrSrc1423TempVal"},
                        {s->FRealHighestTempCurrSrc5867, "LblMaxCurrSrc5867TempVal"},
                        {s->FRealNumOfEmergencyStarts, "LblEmergencyStartsCount"},
                        {s->FRealNumOfResets, "LblNumberOfResetsValue"}};
        for (const auto& c : captions) {
            Binder->Bind(c.Variable, page->findChild<QLabel*>(QLatin1String(c.Label)),
                         QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(), KCategory);
        }
        Binder->Bind(s->FMaxNumOfEmergencyStarts, EdtMaxNumOfEmergencyStart, QStringLiteral("Text"),
                     {boReadOnly, boFormatted}, QString(), KCategory);
        FBound = true;
    }
    // Links the buttons and then sets visibility, so the page matches the hardware flags before it
    // is first shown.
    LinkActions();
    UpdateGUIToHardware();
}

// FPnlPage is a QPointer, so the unbinding is skipped if the panel is already gone. Thread options
// are released even if none were requested.
TPageDiagnosticOtherTests::~TPageDiagnosticOtherTests() {
    if (Binder && FBound && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

TModuleTarvo* TPageDiagnosticOtherTests::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Returns quietly without a controller, and skips any button or action it cannot find. Because
// InitDependencies calls it again, a controller that appears after construction still gets its
// actions linked.
void TPageDiagnosticOtherTests::LinkActions() {
    if (!OrvexControllerVcl) {
        return;
    }
    const struct {
        const char* Button;
        const char* Action;
    } links[] = {{"BtnEmulatorSwitchAllToPetrol", "ActCylSwitchAllToPetrol"},
                 {"BtnEmulatorSwitchAllToGas", "ActCylSwitchAllToGas"},
                 {"BtnResetRealHighestTemperatures", "ActResetRealHighestTemperatures"},
                 {"BtnResetEmergencyStarts", "ActResetNumOfEmergencyStarts"},
                 {"BtnResetNumberOfResets", "ActResetNumOfEcuResets"},
                 {"BtnDlgCleanGasInj", "ActDlgCleanGasInj"}};
    for (const auto& link : links) {
        auto* button = FPnlPage->findChild<TAdvGlowButton*>(QLatin1String(link.Button));
        TAction* action = OrvexControllerVcl->Action(link.Action);
        if (button && action) {
            button->SetAction(action);
        }
    }
}

void TPageDiagnosticOtherTests::InitDependencies() {
    LinkActions();
}

// Takes the indicators out of the resize helper; UpdateControlSize centres them in their holders
// instead.
void TPageDiagnosticOtherTests::PrepareControls(TResizeHelper* AHelper) {
    if (!AHelper) {
        return;
    }
    for (TAdvSmoothStatusIndicator* indicator : FChannelIndicators) {
        AHelper->AddIgnoredControl(indicator, false, false);
    }
}

void TPageDiagnosticOtherTests::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
}

// A null AControl centres all eight indicators; otherwise only the matching one is centred.
void TPageDiagnosticOtherTests::UpdateControlSize(QWidget* AControl) {
    for (TAdvSmoothStatusIndicator* indicator : FChannelIndicators) {
        if (!AControl || AControl == indicator) {
            TCommonUi::CenterControlInParent(indicator, true);
        }
    }
}

// Asks for the extended real variables only while the view is active, and gives them back when it
// is not.
void TPageDiagnosticOtherTests::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optRealVarsExtd);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

// In direct mode the emergency starts group is hidden and both current-source temperature rows are
// shown; otherwise it is the reverse. The PCB row is always visible.
void TPageDiagnosticOtherTests::UpdateGUIToHardware() {
    const bool direct = OrvexControllerVcl && OrvexControllerVcl->UIFlags()[uiDirect];
    GrBEmergencyStarts->setVisible(!direct);
    PnlTemp1->setVisible(direct);
    PnlTemp2->setVisible(direct);
}

// Without the module, without OrvexLogic or without authorization for offline actions, it beeps
// (when Common exists) and changes nothing. Shift makes the step 5 instead of 1.
void TPageDiagnosticOtherTests::LimitClicked(bool Up, Qt::KeyboardModifiers Modifiers) {
    TModuleTarvo* tarvo = Module();
    if (!tarvo || !OrvexLogic || !OrvexLogic->AuthorizedOfflineAction()) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PageDiagnosticOtherTests.LimitClicked"), false);
        }
        return;
    }
    const int size = Modifiers.testFlag(Qt::ShiftModifier) ? 5 : 1;
    // Held until the method returns, so the read and the write of the limit happen under one lock.
    TVariable::TSectionLock lock;
    TVariable* limit = tarvo->UIState()->FMaxNumOfEmergencyStarts;
    const int current = limit->IntValue();
    // Outside 0..255 the click is ignored, not clamped, and without a beep.
    const int next = OtherTests::SteppedLimit(current, Up ? size : -size);
    // An unchanged value means SteppedLimit refused the step, so nothing is written.
    if (next != current) {
        limit->SetIntValue(next);
    }
}
