/*
 * Builds the two readings windows on a shared base. The base makes the display control, the hidden
 * menu and the resize helper, gathers the place holders, and ties the window's view life to
 * showing and hiding. The big window lays out three columns of two locked list views with four
 * place holders each, then applies the section's column and row counts. The config sections load
 * and save the displays' keys through the window's display control, and the big section also keeps
 * LayoutCols and LayoutRows. A layout choice stores its number, saves the section, sets
 * ReopenRequested and closes the window.
 */
#include "Win.DlgReadings.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "DesignableListViewControl.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.VclCommon.h"
#include "PlaceHolder.h"
#include "Platform.IniFiles.h"
#include "ResizeHelper.h"
#include "Win.CtlReadingsDisplay.h"

#include <QAction>
#include <QFrame>
#include <QHideEvent>
#include <QMenuBar>

// A static flag outlives each window, so the controller can read it after the modal window is
// gone; it starts false.
bool TDlgReadings::ReopenRequested = false;

QMenuBar* MakeReadingsDialogMenu(QDialog* Dialog, QObject* ActionList) {
    auto* menu = new QMenuBar(Dialog);
    menu->setObjectName(QStringLiteral("MnuDialog"));
    menu->setVisible(false);
    QAction* close = menu->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("MnIDialogClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // Qt only fires an action's shortcut while the action is added to a visible widget, and the
    // menu bar is hidden. Adding "Close" to the dialog itself keeps Esc working.
    Dialog->addAction(close);
    // Closing hides the dialog, so hideEvent and FormHide run and the section is saved.
    QObject::connect(close, &QAction::triggered, Dialog, &QDialog::close);
    TVclCommon::AddMainWindowShortCuts(Dialog, ActionList, menu);
    return menu;
}

// ------------------------------------------------------------------------------------------------
// TConfigSectionReadings, TConfigSectionBigReadings

TConfigSectionReadings::TConfigSectionReadings(QObject* AOwner, const QString& ASectionName)
    : TConfigSection(AOwner, ASectionName) {}

void TConfigSectionReadings::Load(TMemIniFile& Ini) {
    // Window is a QPointer and becomes null once the dialog is destroyed. FOnDestroy clears the
    // display control pointer, so neither a freed window nor a freed control is reached.
    if (Window && Window->CtlReadingsDisplay()) {
        Window->CtlReadingsDisplay()->LoadDisplaysConfig(Ini);
    }
}

void TConfigSectionReadings::Save(TMemIniFile& Ini) {
    if (Window && Window->CtlReadingsDisplay()) {
        Window->CtlReadingsDisplay()->SaveDisplaysConfig(Ini);
    }
}

TConfigSectionBigReadings::TConfigSectionBigReadings(QObject* AOwner)
    : TConfigSectionReadings(AOwner, QStringLiteral("BigReadings")) {}

void TConfigSectionBigReadings::Load(TMemIniFile& Ini) {
    // With no window, the layout keys are neither read nor written, and FLayoutCols and
    // FLayoutRows keep their current values.
    if (!Window || !Window->CtlReadingsDisplay()) {
        return;
    }
    // Missing keys give 3 columns and 2 rows.
    FLayoutCols = static_cast<int>(Ini.ReadInteger(SectionName(), QStringLiteral("LayoutCols"), 3));
    FLayoutRows = static_cast<int>(Ini.ReadInteger(SectionName(), QStringLiteral("LayoutRows"), 2));
    // The displays' keys are loaded after the layout, through the shared section code.
    TConfigSectionReadings::Load(Ini);
}

void TConfigSectionBigReadings::Save(TMemIniFile& Ini) {
    if (!Window || !Window->CtlReadingsDisplay()) {
        return;
    }
    Ini.WriteInteger(SectionName(), QStringLiteral("LayoutCols"), FLayoutCols);
    Ini.WriteInteger(SectionName(), QStringLiteral("LayoutRows"), FLayoutRows);
    TConfigSectionReadings::Save(Ini);
}

// ------------------------------------------------------------------------------------------------
// TDlgReadingsBase

TDlgReadingsBase::TDlgReadingsBase(QObject* ActionList, const QString& NamePrefix, const QString& SectionName,
                                   int DisplayCount, const char* ResetAction, const QStringList& StandardVars,
                                   QWidget* AParent)
    : QDialog(AParent),
      PnlDialog(new QFrame(this)),
      MnuDialog(MakeReadingsDialogMenu(this, ActionList)),
      ResizeHelperDlg(new TResizeHelper(this)),
      FSectionName(SectionName),
      FDisplayCount(DisplayCount) {
    setWindowTitle(::Translate("Readings"));
    FCtlReadingsDisplay = new TCtlReadingsDisplay();
    FCtlReadingsDisplay->FControlNamePrefix = NamePrefix;
    // Without a controller, the display control gets nullptr here.
    FCtlReadingsDisplay->FAllowsBindings = ::OrvexController ? ::OrvexController->FAllowsBindings : nullptr;
    // reset is nullptr when there is no ActionList or when it has no child action of that name.
    QAction* reset = ActionList ? ActionList->findChild<QAction*>(QLatin1String(ResetAction)) : nullptr;
    FCtlReadingsDisplay->PrepareDefaultDisplayConfig(SectionName, DisplayCount, reset, StandardVars);
    // Clears the window's pointer when the control goes away, so the IBaseView methods and the
    // sections, which all test FCtlReadingsDisplay, skip a freed control.
    FCtlReadingsDisplay->FOnDestroy = [this] { FCtlReadingsDisplay = nullptr; };
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
}

TDlgReadingsBase::~TDlgReadingsBase() {
    // The window's bindings are removed before the display control and its displays are destroyed.
    if (::Binder) {
        ::Binder->UnbindControls(this);
    }
    TCtlReadingsDisplay::DestroyWithDisplays(FCtlReadingsDisplay);
}

// Only direct children of each parent are taken, in child order, so the parents' order and the
// creation order give the display order. The list is cleared first, so collecting again does not
// add duplicates.
void TDlgReadingsBase::CollectDisplays(const std::vector<QWidget*>& Parents) {
    FDisplay.clear();
    for (QWidget* parent : Parents) {
        for (QObject* child : parent->children()) {
            if (auto* holder = qobject_cast<TPlaceHolder*>(child)) {
                FDisplay.push_back(holder);
            }
        }
    }
    // The big window's 6 list views with 4 holders each give 24, equal to KDisplayCount; one
    // holder fewer throws.
    if (static_cast<int>(FDisplay.size()) != FDisplayCount) {
        throw EProgrammingError(Format(QStringLiteral("Number of display controls is %d, but should be %d"),
                                       {static_cast<int>(FDisplay.size()), FDisplayCount}));
    }
}

void TDlgReadingsBase::ResetSettings() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->ResetAllDisplaysAndBindings();
    }
}

void TDlgReadingsBase::showEvent(QShowEvent* Event) {
    // Qt's own show handling runs first; then the view is marked shown and registered as active.
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgReadingsBase::FormShow() {
    // Cleared so the next hide saves again.
    FHidden = false;
    if (::ViewSwitcher) {
        ::ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    // Bindings are forced by this window's object name, so the displays get their current values
    // at once.
    if (::Binder) {
        ::Binder->ForceBindingEvents(objectName());
    }
}

void TDlgReadingsBase::hideEvent(QHideEvent* Event) {
    // Every way of closing (Esc, the close button, a layout choice) hides the window first.
    FormHide();
    QDialog::hideEvent(Event);
}

void TDlgReadingsBase::FormHide() {
    // FHidden starts true. A hide before any show, or a repeated hide, neither unregisters the
    // view nor saves a second time.
    if (FHidden) {
        return;
    }
    FHidden = true;
    if (::ViewSwitcher) {
        ::ViewSwitcher->UpdateActiveView(this, false);
    }
    // Only this window's section is written.
    if (::Config) {
        ::Config->SaveIniFile({FSectionName});
    }
}

// --- IBaseView

void TDlgReadingsBase::PrepareControls(TResizeHelper* AHelper) {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->PrepareControls(AHelper);
    }
}

void TDlgReadingsBase::UpdateControlColors() {
    // clNone means no custom dialog colour, and the palette stays as it is.
    if (!::Styles || ::Styles->CustomDialogColor() == clNone) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(::Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
    // A QFrame paints its Window role background only with auto fill on.
    PnlDialog->setAutoFillBackground(true);
}

void TDlgReadingsBase::RetranslateUI() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->RetranslateUI();
    }
}

void TDlgReadingsBase::UpdateCyclicValues() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->UpdateCyclicValues();
    }
}

// ------------------------------------------------------------------------------------------------
// TDlgReadings

const QStringList& TDlgReadings::StandardVars() {
    // Display n gets the nth name, so the order here is the displays' order.
    static const QStringList names = {"RealAvgTb",
                                      "RealAvgTg",
                                      "RealPsys",
                                      "RealPcol",
                                      "RealTgas",
                                      "RealTred",
                                      "SessionCalcSwitchTemp",
                                      "RealRPM",
                                      "RealRpmInt",
                                      "RealLoadTb",
                                      "RealLoadTg",
                                      "RealEngineLoad",
                                      "RealSupply12VwG",
                                      "RealSupply5Von",
                                      "RealTempPCB",
                                      "RealTankLevel",
                                      "RealLightLevelSensor",
                                      "RealLightLevelATD",
                                      "RealTempCurrSrc1423",
                                      "RealTempCurrSrc5867",
                                      "RealTimePetrol_1",
                                      "RealTimePetrol_2",
                                      "RealTimePetrol_3",
                                      "RealTimePetrol_4"};
    return names;
}

// The empty name prefix sets this window apart from the small one's "Small_".
TDlgReadings::TDlgReadings(QObject* ActionList, QWidget* AParent)
    : TDlgReadingsBase(ActionList, QString(), QStringLiteral("BigReadings"), KDisplayCount,
                       "ActReadingsReset", StandardVars(), AParent) {
    setObjectName(QStringLiteral("DlgReadings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(KClientWidth, KClientHeight);
    // The section is fetched and loaded before any display exists, so its display keys are read
    // only when the section is loaded again.
    FSectionBigReadings = LoadSection<TConfigSectionBigReadings>();

    // The form: three columns of two locked list views, each with four place holders.
    PnlDialog->setGeometry(0, 0, KClientWidth, KClientHeight);
    SetAlign(PnlDialog, alClient);
    // Example with c 2, r 2, k 3: number 7, tag 8+7 = 15, name PlHdrReading27, holder at y 132 in
    // a list at y 264 in a column at x 339, stored at FListViews index 3.
    for (int c = 1; c <= 3; ++c) {
        auto* column = new QFrame(PnlDialog);
        column->setObjectName(QStringLiteral("FwPnlColumn%1").arg(c));
        column->setGeometry((c - 1) * (KColumnWidth + KColumnMargin), 0, KColumnWidth, KClientHeight);
        FColumns[static_cast<std::size_t>(c - 1)] = column;
        for (int r = 1; r <= 2; ++r) {
            auto* list = new TDesignableListView(column);
            list->setObjectName(QStringLiteral("DsgListViewRow%1Col%2").arg(r).arg(c));
            list->SetLocked(true);
            list->setGeometry(0, (r - 1) * KListHeight, KListWidth, KListHeight);
            FListViews[static_cast<std::size_t>((c - 1) * 2 + (r - 1))] = list;
            for (int k = 1; k <= 4; ++k) {
                const int number = (r - 1) * 4 + k;
                auto* holder = new TPlaceHolder(list);
                holder->setObjectName(QStringLiteral("PlHdrReading%1%2").arg(c).arg(number));
                holder->setGeometry(0, (k - 1) * KHolderHeight, KListWidth, KHolderHeight);
                holder->Content()->SetTag((c - 1) * 8 + number);
                // The callback runs when the template is set, which happens after
                // FCtlReadingsDisplay exists.
                holder->OnInitComponent = [this](TPlaceHolder* Target) {
                    FCtlReadingsDisplay->PlaceDisplay(Target);
                };
                // Setting the template makes the display (OnInitComponent).
                holder->Content()->SetTemplate(QStringLiteral("LABEL"));
            }
        }
    }
    // FormCreate needs every holder in place: it collects exactly 24 and prepares the controls
    // before the layout changes their sizes.
    FormCreate();
    if (FSectionBigReadings) {
        ApplyLayout(FSectionBigReadings->FLayoutCols, FSectionBigReadings->FLayoutRows);
    }
    // The rescaling starts from the layout in place.
    ResizeHelperDlg->SetTarget(this);
    ResizeHelperDlg->SetAutoFormResize(true);
    // Every new window clears the flag, so only a choice made in this window reopens it.
    ReopenRequested = false;
}

void TDlgReadings::FormCreate() {
    // The 9 point font is set before the controls are prepared.
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // FListViews is filled column by column, top list first, and each list's holders are in
    // creation order. This gives displays 1 to 24 in the same order as their tags.
    CollectDisplays(std::vector<QWidget*>(FListViews.begin(), FListViews.end()));
    PrepareControls(ResizeHelperDlg);
    // The layout menu items are handed back here to be checked and wired for rows and columns.
    FCtlReadingsDisplay->InitLayoutCommands(
        [this](QAction* Item, int Number) { InitLayoutRows(Item, Number); },
        [this](QAction* Item, int Number) { InitLayoutCols(Item, Number); });
}

TDesignableListView* TDlgReadings::ListView(int Row, int Col) const {
    // Row and Col count from 1; at() throws std::out_of_range for an index outside 0 to 5.
    return FListViews.at(static_cast<std::size_t>((Col - 1) * 2 + (Row - 1)));
}

void TDlgReadings::ApplyLayout(int Cols, int Rows) {
    // Any count other than 1 or 2, for example 0 or 5, shows all three columns.
    const int shown = Cols == 1 || Cols == 2 ? Cols : 3;
    if (shown < 3) {
        for (int c = shown; c < 3; ++c) {
            FColumns[static_cast<std::size_t>(c)]->hide();
        }
        // Example with the panel 1016 wide and 2 columns: (1016 - 2) / 2 = 507, the columns sit at
        // x 0 and 508, and each list is 507 - 6 = 501 wide. Hidden columns are never shown again,
        // because each layout change builds a new window.
        const int width = (PnlDialog->width() - shown * KColumnMargin) / shown;
        for (int c = 0; c < shown; ++c) {
            QFrame* column = FColumns[static_cast<std::size_t>(c)];
            column->setGeometry(c * (width + KColumnMargin), column->y(), width, column->height());
            for (int r = 1; r <= 2; ++r) {
                TDesignableListView* list = ListView(r, c + 1);
                list->resize(width - (KColumnWidth - KListWidth), list->height());
                for (QObject* child : list->children()) {
                    if (auto* w = qobject_cast<QWidget*>(child)) {
                        w->resize(list->width(), w->height());
                        // Each child is realigned after its width changes, so its aligned contents
                        // follow the new width.
                        Realign(w);
                    }
                }
            }
        }
    }
    // Only 1 row changes the layout; any other value keeps two rows.
    if (Rows == 1) {
        for (int c = 1; c <= 3; ++c) {
            ListView(2, c)->hide();
            TDesignableListView* top = ListView(1, c);
            top->setGeometry(top->x(), 0, top->width(), FColumns[static_cast<std::size_t>(c - 1)]->height());
            std::vector<QWidget*> holders;
            for (QObject* child : top->children()) {
                if (auto* holder = qobject_cast<TPlaceHolder*>(child)) {
                    holders.push_back(holder);
                }
            }
            // The top list takes the column's full height, and its holders share it equally.
            // Example: 529 / 4 = 132 each, using integer division; an empty list gives 0.
            const int h = holders.empty() ? 0 : top->height() / static_cast<int>(holders.size());
            for (std::size_t i = 0; i < holders.size(); ++i) {
                holders[i]->setGeometry(0, static_cast<int>(i) * h, top->width(), h);
                Realign(holders[i]);
            }
        }
    }
}

void TDlgReadings::InitLayoutCols(QAction* Item, int Number) {
    // The item is checked when its number matches the stored column count, and it carries that
    // number as data.
    Item->setChecked(FSectionBigReadings && Number == FSectionBigReadings->FLayoutCols);
    Item->setData(Number);
    connect(Item, &QAction::triggered, this, [this, Number] {
        if (FSectionBigReadings) {
            LayoutClick(&FSectionBigReadings->FLayoutCols, Number);
        }
    });
}

void TDlgReadings::InitLayoutRows(QAction* Item, int Number) {
    // This mirrors the columns: it checks the item that matches the stored row count.
    Item->setChecked(FSectionBigReadings && Number == FSectionBigReadings->FLayoutRows);
    Item->setData(Number);
    connect(Item, &QAction::triggered, this, [this, Number] {
        if (FSectionBigReadings) {
            LayoutClick(&FSectionBigReadings->FLayoutRows, Number);
        }
    });
}

void TDlgReadings::LayoutClick(int* Field, int Number) {
    *Field = Number;
    if (::Config) {
        ::Config->SaveIniFile({QStringLiteral("BigReadings")});
    }
    ReopenRequested = true;
    // close() hides the window, which unregisters the view. The controller sees ReopenRequested
    // and opens a new window, which applies the stored layout.
    close();
}
