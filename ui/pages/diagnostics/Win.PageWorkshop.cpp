/*
 * Builds the workshop page in its constructor at fixed pixel geometry and, only when the Tarvo
 * module, the binder and the binding utilities all exist, binds its labels, change grid, two value
 * menus and block-on-gas checkbox to the module's UI state. RefillChanges fills the change grid
 * from a five-entry ring, newest first, and the grid's draw hook paints a code red when it equals
 * this computer's volume serial string. Picks in the two menus go through MenuChosen to the module
 * instead of being written to the variable directly. UpdateGUIToHardware follows the controller's
 * unlock flag, and the destructor unregisters the details view, removes the bindings and releases
 * the polling options.
 */
#include "Win.PageWorkshop.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Win.CtlCarInfo.h"
#include "Win.ObdPageParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace Workshop {

// Counts down from NewestIndex and wraps after 0, so NewestIndex 2 gives {2, 1, 0, 4, 3} and
// NewestIndex 0 gives {0, 4, 3, 2, 1}. The caller reduces the index with % 5 before passing it.
std::array<int, 5> RingOrder(int NewestIndex) {
    std::array<int, 5> order{};
    int i = NewestIndex;
    for (int& entry : order) {
        entry = i;
        i = i == 0 ? 4 : i - 1;
    }
    return order;
}

// Built once, on the first call: 81 values from 20 to 100 in steps of 1, and a menu item's index
// is its position here. The reference stays valid for the program's life, which the menu handler
// relies on because it captures this vector by reference.
const std::vector<double>& InspectionRatioValues() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (int ratio = 20; ratio <= 100; ++ratio) {
            v.push_back(ratio);
        }
        return v;
    }();
    return values;
}

// Fifteen entries: 65535 first, then 1000 to 10000 in steps of 1000, then 15000, 20000, 25000 and
// 30000, so index 2 is 2000. This menu is bound below with the disabled-item option and a
// "Disabled" caption.
const std::vector<double>& NextInspectionValues() {
    static const std::vector<double> values = [] {
        std::vector<double> v{65535};
        for (int km = 1000; km <= 10000; km += 1000) {
            v.push_back(km);
        }
        for (int km : {15000, 20000, 25000, 30000}) {
            v.push_back(km);
        }
        return v;
    }();
    return values;
}

}  // namespace Workshop

using namespace Workshop;
using namespace ObdPageParts;

namespace {

// The category under which every binding of this page is registered.
const QString KCategory = QStringLiteral("PageWorkshop");

TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* group = new TAdvGroupBox(Parent);
    group->setObjectName(QLatin1String(Name));
    group->setTitle(Caption);
    group->setGeometry(Bounds);
    return group;
}

// A drop-down button whose menu the binder fills later, when it sets up the value array.
TAdvGlowButton* MenuButton(QWidget* Parent, const char* Name, const QRect& Bounds) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Bounds);
    button->SetDropDownButton(true);
    return button;
}

}  // namespace

TPageWorkshop::TPageWorkshop(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    setObjectName(QStringLiteral("PageWorkshop"));
    setWindowTitle(QStringLiteral("PageWorkshop"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    // The page is laid out for 796 by 402 pixels. The client alignment set at the end of the
    // constructor lets it follow the view's size.
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- changes list
    auto* changes = Group(page, "GrBChangesList", QStringLiteral("Changes list"), QRect(8, 4, 384, 394));
    Label(changes, "LblComputerCode", QStringLiteral("This computer code"), 10, 22, 170, 22);
    // Stays empty without the platform utility, and CodeCellRed then never reports a match, so no
    // row turns red.
    FThisComputerCode = PlatformUtil ? PlatformUtil->GetSystemVolumeSerialNumberStr() : QString();
    LblComputerCodeValue = ValuePanel(changes, "LblComputerCodeValue", FThisComputerCode, 190, 21, 120, 24);
    auto* first = Group(changes, "GrBFirstModification", QStringLiteral("First settings modification"),
                        QRect(8, 52, 368, 84));
    Label(first, "LblFirstDate", QStringLiteral("Date:"), 10, 22, 120, 22);
    ValuePanel(first, "LblFirstPCTimeAndDate", QString(), 134, 21, 200, 24);
    Label(first, "LblFirstCode", QStringLiteral("Computer code:"), 10, 52, 120, 22);
    ValuePanel(first, "LblFirstPCComputerCode", QString(), 134, 51, 200, 24);
    auto* last = Group(changes, "GrBLastChanges", QStringLiteral("Last changes/connections list"),
                       QRect(8, 142, 368, 244));
    StGLastChangesList = new TAdvStringGrid(last);
    StGLastChangesList->setObjectName(QStringLiteral("StGLastChangesList"));
    StGLastChangesList->setGeometry(8, 20, 352, 214);
    // Row 0 is a fixed header row and rows 1 to 5 hold the five ring entries. That is why
    // RefillChanges writes rows 1..5 and the draw hook handles only those.
    StGLastChangesList->SetColCount(2);
    StGLastChangesList->SetRowCount(6);
    StGLastChangesList->SetFixedRows(1);
    StGLastChangesList->horizontalHeader()->hide();
    StGLastChangesList->verticalHeader()->hide();
    StGLastChangesList->setSelectionMode(QAbstractItemView::NoSelection);
    StGLastChangesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StGLastChangesList->setFocusPolicy(Qt::NoFocus);
    StGLastChangesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StGLastChangesList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StGLastChangesList->OnDrawCell = [this](TAdvStringGrid*, QPainter& Painter, int ACol, int ARow,
                                            const QRect& Rect, const TAdvStringGrid::TGridDrawState& State) {
        // Only non-fixed cells of the code column in rows 1..5 are drawn here; for any other cell
        // the hook returns without painting.
        if (State.Fixed || ACol != 1 || ARow < 1 || ARow > 5) {
            return;
        }
        Painter.save();
        // A code equal to this computer's code is drawn in red, any other in the palette's
        // window-text colour. Save and restore keep the pen change from reaching later cells.
        Painter.setPen(CodeCellRed(ARow) ? QColor(Qt::red) : QApplication::palette().windowText().color());
        Painter.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         StGLastChangesList->Cells(1, ARow));
        Painter.restore();
    };

    // --- inspection and details
    FPager = new TAdvSmoothTabPager(page);
    FPager->setObjectName(QStringLiteral("AdvSmTbPgWorkshop"));
    FPager->setGeometry(400, 4, 388, 264);
    FTabInspection = FPager->AddPage(QStringLiteral("Inspection Info"));
    FTabInspection->setObjectName(QStringLiteral("AdvSmTbPageInspectionInfo"));
    FTabDetails = FPager->AddPage(QStringLiteral("Details"));
    FTabDetails->setObjectName(QStringLiteral("AdvSmTbPageDetails"));
    // Inspection info is the tab shown first.
    FPager->SetActivePageIndex(0);

    Label(FTabInspection, "LblInspectionRatio", QStringLiteral("Time/distance ratio"), 10, 10, 200, 22);
    Label(FTabInspection, "LblInspectionRatioPrefix", QStringLiteral("1h = "), 10, 38, 44, 22);
    GwBInspectionRatio = MenuButton(FTabInspection, "GwBInspectionRatio", QRect(56, 34, 110, 28));
    Label(FTabInspection, "LblInspectionRatioUnit", QStringLiteral("[km]"), 172, 38, 44, 22);
    Label(FTabInspection, "LblNextInspection", QStringLiteral("Next inspection in"), 10, 72, 200, 22);
    GwBNextInspection = MenuButton(FTabInspection, "GwBNextInspection", QRect(56, 96, 110, 28));
    Label(FTabInspection, "LblNextInspectionUnit", QStringLiteral("[km]"), 172, 100, 44, 22);
    Label(FTabInspection, "LblNextInspectionIn", QStringLiteral("Distance left"), 10, 136, 120, 22);
    ValuePanel(FTabInspection, "LblNextInspectionInValue", QString(), 134, 135, 90, 24)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label(FTabInspection, "LblNextInspectionInUnit", QStringLiteral("[km]"), 230, 136, 44, 22);
    // The checkbox sits on its own panel because that panel is bound later to the block-on-gas
    // variable with the warn-option handler, which styles the panel by the variable's state.
    auto* block = new QWidget(FTabInspection);
    block->setObjectName(QStringLiteral("PnlBlockWorkOnGas"));
    block->setGeometry(6, 172, 372, 32);
    block->setAutoFillBackground(true);
    ChBBlockWorkOnGasAfterInspection =
        CheckBox(block, "ChBBlockWorkOnGasAfterInspection",
                 QStringLiteral("Block work on gas after inspection time"), 4, 4, 364, 24);
    // The car and workshop details: their panel moves in here; the view itself is registered
    // with the switcher, so it gets the main tick, and the page frees it with itself.
    // The details are wider than this column: the tab scrolls them rather than cutting them off.
    auto* scroll = new QScrollArea(FTabDetails);
    scroll->setObjectName(QStringLiteral("ScBInfoBack"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setGeometry(0, 0, 388, 230);
    SetAlign(scroll, alClient);
    FPnlInfoBack = new QWidget;
    FPnlInfoBack->setObjectName(QStringLiteral("PnlInfoBack"));
    FPnlInfoBack->resize(600, 300);
    scroll->setWidget(FPnlInfoBack);
    // With a switcher, the details view is created and registered through it, so the destructor
    // must unregister it. Without one, it is a plain object parented into this page.
    if (ViewSwitcher) {
        ViewSwitcher->CreateView(FCtlInfo);
    } else {
        FCtlInfo = new TCtlCarInfo;
    }
    FCtlInfo->setParent(FPnlInfoBack, Qt::Widget);
    FCtlInfo->hide();
    // Only the details' inner panel becomes visible, at the top-left corner of the scroll content.
    // The details object itself stays hidden under the same widget.
    TCommonUi::ChangeControlParent(FPnlInfoBack, FCtlInfo->FPanel);
    FCtlInfo->FPanel->move(0, 0);
    FCtlInfo->FPanel->show();

    // --- working times
    auto* times = Group(page, "GrBWorkTime", QStringLiteral("Gas ECU working time [days:hrs:min:sec]"),
                        QRect(400, 274, 388, 124));
    const struct {
        const char* Caption;
        const char* Text;
        const char* Value;
    } rows[] = {{"LblDeviceWorkTimeOnPetrol", "On petrol:", "LblDeviceWorkTimeOnPetrolVal"},
                {"LblDeviceWorkTimeOnGas", "On gas:", "LblDeviceWorkTimeOnGasVal"},
                {"LblDeviceWorkTimeTotal", "Total:", "LblDeviceWorkTimeTotalVal"}};
    // Each row sits 32 pixels below the one before: captions at y 24, 56 and 88, value panels one
    // pixel higher.
    for (int i = 0; i < 3; ++i) {
        Label(times, rows[i].Caption, QLatin1String(rows[i].Text), 10, 24 + i * 32, 120, 22);
        ValuePanel(times, rows[i].Value, QString(), 134, 23 + i * 32, 160, 24)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    SetAlign(page, alClient);
    // Headers occupy row 0 of the grid and are written again on every retranslation.
    WriteHeaders();

    // FBound records whether the bindings were made, so the destructor unbinds only what was
    // bound.
    if (TModuleTarvo* tarvo = Module(); tarvo && Binder && BindingUtils) {
        TUIStateTarvo* s = tarvo->UIState();
        const struct {
            TVariable* Variable;
            const char* Label;
        } captions[] = {{s->FFirstPCtimeAndDate, "LblFirstPCTimeAndDate"},
                        {s->FFirstPCcomputerCode, "LblFirstPCComputerCode"},
                        {s->FRealLeftInspectionDistance, "LblNextInspectionInValue"},
                        {s->FRealWorkTimeOnPetrol, "LblDeviceWorkTimeOnPetrolVal"},
                        {s->FRealWorkTimeOnGas, "LblDeviceWorkTimeOnGasVal"},
                        {s->FLocalTotalWorkTime, "LblDeviceWorkTimeTotalVal"}};
        // Each label is found by the object name given above. A value panel renamed without
        // updating this table leaves that caption unbound, because findChild then returns nullptr.
        for (const auto& c : captions) {
            Binder->Bind(c.Variable, page->findChild<QLabel*>(QLatin1String(c.Label)),
                         QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(), KCategory);
        }
        // Any change of the ring's newest index rewrites the whole list rather than one row.
        Binder->BindReadOnly(
            s->FLastModificationIdx, StGLastChangesList, [this](const TVariableChange&) { RefillChanges(); },
            KCategory);
        const struct {
            TVariable* Variable;
            TAdvGlowButton* Button;
            const std::vector<double>& Values;
            bool Disabled;
        } menus[] = {{s->FInspectionTimeDistRatio, GwBInspectionRatio, InspectionRatioValues(), false},
                     {s->FNextInspectionDistance, GwBNextInspection, NextInspectionValues(), true}};
        // For the next-inspection menu, the disabled-item option is added and "Disabled" is passed
        // as that item's text. Both menus format their items and captions as whole numbers.
        for (const auto& m : menus) {
            TBindOptions options{boReadWrite, boValueMenu};
            if (m.Disabled) {
                options.Include(boDisabledItem);
            }
            TVariable* variable = m.Variable;
            const std::vector<double>& values = m.Values;
            Binder->Bind(variable, m.Button, QStringLiteral("Caption"), options, QString(), KCategory)
                ->SetMenuValueArray(values, QStringLiteral("%.0f"), QStringLiteral("%.0f"),
                                    m.Disabled ? QStringLiteral("Disabled") : QString(), QString(), 1, 0)
                ->OverrideCustomHandler([this, variable, &values](const TVariableChange& C) {
                    // The chosen item's index arrives in C.Tag and goes through MenuChosen rather
                    // than the default handler. The values reference points at a function-local
                    // static, so it outlives the page.
                    MenuChosen(variable, values, C.Tag);
                });
        }
        // A second binding on the same button keeps its hint in step with the variable's hint.
        Binder->Bind(s->FNextInspectionDistance, GwBNextInspection, QStringLiteral("Hint"),
                     {boReadOnly, boVarHint}, QString(), KCategory);
        Binder->BindReadWrite(s->FBlockWorkOnGasAfterInspection, ChBBlockWorkOnGasAfterInspection,
                              BindingUtils->Handler(&TBindingUtils::Checkbox_VariableChanged),
                              BindingUtils->Handler(&TBindingUtils::Checkbox_NotifyUser),
                              QStringLiteral("OnClick"), KCategory);
        // The checkbox writes the variable through the checkbox handlers, while the panel around
        // it only reads it.
        Binder->BindReadOnly(s->FBlockWorkOnGasAfterInspection, block,
                             BindingUtils->Handler(&TBindingUtils::PanelWarnOptionEnabled), KCategory);
        FBound = true;
    }
    // Sizes the grid and pager, applies the current lock state and fills the list once during
    // construction.
    UpdateControlSize(nullptr);
    UpdateGUIToHardware();
    RefillChanges();
}

// Undoes the constructor's registrations in turn: the details view with the switcher, the bindings
// under the page panel if any were made, and this page's polling request. FPnlPage is a QPointer,
// so a panel that is already deleted is skipped.
TPageWorkshop::~TPageWorkshop() {
    if (ViewSwitcher && FCtlInfo) {
        ViewSwitcher->UnregisterView(FCtlInfo);
    }
    if (Binder && FBound && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

TModuleTarvo* TPageWorkshop::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Index is the position picked in the menu. A negative or past-the-end index, or a missing module,
// changes nothing. The value is sent as integer text: index 3 of the next-inspection menu is 3000,
// giving "3000", and the module receives the variable, the index and the text together.
void TPageWorkshop::MenuChosen(TVariable* Variable, const std::vector<double>& Values, int Index) {
    TModuleTarvo* tarvo = Module();
    if (!tarvo || Index < 0 || Index >= static_cast<int>(Values.size())) {
        return;
    }
    const double value = Values[static_cast<std::size_t>(Index)];
    tarvo->ModifyNextInspectionVariable(Variable, Index, QString::number(static_cast<qint64>(::Round(value))),
                                        false);
}

void TPageWorkshop::WriteHeaders() {
    StGLastChangesList->SetCells(0, 0, ::Translate("Date"));
    StGLastChangesList->SetCells(1, 0, ::Translate("Computer code"));
}

void TPageWorkshop::RetranslateUI() {
    WriteHeaders();
}

void TPageWorkshop::UpdateControlColors() {
    for (QWidget* control :
         {static_cast<QWidget*>(FPnlPage.data()), FTabInspection, FTabDetails, FPnlInfoBack}) {
        ApplyPageColor(control);
    }
}

// A null control resizes everything. Otherwise only the grid or the pager, whichever was passed,
// is rescaled.
void TPageWorkshop::UpdateControlSize(QWidget* AControl) {
    if (!AControl || AControl == StGLastChangesList) {
        TVclCommon::ResizeStringGridColumnsEqual(StGLastChangesList, 2);
        TVclCommon::ResizeStringGridRowsEqualFont(StGLastChangesList);
    }
    if (!AControl || AControl == FPager) {
        TVclCommon::ScaleSmoothTabPager(FPager, FPnlPage);
    }
}

// When active, the page requests the extended real values and the change polling; when inactive,
// it hands them back. Without the manager, nothing is requested.
void TPageWorkshop::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optRealVarsExtd);
        options.Include(optGetChanges);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

void TPageWorkshop::UpdateGUIToHardware() {
    // The device counts as locked when no controller is present.
    const bool unlocked = OrvexControllerVcl && OrvexControllerVcl->UIFlags()[uiDeviceUnlocked];
    for (QWidget* tab : {FTabInspection, FTabDetails}) {
        // Tabs already in the wanted state are skipped, so EnableControls runs only when the lock
        // changes.
        if (tab->isEnabled() == unlocked) {
            continue;
        }
        if (CommonUi) {
            // The lock message is passed only when locking; unlocking passes an empty text.
            CommonUi->EnableControls(tab, unlocked, false,
                                     unlocked ? QString() : ::Translate("Device locked"));
        }
        tab->setEnabled(unlocked);
        // Locking disabled the children one by one; unlocking gives them back.
        if (unlocked) {
            for (QWidget* child : tab->findChildren<QWidget*>()) {
                child->setEnabled(true);
            }
        }
    }
    // The details disable some of their controls for reasons of their own (a predefined settings
    // set, an empty workshop text, Valvetronic) and mark missing values only while unlocked: their
    // bindings run again, so neither the lock nor its end leaves them stale.
    if (FCtlInfo && Binder && FCtlInfoUnlocked != unlocked) {
        FCtlInfoUnlocked = unlocked;
        Binder->ForceBindingEvents(FCtlInfo->objectName());
        FCtlInfo->UpdateCyclicValues();
    }
}

void TPageWorkshop::UpdateUI(bool ViewActive) {
    if (ViewActive) {
        // Inactive pages are not refilled; the list catches up on the next active update or on a
        // change of the newest index.
        RefillChanges();
    }
}

// Reads all five ring entries and their codes together under the variables' section lock, then
// writes the grid after the lock is released. An entry whose time is below 1 shows as blank cells
// (single spaces). A code is shown as two four-digit hex halves, so 0x0012ABCD becomes
// "0012-ABCD".
void TPageWorkshop::RefillChanges() {
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    std::array<std::array<QString, 2>, 5> rows;
    {
        TVariable::TSectionLock lock;
        // The module's newest index is reduced to 0..4 before ordering, so index 7 makes entry 2
        // the newest.
        const std::array<int, 5> order = RingOrder(s->FLastModificationIdx->IntValue() % 5);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto i = static_cast<std::size_t>(order[row]);
            const int time = s->FLastChangesPCtimeAndDate[i]->IntValue();
            if (time < 1) {
                rows[row] = {QStringLiteral(" "), QStringLiteral(" ")};
                continue;
            }
            const auto code = static_cast<std::uint32_t>(s->FLastChangesPCcomputerCode[i]->IntValue());
            rows[row] = {TCommon::DecodeTimeAndDateStr(static_cast<std::uint32_t>(time)),
                         Format(QStringLiteral("%.4X-%.4X"), {code >> 16, code & 0xFFFFu})};
        }
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 2; ++column) {
            StGLastChangesList->SetCells(column, static_cast<int>(row) + 1,
                                         rows[row][static_cast<std::size_t>(column)]);
        }
    }
    StGLastChangesList->clearSelection();
    StGLastChangesList->viewport()->update();
}

bool TPageWorkshop::CodeCellRed(int Row) const {
    // An empty own code never counts as a match; otherwise the cell text must equal it exactly.
    return !FThisComputerCode.isEmpty() && StGLastChangesList->Cells(1, Row) == FThisComputerCode;
}
