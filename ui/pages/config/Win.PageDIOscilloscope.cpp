// The settings column of the DI oscilloscope page: modes and their options, start, progress,
// clear, save and load, and the show/hide of the column. The chart half is in
// Win.PageDIOscilloscope.Chart.cpp.

#include "Win.PageDIOscilloscope.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "Win.EngineDrivenPage.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

// Builds and drives the settings column of the DI oscilloscope page: a mode menu, one notebook
// page of options per mode, start and automatic buttons, clear/save/load buttons, a show/hide
// strip and a progress panel over the chart. The constructor creates the widgets and the chart,
// then binds them through Binder to the DI module's UI state variables. Changes to those variables
// call back into TriggerChannelChanged, AutoModeChanged and TriggerValueChanged. A menu pick goes
// through TriggerChannelSelected, which may refuse it; otherwise it writes the mode under the
// variable section lock, resets axes and data, and loads that mode's standard options. UpdateUI
// and UpdateMeasurementState turn the scope's read and time-out flags into chart rebuilds and the
// progress panel. KCategory tags every binding made here.
const QString KCategory = QStringLiteral("PageDIOscilloscope");

// Ordered like Modes(): entry i is the options section of mode i. TriggerChannelSelected indexes
// it with the mode number, so the two lists must keep the same order.
constexpr TSectionName KOptionSections[9] = {
    snDIOscilloscopeOptionsInjCurr,   snDIOscilloscopeOptionsInjVolt, snDIOscilloscopeOptionsDetect,
    snDIOscilloscopeOptionsPumpValve, snDIOscilloscopeOptionsAnalog1, snDIOscilloscopeOptionsAnalog2,
    snDIOscilloscopeOptionsAnalog3,   snDIOscilloscopeOptionsAnalog4, snDIOscilloscopeOptionsCustom};

// Progress panel ($BBGGRR): green while a single measurement runs, red after an automatic-mode
// time-out.
constexpr TColor KProgressGreenFrom = 0x0AF538;
constexpr TColor KProgressGreenTo = 0xABEB25;
// Label text colour used only with the green fill.
constexpr TColor KProgressGreenText = 0x754F00;
constexpr TColor KProgressRedFrom = 0x1D17E8;
constexpr TColor KProgressRedTo = 0x7257B9;

QString Tr(const char* Text) {
    return ::Translate(Text);
}

// Covers only the four analog inputs; the pump valve mode is tested separately wherever it
// matters.
bool IsAnalog(int Mode) {
    return Mode >= otcLocalAnalog1 && Mode <= otcLocalAnalog4;
}

// The widget is owned by Parent through Qt parenting. The height defaults to one text row of 18
// pixels.
QLabel* MakeLabel(QWidget* Parent, const QString& Name, const QString& Caption, int X, int Y, int W,
                  int H = 18) {
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    label->setGeometry(X, Y, W, H);
    return label;
}

// Buttons never take keyboard focus, so clicking one leaves focus where it was.
QAbstractButton* MakeButton(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W,
                            int H) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(X, Y, W, H);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

TAdvGlowButton* MakeGlow(QWidget* Parent, const QString& Name, int X, int Y, int W, int H) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(Name);
    button->setGeometry(X, Y, W, H);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Runs Change while a TVariable section lock is held. A read and a write made in one call, as in
// TriggerChannelSelected, therefore happen under the same lock.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("PageDIOscilloscope.Write");
    Change();
}

}  // namespace

// The array index is the mode number. Page names each notebook page. Suffix is appended to every
// option control's object name so BindControls can find them again with findChild. Manual mode has
// an empty suffix, so its controls carry the bare names.
const std::array<TPageDIOscilloscope::TOscMode, 9>& TPageDIOscilloscope::Modes() {
    static const std::array<TOscMode, 9> modes = {{
        {"Injector current", "PageOscInjCurr", "InjCurr"},
        {"Injector voltage", "PageOscInjVolt", "InjVolt"},
        {"Signal detection", "PageOscDetect", "Detect"},
        {"Pump valve (InAn5)", "PageOscPumpValve", "PumpValve"},
        {"Analog input 1", "PageOscAnalogInput1", "AnalogInput1"},
        {"Analog input 2", "PageOscAnalogInput2", "AnalogInput2"},
        {"Analog input 3", "PageOscAnalogInput3", "AnalogInput3"},
        {"Analog input 4", "PageOscAnalogInput4", "AnalogInput4"},
        {"Manual", "PageOscCustom", ""},
    }};
    return modes;
}

// Pump valve and the four analog modes pick their wire by Mode - otcLocalPumpValve, which needs
// those five values to be consecutive and in this order; for example, analog input 2 gives index
// 2, "InAn2 (yellow-orange)". Manual mode returns an empty string, which TriggerChannelChanged
// uses to hide the label. Any other value throws.
QString TPageDIOscilloscope::WiringText(int Mode) {
    static const char* const analogWires[5] = {"InAn5 (green-orange)", "InAn1 (gray-orange)",
                                               "InAn2 (yellow-orange)", "InAn3 (violet-orange)",
                                               "InAn4 (blue-orange)"};
    switch (Mode) {
        case otcChannel1:
            return Format(QStringLiteral("%s: %s + %s"),
                          {Tr("use wires"), Tr("B1s (gray-black)"), Tr("B1w (gray)")});
        case otcChannel2:
            return Format(QStringLiteral("[%s] %s: %s + %s"),
                          {Tr("4cyl paired"), Tr("use wires"), Tr("B1s (gray-black)"), Tr("B1w (gray)")});
        case otcSignalDetect:
            return Format(QStringLiteral("%s: %s"), {Tr("use wire"), Tr("B1s (gray-black)")});
        case otcLocalPumpValve:
        case otcLocalAnalog1:
        case otcLocalAnalog2:
        case otcLocalAnalog3:
        case otcLocalAnalog4:
            return Format(QStringLiteral("%s: %s"),
                          {Tr("use wire"), Tr(analogWires[Mode - otcLocalPumpValve])});
        case otcLocalCustom:
            return QString();
        default:
            throw EProgrammingError(
                Format(QStringLiteral("Unhandled case in TriggerChannelChanged: %d"), {Mode}));
    }
}

// The order matters: BindControls needs both the controls and the chart, since it binds to
// PnlChart. ShowAdvanced(false) starts with the option notebook and trigger line hidden.
TPageDIOscilloscope::TPageDIOscilloscope(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView) {
    // The switcher files the page under its caption.
    setObjectName(QStringLiteral("PageDIOscilloscope"));
    setWindowTitle(QStringLiteral("PageDIOscilloscope"));
    CreateControls();
    CreateChart();
    BindControls();
    ShowAdvanced(false);
    if (Config && Config->ShowHide()) {
        // Registered so a later change of the stored show/hide setting updates the column; the
        // call after it applies the current value once.
        Config->ShowHide()->AddSetting(objectName(), [this](QObject*) {
            PnlShowHideUpdate(Config->ShowHide()->GetShowHideSetting(objectName()));
        });
        PnlShowHideUpdate(Config->ShowHide()->GetShowHideSetting(objectName()));
    }
    RetranslateUI();
}

// Bindings are removed before the child widgets are destroyed, and the thread options requested by
// SetThreadOptions are given back.
TPageDIOscilloscope::~TPageDIOscilloscope() {
    if (Binder && PnlPage) {
        Binder->UnbindControls(PnlPage);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

// Returns null when there is no manager or no DI module; every caller checks for it.
TModuleDI* TPageDIOscilloscope::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleDI>() : nullptr;
}

TOscilloscope* TPageDIOscilloscope::Scope() const {
    TModuleDI* di = Module();
    return di ? di->Oscilloscope() : nullptr;
}

void TPageDIOscilloscope::CreateControls() {
    PnlPage = new QWidget(PnlView());
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    // Fixed starting size; eventFilter later resizes the page to fill the view.
    PnlPage->setGeometry(0, 0, 796, 402);
    PnlPage->setAutoFillBackground(true);
    PnlView()->installEventFilter(this);

    PnlValues = new QWidget(PnlPage);
    PnlValues->setObjectName(QStringLiteral("PnlValues"));
    PnlValues->setGeometry(0, 0, 232, 402);
    SpBOscilloscopeAuto = new QToolButton(PnlValues);
    SpBOscilloscopeAuto->setObjectName(QStringLiteral("SpBOscilloscopeAuto"));
    SpBOscilloscopeAuto->setGeometry(4, 4, 108, 30);
    SpBOscilloscopeAuto->setCheckable(true);
    SpBOscilloscopeAuto->setFocusPolicy(Qt::NoFocus);
    // The button shows the action's state; a click runs the action, which decides.
    connect(SpBOscilloscopeAuto, &QToolButton::clicked, this, [this] {
        TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActTwoStStartOscilloscopeAuto"),
                                       SpBOscilloscopeAuto);
        SyncAutoButton();
    });
    if (QAction* automatic = TEngineDrivenPage::ControllerAction("ActTwoStStartOscilloscopeAuto")) {
        // Also re-syncs when the action changes from somewhere else.
        connect(automatic, &QAction::changed, this, [this] { SyncAutoButton(); });
    }
    BtnStartOsciloscope =
        MakeButton(PnlValues, "BtnStartOsciloscope", QStringLiteral("Start"), 116, 4, 108, 30);
    TEngineDrivenPage::LinkAction(BtnStartOsciloscope, "ActStartOscilloscope");
    GwbTriggerChannel = MakeGlow(PnlValues, QStringLiteral("GwbTriggerChannel"), 4, 40, 220, 26);
    ChBShowAdvanced = new QCheckBox(QStringLiteral("Advanced mode"), PnlValues);
    ChBShowAdvanced->setObjectName(QStringLiteral("ChBShowAdvanced"));
    ChBShowAdvanced->setGeometry(4, 72, 220, 20);
    connect(ChBShowAdvanced, &QCheckBox::clicked, this, [this](bool On) { ShowAdvanced(On); });
    PnlOscAdvanced = new QWidget(PnlValues);
    PnlOscAdvanced->setObjectName(QStringLiteral("PnlOscAdvanced"));
    PnlOscAdvanced->setGeometry(0, 96, 228, 208);
    RwNtBOscAdvanced = new TRWNotebook(PnlOscAdvanced);
    RwNtBOscAdvanced->setObjectName(QStringLiteral("RwNtBOscAdvanced"));
    RwNtBOscAdvanced->setGeometry(PnlOscAdvanced->rect());
    // Must run after the notebook exists, since it appends the pages to it.
    CreateOptionPages();
    AdvGwBOscilloscopeOptions =
        MakeGlow(PnlValues, QStringLiteral("AdvGwBOscilloscopeOptions"), 4, 308, 220, 26);
    AdvGwBOscilloscopeOptions->SetCaption(QStringLiteral("Options"));
    PnlOscButtons = new QWidget(PnlValues);
    PnlOscButtons->setObjectName(QStringLiteral("PnlOscButtons"));
    PnlOscButtons->setGeometry(0, 340, 228, 30);
    BtnClearSelected = MakeButton(PnlOscButtons, "BtnClearSelected", QStringLiteral("Clear"), 4, 0, 70, 28);
    connect(BtnClearSelected, &QAbstractButton::clicked, this, [this] { ClearMeasurements(); });
    BtnSaveData = MakeButton(PnlOscButtons, "BtnSaveData", QStringLiteral("To file..."), 78, 0, 72, 28);
    TEngineDrivenPage::LinkAction(BtnSaveData, "ActOscilloscopeSaveFile");
    BtnLoadFromFile =
        MakeButton(PnlOscButtons, "BtnLoadFromFile", QStringLiteral("From file..."), 154, 0, 70, 28);
    TEngineDrivenPage::LinkAction(BtnLoadFromFile, "ActOscilloscopeLoadFile");

    // Strip beside the column: ">" while the column is shown and "<" while it is hidden. Clicks on
    // it are handled in eventFilter.
    PnlShowHide = MakeLabel(PnlPage, QStringLiteral("PnlShowHide"), QStringLiteral(">"), 232, 0, 12, 402);
    PnlShowHide->setAlignment(Qt::AlignCenter);
    PnlShowHide->setFrameShape(QFrame::Panel);
    PnlShowHide->setCursor(Qt::PointingHandCursor);
    PnlShowHide->installEventFilter(this);

    // Overlays the chart area; it stays hidden until UpdateMeasurementState decides to show it.
    AdvSmPnlOscilloscopeInProgress = new TAdvSmoothPanel(PnlPage);
    AdvSmPnlOscilloscopeInProgress->setObjectName(QStringLiteral("AdvSmPnlOscilloscopeInProgress"));
    AdvSmPnlOscilloscopeInProgress->setGeometry(340, 170, 320, 60);
    AdvSmLblOscilloscopeInProgress =
        MakeLabel(AdvSmPnlOscilloscopeInProgress, QStringLiteral("AdvSmLblOscilloscopeInProgress"), QString(),
                  56, 8, 256, 44);
    AdvSmLblOscilloscopeInProgress->setAlignment(Qt::AlignCenter);
    AdvSmLblOscilloscopeInProgress->setWordWrap(true);
    auto* circle = new TAdvCircularProgress(AdvSmPnlOscilloscopeInProgress);
    circle->setObjectName(QStringLiteral("AdvCirOscilloscopeInProgress"));
    circle->setGeometry(10, 12, 36, 36);
    AdvSmPnlOscilloscopeInProgress->hide();
}

// One notebook page per mode, so page index equals mode number. Each page stacks four rows 40
// pixels apart starting at y 46: Offset at 46 (slider at 64), Step at 86, Trigger at 126 and Time
// at 166, whose slider ends at 204, inside the 208-pixel panel. Slider ranges are 0–511, 0–99,
// 0–255 and 0–255.
void TPageDIOscilloscope::CreateOptionPages() {
    const auto& modes = Modes();
    for (std::size_t m = 0; m < modes.size(); ++m) {
        TRWPage* page = RwNtBOscAdvanced->AppendPage(QLatin1String(modes[m].Page));
        page->setObjectName(QLatin1String(modes[m].Page));
        const QString s = QLatin1String(modes[m].Suffix);
        MakeLabel(page, QStringLiteral("LblMeasurementType") + s, QStringLiteral("Type of measurement"), 4, 0,
                  220);
        for (int ch = 1; ch <= 2; ++ch) {
            TAdvGlowButton* type = MakeGlow(page, QStringLiteral("GwBChannel%1Type").arg(ch) + s,
                                            4 + (ch - 1) * 112, 18, 108, 24);
            type->setToolTip(ch == 1 ? QStringLiteral("Type of measurement input for channel 1")
                                     : QStringLiteral("Type of measurement input for channel 2"));
            // The channel type buttons can be changed only on the Manual page; the other modes
            // show fixed types.
            type->setEnabled(int(m) == otcLocalCustom);
        }
        const struct {
            const char* Caption;
            const char* Track;
            const char* Value;
            int Max;
        } rows[] = {{"Offset:", "TrBStartOffset", "LblStartOffsetValue", 511},
                    {"Step:", "TrBStepLength", "LblStepLengthValue", 99},
                    {"Trigger:", "TrBTriggerAtd", "LblTriggerAtdValue", 255},
                    {"Time:", "TrbTriggerSampleCount", "LblTriggerSampleCountValue", 255}};
        int y = 46;
        for (const auto& row : rows) {
            MakeLabel(page, QLatin1String(row.Track) + QStringLiteral("Caption") + s,
                      QLatin1String(row.Caption), 4, y, 56);
            MakeLabel(page, QLatin1String(row.Value) + s, QString(), 60, y, 50);
            // Only the trigger row gets a third label, FTriggerLabels[m], for the level converted
            // to the channel's unit.
            if (QLatin1String(row.Track) == QLatin1String("TrBTriggerAtd")) {
                FTriggerLabels[m] =
                    MakeLabel(page, QStringLiteral("LblTriggerValue") + s, QString(), 112, y, 112);
            }
            auto* track = new QSlider(Qt::Horizontal, page);
            track->setObjectName(QLatin1String(row.Track) + s);
            track->setGeometry(4, y + 18, 220, 20);
            track->setRange(0, row.Max);
            y += 40;
        }
    }
    // Shows the first page until the mode binding selects the real one.
    RwNtBOscAdvanced->SetPageIndex(0);
}

// Returns early, leaving every control unbound, when there is no Binder or DI module.
void TPageDIOscilloscope::BindControls() {
    TModuleDI* di = Module();
    if (!Binder || !di) {
        return;
    }
    TUIStateDI* ui = di->UIState();
    // Every change of the stored mode, from any source, runs TriggerChannelChanged to switch
    // notebook page and wiring text.
    Binder->BindReadOnly(
        ui->FDILocalOscTriggerChannel, RwNtBOscAdvanced,
        [this](const TVariableChange& Change) { TriggerChannelChanged(Change.Variable->IntValue()); },
        KCategory);
    QStringList captions;
    for (const TOscMode& mode : Modes()) {
        captions << QLatin1String(mode.Caption);
    }
    // The menu shows the mode captions by index, but the custom handler sends a pick to
    // TriggerChannelSelected instead of writing the variable directly, so the checks there can
    // refuse it. A negative Tag is ignored.
    Binder
        ->Bind(ui->FDILocalOscTriggerChannel, GwbTriggerChannel, QStringLiteral("Caption"),
               {boReadWrite, boIndexMenu}, QString(), KCategory)
        ->SetMenuStringArray(captions)
        ->OverrideCustomHandler([this](const TVariableChange& Change) {
            if (Change.Tag >= 0) {
                TriggerChannelSelected(Change.Tag);
            }
        });
    // The automatic-mode flag is bound to both the mode menu and the button panel, and each
    // binding calls AutoModeChanged.
    for (QWidget* target : {static_cast<QWidget*>(GwbTriggerChannel), PnlOscButtons}) {
        Binder->BindReadOnly(
            ui->FDILocalOscAutoMode_UI, target,
            [this](const TVariableChange& Change) { AutoModeChanged(Change.Variable->IntValue() != 0); },
            KCategory);
    }
    QStringList types;
    for (int t = 0; t < 7; ++t) {
        types << QLatin1String(DIOscChannelType(t).Name);
    }
    const auto& modes = Modes();
    for (std::size_t m = 0; m < modes.size(); ++m) {
        // A mode without an options set is skipped, and its page stays unbound.
        TDIOscilloscopeOptions* set = ui->FOscOptions[m];
        if (!set) {
            continue;
        }
        QWidget* page = RwNtBOscAdvanced->Page(int(m));
        const QString s = QLatin1String(modes[m].Suffix);
        const auto child = [page](const QString& Name) { return page->findChild<QWidget*>(Name); };
        const std::pair<TVariable*, const char*> typeButtons[] = {
            {set->FDIOscChannel1Type, "GwBChannel1Type"}, {set->FDIOscChannel2Type, "GwBChannel2Type"}};
        for (const auto& [variable, name] : typeButtons) {
            Binder
                ->Bind(variable, child(QLatin1String(name) + s), QStringLiteral("Caption"),
                       {boReadWrite, boIndexMenu}, QString(), KCategory)
                ->SetMenuStringArray(types);
        }
        const std::pair<TVariable*, const char*> tracks[] = {
            {set->FDIOscXOffset, "StartOffset"},
            {set->FDIOscXStep, "StepLength"},
            {set->FDIOscTriggerAtd, "TriggerAtd"},
            {set->FDIOscTriggerSampleCount, "TriggerSampleCount"}};
        for (const auto& [variable, name] : tracks) {
            // The sample-count slider was created as "TrbTriggerSampleCount"; the others use
            // "TrB". For example, the trigger level on the Analog input 1 page is
            // "TrBTriggerAtdAnalogInput1", and its value label is
            // "LblTriggerAtdValueAnalogInput1".
            const QString track =
                (QLatin1String(name) == QLatin1String("TriggerSampleCount") ? QStringLiteral("Trb")
                                                                            : QStringLiteral("TrB")) +
                QLatin1String(name) + s;
            // The slider position reads and writes the variable as an integer, and the label
            // beside it shows the variable's formatted text.
            Binder->Bind(variable, child(track), QStringLiteral("Position"), {boReadWrite, boIntValue},
                         QStringLiteral("OnChange"), KCategory);
            auto* value = qobject_cast<QLabel*>(
                child(QStringLiteral("Lbl") + QLatin1String(name) + QStringLiteral("Value") + s));
            Binder->BindReadOnly(
                variable, value,
                [value](const TVariableChange& Change) { value->setText(Change.Variable->Formatted()); },
                KCategory);
        }
        // The trigger level and both channel types feed TriggerValueChanged, as does the mode
        // itself, so the trigger line and label follow any of them.
        for (TVariable* variable : {static_cast<TVariable*>(set->FDIOscTriggerAtd),
                                    static_cast<TVariable*>(set->FDIOscChannel1Type),
                                    static_cast<TVariable*>(set->FDIOscChannel2Type)}) {
            Binder->BindReadOnly(
                variable, PnlChart, [this](const TVariableChange&) { TriggerValueChanged(); }, KCategory);
        }
    }
    Binder->BindReadOnly(
        ui->FDILocalOscTriggerChannel, PnlChart, [this](const TVariableChange&) { TriggerValueChanged(); },
        KCategory);
}

// --- measurement mode

void TPageDIOscilloscope::TriggerChannelSelected(int NewMode) {
    // Values outside the mode range are ignored.
    TModuleDI* di = Module();
    if (!di || NewMode < 0 || NewMode > otcLocalCustom) {
        return;
    }
    TUIStateDI* ui = di->UIState();
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    const bool compatible = di->GetModuleCompatible();
    // When a pick is refused, the variable is left unchanged, so the binding events are forced to
    // make the menu show the stored mode again.
    const auto keepOld = [&] {
        if (Binder) {
            Binder->ForceBindingEvents(ui->FDILocalOscTriggerChannel, GwbTriggerChannel);
        }
    };
    // Refused on a compatible module when the other module reports a waiting-or-gas state.
    if (compatible && NewMode == otcSignalDetect && tarvo && tarvo->SystemStateWaitOrGas()) {
        Common->WarningMessage(Tr("This oscilloscope mode requires working on petrol"));
        keepOld();
        return;
    }
    // Analog modes on a compatible module below version 6 are refused; the user is offered an
    // update instead.
    if (compatible && IsAnalog(NewMode) && di->VersionVariable() &&
        di->VersionVariable()->LessThan(6, 0.001)) {
        const QString text = OrvexController ? OrvexController->MessageUpdateRequiredForThisOption(
                                                   QStringLiteral("5.1C r1"), false)
                                             : QString();
        if (Common->YesNoQuestion(text)) {
            TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActUpdate"),
                                           GwbTriggerChannel);
        }
        keepOld();
        return;
    }
    // The previous mode is read and the new one written under one lock. The axis and data steps
    // below compare against this previous mode.
    int old = 0;
    Write([&] {
        old = ui->FDILocalOscTriggerChannel->IntValue();
        ui->FDILocalOscTriggerChannel->SetIntValue(NewMode);
    });
    const auto clear = [this] {
        if (TOscilloscope* scope = Scope()) {
            scope->EnterAtomicSection();
            scope->ClearData();
            scope->LeaveAtomicSection();
        }
    };
    // Entering signal detection or pump valve from another mode changes the axes and clears the
    // data. Switching between analog inputs only changes the first axis call; for example, analog
    // 1 to analog 3 keeps the data. Leaving a special mode for channel 1 or 2 restores axes 0 and
    // 1 and clears. Switching between channel 1 and channel 2 changes neither axes nor data.
    if (NewMode == otcSignalDetect && old != otcSignalDetect) {
        SetAxisType(1, true);
        SetAxisType(-1, false);
        clear();
    } else if (NewMode == otcLocalPumpValve && old != otcLocalPumpValve) {
        SetAxisType(2, true);
        SetAxisType(-1, false);
        clear();
    } else if (IsAnalog(NewMode)) {
        SetAxisType(NewMode - 1, true);
        if (!IsAnalog(old)) {
            SetAxisType(-1, false);
            clear();
        }
    } else if (NewMode == otcLocalCustom && old != otcLocalCustom) {
        SetAxisType(0, true);
        SetAxisType(1, false);
        clear();
    } else if ((old == otcSignalDetect) || (old == otcLocalPumpValve) || IsAnalog(old) ||
               (old == otcLocalCustom)) {
        SetAxisType(0, true);
        SetAxisType(1, false);
        clear();
    }
    // Every accepted change starts the new mode from its standard options.
    if (OrvexLogic) {
        // Only the selected mode's section is reset; the other modes keep their options.
        TSectionNames sections;
        sections.Include(KOptionSections[NewMode]);
        OrvexLogic->SetStandardSettings(sections, true);
    }
    // Written again after the standard settings are applied, so the stored mode ends as NewMode
    // whatever those settings wrote.
    Write([&] { ui->FDILocalOscTriggerChannel->SetIntValue(NewMode); });
    // Forced so the chart is rebuilt for the new axes even without new data.
    UpdateMeasurementState(true);
}

void TPageDIOscilloscope::TriggerChannelChanged(int Mode) {
    // Any value outside the mode range throws.
    if (Mode < 0 || Mode > otcLocalCustom) {
        throw EProgrammingError(
            Format(QStringLiteral("Unhandled case in TriggerChannelChanged: %d"), {Mode}));
    }
    RwNtBOscAdvanced->SetPageIndex(Mode);
    const QString wires = WiringText(Mode);
    LblOscWires->setText(wires);
    LblOscWires->setVisible(!wires.isEmpty());
    // Called because the wiring label may have just appeared or disappeared.
    LayoutChartControls();
}

// Does nothing without a module. An out-of-range stored mode throws.
void TPageDIOscilloscope::TriggerValueChanged() {
    TModuleDI* di = Module();
    if (!di) {
        return;
    }
    TUIStateDI* ui = di->UIState();
    const int mode = ui->FDILocalOscTriggerChannel->IntValue();
    if (mode < 0 || mode > otcLocalCustom) {
        throw EProgrammingError(Format(QStringLiteral("Unhandled case in TriggerValueChanged: %d"), {mode}));
    }
    TDIOscilloscopeOptions* set = ui->FOscOptions[std::size_t(mode)];
    // Paired and signal-detection modes trigger on channel 2; all others use channel 1.
    const bool secondChannel = mode == otcChannel2 || mode == otcSignalDetect;
    const int type = (secondChannel ? set->FDIOscChannel2Type : set->FDIOscChannel1Type)->IntValue();
    const int level = set->FDIOscTriggerAtd->IntValue();
    SetTriggerLine(level);
    const TDIOscChannelType& channel = DIOscChannelType(type);
    // The label shows level × factor with two decimals and the unit. For example, level 128 with a
    // factor of 0.1 gives "12.80 [unit]".
    FTriggerLabels[std::size_t(mode)]->setText(
        Format(QStringLiteral("%.2f [%s]"), {level * channel.Factor, Tr(channel.Unit)}));
}

// In automatic mode the mode menu and the clear, save and load buttons are disabled. Through
// CommonUi they also get a hint; without it they are only disabled. The automatic-mode label is
// shown.
void TPageDIOscilloscope::AutoModeChanged(bool On) {
    const QString hint = On ? Tr("Unavailable with automatic oscilloscope mode") : QString();
    if (CommonUi) {
        CommonUi->EnableControls(GwbTriggerChannel, !On, false, hint);
        for (QAbstractButton* button : {BtnClearSelected, BtnSaveData, BtnLoadFromFile}) {
            CommonUi->EnableControls(button, !On, false, hint);
        }
    } else {
        GwbTriggerChannel->setEnabled(!On);
        for (QAbstractButton* button : {BtnClearSelected, BtnSaveData, BtnLoadFromFile}) {
            button->setEnabled(!On);
        }
    }
    LblOscAutoMode->setVisible(On);
    LayoutChartControls();
}

// Also sets the checkbox, so a call from code, such as the one in the constructor, keeps the box
// in step.
void TPageDIOscilloscope::ShowAdvanced(bool On) {
    ChBShowAdvanced->setChecked(On);
    PnlOscAdvanced->setVisible(On);
    ShowTriggerLine(On);
}

// Stores the new state, so a click persists it. The setting callback also lands here and writes
// back the same value. UpdateControlSize then re-lays the chart out to the freed or narrowed
// width.
void TPageDIOscilloscope::PnlShowHideUpdate(bool Visible) {
    PnlValues->setVisible(Visible);
    PnlShowHide->setText(Visible ? QStringLiteral(">") : QStringLiteral("<"));
    if (Config && Config->ShowHide()) {
        Config->ShowHide()->SetShowHideSetting(objectName(), Visible);
    }
    UpdateControlSize(nullptr);
}

// Copies the action's checked state and text onto the button; nothing changes if the action is not
// found.
void TPageDIOscilloscope::SyncAutoButton() {
    auto* automatic =
        qobject_cast<TAction*>(TEngineDrivenPage::ControllerAction("ActTwoStStartOscilloscopeAuto"));
    if (!automatic) {
        return;
    }
    SpBOscilloscopeAuto->setChecked(automatic->isChecked());
    SpBOscilloscopeAuto->setText(automatic->text());
}

// --- measurement state

void TPageDIOscilloscope::UpdateMeasurementState(bool ForceRebuild) {
    // Does nothing without both a module and a scope. The read and time-out flags are taken once
    // per call and used throughout.
    TModuleDI* di = Module();
    TOscilloscope* scope = Scope();
    if (!di || !scope) {
        return;
    }
    const bool r = scope->TakeReadData();
    const bool t = scope->TakeTimeOut();
    const bool automatic = di->UIState()->FDILocalOscAutoMode_UI->IntValue() != 0;
    if (r || t || ForceRebuild) {
        RebuildOscilloscopeChart();
    }
    // The time-out warning dialog appears only in manual mode; automatic mode shows it in the
    // panel instead.
    if (t && !automatic && Common) {
        Common->WarningMessage(Tr("Oscilloscope could not collect data."));
    }
    const bool compatible = di->GetModuleCompatible();
    TGDIPFill fill = AdvSmPnlOscilloscopeInProgress->Fill();
    fill.GradientType = TGDIPFill::gtVertical;
    // Manual mode uses the green fill and shows the panel only while a compatible module reports a
    // measurement in progress.
    if (!automatic) {
        fill.Color = KProgressGreenFrom;
        fill.ColorTo = KProgressGreenTo;
        AdvSmLblOscilloscopeInProgress->setText(Tr("Measurement in progress..."));
        AdvSmLblOscilloscopeInProgress->setStyleSheet(
            QStringLiteral("QLabel { color: %1; }").arg(ColorToQColor(KProgressGreenText).name()));
        AdvSmPnlOscilloscopeInProgress->setVisible(
            compatible && di->UIState()->FDIIsOscilloscopInProgress->IntValue() != 0);
    } else {
        fill.Color = KProgressRedFrom;
        fill.ColorTo = KProgressRedTo;
        AdvSmLblOscilloscopeInProgress->setText(Tr("Oscilloscope could not collect data.") +
                                                QStringLiteral(".."));
        AdvSmLblOscilloscopeInProgress->setStyleSheet(QString());
        // Automatic mode uses the red fill. The panel hides on new data or an incompatible module
        // and shows on a time-out; otherwise it keeps its state, so a time-out message stays until
        // data arrives.
        if (!compatible || r) {
            AdvSmPnlOscilloscopeInProgress->hide();
        } else if (t) {
            AdvSmPnlOscilloscopeInProgress->show();
        }
    }
    // The fill is set only when it differs.
    if (!(fill == AdvSmPnlOscilloscopeInProgress->Fill())) {
        AdvSmPnlOscilloscopeInProgress->SetFill(fill);
    }
    // Kept above the chart widgets, which are created later.
    AdvSmPnlOscilloscopeInProgress->raise();
}

void TPageDIOscilloscope::ClearMeasurements() {
    // Series are removed first. The scope data and display data are then cleared, and the chart
    // rebuilt, inside the scope's atomic section.
    RemoveMeasurementSeries();
    if (TOscilloscope* scope = Scope()) {
        scope->EnterAtomicSection();
        scope->ClearData();
        scope->ClearDisplayData();
        RebuildOscilloscopeChart();
        scope->LeaveAtomicSection();
    }
}

// --- view operations

void TPageDIOscilloscope::PrepareControls(TResizeHelper*) {}

void TPageDIOscilloscope::UpdateControlColors() {
    // Without styles the page keeps its current colour.
    if (!::Styles) {
        return;
    }
    SetPanelColor(PnlPage, ::Styles->CustomWindowColor());
}

// The oscilloscope thread option is requested only while the view is active and released
// otherwise; the destructor releases it too.
void TPageDIOscilloscope::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optDIOscilloscope);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

void TPageDIOscilloscope::UpdateUI(bool ViewActive) {
    // An inactive view is not updated; activation re-syncs the automatic button and forces a chart
    // rebuild.
    if (ViewActive) {
        SyncAutoButton();
        UpdateMeasurementState(true);
    }
}

bool TPageDIOscilloscope::eventFilter(QObject* Watched, QEvent* Event) {
    // The page always fills the view; the control layout is then recomputed.
    if (Watched == PnlView() && Event->type() == QEvent::Resize) {
        PnlPage->setGeometry(PnlView()->rect());
        UpdateControlSize(nullptr);
    } else if (Watched == PnlShowHide) {
        // A click on the strip toggles the column and is consumed. The tooltip is set when the
        // pointer enters.
        if (Event->type() == QEvent::MouseButtonRelease) {
            PnlShowHideUpdate(!PnlValues->isVisible());
            return true;
        }
        if (Event->type() == QEvent::Enter) {
            PnlShowHide->setToolTip(Tr("Show/hide oscilloscope settings"));
        }
    } else if (Event->type() == QEvent::KeyPress &&
               (Watched == TrBTimeCursor || Watched == TrBValueCursor || Watched == TrBDataOffset)) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Ctrl+Left/Right moves a cursor or offset slider by 5 instead of one step; for example,
        // 40 becomes 35. QSlider keeps the value within its range.
        if (key->modifiers().testFlag(Qt::ControlModifier) &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            auto* bar = static_cast<QSlider*>(Watched);
            bar->setValue(bar->value() + (key->key() == Qt::Key_Left ? -5 : 5));
            return true;
        }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
        // A click on detail panel i, or on any of its labels, selects offset measurement i + 1,
        // numbered 1 to 4.
        for (int i = 0; i < 4; ++i) {
            if (Watched == FDetailPanels[std::size_t(i)] ||
                std::find(FPanelLabels[std::size_t(i)].begin(), FPanelLabels[std::size_t(i)].end(),
                          Watched) != FPanelLabels[std::size_t(i)].end()) {
                SelectOffsetMeasurement(i + 1);
                return true;
            }
        }
    }
    // Events not consumed above go to the base view.
    return TBaseView::eventFilter(Watched, Event);
}
