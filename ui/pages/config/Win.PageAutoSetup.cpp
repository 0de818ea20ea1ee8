/*
 * Runs the auto-setup page. It is a four-tab pager of installation settings and start options that
 * the engines complete through the event engine, plus its own logic for tab navigation, the
 * emulation drop-down menus, the inspection intervals, and starting or continuing the auto-setup
 * dialog. FormCreate, called from the constructor after the base class has laid out and wired the
 * page, finds controls by name, makes the page's actions, wires the buttons, links controller
 * actions and makes the bindings. InitDependencies and CleanDependencies set up and tear down, as
 * a pair, the controller callback, the shortcut target and the tab-message subscriptions. A start
 * runs its checks in order before RunDialog, and the static FDlgAutoSetup allows one dialog at a
 * time.
 */
#include "Win.PageAutoSetup.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvSmoothTabPager.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.CustomUi.h"
#include "App.Styles.h"
#include "ImageList.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Lib.WarningsVcl.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "UpDown.h"
#include "Win.DlgAutoSetup.h"
#include "Win.PageConfigBasic.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>

namespace {

constexpr TColor KGreen = 0x008000;      // clGreen
constexpr TColor KLightBlue = 0xF0CAA6;  // clSkyBlue
const QString KCrLf = QStringLiteral("\r\n");
const QString KCategory = QStringLiteral("PageAutoSetup");

// These names are indexed together with KTabCaptions and TabMessages: index i is tab i of the
// pager, and KDirectTab is the index that UpdateGUIToHardware hides without direct injection.
const char* const KTabNames[] = {"AdvPage1Params1", "AdvPage2Params2", "AdvPage3Direct", "AdvPage4Start"};
const char* const KTabCaptions[] = {"Parameters 1", "Parameters 2", "Direct", "Start"};
constexpr int KDirectTab = 2;

// Each of these helpers looks its module up on every call and gives nullptr when there is no
// manager or no such module, so callers must check the result.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

TModuleDI* Di() {
    return OrvexManager ? OrvexManager->FindModule<TModuleDI>() : nullptr;
}

TModuleEmul* Emul() {
    return OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
}

// The code an emulation menu item stands for: the edition's items carry it as "Tag", the preset
// items as their data as well.
int TagOf(QObject* Item) {
    // A null item, or an item without a Tag property, reads as 0.
    return Item ? Item->property("Tag").toInt() : 0;
}

void Beep(const char* Caller) {
    if (Common) {
        Common->WarningBeep(QString::fromLatin1(Caller), false);
    }
}

// Reads the value under a section lock; a null variable counts as false.
bool Flag(TVariable* Variable) {
    TVariable::TSectionLock lock("PageAutoSetup");
    return Variable && Variable->IntValue() != 0;
}

// The ratios run from 20 to 100 in steps of 1, which is 81 values; menu index 0 is 20 and index 80
// is 100.
std::vector<double> InspectionRatios() {
    std::vector<double> values;
    for (int v = 20; v <= 100; ++v) {
        values.push_back(v);
    }
    return values;
}

std::vector<double> InspectionDistances() {
    // Menu index i stands for entry i of this list when InspectionChosen receives it.
    return {65535, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 15000, 20000, 25000, 30000};
}

}  // namespace

// Shared by every page instance. While it is non-null a dialog is open, and both start and
// continue beep instead of opening another.
TDlgAutoSetup* TPageAutoSetup::FDlgAutoSetup = nullptr;

// The message names in tab order; OnChangeTab opens the tab whose index matches the position of
// the received name.
const QStringList& TPageAutoSetup::TabMessages() {
    static const QStringList messages = {"AUTOSETUP_TAB_PARAMS_1", "AUTOSETUP_TAB_PARAMS_2",
                                         "AUTOSETUP_TAB_DIRECT", "AUTOSETUP_TAB_START"};
    return messages;
}

// Only the three listed type codes give true; every other value, including 0, gives false.
bool TPageAutoSetup::IsAdaptingEngineType(int DIEngineType) {
    // ENGINE_VOLVO_S80_20T_180kW_246KM_2015, ENGINE_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl,
    // ENGINE_SKODA_OCTAVIA_15TSI_110kW_150KM_DADA_2018
    return DIEngineType == 27 || DIEngineType == 47 || DIEngineType == 48;
}

// Predefinable false and LockedByPredefined true: the page keeps the style's window colour but is
// still locked by a predefined settings set, and it does not scroll. By the time FormCreate runs,
// the base constructor has already built and wired the controls it looks up.
TPageAutoSetup::TPageAutoSetup(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {"PageAutoSetup", "PageAutoSetup", &TPageAutoSetup::BuildLayout, false, true}) {
    FormCreate();
}

// These are also undone here, so the controller and the binder keep no reference to a destroyed
// page even when CleanDependencies never ran.
TPageAutoSetup::~TPageAutoSetup() {
    if (OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

// --- layout

void TPageAutoSetup::BuildLayout(QWidget* Parent) {
    using namespace PageLayout;
    auto* pager = new TAdvSmoothTabPager(Parent);
    pager->setObjectName(QStringLiteral("AdvSmPgAutoSetup"));
    // As wide as the split page's top view leaves it beside the scroll bar its 396 px need there.
    pager->setGeometry(2, 2, 780, 396);
    // Every tab gets its own Previous and Next buttons, named with the 1-based tab number;
    // FormCreate drives all of them through the same two actions.
    std::vector<QWidget*> tabs;
    for (int i = 0; i < 4; ++i) {
        QWidget* tab = pager->AddPage(QLatin1String(KTabCaptions[i]));
        tab->setObjectName(QLatin1String(KTabNames[i]));
        tabs.push_back(tab);
        const QByteArray n = QByteArray::number(i + 1);
        Button(tab, ("BtnPrevPage" + n).constData(), QStringLiteral("Previous"), 560, 330, 100, 28);
        Button(tab, ("BtnNextPage" + n).constData(), QStringLiteral("Next"), 670, 330, 100, 28);
    }
    pager->SetActivePageIndex(0);

    // --- Parameters 1: ignition sequence, cylinders, banks, OBD, factory settings, engine options
    QWidget* p1 = tabs[0];
    // Positions are in designed pixels; the two columns start at x 4 and x 394, and each is 384
    // wide.
    QWidget* seq = Group(p1, "GrBDIIgnitionSequence", QStringLiteral("Ignition sequence"), 4, 4, 384, 52);
    Label(seq, "LblIgnitionSequence", QString(), 8, 22, 252);
    Button(seq, "BtnDIDetectIgnitionSeq", QStringLiteral("Detect"), 264, 18, 112);
    QWidget* cyl = Group(p1, "GrBCylinders", QStringLiteral("Number of cylinders"), 4, 60, 384, 84);
    Glow(cyl, "GwBConfCylindersCount", 8, 20, 70);
    Glow(cyl, "AdvGwBCylindersBreaker", 84, 20, 180, 24, QStringLiteral("Cylinders breaker..."));
    Label(cyl, "LblBankInfo", QString(), 8, 54, 260);
    Button(cyl, "BtnConfGasInjectorsBanks", QStringLiteral("Banks..."), 272, 50, 104);
    TAdvGroupBox* obd = Group(p1, "AdvGrBOBD", QString(), 4, 148, 384, 110);
    Plain(obd, "PntOBDCaption", 2, 4, 20, 102);
    Label(obd, "LblOBDProtocol", QStringLiteral("Protocol:"), 28, 10, 70);
    Glow(obd, "AdvGwBOBDProtocol", 100, 8, 180);
    Edit(obd, "EdtOBDStatus", 28, 38, 252, 22, true)->setText(QStringLiteral("OBD Status"));
    Glow(obd, "AdvGwBObdAutoConnect", 284, 8, 94);
    Glow(obd, "AdvGwBOBDDetect", 28, 70, 110, 24, QStringLiteral("Detect"));
    Glow(obd, "AdvGwBOBDConnect", 144, 70, 110, 24, QStringLiteral("Connect"));
    Glow(obd, "AdvGwBOBDDisconnect", 260, 70, 118, 24, QStringLiteral("Disconnect"));
    Button(p1, "BtnWriteFactorySettings", QStringLiteral("Write factory settings before starting Auto-Setup"),
           4, 266, 384, 28);
    QWidget* options =
        Group(p1, "PnlEngineOptions", QStringLiteral("Engine options - RPM wire connection recommended"), 394,
              4, 384, 120);
    Check(options, "ChBConfEngineStartStop", QStringLiteral("Start&&Stop"), 8, 20, 150);
    MultiStatus(options, "PnlStartStopActive", "StIStartStopActive", KGreen, 160, 20);
    Check(options, "ChBConfEngineValvetronic", QStringLiteral("Valvetronic"), 8, 42, 150);
    Check(options, "ChBConfEngineMazda", QStringLiteral("MAZDA"), 8, 64, 150);
    Check(options, "ChBConfEngineHemi", QStringLiteral("HEMI / ECO"), 8, 86, 150);
    Check(options, "ChBConfEngineTurbo", QStringLiteral("TURBO"), 200, 20, 150);
    Check(options, "ChBOptionHybrid", QStringLiteral("HYBRID"), 200, 42, 150);
    MultiStatus(options, "PnlHybridActive", "StIHybridActive", KLightBlue, 352, 42);

    // --- Parameters 2: fuel, gas injectors, RPM signal, inspection, car details
    QWidget* p2 = tabs[1];
    QWidget* inst = Group(p2, "GrBInstallation", QStringLiteral("Installation"), 4, 4, 384, 230);
    Label(inst, "LblConfFuelType", QStringLiteral("Fuel type"), 8, 20, 150);
    Glow(inst, "GwBConfFuelType", 158, 18, 140);
    Label(inst, "LblConfGasInjectors", QStringLiteral("Gas injectors"), 8, 48, 150);
    Glow(inst, "GwBConfGasInjectors", 158, 46, 140);
    SpeedButton(inst, "SpBConfPhotoInj", 302, 46)->setToolTip(QStringLiteral("Injector picture"));
    Label(inst, "LblConfRpmSource", QStringLiteral("RPM wire connection"), 8, 76, 150);
    Glow(inst, "GwBConfRpmSource", 158, 74, 140);
    // The RPM configuration controls come from the basic configuration page's builder, so they
    // carry the same names as that page's controls and get the same engine wiring.
    TPageConfigBasic::BuildRpmConfiguration(inst, 4, 102, false);
    QWidget* inspection = Group(p2, "GrBInspection", QStringLiteral("Inspection"), 394, 4, 384, 84);
    Label(inspection, "LblInspectionRatio", QStringLiteral("Time/distance ratio"), 8, 22, 150);
    Label(inspection, "LblInspectionRatioH", QStringLiteral("1h = "), 160, 22, 36);
    Glow(inspection, "GwBInspectionRatio", 198, 20, 90);
    Label(inspection, "LblInspectionRatioUnit", QStringLiteral("[km]"), 292, 22, 40);
    Label(inspection, "LblNextInspection", QStringLiteral("Next inspection in"), 8, 52, 150);
    Glow(inspection, "GwBNextInspection", 198, 50, 90);
    Label(inspection, "LblNextInspectionUnit", QStringLiteral("[km]"), 292, 52, 40);
    Button(p2, "BtBCarInfo", QStringLiteral("Car and workshop details..."), 394, 96, 384, 28);

    // --- Direct: emulation type, emulations, gas-injector triggering, In/Out breaker
    QWidget* p3 = tabs[2];
    QWidget* type =
        Group(p3, "GrBDIEngineType", QStringLiteral("Petrol injectors emulation type"), 4, 4, 384, 120);
    Label(type, "LblDIEngineType", QString(), 8, 20, 290);
    Glow(type, "AdvGwBEngineType", 304, 18, 72, 24, QStringLiteral("..."));
    Label(type, "LblDIEngineTypeAdditionalInfo", QString(), 8, 44, 368);
    QFrame* std = Panel(type, "PnlDIEngTypeStdEngine", 8, 68, 230, 24);
    Label(std, "LblDIEngTypeStdEngine", QStringLiteral("Standard - universal emulation"), 2, 2, 196);
    MultiStatus(std, "PnlStIDIEngTypeStdEngine", "StIDIEngTypeStdEngine", clLime, 204, 2);
    QFrame* spike = Panel(type, "PnlLimitingSpike", 8, 92, 230, 24);
    Label(spike, "LblLimitingSpike", QStringLiteral("Limiting high voltage spike"), 2, 2, 196);
    MultiStatus(spike, "PnlStILimitingSpike", "StILimitingSpike", clLime, 204, 2);
    TAdvGroupBox* emulations = Group(p3, "AdvGrBEmulations", QStringLiteral("Emulations"), 4, 128, 384, 84);
    // A type with its preset's name takes two lines beside the button.
    Label(emulations, "LblEmulation1Type", QString(), 8, 20, 260, 28)->setWordWrap(true);
    // The two emulation buttons open drop-down menus, which FormCreate attaches and fills again on
    // every opening.
    Glow(emulations, "AdvGwBInOutEmulation1", 272, 20, 104, 24, QStringLiteral("Emulation 1"))
        ->SetDropDownButton(true);
    Label(emulations, "LblEmulation2Type", QString(), 8, 50, 260, 28)->setWordWrap(true);
    Glow(emulations, "AdvGwBInOutEmulation2", 272, 50, 104, 24, QStringLiteral("Emulation 2"))
        ->SetDropDownButton(true);
    QWidget* gas = Group(p3, "GrBDIGasTab", QStringLiteral("Gas injectors triggering"), 394, 4, 384, 80);
    Label(gas, "LblDIStrategy", QString(), 8, 20, 250);
    Glow(gas, "AdvGwBPredefinedGasTab", 254, 18, 122, 24, QStringLiteral("Predefined"));
    Label(gas, "LblDIGasTab", QString(), 8, 48, 368);
    Glow(p3, "AdvGwBInOutBreaker", 394, 90, 384, 28, QStringLiteral("In/Out breaker..."));

    // --- Start: the procedures, the calibration options, the start
    QWidget* p4 = tabs[3];
    QWidget* setup = Group(p4, "GrBAutoSetup", QString(), 4, 4, 384, 50);
    Check(setup, "ChBAutoConfig", QStringLiteral("Auto-Config"), 8, 16, 300)->setChecked(true);
    QWidget* cal = Group(p4, "GrBAutoCalibration", QString(), 4, 58, 384, 110);
    Check(cal, "ChBAutoCalibration", QStringLiteral("Auto-Calibration"), 8, 16, 300)->setChecked(true);
    QWidget* calOptions = Plain(cal, "PnlAutoCalOptions", 4, 40, 376, 66);
    Label(calOptions, "LblAutoCalOffset", QStringLiteral("Offset"), 4, 4, 60);
    Edit(calOptions, "EdtAutoCalOffset", 66, 2, 60, 22, true);
    UpDown(calOptions, "UpDAutoCalOffset", 126, 2);
    Label(calOptions, "LblAutoCalOffsetUnit", QStringLiteral("[ms]"), 148, 4, 40);
    Check(calOptions, "ChBAutoCalAllCylinders", QStringLiteral("Switch all cylinders at the same time"), 4,
          34, 360);
    Glow(p4, "BtBAutoStart", 394, 4, 384, 64, QStringLiteral("Start Auto-Setup"))
        ->setToolTip(
            QStringLiteral("Auto-Setup - fully automatic configuration and calibration of gas controller"));
    Glow(p4, "BtBAutoMap", 394, 74, 384, 48, QStringLiteral("Show map [F10]"));
    SpeedButton(p4, "SpBAdvInfo", 394, 128, 210, 24)->setText(QStringLiteral("Additional info..."));
}

// --- creation

QAction* TPageAutoSetup::ControllerActionByName(const char* Name) {
    return ControllerAction(Name);
}

// Looks up the controls that BuildLayout made by their names, so the two functions must use the
// same names for these lookups to succeed.
void TPageAutoSetup::FormCreate() {
    QWidget* page = PnlPage();
    AdvSmPgAutoSetup = page->findChild<TAdvSmoothTabPager*>(QStringLiteral("AdvSmPgAutoSetup"));
    ChBAutoConfig = page->findChild<QCheckBox*>(QStringLiteral("ChBAutoConfig"));
    ChBAutoCalibration = page->findChild<QCheckBox*>(QStringLiteral("ChBAutoCalibration"));
    ChBAutoCalAllCylinders = page->findChild<QCheckBox*>(QStringLiteral("ChBAutoCalAllCylinders"));
    PnlAutoCalOptions = page->findChild<QWidget*>(QStringLiteral("PnlAutoCalOptions"));
    EdtAutoCalOffset = page->findChild<QLineEdit*>(QStringLiteral("EdtAutoCalOffset"));
    UpDAutoCalOffset = page->findChild<TUpDown*>(QStringLiteral("UpDAutoCalOffset"));

    // Each action is parented to this page and runs its Run function when triggered.
    const auto action = [this](const char* Name, const QString& Caption, const std::function<void()>& Run) {
        auto* a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        connect(a, &QAction::triggered, this, Run);
        return a;
    };
    ActAutoStart =
        action("ActAutoStart", QStringLiteral("Start Auto-Setup"), [this] { ActAutoStartExecute(); });
    ActAutoContinue = action("ActAutoContinue", QStringLiteral("Continue Auto-Setup"),
                             [this] { ActAutoContinueExecute(); });
    ActPrevPage = action("ActPrevPage", QStringLiteral("Previous"), [this] { ActPrevPageExecute(); });
    ActNextPage = action("ActNextPage", QStringLiteral("Next"), [this] { ActNextPageExecute(); });

    // Each tab's buttons trigger the shared actions and follow their enabled state. Only the first
    // tab's Previous button is hidden and left unconnected.
    for (int i = 1; i <= 4; ++i) {
        const QString n = QString::number(i);
        auto* prev = page->findChild<QAbstractButton*>(QStringLiteral("BtnPrevPage") + n);
        auto* next = page->findChild<QAbstractButton*>(QStringLiteral("BtnNextPage") + n);
        if (i == 1) {
            // The first tab has nothing before it.
            prev->hide();
        } else {
            connect(prev, &QAbstractButton::clicked, ActPrevPage, &QAction::trigger);
            connect(ActPrevPage, &QAction::enabledChanged, prev, &QWidget::setEnabled);
        }
        connect(next, &QAbstractButton::clicked, ActNextPage, &QAction::trigger);
        connect(ActNextPage, &QAction::enabledChanged, next, &QWidget::setEnabled);
    }
    // Any change of tab, whether by click, shortcut or code, updates which direction buttons are
    // enabled.
    AdvSmPgAutoSetup->OnChange = [this](TAdvSmoothTabPager*) { UpdatePrevNext(); };
    connect(ChBAutoConfig, &QCheckBox::clicked, this, [this] { EnableStartButton(); });
    connect(ChBAutoCalibration, &QCheckBox::clicked, this, [this] { ChBAutoCalibrationClick(); });
    // The modifiers held at the click are passed along with the button so the step handler can
    // take them into account.
    connect(UpDAutoCalOffset, &TUpDown::Clicked, this,
            [this](TUDBtnType Button) { UpDAutoCalOffsetClick(Button, UpDAutoCalOffset->ClickModifiers()); });
    auto* start = page->findChild<TAdvGlowButton*>(QStringLiteral("BtBAutoStart"));
    start->OnClick = [this](TAdvGlowButton*) { ActAutoStart->trigger(); };
    connect(ActAutoStart, &QAction::enabledChanged, start, &QWidget::setEnabled);
    // The emulation menus are filled each time they open.
    for (int output : {1, 2}) {
        auto* menu = new QMenu(page);
        menu->setObjectName(QStringLiteral("AdvPopMnEmul%1").arg(output));
        (output == 1 ? AdvPopMnEmul1 : AdvPopMnEmul2) = menu;
        // The menu is rebuilt on every aboutToShow, so it always reflects the current emulation
        // type and presets.
        connect(menu, &QMenu::aboutToShow, this, [this, output] { AdvPopMnEmulPopup(output); });
        page->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBInOutEmulation%1").arg(output))
            ->SetDropDownMenu(menu);
    }
    // Paint events of the OBD caption strip come to eventFilter, which draws the caption itself.
    page->findChild<QWidget*>(QStringLiteral("PntOBDCaption"))->installEventFilter(this);
    // The bindings need the actions made above. UpdatePrevNext then sets the direction buttons for
    // the initial tab 0, where only Next can be enabled.
    LinkActions();
    MakeBindings();
    UpdatePrevNext();
}

// Each control runs the controller action of the given name when clicked, looked up at click time
// by LinkAction.
void TPageAutoSetup::LinkActions() {
    QWidget* page = PnlPage();
    const auto button = [page](const char* Name) {
        return page->findChild<QAbstractButton*>(QLatin1String(Name));
    };
    const auto glow = [page](const char* Name) {
        return page->findChild<TAdvGlowButton*>(QLatin1String(Name));
    };
    LinkAction(button("BtnDIDetectIgnitionSeq"), "ActConfigDetectIgnitionSeq");
    LinkAction(glow("AdvGwBCylindersBreaker"), "ActDlgBreaker");
    LinkAction(button("BtnConfGasInjectorsBanks"), "ActDlgConfigBanks");
    LinkAction(glow("AdvGwBOBDProtocol"), "ActOBDProtocol");
    LinkAction(glow("AdvGwBObdAutoConnect"), "ActOBDAutoConnect");
    LinkAction(glow("AdvGwBOBDDetect"), "ActOBDDetect");
    LinkAction(glow("AdvGwBOBDConnect"), "ActOBDConnect");
    LinkAction(glow("AdvGwBOBDDisconnect"), "ActOBDDisconnect");
    LinkAction(button("BtnWriteFactorySettings"), "ActSynchAutoSetupFactorySettings");
    LinkAction(button("BtnDetermineCamshaftDiv"), "ActConfigDetermineCamshaftDivider");
    LinkAction(button("BtnDetermineCamshaftDivFromObd"), "ActConfigDetermineCamshaftDividerObd");
    LinkAction(button("BtBCarInfo"), "ActDlgCarInfo");
    LinkAction(glow("AdvGwBInOutBreaker"), "ActDlgEmulManualMode");
    LinkAction(glow("BtBAutoMap"), "ActSynchAutoSetupMap");
    LinkAction(button("SpBAdvInfo"), "ActShowAutoSetupInfo");
}

// When the binder or the Tarvo module is missing, no binding is made, including the emulation and
// OBD ones further down.
void TPageAutoSetup::MakeBindings() {
    TModuleTarvo* tarvo = Tarvo();
    if (!Binder || !tarvo) {
        return;
    }
    TUIStateTarvo* t = tarvo->UIState();
    QWidget* page = PnlPage();
    const auto glow = [page](const char* Name) {
        return page->findChild<TAdvGlowButton*>(QLatin1String(Name));
    };

    // Inspection: the choice goes through the module, which asks before recalculating.
    const std::vector<double> ratios = InspectionRatios();
    // Choosing from the menu does not write the variable directly: the override hands the chosen
    // menu index to InspectionChosen together with the list it indexes.
    Binder
        ->Bind(t->FInspectionTimeDistRatio, glow("GwBInspectionRatio"), QStringLiteral("Caption"),
               {boReadWrite, boValueMenu}, QString(), KCategory)
        ->SetMenuValueArray(ratios, QStringLiteral("%.0f"), QStringLiteral("%.0f"), QString(), QString(), 1,
                            20)
        ->OverrideCustomHandler([this, t, ratios](const TVariableChange& Change) {
            InspectionChosen(t->FInspectionTimeDistRatio, Change, ratios);
        });
    const std::vector<double> distances = InspectionDistances();
    Binder
        ->Bind(t->FNextInspectionDistance, glow("GwBNextInspection"), QStringLiteral("Caption"),
               {boReadWrite, boDisabledItem, boValueMenu}, QString(), KCategory)
        ->SetMenuValueArray(distances, QStringLiteral("%.0f"), QStringLiteral("%.0f"),
                            QStringLiteral("Disabled"), QString(), 1, 0)
        ->OverrideCustomHandler([this, t, distances](const TVariableChange& Change) {
            InspectionChosen(t->FNextInspectionDistance, Change, distances);
        });
    // A second, read-only binding on the same button shows the variable's hint alongside the
    // caption binding above.
    Binder->Bind(t->FNextInspectionDistance, glow("GwBNextInspection"), QStringLiteral("Hint"),
                 {boReadOnly, boVarHint}, QString(), KCategory);
    Binder->Bind(t->FLocalInjectorOffset, EdtAutoCalOffset, QStringLiteral("Text"), {boReadOnly, boFormatted},
                 QString(), KCategory);
    // The bank label is rebuilt from the module's compact bank strings whenever the bank injector
    // bits change, in the form "B1: …   B2: …".
    auto* banks = page->findChild<QLabel*>(QStringLiteral("LblBankInfo"));
    Binder->BindReadOnly(
        t->FBankInjectorBits, banks,
        [tarvo, banks](const TVariableChange&) {
            banks->setText(
                Format(QStringLiteral("%s: %s   %s: %s"),
                       {QStringLiteral("B1"), tarvo->GetBankInjectorsString(1, bfCompactNumbers),
                        QStringLiteral("B2"), tarvo->GetBankInjectorsString(2, bfCompactNumbers)}));
        },
        KCategory);
    MakeEmulationBindings();
    // The OBD status edit and protocol button go to the binding utilities. The controller handles
    // protocol changes and enables or disables the connection actions.
    if (BindingUtils && OrvexControllerVcl) {
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        BindingUtils->BindObdConnectionControls(
            page->findChild<QWidget*>(QStringLiteral("EdtOBDStatus")), glow("AdvGwBOBDProtocol"),
            [controller](const TVariableChange& Change) { controller->OBDProtocolChanged(Change); },
            [controller](const TVariableChange& Change) { controller->EnableOBDConnectionActions(Change); });
    }
}

// Each label is refreshed from three variables: its output's emulation type and the two flags for
// locally differing preset parameters. A change to any of them resets both the caption text and
// its colour.
void TPageAutoSetup::MakeEmulationBindings() {
    TModuleEmul* emul = Emul();
    if (!emul) {
        return;
    }
    TUIStateEmul* e = emul->UIState();
    QWidget* page = PnlPage();
    auto* label1 = page->findChild<QLabel*>(QStringLiteral("LblEmulation1Type"));
    auto* label2 = page->findChild<QLabel*>(QStringLiteral("LblEmulation2Type"));
    const auto show1 = [emul, label1](const TVariableChange&) {
        label1->setText(emul->FormatEmulation1TypeString(true));
        TBindingUtils::SetEmulationTypeCaptionColor(label1, emul->GetEmulation1CaptionColor());
    };
    const auto show2 = [emul, label2](const TVariableChange&) {
        label2->setText(emul->FormatEmulation2TypeString(true));
        TBindingUtils::SetEmulationTypeCaptionColor(label2, emul->GetEmulation2CaptionColor());
    };
    for (TVariable* variable : std::initializer_list<TVariable*>{
             e->FEmulationTypes[eot1], e->FEmulLocalEcwParamsDiffers, e->FEmulLocalEzpParamsDiffers}) {
        Binder->BindReadOnly(variable, label1, show1, KCategory);
    }
    for (TVariable* variable : std::initializer_list<TVariable*>{
             e->FEmulationTypes[eot2], e->FEmulLocalEppParamsDiffers, e->FEmulLocalEocParamsDiffers}) {
        Binder->BindReadOnly(variable, label2, show2, KCategory);
    }
}

// Rebuilds the drop-down for output 1 or 2. Without the emulation module, the custom parameter or
// the controller, the menu is cleared and left empty.
void TPageAutoSetup::AdvPopMnEmulPopup(int Output) {
    QMenu* menu = Output == 1 ? AdvPopMnEmul1 : AdvPopMnEmul2;
    TModuleEmul* emul = Emul();
    TCustomParamByte* param = nullptr;
    if (Custom) {
        param = Output == 1 ? static_cast<TCustomParamByte*>(Custom->FCustomEmulation1)
                            : static_cast<TCustomParamByte*>(Custom->FCustomEmulation2);
    }
    if (!emul || !param || !OrvexControllerVcl) {
        menu->clear();
        return;
    }
    TOrvexControllerVcl* controller = OrvexControllerVcl;
    // 1. the edition's choices
    CustomUi::UpdatePopup(*param, menu, [controller, Output](QObject* Sender) {
        if (Output == 1) {
            controller->SelectEmulation1(TagOf(Sender));
        } else {
            controller->SelectEmulation2(TagOf(Sender));
        }
    });
    // 2. the caption and a separator on top (tag 0, like every item without a code)
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* caption =
        new QAction(::Translate(Output == 1 ? "Emulation 1" : "Emulation 2") + QStringLiteral(":"), menu);
    caption->setEnabled(false);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(first, caption);
    menu->insertAction(first, separator);
    // 3. the types with presets get theirs as a sub-menu; a preset is chosen after its type.
    const auto presets = [controller, emul, Output](int Type, QMenu* Sub) {
        if (Output == 1 && Type == EMU_Out1_ECW) {
            controller->PrepareEcwPopup(Sub, [controller, emul](QObject* Sender) {
                if (controller->SelectEmulation1(EMU_Out1_ECW)) {
                    emul->SelectEcwType(TagOf(Sender));
                }
            });
        } else if (Output == 1 && Type == EMU_Out1_EZP_ANALOG) {
            controller->PrepareEzpPopup(Sub, [controller](QObject* Sender) {
                if (controller->SelectEmulation1(EMU_Out1_EZP_ANALOG)) {
                    controller->SelectEzpType(TagOf(Sender));
                }
            });
        } else if (Output == 2 && Type == EMU_Out2_EPP) {
            controller->PrepareEppPopup(Sub, [controller, emul](QObject* Sender) {
                if (controller->SelectEmulation2(EMU_Out2_EPP)) {
                    emul->SelectEppType(TagOf(Sender));
                }
            });
        } else if (Output == 2 && Type == EMU_Out2_EOC) {
            controller->PrepareEocPopup(Sub, [controller](QObject* Sender) {
                if (controller->SelectEmulation2(EMU_Out2_EOC)) {
                    controller->SelectEocType(TagOf(Sender));
                }
            });
        } else {
            return false;
        }
        return true;
    };
    // The current type is read once, under the lock, before the loop compares tags against it.
    int current = 0;
    {
        TVariable::TSectionLock lock("PageAutoSetup.EmulPopup");
        current = emul->UIState()->FEmulationTypes[Output == 1 ? eot1 : eot2]->IntValue();
    }
    // actions() returns a copy taken once, so inserting, removing and deleting items inside the
    // loop does not disturb the iteration.
    for (QAction* item : menu->actions()) {
        if (item->menu()) {
            continue;  // the debug-only choices, checked by what they hold
        }
        const int tag = TagOf(item);
        QAction* shown = item;
        // The caption and separators are left as they are; every other item is tried for a preset
        // sub-menu.
        if (!item->isSeparator() && item != caption) {
            auto* sub = new QMenu(item->text(), menu);
            if (presets(tag, sub)) {
                // The sub-menu's action takes the item's place and its tag, so the check below
                // treats it like the item it replaces, which is then deleted.
                shown = sub->menuAction();
                shown->setProperty("Tag", tag);
                menu->insertAction(item, shown);
                menu->removeAction(item);
                delete item;
            } else {
                delete sub;
                // Items without presets stay and are marked as radio items.
                item->setProperty("RadioItem", true);
            }
        }
        // 4. the current type checked; with none (0) that is the caption and the separator.
        shown->setCheckable(true);
        shown->setChecked(tag == current);
    }
}

// Without the image store nothing changes. The map button takes the controller's map action image
// when that action has one, otherwise aiMap, and both large buttons get 14 pt text.
void TPageAutoSetup::UpdateActionButtons() {
    if (!Images) {
        return;
    }
    QWidget* page = PnlPage();
    auto* map = qobject_cast<TAction*>(ControllerAction("ActSynchAutoSetupMap"));
    const struct {
        const char* Button;
        int Image;
    } buttons[] = {{"BtBAutoStart", aiAutoSetup},
                   {"BtBAutoMap", map && map->ImageIndex() >= 0 ? map->ImageIndex() : int(aiMap)}};
    for (const auto& b : buttons) {
        auto* button = page->findChild<TAdvGlowButton*>(QLatin1String(b.Button));
        button->SetPicture(Images->ActionsLarge()->Icon(b.Image));
        QFont font = button->font();
        font.setPointSize(14);
        button->setFont(font);
    }
}

void TPageAutoSetup::PntOBDCaptionPaint(QPainter* Painter) {
    QWidget* box = PnlPage()->findChild<QWidget*>(QStringLiteral("PntOBDCaption"));
    TVclCommon::PntRowsUnitPaint(box, Painter, ::Translate("OBD"));
}

// Draws the OBD caption strip itself and consumes its paint events; all other events go to the
// base filter.
bool TPageAutoSetup::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Paint && Watched->objectName() == QLatin1String("PntOBDCaption")) {
        QPainter painter(static_cast<QWidget*>(Watched));
        PntOBDCaptionPaint(&painter);
        return true;
    }
    return TEngineDrivenPage::eventFilter(Watched, Event);
}

// Change.Tag is the menu index into Values. A negative or too large tag, or a missing module, does
// nothing. Otherwise the entry is rounded and passed as text with its index; for example, ratio
// index 0 sends "20".
void TPageAutoSetup::InspectionChosen(TVariable* Variable, const TVariableChange& Change,
                                      const std::vector<double>& Values) {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo || Change.Tag < 0 || Change.Tag >= int(Values.size())) {
        return;
    }
    const QString value = QString::number(Round(Values[std::size_t(Change.Tag)]));
    tarvo->ModifyNextInspectionVariable(Variable, Change.Tag, value, false);
}

// --- view operations

void TPageAutoSetup::InitDependencies() {
    // The engines get their dependencies first. FSubscribed keeps a repeated call from subscribing
    // the handler twice.
    TEngineDrivenPage::InitDependencies();
    if (OrvexControllerVcl) {
        OrvexControllerVcl->FOnAutoSetupDetected = [this](QObject*) { AutoSetupDetected(); };
        OrvexControllerVcl->RegisterShortCutTarget(this);
    }
    UpdateActionButtons();
    if (MessageQueue && !FSubscribed) {
        FSubscribed = true;
        for (const QString& name : TabMessages()) {
            // Every tab message goes to OnTabMessage, which opens the tab belonging to that name.
            MessageQueue->Subscribe(name, false, TMessageHandler(this, &TPageAutoSetup::OnTabMessage));
        }
    }
}

// Undoes InitDependencies in reverse, ending with the base class.
void TPageAutoSetup::CleanDependencies() {
    if (OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
        OrvexControllerVcl->FOnAutoSetupDetected = nullptr;
    }
    if (MessageQueue && FSubscribed) {
        FSubscribed = false;
        for (const QString& name : TabMessages()) {
            MessageQueue->UnSubscribe(name, TMessageHandler(this, &TPageAutoSetup::OnTabMessage));
        }
    }
    TEngineDrivenPage::CleanDependencies();
}

// The tab pages take the style's window colour; without Styles only the base colouring is applied.
void TPageAutoSetup::UpdateControlColors() {
    TEngineDrivenPage::UpdateControlColors();
    if (!Styles) {
        return;
    }
    for (int i = 0; i < AdvSmPgAutoSetup->PageCount(); ++i) {
        SetPanelColor(AdvSmPgAutoSetup->Tab(i).Page, Styles->CustomWindowColor());
    }
}

// A null AControl means every control: the Start&Stop mark is centred in its panel again and the
// pager is scaled to the page.
void TPageAutoSetup::UpdateControlSize(QWidget* AControl) {
    TEngineDrivenPage::UpdateControlSize(AControl);
    QWidget* mark = PnlPage()->findChild<QWidget*>(QStringLiteral("StIStartStopActive"));
    if (mark && (!AControl || AControl == mark->parentWidget())) {
        TCommonUi::CenterControlInParent(mark, true);
    }
    if (!AControl || AControl == AdvSmPgAutoSetup) {
        TVclCommon::ScaleSmoothTabPager(AdvSmPgAutoSetup, PnlPage());
    }
}

// With the direct-injection flag, the all-cylinders option is enabled through the DI module's
// version check and the Direct tab is shown. Without it, the option is simply enabled and the tab
// is hidden. The pager then returns to the first tab, and the buttons and Ctrl hints are
// recomputed for the visible tabs.
void TPageAutoSetup::UpdateGUIToHardware() {
    TEngineDrivenPage::UpdateGUIToHardware();
    // Without the controller every flag is off, so the Direct tab and the OBD group are hidden.
    const TUIFlags flags = OrvexControllerVcl ? OrvexControllerVcl->UIFlags() : TUIFlags{};
    if (flags[uiDirect]) {
        if (TModuleDI* di = Di(); di && BindingUtils) {
            TBindingUtils::EnableControlsForVer(ChBAutoCalAllCylinders, di, 4);
        }
    } else if (CommonUi) {
        CommonUi->EnableControls(ChBAutoCalAllCylinders, true, false, QString());
    }
    AdvSmPgAutoSetup->Tab(KDirectTab).TabVisible = flags[uiDirect];
    // Called after the visibility change so the pager takes in the new set of visible tabs.
    AdvSmPgAutoSetup->TabsChanged();
    if (auto* obd = PnlPage()->findChild<QWidget*>(QStringLiteral("AdvGrBOBD"))) {
        obd->setVisible(flags[uiOBD]);
    }
    AdvSmPgAutoSetup->SetActivePageIndex(0);
    UpdatePrevNext();
    UpdateTabHints();
}

// --- tabs

int TPageAutoSetup::VisibleTabNumber(int Index) const {
    int number = 0;
    for (int i = 0; i <= Index; ++i) {
        if (AdvSmPgAutoSetup->Tab(i).TabVisible) {
            ++number;
        }
    }
    return number;
}

// Each hint names the Ctrl shortcut by visible position, for example "Start (Ctrl+3)" when Direct
// is hidden; hidden tabs get an empty hint.
void TPageAutoSetup::UpdateTabHints() {
    for (int i = 0; i < AdvSmPgAutoSetup->PageCount(); ++i) {
        TAdvSmoothTabPager::TTab& tab = AdvSmPgAutoSetup->Tab(i);
        tab.Hint = tab.TabVisible ? Format(QStringLiteral("%s (Ctrl+%d)"), {tab.Caption, VisibleTabNumber(i)})
                                  : QString();
    }
}

// Previous is enabled when any visible tab lies before the active one, and Next when any lies
// after it.
void TPageAutoSetup::UpdatePrevNext() {
    const int active = AdvSmPgAutoSetup->ActivePageIndex();
    bool before = false;
    bool after = false;
    for (int i = 0; i < AdvSmPgAutoSetup->PageCount(); ++i) {
        if (AdvSmPgAutoSetup->Tab(i).TabVisible) {
            before = before || i < active;
            after = after || i > active;
        }
    }
    ActPrevPage->setEnabled(before);
    ActNextPage->setEnabled(after);
}

// Moves by Step (-1 or +1) past hidden tabs to the next visible one, and beeps when there is none
// in that direction. Example: on Parameters 2 with Direct hidden, +1 skips index 2 and opens
// Start.
void TPageAutoSetup::ChangePage(int Step) {
    for (int i = AdvSmPgAutoSetup->ActivePageIndex() + Step; i >= 0 && i < AdvSmPgAutoSetup->PageCount();
         i += Step) {
        if (AdvSmPgAutoSetup->Tab(i).TabVisible) {
            AdvSmPgAutoSetup->SetActivePageIndex(i);
            UpdatePrevNext();
            return;
        }
    }
    Beep("ChangePage");
}

void TPageAutoSetup::OnTabMessage(const TMessageParams& Params) {
    OnChangeTab(Params.MessageName());
}

// A name outside TabMessages is a programming error and throws. A hidden tab gets a beep and the
// active tab stays.
void TPageAutoSetup::OnChangeTab(const QString& Message) {
    const int index = int(TabMessages().indexOf(Message));
    if (index < 0) {
        throw EProgrammingError(QStringLiteral("TPageAutoSetup.OnChangeTab - unhandled message: [%s]"),
                                {Message});
    }
    if (!AdvSmPgAutoSetup->Tab(index).TabVisible) {
        Beep("OnChangeTab");
        return;
    }
    AdvSmPgAutoSetup->SetActivePageIndex(index);
    UpdatePrevNext();
}

// Ctrl plus a digit opens the nth visible tab, matching the hints, but only while the page is
// active and with Ctrl alone. Unhandled keys return false so other targets can take them; for
// example, Ctrl+4 with Direct hidden finds no fourth visible tab.
bool TPageAutoSetup::OnAppShortCut(QKeyEvent* Event) {
    if (!IsActive()) {
        return false;
    }
    if (Event->modifiers() != Qt::ControlModifier) {
        return false;
    }
    const int n = Event->key() - Qt::Key_0;
    if (n < 1 || n > AdvSmPgAutoSetup->PageCount()) {
        return false;
    }
    for (int i = 0; i < AdvSmPgAutoSetup->PageCount(); ++i) {
        if (AdvSmPgAutoSetup->Tab(i).TabVisible && VisibleTabNumber(i) == n) {
            AdvSmPgAutoSetup->SetActivePageIndex(i);
            UpdatePrevNext();
            return true;
        }
    }
    return false;
}

// --- start options

void TPageAutoSetup::EnableStartButton() {
    // Starting needs at least one of the two procedures checked.
    ActAutoStart->setEnabled(ChBAutoConfig->isChecked() || ChBAutoCalibration->isChecked());
}

// The offset options are shown only while auto-calibration is checked.
void TPageAutoSetup::ChBAutoCalibrationClick() {
    PnlAutoCalOptions->setVisible(ChBAutoCalibration->isChecked());
    EnableStartButton();
}

// Steps the local injector offset through the binding utilities; the offset edit then shows the
// new value through its read-only binding.
void TPageAutoSetup::UpDAutoCalOffsetClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    TModuleTarvo* tarvo = Tarvo();
    if (tarvo) {
        TBindingUtils::UpDownClick(tarvo->UIState()->FLocalInjectorOffset, Button, 0, 10, 0.1, 1.0, 1.0,
                                   Modifiers);
    }
}

// --- start and continue

void TPageAutoSetup::ActAutoStartExecute() {
    const char* const tag = "PageAutoSetup.ActAutoStartExecute";
    TModuleTarvo* tarvo = Tarvo();
    // 1. the right to act, and no dialog yet
    if (!tarvo || !OrvexLogic || !OrvexLogic->AuthorizedAction() || FDlgAutoSetup) {
        return Beep(tag);
    }
    // 2. something to do
    if (!ChBAutoConfig->isChecked() && !ChBAutoCalibration->isChecked()) {
        return Beep(tag);
    }
    // When this controller action is checked, the ignition-sequence and car-detail checks are
    // skipped. The warnings and adaptation questions still apply.
    QAction* withoutConditions = ControllerAction("ActTwoStAutoSetupWithoutConditions");
    const bool unconditioned = withoutConditions && withoutConditions->isChecked();
    TModuleDI* di = Di();
    // 3. the ignition sequence of a direct-injection controller
    if (OrvexManager->GetDirectInjection() && !unconditioned) {
        // Each of the three checks stops the start at the first failure with an error message.
        if (!tarvo->IsIgnitionSeqDetected()) {
            Common->ErrorMessage(
                ::Translate("It is required to detect ignition sequence before starting Auto-Setup") +
                QStringLiteral(".") + KCrLf + KCrLf +
                ::Translate("Please detect ignition sequence first and try again") + QStringLiteral("."));
            return;
        }
        if (di && Flag(di->UIState()->FDILocalUnsupportedInjSeq)) {
            Common->ErrorMessage(
                ::Translate("Could not start Auto-Setup because ignition sequence is invalid") +
                QStringLiteral(".") + KCrLf +
                ::Translate("Correct ignition sequence is required for correct work of the gas controller") +
                QStringLiteral(".") + KCrLf + KCrLf + Common->CheckPetrolInjWiresConnectionsString());
            return;
        }
        if (di && Flag(di->UIState()->FDILocalIgnitionSeqError)) {
            Common->ErrorMessage(
                ::Translate("Could not start Auto-Setup because gas injectors triggering is invalid") +
                QStringLiteral(".") + KCrLf + KCrLf +
                ::Translate(
                    "Selected gas injectors triggering order does not match number of cylinders or ignition "
                    "sequence.") +
                KCrLf +
                ::Translate(
                    "Correct gas injectors triggering is required for correct work of the gas controller") +
                QStringLiteral(".") + KCrLf + KCrLf +
                ::Translate("Please change this setting and try again."));
            return;
        }
    }
    // 4. the car details
    if (!unconditioned && !tarvo->CheckCarInfo()) {
        Common->WarningMessage(::Translate("Please fill out the car info before starting Auto-Setup"));
        // Opens the car-details dialog; the start has to be requested again afterwards.
        TCommonUi::ExecuteActionOrBeep(ControllerAction("ActDlgCarInfo"), this);
        return;
    }
    // 5. the program's warnings
    if (OrvexControllerVcl && OrvexControllerVcl->Warnings() &&
        OrvexControllerVcl->Warnings()->IsAnyWarningPresent()) {
        // Answering yes cancels the start; answering no continues.
        if (Common->YesNoQuestion(
                ::Translate(
                    "Before the start of the Auto-Setup process it is recommended to review and remove all "
                    "warnings generated by this program") +
                QStringLiteral(".") + KCrLf + KCrLf + QStringLiteral("!!! ") +
                ::Translate("IGNORING WARNINGS MAY BE THE SOURCE OF PROBLEMS WHILE WORKING ON GAS") +
                QStringLiteral(" !!!") + KCrLf + KCrLf +
                ::Translate("Do you want to cancel the launch of Auto-Setup process?"))) {
            return;
        }
    }
    // 6. emulation types that adapt their petrol injectors, on any controller
    if (di) {
        // The type and its formatted text are read under one lock, so the question shows the same
        // type that is tested.
        TVariable* engine = di->UIState()->FDIEngineType;
        int value = 0;
        QString formatted;
        {
            TVariable::TSectionLock lock("PageAutoSetup.EngineType");
            value = engine->IntValue();
            formatted = engine->Formatted();
        }
        if (IsAdaptingEngineType(value) &&
            Common->YesNoQuestion(
                formatted + KCrLf + KCrLf +
                ::Translate(
                    "Possible petrol injectors adaptation (different raw injection times on each cylinder)") +
                QStringLiteral(".") + KCrLf + KCrLf +
                ::Translate(
                    "Performing Auto-Setup process can lead to significant adjustment of the petrol injector "
                    "adaptation value.") +
                KCrLf +
                ::Translate(
                    "When this happens it might be very difficult to reset injectors adaptation values.") +
                KCrLf + ::Translate("It is recommended to skip Auto-Setup and calibrate car manually.") +
                KCrLf + KCrLf + ::Translate("Do you want to cancel the launch of Auto-Setup process?"))) {
            return;
        }
    }
    // 7. the procedure
    TAutoSetupType type = astNone;
    // Both boxes checked gives auto-setup with calibration; one box alone gives its own procedure.
    if (ChBAutoConfig->isChecked() && ChBAutoCalibration->isChecked()) {
        type = astAutoSetupWithAutoCalibration;
    } else if (ChBAutoConfig->isChecked()) {
        type = astAutoSetup;
    } else if (ChBAutoCalibration->isChecked()) {
        type = astAutoCalibration;
    } else {
        return Beep("PageAutoSetup.ActAutoStartExecute -> Unrecognised AutoSetupType");
    }
    RunDialog(type, false);
}

void TPageAutoSetup::ActAutoContinueExecute() {
    TModuleTarvo* tarvo = Tarvo();
    // A second request while a dialog runs would make a second dialog into the one reference.
    if (!tarvo || !OrvexLogic || !OrvexLogic->AuthorizedAction() || FDlgAutoSetup) {
        return Beep("PageAutoSetup.ActAutoContinueExecute");
    }
    // The procedure to continue is the one the module reports as active, tested in this order;
    // when none is active the call beeps.
    TAutoSetupType type = astNone;
    if (tarvo->WorkTypeCalibrationActive()) {
        type = astContinueAutoCalibration;
    } else if (tarvo->WorkTypeAutoSetupActive()) {
        type = astContinueAutoSetup;
    } else if (tarvo->WorkTypeAutoSetupWithCalibrationActive()) {
        type = astContinueAutoSetupWithAutoCalibration;
    } else {
        return Beep("PageAutoSetup.ActAutoContinueExecute -> Unrecognised AutoSetupType");
    }
    RunDialog(type, true);
}

// Creates the dialog into FDlgAutoSetup through the view switcher when there is one, otherwise
// directly.
void TPageAutoSetup::RunDialog(TAutoSetupType Type, bool Continue) {
    if (ViewSwitcher) {
        ViewSwitcher->CreateView(FDlgAutoSetup);
    } else {
        FDlgAutoSetup = new TDlgAutoSetup;
    }
    TCloseButtonType closeType = cbtClose;
    {
        // Freed on every path, also when the dialog throws.
        const auto free = qScopeGuard([] {
            QWidget* dialog = FDlgAutoSetup;
            FDlgAutoSetup = nullptr;
            if (ViewSwitcher) {
                ViewSwitcher->CloseView(dialog);
            } else {
                delete dialog;
            }
        });
        TDlgAutoSetup* dialog = FDlgAutoSetup;
        if (OrvexControllerVcl && OrvexControllerVcl->MainForm()) {
            // Reparented to the main form while keeping its own window flags, so it stays a
            // separate window.
            dialog->setParent(OrvexControllerVcl->MainForm(), dialog->windowFlags());
        }
        dialog->FAutoSetupType = Type;
        dialog->FHideButtonsPanel = FHideAutoSetupExtraButtons;
        // A continued run is only marked in progress. A new run copies the gas injector type, the
        // offset and the all-cylinders option, reading the variables under the lock.
        if (Continue) {
            dialog->SetInProgress(true);
        } else if (TModuleTarvo* tarvo = Tarvo()) {
            TUIStateTarvo* t = tarvo->UIState();
            TVariable::TSectionLock lock("PageAutoSetup.RunDialog");
            dialog->FAutoCalibrationParams.GasInjectorType = std::uint8_t(t->FConfigGasInjectors->IntValue());
            // The offset is a single: widened as it is, so 1.2 stays 1.2000000477 and is sent as 234.
            dialog->FAutoCalibrationParams.InitialOffset =
                double(float(t->FLocalInjectorOffset->DoubleValue()));
            dialog->FAutoCalibrationParams.OptionAllCylinders = ChBAutoCalAllCylinders->isChecked();
        }
        // exec blocks until the dialog closes; the close button it records decides what happens
        // after the guard has freed it.
        dialog->exec();
        closeType = dialog->FCloseButtonType;
    }
    QWidget* form = OrvexControllerVcl ? OrvexControllerVcl->MainForm() : nullptr;
    // The map or model view is invoked later, after the dialog is gone, on the main form when
    // there is one.
    if (closeType == cbtShowMap) {
        TCommonUi::InvokeLaterOrBeep(form ? form : this, ControllerAction("ActMap"));
    } else if (closeType == cbtShowModel) {
        TCommonUi::InvokeLaterOrBeep(form ? form : this, ControllerAction("ActModel"));
    }
}

// Ignored while a dialog is open. Otherwise the continue action is queued to run later, and the
// controller's auto-setup action runs immediately.
void TPageAutoSetup::AutoSetupDetected() {
    if (FDlgAutoSetup) {
        return;
    }
    // The page first, then the dialog re-attaches.
    TCommonUi::InvokeLaterOrBeep(this, ActAutoContinue);
    TCommonUi::ExecuteActionOrBeep(ControllerAction("ActAutoSetup"), this);
}
