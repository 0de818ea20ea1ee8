/*
 * Edits which bank each of the eight injectors belongs to and the gas-injector corrections.
 * BuildForm lays out eight rows, each with a bank radio pair and multiplier and offset edits with
 * steppers, plus the bank-2 correction group, a warnings label and a debug check box. Bind maps
 * each stepper to its variable and range in FUpDownVariableDict, makes radio clicks write the
 * bank-2 flag, and adds read-only bindings that fill the controls and show only the rows of active
 * cylinders. Every write that really changes a value invalidates the gas map. UpdateCyclicValues
 * shows the first present warning, or the expected assignment in direct debug mode. showEvent
 * activates the view and forces the bindings; done deactivates it and clears the stepper map.
 */
#include "Win.DlgConfigBanks.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Lib.Warnings.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "ResizeHelper.h"
#include "UpDown.h"
#include "Win.EngineDrivenPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>

namespace {

// The dialog's object name and the category of all its bindings.
const QString KCategory = QStringLiteral("DlgConfigBanks");
// Erase treats a value within 0.001 of zero as already zero.
constexpr double KTolerance = 0.001;

// Sets only the text and background roles; the control shows the background only when it fills it.
void SetColors(QWidget* Control, TColor Font, TColor Back) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Font));
    palette.setColor(QPalette::Window, ColorToQColor(Back));
    Control->setPalette(palette);
}

}  // namespace

TDlgConfigBanks::TDlgConfigBanks(TOrvexController* Controller, TWarnings* Warnings, QObject* ActionList,
                                 QWidget* Parent)
    : QDialog(Parent),
      ResizeHelperDlg(new TResizeHelper(this)),
      PnlDialog(new QFrame(this)),
      MnuDialog(new QMenuBar(this)),
      FController(Controller),
      FWarnings(Warnings) {
    // Both modules are looked up once. Without the main module the constructor throws, so every
    // later FTarvo use may assume it; FDi may stay null, and DirectDebug checks it.
    FTarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    FDi = OrvexManager ? OrvexManager->FindModule<TModuleDI>() : nullptr;
    if (!FTarvo) {
        throw EProgrammingError(QStringLiteral("DlgConfigBanks: no main module"));
    }
    setObjectName(KCategory);
    setWindowTitle(QStringLiteral("Banks Configuration"));
    // The layout to scale is the one complete at the first show, not the first polish's.
    ResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    ResizeHelperDlg->SetAutoFormCreate(false);
    // After every user resize the control overlays are laid out again, when the common UI exists.
    ResizeHelperDlg->OnAfterResize = [](QObject*) {
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    };
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // BuildForm must run before Bind, which connects and binds the controls it makes.
    BuildForm();

    // The menu only carries short-cuts: Esc and the main window's actions while the dialog is modal.
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnuDialog->setVisible(false);
    QAction* close = MnuDialog->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("MnIDialogClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    TVclCommon::AddMainWindowShortCuts(this, ActionList, MnuDialog);
    Bind();
}

TDlgConfigBanks::~TDlgConfigBanks() {
    // The read-only bindings made in Bind target this dialog's controls, so they go before the
    // controls do.
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgConfigBanks::BuildForm() {
    using namespace PageLayout;
    resize(520, 420);
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlDialog->setAutoFillBackground(true);
    // The panel covers the whole 520×420 client area that resize just set.
    PnlDialog->setGeometry(rect());

    // The caption columns line up with the row controls below them: the bank radios at x 80 and
    // 134, the multiplier edit at 190, the offset edit at 320.
    GrBBanksInjectorsCaption = Group(PnlDialog, "GrBBanksInjectorsCaption", QString(), 8, 8, 504, 36);
    Label(GrBBanksInjectorsCaption, "LblBanksInjector", QStringLiteral("Injector"), 8, 10, 66);
    Label(GrBBanksInjectorsCaption, "LblBanksBank1", QStringLiteral("Bank1"), 76, 10, 50);
    Label(GrBBanksInjectorsCaption, "LblBanksBank2", QStringLiteral("Bank2"), 130, 10, 50);
    Label(GrBBanksInjectorsCaption, "LblBanksMultiplier", QStringLiteral("Multiplier [%]"), 190, 10, 100)
        ->setToolTip(QStringLiteral("Gas injector flow correction"));
    Label(GrBBanksInjectorsCaption, "LblBanksOffset", QStringLiteral("Offset [ms]"), 320, 10, 100)
        ->setToolTip(QStringLiteral("Gas injector opening correction"));
    AdvGwBEraseMultiplers =
        Glow(GrBBanksInjectorsCaption, "AdvGwBEraseMultiplers", 290, 6, 24, 24, QStringLiteral("X"));
    AdvGwBEraseMultiplers->setToolTip(QStringLiteral("Erase multipliers"));
    AdvGwBEraseOffsets =
        Glow(GrBBanksInjectorsCaption, "AdvGwBEraseOffsets", 420, 6, 24, 24, QStringLiteral("X"));
    AdvGwBEraseOffsets->setToolTip(QStringLiteral("Erase offsets"));

    // The panel of the eight rows.
    GrBBanksInjectorsValue = Plain(PnlDialog, "GrBBanksInjectorsValue", 8, 46, 504, 8 * 28);
    for (int n = 1; n <= 8; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const QByteArray w = QByteArray::number(n);
        QFrame* row =
            Panel(GrBBanksInjectorsValue, ("PnlBanksInj" + w).constData(), 0, (n - 1) * 28, 504, 26);
        FPnlBanksInj[i] = row;
        Label(row, ("LblBanksInj" + w).constData(), QString::number(n), 20, 3, 40);
        QFrame* radios = Panel(row, ("RdGBanksInj" + w).constData(), 70, 0, 110, 26);
        RdGBanksInj[i] = radios;
        // Button id 0 stands for bank 1 and id 1 for bank 2; the group is owned by the row's radio
        // panel.
        auto* items = new QButtonGroup(radios);
        for (int item = 0; item < 2; ++item) {
            auto* radio = new QRadioButton(radios);
            radio->setObjectName(QStringLiteral("RdGBanksInj%1_%2").arg(n).arg(item));
            radio->setGeometry(10 + item * 54, 3, 40, 20);
            items->addButton(radio, item);
        }
        FRdGItems[i] = items;
        YedBanksCorrsInj[i] = Edit(row, ("YedBanksCorrsInj" + w).constData(), 190, 2, 70, 22, true);
        UpDBanksCorrsInj[i] = UpDown(row, ("UpDBanksCorrsInj" + w).constData(), 261, 2);
        YedBanksCorrsInjOffset[i] =
            Edit(row, ("YedBanksCorrsInjOffset" + w).constData(), 320, 2, 70, 22, true);
        UpDBanksCorrsInjOffset[i] = UpDown(row, ("UpDBanksCorrsInjOffset" + w).constData(), 391, 2);
    }

    GrBBank2Correction =
        Group(PnlDialog, "GrBBank2Correction", QStringLiteral(" Correction for bank 2 "), 8, 274, 504, 52);
    YedBank2CorrMult = Edit(GrBBank2Correction, "YedBank2CorrMult", 190, 20, 70, 22, true);
    UpDBank2CorrMult = UpDown(GrBBank2Correction, "UpDBank2CorrMult", 261, 20);
    YedBank2CorrOffset = Edit(GrBBank2Correction, "YedBank2CorrOffset", 320, 20, 70, 22, true);
    UpDBank2CorrOffset = UpDown(GrBBank2Correction, "UpDBank2CorrOffset", 391, 20);
    AdvGwBEraseBank2 = Glow(GrBBank2Correction, "AdvGwBEraseBank2", 440, 19, 24, 24, QStringLiteral("X"));
    AdvGwBEraseBank2->setToolTip(QStringLiteral("Erase corrections for bank 2"));

    LblBankWarnings = Label(PnlDialog, "LblBankWarnings", QString(), 8, 332, 504, 40);
    LblBankWarnings->setWordWrap(true);
    // Hidden until UpdateCyclicValues has something to show.
    LblBankWarnings->hide();

    PnlShowExpectBankAssign = Panel(PnlDialog, "PnlShowExpectBankAssign", 8, 380, 300, 26);
    ChBShowExpectBankAssign = Check(PnlShowExpectBankAssign, "ChBShowExpectBankAssign",
                                    QStringLiteral("[DIRECT] Expected assignment"), 2, 3, 290);
    ChBShowExpectBankAssign->setToolTip(QStringLiteral("Show expected banks assignments"));
    // UpdateGUIToHardware shows this only in direct debug mode.
    PnlShowExpectBankAssign->hide();
}

void TDlgConfigBanks::Bind() {
    TUIStateTarvo* ui = FTarvo->UIState();
    // The stepper lambda records the variable and range for UpDownClick, and routes each click
    // with its keyboard modifiers there.
    const auto stepper = [this](TUpDown* UpDown, TVariable* Variable, const TStepRange* Range) {
        FUpDownVariableDict[UpDown] = {Variable, Range};
        connect(UpDown, &TUpDown::Clicked, this,
                [this, UpDown](TUDBtnType Button) { UpDownClick(UpDown, Button, UpDown->ClickModifiers()); });
    };
    for (std::size_t i = 0; i < 8; ++i) {
        stepper(UpDBanksCorrsInj[i], ui->FConfigInjectorCorrectionMult[i], &KMultiplierRange);
        stepper(UpDBanksCorrsInjOffset[i], ui->FConfigInjectorCorrectionOffset[i], &KOffsetRange);
        TVariable* flag = ui->FOptionBank2Injector[i];
        QButtonGroup* items = FRdGItems[i];
        // Any index above 0 writes 1 under the section lock. The bank-2 group is re-evaluated
        // after the lock is released.
        connect(items, &QButtonGroup::idClicked, this, [this, flag](int Index) {
            {
                TVariable::TSectionLock lock("DlgConfigBanks");
                flag->SetIntValue(Index > 0 ? 1 : 0);
            }
            RefreshBank2Group();
        });
    }
    stepper(UpDBank2CorrMult, ui->FConfigBank2CorrMult, &KMultiplierRange);
    stepper(UpDBank2CorrOffset, ui->FConfigBank2CorrOffset, &KOffsetRange);
    connect(AdvGwBEraseMultiplers, &QAbstractButton::clicked, this, [this] { AdvGwBEraseMultiplersClick(); });
    connect(AdvGwBEraseOffsets, &QAbstractButton::clicked, this, [this] { AdvGwBEraseOffsetsClick(); });
    connect(AdvGwBEraseBank2, &QAbstractButton::clicked, this, [this] { AdvGwBEraseBank2Click(); });
    // Without a binder the steppers, radios and erase buttons still write, but nothing fills the
    // controls.
    if (!Binder) {
        return;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        QButtonGroup* items = FRdGItems[i];
        Binder->BindReadOnly(
            ui->FOptionBank2Injector[i], RdGBanksInj[i],
            [items](const TVariableChange& Change) {
                // A nonzero flag checks the bank-2 radio. setChecked does not emit idClicked, so
                // showing the value writes nothing back.
                items->button(Change.Variable->IntValue() != 0 ? 1 : 0)->setChecked(true);
            },
            KCategory);
    }
    // Only line edits get text: the variable's formatted value.
    const auto text = [](const TVariableChange& Change) {
        if (auto* edit = qobject_cast<QLineEdit*>(Change.Control)) {
            edit->setText(Change.Variable->Formatted());
        }
    };
    for (std::size_t i = 0; i < 8; ++i) {
        Binder->BindReadOnly(ui->FConfigInjectorCorrectionMult[i], YedBanksCorrsInj[i], text, KCategory);
        Binder->BindReadOnly(ui->FConfigInjectorCorrectionOffset[i], YedBanksCorrsInjOffset[i], text,
                             KCategory);
    }
    Binder->BindReadOnly(ui->FConfigBank2CorrMult, YedBank2CorrMult, text, KCategory);
    Binder->BindReadOnly(ui->FConfigBank2CorrOffset, YedBank2CorrOffset, text, KCategory);
    Binder->BindReadOnly(
        ui->FConfigCylindersCount, GrBBanksInjectorsValue,
        [this](const TVariableChange&) {
            for (int n = 1; n <= 8; ++n) {
                FPnlBanksInj[std::size_t(n - 1)]->setVisible(OrvexLogic && OrvexLogic->IsActiveCylinder(n));
            }
            // Which injectors count for bank 2 follows the active cylinders.
            RefreshBank2Group();
        },
        KCategory);
    // Any change in the bank injector bits re-evaluates whether bank 2 has injectors.
    Binder->BindReadOnly(
        ui->FBankInjectorBits, GrBBank2Correction, [this](const TVariableChange&) { RefreshBank2Group(); },
        KCategory);
}

void TDlgConfigBanks::RefreshBank2Group() {
    bool bank1 = false;
    bool bank2 = false;
    // The call fills both flags; only the bank-2 flag decides the group.
    FTarvo->TwoBanksAssigned(bank1, bank2);
    if (CommonUi) {
        // With the hint given both ways the children follow, and the cover shows it while disabled.
        CommonUi->EnableControls(
            GrBBank2Correction, bank2, false,
            ::Translate("Bank2") + QStringLiteral(": ") + ::Translate("Injectors not assigned"));
    } else {
        // Without the common UI the group is only enabled or disabled, with no hint.
        GrBBank2Correction->setEnabled(bank2);
    }
}

// --- stepping and erasing

bool TDlgConfigBanks::UpDownClick(TUpDown* Sender, TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    // An unknown stepper gives false; once done has cleared the map, every click does.
    const auto found = FUpDownVariableDict.find(Sender);
    if (found == FUpDownVariableDict.end()) {
        return false;
    }
    const TStepRange& range = *found->second.Range;
    // UpDownClick writes only a change above 0.001: a step at a limit leaves the gas map alone.
    const bool changed = TBindingUtils::UpDownClick(found->second.Variable, Button, range.Min, range.Max,
                                                    range.Step, range.ShiftStep, 0, Modifiers);
    // The gas map is invalidated only when the step really changed the variable.
    if (changed && OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
    return changed;
}

void TDlgConfigBanks::Erase(const std::vector<TVariable*>& Variables) {
    for (TVariable* variable : Variables) {
        bool changed = false;
        {
            TVariable::TSectionLock lock("DlgConfigBanks");
            // Only values further than 0.001 from zero are written; 0.0005 stays as it is. The
            // lock ends before the invalidation.
            if (variable->Diffrent(0.0, KTolerance)) {
                variable->SetDoubleValue(0);
                changed = true;
            }
        }
        // The gas map is invalidated once for each variable that changed.
        if (changed && OrvexLogic) {
            OrvexLogic->InvalidateGasMap();
        }
    }
}

void TDlgConfigBanks::AdvGwBEraseMultiplersClick() {
    const auto& mult = FTarvo->UIState()->FConfigInjectorCorrectionMult;
    // The eight multiplier variables are copied into the vector Erase takes.
    Erase(std::vector<TVariable*>(mult.begin(), mult.end()));
}

void TDlgConfigBanks::AdvGwBEraseOffsetsClick() {
    const auto& offsets = FTarvo->UIState()->FConfigInjectorCorrectionOffset;
    Erase(std::vector<TVariable*>(offsets.begin(), offsets.end()));
}

void TDlgConfigBanks::AdvGwBEraseBank2Click() {
    TUIStateTarvo* ui = FTarvo->UIState();
    Erase({ui->FConfigBank2CorrMult, ui->FConfigBank2CorrOffset});
}

// --- warnings and hardware

bool TDlgConfigBanks::DirectDebug() const {
    // Direct debug needs both the controller's direct UI flag and a DI module in debug mode.
    const bool direct = FController && FController->UIFlags()[uiDirect];
    return direct && FDi && FDi->Debug();
}

QString TDlgConfigBanks::BankWarningText() const {
    // Hidden means no warning, even if the label still held text.
    return LblBankWarnings->isHidden() ? QString() : LblBankWarnings->text();
}

void TDlgConfigBanks::UpdateCyclicValues() {
    QString text;
    if (FWarnings) {
        const bool direct = FController && FController->UIFlags()[uiDirect];
        // The order is the priority: the first present warning wins. The unsupported-sequence
        // entry is null outside direct mode and is then skipped.
        const std::pair<TSoftwareWarning*, const char*> order[] = {
            {FWarnings->FWarnIgnitionSeqNotDetected, "Ignition sequence was not detected yet"},
            {FWarnings->FWarnIncorrectIgnitionSequence, "Invalid ignition sequence"},
            {direct ? FWarnings->FWarnUnsupportedIgnitionSequence : nullptr,
             "Suspicious ignition sequence detected"},
            {FWarnings->FWarnOneBankAssigned, "Two banks detected - only one is assigned"},
            {FWarnings->FWarnTwoBanksAssigned, "One bank detected - two banks are assigned"},
            {FWarnings->FWarnBanksNotEqual, "Banks not equally assigned"},
            {FWarnings->FWarnSuspiciousBankAssignment, "Suspicious bank assignment"},
        };
        for (const auto& [warning, caption] : order) {
            if (warning && warning->Present()) {
                text = ::Translate(caption);
                // The suspicious assignment adds a second line with the expected assignment.
                if (warning == FWarnings->FWarnSuspiciousBankAssignment) {
                    text += QStringLiteral("\r\n") +
                            Format(QStringLiteral("%s: %s."),
                                   {::Translate("Expected assignment"), FTarvo->GetExpectedBankAssignment()});
                }
                break;
            }
        }
    }
    const QWidget* parent = LblBankWarnings->parentWidget();
    if (!text.isEmpty()) {
        // A warning is drawn transparently with the parent's palette, which undoes the colours the
        // debug branch may have set.
        LblBankWarnings->setAutoFillBackground(false);
        LblBankWarnings->setPalette(parent->palette());
        LblBankWarnings->setText(text);
        LblBankWarnings->show();
    } else if (ChBShowExpectBankAssign->isChecked() && DirectDebug()) {
        LblBankWarnings->setAutoFillBackground(true);
        SetColors(LblBankWarnings, KExpectedFont, KExpectedColor);
        LblBankWarnings->setText(
            Format(QStringLiteral("[DIRECT] %s: %s."),
                   {::Translate("Expected assignment"), FTarvo->GetExpectedBankAssignment()}));
        LblBankWarnings->show();
    } else {
        LblBankWarnings->hide();
        // Cleared as well, so BankWarningText and the next show start empty.
        LblBankWarnings->clear();
    }
}

void TDlgConfigBanks::UpdateGUIToHardware() {
    // The debug check box exists only for direct debug mode; its state is kept while it is hidden.
    PnlShowExpectBankAssign->setVisible(DirectDebug());
}

void TDlgConfigBanks::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
}

// --- showing and closing

void TDlgConfigBanks::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Only the first show sets the target, so the first show's layout is the scaling reference.
    if (!ResizeHelperDlg->Target()) {
        ResizeHelperDlg->SetTarget(this);
        PrepareControls(ResizeHelperDlg);
    }
    // Every show reports the view active, and done reports it inactive.
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    if (Binder) {
        Binder->ForceBindingEvents(KCategory);
    }
    // Run once more after the forced events, so the bank-2 group is right even if none of its
    // bindings fired.
    RefreshBank2Group();
}

void TDlgConfigBanks::done(int Result) {
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
    // With the map empty, stepper clicks that arrive after closing do nothing.
    FUpDownVariableDict.clear();
    QDialog::done(Result);
}
