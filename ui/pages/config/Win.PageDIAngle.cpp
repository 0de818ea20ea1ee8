/*
 * The direct-injection angle page: TEngineDI builds the controls, this file moves them by name,
 * and the constructor adds map 8's grid control and an Options drop-down. The map's TCtlCorrsMap
 * is parented inside a centred label on the notebook's second page, and the label shows the
 * "disabled" caption that UpdateCyclicValues keeps current. The Options panel's visibility follows
 * map 8's enable flag through Binder. Its font colour follows three option messages from
 * MessageQueue. Keys reach the grid through OrvexControllerVcl's shortcut registration.
 * InitDependencies subscribes and registers, and CleanDependencies undoes both. The destructor
 * runs CleanDependencies and unbinds the panel. The other view operations call the base class
 * first, then pass on to the map control.
 */
#include "Win.PageDIAngle.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvKeys.h"
#include "AdvMenus.h"
#include "App.Custom.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.Images.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "Win.CtlCorrsMap.h"
#include "Win.EngineDI.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace {

// Map number of the angle-offset correction map. Map() is 1-based, so 8 reads FMapCorrs[7].
constexpr int KAngleMap = 8;
// Line break used inside the error and question texts of CopyRangesToMap.
const QString KCrLf = QStringLiteral("\r\n");
// The messages whose arrival makes UpdateOptionsFont re-colour the Options button. The same list
// drives subscribe and unsubscribe, so the two stay paired.
const char* const KOptionMessages[] = {"INVERTED_CORRS_MAP", "SMOOTHING_CORRS_MAP", "OUTPUT_1_CORRS_MAP"};

QString Tr(const char* Text) {
    return ::Translate(Text);
}

// Null when OrvexControllerVcl is not set. Every caller skips a null action.
TAction* Act(const char* Name) {
    return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
}

template <class T>
T* Child(QWidget* Parent, const char* Name) {
    // findChild searches recursively by default, so grandchildren of Parent are found too.
    return Parent->findChild<T*>(QLatin1String(Name));
}

// A name with no widget is skipped silently, which leaves that control where the engine's layout
// put it.
void Place(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    if (auto* widget = Child<QWidget>(Parent, Name)) {
        widget->setGeometry(X, Y, W, H);
    }
}

}  // namespace

void TPageDIAngle::BuildPageLayout(QWidget* Parent) {
    TEngineDI::BuildAngleLayout(Parent);
    // The readings go up in one row; the angle group takes the rest of the page, so that the map on
    // its advanced page has room.
    Place(Parent, "GrBGasAngleDelayTimeMsActual", 2, 2, 190, 30);
    // The two readings sit side by side: 190 px at x 2, then 190 px at x 196.
    Place(Parent, "GrBGasAngleDelayTimeMsMax", 196, 2, 190, 30);
    Place(Parent, "PnlPetrolInjSpaceFlags", 396, 2, 390, 60);
    // 786 px wide and 334 high (y 64 to 398). The notebook (y 44 + 262 = 306) and the two labels
    // at y 310 all fit inside it.
    Place(Parent, "GrBAngleGasDelay", 2, 64, 786, 334);
    // Beside the simple/map buttons, the map button as wide as the engine's layout makes it.
    Place(Parent, "PnlAngleGasDelayRefDisp", 328, 16, 300, 24);
    Place(Parent, "NtBAngle", 4, 44, 778, 262);
    Place(Parent, "LblAngleGasDelayActual", 8, 310, 200, 20);
    Place(Parent, "LblDIRpmInfo", 212, 310, 566, 20);
}

// LockedByPredefined is true, so the page is locked while a predefined settings set is active.
TPageDIAngle::TPageDIAngle(QObject* AOwner, bool AutoCreateView)
    : TEngineDrivenPage(AOwner, AutoCreateView,
                        {.Name = "PageDIAngle",
                         .Caption = "PageDIAngle",
                         .Layout = &TPageDIAngle::BuildPageLayout,
                         .LockedByPredefined = true}) {
    TModuleTarvo* tarvo = Tarvo();
    auto* group = Child<QWidget>(PnlPage(), "GrBAngleGasDelay");
    auto* notebook = Child<TRWNotebook>(PnlPage(), "NtBAngle");
    // The map goes on notebook->Page(1), so a notebook with fewer than two pages, or a missing
    // group, module or notebook, is a construction error.
    if (!tarvo || !group || !notebook || notebook->PageCount() < 2) {
        throw EProgrammingError(QStringLiteral("TPageDIAngle needs the main module and the angle layout"));
    }
    // --- the map control on the advanced page; the panel's caption shows when the map is off
    PnlAngleMap = new QLabel(notebook->Page(1));
    PnlAngleMap->setObjectName(QStringLiteral("PnlAngleMap"));
    PnlAngleMap->setAlignment(Qt::AlignCenter);
    SetAlign(PnlAngleMap, alClient);
    // Map(8) is not null here, because tarvo was checked just above.
    FCtlAngleMap = new TCtlCorrsMap(this, Map(KAngleMap));
    FCtlAngleMap->setObjectName(QStringLiteral("CtlCorrsMap_AngleMap"));
    FCtlAngleMap->PnlCorrsMap->setParent(PnlAngleMap);
    SetAlign(FCtlAngleMap->PnlCorrsMap, alClient);
    FCtlAngleMap->PnlCorrsMap->show();
    FCtlAngleMap->EnableEditing(ceJustEdit);
    FCtlAngleMap->PrepareShowHideConfigSetting();
    // Map 8 is switched with the page's simple/advanced buttons.
    FCtlAngleMap->ChBMapCorrsEnabled->hide();
    FCtlAngleMap->FAllowAutoJumpForView = false;

    // --- the Options drop-down
    PnlMapCorrsOptions = new QWidget(group);
    PnlMapCorrsOptions->setObjectName(QStringLiteral("PnlMapCorrsOptions"));
    PnlMapCorrsOptions->setGeometry(672, 14, 108, 28);
    AdvGwBMapCorrsOptions = new TAdvGlowButton(PnlMapCorrsOptions);
    AdvGwBMapCorrsOptions->setObjectName(QStringLiteral("AdvGwBMapCorrsOptions"));
    AdvGwBMapCorrsOptions->SetCaption(Tr("Options"));
    AdvGwBMapCorrsOptions->setFocusPolicy(Qt::NoFocus);
    AdvGwBMapCorrsOptions->setGeometry(0, 0, 108, 28);
    PopMnMapCorrsOptions = new TAdvPopupMenu(AdvGwBMapCorrsOptions);
    PopMnMapCorrsOptions->setObjectName(QStringLiteral("PopMnMapCorrsOptions"));
    AdvGwBMapCorrsOptions->SetDropDownMenu(PopMnMapCorrsOptions);
    AdvGwBMapCorrsOptions->SetDropDownButton(true);
    AdvGwBMapCorrsOptions->OnClick = [this](TAdvGlowButton* Sender) {
        // (0, height) in button coordinates is its bottom-left corner, so the menu opens directly
        // under the button.
        PopMnMapCorrsOptions->popup(Sender->mapToGlobal(QPoint(0, Sender->height())));
    };
    // Whatever item was chosen, or none, the grid returns to edit mode once the menu closes.
    connect(PopMnMapCorrsOptions, &QMenu::aboutToHide, this, [this] { FCtlAngleMap->EnterEditMode(); });
    BuildOptionsMenu();
    // Re-evaluated with the map's enable flag only: the settings panel's own toggle leaves it.
    if (Binder) {
        Binder->BindReadOnly(Map(KAngleMap)->FCorrsEnabled, PnlMapCorrsOptions,
                             [this](const TVariableChange&) { UpdateOptionsVisible(); });
    }
    // Runs once at construction whatever Binder does, so the panel has a state even when Binder is
    // null.
    UpdateOptionsVisible();
    // Null means every control, so the Options button gets its settings images straight away.
    UpdateControlSize(nullptr);
}

TPageDIAngle::~TPageDIAngle() {
    // Called qualified so this class's version runs. It unsubscribes the three messages and
    // unregisters the shortcut target before the page's members go.
    TPageDIAngle::CleanDependencies();
    if (Binder) {
        Binder->UnbindControls(PnlMapCorrsOptions);
    }
}

TModuleTarvo* TPageDIAngle::Tarvo() const {
    // Null when there is no OrvexManager or the module is not loaded. Callers check before using
    // it.
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

TMapCorrs* TPageDIAngle::Map(int Number) const {
    TModuleTarvo* tarvo = Tarvo();
    // Null without the module. Number is 1-based: 8 reads index 7.
    return tarvo ? tarvo->UIState()->FMapCorrs[std::size_t(Number - 1)] : nullptr;
}

void TPageDIAngle::BuildOptionsMenu() {
    QMenu* menu = PopMnMapCorrsOptions;
    // Shared controller actions are added only if the controller has them, so a missing action
    // leaves no gap.
    const auto add = [](QMenu* Into, const char* Name) {
        if (TAction* action = Act(Name)) {
            Into->addAction(action);
        }
    };
    add(menu, "ActPreferenceSmoothingCorrsMap");
    add(menu, "ActPreferenceInvertedCorrsMap");
    menu->addSeparator();
    QMenu* read = menu->addMenu(Tr("Read selected correction maps from file"));
    add(read, "ActReadCorrsMap8FromFile");
    menu->addSeparator();
    QMenu* ranges = menu->addMenu(Tr("Copy ranges"));
    ranges->setObjectName(QStringLiteral("MnICopyRanges"));
    const auto copy = [this, ranges](int Target, const QString& Caption) {
        QAction* item = ranges->addAction(Caption);
        item->setObjectName(QStringLiteral("MnICopyRangesToMap%1").arg(Target));
        connect(item, &QAction::triggered, this, [this, Target] { CopyRangesToMap(Target); });
        return item;
    };
    // Menu items 1 to 4 copy to maps 1 to 4. The "Map 5" item targets map 10.
    for (int n = 1; n <= 4; ++n) {
        // The placeholder is replaced after translation, so translated texts keep "%1" for the
        // number.
        copy(n, Tr("Copy ranges to Map &%1").replace(QStringLiteral("%1"), QString::number(n)));
    }
    copy(10, Tr("Copy ranges to Map &5"));
    ranges->addSeparator();
    int petrol = 1;
    // Maps 5, 6, 7 and 9 become "Add Petr." 1 to 4. Map 8 is skipped because it is the source, so
    // map 9 gets number 4.
    for (int n : {5, 6, 7, 9}) {
        copy(n, Tr("Copy ranges to Add Petr. %1").replace(QStringLiteral("%1"), QString::number(petrol++)));
    }
    ranges->addSeparator();
    // Only for the program's internal mode, which normal use never switches on.
    MnICopyRangesToMap11 = copy(11, Tr("..Copy ranges to Analog map 1"));
    MnICopyRangesToMap12 = copy(12, Tr("..Copy ranges to Analog map 2"));
    // Both items stay hidden. No code shown here makes them visible.
    MnICopyRangesToMap11->setVisible(false);
    MnICopyRangesToMap12->setVisible(false);
    menu->addSeparator();
    QAction* transform = menu->addAction(Tr("Transform"));
    transform->setObjectName(QStringLiteral("ActTransformCorrsMap"));
    connect(transform, &QAction::triggered, this, [this] { TransformMap(); });
    menu->addSeparator();
    add(menu, "ActMarkingsAdd");
    add(menu, "ActSynchMarkingsClear");
    menu->addSeparator();
    add(menu, "ActDlgSubstractValDI");
}

void TPageDIAngle::UpdateOptionsVisible() {
    TModuleTarvo* tarvo = Tarvo();
    const bool inUse = tarvo && tarvo->IsMapCorrsAngleDelayActiveAndSupported();
    // Visible only while the module reports the angle map active and supported and the map's
    // right-hand panel is visible within the map panel. If either is false, the drop-down is
    // hidden.
    PnlMapCorrsOptions->setVisible(inUse &&
                                   FCtlAngleMap->PnlCorrsMapRight->isVisibleTo(FCtlAngleMap->PnlCorrsMap));
}

void TPageDIAngle::UpdateOptionsFont(const TMessageParams&) {
    const auto checked = [](const char* Name) {
        TAction* action = Act(Name);
        return action && action->isChecked();
    };
    // Green when either the inverted or the smoothing preference is checked, otherwise the
    // window-text colour. The message parameters are not read.
    const bool green = checked("ActPreferenceInvertedCorrsMap") || checked("ActPreferenceSmoothingCorrsMap");
    AdvGwBMapCorrsOptions->SetFontColor(green ? RGBToColor(0, 128, 0) : clWindowText);
}

void TPageDIAngle::CopyRangesToMap(int Target) {
    TModuleTarvo* tarvo = Tarvo();
    // Copying map 8 onto itself, a target outside 1..12, or running without the module or Common
    // does nothing and shows no message.
    if (Target == KAngleMap || Target < 1 || Target > 12 || !tarvo || !Common) {
        return;
    }
    TMapCorrs* from = Map(KAngleMap);
    TMapCorrs* to = Map(Target);
    QString missing;
    // Both the row and column range types of map 8 are checked against the target. For example, if
    // only the row type is unsupported, missing gets one "  * name" line and the copy stops with
    // the error.
    for (TByteVariable* type : {from->FCorrsRangeRows, from->FCorrsRangeCols}) {
        if (!tarvo->IsMapCorrsRangeAvailable(to, type->IntValue())) {
            missing += KCrLf + QStringLiteral("  * ") +
                       (Custom ? Custom->MapMapCorrRangeToLongName(type->IntValue())
                               : QString::number(type->IntValue()));
        }
    }
    if (!missing.isEmpty()) {
        Common->ErrorMessage(QStringLiteral("!!! ") + Tr("Copy failed") + QStringLiteral(" !!!") + KCrLf +
                             KCrLf +
                             Tr("The following ranges are not supported on the target correction map") +
                             QStringLiteral(":") + missing);
        return;
    }
    const QString text = Tr("All ranges in target correction map will be overwritten.") + KCrLf + KCrLf +
                         Tr("Copy map ranges") + QStringLiteral(": \"") +
                         from->FormatMapCorrsCaption().trimmed() + QStringLiteral("\" -> \"") +
                         to->FormatMapCorrsCaption().trimmed() + QStringLiteral("\" ?");
    if (!Common->YesNoQuestion(text, Tr("Copy correction map"))) {
        return;
    }
    // Runs only after a yes. The gas map is then invalidated so logic that depends on it rebuilds.
    to->CopyMapCorrs(from, true, false, false);
    if (OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

void TPageDIAngle::TransformMap() {
    Map(KAngleMap)->Transform();
    // The control refreshes after map 8 changes, so the grid shows the transformed values.
    FCtlAngleMap->UpdateFuelPressureMap();
}

bool TPageDIAngle::OnAppShortCut(QKeyEvent* Event) {
    TModuleTarvo* tarvo = Tarvo();
    // Not handled, and left to other targets, unless the page is active and the angle map is in
    // use.
    if (!FIsActive || !tarvo || !tarvo->IsMapCorrsAngleDelayActiveAndSupported()) {
        return false;
    }
    TVirtualKey key = VirtualKeyOf(Event);
    // Events with no virtual key, such as a bare modifier, are passed over.
    if (key == 0) {
        return false;
    }
    bool handled = false;
    // The grid decides whether it consumed the key, and that decision is returned to the
    // controller.
    FCtlAngleMap->GridKeyboardEvent(this, key, handled, ShiftStateOf(Event->modifiers()));
    return handled;
}

// --- view operations

void TPageDIAngle::InitDependencies() {
    // Base first, then the page's own subscriptions. The handler built here must equal the one
    // passed to UnSubscribe in CleanDependencies.
    TEngineDrivenPage::InitDependencies();
    if (MessageQueue) {
        for (const char* name : KOptionMessages) {
            MessageQueue->Subscribe(QLatin1String(name), false,
                                    TMessageHandler(this, &TPageDIAngle::UpdateOptionsFont));
        }
    }
    if (OrvexControllerVcl) {
        OrvexControllerVcl->RegisterShortCutTarget(this);
    }
}

void TPageDIAngle::CleanDependencies() {
    TEngineDrivenPage::CleanDependencies();
    if (MessageQueue) {
        for (const char* name : KOptionMessages) {
            MessageQueue->UnSubscribe(QLatin1String(name),
                                      TMessageHandler(this, &TPageDIAngle::UpdateOptionsFont));
        }
    }
    if (OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
}

void TPageDIAngle::PrepareControls(TResizeHelper* AHelper) {
    TEngineDrivenPage::PrepareControls(AHelper);
    FCtlAngleMap->PrepareControls(AHelper);
}

void TPageDIAngle::UpdateControlSize(QWidget* AControl) {
    TEngineDrivenPage::UpdateControlSize(AControl);
    // Images are re-applied on a full update (null) or when the Options button itself is resized.
    if (!AControl || AControl == AdvGwBMapCorrsOptions) {
        TImages::ApplySettingsImages(AdvGwBMapCorrsOptions);
    }
    FCtlAngleMap->UpdateControlSize(AControl);
}

void TPageDIAngle::RetranslateUI() {
    TEngineDrivenPage::RetranslateUI();
    AdvGwBMapCorrsOptions->SetCaption(Tr("Options"));
    FCtlAngleMap->RetranslateUI();
}

void TPageDIAngle::UpdateCyclicValues() {
    TEngineDrivenPage::UpdateCyclicValues();
    const QString caption =
        Format(QStringLiteral("%s - %s"), {Map(KAngleMap)->FormatMapCorrsName(cfoFullDesc), Tr("disabled")});
    // Set only when changed, so a repeated cycle with the same text does not reset the labels.
    if (PnlAngleMap->text() != caption) {
        PnlAngleMap->setText(caption);
    }
    if (FCtlAngleMap->PnlCorrsMapDisabled->text() != caption) {
        FCtlAngleMap->PnlCorrsMapDisabled->setText(caption);
    }
    FCtlAngleMap->UpdateCyclicValues();
}

void TPageDIAngle::UpdateGUIToHardware() {
    TEngineDrivenPage::UpdateGUIToHardware();
    FCtlAngleMap->UpdateGUIToHardware();
    // Button captions are refreshed after the grid has taken the hardware state.
    FCtlAngleMap->UpdateButtonCaptions();
}
