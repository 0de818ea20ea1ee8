/*
 * Builds the emulation page's "In/Out Control" group in code and binds it to the emulation
 * module's UI state. CreateControls lays out seven rows (two in/out rows, three input rows, two 12
 * V output rows), each with a notebook of type pages and columns of filter buttons, digital
 * displays, active indicators and invert boxes. Add registers every control by object name in
 * FControls, and FormCreate, PrepareControls, UpdateControlSize and UpdateGUIToHardware later find
 * the controls only by those names, so a name built here must be spelled the same everywhere.
 * FormCreate hands the controls to the emulation view helper and the Binder. The resize hooks keep
 * indicators centred and displays fitted, while UpdateGUIToHardware enables and hides columns by
 * module version and analog-output support.
 */
#include "Win.PageEmulControl.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "DigitalDisplay.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Every row is this tall, so the group is 36 + 7 × 50 = 386 px high and the page panel 40 + 350 =
// 390 px.
constexpr int KRowHeight = 50;
constexpr int KPageWidth = 736;
// The high-load correction steps within -80..80 in UpdEmul12VOutLoadCorrClick.
constexpr int KHighLoadCorrLimit = 80;
// The highest 12 V function code with a caption of its own.
constexpr int KLast12VoutType = 24;

// Columns of the rows, left edges.
constexpr int KColNotebook = 78;
constexpr int KColFilter = 326;
constexpr int KColInput = 390;
constexpr int KColOutput = 494;
constexpr int KColActive = 598;
constexpr int KColInvert = 648;
// The 12 V rows have no input or output columns, so their threshold panels start here. The 356 px
// load panel ends at 372 + 356 = 728, which is exactly the row width KPageWidth - 8.
constexpr int KCol12VParams = 372;

// Emulation panels: caption, platform colour ($BBGGRR), panels.
struct TEmulationPanels {
    const char* Caption;
    TColor Color;
    std::initializer_list<const char*> Panels;
};

// An active indicator and the panel it is centred in.
struct TIndicator {
    const char* Panel;
    const char* Indicator;
};

// PrepareControls and UpdateControlSize walk these pairs, so each name must match one built in
// AddInputColumns or Add12VOutColumns.
constexpr TIndicator KIndicators[] = {
    {"PnlEmulOut1Active", "StIEmulOut1Active"},
    {"PnlEmulOut2Active", "StIEmulOut2Active"},
    {"PnlEmul12VOut1Active", "StIEmul12VOut1Active"},
    {"PnlEmul12VOut2Active", "StIEmul12VOut2Active"},
};

// A digital display and the background shape it is fitted into.
struct TDisplay {
    const char* Display;
    const char* Shape;
};

// These seven displays are the only ones UpdateControlSize fits into shapes; the custom displays
// of inputs 4 and 5 are not listed.
constexpr TDisplay KDisplays[] = {
    {"DgDInput1", "ShpInput1"},   {"DgDInput2", "ShpInput2"}, {"DgDInput3", "ShpInput3"},
    {"DgDInput4", "ShpInput4"},   {"DgDInput5", "ShpInput5"}, {"DgDOutput1", "ShpOutput1"},
    {"DgDOutput2", "ShpOutput2"},
};

// Throws EProgrammingError when there is no manager or no emulation module, so callers reach it
// only after FormCreate's guard has passed.
TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("PageEmulControl: emulation module not created"));
    }
    return module;
}

// Returns null without a controller view; the notebooks then get no action.
QAction* ControllerAction(const char* Name) {
    return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
}

// The debug hint of a value: its caption when known, else "Unknown [value]".
QString TrustedHint(int Value, int Last, const std::function<QString(int)>& Caption) {
    // Only codes 1..Last get a caption: with Last 5, code 3 yields ".(Trusted) " plus Caption(3),
    // and code 0 or 6 yields "Unknown [6]". When Last is -1 the range is empty, so Caption is
    // never called and may be empty.
    if (Value >= 1 && Value <= Last) {
        return QStringLiteral(".(Trusted) ") + Caption(Value);
    }
    return ::Translate("Unknown") + QStringLiteral(" [") + QString::number(Value) + QStringLiteral("]");
}

}  // namespace

TPageEmulControl::TPageEmulControl(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), PnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageEmulControl"));
    setWindowTitle(QStringLiteral("PageEmulControl"));
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    // The panel is 736 + 16 = 752 px wide, which holds the group at x 8 with its 736 px width plus
    // an 8 px margin. Its 390 px height covers the group, which ends at 2 + 386 = 388.
    PnlPage->setGeometry(0, 0, KPageWidth + 16, 40 + 7 * KRowHeight);
    // The page panel fills the view, as on every page: the rows' group keeps its designed size.
    SetAlign(PnlPage, alClient);
    // CreateControls must come first, because FormCreate looks every control up by the names
    // registered there.
    CreateControls();
    FormCreate();
}

// Each control is created as a child of Parent, named and placed. It is then entered into
// FControls under that name, which every later lookup on this page depends on.
template <class T>
T* TPageEmulControl::Add(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height) {
    auto* control = new T(Parent);
    control->setObjectName(Name);
    control->setGeometry(Left, Top, Width, Height);
    FControls.insert(Name, control);
    return control;
}

QWidget* TPageEmulControl::Label(QWidget* Parent, const QString& Name, const QString& Text, int Left, int Top,
                                 int Width) {
    auto* label = Add<QLabel>(Parent, Name, Left, Top, Width, 18);
    label->setText(Text);
    return label;
}

QWidget* TPageEmulControl::AddDisplay(QWidget* Parent, const QString& Name, int Left, int Top, int Width,
                                      int Height) {
    // A seven-segment reading: its caption is the value, its fill the reading's colour.
    auto* display = Add<TDigitalDisplay>(Parent, Name, Left, Top, Width, Height);
    // The display starts with no reading until its binding sets one.
    display->SetCaption(QString());
    return display;
}

TRWNotebook* TPageEmulControl::AddNotebook(QWidget* Row, const QString& Name, const QStringList& Panels,
                                           const QString& TypeButton) {
    // The notebook is 326 - 78 - 12 = 236 px wide, so it stops 12 px before the filter column.
    constexpr int width = KColFilter - KColNotebook - 12;
    auto* notebook = Add<TRWNotebook>(Row, Name, KColNotebook, 3, width, KRowHeight - 6);
    for (int i = 0; i < Panels.size(); ++i) {
        // Pages are named by their index, so page i holds the panel at position i of Panels.
        TRWPage* page = notebook->AppendPage(QString::number(i));
        auto* panel = Add<TAdvSmoothPanel>(page, Panels[i], 0, 0, width, KRowHeight - 6);
        // Each list in CreateControls puts Unknown, Unavailable and None first, so index 2 is
        // always the None page that carries the type button.
        if (i == 2) {
            // Page 2, no emulation: the terminal's own setting.
            Add<TAdvGlowButton>(panel, TypeButton, 6, 8, width - 12, 28);
        }
    }
    return notebook;
}

void TPageEmulControl::AddInputColumns(QWidget* Row, int Input, bool Output) {
    const QString n = QString::number(Input);
    // Inputs 1 and 2 are the in/out rows. FormCreate rebuilds the same prefix to find their filter
    // and type controls.
    const QString prefix = Input <= 2 ? QStringLiteral("EmulInOut") : QStringLiteral("EmulIn");
    auto* filterBox = Add<TAdvGroupBox>(Row, QStringLiteral("GrB") + prefix + n + QStringLiteral("Filter"),
                                        KColFilter, 2, 56, 46);
    Add<TAdvGlowButton>(filterBox, QStringLiteral("GwB") + prefix + n + QStringLiteral("Filter"), 6, 10, 44,
                        28);
    // The display lies over its shape in a panel of their own, as the display scaling expects.
    auto* in = Add<QWidget>(Row, QStringLiteral("PnlDigitalIn") + n, KColInput, 2, 96, 34);
    Add<QWidget>(in, QStringLiteral("ShpInput") + n, 0, 0, 96, 34);
    AddDisplay(in, QStringLiteral("DgDInput") + n, 4, 3, 88, 28);
    // The enrichment label sits under the display at y 35, 14 px high, so it ends at 49, inside
    // the 50 px row.
    auto* enrichment = Add<QLabel>(Row, QStringLiteral("LblDigitalEnrichmentIn") + n, KColInput, 35, 96, 14);
    enrichment->setAlignment(Qt::AlignCenter);
    // Only rows 1 and 2 pass Output, so only they get an output display and an active indicator.
    if (Output) {
        auto* out = Add<QWidget>(Row, QStringLiteral("PnlDigitalOut") + n, KColOutput, 2, 96, 34);
        Add<QWidget>(out, QStringLiteral("ShpOutput") + n, 0, 0, 96, 34);
        AddDisplay(out, QStringLiteral("DgDOutput") + n, 4, 3, 88, 28);
        auto* active = Add<QWidget>(Row, QStringLiteral("PnlEmulOut") + n + QStringLiteral("Active"),
                                    KColActive, 3, 40, 40);
        Add<TAdvSmoothStatusIndicator>(active, QStringLiteral("StIEmulOut") + n + QStringLiteral("Active"), 4,
                                       4, 32, 32);
    }
    // Inputs 4 and 5 have no output, so their computed-value display reuses the output column
    // without overlap. Note the "ShPIn" spelling, which FormCreate repeats.
    if (Input >= 4) {
        // Debug only: the value computed from the input.
        auto* custom =
            Add<QWidget>(Row, QStringLiteral("PnlIn") + n + QStringLiteral("Custom"), KColOutput, 2, 96, 34);
        Add<QWidget>(custom, QStringLiteral("ShPIn") + n + QStringLiteral("Custom"), 0, 0, 96, 34);
        AddDisplay(custom, QStringLiteral("DgDIn") + n + QStringLiteral("Custom"), 4, 3, 88, 28);
    }
    auto* invert =
        Add<QWidget>(Row, QStringLiteral("PnlAnalog") + n + QStringLiteral("Invert"), KColInvert, 3, 64, 40);
    auto* check =
        Add<QCheckBox>(invert, QStringLiteral("ChBAnalog") + n + QStringLiteral("Invert"), 22, 8, 24, 24);
    check->setToolTip(QStringLiteral("Inverted sensor / signal"));
}

void TPageEmulControl::Add12VOutColumns(QWidget* Row, int Output) {
    // For example, output 1 gives "Emul12VOut1", the stem of every name in this row.
    const QString o = QStringLiteral("Emul12VOut") + QString::number(Output);
    auto* active =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Active"), KColFilter + 8, 3, 40, 40);
    Add<TAdvSmoothStatusIndicator>(active, QStringLiteral("StI") + o + QStringLiteral("Active"), 4, 4, 32,
                                   32);
    // One threshold group at a time: the emulation module shows the one the function needs.
    const auto param = [&](QWidget* Parent, const char* Name, const QString& Unit, int Left) {
        Add<TAdvGlowButton>(Parent, QStringLiteral("GwB") + o + QString::fromLatin1(Name), Left, 16, 56, 26);
        Label(Parent, QStringLiteral("Lbl") + o + QString::fromLatin1(Name) + QStringLiteral("Unit"), Unit,
              Left + 58, 20, 38);
    };
    auto* tred =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Tred"), KCol12VParams, 2, 100, 46);
    param(tred, "Tred", QStringLiteral("[°C]"), 0);
    auto* load =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Load"), KCol12VParams, 2, 356, 46);
    // RetranslateUI replaces this "P" with the description of the average Tb variable.
    Label(load, QStringLiteral("Lbl") + o + QStringLiteral("Tb"), QStringLiteral("P"), 0, 0, 94);
    param(load, "Tb", QStringLiteral("[ms]"), 0);
    Label(load, QStringLiteral("Lbl") + o + QStringLiteral("Pcol"), QStringLiteral("MAP"), 96, 0, 94);
    param(load, "Pcol", QStringLiteral("[bar]"), 96);
    Label(load, QStringLiteral("Lbl") + o + QStringLiteral("Rpm"), QStringLiteral("RPM"), 192, 0, 94);
    param(load, "Rpm", QStringLiteral(".[rpm]"), 192);
    Label(load, QStringLiteral("Lbl") + o + QStringLiteral("LoadCorr"), QStringLiteral(".Corr. [%]"), 288, 0,
          80);
    // The edit is read-only; the value changes only through the arrow buttons below it.
    auto* corr =
        Add<QLineEdit>(load, QStringLiteral("YEd") + o + QStringLiteral("LoadCorr"), 288, 16, 44, 26);
    corr->setReadOnly(true);
    corr->setAlignment(Qt::AlignCenter);
    // Up sits at y 16 and Down at y 29, each 13 px high, so together they span the edit's 26 px.
    for (bool up : {true, false}) {
        auto* button = Add<QToolButton>(load,
                                        QStringLiteral("Upd") + o + QStringLiteral("LoadCorr") +
                                            (up ? QStringLiteral("Up") : QStringLiteral("Down")),
                                        334, up ? 16 : 29, 18, 13);
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        // Output and the direction are captured by value. The keyboard modifiers are read at click
        // time and passed on to UpDownClick.
        connect(button, &QToolButton::clicked, this, [this, Output, up] {
            UpdEmul12VOutLoadCorrClick(Output, up, QGuiApplication::keyboardModifiers());
        });
    }
    auto* analog =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Analog"), KCol12VParams, 2, 100, 46);
    param(analog, "Analog", QStringLiteral("[V]"), 0);
    auto* analog5 =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("AnalogIn5"), KCol12VParams, 2, 100, 46);
    param(analog5, "AnalogIn5", QStringLiteral("[V]"), 0);
}

// The designed texts stay untranslated here: the page's translation pass translates them, and
// again after a change of language.
void TPageEmulControl::CreateControls() {
    // The group is 36 + 7 × 50 = 386 px high, one KRowHeight for each row built below.
    auto* group =
        Add<TAdvGroupBox>(PnlPage, QStringLiteral("GrBInOutControl"), 8, 2, KPageWidth, 36 + 7 * KRowHeight);
    group->setTitle(QStringLiteral("In/Out Control"));
    // The first row starts at y 34, below the column headers placed at y 16.
    int top = 34;
    // Each call advances top by one row height, so the order of the row calls below sets the rows'
    // vertical order.
    auto row = [&](const QString& Name, const QString& LabelName, const QString& Caption) {
        auto* r = Add<QWidget>(group, Name, 4, top, KPageWidth - 8, KRowHeight);
        Label(r, LabelName, Caption, 6, 16, KColNotebook - 10);
        top += KRowHeight;
        return r;
    };
    // The headers are offset 4 px into their columns, above the first row.
    Label(group, QStringLiteral("LblInOutFilter"), QStringLiteral("Filter"), KColFilter + 4, 16, 56);
    Label(group, QStringLiteral("LblInOutInputValue"), QStringLiteral("Input [V]"), KColInput + 4, 16, 96);
    Label(group, QStringLiteral("LblInOutOutputValue"), QStringLiteral("Output [V]"), KColOutput + 4, 16, 96);
    Label(group, QStringLiteral("LblInOutInverted"), QStringLiteral("Inverted"), KColInvert + 4, 16, 80);

    // The caption of rows 1 and 2 stays empty here; UpdateInOutCaptions fills it depending on
    // analog-output support.
    QWidget* r = row(QStringLiteral("PnlInOut1"), QStringLiteral("LblEmulInOut1"), QString());
    AddNotebook(r, QStringLiteral("RwNtBInOut1"),
                {"PnlInOut1Unknown", "PnlInOut1Unavailable", "PnlInOut1None", "PnlInOut1Eln", "PnlInOut1Ecw",
                 "PnlInOut1Ezp", "PnlInOut1EzpRef", "PnlInOut1HpObd"},
                QStringLiteral("GwBEmulInOut1Type"));
    AddInputColumns(r, 1, true);
    r = row(QStringLiteral("PnlInOut2"), QStringLiteral("LblEmulInOut2"), QString());
    AddNotebook(r, QStringLiteral("RwNtBInOut2"),
                {"PnlInOut2Unknown", "PnlInOut2Unavailable", "PnlInOut2None", "PnlInOut2Eln", "PnlInOut2Epp",
                 "PnlInOut2Ecn", "PnlInOut2Eoc"},
                QStringLiteral("GwBEmulInOut2Type"));
    AddInputColumns(r, 2, true);
    r = row(QStringLiteral("PnlInput3"), QStringLiteral("LblEmulIn3"), QStringLiteral("Input 3"));
    AddNotebook(
        r, QStringLiteral("RwNtBInput3"),
        {"PnlInput3Unknown", "PnlInput3Unavailable", "PnlInput3None", "PnlInput3Ezp", "PnlInput3EzpRef"},
        QStringLiteral("GwBEmulIn3Type"));
    AddInputColumns(r, 3, false);
    r = row(QStringLiteral("PnlInput4"), QStringLiteral("LblEmulIn4"), QStringLiteral("Input 4"));
    AddNotebook(r, QStringLiteral("RwNtBInput4"),
                {"PnlInput4Unknown", "PnlInput4Unavailable", "PnlInput4None", "PnlInput4Epp"},
                QStringLiteral("GwBEmulIn4Type"));
    AddInputColumns(r, 4, false);
    r = row(QStringLiteral("PnlInput5"), QStringLiteral("LblEmulIn5"), QStringLiteral("Input 5"));
    AddNotebook(r, QStringLiteral("RwNtBInput5"),
                {"PnlInput5Unknown", "PnlInput5Unavailable", "PnlInput5None"},
                QStringLiteral("GwBEmulIn5Type"));
    AddInputColumns(r, 5, false);
    r = row(QStringLiteral("PnlEmul12VOut1"), QStringLiteral("LblEmul12VOut1"), QStringLiteral("12Vout 1"));
    AddNotebook(
        r, QStringLiteral("RwNtBEmul12VOut1"),
        {"Pnl12VOut1Unknown", "Pnl12VOut1Unavailable", "Pnl12VOut1None", "Pnl12VOut1Ezp", "Pnl12VOut1EzpRef"},
        QStringLiteral("GwBEmul12VOut1Type"));
    Add12VOutColumns(r, 1);
    r = row(QStringLiteral("PnlEmul12VOut2"), QStringLiteral("LblEmul12VOut2"), QStringLiteral("12Vout 2"));
    AddNotebook(r, QStringLiteral("RwNtBEmul12VOut2"),
                {"Pnl12VOut2Unknown", "Pnl12VOut2Unavailable", "Pnl12VOut2None", "Pnl12VOut2Ezp"},
                QStringLiteral("GwBEmul12VOut2Type"));
    Add12VOutColumns(r, 2);
}

void TPageEmulControl::FormCreate() {
    // Without the view helper, the binder or the manager, the controls stay unbound and the in/out
    // captions are not set.
    if (!EmulViewHelper || !Binder || !OrvexManager) {
        return;
    }
    TEmulViewHelper& h = *EmulViewHelper;
    TModuleEmul* module = Emul();
    TUIStateEmul* s = module->UIState();
    const auto c = [this](const QString& Name) { return FControls.value(Name); };
    const auto b = [this](const QString& Name) { return Control<TAdvGlowButton>(Name); };
    // The bound control's tooltip follows the variable's hint.
    const auto hint = [](const TVariableChange& Change) {
        if (auto* control = qobject_cast<QWidget*>(Change.Control)) {
            control->setToolTip(Change.Variable->VarHint());
        }
    };
    // 1-2: live inputs, the values computed from inputs 4 and 5, the inputs' configuration.
    for (int n = 1; n <= 5; ++n) {
        const QString i = QString::number(n);
        const QString prefix = n <= 2 ? QStringLiteral("EmulInOut") : QStringLiteral("EmulIn");
        h.BindRealInput(n, c(QStringLiteral("DgDInput") + i), c(QStringLiteral("ShpInput") + i),
                        c(QStringLiteral("LblDigitalEnrichmentIn") + i));
        if (n >= 4) {
            // FLocalCustomInput is indexed by the input number itself, 4 or 5, not by n - 1.
            TVariable* custom = s->FLocalCustomInput[static_cast<std::size_t>(n)];
            Binder->BindReadOnly(
                custom, c(QStringLiteral("DgDIn") + i + QStringLiteral("Custom")),
                [&h](const TVariableChange& Change) { h.RealAnalogInputChanged_DgD(Change); });
            Binder->BindReadOnly(
                custom, c(QStringLiteral("ShPIn") + i + QStringLiteral("Custom")),
                [&h](const TVariableChange& Change) { h.RealAnalogInputChanged_Shp(Change); });
            Binder->BindReadOnly(custom, c(QStringLiteral("PnlIn") + i + QStringLiteral("Custom")), hint);
        }
        // The type button lives on notebook page 2, the filter button in the filter group; the
        // group is passed as well.
        h.BindAnalogInputConfig(n, b(QStringLiteral("GwB") + prefix + i + QStringLiteral("Type")),
                                b(QStringLiteral("GwB") + prefix + i + QStringLiteral("Filter")),
                                c(QStringLiteral("GrB") + prefix + i + QStringLiteral("Filter")));
    }
    // 3: live outputs.
    h.BindRealOutput(eot1, c(QStringLiteral("DgDOutput1")), c(QStringLiteral("ShpOutput1")));
    h.BindRealOutput(eot2, c(QStringLiteral("DgDOutput2")), c(QStringLiteral("ShpOutput2")));
    // 4: 12 V outputs.
    for (const auto& [o, param] : {std::pair{eot1, Custom ? Custom->FCustom12VOut1 : nullptr},
                                   std::pair{eot2, Custom ? Custom->FCustom12VOut2 : nullptr}}) {
        const QString p = QStringLiteral("Emul12VOut") + QString::number(o == eot1 ? 1 : 2);
        h.Bind12VOutGwB(o, b(QStringLiteral("GwB") + p + QStringLiteral("Type")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Tred")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Tb")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Pcol")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Rpm")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Analog")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("AnalogIn5")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Tred")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Load")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Analog")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("AnalogIn5")),
                        param ? param->RawByteParam() : nullptr);
    }
    // 5: notebooks; an emulation panel opens the page of the output it belongs to.
    QAction* out1 = ControllerAction("ActEmulFuncInOut1");
    QAction* out2 = ControllerAction("ActEmulFuncInOut2");
    h.InitInputNotebooks(1, Control<TRWNotebook>(QStringLiteral("RwNtBInOut1")), out1);
    h.InitInputNotebooks(2, Control<TRWNotebook>(QStringLiteral("RwNtBInOut2")), out2);
    h.InitInputNotebooks(3, Control<TRWNotebook>(QStringLiteral("RwNtBInput3")), out1);
    h.InitInputNotebooks(4, Control<TRWNotebook>(QStringLiteral("RwNtBInput4")), out2);
    h.InitInputNotebooks(5, Control<TRWNotebook>(QStringLiteral("RwNtBInput5")), nullptr);
    h.Init12VOutNotebooks(eot1, Control<TRWNotebook>(QStringLiteral("RwNtBEmul12VOut1")), out1);
    h.Init12VOutNotebooks(eot2, Control<TRWNotebook>(QStringLiteral("RwNtBEmul12VOut2")), nullptr);
    // 6: emulation panels.
    const TEmulationPanels panels[] = {
        {"ELN - linear emulation", 0x91F4F7, {"PnlInOut1Eln", "PnlInOut2Eln"}},
        {"ECW - high pressure emulation", 0x95CAFF, {"PnlInOut1Ecw"}},
        {"EZP - pump valve emulation", 0xF0CAA6, {"PnlInOut1Ezp", "PnlInput3Ezp", "Pnl12VOut1Ezp"}},
        {"EPP - fuel level emulation", 0xC0DCC0, {"PnlInOut2Epp", "PnlInput4Epp"}},
        {"ECN - low pressure emulation (VAG-DUAL)", 0x9AE450, {"PnlInOut2Ecn"}},
        {"EOC - inverted sensor emulation", 0xAA88CC, {"PnlInOut2Eoc"}},
        {"EZPadv - advanced PV and HFP emulation",
         0xE2F2AA,
         {"PnlInOut1EzpRef", "PnlInput3EzpRef", "Pnl12VOut1EzpRef"}},
        {"CWO - high fuel pressure from OBD", 0xFF9595, {"PnlInOut1HpObd"}},
    };
    // Each panel name gets its own call with a one-element list, using its row's colour and
    // translated caption.
    for (const TEmulationPanels& row : panels) {
        for (const char* name : row.Panels) {
            h.SetPanelsCaptionAndColor({c(QString::fromLatin1(name))}, row.Color, ::Translate(row.Caption));
        }
    }
    // 7: no output-2 indicator while EPP drives that output (choosing the EPP preset refreshes the
    // output's type too).
    QWidget* out2Active = c(QStringLiteral("StIEmulOut2Active"));
    // The handler runs on changes of output 2's emulation type and re-reads the EPP state through
    // Emul() each time.
    Binder->BindReadOnly(s->FEmulationTypes[eot2], out2Active, [out2Active](const TVariableChange&) {
        out2Active->setVisible(!Emul()->UIState()->IsEppActive());
    });
    // 8: inverted inputs.
    TBoolByteVariable* inverts[] = {s->FEmulAnalog1Invert, s->FEmulAnalog2Invert, s->FEmulAnalog3Invert,
                                    s->FEmulAnalog4Invert, s->FEmulAnalog5Invert};
    // The inverts array is zero-based, so input n uses entry n - 1.
    for (int n = 1; n <= 5; ++n) {
        h.BindInvertedAnalog(inverts[n - 1],
                             c(QStringLiteral("ChBAnalog") + QString::number(n) + QStringLiteral("Invert")));
    }
    // 9: debug hints.
    if (module->Debug()) {
        BindDebugHints();
    }
    // 10: the high-load corrections.
    Binder->Bind(s->FOut12vHighLoadCorr[eot1], c(QStringLiteral("YEdEmul12VOut1LoadCorr")),
                 QStringLiteral("Text"), {boReadOnly, boFormatted});
    Binder->Bind(s->FOut12vHighLoadCorr[eot2], c(QStringLiteral("YEdEmul12VOut2LoadCorr")),
                 QStringLiteral("Text"), {boReadOnly, boFormatted});
    // 11: active pins, shown also off-line.
    if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
        TUIStateTarvo* t = tarvo->UIState();
        // The same handler serves all four pins.
        const TVariableChangeEvent pin =
            BindingUtils->Handler(&TBindingUtils::ProcessActiveChangedWithOffline);
        const std::pair<TVariable*, QWidget*> pins[] = {
            {t->FRealInOutRelayPin1, c(QStringLiteral("StIEmulOut1Active"))},
            {t->FRealInOutRelayPin2, out2Active},
            {t->FRealOut12VPin1, c(QStringLiteral("StIEmul12VOut1Active"))},
            {t->FRealOut12VPin2, c(QStringLiteral("StIEmul12VOut2Active"))},
        };
        for (const auto& [variable, indicator] : pins) {
            Binder->BindReadOnly(variable, indicator, pin);
            // The variable's description becomes the tooltip only when the Tarvo module is in
            // debug mode.
            if (tarvo->Debug()) {
                indicator->setToolTip(variable->VarDesc());
            }
        }
    }
    // 12: the computed values are for the developers.
    c(QStringLiteral("PnlIn4Custom"))->setVisible(module->Debug());
    c(QStringLiteral("PnlIn5Custom"))->setVisible(module->Debug());
    // The captions are set after binding, from the controller's analog-output flag.
    UpdateInOutCaptions();
}

void TPageEmulControl::BindDebugHints() {
    TUIStateEmul* s = Emul()->UIState();
    // The labels are in input order, so input n uses entry n - 1.
    const char* inputLabels[] = {"LblEmulInOut1", "LblEmulInOut2", "LblEmulIn3", "LblEmulIn4", "LblEmulIn5"};
    for (int n = 1; n <= 5; ++n) {
        Binder->BindReadOnly(s->FAnalogInputType[static_cast<std::size_t>(n)],
                             FControls.value(QLatin1String(inputLabels[n - 1])),
                             [n](const TVariableChange& Change) {
                                 // The type list is fetched on each change. Code 3, for example,
                                 // shows types[2]; codes outside 1..5 never index the list.
                                 const QStringList types = EmulMenus::AnalogInputTypes(n);
                                 qobject_cast<QWidget*>(Change.Control)
                                     ->setToolTip(TrustedHint(Change.Variable->IntValue(), 5,
                                                              [&](int Value) { return types[Value - 1]; }));
                             });
    }
    for (const auto& [o, label, param] :
         {std::tuple{eot1, "LblEmul12VOut1", Custom ? Custom->FCustom12VOut1 : nullptr},
          std::tuple{eot2, "LblEmul12VOut2", Custom ? Custom->FCustom12VOut2 : nullptr}}) {
        // Without Custom, names is null and every code falls through to "Unknown".
        auto* names = param ? param->RawByteParam() : nullptr;
        Binder->BindReadOnly(
            s->FOut12vType[o], FControls.value(QLatin1String(label)), [names](const TVariableChange& Change) {
                const int value = Change.Variable->IntValue();
                // Code 0 has a caption of its own among the functions.
                const QString text = value >= 0 && value <= KLast12VoutType && names
                                         ? QStringLiteral(".(Trusted) ") +
                                               names->GetParamName(static_cast<std::uint8_t>(value))
                                         : TrustedHint(value, -1, {});
                qobject_cast<QWidget*>(Change.Control)->setToolTip(text);
            });
    }
}

void TPageEmulControl::UpdEmul12VOutLoadCorrClick(int Output, bool Up, Qt::KeyboardModifiers Modifiers) {
    // Output 1 maps to eot1, and any other number to eot2.
    TVariable* corr = Emul()->UIState()->FOut12vHighLoadCorr[Output == 1 ? eot1 : eot2];
    // The correction moves within -80..80.
    TBindingUtils::UpDownClick(corr, Up ? btNext : btPrev, -KHighLoadCorrLimit, KHighLoadCorrLimit, 1, 5, 0,
                               Modifiers);
}

bool TPageEmulControl::HasAnalogOutputs() const {
    // Without a controller, the page behaves as having no analog outputs.
    return OrvexController && OrvexController->UIFlags()[uiAnalogOutput];
}

void TPageEmulControl::UpdateInOutCaptions() {
    const bool outputs = HasAnalogOutputs();
    // Without outputs, the label reads the translated "Input" with the digit appended directly.
    Control<QLabel>(QStringLiteral("LblEmulInOut1"))
        ->setText(outputs ? ::Translate("In / Out 1") : ::Translate("Input") + QStringLiteral("1"));
    Control<QLabel>(QStringLiteral("LblEmulInOut2"))
        ->setText(outputs ? ::Translate("In / Out 2") : ::Translate("Input") + QStringLiteral("2"));
}

void TPageEmulControl::PrepareControls(TResizeHelper* AHelper) {
    // Nothing is registered without a helper.
    if (!AHelper) {
        return;
    }
    // The indicators keep their square (their place still follows), the displays are fitted into
    // their shapes by UpdateControlSize.
    for (const TIndicator& indicator : KIndicators) {
        // Indicators are registered with true and displays with false, matching the square/fit
        // split above.
        AHelper->AddIgnoredControl(FControls.value(QLatin1String(indicator.Indicator)), true, false);
    }
    for (const TDisplay& display : KDisplays) {
        AHelper->AddIgnoredControl(FControls.value(QLatin1String(display.Display)), false, false);
    }
}

// A null AControl recentres all four indicators; otherwise only the one whose panel is AControl is
// recentred. The seven displays are refitted on every call.
void TPageEmulControl::UpdateControlSize(QWidget* AControl) {
    for (const TIndicator& indicator : KIndicators) {
        if (!AControl || AControl == FControls.value(QLatin1String(indicator.Panel))) {
            TCommonUi::CenterControlInParent(FControls.value(QLatin1String(indicator.Indicator)), true);
        }
    }
    for (const TDisplay& display : KDisplays) {
        TVclCommon::ScaleDisplayControl(FControls.value(QLatin1String(display.Display)),
                                        FControls.value(QLatin1String(display.Shape)));
    }
}

void TPageEmulControl::UpdateControlColors() {
    // Without styles, the page keeps its current colour.
    if (Styles) {
        SetPanelColor(PnlPage, Styles->CustomWindowColor());
    }
}

void TPageEmulControl::RetranslateUI() {
    UpdateInOutCaptions();
    // The Tb labels of both 12 V rows take the Tarvo variable's description, which follows the
    // current language.
    if (auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr) {
        const QString desc = tarvo->UIState()->FRealAvgTb->VarDesc();
        Control<QLabel>(QStringLiteral("LblEmul12VOut1Tb"))->setText(desc);
        Control<QLabel>(QStringLiteral("LblEmul12VOut2Tb"))->setText(desc);
    }
}

void TPageEmulControl::UpdateGUIToHardware() {
    // The module is looked up without Emul(), so a missing module skips the version checks instead
    // of throwing.
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (module) {
        for (int n = 1; n <= 5; ++n) {
            // Each invert panel is enabled by the module's version, passing 5; the load panels
            // below pass 7.
            TBindingUtils::EnableControlsForVer(
                Control<QWidget>(QStringLiteral("PnlAnalog") + QString::number(n) + QStringLiteral("Invert")),
                module, 5);
        }
        TBindingUtils::EnableControlsForVer(Control<QWidget>(QStringLiteral("PnlEmul12VOut1Load")), module,
                                            7);
        TBindingUtils::EnableControlsForVer(Control<QWidget>(QStringLiteral("PnlEmul12VOut2Load")), module,
                                            7);
    }
    const bool outputs = HasAnalogOutputs();
    // Without analog outputs, the output column, its header and the in/out active panels are
    // hidden.
    for (const char* name : {"PnlEmulOut1Active", "PnlEmulOut2Active", "LblInOutOutputValue",
                             "PnlDigitalOut1", "PnlDigitalOut2"}) {
        Control<QWidget>(QString::fromLatin1(name))->setVisible(outputs);
    }
    // The captions of rows 1 and 2 switch between "In / Out" and "Input" with the same flag.
    UpdateInOutCaptions();
}
