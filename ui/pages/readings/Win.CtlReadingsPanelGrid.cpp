/*
 * Builds a readings panel with three strips on top: the communication speed, a fixed status area,
 * and a row of gas valve and emulator indicators. Below them sits a scrolled grid, with a features
 * column beside it. The constructor requires four modules, the data recorder and the global values
 * panel, and throws before building anything if one is absent. The grid's cells, groups and
 * bindings live in a TGridData filled by the catalogue. The selectable rows reach the values
 * panel's channels through TReadingsChannelsOfRecorder. Option messages and the cyclic update only
 * set visibility or refresh flags, or mark bindings, and the grid data acts on those flags in
 * CheckAndSelectableGrid and CheckAndUpdateGrid.
 */
#include "Win.CtlReadingsPanelGrid.h"

#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.ReadingsGrid.h"
#include "Win.ReadingsPanelCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// The values panel's channels as the selectable rows see them; nothing once the panel is gone.
class TReadingsChannelsOfRecorder : public IReadingsChannels {
public:
    // The panel is held through a QPointer, so once the values panel is destroyed every method
    // below returns its empty result instead of reaching a dead object.
    explicit TReadingsChannelsOfRecorder(TCtlRecorderPanel* Panel) : FPanel(Panel) {}
    int FindRecorderVariable(const QString& Name) override {
        // Returns -1 both when no candidate has the name and when the panel is gone.
        return FPanel ? FPanel->CandidateIndexOf(Name) : -1;
    }
    void SetChannelVariable(int Channel, int Index) override {
        if (FPanel) {
            FPanel->SelectVariableForChannel(Channel, Index);
        }
    }
    TVariableRec* ChannelRec(int Channel) override {
        // GetValue is reached only after Has accepts the channel, so an out-of-range channel
        // yields nullptr rather than indexing past the values.
        return Has(Channel) ? FPanel->GetValue(Channel).ARec : nullptr;
    }
    QString ChannelValueText(int Channel) override {
        return Has(Channel) ? FPanel->GetValue(Channel).AValue->text() : QString();
    }
    QString ChannelValueHint(int Channel) override {
        return Has(Channel) ? FPanel->GetValue(Channel).AValue->toolTip() : QString();
    }
    QString ChannelCaption(int Channel) override {
        return Has(Channel) ? FPanel->GetValue(Channel).BDesc->text() : QString();
    }

private:
    // Valid channels run from 0 to ValuesCount() - 1; with the three values prepared in
    // PrepareReadingsPanel, only 0, 1 and 2 pass.
    bool Has(int Channel) const { return FPanel && Channel >= 0 && Channel < FPanel->ValuesCount(); }

    // Becomes null by itself when the values panel is deleted, and every accessor relies on that.
    QPointer<TCtlRecorderPanel> FPanel;
};

// Has to be set before the grid panel is constructed; the constructor throws if it is still null.
TCtlRecorderPanel* ReadingsRecorderPanel = nullptr;

namespace {

// Background of the grid and the scroll area, applied in BuildGrid; a readings styler later
// overwrites the grid's copy with its own colour.
constexpr TColor GridColor = 0xD0D0D0;
constexpr TColor ChannelColor = 0x6E1500;
constexpr int FeaturesWidth = 40;  // room for the features panel's captions ("MOSA*")
// Shared by the speed strip and the cylinder switch strip, so the two strips match in height.
constexpr int StripHeight = 26;
// The status panel's content: its two strips and the switch area between them.
constexpr int StatusHeight = 147;
// The speed label's colour query: this value back means the variable has no colour of its own.
constexpr TColor NoBaudRateColor = 0x123456;
// Half of a blink period: a label toggles once its stopwatch has run longer than this, so a full
// on/off cycle takes a little over a second.
constexpr std::uint64_t InjectionBlinkMs = 500;
// Tag for the grid cell bindings and the cylinder count binding; the speed label's binding is
// registered without it.
const char* const BindingCategory = "CtlReadingsPanelGrid";

// Without Common the text comes back untranslated, so the hooks and menus still get a caption.
QString Tr(const QString& Text) {
    return Common ? Common->GnuGetText().GetText(Text) : Text;
}

// The groups the build shows; the hardware adaptation decides about the rest.
const char* const InitiallyShownGroups[] = {
    "PanelMainInjectionTime", "PanelMainDITrueTimePetrol", "PanelMainReadingsRPM", "PanelMainG4Press",
    "PanelMainReadingsLoad",  "PanelMainReadingsCustom",   "PanelMainOBDFuelTrim", "PanelMainOBDLambdaUEGO",
    "PanelMainOBDCustom",     "PanelMainEmulM48"};

}  // namespace

TCtlReadingsPanelGrid::TCtlReadingsPanelGrid(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("CtlReadingsPanelGrid"));
    if (OrvexManager) {
        FTarvo = OrvexManager->FindModule<TModuleTarvo>();
        FDI = OrvexManager->FindModule<TModuleDI>();
        FEmul = OrvexManager->FindModule<TModuleEmul>();
        FOBD = OrvexManager->FindModule<TModuleOBD>();
    }
    // All six dependencies are checked before FPanel exists, so a failure leaves no half-built
    // content.
    if (!FTarvo || !FDI || !FEmul || !FOBD || !DataRecorder || !ReadingsRecorderPanel) {
        throw EProgrammingError(
            QStringLiteral("The readings panel needs the modules, the recorder and its values panel"));
    }
    FRecorderPanel = ReadingsRecorderPanel;
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlReadings"));
    // Fills whichever panel hosts it (the main window's readings area).
    SetAlign(FPanel, alClient);
    auto* layout = new QVBoxLayout(FPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must follow the layout's creation: BuildStrips fetches FPanel's layout and casts it to a
    // QVBoxLayout, and the strips land above the readings row because they are added first.
    BuildStrips();
    auto* readings = new QHBoxLayout;
    readings->setContentsMargins(0, 0, 0, 0);
    readings->setSpacing(0);
    // Stretch 1 gives the readings row all the height the fixed strips leave over.
    layout->addLayout(readings, 1);
    FScrbReadings = new QScrollArea(FPanel);
    FScrbReadings->setObjectName(QStringLiteral("ScrbReadings"));
    FScrbReadings->setFrameShape(QFrame::NoFrame);
    // The grid keeps its own size; its width is set from the viewport's Resize event in
    // eventFilter.
    FScrbReadings->setWidgetResizable(false);
    FScrbReadings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrbReadings->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FViewport = FScrbReadings->viewport();
    // Watched so the grid's width follows the scroll area's client width.
    FViewport->installEventFilter(this);
    readings->addWidget(FScrbReadings, 1);
    FMainAdvPanelFeatures = new TAdvPanel(FPanel);
    FMainAdvPanelFeatures->setObjectName(QStringLiteral("MainAdvPanelFeatures"));
    FMainAdvPanelFeatures->setFixedWidth(FeaturesWidth);
    // Shown once the features panel has moved its content in.
    FMainAdvPanelFeatures->hide();
    // Watched for ChildAdded, which shows the panel.
    FMainAdvPanelFeatures->installEventFilter(this);
    readings->addWidget(FMainAdvPanelFeatures);

    FGridReadings = new TOrvexReadingsGrid;
    FGridReadings->setObjectName(QStringLiteral("GridReadings"));
    // With no data rows at this point, row 0 gives the grid something to hold until BuildGrid sets
    // the columns and hides it.
    FGridReadings->SetRowCount(1);  // row 0 stays empty and hidden
    FGridReadings->OnDrawCell = [this](int C, int R, const TGridRect& Rect, TGridDrawState S) {
        GridReadingsDrawCell(C, R, Rect, S);
    };
    FGridReadings->OnClickCell = [this](int R, int C) { GridReadingsClickCell(R, C); };
    // These two handlers dereference FGridData without a check; the grid data is created in
    // BuildGrid, still inside this constructor.
    FGridReadings->OnGetCellCursor = [this](int C, int R) { return FGridData->GetCellData(C, R)->Cursor; };
    FGridReadings->OnGridHint = [this](int C, int R) { return FGridData->GetCellData(C, R)->Hint; };
    FGridReadings->OnMouseMove = [this](int X, int Y) { GridReadingsMouseMove(X, Y); };
    FGridReadings->OnMouseLeave = [this] { GridReadingsMouseLeave(); };
    FGridReadings->OnMouseDown = [this](Qt::MouseButton B, int X, int Y) { GridReadingsMouseDown(B, X, Y); };
    FGridReadings->OnResize = [this] { GridReadingsResize(); };
    FScrbReadings->setWidget(FGridReadings);

    FPopMnTrueTimeCylDI = new TAdvPopupMenu(this);
    FPopMnTrueTimeCylDI->setObjectName(QStringLiteral("PopMnTrueTimeCylDI"));
    FPopMnTrueTimeCylDI->OnPopup = [this](TAdvPopupMenu*) { PopMnTrueTimeCylDIPopup(); };

    // The current translation setting is saved and switched off for the build, then restored on
    // both the normal path and the rethrow path.
    const bool translating = Common && Common->TranslationEnabled();
    if (Common) {
        Common->SetTranslationEnabled(false);
    }
    try {
        BuildGrid();
        BindVariables();
    } catch (...) {
        if (Common) {
            Common->SetTranslationEnabled(translating);
        }
        throw;
    }
    if (Common) {
        Common->SetTranslationEnabled(translating);
    }
}

TCtlReadingsPanelGrid::~TCtlReadingsPanelGrid() {
    if (Binder) {
        // Bindings made against this widget and its children go first, before any widget they
        // refer to is deleted.
        Binder->UnbindControls(this);
        // The host took the content panel: its bindings go with this panel all the same.
        if (FPanel && !isAncestorOf(FPanel)) {
            Binder->UnbindControls(FPanel);
        }
    }
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("THREAD_OPTIONS_CHANGED"),
                                  TMessageHandler(this, &TCtlReadingsPanelGrid::OnThreadOptionsChanged));
        MessageQueue->UnSubscribe(
            QStringLiteral("READING_PANEL_OPTIONS_CHANGED"),
            TMessageHandler(this, &TCtlReadingsPanelGrid::OnReadingPanelOptionsChanged));
    }
    // The grid's handlers reach the grid data; the grid goes first, heard by nothing.
    if (FPanel) {
        // The viewport and the injection label live under FPanel, so their filters are removed
        // here, before that tree is deleted.
        FViewport->removeEventFilter(this);
        FInjTimeLabel->removeEventFilter(this);
        FGridReadings->OnDrawCell = nullptr;
        FGridReadings->OnMouseLeave = nullptr;
        delete FPanel.data();
    }
    // The grid data goes only after the grid widget, so no handler still attached to the grid can
    // reach freed data.
    FGridData.reset();
    // The values panel outlives the grid: its handlers into the grid go with the grid.
    if (FRecorderPanel) {
        FRecorderPanel->FOnVariableChannelChange = nullptr;
        FRecorderPanel->FOnGetMenuContext = nullptr;
    }
}

void TCtlReadingsPanelGrid::BuildStrips() {
    // Assumes the constructor already gave FPanel its vertical layout; the strips are appended in
    // order: speed, status area, cylinder switch.
    auto* layout = static_cast<QVBoxLayout*>(FPanel->layout());
    // The communication speed, with the fast-link action beside it.
    FMainAdvPanelBaudRate = new TAdvPanel(FPanel);
    FMainAdvPanelBaudRate->setObjectName(QStringLiteral("MainAdvPanelBaudRate"));
    FMainAdvPanelBaudRate->setFixedHeight(StripHeight);
    auto* speed = new QHBoxLayout(FMainAdvPanelBaudRate);
    speed->setContentsMargins(4, 2, 2, 2);
    speed->setSpacing(4);
    FLblBaudRateDesc = new QLabel(::Translate("Communication speed:"), FMainAdvPanelBaudRate);
    FLblBaudRateDesc->setObjectName(QStringLiteral("LblBaudRateDesc"));
    speed->addWidget(FLblBaudRateDesc);
    FMainPnlBaudRateStatus = new QWidget(FMainAdvPanelBaudRate);
    FMainPnlBaudRateStatus->setObjectName(QStringLiteral("MainPnlBaudRateStatus"));
    auto* statusLayout = new QHBoxLayout(FMainPnlBaudRateStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // Placeholder text; BaudRateChanged replaces the text, hint and colour whenever the bound
    // speed variable changes.
    FLblBaudRateStatus = new QLabel(QStringLiteral("STANDARD"), FMainPnlBaudRateStatus);
    FLblBaudRateStatus->setObjectName(QStringLiteral("LblBaudRateStatus"));
    FLblBaudRateStatus->setAlignment(Qt::AlignCenter);
    QFont bold = FLblBaudRateStatus->font();
    bold.setBold(true);
    FLblBaudRateStatus->setFont(bold);
    statusLayout->addWidget(FLblBaudRateStatus);
    // Stretch 1 lets the status take all the width between the caption and the button.
    speed->addWidget(FMainPnlBaudRateStatus, 1);
    FBtnActDeviceBaudRate = new QToolButton(FMainAdvPanelBaudRate);
    FBtnActDeviceBaudRate->setObjectName(QStringLiteral("BtnActDeviceBaudRate"));
    FBtnActDeviceBaudRate->setText(::Translate("FAST"));
    FBtnActDeviceBaudRate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBtnActDeviceBaudRate, &QToolButton::clicked, this, [this] {
        TCommonUi::ExecuteActionOrBeep(
            OrvexControllerVcl ? OrvexControllerVcl->Action("ActDeviceFastCommunication") : nullptr, this);
    });
    // Right-click opens the fast-communication test menu at the button; nothing happens if the
    // menu service or that menu is missing.
    connect(FBtnActDeviceBaudRate, &QToolButton::customContextMenuRequested, this, [this](const QPoint& At) {
        if (QMenu* menu =
                OrvexMenus ? OrvexMenus->Menu(QStringLiteral("PopMnTestFastCommunication")) : nullptr) {
            menu->popup(FBtnActDeviceBaudRate->mapToGlobal(At));
        }
    });
    speed->addWidget(FBtnActDeviceBaudRate);
    layout->addWidget(FMainAdvPanelBaudRate);

    FMainPanelSwitch = new QWidget(FPanel);
    FMainPanelSwitch->setObjectName(QStringLiteral("MainPanelSwitch"));
    // Fixed height only; nothing is placed in this area here.
    FMainPanelSwitch->setFixedHeight(StatusHeight);
    layout->addWidget(FMainPanelSwitch);

    // The gas valve and the eight gas emulators: a click switches them.
    FMainAdvPanelCylSwitch = new TAdvSmoothPanel(FPanel);
    FMainAdvPanelCylSwitch->setObjectName(QStringLiteral("MainAdvPanelCylSwitch"));
    FMainAdvPanelCylSwitch->setFixedHeight(StripHeight);
    FMainAdvPanelCylSwitch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMainAdvPanelCylSwitch, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        if (QMenu* menu = OrvexMenus ? OrvexMenus->Menu(QStringLiteral("PopMnPanelCylSwitch")) : nullptr) {
            menu->popup(FMainAdvPanelCylSwitch->mapToGlobal(At));
        }
    });
    auto* cylinders = new QHBoxLayout(FMainAdvPanelCylSwitch);
    cylinders->setContentsMargins(4, 2, 4, 2);
    cylinders->setSpacing(3);
    // Each indicator is a 22×22 child of the switch strip, appended in call order, so the valve
    // comes first and emulators 1 to 8 follow.
    const auto indicator = [this, cylinders](const QString& Name, const QString& Caption, TColor Color) {
        auto* st = new TAdvSmoothStatusIndicator(FMainAdvPanelCylSwitch);
        st->setObjectName(Name);
        st->SetCaption(Caption);
        st->SetFillColor(Color);
        st->setFixedSize(22, 22);
        cylinders->addWidget(st);
        return st;
    };
    FStIGasValve = indicator(QStringLiteral("StIGasValve"), QStringLiteral("0"), clYellow);
    // Emulator n is stored at index n - 1 and captioned n, so the array runs 0..7 for captions
    // 1..8.
    for (int n = 1; n <= 8; ++n) {
        FStIGasEmulatorMask[n - 1] =
            indicator(QStringLiteral("StIGasEmulatorMask%1").arg(n), QString::number(n), clLime);
        FStIGasEmulatorMask[n - 1]->setCursor(Qt::PointingHandCursor);
    }
    // The stretch keeps the nine indicators packed to the left.
    cylinders->addStretch(1);
    layout->addWidget(FMainAdvPanelCylSwitch);
}

void TCtlReadingsPanelGrid::PrepareReadingsPanel() {
    FRecorderPanel->SetVariablesType(RECORDER_ALL_VARIABLES);
    FRecorderPanel->SetPanelColors({ChannelColor, ChannelColor, ChannelColor});
    // Three value channels, matching the three ChannelColor entries above.
    FRecorderPanel->PrepareValuesPanel(3, false);
    FRecorderPanel->SetMinMaxMenuVisible(false);
    FRecorderPanel->SetDefaultMenuVisible(true);
    // The handler is installed before BuildGrid creates FGridData, hence the null check. It only
    // raises a flag, and the selectable rows are rebuilt on the next CheckAndSelectableGrid.
    FRecorderPanel->FOnVariableChannelChange = [this](QObject*) {
        if (FGridData) {
            FGridData->FUpdateSelectableRequired = true;
        }
    };
}

// Order matters here. The values panel is prepared before FChannels wraps it and before the
// catalogue builds groups that use it. The column count is set before GridReadingsResize, which
// does nothing unless ColCount equals ColumnCount.
void TCtlReadingsPanelGrid::BuildGrid() {
    // Shown as the fast-link action is when the grid is built.
    QAction* fast = OrvexControllerVcl ? OrvexControllerVcl->Action("ActDeviceFastCommunication") : nullptr;
    // Visibility is sampled once, here; the strip does not follow later changes to the action.
    FMainAdvPanelBaudRate->setVisible(fast && fast->isVisible());
    if (BindingUtils) {
        // The array is copied into a vector so the indicators are passed to the emulator mask
        // binding in order, emulator 1 first.
        BindingUtils->BindEmulatorMask(std::vector<TAdvSmoothStatusIndicator*>(
                                           std::begin(FStIGasEmulatorMask), std::end(FStIGasEmulatorMask)),
                                       false);
        BindingUtils->BindGasValveState(FStIGasValve, false);
    }
    // The recorder page's availability (the controller's outputs and debug readings); no colours
    // item, and the items show the variables' names.
    FRecorderPanel->FOnGetMenuContext = [] { return ProgramRecorderMenuContext(nullptr); };
    PrepareReadingsPanel();
    FChannels = std::make_unique<TReadingsChannelsOfRecorder>(FRecorderPanel);

    FGridData = std::make_unique<TGridData>(FGridReadings, FChannels.get());
    TReadingsGridHooks& hooks = FGridData->FHooks;
    // The grid data calls these hooks while it draws and configures, so each answer reflects the
    // controller's and modules' state at that moment.
    hooks.IsActiveCylinder = [](int Cylinder) {
        return OrvexLogic && OrvexLogic->IsActiveCylinder(Cylinder);
    };
    hooks.GasLabelsBlink = [this] { return FTarvo->ShouldReadingsPanelGasLabelsBlink(); };
    hooks.RawTbDIFull = [this] { return ActionChecked("ActPreferenceReadingsPanelRawTbDIFull"); };
    hooks.RawTbDICompact = [this] { return ActionChecked("ActPreferenceReadingsPanelRawTbDICompact"); };
    hooks.EmulRecCategories = [this] { return FEmul->RecCategoryList(); };
    hooks.ObdRecCategories = [this] { return FOBD->RecCategoryList(); };
    hooks.Translate = [](const QString& Text) { return Tr(Text); };

    // A child of the grid, handed to the injection-time group as its header label;
    // UpdateHeaderLabel repositions it after each column resize.
    FInjTimeLabel = new QLabel(FGridReadings);
    FInjTimeLabel->setObjectName(QStringLiteral("InjTimeLabel"));
    FInjTimeLabel->setAlignment(Qt::AlignCenter);
    FInjTimeLabel->setCursor(Qt::PointingHandCursor);
    FInjTimeLabel->installEventFilter(this);

    // Builds every group from the four modules' UI states and returns the injection-time group,
    // which alone gets the header label.
    TReadingsInjTimeGroup* injection = BuildReadingsPanelCatalogue(
        FGridData.get(), {FTarvo->UIState(), FDI->UIState(), FEmul->UIState(), FOBD->UIState()},
        FChannels.get());
    injection->FHeaderLabel = FInjTimeLabel;
    // Saved after the catalogue has set up the values panel's channels.
    FRecorderPanel->SaveDefaultLayout();

    FGridReadings->SetColCount(ColumnCount);
    GridReadingsResize();
    // Hides the placeholder row 0 from the constructor.
    FGridReadings->HideRow(0);
    QPalette palette = FGridReadings->palette();
    palette.setColor(QPalette::Window, ColorToQColor(GridColor));
    FGridReadings->setPalette(palette);
    FGridReadings->setAutoFillBackground(true);
    FScrbReadings->setPalette(palette);
    FGridData->ConfigureGrid();
    // Only these groups start visible. A name the catalogue did not create is ignored by
    // ShowReadingsPanel.
    for (const char* name : InitiallyShownGroups) {
        ShowReadingsPanel(QString::fromLatin1(name), true);
    }
    FGridData->UpdateSelectablePanelsConfig();
    // Both flags are raised, so the first UpdateUI or cyclic update configures the selectable rows
    // and redraws the grid.
    FGridData->FUpdateGridRequired = true;
}

void TCtlReadingsPanelGrid::BindVariables() {
    // Without a Binder the grid is still built, but no cell follows its variables.
    if (!Binder) {
        return;
    }
    // Each variable gets one read-only binding whose change handler goes to that variable's own
    // TCellBinding, so only its cells react.
    for (const auto& [variable, binding] : FGridData->FCellBindings) {
        TCellBinding* cells = binding.get();
        Binder->BindReadOnly(
            variable, FGridReadings, [cells](const TVariableChange&) { cells->OnVariableChange(); },
            QString::fromLatin1(BindingCategory));
    }
    // A change in the configured cylinder count requests a full grid refresh instead of updating
    // single cells.
    Binder->BindReadOnly(
        FTarvo->UIState()->FConfigCylindersCount, FGridReadings,
        [this](const TVariableChange&) { RequestFullRefresh(); }, QString::fromLatin1(BindingCategory));
    Binder->BindReadOnly(FTarvo->UIState()->FLocalBaudRate, FLblBaudRateStatus,
                         [this](const TVariableChange& Change) { BaudRateChanged(Change); });
    if (BindingUtils) {
        BindingUtils->BindSignalization(
            FInjTimeLabel, BindingUtils->Handler(&TBindingUtils::SignalizationFlagChanged_Universal), true);
    }
}

void TCtlReadingsPanelGrid::BaudRateChanged(const TVariableChange& Change) {
    QString text;
    QString hint;
    TColor color = NoBaudRateColor;
    {
        // Text, hint and colour are read inside one section lock. The label itself is only changed
        // after the lock is released.
        TVariable::TSectionLock lock;
        text = Change.Variable->Formatted();
        hint = Change.Variable->VarHint();
        // NoBaudRateColor is passed as the fallback, so getting that same value back means the
        // variable has no colour.
        color = Change.Variable->GetColor(NoBaudRateColor);
    }
    FLblBaudRateStatus->setText(text);
    FLblBaudRateStatus->setToolTip(hint);
    // No colour of its own: the strip shows through.
    if (color == NoBaudRateColor) {
        FLblBaudRateStatus->setAutoFillBackground(false);
    } else {
        QPalette palette = FLblBaudRateStatus->palette();
        palette.setColor(QPalette::Window, ColorToQColor(color));
        FLblBaudRateStatus->setPalette(palette);
        FLblBaudRateStatus->setAutoFillBackground(true);
    }
}

TAdvPanelStyler* TCtlReadingsPanelGrid::PanelReadingsStyler() const {
    return FMainAdvPanelBaudRate->Styler();
}

// A null styler is stored as is, and the colours applied by an earlier styler stay on the widgets.
void TCtlReadingsPanelGrid::SetPanelReadingsStyler(TAdvPanelStyler* Value) {
    FMainAdvPanelBaudRate->SetStyler(Value);
    if (!Value) {
        return;
    }
    const QColor color = ColorToQColor(Value->Colors.Color);
    // The status box and the grid take the styler's main colour, which replaces the grid's
    // GridColor.
    for (QWidget* widget : {FMainPnlBaudRateStatus, static_cast<QWidget*>(FGridReadings)}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    // The cylinder strip keeps its other fill settings and takes only the four gradient colours
    // from the styler.
    TGDIPFill fill = FMainAdvPanelCylSwitch->Fill();
    fill.Color = Value->Colors.Color;
    fill.ColorTo = Value->Colors.ColorTo;
    fill.ColorMirror = Value->Colors.ColorMirror;
    fill.ColorMirrorTo = Value->Colors.ColorMirrorTo;
    FMainAdvPanelCylSwitch->SetFill(fill);
}

TAdvPanelStyler* TCtlReadingsPanelGrid::PanelFeaturesStyler() const {
    return FMainAdvPanelFeatures->Styler();
}

void TCtlReadingsPanelGrid::SetPanelFeaturesStyler(TAdvPanelStyler* Value) {
    FMainAdvPanelFeatures->SetStyler(Value);
}

void TCtlReadingsPanelGrid::ShowReadingsPanel(const QString& Name, bool Visible) {
    // An unknown name is ignored. Only the group's flag changes, so callers also request a grid
    // update for it to show.
    if (TGroup* group = FGridData->FindGroup(Name)) {
        group->FVisible = Visible;
    }
}

void TCtlReadingsPanelGrid::RequestFullRefresh() {
    FGridData->FUpdateGridRequired = true;
}

bool TCtlReadingsPanelGrid::ActionChecked(const char* Name) const {
    // False when the controller or the named action is missing, so any preference tied to a
    // missing action counts as off.
    QAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
    return action && action->isChecked();
}

// --- IBaseView

void TCtlReadingsPanelGrid::InitDependencies() {
    // Without a message queue the panel gets no option messages; the destructor unsubscribes the
    // same two handlers.
    if (!MessageQueue) {
        return;
    }
    MessageQueue->Subscribe(QStringLiteral("THREAD_OPTIONS_CHANGED"), false,
                            TMessageHandler(this, &TCtlReadingsPanelGrid::OnThreadOptionsChanged));
    MessageQueue->Subscribe(QStringLiteral("READING_PANEL_OPTIONS_CHANGED"), false,
                            TMessageHandler(this, &TCtlReadingsPanelGrid::OnReadingPanelOptionsChanged));
}

// Thread options only cause a full grid refresh.
void TCtlReadingsPanelGrid::OnThreadOptionsChanged(const TMessageParams&) {
    RequestFullRefresh();
}

// Panel options can change which groups are visible, so the visibility is worked out again from
// the hardware flags.
void TCtlReadingsPanelGrid::OnReadingPanelOptionsChanged(const TMessageParams&) {
    UpdateGUIToHardware();
}

void TCtlReadingsPanelGrid::UpdateInjTimeLabelText() {
    const bool direct = OrvexManager && OrvexManager->GetDirectInjection();
    // With direct injection the header names the dose as well.
    FInjTimeLabel->setText(
        Tr(direct ? QStringLiteral("Dose / Inj. time [ms]") : QStringLiteral("Injection time [ms]")));
}

void TCtlReadingsPanelGrid::RetranslateUI() {
    if (!FPanel) {
        return;
    }
    {
        // The speed variable is refreshed under the section lock, and the grid and the injection
        // header are then redrawn in the current language.
        TVariable::TSectionLock lock;
        FTarvo->UIState()->FLocalBaudRate->Refresh(true);
    }
    RequestFullRefresh();
    UpdateInjTimeLabelText();
}

void TCtlReadingsPanelGrid::BlinkInjectionLabels() {
    // Each stopwatch keeps a running flag and a start tick. For example, a stopwatch that starts
    // at t=0 is cleared at the first call after t=500, the hide flag flips, and if the condition
    // still holds it restarts at that tick.
    const std::uint64_t now = TickCount64();
    TUIStateTarvo* ui = FTarvo->UIState();
    // Petrol: once the condition ends, the running stopwatch stops at its next expiry.
    const bool petrol = FTarvo->ShouldReadingsPanelPetrolLabelsBlink();
    // A running petrol stopwatch is still checked after the condition ends, so the last toggle
    // still marks the bindings; no restart follows it.
    if ((petrol || FPetrolInjMicroInjBlinker.Running) &&
        FPetrolInjMicroInjBlinker.Elapsed(now) > InjectionBlinkMs) {
        FPetrolInjMicroInjBlinker = {};
        FPetrolInjMicroInjBlinkHideColor = !FPetrolInjMicroInjBlinkHideColor;
        // Marking the binding makes the Binder repaint the micro-injection cells with the new hide
        // state.
        Binder->MarkBindingsForUpdate(ui->FRealDetectedMicroInjMPI);
    }
    if (petrol && !FPetrolInjMicroInjBlinker.Running) {
        FPetrolInjMicroInjBlinker = {true, now};
    }
    const bool gas = FTarvo->ShouldReadingsPanelGasLabelsBlink();
    // Marks every injector correction flag, so each gas label is repainted.
    const auto markGasLabels = [ui] {
        for (TVariable* flag : ui->FLocalInjectorCorrectionActive) {
            Binder->MarkBindingsForUpdate(flag);
        }
    };
    if (gas) {
        if (FGasInjHeatBlinker.Elapsed(now) > InjectionBlinkMs) {
            FGasInjHeatBlinker = {};
            FGasInjHeatBlinkHideColor = !FGasInjHeatBlinkHideColor;
            markGasLabels();
        }
        if (!FGasInjHeatBlinker.Running) {
            FGasInjHeatBlinker = {true, now};
        }
    } else {
        // The labels painted orange last are painted once more in their own colour.
        if (FGasInjHeatBlinking) {
            markGasLabels();
        }
        // The gas state is reset at once when its condition ends, unlike the petrol stopwatch,
        // which winds down.
        FGasInjHeatBlinkHideColor = false;
        FGasInjHeatBlinker = {};
    }
    FGasInjHeatBlinking = gas;
    if (auto* injection = dynamic_cast<TReadingsInjTimeGroup*>(
            FGridData->FindGroup(QStringLiteral("PanelMainInjectionTime")))) {
        // The injection group gets the hide flags together with whether the petrol stopwatch still
        // runs.
        injection->FPetrolInjMicroInjBlinkHideColor = FPetrolInjMicroInjBlinkHideColor;
        injection->FPetrolInjMicroInjBlinkRunning = FPetrolInjMicroInjBlinker.Running;
        injection->FGasInjHeatBlinkHideColor = FGasInjHeatBlinkHideColor;
    }
}

void TCtlReadingsPanelGrid::UpdateCyclicValues() {
    // Does nothing once the content panel is gone.
    if (!FPanel) {
        return;
    }
    // BlinkInjectionLabels calls the Binder without a check, so it runs only when a Binder exists.
    if (Binder) {
        BlinkInjectionLabels();
    }
    // Blinking comes first, so the marked bindings and group flags are current when the selectable
    // rows and then the grid are brought up to date.
    FGridData->CheckAndSelectableGrid();
    FGridData->CheckAndUpdateGrid();
}

void TCtlReadingsPanelGrid::UpdateGUIToHardware() {
    if (!FPanel) {
        return;
    }
    // Without a controller the flags are all clear. Every hardware-dependent group is then hidden,
    // while PanelMainReadingsTemp is shown because obd is false.
    const TUIFlags flags = OrvexController ? OrvexController->UIFlags() : TUIFlags{};
    const auto flag = [&flags](TUIFlag F) { return bool(flags[static_cast<std::size_t>(F)]); };
    const bool obd = flag(uiOBD);
    const bool analog = flag(uiAnalogOutput);
    const auto show = [this](const char* Name, bool Visible) {
        ShowReadingsPanel(QString::fromLatin1(Name), Visible);
    };
    show("PanelMainDITrueTimePetrol", flag(uiDirect));
    show("PanelMainReadingsLoad", ActionChecked("ActPreferenceReadingsPanelShowLoad"));
    // The simple temperature group appears whenever OBD is off, and with OBD only if its
    // preference is checked.
    show("PanelMainReadingsTemp", !obd || ActionChecked("ActPreferenceReadingsPanelSimpleTemp"));
    show("PanelMainReadingsTemp_2", obd && ActionChecked("ActPreferenceReadingsPanelExtendedTemp"));
    show("PanelMainOBDFuelTrim", obd && ActionChecked("ActPreferenceReadingsPanelSimpleTrims"));
    show("PanelMainOBDFuelTrim_2", obd && ActionChecked("ActPreferenceReadingsPanelExtendedTrims"));
    show("PanelMainOBDLambdaUEGO", obd && ActionChecked("ActPreferenceReadingsPanelLamFull"));
    show("PanelMainOBDLambdaUEGO_ONLY", obd && ActionChecked("ActPreferenceReadingsPanelLamOnly"));
    show("PanelMainOBDLambda2_UEGO", obd && ActionChecked("ActPreferenceReadingsPanelLam2AndUego"));
    show("PanelMainOBDUEGO_ONLY", obd && ActionChecked("ActPreferenceReadingsPanelLamUEGO"));
    show("PanelMainOBDCustom", obd);
    show("PanelMainEmulM48", analog && ActionChecked("ActPreferenceReadingsPanelEmulFull"));
    show("PanelMainEmulM48_1_2", analog && ActionChecked("ActPreferenceReadingsPanelEmul12"));
    show("PanelMainEmulM48_1_3", analog && ActionChecked("ActPreferenceReadingsPanelEmul13"));
    show("PanelMainEmulM48_1_2_3", analog && ActionChecked("ActPreferenceReadingsPanelEmul123"));
    show("PanelMainEmulM48_1_5", analog && ActionChecked("ActPreferenceReadingsPanelEmul15"));
    // The basic emulator group is shown only for emulation without analog output, so it never
    // appears alongside the M48 groups.
    show("PanelMainEmulM32M32Basic", flag(uiEmul) && !analog);
    UpdateInjTimeLabelText();
    // Visibility changes only take effect once the grid is rebuilt, so a full refresh is
    // requested.
    RequestFullRefresh();
}

void TCtlReadingsPanelGrid::UpdateUI(bool ViewActive) {
    if (ViewActive && FPanel) {
        FGridData->CheckAndUpdateGrid();
        FGridData->CheckAndSelectableGrid();
    }
}

bool TCtlReadingsPanelGrid::OnAppMouseWheel(QWheelEvent* Event) {
    // Passes the vertical wheel delta and the cursor's screen position to the shared scroll
    // helper, and its return value decides whether the wheel event counts as handled.
    return TVclCommon::ScrollControlMouseWheel(FScrbReadings, Event->angleDelta().y(),
                                               Event->globalPosition().toPoint());
}

// --- the grid's handlers

void TCtlReadingsPanelGrid::GridReadingsDrawCell(int Col, int Row, const TGridRect& Rect, unsigned State) {
    // Hot-tracking follows FMouseRow, not the grid's own state: the flag is added for that row and
    // removed for every other. The hovered row may be a grid row or the injection label's row.
    State = Row == FGridData->FMouseRow ? (State | gdHotTrack) : (State & ~unsigned(gdHotTrack));
    FGridData->DrawCell(FGridReadings, Col, Row, Rect, State);
}

void TCtlReadingsPanelGrid::GridReadingsClickCell(int Row, int Col) {
    FGridData->ClickCell(FGridReadings, Col, Row);
}

void TCtlReadingsPanelGrid::GridReadingsMouseMove(int X, int Y) {
    int col = 0;
    int row = -1;
    // A point outside any cell counts as row -1, meaning no hovered row.
    if (!FGridReadings->MouseToCell(X, Y, col, row)) {
        row = -1;
    }
    // Only a row change repaints, and both the old and the new row are redrawn so the highlight
    // moves.
    if (row != FGridData->FMouseRow) {
        FGridReadings->RepaintRow(FGridData->FMouseRow);
        FGridData->FMouseRow = row;
        FGridReadings->RepaintRow(row);
    }
}

void TCtlReadingsPanelGrid::GridReadingsMouseLeave() {
    FGridReadings->RepaintRow(FGridData->FMouseRow);
    FGridData->FMouseRow = -1;
}

void TCtlReadingsPanelGrid::GridReadingsMouseDown(Qt::MouseButton Button, int X, int Y) {
    int col = 0;
    int row = 0;
    if (!FGridReadings->MouseToCell(X, Y, col, row)) {
        return;
    }
    const QPoint screen = FGridReadings->mapToGlobal(QPoint(X, Y));
    const auto within = [col, row](const TBaseCellObject* Cell) {
        // A cell spans columns FColIdx to FColIdx + FColCnt - 1 of its row; for example, FColIdx 2
        // with FColCnt 3 covers columns 2 to 4.
        return Cell->FRowIdx == row && col >= Cell->FColIdx && col <= Cell->FColIdx + Cell->FColCnt - 1;
    };
    if (Button == Qt::RightButton) {
        const TGroup* di = FGridData->FindGroup(QStringLiteral("PanelMainDITrueTimePetrol"));
        // A right-click anywhere in the DI true-time group's rows opens the cylinder menu and
        // takes precedence over the channel menus.
        if (di && row >= di->FFirstRowIdx && row <= di->FLastRowIdx) {
            FPopMnTrueTimeCylDI->popup(screen);
            return;
        }
        for (std::size_t i = 0; i < FGridData->FSelectableHeaders.size(); ++i) {
            if (within(FGridData->FSelectableHeaders[i])) {
                // Channel menus are numbered from 1, so the first selectable header opens channel
                // 1. Headers react only to the right button.
                FRecorderPanel->PopupChannelMenu(static_cast<int>(i) + 1, screen);
                return;
            }
        }
    }
    // Selectable values open their channel's menu on any button.
    for (std::size_t i = 0; i < FGridData->FSelectableValues.size(); ++i) {
        if (within(FGridData->FSelectableValues[i])) {
            FRecorderPanel->PopupChannelMenu(static_cast<int>(i) + 1, screen);
            return;
        }
    }
}

void TCtlReadingsPanelGrid::GridReadingsResize() {
    const int width = FGridReadings->width();
    // Nothing is done before the columns are set up or when the width is unchanged, so repeated
    // resize events at one width cost nothing.
    if (FGridReadings->ColCount() != ColumnCount || width == FlastWidth) {
        return;
    }
    FlastWidth = width;
    // Each column first gets the whole-number share; the remainder width - ColumnCount * base is
    // then handed out one pixel at a time.
    const int base = width / ColumnCount;
    FGridReadings->BeginUpdate();
    for (int col = 0; col < ColumnCount; ++col) {
        FGridReadings->SetColWidth(col, base);
    }
    int total = ColumnCount * base;
    static const int boundaries[] = {0, 48, 96, 72, 24, 60, 36, 84, 12};
    // Widens one column by a pixel until the total reaches the width, so the columns always add up
    // to exactly the grid's width.
    const auto grant = [this, &total, width](int Col) {
        if (total < width) {
            FGridReadings->SetColWidth(Col, FGridReadings->ColWidth(Col) + 1);
            ++total;
        }
    };
    // One pass grants 16 pixels; the remainder is below 96, so at most six passes run.
    for (int k = 0; k < ColumnCount && total < width; ++k) {
        for (int b : boundaries) {
            // The edge checks keep b + k and b - k - 1 from being used where the boundary sits at
            // the grid's first or last column.
            if (b < ColumnCount - 1) {
                grant(b + k);
            }
            if (b > 0) {
                grant(b - k - 1);
            }
        }
    }
    FGridReadings->EndUpdate();
    FGridReadings->update();
    // Column widths have changed, so the injection header label is placed again over its cells.
    if (auto* injection = dynamic_cast<TReadingsInjTimeGroup*>(
            FGridData ? FGridData->FindGroup(QStringLiteral("PanelMainInjectionTime")) : nullptr)) {
        injection->UpdateHeaderLabel(FGridReadings, FGridData.get());
    }
}

void TCtlReadingsPanelGrid::PopMnTrueTimeCylDIPopup() {
    // The menu is rebuilt on every popup, so its cylinder list follows the cylinders that are
    // active now.
    FPopMnTrueTimeCylDI->clear();
    TVariable* selected = FDI->UIState()->FDILocalSelectedCylinder;
    // A missing selected-cylinder variable counts as 0, which checks Auto detect.
    const int current = selected ? selected->IntValue() : 0;
    const auto add = [this, current](const QString& Caption, int Tag) {
        QAction* item = TCommonUi::CreateMenuItem(FPopMnTrueTimeCylDI, Caption, Tag, nullptr);
        item->setCheckable(true);
        item->setChecked(current == Tag);
        connect(item, &QAction::triggered, this, [this, item] { PopMnTrueTimeCylDIItemClick(item); });
    };
    // Tag 0 stands for auto detection; tags 1 to 8 are cylinder numbers, and only active cylinders
    // get an item.
    add(Tr(QStringLiteral("Auto detect")), 0);
    for (int n = 1; n <= 8; ++n) {
        if (OrvexLogic && OrvexLogic->IsActiveCylinder(n)) {
            add(Tr(QStringLiteral("Cylinder")) + QStringLiteral(" ") + QString::number(n), n);
        }
    }
    TCommonUi::CreateMenuItemDoubleSeparator(FPopMnTrueTimeCylDI);
    // Only actions the controller actually has are added after the separator.
    for (const char* name :
         {"ActPreferenceReadingsPanelRawTbDISimple", "ActPreferenceReadingsPanelRawTbDIFull",
          "ActPreferenceReadingsPanelRawTbDICompact"}) {
        if (QAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action(name) : nullptr) {
            TCommonUi::CreateMenuItemFromAction(FPopMnTrueTimeCylDI, action);
        }
    }
}

void TCtlReadingsPanelGrid::PopMnTrueTimeCylDIItemClick(QAction* Item) {
    if (Item && FDI->UIState()->FDILocalSelectedCylinder) {
        // The clicked item's tag goes straight into the selected-cylinder variable, so 0 selects
        // auto detection.
        FDI->UIState()->FDILocalSelectedCylinder->SetIntValue(TCommonUi::MenuItemTag(Item));
    }
}

void TCtlReadingsPanelGrid::InjTimeLabelClick() {
    if (auto* injection = dynamic_cast<TReadingsInjTimeGroup*>(
            FGridData->FindGroup(QStringLiteral("PanelMainInjectionTime")))) {
        injection->ExpanderClick(FInjTimeLabel);
        // The grid is refreshed at once instead of waiting for the next update flag, so the
        // expanded or collapsed rows show immediately.
        FGridData->RefreshGrid();
    }
}

bool TCtlReadingsPanelGrid::eventFilter(QObject* Watched, QEvent* Event) {
    // Pairs with the hide in the constructor: the features panel becomes visible when the first
    // child is moved into it. The event is then still passed on.
    if (Watched == FMainAdvPanelFeatures && Event->type() == QEvent::ChildAdded) {
        FMainAdvPanelFeatures->show();
    }
    if (Watched == FViewport && Event->type() == QEvent::Resize) {
        // The grid takes the scroll box's client width; its height is the sum of its rows.
        FGridReadings->resize(FScrbReadings->viewport()->width(), FGridReadings->height());
    } else if (Watched == FInjTimeLabel) {
        // Only a left-button release on the label is consumed; every other label event reaches the
        // base filter.
        switch (Event->type()) {
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
                    InjTimeLabelClick();
                    return true;
                }
                break;
            case QEvent::Enter:
                FGridReadings->RepaintRow(FGridData->FMouseRow);
                // Entering the label highlights the injection label's row as if the mouse were
                // over it in the grid, and leaving clears that highlight the way a grid leave
                // does.
                FGridData->FMouseRow = FGridData->FInjLabelRow;
                FGridReadings->RepaintRow(FGridData->FMouseRow);
                break;
            case QEvent::Leave:
                GridReadingsMouseLeave();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
