/*
 * Shows the live OBD readings on digital displays, each with a box that decides whether the
 * controller reads that reading's PID. CreateControls builds the cells, keyed by suffix, and links
 * each entry of the Rows() table to its cells in FRows. BindControls resolves each row's variables
 * and allow flag, binds displays and boxes, and hands the controller a map from reading variable
 * to box binding. Every change goes through UpdateRow. UpdateRow reads values under a section lock
 * and sets the box from AllowBoxState, using facts gathered from the OBD, Tarvo and Emul modules.
 * A box click writes the flag once to the controller and rolls the flag back if the write fails.
 */
#include "Win.PageObdLiveData.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "ControlAlign.h"
#include "DigitalDisplay.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "Win.ObdPageParts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <map>

using namespace ObdPageParts;

namespace {

// Every binding of this page is registered under this category.
const QString KCategory = QStringLiteral("PageObdLiveData");
// The module name under which OrvexLogic resolves the row variables by their names.
const QString KModule = QStringLiteral("OBD");
const QString KNoValue = QStringLiteral("-----");

// One reading's place on the form: its caption and unit and where its display goes.
struct TReadingPlace {
    const char* Suffix;
    const char* Caption;
    const char* Unit;
};

// Nests a frame, a dark shape that fills it and the digital display inside the shape's margins.
// The display-shape pair is recorded so that PrepareControls and UpdateControlSize can refit the
// shape to the frame later.
TDigitalDisplay* CreateDisplay(QWidget* Parent, const QString& Suffix, int Left, int Top, int Width,
                               int Height, std::vector<std::pair<QWidget*, QWidget*>>& Displays) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(QStringLiteral("PnlOBD_") + Suffix);
    panel->setGeometry(Left, Top, Width, Height);
    auto* shape = new QFrame(panel);
    shape->setObjectName(QStringLiteral("ShpOBD_") + Suffix);
    shape->setGeometry(0, 0, Width, Height);
    shape->setFrameShape(QFrame::Box);
    shape->setStyleSheet(
        QStringLiteral("QFrame { background: #1E1E1E; border: 1px solid #808080; border-radius: 3px; }"));
    // Amber segments on the shape's dark face.
    auto* display = new TDigitalDisplay(panel);
    display->setObjectName(QStringLiteral("DgDOBD") + Suffix);
    display->setGeometry(4, 2, Width - 8, Height - 4);
    // The display's own background and border use the same value as the shape's style-sheet
    // background, so only the digits stand out.
    display->SetColor(0x1E1E1E);
    display->SetColorFill(0x1E1E1E);
    display->SetColorBorder(0x1E1E1E);
    display->SetDigitsColor(0x00C0FF);
    display->SetDigitsBorder(0x00C0FF);
    display->SetCaption(KNoValue);
    Displays.emplace_back(display, shape);
    return display;
}

// A reading's text on its display (or the status label), when it changed.
void ShowText(QWidget* Display, const QString& Text) {
    // Comparing first avoids a repaint for an unchanged value. Widgets that are neither a display
    // nor a label are ignored.
    if (auto* digits = qobject_cast<TDigitalDisplay*>(Display)) {
        if (digits->Caption() != Text) {
            digits->SetCaption(Text);
        }
    } else if (auto* label = qobject_cast<QLabel*>(Display); label && label->text() != Text) {
        label->setText(Text);
    }
}

}  // namespace

// Built once, on the first call, and never changed, so the pointers FRows keeps into it stay
// valid. The third value indexes FOBDAllowVariable and is the PID checked by IsOBDPidActive; the
// fourth decides when the box may be switched off. The last value is -1, except for the four rows
// of the extra notebook, which have 0..3 in the order of its pages.
const std::vector<TObdReadingRow>& TPageObdLiveData::Rows() {
    static const std::vector<TObdReadingRow> rows = {
        {"StFtB1", "OBDStFtB1", 0x06, onOsaAdaptation, nullptr, nullptr, -1},
        {"StFtB2", "OBDStFtB2", 0x08, onOsaAdaptation, nullptr, nullptr, -1},
        {"LtFtB1", "OBDLtFtB1", 0x07, onOsaAdaptation, nullptr, nullptr, -1},
        {"LtFtB2", "OBDLtFtB2", 0x09, onOsaAdaptation, nullptr, nullptr, -1},
        {"RPM", "OBDRPM", 0x0C, onNever, nullptr, nullptr, -1},
        {"Speed", "OBDSpeed", 0x0D, onSpeedRule, nullptr, nullptr, -1},
        {"Load", "OBDLoad", 0x04, onLoadRule, nullptr, nullptr, -1},
        {"CoolantTemp", "OBDCoolantTemp", 0x05, onCoolantRule, nullptr, nullptr, -1},
        {"TimingAdvance", "OBDTimingAdvance", 0x0E, onNever, nullptr, nullptr, -1},
        {"IntakeAirTemp", "OBDIntakeAirTemp", 0x0F, onNever, nullptr, nullptr, -1},
        {"MAF", "OBDMAF", 0x10, onNever, nullptr, nullptr, -1},
        {"AbslThrottlePos", "OBDAbslThrottlePos", 0x11, onNever, nullptr, nullptr, -1},
        {"MAP", "OBDMAP", 0x0B, onNever, nullptr, nullptr, -1},
        {"FuelRailPressureDiesel", "OBDFuelPressureDiesel", 0x23, onFuelRailRule, nullptr, nullptr, 0},
        {"FuelPressure", "OBDFuelPressure", 0x0A, onNever, nullptr, nullptr, 1},
        {"Ethanol", "OBDEthanolFuelPerc", 0x52, onNever, nullptr, nullptr, 2},
        {"FuelLevelInput", "OBDFuelLevelInput", 0x2F, onNever, nullptr, nullptr, 3},
        {"Lambda1B1", "OBDLambda1B1", 0x14, onOsaAdaptation, nullptr, nullptr, -1},
        {"Lambda1B2", "OBDLambda1B2", 0x18, onOsaAdaptation, nullptr, nullptr, -1},
        {"Lambda2B1", "OBDLambda2B1", 0x15, onNever, nullptr, nullptr, -1},
        {"Lambda2B2", "OBDLambda2B2", 0x19, onNever, nullptr, nullptr, -1},
        {"UegoCurr1", "OBDLambdaUEGOCurrent1", 0x34, onOsaAdaptation, "UegoCurr1Ratio",
         "OBDLambdaUEGOCurrent1Ratio", -1},
        {"UegoCurr5", "OBDLambdaUEGOCurrent5", 0x38, onOsaAdaptation, "UegoCurr5Ratio",
         "OBDLambdaUEGOCurrent5Ratio", -1},
        {"UegoVolt1", "OBDLambdaUEGOVoltage1", 0x24, onOsaAdaptation, "UegoVolt1Ratio",
         "OBDLambdaUEGOVoltage1Ratio", -1},
        {"UegoVolt5", "OBDLambdaUEGOVoltage5", 0x28, onOsaAdaptation, "UegoVolt5Ratio",
         "OBDLambdaUEGOVoltage5Ratio", -1},
        // The fuel-system status: two labels, one box (ChBOBDFuelSysStat).
        {"FuelSystemStatusB1", "OBDFuelSystemStatusB1", 0x03, onOsaAdaptation, "FuelSystemStatusB2",
         "OBDFuelSystemStatusB2", -1},
    };
    return rows;
}

// Tells whether a supported reading may be switched off given the facts. For example, the coolant
// rule with CoolantUsed false but OsaAdaptation true gives false, so the box stays locked on.
bool TPageObdLiveData::MayBeSwitchedOff(TObdReadingNeed Need, const TObdAllowFacts& Facts) {
    switch (Need) {
        case onNever:
            return true;
        case onOsaAdaptation:
            return !Facts.OsaAdaptation;
        case onSpeedRule:
            return !Facts.SpeedUsed;
        case onLoadRule:
            return !Facts.LoadUsed;
        case onCoolantRule:
            return !Facts.CoolantUsed && !Facts.OsaAdaptation;
        case onFuelRailRule:
            return !Facts.HpObdEmulation;
    }
    // Reached only for a value outside the enumeration; such a reading may be switched off.
    return true;
}

// Checks are tried in order and the first match sets the hint. An unsupported reading is partly
// checked, and only a supported reading whose rule allows it is enabled. For example, a supported
// speed reading with SpeedUsed true, while connected and not in slave-listen mode, is disabled
// with the "required" hint.
TObdAllowBoxState TPageObdLiveData::AllowBoxState(TObdReadingNeed Need, bool Supported, bool Allowed,
                                                  const TObdAllowFacts& Facts) {
    TObdAllowBoxState box;
    box.State = !Supported ? Qt::PartiallyChecked : Allowed ? Qt::Checked : Qt::Unchecked;
    if (!Facts.ApplicationMode) {
        box.DisabledHint = ::Translate("Device disconnected");
    } else if (!Facts.ObdConnected) {
        box.DisabledHint = ::Translate("OBD disconnected");
    } else if (Supported && Facts.SlaveListenMode) {
        box.DisabledHint = Common ? Common->UnavailableInObdSlaveListenModeString() : QString();
    } else if (Supported && MayBeSwitchedOff(Need, Facts)) {
        box.Enabled = true;
    } else if (Supported) {
        box.DisabledHint = ::Translate("This OBD parameter is required for some of the Gas ECU mechanisms");
    } else {
        box.DisabledHint = ::Translate("This OBD parameter is not available in this car");
    }
    return box;
}

// Without a manager the facts keep their default values. Otherwise one section lock covers every
// module read until the function returns.
TObdAllowFacts TPageObdLiveData::GatherAllowFacts() {
    TObdAllowFacts facts;
    if (!OrvexManager) {
        return facts;
    }
    facts.ApplicationMode = OrvexManager->IsApplicationModeActive();
    auto* obd = OrvexManager->FindModule<TModuleOBD>();
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    auto* emul = OrvexManager->FindModule<TModuleEmul>();
    TVariable::TSectionLock lock;
    if (obd) {
        TUIStateOBD* ui = obd->UIState();
        facts.ObdConnected = ui->OBDSystemConnected(true);
        facts.SlaveListenMode = ui->FOBDConfig_1_EE_isSlaveListenMode->Enabled();
        facts.OsaAdaptation = ui->FOBDConfig_1_EE_isAdaptationEnabled->Enabled();
        // SpeedUsed starts from the OBD flag and is then only widened by the Tarvo checks below.
        facts.SpeedUsed = ui->FOBDEngineHybrid->Enabled();
    }
    if (tarvo) {
        TUIStateTarvo* t = tarvo->UIState();
        // Applies the given member test to each map correction, skipping null entries. It is true
        // if any map passes.
        const auto anyMap = [t](bool (TMapCorrs::*Uses)() const) {
            return std::any_of(t->FMapCorrs.begin(), t->FMapCorrs.end(),
                               [Uses](TMapCorrs* Map) { return Map && (Map->*Uses)(); });
        };
        facts.SpeedUsed = facts.SpeedUsed || tarvo->IsUniverCorr1UsingSpeed() ||
                          tarvo->IsUniverCorr2UsingSpeed() || anyMap(&TMapCorrs::IsCorrActiveAndUsingSpeed);
        // Load counts as used when the calculated pcol type is the OBD-load kind, or when either
        // universal correction or any map uses OBD load.
        facts.LoadUsed = t->FConfigCalcedPcolType->IntValue() == CALCED_PCOL_MAP_MULT_LOAD_OBD ||
                         tarvo->IsUniverCorr1UsingObdLoad() || tarvo->IsUniverCorr2UsingObdLoad() ||
                         anyMap(&TMapCorrs::IsCorrActiveAndUsingObdLoad);
        facts.CoolantUsed = t->FOptionTengCorrActive->Enabled() || tarvo->IsUniverCorr1UsingTeng() ||
                            tarvo->IsUniverCorr2UsingTeng() || tarvo->IsAutoRetColdEngActive() ||
                            anyMap(&TMapCorrs::IsCorrActiveAndUsingTeng);
    }
    if (emul) {
        // The Emul module can only add to CoolantUsed. The HP emulation fact comes from it alone.
        facts.CoolantUsed = facts.CoolantUsed || emul->UIState()->IsEzpRefActive();
        facts.HpObdEmulation = emul->UIState()->IsHpObdActive();
    }
    return facts;
}

// The page is built at its design size, aligned to its parent, and only then bound, because
// BindControls relies on FRows filled by CreateControls.
TPageObdLiveData::TPageObdLiveData(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageObdLiveData"));
    setWindowTitle(QStringLiteral("PageObdLiveData"));
    FPnlPage->setObjectName(QStringLiteral("PnlPage"));
    FPnlPage->setGeometry(0, 0, 796, 402);
    FPnlPage->setAutoFillBackground(true);
    CreateControls();
    SetAlign(FPnlPage, alClient);
    BindControls();
}

// The controller's pointer is cleared only if it still points at this page's map. A map registered
// by another page is left in place.
TPageObdLiveData::~TPageObdLiveData() {
    // The controller's reference goes first, then the bindings the dictionary points at.
    if (OrvexController && OrvexController->FAllowsBindings == &FAllowsBindings) {
        OrvexController->FAllowsBindings = nullptr;
    }
    FAllowsBindings.clear();
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

// Looks the module up on each call. It yields null when there is no manager or no OBD module.
TModuleOBD* TPageObdLiveData::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

// Builds all cells, and afterwards links each Rows() entry to its cells. Every suffix in the table
// must have a cell here, or cells.at throws.
void TPageObdLiveData::CreateControls() {
    QWidget* page = FPnlPage;
    const auto box = [](QWidget* Parent, const QString& Name, int Left, int Top) {
        auto* check = new QCheckBox(Parent);
        check->setObjectName(Name);
        check->setGeometry(Left, Top, 20, 20);
        check->setToolTip(QStringLiteral("Read from OBD"));
        return check;
    };
    const auto group = [page](const char* Name, const char* Caption, int Left, int Top, int Width,
                              int Height) {
        auto* g = new TAdvGroupBox(page);
        g->setTitle(QString::fromLatin1(Caption));
        g->setObjectName(QLatin1String(Name));
        g->setGeometry(Left, Top, Width, Height);
        return g;
    };
    // A cell: display panel and its box to the right.
    std::map<QString, std::pair<QWidget*, QCheckBox*>> cells;
    const auto cell = [&](QWidget* Parent, const char* Suffix, int Left, int Top, int Width, bool WithBox) {
        const QString suffix = QString::fromLatin1(Suffix);
        // The display leaves 24 pixels for the box. For example, Width 124 at Left 8 gives a
        // 100-pixel display and a box at x = 110.
        TDigitalDisplay* display = CreateDisplay(Parent, suffix, Left, Top, Width - 24, 30, FDisplays);
        QCheckBox* check =
            WithBox ? box(Parent, QStringLiteral("ChBOBD") + suffix, Left + Width - 22, Top + 5) : nullptr;
        cells[suffix] = {display, check};
    };

    QGroupBox* corrects = group("GrBOBDCorrects", " Corrections ", 8, 4, 262, 160);
    Label(corrects, "LblOBDBank1", QStringLiteral("Bank 1"), 10, 18, 110, 16);
    Label(corrects, "LblOBDBank2", QStringLiteral("Bank 2"), 134, 18, 110, 16);
    Label(corrects, "LblOBDStFt", QStringLiteral("Short Term Fuel Trim (STFT) [%]"), 10, 38, 240, 16);
    cell(corrects, "StFtB1", 8, 56, 124, true);
    cell(corrects, "StFtB2", 132, 56, 124, true);
    Label(corrects, "LblOBDLtFt", QStringLiteral("Long Term Fuel Trim (LTFT) [%]"), 10, 96, 240, 16);
    cell(corrects, "LtFtB1", 8, 114, 124, true);
    cell(corrects, "LtFtB2", 132, 114, 124, true);

    QGroupBox* status = group("GrBOBDFuelSystemStatus", " Fuel System Status ", 8, 170, 262, 96);
    // The two fuel-status cells are labels without a box of their own. Bank 1 then gets the
    // group's single box, which serves both banks.
    for (int bank = 1; bank <= 2; ++bank) {
        const QByteArray b = QByteArray::number(bank);
        auto* panel = new QFrame(status);
        panel->setObjectName(QLatin1String("PnlOBDFuelSystemStatusB" + b));
        panel->setGeometry(8, 22 + (bank - 1) * 34, 220, 28);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        QLabel* label =
            Label(panel, QByteArray("LblOBDFuelSystemStatusB" + b).constData(), KNoValue, 4, 4, 212, 20);
        label->setAlignment(Qt::AlignCenter);
        cells[QStringLiteral("FuelSystemStatusB") + QString::number(bank)] = {label, nullptr};
    }
    cells[QStringLiteral("FuelSystemStatusB1")].second =
        box(status, QStringLiteral("ChBOBDFuelSysStat"), 234, 42);

    QGroupBox* live = group("GrBOBDVar", " Live Data ", 276, 4, 256, 394);
    const TReadingPlace places[] = {
        {"RPM", "Rpm", "[r/min]"},
        {"Speed", "Speed", "[km/h]"},
        {"Load", "Load", "[%]"},
        {"CoolantTemp", "Coolant Temperature", "[C.deg]"},
        {"TimingAdvance", "Timing Advance", "[deg]"},
        {"IntakeAirTemp", "Intake Air Temperature (IAT)", "[C.deg]"},
        {"MAF", "Mass Air Flow (MAF)", "[g/sec]"},
        {"AbslThrottlePos", "Throttle Position Sensor (TPS)", "[%]"},
        {"MAP", "Intake Manifold Pressure (MAP)", "[bar]"},
    };
    // Each reading takes 37 pixels: the nine rows start at 18, 55, ... 314, which leaves the extra
    // selector at top 351.
    int top = 18;
    for (const TReadingPlace& p : places) {
        QLabel* caption = Label(
            live, QByteArray("LblOBD").append(p.Suffix).constData(),
            QString::fromLatin1(p.Caption) + QLatin1Char(' ') + QString::fromLatin1(p.Unit), 8, top, 142, 34);
        caption->setWordWrap(true);
        // The longest captions take three lines beside their read-out.
        TResizeHelper::SetFontHeight(
            caption, -int(std::lround(std::abs(TResizeHelper::FontHeightOf(caption)) * 0.85)));
        cell(live, p.Suffix, 150, top + 2, 102, true);
        top += 37;
    }
    auto* extra = new TAdvGlowButton(live);
    extra->setObjectName(QStringLiteral("GwBOBDExtraLiveData"));
    extra->SetCaption(QStringLiteral("Select"));
    extra->setGeometry(8, top, 140, 34);
    extra->SetLayout(TAdvGlowButton::blGlyphTop);
    extra->SetWordWrap(true);
    // The pages follow the extraPages order, which matches the selector's menu names, so the
    // selected index also picks the notebook page.
    auto* extraBook = new TRWNotebook(live);
    extraBook->setObjectName(QStringLiteral("NtBkOBDExtraLiveData"));
    extraBook->setGeometry(150, top, 104, 34);
    const std::pair<const char*, const char*> extraPages[] = {{"FuelRailPressureDiesel", "[bar]"},
                                                              {"FuelPressure", "[bar]"},
                                                              {"Ethanol", "[%]"},
                                                              {"FuelLevelInput", "[%]"}};
    for (const auto& [suffix, unit] : extraPages) {
        TRWPage* bookPage = extraBook->AppendPage(QString::fromLatin1(suffix));
        cell(bookPage, suffix, 0, 2, 102, true);
        bookPage->setToolTip(QString::fromLatin1(unit));
    }
    extraBook->SetPageIndex(0);

    QGroupBox* lambda = group("GrBOBDLambda", " Oxygen sensors ", 538, 4, 252, 394);
    Label(lambda, "LblOBDLambdaBank1", QStringLiteral("Bank 1"), 10, 18, 110, 16);
    Label(lambda, "LblOBDLambdaBank2", QStringLiteral("Bank 2"), 130, 18, 110, 16);
    Label(lambda, "LblOBDLambda1", QStringLiteral("Lambda 1 [V]"), 10, 38, 230, 16);
    cell(lambda, "Lambda1B1", 6, 56, 120, true);
    cell(lambda, "Lambda1B2", 126, 56, 120, true);
    Label(lambda, "LblOBDLambda2", QStringLiteral("Lambda 2 [V]"), 10, 96, 230, 16);
    cell(lambda, "Lambda2B1", 6, 114, 120, true);
    cell(lambda, "Lambda2B2", 126, 114, 120, true);
    auto* current = new QRadioButton(QStringLiteral("Current"), lambda);
    current->setObjectName(QStringLiteral("AORbUegoCurrent"));
    current->setGeometry(10, 156, 110, 20);
    auto* voltage = new QRadioButton(QStringLiteral("Voltage"), lambda);
    voltage->setObjectName(QStringLiteral("AORbUegoVoltage"));
    voltage->setGeometry(126, 156, 110, 20);
    auto* uegoBook = new TRWNotebook(lambda);
    uegoBook->setObjectName(QStringLiteral("NtBkOBDUego"));
    uegoBook->setGeometry(2, 180, 248, 120);
    // Page 0 is current and page 1 is voltage. This matches the type binding, where the value 1
    // checks "Voltage" and selects page 1.
    const struct {
        const char* Caption;
        const char* Kind;
        const char* Unit;
    } uegoPages[] = {{"Current", "Curr", "[mA]"}, {"Voltage", "Volt", "[V]"}};
    for (const auto& u : uegoPages) {
        TRWPage* bookPage = uegoBook->AppendPage(QString::fromLatin1(u.Caption));
        const QString kind = QString::fromLatin1(u.Kind);
        Label(
            bookPage, QByteArray("LblOBDUego").append(u.Kind).constData(),
            QStringLiteral("UEGO ") + ::Translate(u.Caption) + QLatin1Char(' ') + QString::fromLatin1(u.Unit),
            8, 2, 230, 16);
        // Suffixes such as "UegoCurr1" and "UegoVolt5" must match the table entries exactly.
        cell(bookPage, QByteArray("Uego").append(u.Kind).append("1").constData(), 4, 20, 120, true);
        cell(bookPage, QByteArray("Uego").append(u.Kind).append("5").constData(), 124, 20, 120, true);
        Label(bookPage, QByteArray("LblOBDUego").append(u.Kind).append("Ratio").constData(),
              QStringLiteral("[λ]"), 8, 58, 230, 16);
        // The ratio cells have no box: they are the second displays of the UEGO rows and share
        // those rows' boxes.
        cell(bookPage, QByteArray("Uego").append(u.Kind).append("1Ratio").constData(), 4, 76, 120, false);
        cell(bookPage, QByteArray("Uego").append(u.Kind).append("5Ratio").constData(), 124, 76, 120, false);
    }
    uegoBook->SetPageIndex(0);

    CreateStatusPanel(page, 200, 140, 396, 120);

    for (const TObdReadingRow& row : Rows()) {
        TRowControls controls;
        controls.Row = &row;
        const auto& first = cells.at(QString::fromLatin1(row.Suffix));
        controls.Display = first.first;
        controls.Box = first.second;
        if (row.SecondSuffix) {
            controls.SecondDisplay = cells.at(QString::fromLatin1(row.SecondSuffix)).first;
        }
        FRows.push_back(controls);
    }
}

// Returns without binding anything if a dependency is missing. Throws if a table name has no UI
// variable, since the page cannot work without it.
void TPageObdLiveData::BindControls() {
    TModuleOBD* obd = Module();
    if (!Binder || !BindingUtils || !obd || !OrvexLogic) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    for (TRowControls& row : FRows) {
        row.Variable = OrvexLogic->ModuleUIVariable(KModule, QString::fromLatin1(row.Row->Variable));
        row.Second = row.Row->SecondVariable
                         ? OrvexLogic->ModuleUIVariable(KModule, QString::fromLatin1(row.Row->SecondVariable))
                         : nullptr;
        // The allow flag is picked by the row's PID number.
        row.AllowFlag = ui->FOBDAllowVariable[static_cast<std::size_t>(row.Row->Pid)];
        if (!row.Variable || (row.Row->SecondVariable && !row.Second)) {
            throw EProgrammingError(QStringLiteral("PageObdLiveData: no variable %s"),
                                    {QString::fromLatin1(row.Row->Variable)});
        }
    }
    const TVariableChangeEvent update = [this](const TVariableChange& Change) { ReadingUpdate(Change); };
    const TVariableChangeEvent click = [this](const TVariableChange& Change) { ChBOBDAllowsClick(Change); };
    // 1., 2. the displays and the hints of their panels
    for (const TRowControls& row : FRows) {
        // The fuel row has label displays and its own colour bindings, so it is bound separately
        // below.
        const bool isFuel = row.Row->Pid == 0x03;
        for (const auto& [variable, display] :
             {std::pair{row.Variable, row.Display}, std::pair{row.Second, row.SecondDisplay}}) {
            if (!variable || isFuel) {
                continue;
            }
            Binder->BindReadOnly(variable, display, update, KCategory);
            // The hint goes on the display's frame, not on the display, which the resize helper
            // skips.
            Binder->Bind(variable, display->parentWidget(), QStringLiteral("Hint"), {boReadOnly, boVarHint},
                         QString(), KCategory);
        }
    }
    // 3., 4. the fuel-system status
    for (const TRowControls& row : FRows) {
        if (row.Row->Pid != 0x03) {
            continue;
        }
        Binder->BindReadOnly(row.Variable, row.Display, update, KCategory);
        Binder->BindReadOnly(row.Second, row.SecondDisplay, update, KCategory);
        const TVariableChangeEvent color = [this](const TVariableChange& Change) {
            FuelStatusColorChanged(Change);
        };
        // Each bank's status frame follows its own colour variable through FuelStatusColorChanged.
        Binder->BindReadOnly(ui->FLocalOBDFuelSystemStatusB1Color, row.Display->parentWidget(), color,
                             KCategory);
        Binder->BindReadOnly(ui->FLocalOBDFuelSystemStatusB2Color, row.SecondDisplay->parentWidget(), color,
                             KCategory);
        // The fuel box is bound here and is not entered in FAllowsBindings.
        Binder->BindReadWrite(row.AllowFlag, row.Box, update, click, QStringLiteral("OnClick"), KCategory);
    }
    // 5. the connection status and the two selectors
    BindingUtils->BindObdConnectionStatusPanelControls(
        FPnlPage->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));
    QStringList extraNames;
    for (const char* name :
         {"Fuel rail pressure (high)", "Fuel pressure (low)", "Ethanol fuel percentage", "Fuel level"}) {
        extraNames << QString::fromLatin1(name);
    }
    // Bind returns the binding, whose menu is given the names in index order 0..3.
    Binder
        ->Bind(ui->FOBDExtraLiveDataType,
               FPnlPage->findChild<TAdvGlowButton*>(QStringLiteral("GwBOBDExtraLiveData")),
               QStringLiteral("Caption"), {boReadWrite, boIndexMenu}, QString(), KCategory)
        ->SetMenuStringArray(extraNames);
    Binder->Bind(ui->FOBDExtraLiveDataType,
                 FPnlPage->findChild<TRWNotebook*>(QStringLiteral("NtBkOBDExtraLiveData")),
                 QStringLiteral("PageIndex"), {boReadOnly, boIntValue}, QString(), KCategory);
    // Inverted: a type value of 0 checks "Current", and 1 checks "Voltage" through the next
    // binding.
    Binder->Bind(ui->FOBDUegoType, FPnlPage->findChild<QRadioButton*>(QStringLiteral("AORbUegoCurrent")),
                 QStringLiteral("Checked"), {boReadWrite, boBoolInverted}, QStringLiteral("OnClick"),
                 KCategory);
    Binder->Bind(ui->FOBDUegoType, FPnlPage->findChild<QRadioButton*>(QStringLiteral("AORbUegoVoltage")),
                 QStringLiteral("Checked"), {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    Binder->Bind(ui->FOBDUegoType, FPnlPage->findChild<TRWNotebook*>(QStringLiteral("NtBkOBDUego")),
                 QStringLiteral("PageIndex"), {boReadWrite, boIntValue}, QStringLiteral("OnClick"),
                 KCategory);
    // 6. every other box, entered under its reading (both UEGO variables)
    for (const TRowControls& row : FRows) {
        if (row.Row->Pid == 0x03) {
            continue;
        }
        TBinding* binding = Binder->BindReadWrite(row.AllowFlag, row.Box, update, click,
                                                  QStringLiteral("OnClick"), KCategory);
        // A UEGO row enters its ratio variable under the same binding, so either variable finds
        // the box.
        FAllowsBindings[row.Variable] = binding;
        if (row.Second) {
            FAllowsBindings[row.Second] = binding;
        }
    }
    // What the rules read besides the readings: the connection and the settings they name.
    const TVariableChangeEvent refreshAll = [this](const TVariableChange&) { RefreshAllRows(); };
    // The rules also depend on the link state and the two configuration bytes, so any change of
    // these recomputes every row.
    for (TVariable* trigger :
         {static_cast<TVariable*>(ui->FOBDactionMain), static_cast<TVariable*>(ui->FOBDConfig_1_EE),
          static_cast<TVariable*>(ui->FOBDConfig_2_EE)}) {
        Binder->BindReadOnly(trigger, FPnlPage, refreshAll, KCategory);
    }
    // 7.
    if (OrvexController) {
        // Registered last, after the map is complete; the destructor withdraws it first.
        OrvexController->FAllowsBindings = &FAllowsBindings;
    }
    // Fits all display shapes once now that the page is bound.
    UpdateControlSize(nullptr);
}

// Finds the first row the variable belongs to. A change of the allow flag redraws both displays; a
// reading redraws only its own display.
void TPageObdLiveData::ReadingUpdate(const TVariableChange& Change) {
    TVariable* variable = Change.Variable;
    const TRowControls* match = nullptr;
    bool first = false;
    bool second = false;
    for (const TRowControls& row : FRows) {
        if (variable == row.AllowFlag) {
            match = &row;
            first = second = true;
        } else if (variable == row.Variable) {
            match = &row;
            first = true;
        } else if (row.Second && variable == row.Second) {
            match = &row;
            second = true;
        }
        if (match) {
            break;
        }
    }
    if (!match) {
        throw EProgrammingError(QStringLiteral("Unhandled ") + (variable ? variable->Name() : QString()));
    }
    // A box of another view is served the same way.
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    // When the change comes from a box of another view through the shared bindings, that box is
    // updated instead of this page's own. The facts are gathered fresh for each change.
    UpdateRow(*match, box ? box : match->Box, first, second, GatherAllowFacts());
}

// Values and flags are read under the section lock, and widgets are changed only after it is
// released.
void TPageObdLiveData::UpdateRow(const TRowControls& Row, QCheckBox* Box, bool First, bool Second,
                                 const TObdAllowFacts& Facts) {
    TModuleOBD* obd = Module();
    bool supported = false;
    bool allowed = false;
    QString firstText;
    QString secondText;
    {
        TVariable::TSectionLock lock;
        supported = obd->UIState()->IsOBDPidActive(static_cast<TOBDPID>(Row.Row->Pid));
        allowed = static_cast<TBoolByteVariable*>(Row.AllowFlag)->Enabled();
        firstText = Row.Variable->Formatted();
        secondText = Row.Second ? Row.Second->Formatted() : QString();
    }
    const TObdAllowBoxState state = AllowBoxState(Row.Row->Need, supported, allowed, Facts);
    TVclCommon::SafeSetState(Box, state.State);
    if (CommonUi) {
        // With CommonUi the box also gets the hint explaining why it is disabled. The fallback
        // only enables or disables it.
        CommonUi->EnableControls(Box, state.Enabled, false, state.DisabledHint);
    } else {
        Box->setEnabled(state.Enabled);
    }
    if (First) {
        ShowText(Row.Display, firstText);
    }
    // Rows without a second display skip this, even when asked for both.
    if (Second && Row.SecondDisplay) {
        ShowText(Row.SecondDisplay, secondText);
    }
}

// One set of facts serves every row, so a full refresh locks the modules only once for the facts.
void TPageObdLiveData::RefreshAllRows() {
    const TObdAllowFacts facts = GatherAllowFacts();
    for (const TRowControls& row : FRows) {
        UpdateRow(row, row.Box, true, true, facts);
    }
}

void TPageObdLiveData::ChBOBDAllowsClick(const TVariableChange& Change) {
    TModuleOBD* obd = Module();
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    auto* flag = dynamic_cast<TBoolByteVariable*>(Change.Variable);
    // A refused click beeps, and ForceBindingEvents redraws the box from the unchanged variable,
    // which undoes the user's click.
    if (!obd || !box || !flag || !OrvexLogic || !OrvexLogic->AuthorizedAction() || !obd->ModuleCompatible()) {
        Common->WarningBeep(QStringLiteral("ChBOBDAllowsClick"), false);
        if (Binder) {
            Binder->ForceBindingEvents(Change);
        }
        return;
    }
    // The controller's timers stay suspended for the rest of the handler, while this object lives.
    TOrvexController::TTimersSuspended suspended(OrvexController, QStringLiteral("ChBOBDAllowsClick"));
    // The flag goes to the controller here, once: not again through the pending writes.
    const auto setFlag = [flag](bool Value) {
        TVariable::TSectionLock lock;
        TVariable* byte = flag->Source();
        // Auto-save is blocked on the flag and on its source byte only while the value is set,
        // then allowed again.
        flag->SetPreventAutoSave(true);
        if (byte) {
            byte->SetPreventAutoSave(true);
        }
        flag->SetEnabled(Value);
        flag->SetPreventAutoSave(false);
        if (byte) {
            byte->SetPreventAutoSave(false);
        }
    };
    // Kept so that a failed write can restore the previous value.
    const bool was = flag->Enabled();
    setFlag(box->isChecked());
    // Shows the new box state and hint at once, before the write.
    ReadingUpdate(Change);
    if (!obd->FReadWriteAllows->Write()) {
        // The controller keeps its setting: so does the screen (the error counts as a session
        // error of the write).
        setFlag(was);
        OrvexLogic->CopySectionsToDevState(TSectionNames{snObdAllows},
                                           TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
        if (Binder) {
            Binder->ForceBindingEvents(Change);
        }
    }
}

void TPageObdLiveData::FuelStatusColorChanged(const TVariableChange& Change) {
    auto* panel = qobject_cast<QWidget*>(Change.Control);
    if (!panel) {
        return;
    }
    // A marker no real colour has: the variable has no colour of its own.
    constexpr TColor KNoColor = clNone;
    // Asks for the variable's colour with clNone as the default, so clNone means it has none.
    const TColor color = Change.Variable->GetColor(KNoColor);
    // The status label is the first label inside the frame. A frame without one only gets its own
    // colour.
    QLabel* label = panel->findChild<QLabel*>();
    if (color == KNoColor) {
        // With no colour the frame becomes transparent and the label goes back to the default
        // palette, without filling its background.
        TBindingUtils::SetControlTransparent(panel, true);
        if (label) {
            label->setPalette(QPalette());
            label->setAutoFillBackground(false);
        }
    } else {
        TBindingUtils::SetControlColor(panel, color);
        if (label) {
            TBindingUtils::SetControlColor(label, color);
        }
    }
}

// The displays are left out of the resize helper's scaling, because UpdateControlSize scales them
// to their shapes.
void TPageObdLiveData::PrepareControls(TResizeHelper* AHelper) {
    if (!AHelper) {
        return;
    }
    for (const auto& [display, shape] : FDisplays) {
        AHelper->AddIgnoredControl(display, false, false);
    }
}

// With nullptr every display is refitted, otherwise only the one whose frame was resized. The
// shape fills the frame first, then the display is scaled to the shape.
void TPageObdLiveData::UpdateControlSize(QWidget* AControl) {
    for (const auto& [display, shape] : FDisplays) {
        QWidget* panel = display->parentWidget();
        if (!AControl || AControl == panel) {
            shape->setGeometry(panel->rect());
            TVclCommon::ScaleDisplayControl(display, shape);
        }
    }
}

// The page colour comes from the shared page parts.
void TPageObdLiveData::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
}
