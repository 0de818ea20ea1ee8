/*
 * Emulation views call the global helper to bind their controls to the emulation module's UI state
 * and to react when those values change. EmulViewHelper is set to the first instance created and
 * cleared when that instance dies. The Bind methods attach the Binder with handlers made by
 * Handler, which wraps a member function of this helper, and fill menus from the EmulMenus value
 * lists. Writes to variables go through Write, which holds the variables' section lock around
 * them. Module throws when the emulation module is absent, so every method that reaches the UI
 * state needs that module to exist first.
 */
#include "Modules.Emul.ViewHelper.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "DigitalDisplay.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "RwNotebook.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <cmath>

// Set by the first helper constructed and null until then, so callers must check it.
TEmulViewHelper* EmulViewHelper = nullptr;

namespace {

const QString KCrLf = QStringLiteral("\r\n");
// The first entry of every menu list that has a "Disabled" item.
constexpr double KDisabled = 255;
constexpr TColor KDefaultReadingColor = 0xC0C0C0;

// An integer counter is scaled at each step, so no rounding error builds up: Steps(6, 38, 1, 0.5)
// gives 3.0, 3.5 … 19.0. A From above To gives an empty list.
std::vector<double> Steps(int From, int To, int Step, double Scale) {
    std::vector<double> values;
    for (int k = From; k <= To; k += Step) {
        values.push_back(k * Scale);
    }
    return values;
}

// Concatenates the parts in the order given.
std::vector<double> Join(std::initializer_list<std::vector<double>> Parts) {
    std::vector<double> values;
    for (const auto& part : Parts) {
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}

// 252 entries: KDisabled, then k × Step for k = 1..251, rounded half-up to three decimals. With
// Step 5/256, k = 1 gives 0.01953125 → 0.020 and k = 251 gives 4.90234375 → 4.902.
std::vector<double> AdcSteps(double Step) {
    std::vector<double> values{KDisabled};
    for (int k = 1; k <= 251; ++k) {
        values.push_back(EmulMenus::RoundHalfUp3(k * Step));
    }
    return values;
}

// Runs the change while the variables' section lock is held, passing the helper's name to the
// lock. The lock ends when the change returns or throws.
void Write(const std::function<void()>& Change) {
    TVariable::TSectionLock lock("EmulViewHelper");
    Change();
}

// Gives a control the colour, or lets its parent show through (Transparent). Smooth panels and
// group boxes paint their own faces; other widgets fill with their palette's background.
void PaintBackground(QWidget* Control, TColor Color, bool Transparent) {
    if (!Control) {
        return;
    }
    if (auto* panel = qobject_cast<TAdvSmoothPanel*>(Control)) {
        // Only the fill's colours and gradient change; the rest of the panel's fill is kept.
        // Transparent uses clNone as the face colour.
        TGDIPFill fill = panel->Fill();
        fill.Color = Transparent ? clNone : Color;
        fill.ColorTo = clNone;
        fill.ColorMirror = clNone;
        fill.ColorMirrorTo = clNone;
        fill.GradientType = TGDIPFill::gtSolid;
        panel->SetFill(fill);
        return;
    }
    // A group box paints its face in the window colour, whatever role its parents give it.
    auto* box = qobject_cast<TAdvGroupBox*>(Control);
    if (box) {
        box->SetTransparent(Transparent);
    } else {
        Control->setAutoFillBackground(!Transparent);
    }
    QPalette palette = Control->palette();
    if (Transparent) {
        // A fresh default palette drops any colour set earlier, so the control shows its parent
        // again.
        palette = QPalette();
    } else {
        // Group boxes get the colour in the window role, other widgets in their own background
        // role.
        palette.setColor(box ? QPalette::Window : Control->backgroundRole(), ColorToQColor(Color));
    }
    Control->setPalette(palette);
}

// Runs an action on a click of the left button on the panel it watches (pressed there and
// released over it).
class TPanelClick : public QObject {
public:
    // The filter is parented to the panel, so it is deleted with it. The action is held through a
    // QPointer, so once the action is deleted, clicks pass through unhandled.
    TPanelClick(QWidget* Panel, QAction* Action) : QObject(Panel), FPanel(Panel), FAction(Action) {}
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // The release must be the left button and fall inside the panel's own rectangle; anything
        // else goes on to the panel. The position is in the coordinates of the panel, the object
        // this filter is installed on.
        if (mouse->button() != Qt::LeftButton || !FPanel->rect().contains(mouse->position().toPoint()) ||
            !FAction) {
            return false;
        }
        FAction->trigger();
        // Returning true consumes the release, so the panel does not also handle it.
        return true;
    }

private:
    QWidget* FPanel;
    QPointer<QAction> FAction;
};

// Null when the control is not a widget.
QWidget* Widget(QObject* Control) {
    return qobject_cast<QWidget*>(Control);
}

}  // namespace

namespace EmulMenus {

// Five types; input 5 offers 0 - 20 V as its analogue range, every other input 0 - 5 V. The menu
// is one-based, so value 1 picks the first string.
QStringList AnalogInputTypes(int InNum) {
    return {InNum == 5 ? ::Translate("Analog 0 - 20 V") : ::Translate("Analog 0 - 5 V"),
            ::Translate("Lambda 0 - 1 V"), ::Translate("Lambda 0 - 5 V"), ::Translate("Lambda 5 - 0 V"),
            ::Translate("Lambda 0.8 - 1.6 V")};
}

// Sample counts for the averaging filter; a count of 1 leaves the filter's group box uncoloured.
std::vector<double> Filter() {
    return {1, 2, 3, 4, 8, 16};
}

// Eleven values: 20, 25 … 70.
std::vector<double> Tred() {
    return Steps(20, 70, 5, 1);
}

// Yields 255, then 3.0 to 19.0 and 20.0 to 25.0 in steps of 0.5.
std::vector<double> Tb() {
    // Whole steps of 0.5 ms counted as integers, so no error accumulates; 19.5 is not offered.
    return Join({{KDisabled}, Steps(6, 38, 1, 0.5), Steps(40, 50, 1, 0.5)});
}

// Yields 255, then 0.30 to 2.10 and 2.20 to 2.50 in steps of 0.05.
std::vector<double> Pcol() {
    // 2.15 bar is not offered.
    return Join({{KDisabled}, Steps(6, 42, 1, 0.05), Steps(44, 50, 1, 0.05)});
}

std::vector<double> Rpm() {
    // 255, then 700 to 2000 in steps of 50 (27 values) and 2100 to 6000 in steps of 100 (40
    // values).
    return Join({{KDisabled}, Steps(700, 2000, 50, 1), Steps(2100, 6000, 100, 1)});
}

std::vector<double> Analog() {
    // A step of 5/256 per unit gives 252 entries through AdcSteps, the top value being 4.902.
    return AdcSteps(5.0 / 256);
}

std::vector<double> AnalogIn5() {
    // 0.078125 equals 20/256. The top value 251 × 0.078125 = 19.609375 rounds to 19.609.
    return AdcSteps(0.078125);
}

double RoundHalfUp3(double Value) {
    // Adding 0.5 before flooring rounds halves up. For 19.609375, 19609.375 + 0.5 = 19609.875
    // floors to 19609, giving 19.609.
    return std::floor(Value * 1000 + 0.5) / 1000;
}

}  // namespace EmulMenus

// Only the first instance becomes the global one; later instances leave it pointing at the first.
TEmulViewHelper::TEmulViewHelper(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("EmulViewHelper"));
    if (!EmulViewHelper) {
        EmulViewHelper = this;
    }
}

// Clears the global only if it points at this instance.
TEmulViewHelper::~TEmulViewHelper() {
    if (EmulViewHelper == this) {
        EmulViewHelper = nullptr;
    }
}

// Throws EProgrammingError instead of returning null when the manager or the module is missing, so
// callers need no null check.
TModuleEmul* TEmulViewHelper::Module() const {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("Emulation view helper: emulation module not created"));
    }
    return module;
}

TUIStateEmul* TEmulViewHelper::UIState() const {
    return Module()->UIState();
}

// The returned handler captures this helper by pointer, so bindings that use it must be removed
// before the helper is destroyed.
TVariableChangeEvent TEmulViewHelper::Handler(void (TEmulViewHelper::*Method)(const TVariableChange&)) {
    return [this, Method](const TVariableChange& Change) { (this->*Method)(Change); };
}

// --- live readings

void TEmulViewHelper::BindRealInput(int InNum, QWidget* DgIn, QWidget* AShape, QWidget* ALabel) {
    // InNum indexes the input array directly, so it must be a valid input number. One variable
    // feeds three controls: the digital display, the shape's colour and the rich/lean label.
    TVariable* v = UIState()->FRealAnalogInput[static_cast<std::size_t>(InNum)];
    Binder->BindReadOnly(v, DgIn, Handler(&TEmulViewHelper::RealAnalogInputChanged_DgD));
    Binder->BindReadOnly(v, AShape, Handler(&TEmulViewHelper::RealAnalogInputChanged_Shp));
    Binder->BindReadOnly(v, ALabel, Handler(&TEmulViewHelper::RealAnalogInputChanged_Lbl));
}

void TEmulViewHelper::BindRealOutput(TEmulOutputNumber OutNum, QWidget* DgIn, QWidget* AShape) {
    // Outputs reuse the input handlers for the display and the shape; they have no rich/lean
    // label.
    TVariable* v = UIState()->FRealAnalogOutput[OutNum];
    Binder->BindReadOnly(v, DgIn, Handler(&TEmulViewHelper::RealAnalogInputChanged_DgD));
    Binder->BindReadOnly(v, AShape, Handler(&TEmulViewHelper::RealAnalogInputChanged_Shp));
}

void TEmulViewHelper::RealAnalogInputChanged_DgD(const TVariableChange& Change) {
    // Controls that are not digital displays are ignored. The display shows the formatted value
    // and takes the variable's colour, with KDefaultReadingColor passed to GetColor as the
    // fallback.
    auto* display = qobject_cast<TDigitalDisplay*>(Change.Control);
    if (!display) {
        return;
    }
    display->SetCaption(Change.Variable->Formatted());
    display->SetColorFill(Change.Variable->GetColor(KDefaultReadingColor));
}

void TEmulViewHelper::RealAnalogInputChanged_Shp(const TVariableChange& Change) {
    if (QWidget* shape = Widget(Change.Control)) {
        PaintBackground(shape, Change.Variable->GetColor(KDefaultReadingColor), false);
    }
}

void TEmulViewHelper::RealAnalogInputChanged_Lbl(const TVariableChange& Change) {
    auto* reading = dynamic_cast<TDoubleEmulVariable*>(Change.Variable);
    QWidget* label = Widget(Change.Control);
    if (!reading || !label) {
        return;
    }
    bool rich = false;
    bool lean = false;
    reading->CheckRichOrLean(rich, lean);
    // Rich is checked first, so a reading reported as both shows RICH; a reading that is neither
    // gives empty text.
    const QString text = rich ? ::Translate("RICH") : lean ? ::Translate("LEAN") : QString();
    // A widget with a Caption property gets the text there, any other widget in its text property;
    // the label is hidden while the text is empty.
    label->setProperty(label->property("Caption").isValid() ? "Caption" : "text", text);
    label->setVisible(!text.isEmpty());
}

// --- input configuration

void TEmulViewHelper::BindValueMenu(TVariable* Variable, TAdvGlowButton* Button,
                                    const std::vector<double>& Values, const QString& Format, double GroupBy,
                                    bool DisabledItem) {
    // GroupBy is passed through to the menu, and callers use 0 for the plain lists. With
    // DisabledItem, the disabled-item option is added and the "Disabled" caption is given for that
    // item.
    TBindOptions options{boReadWrite, boValueMenu};
    if (DisabledItem) {
        options.Include(boDisabledItem);
    }
    Binder->Bind(Variable, Button, QStringLiteral("Caption"), options)
        ->SetMenuValueArray(Values, Format, QStringLiteral("%.0f"),
                            DisabledItem ? ::Translate("Disabled") : QString(), QString(), 1, GroupBy);
}

void TEmulViewHelper::BindAnalogInputConfig(int InNum, TAdvGlowButton* GwBType, TAdvGlowButton* GwBFilter,
                                            QWidget* GrBFilter) {
    TUIStateEmul* s = UIState();
    const auto n = static_cast<std::size_t>(InNum);
    // The type menu is an index menu with one-based values, so value 1 selects the first entry of
    // AnalogInputTypes.
    Binder
        ->Bind(s->FAnalogInputType[n], GwBType, QStringLiteral("Caption"),
               {boReadWrite, boIndexMenu, boOneBased})
        ->SetMenuStringArray(EmulMenus::AnalogInputTypes(InNum));
    BindValueMenu(s->FAnalogInputAvgSamples[n], GwBFilter, EmulMenus::Filter(), QStringLiteral("%.0f"), 0,
                  false);
    // The filter's group box reads the same sample count to pick its colour.
    Binder->BindReadOnly(s->FAnalogInputAvgSamples[n], GrBFilter,
                         Handler(&TEmulViewHelper::AnalogInputFilterChanged));
}

void TEmulViewHelper::AnalogInputFilterChanged(const TVariableChange& Change) {
    // One sample makes the box transparent; any other count paints it in the filter colour.
    PaintBackground(Widget(Change.Control), KFilterColor, Change.Variable->IntValue() == 1);
}

void TEmulViewHelper::BindInvertedAnalog(TVariable* Variable, QWidget* ChB) {
    // The checkbox writes the variable on click, while its parent panel, when there is one, only
    // reads it.
    Binder->Bind(Variable, ChB, QStringLiteral("Checked"), {boReadWrite, boBoolValue},
                 QStringLiteral("OnClick"));
    if (QWidget* panel = ChB->parentWidget()) {
        Binder->BindReadOnly(Variable, panel, [](const TVariableChange& Change) {
            auto* flag = dynamic_cast<TBoolVariable*>(Change.Variable);
            // The panel is coloured only while the variable is a TBoolVariable and enabled;
            // otherwise it shows its parent.
            PaintBackground(Widget(Change.Control), KFilterColor, !(flag && flag->Enabled()));
        });
    }
}

// --- 12 V outputs

void TEmulViewHelper::Bind12VOutGwB(TEmulOutputNumber OutNum, TAdvGlowButton* GwBType,
                                    TAdvGlowButton* GwBTredParam, TAdvGlowButton* GwBTbParam,
                                    TAdvGlowButton* GwBPcolParam, TAdvGlowButton* GwBRpmParam,
                                    TAdvGlowButton* GwbAnalogParam, TAdvGlowButton* GwBAnalogIn5Param,
                                    QWidget* PnlTredParam, QWidget* PnlParamLoad, QWidget* PnlParamAnalog,
                                    QWidget* PnlParamAnalogIn5, TCustomParam<std::uint8_t>* Customparam) {
    TUIStateEmul* s = UIState();
    // The type goes through the custom-param binding, with Select12vOutType handling the user's
    // pick; that handler writes the variable only when no firmware restriction applies.
    Binder->BindCustomParam(s->FOut12vType[OutNum], Customparam, GwBType,
                            BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                            Handler(&TEmulViewHelper::Select12vOutType));
    BindValueMenu(s->FOut12vParamTred[OutNum], GwBTredParam, EmulMenus::Tred(), QStringLiteral("%.0f"), 0,
                  false);
    // Of the parameter menus, Tred has no disabled item, while Tb, Pcol, Rpm and both analog lists
    // start with 255 shown as "Disabled". Each list also has its own display format and grouping.
    BindValueMenu(s->FOut12vParamTb[OutNum], GwBTbParam, EmulMenus::Tb(), QStringLiteral("%.1f"), 10, true);
    BindValueMenu(s->FOut12vParamPcol[OutNum], GwBPcolParam, EmulMenus::Pcol(), QStringLiteral("%.2f"), 0.5,
                  true);
    BindValueMenu(s->FOut12vParamRpm[OutNum], GwBRpmParam, EmulMenus::Rpm(), QStringLiteral("%.0f"), 1000,
                  true);
    BindValueMenu(s->FOut12vParamAnalog[OutNum], GwbAnalogParam, EmulMenus::Analog(), QStringLiteral("%.3f"),
                  0.5, true);
    BindValueMenu(s->FOut12vParamAnalogIn5[OutNum], GwBAnalogIn5Param, EmulMenus::AnalogIn5(),
                  QStringLiteral("%.3f"), 2, true);
    // The four parameter panels only read their visibility flags and never write them.
    const TBindOptions visible{boReadOnly, boBoolValue};
    Binder->Bind(s->FLocalEmul12VOutParamVisible[OutNum], PnlTredParam, QStringLiteral("Visible"), visible);
    Binder->Bind(s->FLocalEmul12VOutLoadVisible[OutNum], PnlParamLoad, QStringLiteral("Visible"), visible);
    Binder->Bind(s->FLocalEmul12VOutAnalogVisible[OutNum], PnlParamAnalog, QStringLiteral("Visible"),
                 visible);
    Binder->Bind(s->FLocalEmul12VOutAnalogIn5Visible[OutNum], PnlParamAnalogIn5, QStringLiteral("Visible"),
                 visible);
}

// Handles only outputs 1 and 2; a change of any other variable beeps and writes nothing.
void TEmulViewHelper::Select12vOutType(const TVariableChange& Change) {
    TModuleEmul* module = Module();
    TUIStateEmul* s = module->UIState();
    QString name;
    if (Change.Variable == s->FOut12vType[eot1]) {
        name = ::Translate("12Vout 1");
    } else if (Change.Variable == s->FOut12vType[eot2]) {
        name = ::Translate("12Vout 2");
    } else {
        if (Common) {
            Common->WarningBeep(QStringLiteral("Select12vOutType"), false);
        }
        return;
    }
    const int code = Change.Tag;
    TByteVariable* version = module->VersionVariable();
    // A code in the high-load range is refused when application mode is active and the module's
    // version compares below 7: the user gets an update offer and the variable keeps its value.
    // The code is written when the version variable or the controller is missing, or when
    // application mode is off.
    if (code >= EMUL_12Vout_HIGH_LOAD && code <= EMUL_12Vout_BELOW_OUTPUT_2 && OrvexManager &&
        OrvexManager->IsApplicationModeActive() && version && version->LessThan(7, 0.001) &&
        OrvexController) {
        const QString firmware = OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(7) : QString::number(7);
        OrvexController->ShowUpdateOffer(name + KCrLf + ::Translate(".Enable for high load") + KCrLf + KCrLf +
                                         OrvexController->MessageUpdateRequiredForThisOption(firmware, true));
        return;
    }
    Write([&] { Change.Variable->SetIntValue(code); });
}

// --- notebooks and panels

void TEmulViewHelper::SetPanelsCaptionAndColor(std::initializer_list<QWidget*> Panels, TColor AColor,
                                               const QString& ACaption) {
    // Every panel gets the caption. A colour equal to KParentColor makes the panel transparent
    // instead of painted.
    for (QWidget* panel : Panels) {
        panel->setProperty("Caption", ACaption);
        PaintBackground(panel, AColor, AColor == KParentColor);
    }
}

void TEmulViewHelper::InitInputNotebooks(int InNum, TRWNotebook* NtB, QAction* Act) {
    // The notebook's page only follows the variable; the notebook never writes it.
    Binder->Bind(UIState()->FLocalEmulInputNotebookPage[static_cast<std::size_t>(InNum)], NtB,
                 QStringLiteral("PageIndex"), {boReadOnly, boIntValue});
    InitNotebookClicks(NtB, Act);
}

void TEmulViewHelper::InitOutputNotebooks(TEmulOutputNumber OutNum, TRWNotebook* NtB) {
    TUIStateEmul* s = UIState();
    Binder->Bind(s->FLocalEmulationNotebookPage[OutNum], NtB, QStringLiteral("PageIndex"),
                 {boReadOnly, boIntValue});
    // Of pages 0 and 1, those that exist get the emulation-type caption handlers: page 0 for an
    // unknown type, page 1 for an unavailable one. No click action is attached for outputs.
    for (int page = 0; page <= 1 && page < NtB->PageCount(); ++page) {
        const auto children = NtB->Page(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (!children.isEmpty()) {
            Binder->BindReadOnly(s->FEmulationTypes[OutNum], children.front(),
                                 Handler(page == 0 ? &TEmulViewHelper::EmulationTypeChanged_Unknown
                                                   : &TEmulViewHelper::EmulationTypeChanged_Unavailable));
        }
    }
    InitNotebookClicks(NtB, nullptr);
}

void TEmulViewHelper::Init12VOutNotebooks(TEmulOutputNumber OutNum, TRWNotebook* NtB, QAction* Act) {
    Binder->Bind(UIState()->FLocalEmul12VOutNotebookPage[OutNum], NtB, QStringLiteral("PageIndex"),
                 {boReadOnly, boIntValue});
    InitNotebookClicks(NtB, Act);
}

void TEmulViewHelper::InitNotebookClicks(TRWNotebook* NtB, QAction* Act) {
    // Works on the first direct child widget of each page; pages without one are skipped.
    for (int i = 0; i < NtB->PageCount(); ++i) {
        const auto children = NtB->Page(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (children.isEmpty()) {
            continue;
        }
        QWidget* panel = children.front();
        if (i == 0) {
            // Pages 0 and 1 get fixed colours and captions; later pages get the style's window
            // colour, when styles exist.
            SetPanelsCaptionAndColor({panel}, 0x0000FF, ::Translate("Unknown emulation"));
        } else if (i == 1) {
            SetPanelsCaptionAndColor({panel}, 0xFF00FF, ::Translate("Unavailable emulation"));
        } else if (Styles) {
            PaintBackground(panel, Styles->CustomWindowColor(), false);
        }
        // Only a panel with no child widgets of its own is made clickable, so panels that hold
        // controls keep their normal mouse behaviour.
        if (Act && panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            panel->setCursor(Qt::PointingHandCursor);
            panel->installEventFilter(new TPanelClick(panel, Act));
        }
    }
}

void TEmulViewHelper::EmulationTypeChanged_Unknown(const TVariableChange& Change) {
    // Gives a caption such as "Unknown emulation [12]" for type 12.
    Change.Control->setProperty(
        "Caption",
        Format(QStringLiteral("%s [%d]"), {::Translate("Unknown emulation"), Change.Variable->IntValue()}));
}

void TEmulViewHelper::EmulationTypeChanged_Unavailable(const TVariableChange& Change) {
    // Uses the same format for page 1, for example "Unavailable emulation [3]".
    Change.Control->setProperty("Caption",
                                Format(QStringLiteral("%s [%d]"),
                                       {::Translate("Unavailable emulation"), Change.Variable->IntValue()}));
}

// --- advanced options

void TEmulViewHelper::EmulationOptionsChanged(const TVariableChange& Change) {
    // The caption gets ": " and the variable's hint only when the hint is non-empty; the
    // variable's integer value becomes the font colour.
    QString caption = ::Translate("Options");
    if (!Change.Variable->VarHint().isEmpty()) {
        caption += QStringLiteral(": ") + Change.Variable->VarHint();
    }
    Change.Control->setProperty("Caption", caption);
    Change.Control->setProperty("FontColor", Change.Variable->IntValue());
}

void TEmulViewHelper::EmulationOptionsChangedPanel(const TVariableChange& Change) {
    QWidget* panel = Widget(Change.Control);
    TModuleEmul* module = Module();
    TUIStateEmul* s = module->UIState();
    // Only outputs 1, 2, 6 and 7 are checked; a variable that matches none of them leaves the
    // panel unchanged.
    for (TEmulOutputNumber o : {eot1, eot2, eot6, eot7}) {
        if (Change.Variable != s->FLocalEmulOptionsActive[o]) {
            continue;
        }
        // The options count as active when this output's independent slow output or independent
        // modulation is enabled, or when the shared min/max use is; in debug mode the panel shows
        // regardless.
        const bool active = s->FEmulSlowOutPoints[o]->FSlowOutIndependent->Enabled() ||
                            s->FEmulModulationPoints[o]->FModulationIndependent->Enabled() ||
                            s->FEmulModuloUseMinMax->Enabled();
        if (panel) {
            panel->setVisible(active || module->Debug());
        }
        return;
    }
}

void TEmulViewHelper::EmulOptionsButtonClick(TEmulOutputNumber Num) {
    TModuleEmul* module = Module();
    TUIStateEmul* s = module->UIState();
    // In debug mode the options dialog opens through the callback, and nothing else happens.
    if (module->Debug()) {
        if (OnShowOptionsDialog) {
            OnShowOptionsDialog(Num);
        } else if (Common) {
            // No options dialog in this program yet: the usual answer to what cannot be done.
            Common->WarningBeep(QStringLiteral("EmulOptionsButtonClick"), false);
        }
        return;
    }
    // Outside debug mode only outputs 1 and 2 are handled; any other number throws.
    QString name;
    if (Num == eot1) {
        name = ::Translate("Emulation 1");
    } else if (Num == eot2) {
        name = ::Translate("Emulation 2");
    } else {
        throw EProgrammingError(QStringLiteral("EmulOptionsButtonClick - unhandled output number [%d]"),
                                {static_cast<int>(Num)});
    }
    TSlowOutPoint* slow = s->FEmulSlowOutPoints[Num];
    TModulationPoint* modulation = s->FEmulModulationPoints[Num];
    // Summarises the current settings for the message, for example "{ 1 /… /… } { 0 / … / … }
    // {0}". The fields are the slow output's active flag, interval and step, then the modulation's
    // active flag, time and percent, then the min/max flag.
    const QString values =
        Format(QStringLiteral("{ %d /%s /%s } { %d / %s / %s } {%d}"),
               {slow->FActive->Enabled() ? 1 : 0, slow->FInterval->Formatted(), slow->FStep->Formatted(),
                modulation->FActive->Enabled() ? 1 : 0, modulation->FModulationTime->Formatted(),
                modulation->FModulationPercent->Formatted(), s->FEmulModuloUseMinMax->Enabled() ? 1 : 0});
    const QString text =
        name + KCrLf + KCrLf + ::Translate("Advanced in/out emulation options are enabled.") + KCrLf +
        values + KCrLf + KCrLf + ::Translate("You do not have permissions to modify these parameters.") +
        KCrLf + ::Translate("Continuation will result in setting default values of these options.") + KCrLf +
        KCrLf + ::Translate("CAUTION") + QStringLiteral("!!!") + KCrLf +
        ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
        ::Translate("Continue?");
    // Only a yes answer clears the three flags, all in one locked write; a missing Common counts
    // as no.
    if (Common && Common->YesNoQuestion(text, QString(), false, true)) {
        Write([&] {
            slow->FSlowOutIndependent->SetEnabled(false);
            modulation->FModulationIndependent->SetEnabled(false);
            s->FEmulModuloUseMinMax->SetEnabled(false);
        });
    }
    // Either answer reconfigures the emulation and updates every bound control.
    Write([&] { s->FEmulationTypes[Num]->Refresh(true); });
}

// --- "Renault group"

void TEmulViewHelper::ChBRenaultGroupChanged(bool Checked, TVariable* RenaultGroupVariable) {
    TModuleEmul* module = Module();
    TUIStateEmul* s = module->UIState();
    // While output 1's modulation is independent, the checkbox change is ignored and nothing is
    // written.
    if (s->FEmulModulationPoints[eot1]->FModulationIndependent->Enabled()) {
        return;
    }
    auto* flag = dynamic_cast<TBoolVariable*>(RenaultGroupVariable);
    if (!flag) {
        return;
    }
    // Checking enables the flag and runs the module's follow-up in the same locked write;
    // unchecking also turns off output 1's modulation.
    if (Checked) {
        Write([&] {
            flag->SetEnabled(true);
            module->AfterEnableRenaultGroup();
        });
    } else {
        Write([&] {
            flag->SetEnabled(false);
            s->FEmulModulationPoints[eot1]->FActive->SetEnabled(false);
        });
    }
}

void TEmulViewHelper::RenaultGroupOrModulationIndepChanged(TBoolVariable* LocalManualVar,
                                                           TBoolVariable* RenaultGroupVar,
                                                           TAdvGroupBox* GrB) {
    TUIStateEmul* s = UIState();
    const bool independent = s->FEmulModulationPoints[eot1]->FModulationIndependent->Enabled();
    if (CommonUi) {
        // The group is enabled only when modulation is not independent and the local manual flag
        // is on; the translated message is passed along for the disabled case.
        CommonUi->EnableControls(GrB, !independent && LocalManualVar->Enabled(), false,
                                 ::Translate("Advanced in/out emulation options are enabled."));
    }
    // Independent modulation takes precedence over the Renault flag in choosing the border; with
    // neither set, the border is removed.
    if (independent) {
        GrB->SetBorderStyle(TAdvGroupBox::bsSingle);
        GrB->SetBorderColor(0xFF00FF);
    } else if (RenaultGroupVar->Enabled()) {
        GrB->SetBorderStyle(TAdvGroupBox::bsSingle);
        GrB->SetBorderColor(0xA4A0A0);
    } else {
        GrB->SetBorderStyle(TAdvGroupBox::bsNone);
    }
}

void TEmulViewHelper::Modulation1TimePercentChanged(TAdvGlowButton* SpBNormal, TAdvGlowButton* SpBFast) {
    constexpr TColor KGreen = 0x008000;
    constexpr TColor KRed = 0x0000FF;
    // Normal or fast presses its own button and marks it green, while the other button takes the
    // window-text colour; any other variant releases both buttons and marks both with KRed.
    switch (Module()->GetModulationVariant(eot1)) {
        case EMUL_MODULATION_NORMAL:
            SpBNormal->SetDown(true);
            SpBNormal->SetFontColor(KGreen);
            SpBFast->SetFontColor(clWindowText);
            break;
        case EMUL_MODULATION_FAST:
            SpBFast->SetDown(true);
            SpBFast->SetFontColor(KGreen);
            SpBNormal->SetFontColor(clWindowText);
            break;
        default:
            SpBNormal->SetDown(false);
            SpBFast->SetDown(false);
            SpBNormal->SetFontColor(KRed);
            SpBFast->SetFontColor(KRed);
            break;
    }
}

void TEmulViewHelper::RetranslateRenaultGroup(QWidget* ChB, QWidget* SpBNormal, QWidget* SpBFast) {
    // Sets tooltips only; the texts are translated on each call, so they follow the current
    // language.
    ChB->setToolTip(
        Format(QStringLiteral("%s:\r\n%s\r\n\r\n%s"),
               {::Translate("This option is required for cars from \"Renault group\""),
                QStringLiteral("RENAULT / NISSAN / DACIA"),
                ::Translate(
                    "After enabling this option, it may be necessary to change the allowed value of min. and "
                    "max. voltage - usually you should increase the min. and decrease the max. value.")}));
    const QString aggressiveness = ::Translate("Aggressiveness of advanced emulation options");
    SpBNormal->setToolTip(Format(QStringLiteral("%s - %s"), {aggressiveness, ::Translate("LOW")}));
    SpBFast->setToolTip(Format(QStringLiteral("%s - %s"), {aggressiveness, ::Translate("HIGH")}));
}

void TEmulViewHelper::NotifyAfterCopyDoCustomized() {
    if (!Common) {
        return;
    }
    // Shown only when Common exists; lists the two independent options that are now enabled.
    Common->WarningMessage(::Translate("The following options has been enabled") + QStringLiteral(": ") +
                           KCrLf + Format(QStringLiteral("* %s"), {::Translate("Independent slow output")}) +
                           KCrLf + Format(QStringLiteral("* %s"), {::Translate("Independent modulation")}) +
                           KCrLf + KCrLf + QStringLiteral("!!! ") +
                           ::Translate("Remember to potentially disable them later") + QStringLiteral("."));
}
