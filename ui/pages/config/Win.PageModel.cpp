/*
 * Builds the model page: a TCtlModelChart on the left and a control column for tilt and move, the
 * two idle points, working pressure, chart zoom and an options menu, all tied to the Tarvo
 * module's UI state. Bound model-point changes only set FUpdateModelRequired, some also
 * FUpdateModelRefreshPoints, and UpdateCyclicValues draws once per tick through UpdateModel, which
 * also refreshes the tilt and move texts and the enabling that auto-verification imposes. The
 * tilt, move and idle-point buttons write UI-state variables under section locks and mark the
 * model as manually changed, which UpdateUI uses to write the model when the page is left.
 * InitDependencies subscribes the six model messages and the shortcut target; CleanDependencies,
 * also run by the destructor, undoes both. Keys reach the chart through OnAppShortCut only while
 * the page is active.
 */
#include "Win.PageModel.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "ControlAlign.h"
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
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "UpDown.h"
#include "Win.CtlModelChart.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

// The messages of the controller's model actions and preferences.
const char* const KModelMessages[] = {"UPDATE_MODEL", "SET_MODEL",   "STANDARD_MODEL",
                                      "READ_MODEL",   "WRITE_MODEL", "MODEL_MULTIPLIER"};

// Upper bound, in ms, that the move and tilt buttons clamp gas times to; the lower bound is 0.
constexpr double KMaxGasTime = 60;
// The two idle points keep at least this gap in petrol time (ms).
constexpr double KIdleGap = 0.3;

// Null when the controller or the named action is missing; Checked then reads false.
TAction* ControllerAction(const char* Name) {
    return ::OrvexControllerVcl ? ::OrvexControllerVcl->Action(Name) : nullptr;
}

bool Checked(const char* Name) {
    const TAction* action = ControllerAction(Name);
    return action && action->isChecked();
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Text, const QRect& Geometry) {
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Geometry);
    return label;
}

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name, const QRect& Geometry) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setGeometry(Geometry);
    return edit;
}

// The range is in the up-down's own units; the idle up-downs count tenths of a millisecond.
TUpDown* UpDown(QWidget* Parent, const char* Name, int Min, int Max, const QRect& Geometry) {
    auto* upDown = new TUpDown(Parent);
    upDown->setObjectName(QLatin1String(Name));
    upDown->SetRange(Min, Max);
    upDown->setGeometry(Geometry);
    return upDown;
}

// The section lock is held for the read and released on return.
double Read(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->DoubleValue();
}

}  // namespace

// FTarvo and FUi may stay null when the module is missing; most methods check FUi before touching
// variables.
TPageModel::TPageModel(QObject* AOwner, bool AutoCreateView) : TBaseView(AOwner, AutoCreateView) {
    // The page's name is its caption: the view switcher and the hidden model actions know it so.
    setObjectName(QStringLiteral("PageModel"));
    setWindowTitle(QStringLiteral("PageModel"));
    if (::OrvexManager) {
        FTarvo = dynamic_cast<TModuleTarvo*>(::OrvexManager->GetModuleByName(QStringLiteral("Tarvo")));
    }
    FUi = FTarvo ? FTarvo->UIState() : nullptr;
    CreateControls();

    FCtlModel = new TCtlModelChart(this);
    FCtlModel->hide();
    // With no owner only the prefix remains as the chart's name.
    FCtlModel->setObjectName(QStringLiteral("CtlModelChart_") + (AOwner ? AOwner->objectName() : QString()));
    FCtlModel->SetModelControlsPanel(PnlControls);
    QWidget* panel = FCtlModel->Panel();
    panel->setParent(PnlModel);
    panel->setGeometry(PnlModel->rect());
    SetAlign(panel, alClient);
    panel->show();
    // The chart's own move and tilt controls reuse the page's handlers, so both routes apply the
    // same authorisation check and step sizes.
    FCtlModel->OnMoveModel = [this](QObject* Sender, TUDBtnType Button) {
        UpDModelMoveClick(Sender, Button);
    };
    FCtlModel->OnTiltModel = [this](QObject* Sender, TUDBtnType Button) {
        UpDModelTiltClick(Sender, Button);
    };
    FCtlModel->SetUpdateInvalidGasMapPanelLocation(true);
    // Recomputes the chart width whenever the scroll box resizes, so the zoom ratio from the
    // slider holds.
    FCtlModel->OnScrollBoxResize = [this] { TrBModelChartMaxXChange(); };
    FCtlModel->PrepareShowHideConfigSetting();

    // Binding needs the chart (for Chart()) and the named idle controls, so it must come after
    // both exist; the last call sizes the chart for the slider's starting value.
    BindVariables();
    Realign(PnlPage);
    TrBModelChartMaxXChange();
}

// Releases this page's thread options and subscriptions and unbinds its controls before the chart
// is deleted.
TPageModel::~TPageModel() {
    if (::OrvexManager) {
        ::OrvexManager->ReleaseThreadOptions(this);
    }
    CleanDependencies();
    if (Binder) {
        Binder->UnbindControls(this);
    }
    // The chart takes its content panel out of this page's layout as it goes.
    delete FCtlModel;
}

void TPageModel::CreateControls() {
    PnlPage = new QWidget(PnlView());
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    PnlPage->setGeometry(PnlView()->rect());
    SetAlign(PnlPage, alClient);

    PnlControls = new QWidget(PnlPage);
    PnlControls->setObjectName(QStringLiteral("PnlControls"));
    PnlControls->resize(190, PnlPage->height());
    SetAlign(PnlControls, alRight);
    PnlModel = new QWidget(PnlPage);
    PnlModel->setObjectName(QStringLiteral("PnlModel"));
    SetAlign(PnlModel, alClient);

    AdvGwBModelOptions = new TAdvGlowButton(PnlControls);
    AdvGwBModelOptions->setObjectName(QStringLiteral("AdvGwBModelOptions"));
    AdvGwBModelOptions->SetCaption(::Translate("Options"));
    AdvGwBModelOptions->setGeometry(6, 4, 178, 30);
    // Parented to the page, so Qt deletes the menu with it.
    PopMnModel = new TAdvPopupMenu(this);
    PopMnModel->setObjectName(QStringLiteral("PopMnModel"));
    if (Styles) {
        PopMnModel->SetMenuStyler(Styles->MenuOfficeStyler);
    }
    const auto add = [this](const char* Name) {
        if (TAction* action = ControllerAction(Name)) {
            PopMnModel->addAction(action);
        }
    };
    add("ActPreferenceModelAutoSave");
    add("ActPreferenceModelMultiplier");
    PopMnModel->addSeparator();
    add("ActReadModelFromFile");
    add("ActModelStandard");
    PopMnModel->addSeparator();
    MnIAutoVer = PopMnModel->addAction(::Translate("Auto-Verification"));
    MnIAutoVer->setObjectName(QStringLiteral("MnIAutoVer"));
    MnIAutoVer->setCheckable(true);
    // Inverts the auto-verify option; the check mark is set from the variable on each popup
    // (OnPopup below), not from the action's toggle.
    connect(MnIAutoVer, &QAction::triggered, this, [this] {
        if (FUi) {
            TVariable::TSectionLock lock;
            FUi->FOptionAutoVerifyEnabled->InvertBoolValue();
        }
    });
    PopMnModel->addSeparator();
    add("ActMarkingsAdd");
    add("ActSynchMarkingsClear");
    PopMnModel->addSeparator();
    add("ActDlgSubstractValDI");
    PopMnModel->OnPopup = [this](TAdvPopupMenu*) {
        if (FUi) {
            TVariable::TSectionLock lock;
            MnIAutoVer->setChecked(FUi->FOptionAutoVerifyEnabled->Enabled());
        }
    };
    AdvGwBModelOptions->SetDropDownMenu(PopMnModel);
    AdvGwBModelOptions->SetDropDownButton(true);

    PnlModelCalibration = new QWidget(PnlControls);
    PnlModelCalibration->setObjectName(QStringLiteral("PnlModelCalibration"));
    PnlModelCalibration->setGeometry(6, 38, 178, 54);
    auto* tiltText = Label(PnlModelCalibration, "LblModelTiltText", ::Translate("Tilt [%]"), {0, 2, 80, 22});
    tiltText->setToolTip(::Translate("Model Tilt [%]"));
    EdtModelTilt = ReadOnlyEdit(PnlModelCalibration, "EdtModelTilt", {84, 2, 70, 24});
    // The tilt and move up-downs act only through their click handlers; their positions are set
    // back to 0 whenever the page becomes active.
    UpDModelTilt = UpDown(PnlModelCalibration, "UpDModelTilt", -30000, 30000, {156, 2, 18, 24});
    UpDModelTilt->OnClick = [this](QObject* Sender, TUDBtnType Button) { UpDModelTiltClick(Sender, Button); };
    LblModelMoveText =
        Label(PnlModelCalibration, "LblModelMoveText", ::Translate("Move [ms]"), {0, 28, 80, 22});
    EdtModelMove = ReadOnlyEdit(PnlModelCalibration, "EdtModelMove", {84, 28, 70, 24});
    UpDModelMove = UpDown(PnlModelCalibration, "UpDModelMove", -30000, 30000, {156, 28, 18, 24});
    UpDModelMove->OnClick = [this](QObject* Sender, TUDBtnType Button) { UpDModelMoveClick(Sender, Button); };

    ChBIdleModelActive = new QCheckBox(::Translate("Idle model"), PnlControls);
    ChBIdleModelActive->setObjectName(QStringLiteral("ChBIdleModelActive"));
    ChBIdleModelActive->setGeometry(6, 94, 178, 22);

    PnlIdleModel = new QWidget(PnlControls);
    PnlIdleModel->setObjectName(QStringLiteral("PnlIdleModel"));
    PnlIdleModel->setGeometry(6, 116, 178, 70);
    Label(PnlIdleModel, "LblIdleTb", ::Translate("Tb [ms]"), {28, 0, 70, 18});
    Label(PnlIdleModel, "LblIdleTg", ::Translate("Tg [ms]"), {104, 0, 70, 18});
    Label(PnlIdleModel, "LblIdleP1", QStringLiteral("P1"), {0, 20, 26, 22});
    Label(PnlIdleModel, "LblIdleP2", QStringLiteral("P2"), {0, 45, 26, 22});
    // Each idle row pairs an edit with an up-down; Point picks idle point 0 or 1, and Tb picks its
    // Tb variable or, when false, its Tg. The names are found later with Ctl<>, so they must match
    // those in BindVariables, UpdateControlSize and IdlePointClick.
    const struct {
        const char* Edit;
        const char* UpDown;
        int Point;
        bool Tb;
        QRect Geometry;
    } idle[] = {
        {"EdtConfCalIdlePointX1", "UpDConfCalIdlePointX1", 0, true, {28, 20, 52, 22}},
        {"EdtConfCalIdlePointY1", "UpDConfCalIdlePointY1", 0, false, {104, 20, 52, 22}},
        {"EdtConfCalIdlePointX2", "UpDConfCalIdlePointX2", 1, true, {28, 45, 52, 22}},
        {"EdtConfCalIdlePointY2", "UpDConfCalIdlePointY2", 1, false, {104, 45, 52, 22}},
    };
    for (const auto& row : idle) {
        ReadOnlyEdit(PnlIdleModel, row.Edit, row.Geometry);
        // The up-down sits 2 pixels right of its edit and is 34 pixels narrower, e.g. edit
        // {28,20,52,22} gives {82,20,18,22}; its range 0..250 means 0..25.0 ms in tenths.
        TUpDown* upDown = UpDown(PnlIdleModel, row.UpDown, 0, 250,
                                 row.Geometry.translated(row.Geometry.width() + 2, 0).adjusted(0, 0, -34, 0));
        const int point = row.Point;
        const bool tb = row.Tb;
        // Point and Tb are captured by value, so each handler keeps its own row's values after the
        // loop ends.
        upDown->OnClick = [this, point, tb](QObject*, TUDBtnType) { IdlePointClick(point, tb); };
    }

    auto* pressure = new QWidget(PnlControls);
    pressure->setObjectName(QStringLiteral("OptionWorkingPressure"));
    pressure->setGeometry(6, 182, 178, 46);
    Label(pressure, "LblWorkingPressure", ::Translate("Working pressure"), {0, 0, 178, 18});
    Label(pressure, "LblWorkingPressureUnit", QStringLiteral("[bar]"), {120, 20, 56, 26});
    GwBConfWorkingPressure = new TAdvGlowButton(pressure);
    GwBConfWorkingPressure->setObjectName(QStringLiteral("GwBConfWorkingPressure"));
    GwBConfWorkingPressure->SetCaption(::Translate("Select"));
    GwBConfWorkingPressure->setGeometry(0, 20, 114, 26);

    Label(PnlControls, "LblModelChartMaxX", ::Translate("Max"), {6, 228, 40, 20});
    TrBModelChartMaxX = new QSlider(Qt::Horizontal, PnlControls);
    TrBModelChartMaxX->setObjectName(QStringLiteral("TrBModelChartMaxX"));
    // Range 10..25 starting at 25, the unzoomed width; smaller values widen the chart (see
    // TrBModelChartMaxXChange).
    TrBModelChartMaxX->setRange(10, 25);
    TrBModelChartMaxX->setValue(25);
    TrBModelChartMaxX->setGeometry(46, 228, 138, 20);
    connect(TrBModelChartMaxX, &QSlider::valueChanged, this, [this] { TrBModelChartMaxXChange(); });
}

// Without a binder or UI state nothing is bound, and variable changes then never trigger a redraw.
void TPageModel::BindVariables() {
    if (!Binder || !FUi) {
        return;
    }
    // both asks for a redraw with a point refresh; redraw asks for a redraw only.
    const auto both = [this](const TVariableChange&) { SetUpdateFlags(true); };
    const auto redraw = [this](const TVariableChange&) { SetUpdateFlags(false); };
    QObject* chart = FCtlModel->Chart();
    for (TModelPoint* p : FUi->FLocalModelPoints) {
        for (TVariable* v : {static_cast<TVariable*>(p->FTb), static_cast<TVariable*>(p->FTg)}) {
            Binder->BindReadOnly(v, this, both);
            Binder->BindReadOnly(v, chart, redraw);
        }
    }
    if (FTarvo && FTarvo->FModelTemplate) {
        // Template indices 0..79 are probed; indices without a point are skipped.
        for (int i = 0; i < 80; ++i) {
            if (TModelPoint* p = FTarvo->FModelTemplate->GetModMapTemplate(i)) {
                Binder->BindReadOnly(p->FTb, this, both);
                Binder->BindReadOnly(p->FTg, this, both);
            }
        }
    }
    Binder->Bind(FUi->FOptionUseOnIdleModel, ChBIdleModelActive, QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    // The idle panel's visibility follows the same option as the checkbox.
    Binder->Bind(FUi->FOptionUseOnIdleModel, PnlIdleModel, QStringLiteral("Visible"),
                 {boReadOnly, boBoolValue});
    Binder->BindReadOnly(FUi->FOptionUseOnIdleModel, FCtlModel,
                         [this](const TVariableChange&) { FCtlModel->SetIdleModelActive(); });
    const char* upDowns[2][2] = {{"UpDConfCalIdlePointX1", "UpDConfCalIdlePointY1"},
                                 {"UpDConfCalIdlePointX2", "UpDConfCalIdlePointY2"}};
    const char* edits[2][2] = {{"EdtConfCalIdlePointX1", "EdtConfCalIdlePointY1"},
                               {"EdtConfCalIdlePointX2", "EdtConfCalIdlePointY2"}};
    // For each idle point and each of Tb and Tg: a redraw request, the up-down position in tenths
    // (e.g. 1.2 ms gives 12), and the formatted value in the edit.
    for (std::size_t p = 0; p < 2; ++p) {
        TModelPoint* point = FUi->FIdlePoints[p];
        for (std::size_t t = 0; t < 2; ++t) {
            TVariable* v = t == 0 ? static_cast<TVariable*>(point->FTb) : static_cast<TVariable*>(point->FTg);
            Binder->BindReadOnly(v, PnlIdleModel, redraw);
            auto* upDown = Ctl<TUpDown>(upDowns[p][t]);
            Binder->BindReadOnly(v, upDown, [upDown](const TVariableChange& Change) {
                upDown->SetPosition(int(Round(Read(Change.Variable) * 10)));
            });
            auto* edit = Ctl<QLineEdit>(edits[p][t]);
            Binder->BindReadOnly(v, edit, [edit](const TVariableChange& Change) {
                TVariable::TSectionLock lock;
                edit->setText(Change.Variable->Formatted());
            });
        }
    }
    const auto enabling = [this](const TVariableChange&) { UpdateVerificationEnabling(); };
    // Both the auto-verify option and the idle-point readiness re-run the enabling.
    Binder->BindReadOnly(FUi->FOptionAutoVerifyEnabled, PnlModelCalibration, enabling);
    Binder->BindReadOnly(FUi->FIdlePointIsReady, PnlModelCalibration, enabling);
    if (BindingUtils) {
        BindingUtils->BindInjectorsControl(LblModelMoveText);
    }
    // The working-pressure menu offers 0.7 to 2.5 bar in 0.1 steps, 19 choices.
    Binder
        ->Bind(FUi->FWorkingPressure, GwBConfWorkingPressure, QStringLiteral("Caption"),
               {boReadWrite, boValueMenu})
        ->SetMenuValueArray(
            {0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5},
            QStringLiteral("%.1f"), QStringLiteral("%.0f"), QString(), QString(), 1, 0);
    Binder->Bind(FUi->FWorkingPressure, GwBConfWorkingPressure, QStringLiteral("Hint"),
                 {boReadOnly, boVarHint});
}

// Never clears the refresh flag: a pending refresh survives later redraw-only requests until
// UpdateModel runs.
void TPageModel::SetUpdateFlags(bool RefreshPoints) {
    FUpdateModelRequired = true;
    if (RefreshPoints) {
        FUpdateModelRefreshPoints = true;
    }
}

// ------------------------------------------------------------------------------------------------
// view operations

void TPageModel::InitDependencies() {
    // Syncs the multiplier series with the preference before any MODEL_MULTIPLIER message arrives.
    FCtlModel->SetMultiplierSerieVisible(Checked("ActPreferenceModelMultiplier"));
    if (MessageQueue && !FSubscribed) {
        FSubscribed = true;
        for (const char* name : KModelMessages) {
            MessageQueue->Subscribe(QLatin1String(name), false,
                                    TMessageHandler(this, &TPageModel::OnModelMessage));
        }
    }
    if (::OrvexControllerVcl) {
        ::OrvexControllerVcl->RegisterShortCutTarget(this);
    }
    FCtlModel->InitShowHideDependencies();
}

// Also run by the destructor; the FSubscribed flag keeps a second call from unsubscribing again.
void TPageModel::CleanDependencies() {
    if (::OrvexControllerVcl) {
        ::OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
    if (MessageQueue && FSubscribed) {
        FSubscribed = false;
        for (const char* name : KModelMessages) {
            MessageQueue->UnSubscribe(QLatin1String(name),
                                      TMessageHandler(this, &TPageModel::OnModelMessage));
        }
    }
}

void TPageModel::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    for (QWidget* w : {PnlPage, PnlIdleModel}) {
        SetPanelColor(w, Styles->CustomWindowColor());
    }
}

void TPageModel::UpdateControlSize(QWidget*) {
    // Matches each idle up-down's height to its edit, found by the up-down's name with UpD
    // replaced by Edt.
    for (const char* name : {"UpDConfCalIdlePointX1", "UpDConfCalIdlePointY1", "UpDConfCalIdlePointX2",
                             "UpDConfCalIdlePointY2"}) {
        TUpDown* upDown = Ctl<TUpDown>(name);
        const QString edit = QString::fromLatin1(name).replace(QStringLiteral("UpD"), QStringLiteral("Edt"));
        if (auto* e = findChild<QLineEdit*>(edit)) {
            upDown->resize(upDown->width(), e->height());
        }
    }
    FCtlModel->SetUpdateInvalidGasMapPanelLocation(true);
    TImages::ApplySettingsImages(AdvGwBModelOptions);
}

// Tooltips naming the keys the chart's manual-edit buttons answer to; any chart control that is
// not found is skipped.
void TPageModel::RetranslateUI() {
    const auto chartHint = [this](const char* Name, const QString& Text) {
        if (QWidget* w = FCtlModel->Control(Name)) {
            w->setToolTip(Text);
        }
    };
    const QString ctrlKey = QStringLiteral("%1 (Ctrl+%2)");
    const QString key = QStringLiteral("%1 (%2)");
    chartHint("BtBEditManualPrev", ctrlKey.arg(::Translate("Previous point"), ::Translate("Left")));
    chartHint("BtBEditManualNext", ctrlKey.arg(::Translate("Next point"), ::Translate("Right")));
    chartHint("BtBModelManualUp", key.arg(::Translate("Move up"), ::Translate("Up")));
    chartHint("BtBModelManualDown", key.arg(::Translate("Move down"), ::Translate("Down")));
    chartHint("BtBModelManualLeft", key.arg(::Translate("Move left"), ::Translate("Left")));
    chartHint("BtBModelManualRight", key.arg(::Translate("Move right"), ::Translate("Right")));
    chartHint("BtBEditManualAdd", key.arg(::Translate("Add point"), QStringLiteral("Insert")));
    chartHint("BtBEditManualRemove", key.arg(::Translate("Remove point"), QStringLiteral("Delete")));
    // Through the members: the page's panel lives in its host, out of reach of a search from here.
    UpDModelTilt->setToolTip(
        QStringLiteral("%1 (%2 / %3)")
            .arg(::Translate("Model tilt"), ::Translate("PageUp"), ::Translate("PageDown")));
    UpDModelMove->setToolTip(
        QStringLiteral("%1 (Ctrl+%2 / Ctrl+%3)")
            .arg(::Translate("Model move"), ::Translate("PageUp"), ::Translate("PageDown")));
    ChBIdleModelActive->setToolTip(::Translate("Idle model") + QStringLiteral(" (") + ::Translate("RPM") +
                                   QStringLiteral(" &lt;1200)"));
}

// Requests the live map variables and the petrol and gas maps while active, and releases this
// page's request when not.
void TPageModel::SetThreadOptions(bool ViewActive) {
    if (!::OrvexManager) {
        return;
    }
    if (ViewActive) {
        ::OrvexManager->RequestThreadOptions(this, {optRealVarsMaps, optMapPetrol, optMapGas});
    } else {
        ::OrvexManager->ReleaseThreadOptions(this);
    }
}

// Draws at most once per tick; the Options button turns green when autosave or the multiplier is
// on, or when auto-verification is both offered and enabled.
void TPageModel::UpdateCyclicValues() {
    if (FUpdateModelRequired) {
        UpdateModel(FUpdateModelRefreshPoints);
    }
    FCtlModel->UpdateCyclicValues();
    const bool autoVer = FTarvo && FTarvo->ShowAutoVerificationOption();
    MnIAutoVer->setVisible(autoVer);
    bool verifyOn = false;
    if (FUi) {
        TVariable::TSectionLock lock;
        verifyOn = FUi->FOptionAutoVerifyEnabled->Enabled();
    }
    const bool green = Checked("ActPreferenceModelAutoSave") || Checked("ActPreferenceModelMultiplier") ||
                       (autoVer && verifyOn);
    AdvGwBModelOptions->SetFontColor(green ? clGreen : clWindowText);
}

// On activation: leaves edit mode, sets both up-downs back to 0, draws and requests all map
// blocks. On deactivation with a manual change pending and autosave off, writes the model through
// the controller before leaving edit mode.
void TPageModel::UpdateUI(bool ViewActive) {
    if (::OrvexControllerVcl) {
        ::OrvexControllerVcl->EnableTimerRpmMapBeep(ViewActive);
        ::OrvexControllerVcl->EnableHiddenModelActions();
    }
    if (ViewActive) {
        FCtlModel->SetUpdateInvalidGasMapPanelLocation(true);
        FCtlModel->SetEditMode(false);
        UpDModelTilt->SetPosition(0);
        UpDModelMove->SetPosition(0);
        UpdateModel(FUpdateModelRefreshPoints);
        if (FTarvo) {
            FTarvo->RequireReadAllMapBlocksInThread();
        }
        return;
    }
    bool manual = false;
    if (FUi) {
        TVariable::TSectionLock lock;
        manual = FUi->FLocalModelManualChange->Enabled();
    }
    if (manual && !Checked("ActPreferenceModelAutoSave") && ::OrvexControllerVcl) {
        ::OrvexControllerVcl->ActModelWriteExecute();
    }
    FCtlModel->SetEditMode(false);
}

// Only while active; combines the keyboard modifiers with the mouse buttons held now and keeps
// them in FKeyShift, so click handlers reached from the chart read the key's state rather than the
// live keyboard; reset after.
bool TPageModel::OnAppShortCut(QKeyEvent* Event) {
    if (!FIsActive) {
        return false;
    }
    TShiftState shift = ShiftStateOf(Event->modifiers());
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) {
        shift.Include(ssLeft);
    }
    if (buttons & Qt::RightButton) {
        shift.Include(ssRight);
    }
    if (buttons & Qt::MiddleButton) {
        shift.Include(ssMiddle);
    }
    bool handled = false;
    FKeyShift = shift;
    FCtlModel->ChartKeyboardEvent(VirtualKeyOf(Event), handled, shift);
    FKeyShift.reset();
    return handled;
}

// ------------------------------------------------------------------------------------------------
// model

void TPageModel::UpdateModel(bool RefreshPoints) {
    // Auto-verify state first, then the drawing, then the tilt and move texts the chart formats,
    // then the enabling; both pending flags clear at the end.
    FCtlModel->UpdateOptionAutoVerify();
    FCtlModel->DrawModelChart(RefreshPoints);
    QString tilt, move;
    FCtlModel->FormatModelTiltMoveParameters(tilt, move);
    EdtModelTilt->setText(tilt);
    EdtModelMove->setText(move);
    UpdateVerificationEnabling();
    FUpdateModelRequired = false;
    FUpdateModelRefreshPoints = false;
}

// A shortcut being handled supplies its own shift state; otherwise the live keyboard state is
// used.
TShiftState TPageModel::ClickShiftState() const {
    return FKeyShift ? *FKeyShift : TCommonUi::KeyboardShiftState();
}

// Refused with a warning beep unless an authorised offline action is allowed and UI state exists.
// Every point's Tg moves by 0.1 ms, or 1 ms with Shift, clamped to 0..60; e.g. Tg 59.5 with Shift
// and Next gives 60.
void TPageModel::UpDModelMoveClick(QObject*, TUDBtnType Button) {
    if (!::OrvexLogic || !::OrvexLogic->AuthorizedOfflineAction() || !FUi) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("UpDModelMoveClick"), false);
        }
        return;
    }
    const double size = ClickShiftState().Contains(ssShift) ? 1 : 0.1;
    const double step = Button == btNext ? size : -size;
    const int count = int(FCtlModel->Points().size());
    for (int i = 0; i < count; ++i) {
        const double tg = std::clamp(FCtlModel->Points()[std::size_t(i)].Tg + step, 0.0, KMaxGasTime);
        {
            TVariable::TSectionLock lock;
            // Marks the model as manually changed before each write; UpdateUI uses the mark to
            // write the model on leaving.
            FUi->FLocalModelManualChange->SetIntValue(1);
        }
        FCtlModel->SetModelPointTgValue(i, true, tg);
    }
    UpdateModel(false);
}

// Scales every point's Tg except the one at index 0 by 1.01, by 1.1 with Shift, by 1.3 with Shift
// and Ctrl; Ctrl alone does nothing. Prev uses the reciprocal, e.g. Tg 10 with Shift and Prev
// gives about 9.09.
void TPageModel::UpDModelTiltClick(QObject*, TUDBtnType Button) {
    if (!::OrvexLogic || !::OrvexLogic->AuthorizedOfflineAction() || !FUi) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("UpDModelTiltClick"), false);
        }
        return;
    }
    const TShiftState shift = ClickShiftState();
    double factor = 1.01;
    if (shift.Contains(ssShift)) {
        factor = shift.Contains(ssCtrl) ? 1.3 : 1.1;
    } else if (shift.Contains(ssCtrl)) {
        return;
    }
    if (Button == btPrev) {
        factor = 1 / factor;
    }
    const int count = int(FCtlModel->Points().size());
    for (int i = 1; i < count; ++i) {
        const double tg = std::clamp(FCtlModel->Points()[std::size_t(i)].Tg * factor, 0.0, KMaxGasTime);
        {
            TVariable::TSectionLock lock;
            FUi->FLocalModelManualChange->SetIntValue(1);
        }
        FCtlModel->SetModelPointTgValue(i, true, tg);
    }
    UpdateModel(false);
}

// The up-down's position in tenths becomes the new value, e.g. position 15 gives 1.5 ms.
void TPageModel::IdlePointClick(int Point, bool Tb) {
    if (!FUi) {
        return;
    }
    static const char* const names[2][2] = {{"UpDConfCalIdlePointX1", "UpDConfCalIdlePointY1"},
                                            {"UpDConfCalIdlePointX2", "UpDConfCalIdlePointY2"}};
    static const char* const edits[2][2] = {{"EdtConfCalIdlePointX1", "EdtConfCalIdlePointY1"},
                                            {"EdtConfCalIdlePointX2", "EdtConfCalIdlePointY2"}};
    TUpDown* upDown = Ctl<TUpDown>(names[Point][Tb ? 0 : 1]);
    TModelPoint* point = FUi->FIdlePoints[std::size_t(Point)];
    TVariable* variable = Tb ? static_cast<TVariable*>(point->FTb) : static_cast<TVariable*>(point->FTg);
    const double value = upDown->Position() / 10.0;
    if (Tb) {
        // The first idle point stays at least 0.3 ms below the second.
        const double other = Read(FUi->FIdlePoints[Point == 0 ? 1 : 0]->FTb);
        // Point 0's Tb may not exceed the other's minus 0.3 ms, and point 1's may not fall below
        // the other's plus 0.3 ms; the 1e-9 slack absorbs rounding. E.g. with P2 at 2.0, P1 may go
        // up to 1.7, and 1.8 is refused.
        const bool allowed = Point == 0 ? value <= other - KIdleGap + 1e-9 : value >= other + KIdleGap - 1e-9;
        if (!allowed) {
            if (Common) {
                Common->WarningBeep(QStringLiteral("UpDIdlePointTb1Changed"), false);
            }
            // A refused value puts the up-down back to the variable's current value.
            upDown->SetPosition(int(Round(Read(variable) * 10)));
            return;
        }
    }
    // No write when the value differs by less than 0.0001, which also avoids a needless change
    // notification.
    if (std::fabs(Read(variable) - value) < 0.0001) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        variable->SetDoubleValue(value);
    }
    Ctl<QLineEdit>(edits[Point][Tb ? 0 : 1])->deselect();
}

// Chart width is the viewport width times the slider maximum divided by the position; e.g. a
// 500-pixel viewport gives 1250 at position 10 and 500 at 25. The position is kept at least 1 so
// the division never hits zero.
void TPageModel::TrBModelChartMaxXChange() {
    QScrollArea* box = FCtlModel->ScrollBox();
    const int position = std::max(1, TrBModelChartMaxX->value());
    const int width = int(Round(double(box->viewport()->width()) * TrBModelChartMaxX->maximum() / position));
    FCtlModel->Chart()->resize(width, box->viewport()->height());
}

// Returns unless called on the page's own thread. While model auto-verification runs, the
// calibration panel, the idle panel and the Options button are disabled with a hint, and the tilt
// and move texts are hidden.
void TPageModel::UpdateVerificationEnabling() {
    if (QThread::currentThread() != thread() || !FUi) {
        return;
    }
    bool active = false;
    {
        TVariable::TSectionLock lock;
        active = FUi->IsAutoVerifyActiveModel();
    }
    const QString hint = ::Translate("Auto-Setup verification in progress");
    for (QWidget* w : {PnlModelCalibration, PnlIdleModel, static_cast<QWidget*>(AdvGwBModelOptions)}) {
        if (CommonUi) {
            CommonUi->EnableControls(w, !active, !active, active ? hint : QString());
        } else {
            w->setEnabled(!active);
        }
    }
    EdtModelTilt->setVisible(!active);
    EdtModelMove->setVisible(!active);
    FCtlModel->UpdatePanelManualEditVisibility();
}

// UPDATE_MODEL and SET_MODEL redraw with a point refresh; STANDARD_MODEL and READ_MODEL leave edit
// mode, READ_MODEL after focusing the chart; MODEL_MULTIPLIER re-reads the preference for the
// multiplier series.
void TPageModel::OnModelMessage(const TMessageParams& Params) {
    const QString name = Params.MessageName();
    if (name == QLatin1String("UPDATE_MODEL") || name == QLatin1String("SET_MODEL")) {
        UpdateModel(true);
    } else if (name == QLatin1String("STANDARD_MODEL")) {
        FCtlModel->SetEditMode(false);
    } else if (name == QLatin1String("READ_MODEL")) {
        FCtlModel->Chart()->setFocus();
        FCtlModel->SetEditMode(false);
    } else if (name == QLatin1String("MODEL_MULTIPLIER")) {
        FCtlModel->SetMultiplierSerieVisible(Checked("ActPreferenceModelMultiplier"));
    }
}
