/*
 * Builds the features column of the readings page, with one coloured button for each KFeatures
 * row; each button is bound to a controller module's UI variable and a click runs a controller
 * action. For each row the panel makes a fixed-height row widget, puts a TFeatureButtonPanel in
 * it, and pairs them with a TFeatureButtonInfo that holds the colour state and the action. The
 * Binder calls back on each variable change to set the checked colour, caption and tooltip.
 * Separate bindings choose the checked colour of the master-mode and OBD auto-clear buttons from
 * other variables. UpdateGUIToHardware shows or hides rows by comparing their category with the
 * controller's UI flags.
 */
#include "Win.CtlFeaturesPanel.h"

#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Variables.h"
#include "RActions.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A colour written #RRGGBB as the program's TColor (0xBBGGRR).
constexpr TColor Rgb(unsigned Value) {
    // The red and blue bytes swap and green stays, so 0xFF8000 becomes 0x0080FF.
    return ((Value & 0xFF) << 16) | (Value & 0xFF00) | ((Value >> 16) & 0xFF);
}

// The unchecked, checked and disabled colours every button starts with, before a row or a
// master-mode or auto-clear change replaces its checked colour.
constexpr TColor KDefaultColor = Rgb(0xE3E3E3);
constexpr TColor KDefaultChecked = Rgb(0xFFFF00);
constexpr TColor KDefaultDisabled = Rgb(0x808080);
constexpr TColor KAdaptationChecked = Rgb(0xFF00FF);

// One button per entry; Category decides when UpdateGUIToHardware shows it, and Action names the
// controller action a click runs.
struct TFeatureRow {
    const char* Module;  // the module whose UI state holds the variable
    const char* Variable;
    const char* Action;
    TFeatureCategory Category;
    TColor Checked;  // the checked colour; the auto-clear and master-mode buttons follow other variables
};

// The buttons in their order.
const TFeatureRow KFeatures[] = {
    {"Tarvo", "OptionPsysIntCorrActive", "ActLinearCorrPsysInt", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionPsysCorrActive", "ActLinearCorrPsys", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionPcolCorrActive", "ActLinearCorrPcol", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionTgasCorrActive", "ActLinearCorrTgas", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionTredCorrActive", "ActLinearCorrTred", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionRpmCorrActive", "ActLinearCorrRpm", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionTengCorrActive", "ActLinearCorrTeng", tfcOBD, KDefaultChecked},
    {"Tarvo", "LocalUniversalCorrectionsActive", "ActLinearCorrUniver1", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalOptionMapCorrsActive", "ActGasCorrsMap", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalAddingPetrolActive", "ActAddingPetrol", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalModelFeature", "ActModel", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalInjectorsCorrActive", "ActDlgConfigBanks", tfcTarvo, KDefaultChecked},
    {"Tarvo", "OptionStrategiesActive", "ActConfigAutoReturn", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalCutOffMechanismsActive", "ActConfigAdvanced", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalAccelerationCorrActive", "ActConfigAdvanced", tfcTarvo, KDefaultChecked},
    {"Tarvo", "LocalInjSystemCorrActive", "ActConfigAdvanced", tfcMpiOnly, KDefaultChecked},
    {"Tarvo", "OptionMapAdaptationEnabled", "ActMosaAdaptation", tfcMpiOnly, KAdaptationChecked},
    {"DI", "DILocalFeature", "ActDIStrategies", tfcDirect, KDefaultChecked},
    {"OBD", "OBDConfig_1_EE_isAdaptationEnabled", "ActOsaAdaptation", tfcOBD, KAdaptationChecked},
    {"OBD", "LocalOBDAutoClrErrsActive", "ActOBDAutoClear", tfcOBD, KDefaultChecked},
    {"EMUL", "LocalEmulationActive", "ActEmulControl", tfcEmul, KDefaultChecked},
    {"Tarvo", "LocalMasterModeActive", "ActConfigAdvanced", tfcTarvo, KDefaultChecked},
};

// Without the Common module the text comes back untranslated.
QString Tr(const QString& Text) {
    return Common ? Common->GnuGetText().GetText(Text) : Text;
}

// Every variable the panel needs must exist, so a missing module logic or name stops construction
// with EProgrammingError rather than leaving a button unbound.
TVariable* UIVariable(const char* Module, const char* Name) {
    TVariable* variable =
        OrvexLogic ? OrvexLogic->ModuleUIVariable(QLatin1String(Module), QLatin1String(Name)) : nullptr;
    if (!variable) {
        throw EProgrammingError(QStringLiteral("Features panel: variable %s.%s not found"),
                                {QString::fromLatin1(Module), QString::fromLatin1(Name)});
    }
    return variable;
}

// Boolean variables report through Enabled(), any other variable counts as on when its integer
// value is non-zero, and a null variable counts as off.
bool FlagOn(TVariable* Variable) {
    if (auto* flag = dynamic_cast<TBoolVariable*>(Variable)) {
        return flag->Enabled();
    }
    return Variable && Variable->IntValue() != 0;
}

}  // namespace

// ------------------------------------------------------------------------------------ the button

TFeatureButtonPanel::TFeatureButtonPanel(QWidget* AParent) : QWidget(AParent) {}

void TFeatureButtonPanel::SetCaption(const QString& Value) {
    FCaption = Value;
    update();
}

void TFeatureButtonPanel::SetColor(TColor Value) {
    FColor = Value;
    update();
}

// The background is the colour ApplyColor last chose; the bevel is drawn only while a left press
// is held, and disabled buttons get grey text.
void TFeatureButtonPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ColorToQColor(FColor));
    if (FPressed) {
        // A raised outer and a lowered inner bevel.
        const QColor light(0xFF, 0xFF, 0xFF);
        const QColor dark(0x80, 0x80, 0x80);
        p.setPen(light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const QRect inner = r.adjusted(1, 1, -1, -1);
        p.drawLine(inner.topLeft(), inner.topRight());
        p.drawLine(inner.topLeft(), inner.bottomLeft());
        p.setPen(light);
        p.drawLine(inner.bottomLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomRight());
    }
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x50, 0x50, 0x50));
    p.drawText(r, Qt::AlignCenter, FCaption);
}

void TFeatureButtonPanel::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        FPressed = true;
        update();
    }
    QWidget::mousePressEvent(Event);
}

void TFeatureButtonPanel::mouseReleaseEvent(QMouseEvent* Event) {
    // The pressed state is cleared on every release, so a right-button release also ends a left
    // press.
    const bool pressed = std::exchange(FPressed, false);
    update();
    // A click needs a left press, a left release inside the button and a handler; a release
    // dragged outside the button only repaints and goes to the base class.
    if (pressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) &&
        OnClick) {
        OnClick(this);
        return;
    }
    QWidget::mouseReleaseEvent(Event);
}

// ------------------------------------------------------------------------------------ the info

TFeatureButtonInfo::TFeatureButtonInfo(TFeatureButtonPanel* AButtonPanel, TFeatureCategory ACategory,
                                       TVariable* AVariable)
    : FPanel(AButtonPanel->parentWidget()),
      FButtonPanel(AButtonPanel),
      FColor(KDefaultColor),
      FColorChecked(KDefaultChecked),
      FColorDisabled(KDefaultDisabled),
      FVariable(AVariable),
      FCategory(ACategory) {
    setObjectName(QStringLiteral("FeatureButton_") + AVariable->Name());
    ApplyColor();
    // The handler calls back into this info, so the info and the button are freed together by the
    // panel's destructor.
    AButtonPanel->OnClick = [this](QObject* Sender) { ButtonFeatureClick(Sender); };
}

// Each setter repaints only on a real change, which spares repaints when bindings fire with the
// same value.
void TFeatureButtonInfo::SetColor(TColor Value) {
    if (Value != FColor) {
        FColor = Value;
        ApplyColor();
    }
}

void TFeatureButtonInfo::SetColorChecked(TColor Value) {
    if (Value != FColorChecked) {
        FColorChecked = Value;
        ApplyColor();
    }
}

void TFeatureButtonInfo::SetColorDisabled(TColor Value) {
    if (Value != FColorDisabled) {
        FColorDisabled = Value;
        ApplyColor();
    }
}

void TFeatureButtonInfo::SetChecked(bool Value) {
    if (Value != FChecked) {
        FChecked = Value;
        ApplyColor();
    }
}

bool TFeatureButtonInfo::Enabled() const {
    return FButtonPanel && FButtonPanel->isEnabled();
}

void TFeatureButtonInfo::SetEnabled(bool Value) {
    if (FButtonPanel && Value != FButtonPanel->isEnabled()) {
        FButtonPanel->setEnabled(Value);
        ApplyColor();
    }
}

void TFeatureButtonInfo::ApplyColor() {
    if (FButtonPanel) {
        // Disabled wins over checked and checked over normal: a disabled, checked button shows
        // FColorDisabled.
        FButtonPanel->SetColor(!Enabled() ? FColorDisabled : FChecked ? FColorChecked : FColor);
    }
}

void TFeatureButtonInfo::ButtonFeatureClick(QObject* Sender) {
    // Rows whose action the controller module did not supply reach here with a null
    // FFeatureAction.
    TCommonUi::ExecuteActionOrBeep(FFeatureAction, Sender);
}

// ------------------------------------------------------------------------------------ the panel

TCtlFeaturesPanel::TCtlFeaturesPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("CtlFeaturesPanel"));
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("MainPnlFeatures"));
    // Fills the readings panel's features column it is moved into.
    SetAlign(FPanel, alClient);
    FPanel->setAutoFillBackground(true);
    auto* caption = new QLabel(QStringLiteral("FUN"), FPanel);
    caption->setObjectName(QStringLiteral("PnlFeaturesCaption"));
    caption->hide();
    FFlPFeatures = new QWidget(FPanel);
    FFlPFeatures->setObjectName(QStringLiteral("FlPFeatures"));
    SetAlign(FFlPFeatures, alTop);
    auto* flow = new QVBoxLayout(FFlPFeatures);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    // With this constraint the features container takes the height of its stacked rows instead of
    // stretching.
    flow->setSizeConstraint(QLayout::SetMinAndMaxSize);
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    // Set on the outer panel, this 10-pixel bold font reaches the caption and every button through
    // Qt's font inheritance.
    FPanel->setFont(small);

    PrepareStandardFeaturesPanel();
    // Without a Binder the auto-clear variables stay null; FlagOn reads them as off.
    if (Binder) {
        Binder->BindReadOnly(UIVariable("Tarvo", "ConfigMasterModeType"), this,
                             [this](const TVariableChange& Change) { MasterModeChanged(Change); });
        FAutoClearNotice = UIVariable("OBD", "OBDACEinfoNotice");
        FAutoClearNote = UIVariable("OBD", "OBDACEinfoNote");
        FAutoClearWarning = UIVariable("OBD", "OBDACEinfoWarning");
        FAutoClearCleared = UIVariable("OBD", "OBDACEinfoCleared");
        // All four auto-clear variables share one handler, because the colour depends on all of
        // them together.
        for (TVariable* variable : {FAutoClearNotice, FAutoClearNote, FAutoClearWarning, FAutoClearCleared}) {
            Binder->BindReadOnly(variable, this,
                                 [this](const TVariableChange& Change) { AutoClearChanged(Change); });
        }
    }
}

TCtlFeaturesPanel::~TCtlFeaturesPanel() {
    // Bindings are removed before the infos are freed, so no change can call back into a deleted
    // info or button.
    if (Binder) {
        Binder->UnbindControls(this);
        for (const auto& info : FFeatureButtons) {
            Binder->Unbind(info.get());
        }
    }
    FFeatureButtons.clear();
    // A host took the content: it goes with the panel, whose infos its buttons call.
    if (FPanel && !isAncestorOf(FPanel)) {
        delete FPanel.data();
    }
}

int TCtlFeaturesPanel::ButtonHeight(double ScreenRatio) {
    // A ratio of 1.0 gives ButtonHeight96 unchanged; larger screen ratios scale the height and
    // round it to whole pixels.
    return static_cast<int>(Round(ButtonHeight96 * ScreenRatio));
}

void TCtlFeaturesPanel::PrepareStandardFeaturesPanel() {
    for (const TFeatureRow& row : KFeatures) {
        // Without the VCL controller module the action is null, and clicks on that button reach
        // TCommonUi with no action.
        QAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action(row.Action) : nullptr;
        TFeatureButtonInfo* info =
            PrepareSinglePanel(UIVariable(row.Module, row.Variable), action, row.Category);
        info->SetColorChecked(row.Checked);
    }
}

TFeatureButtonInfo* TCtlFeaturesPanel::PrepareSinglePanel(TVariable* Variable, QAction* Action,
                                                          TFeatureCategory Category) {
    auto* outer = new QWidget(FFlPFeatures);
    const double ratio = Common ? Common->GetScreenRatio() : 1.0;
    // The height is fixed once at creation, so a later change of screen ratio does not resize
    // existing rows.
    outer->setFixedHeight(ButtonHeight(ratio));
    auto* button = new TFeatureButtonPanel(outer);
    button->setObjectName(QStringLiteral("BtnFeature_") + Variable->Name());
    button->SetCaption(Variable->VarDesc());
    button->setToolTip(Variable->VarHint());
    button->setCursor(Qt::PointingHandCursor);
    SetAlign(button, alClient);
    FFlPFeatures->layout()->addWidget(outer);

    auto info = std::make_unique<TFeatureButtonInfo>(button, Category, Variable);
    TFeatureButtonInfo* result = info.get();
    if (Binder) {
        // The change callback works on the info, not the button, so checked colour, caption and
        // tooltip all go through one place.
        Binder->BindReadOnly(Variable, result, [this, result](const TVariableChange& Change) {
            FeatureVariableChanged(result, Change);
        });
        Binder->Bind(Variable, result, QStringLiteral("Hint"), {boReadOnly, boVarHint});
    }
    result->SetFeatureAction(Action);
    // FFeatureButtons owns the info, and its order is the order of the rows in the layout.
    FFeatureButtons.push_back(std::move(info));
    return result;
}

void TCtlFeaturesPanel::FeatureVariableChanged(TFeatureButtonInfo* Info, const TVariableChange& Change) {
    Info->SetChecked(FlagOn(Change.Variable));
    // A bound variable that turns on with hint "H" gets the tooltip "H - enabled", with the last
    // word translated.
    Info->Button()->SetCaption(Change.Variable->VarDesc());
    Info->Button()->setToolTip(
        Change.Variable->VarHint() + QStringLiteral(" - ") +
        Tr(FlagOn(Change.Variable) ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

// The search is linear and returns the first info whose variable has the name, or null when none
// has it.
TFeatureButtonInfo* TCtlFeaturesPanel::FeatureButton(const QString& VariableName) const {
    for (const auto& info : FFeatureButtons) {
        if (info->Variable()->Name() == VariableName) {
            return info.get();
        }
    }
    return nullptr;
}

void TCtlFeaturesPanel::MasterModeChanged(const TVariableChange& Change) {
    TColor colour = KDefaultChecked;
    // Mode values other than 2 to 7 keep the default yellow; for example, 5 gives the TColor
    // 0xF28CBF.
    switch (Change.Variable->IntValue()) {
        case 2:  // the three masters
        case 3:
        case 4:
            colour = Rgb(0x00FFFF);
            break;
        case 5:
            colour = Rgb(0xBF8CF2);
            break;
        case 6:
            colour = Rgb(0x808000);
            break;
        case 7:
            colour = Rgb(0x3179ED);
            break;
        default:
            break;
    }
    if (TFeatureButtonInfo* info = FeatureButton(QStringLiteral("LocalMasterModeActive"))) {
        info->SetColorChecked(colour);
    }
}

// The changed variable is ignored; all four flags are read again, with priority notice, note,
// cleared, then warning, so notice and warning both on shows the notice colour.
void TCtlFeaturesPanel::AutoClearChanged(const TVariableChange&) {
    TColor colour = KDefaultChecked;
    if (FlagOn(FAutoClearNotice)) {
        colour = Rgb(0xFF8000);
    } else if (FlagOn(FAutoClearNote)) {
        colour = Rgb(0x77A6F2);
    } else if (FlagOn(FAutoClearCleared)) {
        colour = Rgb(0x00FF00);
    } else if (FlagOn(FAutoClearWarning)) {
        colour = Rgb(0xFF0000);
    }
    if (TFeatureButtonInfo* info = FeatureButton(QStringLiteral("LocalOBDAutoClrErrsActive"))) {
        info->SetColorChecked(colour);
    }
}

// Tooltips go back to the bare hint, without the enabled/disabled suffix, until the variable next
// changes.
void TCtlFeaturesPanel::UpdateFeaturesPanelStrings() {
    for (const auto& info : FFeatureButtons) {
        info->Button()->SetCaption(info->Variable()->VarDesc());
        info->Button()->setToolTip(info->Variable()->VarHint());
    }
}

void TCtlFeaturesPanel::UpdateControlColors() {
    // clNone means no custom colour, and then the current palette stays as it is.
    if (Styles && FPanel && Styles->CustomPanelReadingsColor() != clNone) {
        QPalette palette = FPanel->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomPanelReadingsColor()));
        FPanel->setPalette(palette);
    }
}

bool TCtlFeaturesPanel::CategoryVisible(TFeatureCategory Category, const TUIFlags& Flags) {
    switch (Category) {
        case tfcTarvo:
            return true;
        case tfcMpiOnly:
            // MPI-only rows show only when uiDirect is clear; for example, the map adaptation
            // button is hidden on a direct-injection controller.
            return !Flags[uiDirect];
        case tfcDirect:
            return Flags[uiDirect];
        case tfcOBD:
            return Flags[uiOBD];
        case tfcEmul:
            return Flags[uiAnalogOutput];
        // An unset category is a programming error, and so is any value outside the enum, which
        // falls through to the second throw.
        case tfcUnknown:
            throw EProgrammingError(QStringLiteral("Unknown feature category: 0"));
    }
    throw EProgrammingError(QStringLiteral("Unsupported feature category: %d"), {static_cast<int>(Category)});
}

void TCtlFeaturesPanel::UpdateGUIToHardware() {
    // Without a controller every row keeps its current visibility.
    if (!OrvexController) {
        return;
    }
    const TUIFlags flags = OrvexController->UIFlags();
    for (const auto& info : FFeatureButtons) {
        // A main-module function is always there: its button is left as it is.
        if (info->Category() != tfcTarvo && info->Panel()) {
            info->Panel()->setVisible(CategoryVisible(info->Category(), flags));
        }
    }
}
