/*
 * Builds the main window. A column on the right holds the readings and the warnings. The client
 * area stacks the ribbon pager, the page notebook and the status bar over a "resizing" panel that
 * shows while they are hidden. The constructor builds the widgets and the ribbon, whose buttons
 * start disabled and carry their action's name in a property, then FormCreate registers the form
 * and binds the controls. AttachActions later links the buttons to the controller's actions by
 * that name. A size change hides the contents, FormResize collapses a burst of changes into one
 * timed rescaling, and WMDelayedResize waits for the first paint before PerformResize sizes the
 * notebook and runs the resize helper.
 */
#include "Win.FormMain.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "ImageList.h"
#include "Lib.BaseModule.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "Win.ViewSwitcherRibbon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace {

// A plain named child widget, so other code can find it with findChild.
QWidget* Panel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QString::fromLatin1(Name));
    return panel;
}

QFont TahomaBold(int PixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(PixelSize);
    font.setBold(true);
    return font;
}

// A ribbon button's name: "AdvGwB" and the action's name without "Act".
QString ButtonName(const QString& ActionName) {
    // This one action is the exception: it gives "AdvGwBObdAutoConnect" rather than the rule's
    // "AdvGwBOBDAutoConnect". Every other name drops its first three characters, so ActStatus
    // gives AdvGwBStatus. FormCreate finds buttons through this same function, so both stay
    // consistent.
    if (ActionName == QLatin1String("ActOBDAutoConnect")) {
        return QStringLiteral("AdvGwBObdAutoConnect");
    }
    return QStringLiteral("AdvGwB") + ActionName.mid(3);
}

// A dynamic property holding the action's name. AttachActions uses it to link a button to its
// QAction, and RibbonActionNames reads it back.
const char* const ActionNameProperty = "ActionName";

// Controls stacked in one column of a tool bar, each a third of its height and as wide as the
// widest needs (the OBD protocol's and state's texts follow the link and the language).
class TStackedColumn : public QWidget {
public:
    using QWidget::QWidget;

    // Reparents and shows the control. An edit also asks for a new measurement whenever its text
    // changes, because its width depends on that text.
    void Add(QWidget* Control) {
        Control->setParent(this);
        Control->show();
        FItems.push_back(Control);
        if (auto* edit = qobject_cast<QLineEdit*>(Control)) {
            QObject::connect(edit, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
        }
    }

    QSize sizeHint() const override {
        int width = MinimumWidth;
        for (const QWidget* item : FItems) {
            if (item->isHidden()) {
                continue;
            }
            // An edit's own hint is a fixed number of characters: its text decides here.
            const auto* edit = qobject_cast<const QLineEdit*>(item);
            // For example, a text 90 pixels wide gives 106, but MinimumWidth keeps the column at
            // 120.
            width = std::max(width, edit ? edit->fontMetrics().horizontalAdvance(edit->text()) + 16
                                         : item->sizeHint().width());
        }
        // Only the width is hinted; the current height is kept, since the tool bar decides the
        // height.
        return {width, height()};
    }

protected:
    // The base class handles the event first, so the layout or size change has taken effect before
    // the controls are arranged.
    bool event(QEvent* Event) override {
        const bool result = QWidget::event(Event);
        if (Event->type() == QEvent::LayoutRequest) {
            // A control's hint changed: the tool bar measures the column again.
            updateGeometry();
            Arrange();
        } else if (Event->type() == QEvent::Resize) {
            Arrange();
        }
        return result;
    }

private:
    static constexpr int MinimumWidth = 120;

    void Arrange() {
        // Each control's top is the bottom of the one above + 1.
        const int row = std::max(0, (height() - 2) / 3);
        int top = 0;
        for (QWidget* item : FItems) {
            item->setGeometry(0, top, width(), row);
            top += row + 1;
        }
        // A disabled control's hint cover lies over it.
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    }

    std::vector<QWidget*> FItems;
};

// The module of that name, when the start-up has made it.
TBaseModule* Module(const char* Name) {
    // Returns nullptr before the start-up has created the manager.
    if (!OrvexManager) {
        return nullptr;
    }
    // dynamic_cast gives nullptr for a module that is not a TBaseModule.
    return dynamic_cast<TBaseModule*>(OrvexManager->GetModuleByName(QLatin1String(Name)));
}

bool ModuleDebug(const char* Name) {
    TBaseModule* module = Module(Name);
    return module && module->Debug();
}

// The "..Debug" tab shows only in the program's debug mode.
bool ShowDebugTab() {
    // Without a Config the debug tab stays hidden.
    return Config && Config->DebugMode();
}

// A module's UI-state variable when the binder, its handlers and the module exist.
TVariable* BindableVariable(const char* ModuleName, const char* VarName) {
    // All four must exist. A nullptr result makes the caller skip its binding.
    if (!Binder || !BindingUtils || !OrvexLogic || !Module(ModuleName)) {
        return nullptr;
    }
    return OrvexLogic->ModuleUIVariable(QLatin1String(ModuleName), QLatin1String(VarName));
}

}  // namespace

TFormMainOrvex::TFormMainOrvex(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("FormMainOrvex"));
    setWindowTitle(QStringLiteral("Orvex"));
    setFont(TahomaBold(12));
    // The designed minimum of 800 x 550 is the window's; a standard frame takes 16 x 39 of it.
    setMinimumSize(800 - 16, 550 - 39);
    // The window starts at the design size, 50 pixels from the screen's top-left corner.
    resize(DesignClientWidth, DesignClientHeight);
    move(50, 50);

    FMainPanelReadings = Panel(this, "MainPanelReadings");
    FMainPanelReadings->resize(220, DesignClientHeight);
    // The right column is 220 pixels wide, and the client panel fills the rest of the window.
    SetAlign(FMainPanelReadings, alRight);
    FPnlReadingsClient = Panel(FMainPanelReadings, "PnlReadingsClient");
    FPnlWarningsClient = Panel(FMainPanelReadings, "PnlWarningsClient");
    // The warnings strip is 23 pixels tall at the bottom of the column and stays hidden until it
    // gets content.
    FPnlWarningsClient->resize(220, 23);
    FPnlWarningsClient->hide();
    SetAlign(FPnlWarningsClient, alBottom);
    SetAlign(FPnlReadingsClient, alClient);

    FMainPanelClient = Panel(this, "MainPanelClient");
    SetAlign(FMainPanelClient, alClient);
    // Lies under the pager, the notebook and the status bar; shows while they are hidden.
    FPnlResizingWait = Panel(FMainPanelClient, "PnlResizingWait");
    FPnlResizingWait->setAutoFillBackground(true);
    FLblResizingWait = new QLabel(QStringLiteral("Resizing window..."), FPnlResizingWait);
    FLblResizingWait->setObjectName(QStringLiteral("LblResizingWait"));
    FLblResizingWait->setFont(TahomaBold(27));
    FLblResizingWait->setAlignment(Qt::AlignCenter);
    SetAlign(FLblResizingWait, alClient);
    // The resize debug label starts hidden.
    FLblResizeDebug = new QLabel(FPnlResizingWait);
    FLblResizeDebug->setObjectName(QStringLiteral("LblResizeDebug"));
    FLblResizeDebug->hide();
    SetAlign(FPnlResizingWait, alClient);

    FMainPanelPager = Panel(FMainPanelClient, "MainPanelPager");
    // The pager is 104 pixels tall and spans the client width, which is the window minus the
    // 220-pixel column.
    FMainPanelPager->resize(DesignClientWidth - 220, 104);
    SetAlign(FMainPanelPager, alTop);
    FMainPanelPagerSwitchesBack = Panel(FMainPanelPager, "MainPanelPagerSwitchesBack");
    FMainPanelPagerSwitchesBack->resize(27, 104);
    SetAlign(FMainPanelPagerSwitchesBack, alRight);
    FMainPanelPagerSwitches = Panel(FMainPanelPagerSwitchesBack, "MainPanelPagerSwitches");
    FMainPanelPagerSwitches->setGeometry(0, 0, 27, 200);
    const char* const switches[][2] = {{"BtBFastWorkshop", "ActSynchFastWorkshop"},
                                       {"BtBFastDriverPanel", "ActSynchFastConfigDriverPanel"},
                                       {"BtBFastReadings", "ActSynchFastReadings"},
                                       {"BtBFastReadingsSmall", "ActSynchFastReadingsSmall"}};
    // Four buttons are stacked in 26-pixel steps, at tops 0, 26, 52 and 78.
    for (int i = 0; i < 4; ++i) {
        auto* button = new TAdvGlowButton(FMainPanelPagerSwitches);
        button->setObjectName(QString::fromLatin1(switches[i][0]));
        // The action's name lets AttachActions enable and connect the button. It stays disabled
        // until then.
        button->setProperty(ActionNameProperty, QString::fromLatin1(switches[i][1]));
        button->setGeometry(0, i * 26, 27, 26);
        button->setEnabled(false);
    }
    FMainPanelPagerBack = Panel(FMainPanelPager, "MainPanelPagerBack");
    SetAlign(FMainPanelPagerBack, alClient);
    FMainPager = new TAdvToolBarPager(FMainPanelPagerBack);
    FMainPager->setObjectName(QStringLiteral("MainPager"));
    FMainPager->resize(DesignClientWidth - 220 - 27, 105);
    SetAlign(FMainPager, alTop);
    FMainPager->SetMouseWheelEnabled(false);
    FMainMenuShapeButton = new TAdvShapeButton(FMainPager);
    FMainMenuShapeButton->setObjectName(QStringLiteral("MainMenuShapeButton"));
    FMainMenuShapeButton->setFont(TahomaBold(12));
    FMainPager->SetTabOffset(72);
    FMainPager->SetApplicationButton(FMainMenuShapeButton);
    // The ribbon must exist before FormCreate, which finds its tool bars and buttons by name and
    // uses them directly.
    BuildRibbon();

    // Sized by the form (PerformResize), not aligned, so a rescaling sees one definite size.
    FMainNotebook = new TRWNotebook(FMainPanelClient);
    FMainNotebook->setObjectName(QStringLiteral("MainNotebook"));
    // The notebook sits at y 104, under the pager. Its height is the design height minus the
    // pager's 104 and the status bar's 23.
    FMainNotebook->setGeometry(0, 104, DesignClientWidth - 220, DesignClientHeight - 104 - 23);
    FMainNotebook->AppendPage(QStringLiteral(".Default"));
    FMainNotebook->Page(0)->setObjectName(QStringLiteral("Page0"));

    FMainPanelStatusBar = Panel(FMainPanelClient, "MainPanelStatusBar");
    FMainPanelStatusBar->resize(DesignClientWidth - 220, 23);
    SetAlign(FMainPanelStatusBar, alBottom);
    // This filter passes the status bar's size changes on to OnStatusBarResize.
    FMainPanelStatusBar->installEventFilter(this);

    // The wait panel is handed to the controller in FormCreate and starts hidden.
    FWaitStatusPanel = Panel(this, "WaitStatusPanel");
    FWaitStatusPanel->resize(185, 41);
    FWaitStatusPanel->setAutoFillBackground(true);
    QPalette palette = FWaitStatusPanel->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0xFF, 0xFF));  // $FFFF80
    FWaitStatusPanel->setPalette(palette);
    FWaitStatusPanel->hide();

    FMainResizeHelper = new TResizeHelper(this);
    FMainResizeHelper->setObjectName(QStringLiteral("MainResizeHelper"));
    // Automatic creation and resizing are off because the form drives the helper itself: FormStart
    // sets the target and PerformResize calls UpdateTarget.
    FMainResizeHelper->SetAutoFormCreate(false);
    FMainResizeHelper->SetAutoFormResize(false);
    // Each control that the helper moves is passed to the active view, which sizes it.
    FMainResizeHelper->OnUpdateControlLocation = [this](TResizeInfo* Info) {
        MainResizeHelperUpdateControlLocation(Info->FControl);
    };

    // Restarting this single-shot timer puts off the rescaling until the size stops changing.
    FDelayedResize = new QTimer(this);
    FDelayedResize->setSingleShot(true);
    FDelayedResize->setInterval(DelayedResizeMs);
    connect(FDelayedResize, &QTimer::timeout, this, &TFormMainOrvex::WMDelayedResize);
    // Started with the time left to wait for the first paint; it also leads back to
    // WMDelayedResize.
    FFirstPaintTimeout = new QTimer(this);
    FFirstPaintTimeout->setSingleShot(true);
    connect(FFirstPaintTimeout, &QTimer::timeout, this, &TFormMainOrvex::WMDelayedResize);

    // FormCreate runs last, once every child widget exists.
    FormCreate();
}

TFormMainOrvex::~TFormMainOrvex() {
    // The flag makes resizeEvent, FormResize and the status-bar filter do nothing while the
    // children are being destroyed.
    FDestroying = true;
}

TAdvGlowButton* TFormMainOrvex::AddActionButton(TAdvToolBar* Bar, const QString& ActionName, bool Large) {
    // The button is created without a parent; AddControl places it in the bar.
    auto* button = new TAdvGlowButton;
    button->setObjectName(ButtonName(ActionName));
    button->setProperty(ActionNameProperty, ActionName);
    // Until the controller's actions are attached the button shows the action's name and does nothing.
    button->SetCaption(ActionName.mid(3));
    button->setEnabled(false);
    // A large button shows its glyph above the caption, a small one shows it to the left.
    button->SetLayout(Large ? TAdvGlowButton::blGlyphTop : TAdvGlowButton::blGlyphLeft);
    // Two-line captions keep the groups of a tab inside the ribbon's width.
    button->SetWordWrap(Large);
    Bar->AddControl(button);
    return button;
}

TAdvGlowButton* TFormMainOrvex::AddMenuButton(TAdvToolBar* Bar, const char* Name, const char* Caption,
                                              int ImageIndex) {
    auto* button = new TAdvGlowButton;
    button->setObjectName(QString::fromLatin1(Name));
    button->SetCaption(QString::fromLatin1(Caption));
    // A menu button has no action: its picture comes from the action images directly.
    if (Images) {
        // Without Images the button has no picture.
        button->SetPicture(Images->ActionsLarge()->Icon(ImageIndex));
    }
    button->SetDropDownButton(true);
    button->SetLayout(TAdvGlowButton::blGlyphTop);
    button->SetWordWrap(true);
    Bar->AddControl(button);
    return button;
}

TAdvToolBar* TFormMainOrvex::AddToolBar(TAdvPage* Page, const char* Name, const char* Caption,
                                        const QStringList& Actions) {
    TAdvToolBar* bar = Page->AddToolBar(QString::fromLatin1(Caption));
    bar->setObjectName(QString::fromLatin1(Name));
    // Small buttons stack three to a column where a group has more than three.
    const bool large = Actions.size() <= 3;
    for (const QString& action : Actions) {
        AddActionButton(bar, action, large);
    }
    return bar;
}

void TFormMainOrvex::BuildRibbon() {
    // Each page gets a name so that UpdateGUIToHardware can find it with findChild.
    const auto page = [this](const char* Name, const char* Caption) {
        TAdvPage* p = FMainPager->AddPage(QString::fromLatin1(Caption));
        p->setObjectName(QString::fromLatin1(Name));
        return p;
    };
    const auto list = [](std::initializer_list<const char*> Names) {
        QStringList result;
        for (const char* name : Names) {
            result << QString::fromLatin1(name);
        }
        return result;
    };

    TAdvPage* start = page("TbPageStart", "Device");
    AddToolBar(start, "AdvTbStartDevice", "Device", list({"ActStatus", "ActUpdate"}));
    AddToolBar(start, "AdvTbStartConnection", "Connection",
               list({"ActGasEcuConnect", "ActGasEcuPort", "ActTwoStGasEcuOffline"}));
    AddToolBar(start, "AdvTbStartOperations", "Operations",
               list({"ActLoadSettings", "ActSaveSettings", "ActFactorySettings", "ActLockDevice",
                     "ActUnlockDevice"}));
    AddToolBar(start, "AdvTbStartLanguage", "Language", list({"ActLanguageSelect"}));

    TAdvPage* recorder = page("TbPageRecorder", "Recorder");
    AddToolBar(recorder, "AdvTbRecorder", "Recorder", list({"ActTwoStRecordStartStop"}));
    AddToolBar(recorder, "AdvTbRecorderBuffer", "Buffer",
               list({"ActRecordSave", "ActRecordLoad", "ActRecordClear"}));
    AddToolBar(recorder, "AdvTbRecorderOptions", "Options", list({"ActRecorderOperations"}));
    AddToolBar(recorder, "AdvTbRecorderSearch", "Search",
               list({"ActRecorderSearch", "ActRecorderSearchNext", "ActRecorderSearchPrev",
                     "ActRecorderSearchClear"}));
    AddToolBar(recorder, "AdvTbRecorderMarkings", "Markings",
               list({"ActMarkingsAdd", "ActMarkingNext", "ActMarkingPrev", "ActMarkingsClear"}));

    TAdvPage* diagnostics = page("TbPageDiagnostics", "Diagnostics");
    AddToolBar(diagnostics, "AdvTbDiagnosticErrors", "Errors",
               list({"ActDiagnosticClearErrors", "ActDiagnosticErrors", "ActDiagnosticReadErrors",
                     "ActDlgErrorsActions"}));
    AddToolBar(diagnostics, "AdvTbDiagnosticTests", "Tests",
               list({"ActDiagnosticInjectorsTest", "ActDiagnosticOtherTests"}));
    AddToolBar(diagnostics, "AdvTbDiagnosticWorkshop", "Workshop", list({"ActWorkshop"}));

    TAdvPage* configuration = page("TbPageConfiguration", "Configuration");
    AddToolBar(configuration, "AdvTbConfigDriverPanel", "Driver panel", list({"ActConfigDriverPanel"}));
    AddToolBar(configuration, "AdvTbConfig", "Configuration",
               list({"ActConfigBasic", "ActConfigAdvanced", "ActConfigSwitching", "ActConfigAutoReturn"}));
    AddToolBar(configuration, "AdvTbConfigInternal", "Internal",
               list({"ActConfigInjectors", "ActConfigExtended"}));

    TAdvPage* calibration = page("TbPageCalibration", "Calibration");
    AddToolBar(calibration, "AdvTbConfigAutoSetup", "Auto setup", list({"ActAutoSetup"}));
    AddToolBar(calibration, "AdvTbInstallationCalibration", "Calibration",
               list({"ActModel", "ActMap", "ActCorrsMap", "ActLinearCorrs", "ActMosaAdaptation"}));
    AddToolBar(
        calibration, "AdvTbCalibrationActions", "Actions",
        list({"ActClearMapPetrol", "ActClearMapGas", "ActTwoStPreferencePointAutoJump", "ActSetModel"}));

    TAdvPage* direct = page("TbPageDirect", "Direct");
    AddToolBar(direct, "AdvTbDirectConfig", "Configuration",
               list({"ActDIStrategies", "ActDIEmulation", "ActDIConfig", "ActDIOscilloscope", "ActDIAngle"}));
    AddToolBar(direct, "AdvTbDirectDebug", "Debug", list({"ActDIExtended"}));
    // The empty list gives a bar that holds only the menu buttons added next.
    TAdvToolBar* directActions = AddToolBar(direct, "AdvTbDirectActions", "Actions", {});
    AddMenuButton(directActions, "AdvGwBDIEngineType", "Petrol inj. emulation", aiEngine);
    AddMenuButton(directActions, "AdvGwBPredefinedGasTab", "Gas inj. triggering", aiInjectorsTest);
    AddMenuButton(directActions, "AdvGwBPredefinedPairsTab", "Petrol inj. pairing", aiAngle);

    TAdvPage* obd = page("TbPageOBD", "OBD");
    TAdvToolBar* connection = AddToolBar(obd, "AdvTbOBDConnection", "Connection", list({"ActOBDConfig"}));
    // The protocol button, the status and the auto-connect button stacked in one column.
    auto* status = new TStackedColumn;
    status->setObjectName(QStringLiteral("PnlOBDConnectionStatus"));
    status->Add(AddActionButton(connection, QStringLiteral("ActOBDProtocol"), false));
    FEdtOBDStatus = new QLineEdit(QStringLiteral("UNKNOWN"));
    FEdtOBDStatus->setObjectName(QStringLiteral("EdtOBDStatus"));
    FEdtOBDStatus->setToolTip(QStringLiteral("OBD Status"));
    FEdtOBDStatus->setReadOnly(true);
    status->Add(FEdtOBDStatus);
    status->Add(AddActionButton(connection, QStringLiteral("ActOBDAutoConnect"), false));
    connection->AddControl(status);
    // These three small buttons follow the column in the same bar.
    for (const char* action : {"ActOBDDetect", "ActOBDConnect", "ActOBDDisconnect"}) {
        AddActionButton(connection, QString::fromLatin1(action), false);
    }
    AddToolBar(obd, "AdvTbOBDScanner", "Scanner",
               list({"ActOBDTroubleCodes", "ActOBDLiveData", "ActOBDReadErrors", "ActOBDClearErrors",
                     "ActOBDAutoClear"}));
    AddToolBar(obd, "AdvTbOBDAdaptation", "Adaptation", list({"ActOsaAdaptation"}));

    TAdvPage* emul = page("TbPageEmul", "EMUL");
    AddToolBar(emul, "AdvTbEmulControl", "Control", list({"ActEmulControl"}));
    AddToolBar(emul, "AdvTbPageEmulFunc", "Functions",
               list({"ActEmulFuncInOut1", "ActEmulFuncInOut2", "ActDlgEmulManualMode"}));
    AddToolBar(emul, "AdvTbPageEmulLoad", "Load", list({"ActReadEmulFromFile"}));

    // This is the ninth page, index 8, which FormCreate addresses as Pages(8).
    TAdvPage* debug = page("TbPageDebug", "..Debug");
    AddToolBar(debug, "AdvTbDebug", "Debug", list({"ActDebugTarvo", "ActDebugObd"}));
    TAdvToolBar* debugActions = AddToolBar(debug, "AdvTbDebugActions", "Actions", {});
    AddMenuButton(debugActions, "AdvGwBDebugThreadOptions", "..Thread options", aiOptions);
    AddMenuButton(debugActions, "AdvGwBDebugClearVars", "..Clear debug vars", aiClear);
    AddMenuButton(debugActions, "AdvGwBDebugSoft", "..Soft debug", aiDebug);

    // The first tab, Device, starts active.
    FMainPager->SetActivePageIndex(0);
}

QStringList TFormMainOrvex::RibbonActionNames() const {
    QStringList names;
    // Only buttons that carry an action name are listed, so the menu buttons are skipped.
    for (TAdvGlowButton* button : FMainPager->GlowButtons()) {
        const QString name = button->property(ActionNameProperty).toString();
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return names;
}

void TFormMainOrvex::AttachActions(QObject* ActionList) {
    if (!ActionList) {
        return;
    }
    // The window answers the list's short-cuts (only while it is shown), the hidden actions' too.
    for (QAction* action : ActionList->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        addAction(action);
    }
    new THiddenActionShortCuts(this, ActionList);
    // The search covers every descendant, including the pager's switch buttons. A button whose
    // name matches no action stays disabled and keeps showing its bare name.
    const QList<TAdvGlowButton*> buttons = findChildren<TAdvGlowButton*>();
    for (TAdvGlowButton* button : buttons) {
        const QString name = button->property(ActionNameProperty).toString();
        if (name.isEmpty()) {
            continue;
        }
        if (auto* action = ActionList->findChild<QAction*>(name)) {
            button->setEnabled(true);
            button->SetAction(action);
        }
    }
    // The captions now come from the actions, so the tool bars are measured again.
    RetranslateUI();
}

void TFormMainOrvex::RegisterMainForm() {
    // The controller registers the view and takes the show and close events.
    if (OrvexControllerVcl) {
        OrvexControllerVcl->RegisterMainForm(this);
    } else if (ViewSwitcher) {
        ViewSwitcher->RegisterView(this, true);
    }
}

void TFormMainOrvex::FormCreate() {
    FMainMenuShapeButton->Hot = {0xFF8040, 0xFF8040, 0xFF8040, 0xFF8040};
    FMainMenuShapeButton->ShowMenuShape = false;
    // Without Common the caption stays the untranslated "MENU".
    FMainMenuShapeButton->setText(Common ? Common->GnuGetText().GetText(QStringLiteral("MENU"))
                                         : QStringLiteral("MENU"));
    // The switcher is created before registration.
    FSwitcher = new TViewSwitcherRibbon(this, FMainPager, FMainNotebook);
    RegisterMainForm();
    AfterRegister();
    if (OrvexControllerVcl) {
        OrvexControllerVcl->SetWaitPanel(FWaitStatusPanel);
    }
    FPnlReadingsClient->setWindowTitle(QString());
    FPnlWarningsClient->setWindowTitle(QString());
    const bool diDebug = ModuleDebug("DI");
    const bool tarvoDebug = ModuleDebug("Tarvo");
    auto* gasTab = findChild<QWidget*>(QStringLiteral("AdvGwBPredefinedGasTab"));
    auto* pairsTab = findChild<QWidget*>(QStringLiteral("AdvGwBPredefinedPairsTab"));
    // The pairing menu shows only while the DI module is in debug mode.
    pairsTab->setVisible(diDebug);
    auto* directActions = findChild<QWidget*>(QStringLiteral("AdvTbDirectActions"));
    // The bindings need the start-up's modules; a form made without them has none.
    TVariable* systemState = BindableVariable("Tarvo", "RealSystemState");
    if (systemState) {
        // The DI tables are chosen only on petrol or with the ignition on.
        for (QWidget* button : {gasTab, pairsTab}) {
            Binder->BindReadOnly(
                systemState, button,
                BindingUtils->Handler(&TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled_Simple));
        }
    }
    // Outside the Tarvo module's debug mode the whole DI actions bar is hidden. Otherwise its
    // visibility follows the predefined settings, when that variable can be bound.
    if (!tarvoDebug) {
        directActions->hide();
    } else if (TVariable* predefined = BindableVariable("DI", "PredefinedSettings")) {
        Binder->BindReadOnly(predefined, directActions,
                             BindingUtils->Handler(&TBindingUtils::HideOnPredefinedSettings));
    }
    // The OBD status field and the protocol button follow the OBD state.
    if (BindingUtils && OrvexControllerVcl) {
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        BindingUtils->BindObdConnectionControls(
            FEdtOBDStatus, findChild<QWidget*>(ButtonName(QStringLiteral("ActOBDProtocol"))),
            [controller](const TVariableChange& Change) { controller->OBDProtocolChanged(Change); },
            [controller](const TVariableChange& Change) { controller->EnableOBDConnectionActions(Change); });
        // The features that need OBD data are dependants of the type: any change re-runs it.
        if (TVariable* type = BindableVariable("OBD", "OBDAutoConnectType")) {
            Binder->BindReadOnly(type, findChild<QWidget*>(ButtonName(QStringLiteral("ActOBDAutoConnect"))),
                                 [controller](const TVariableChange& Change) {
                                     controller->OBDAutoConnectTypeChanged(Change);
                                 });
        }
    }
    // The internal configuration bar follows Tarvo's debug mode, and the DI debug bar follows DI's
    // debug mode.
    findChild<QWidget*>(QStringLiteral("AdvTbConfigInternal"))->setVisible(tarvoDebug);
    findChild<QWidget*>(QStringLiteral("AdvTbDirectDebug"))->setVisible(diDebug);
    FMainPager->Pages(8)->SetTabVisible(ShowDebugTab());
    // The bars are arranged again after their visibility has changed.
    for (int i = 0; i < FMainPager->PageCount(); ++i) {
        FMainPager->Pages(i)->ArrangeToolBars();
    }
}

void TFormMainOrvex::FormStart() {
    // FResizerReady gates every resizing step and the font refit; before FormStart they all do
    // nothing.
    FMainResizeHelper->SetTarget(FMainNotebook);
    FResizerReady = true;
}

void TFormMainOrvex::FormShow() {
    // The contents are moved in only at the first showing, so later show events leave them in
    // place.
    if (FShown) {
        return;
    }
    FShown = true;
    if (OnReadingsContent) {
        if (QWidget* content = OnReadingsContent()) {
            // Each callback is optional; one that returns nullptr leaves its panel empty.
            TCommonUi::ChangeViewFormToShow(FPnlReadingsClient, content);
        }
    }
    if (OnWarningsContent) {
        if (QWidget* content = OnWarningsContent()) {
            TCommonUi::ChangeViewFormToShow(FPnlWarningsClient, content);
        }
    }
    // The callback receives the status bar's default width before its content arrives.
    if (OnStatusBarDefaultSize) {
        OnStatusBarDefaultSize(FMainPanelStatusBar->width());
    }
    if (OnStatusBarContent) {
        if (QWidget* content = OnStatusBarContent()) {
            TCommonUi::ChangeControlParent(FMainPanelStatusBar, content);
        }
    }
    if (ViewSwitcher) {
        // Every view prepares its controls for the resize helper.
        ViewSwitcher->AllViewsPrepareControls(FMainResizeHelper);
    }
}

void TFormMainOrvex::FormCloseQuery() {
    // The helper is disabled before the close is handled.
    FMainResizeHelper->SetEnabled(false);
}

void TFormMainOrvex::UpdateControlColors() {
    if (Styles) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomWindowColor()));
        setPalette(palette);
    }
}

void TFormMainOrvex::UpdateFormAfterRecorderBufferLoad() {
    FMainResizeHelper->UpdateTarget();
}

void TFormMainOrvex::UpdateGUIToHardware() {
    // Without the callback the tabs and bars keep their current visibility.
    if (!OnGetUIFlags) {
        return;
    }
    const TUIFlags flags = OnGetUIFlags();
    const auto show = [this](const char* Name, bool Visible) {
        if (auto* widget = findChild<QWidget*>(QLatin1String(Name))) {
            widget->setVisible(Visible);
            widget->update();
        }
    };
    const auto tab = [this](const char* Name, bool Visible) {
        if (auto* page = findChild<TAdvPage*>(QLatin1String(Name))) {
            page->SetTabVisible(Visible);
        }
    };
    // Most pages need the device unlocked. Direct needs both its flag and the unlock, while the
    // OBD tab follows its flag alone and only its Adaptation group needs the unlock.
    const bool unlocked = flags[uiDeviceUnlocked];
    show("AdvTbDiagnosticTests", unlocked);
    tab("TbPageConfiguration", unlocked);
    tab("TbPageCalibration", unlocked);
    tab("TbPageDirect", flags[uiDirect] && unlocked);
    tab("TbPageOBD", flags[uiOBD]);
    show("AdvTbOBDAdaptation", unlocked);
    tab("TbPageEmul", flags[uiEmul] && unlocked);
    show("AdvTbPageEmulFunc", flags[uiAnalogOutput]);
    tab("TbPageDebug", ShowDebugTab());
    for (int i = 0; i < FMainPager->PageCount(); ++i) {
        FMainPager->Pages(i)->ArrangeToolBars();
    }
}

void TFormMainOrvex::RetranslateUI() {
    // Translated captions change the tool bars' widths: measure them again, a folded bar's copy
    // in its compact window too (from the least width, so that it takes the width it needs now).
    for (int i = 0; i < FMainPager->PageCount(); ++i) {
        TAdvPage* page = FMainPager->Pages(i);
        for (TAdvToolBar* bar : page->ToolBars()) {
            if (QWidget* compact = bar->CompactWindow()) {
                if (auto* clone =
                        compact->findChild<QWidget*>(bar->objectName() + QStringLiteral("_SelfClone"))) {
                    clone->resize(1, clone->height());
                }
            }
            // Each bar takes the width that its new captions need.
            bar->UpdateSize();
        }
        page->ArrangeToolBars();
    }
    // Each rescaling fits the pages' captions to their controls; translated ones are fitted
    // again once every view has taken the new language.
    if (FResizerReady) {
        // Queued behind the current events, so every view has switched language first. Using the
        // helper as the context drops the call if the helper is gone.
        QTimer::singleShot(0, FMainResizeHelper, [helper = FMainResizeHelper] { helper->RefitFonts(); });
    }
}

// --- resizing

void TFormMainOrvex::HideContentForResize() {
    if (!FResizerReady) {
        return;
    }
    // The contents are hidden so the resizing panel behind them shows. The notebook comes back
    // only through ShowNotebook, after the rescaling.
    FPnlReadingsClient->hide();
    if (OnWarningsForceHide) {
        OnWarningsForceHide(true);
    }
    FMainNotebook->hide();
    FMainPanelPagerBack->hide();
    FMainPanelPagerSwitches->hide();
    FMainPanelStatusBar->hide();
    // The panel is painted at once, so its text is visible while the blocking work runs.
    FPnlResizingWait->repaint();
}

void TFormMainOrvex::ShowContentAfterResize() {
    if (!FResizerReady) {
        return;
    }
    // locked is true when updates were on. They are then switched off around the showing, so the
    // panels reappear in a single drawing, and switched back on afterwards.
    const bool locked = updatesEnabled();
    if (locked) {
        setUpdatesEnabled(false);
    }
    FMainPanelPagerBack->show();
    FMainPanelPagerSwitches->show();
    FMainPanelStatusBar->show();
    FPnlReadingsClient->show();
    if (OnWarningsForceHide) {
        OnWarningsForceHide(false);
    }
    if (locked) {
        setUpdatesEnabled(true);
    }
}

void TFormMainOrvex::ShowNotebook() {
    FMainNotebook->show();
}

void TFormMainOrvex::PerformResize() {
    if (!FResizerReady) {
        return;
    }
    FPnlResizingWait->show();
    FPnlResizingWait->repaint();
    ShowContentAfterResize();
    // For example, client height 700 minus the pager's 104 and the status bar's 23 gives a
    // notebook 573 tall.
    FMainNotebook->resize(FMainPanelClient->width(), FMainPanelClient->height() - FMainPanelPager->height() -
                                                         FMainPanelStatusBar->height());
    FMainResizeHelper->UpdateTarget();
    if (CommonUi) {
        CommonUi->ResizeControlOverlays();
    }
    // The notebook appears only after UpdateTarget has rescaled it to the new size.
    ShowNotebook();
    // Shown only while the contents are away (an empty notebook would let it show through).
    FPnlResizingWait->hide();
    // Counts the rescalings that have completed.
    ++FResizeCount;
}

void TFormMainOrvex::resizeEvent(QResizeEvent* Event) {
    if (FDestroying) {
        return;
    }
    // An event repeating the last size is ignored, so it neither hides the contents nor queues a
    // rescaling.
    if (Event->size().width() == FLastWmSizeWidth && Event->size().height() == FLastWmSizeHeight) {
        return;
    }
    FLastWmSizeWidth = Event->size().width();
    FLastWmSizeHeight = Event->size().height();
    // While paused, the full-screen switches hide the contents themselves.
    if (!FPauseResizer) {
        HideContentForResize();
        FIsResizeInSizeMove = FIsSizeMove;
        FPnlResizingWait->hide();
    }
    QWidget::resizeEvent(Event);
    // FormResize runs after the base class has applied the new size.
    FormResize();
}

void TFormMainOrvex::FormResize() {
    // Nothing is queued during a size-move or a pause. The full-screen switches call FormResize
    // themselves once they unpause.
    if (FDestroying || FIsSizeMove || FPauseResizer) {
        return;
    }
    // A burst of size changes (a drag on Linux has no begin and end of its own) collapses into
    // one rescaling once no change came for a while.
    if (FIsResizeEnqueued) {
        // For example, three quick changes: the first starts the timer and the other two set this
        // flag. At the time-out the flag restarts the timer once, so the rescaling runs only after
        // a quiet interval.
        FIsResizeDelayed = true;
    } else {
        FIsResizeEnqueued = true;
        FDelayedResize->start();
    }
}

void TFormMainOrvex::WMDelayedResize() {
    // The first rescaling waits for the first paint, at most FirstPaintWaitMs (a question at start
    // may hold the paint back). The wait is idle: the paint event or the time-out comes back here.
    if (!FFirstPaintCalled && isVisible()) {
        if (!FFirstPaintWaited.isValid()) {
            // The wait is counted from the first attempt, so later visits use only the time left.
            FFirstPaintWaited.start();
        }
        const qint64 left = FirstPaintWaitMs - FFirstPaintWaited.elapsed();
        if (left > 0) {
            FFirstPaintTimeout->start(static_cast<int>(left));
            return;
        }
    }
    // Stopped in case the resize timer came back here while a first-paint wait was still pending.
    FFirstPaintTimeout->stop();
    // A change that came during the wait puts off the rescaling by one more interval.
    if (FIsResizeDelayed) {
        FIsResizeDelayed = false;
        FDelayedResize->start();
        return;
    }
    // If the rescaling throws, the handler restores the cursor and clears the queued flag before
    // rethrowing, so later size changes can queue a rescaling again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        PerformResize();
        ShowNotebook();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        FIsResizeEnqueued = false;
        throw;
    }
    QApplication::restoreOverrideCursor();
    FIsResizeEnqueued = false;
}

void TFormMainOrvex::MainResizeHelperUpdateControlLocation(QWidget* Control) {
    if (!ViewSwitcher) {
        return;
    }
    if (TBaseView* view = ViewSwitcher->CategoryActiveView()) {
        // The active view of the current category sizes the control.
        view->UpdateControlSize(Control);
    }
}

void TFormMainOrvex::paintEvent(QPaintEvent* Event) {
    if (!FFirstPaintCalled) {
        // Only the first paint is recorded.
        FFirstPaintCalled = true;
        // A rescaling waiting for this paint runs right after it, not inside it.
        if (FFirstPaintTimeout && FFirstPaintTimeout->isActive()) {
            FFirstPaintTimeout->start(0);
        }
    }
    QWidget::paintEvent(Event);
}

void TFormMainOrvex::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // FormShow runs after the base class has handled the show event.
    FormShow();
}

void TFormMainOrvex::closeEvent(QCloseEvent* Event) {
    FormCloseQuery();
    QWidget::closeEvent(Event);
}

void TFormMainOrvex::MainPanelStatusBarResize() {
    if (OnStatusBarResize) {
        OnStatusBarResize(FMainPanelStatusBar);
    }
}

bool TFormMainOrvex::eventFilter(QObject* Watched, QEvent* Event) {
    // Status-bar size changes are ignored while the form is being destroyed.
    if (Watched == FMainPanelStatusBar && Event->type() == QEvent::Resize && !FDestroying) {
        MainPanelStatusBarResize();
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TFormMainOrvex::IsFullScreenActive() const {
    return windowState().testFlag(Qt::WindowFullScreen);
}

void TFormMainOrvex::WMFullScreenOn() {
    // The pause keeps resizeEvent from hiding the contents and queuing rescalings while the state
    // changes. The contents are hidden once here, and FormResize queues one rescaling afterwards.
    FPauseResizer = true;
    HideContentForResize();
    // The saved state is what WMFullScreenOff restores; for example, a maximised window returns to
    // maximised.
    FSavedWindowState = windowState();
    // The wait panel is painted before and after the state change, so it stays visible throughout.
    FPnlResizingWait->repaint();
    setWindowState(Qt::WindowFullScreen);
    FPnlResizingWait->repaint();
    FPauseResizer = false;
    FormResize();
}

void TFormMainOrvex::WMFullScreenOff() {
    FPauseResizer = true;
    HideContentForResize();
    FPnlResizingWait->repaint();
    setWindowState(FSavedWindowState);
    FPnlResizingWait->repaint();
    FPauseResizer = false;
    FormResize();
}

TFormMainOrvexQuarn::TFormMainOrvexQuarn(QWidget* Parent) : TFormMainOrvex(Parent) {
    // Only the object name differs from the base form.
    setObjectName(QStringLiteral("FormMainOrvexQuarn"));
}
