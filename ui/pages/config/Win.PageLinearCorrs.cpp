/*
 * Builds and drives the linear-corrections page: one tab per row of a fixed table, each holding an
 * enable check box, standard-curve buttons and a chart editor for one correction curve of the
 * Tarvo module's UI state. The constructor makes every widget from the table, then binds each
 * tab's enable flag to its check box, chart host and button panel, and records one
 * TLinearCorrTabInfo per tab in tab-index order. Later, UpdateCyclicValues, UpdateUI and the key
 * handler reach the charts through FTabs and FCharts. Tab colours are computed into FTabColors and
 * read back by a custom tab bar when it paints. InitDependencies subscribes each table row's named
 * message and registers the page for short-cut keys; the destructor undoes both.
 */
#include "Win.PageLinearCorrs.h"

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "AdvMenus.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.CtlCorrsChart.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

namespace {

using TFlagField = TBoolByteVariable* TDevStateTarvo::*;

// Fill used for the current tab in UpdateTabColors, whatever its correction's enable state.
constexpr TColor KBtnHighlight = clSystemColor | 20;

// One tab of the page, in the page control's order.
struct TTabRow {
    const char* Base;     // the panels' names: "Pnl" + Base + "Corr", "Pnl" + Base + "Buttons", "Pnl" + Base
    const char* Sheet;    // tab sheet
    const char* Caption;  // tab caption
    // Indexes both FCharts and the UI state's FLinearCorrs array, so each row's chart edits that
    // correction's curve.
    TCorrType Type;
    // Pointer to a member of the device state; the constructor applies it to the Tarvo UI state to
    // get the tab's enable variable.
    TFlagField Flag;
    // Tab fill while the correction is enabled and the tab is not the current one.
    TColor EnabledColor;
    const char* Disabled;  // the outer panel's caption while the correction is off
    const char* CheckBox;
    const char* CheckCaption;
    const char* Message;                       // the named message that brings the tab to the front
    std::vector<const char*> StandardActions;  // buttons that load standard curves
};

// A row's position is also its tab index, because the constructor adds tabs in this order; RowOf,
// ShowCorrectionTab and the hosts/outers/checks vectors all rely on that.
const std::vector<TTabRow>& TabRows() {
    static const std::vector<TTabRow> rows = {
        {"PsysInt",
         "AdvTbSPsysIntCorr",
         "..PSEi",
         ctPsysInt,
         &TDevStateTarvo::FOptionPsysIntCorrActive,
         0xB6CB74,
         "Gas pressure correction - disabled",
         "ChBPsysIntCorrect",
         "Enable internal gas pressure correction",
         "LINEAR_CORR_PSYSint",
         {"ActCorrPsysIntStandard", "ActCorrPsysIntStandardCalc"}},
        {"Psys",
         "AdvTbSPsysCorr",
         "PSE",
         ctPsys,
         &TDevStateTarvo::FOptionPsysCorrActive,
         0xB6CB74,
         "Gas pressure correction - disabled",
         "ChBPsysCorrect",
         "Enable additional gas pressure correction",
         "LINEAR_CORR_PSYS",
         {"ActCorrPsysStandard"}},
        {"Pcol",
         "AdvTbSPcolCorr",
         "VAC",
         ctPcol,
         &TDevStateTarvo::FOptionPcolCorrActive,
         0x9FCB74,
         "Vacuum correction - disabled",
         "ChBPcolCorrect",
         "Enable vacuum correction",
         "LINEAR_CORR_PCOL",
         {"ActCorrPcolStandard"}},
        {"Tgas",
         "AdvTbSTgasCorr",
         "TGS",
         ctTgas,
         &TDevStateTarvo::FOptionTgasCorrActive,
         0xEBB8A9,
         "Tgas correction - disabled",
         "ChBTgasCorrect",
         "Enable gas temperature correction",
         "LINEAR_CORR_TGAS",
         {"ActCorrTgasStandard", "ActCorrTgasMedium", "ActCorrTgasHigh"}},
        {"Tred",
         "AdvTbSTredCorr",
         "TRD",
         ctTred,
         &TDevStateTarvo::FOptionTredCorrActive,
         0xF0C8A4,
         "Tred correction - disabled",
         "ChBTredCorrect",
         "Enable reducer temperature correction",
         "LINEAR_CORR_TRED",
         {"ActCorrTredStandard", "ActCorrTredLow", "ActCorrTredMedium", "ActCorrTredHigh"}},
        {"Rpms",
         "AdvTbSRpmsCorr",
         "RPM",
         ctRpms,
         &TDevStateTarvo::FOptionRpmCorrActive,
         0x64DBBD,
         "RPM correction - disabled",
         "ChBRpmsCorrect",
         "Enable RPM correction",
         "LINEAR_CORR_RPMS",
         {"ActCorrRpmsStandard"}},
        {"Teng",
         "AdvTbSTengCorr",
         "TEN",
         ctTeng,
         &TDevStateTarvo::FOptionTengCorrActive,
         0x5EDFDF,
         "Teng correction - disabled",
         "ChBTengCorrect",
         "Enable engine temperature correction",
         "LINEAR_CORR_TENG",
         {"ActCorrTengStandard"}},
        {"Univer1",
         "AdvTbSUniver1Corr",
         "UNI1",
         ctUniver1,
         &TDevStateTarvo::FOptionUniver1CorrActive,
         0x78ACB0,
         "Universal correction 1 - disabled",
         "ChBUniver1Correct",
         "Enable universal correction 1",
         "LINEAR_CORR_UNIVER1",
         {"ActCorrUniver1Standard"}},
        {"Univer2",
         "AdvTbSUniver2Corr",
         "UNI2",
         ctUniver2,
         &TDevStateTarvo::FOptionUniver2CorrActive,
         0x78ACB0,
         "Universal correction 2 - disabled",
         "ChBUniver2Correct",
         "Enable universal correction 2",
         "LINEAR_CORR_UNIVER2",
         {"ActCorrUniver2Standard"}},
    };
    // The function-local static is built once, so the name pointers captured by button lambdas
    // stay valid until the program ends.
    return rows;
}

// The order in which the tabs' controls are bound and the charts refreshed.
constexpr TCorrType KBindOrder[] = {ctPsys, ctPcol,    ctTgas,    ctTred,   ctRpms,
                                    ctTeng, ctPsysInt, ctUniver1, ctUniver2};

// Linear search of the table for a correction type; returns -1 when the type has no row.
int RowOf(TCorrType Type) {
    const auto& rows = TabRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Type == Type) {
            return int(i);
        }
    }
    return -1;
}

// Null when there is no manager or the Tarvo module is not registered; callers that can do without
// it use this form.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Used where the page cannot be built without the module; the constructor throws rather than
// building a page with no curves.
TModuleTarvo* RequireTarvo() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        throw EProgrammingError(QStringLiteral("PageLinearCorrs: module Tarvo not created"));
    }
    return tarvo;
}

// Sets both text roles so the same call recolours labels (WindowText) and push-style buttons
// (ButtonText).
void SetFontColor(QWidget* Control, TColor Color) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    palette.setColor(QPalette::ButtonText, ColorToQColor(Color));
    Control->setPalette(palette);
}

// Tabs painted in their correction's colours.
class TLinearCorrsTabBar : public QTabBar {
public:
    // ColorOf is left empty here; until it is set, tabs are drawn with their style palette and no
    // fill.
    explicit TLinearCorrsTabBar(QWidget* Parent) : QTabBar(Parent) {}
    std::function<TColor(int Index)> ColorOf;

protected:
    // For each visible tab, fills the tab rect inset by one pixel on the left, top and right with
    // its colour, then lets the style draw only the label; hidden tabs are skipped, so they leave
    // no gap.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) {
                continue;
            }
            QStyleOptionTab option;
            initStyleOption(&option, i);
            if (ColorOf) {
                // The colour also goes into the option's palette, so the label is drawn against
                // the same colour as the fill.
                const QColor color = ColorToQColor(ColorOf(i));
                option.palette.setColor(QPalette::Button, color);
                option.palette.setColor(QPalette::Window, color);
                painter.fillRect(option.rect.adjusted(1, 1, -1, 0), color);
            }
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        }
    }
};

class TLinearCorrsTabWidget : public QTabWidget {
public:
    // Bar is parented to this widget and installed as its tab bar, so the widget owns it and Bar
    // stays valid for the widget's lifetime.
    explicit TLinearCorrsTabWidget(QWidget* Parent) : QTabWidget(Parent), Bar(new TLinearCorrsTabBar(this)) {
        setTabBar(Bar);
    }
    TLinearCorrsTabBar* Bar;
};

}  // namespace

// Builds "function | range" for a universal correction. For each part, a code inside its range (F
// 1..3, R 1..33) shows its name when allowed; an out-of-range code shows "Unknown [n]" and an
// in-range but disallowed code shows "Unavailable [n]". Example: F=2 allowed and R=40 gives "Gas
// correction | Unknown [40]" in red, because unknown outranks unavailable.
QString FormatUniverCorrCaption(int F, int R, const std::function<bool(int)>& FuncAllowed,
                                const std::function<bool(int)>& RangeAllowed,
                                const std::function<QString(int)>& RangeShortName, TColor& Color) {
    // Index 0 is never read; the range check below admits only 1..3.
    static const char* const KFunctions[] = {"", "Unavailable", "Gas correction", "EZP switching corr."};
    bool unknown = false, unavailable = false;
    QString text;
    if (F >= 1 && F <= 3) {
        if (FuncAllowed(F)) {
            text = Translate(KFunctions[F]);
        } else {
            text = Format(QStringLiteral("%s [%d]"), {Translate("Unavailable"), F});
            unavailable = true;
        }
    } else {
        text = Format(QStringLiteral("%s [%d]"), {Translate("Unknown"), F});
        unknown = true;
    }
    text += QStringLiteral(" | ");
    if (R >= 1 && R <= 33) {
        if (RangeAllowed(R)) {
            text += RangeShortName(R);
        } else {
            text += Format(QStringLiteral("%s [%d]"), {Translate("Unavailable"), R});
            unavailable = true;
        }
    } else {
        text += Format(QStringLiteral("%s [%d]"), {Translate("Unknown"), R});
        unknown = true;
    }
    // Red wins over fuchsia: one unknown part colours the whole caption red even when the other
    // part is unavailable.
    Color = unknown ? clRed : unavailable ? clFuchsia : clBlack;
    return text;
}

// A disconnected OBD link gives its own message before the coolant flags are looked at; connected
// with both flags set returns an empty string, which the caller uses to hide the label.
QString TengWarningText(bool Connected, bool PidSupported, bool Allowed) {
    if (!Connected) {
        return Translate("OBD disconnected");
    }
    return PidSupported && Allowed ? QString() : Translate("Read temp. engine from OBD disabled");
}

// Builds the whole page from the tab table, then wires bindings; the Tarvo module must already
// exist or this throws, and the steps after the widget loop index hosts, outers, checks and
// buttonsPanels by row.
TPageLinearCorrs::TPageLinearCorrs(QObject* AOwner, bool AutoCreateView) : TBaseView(AOwner, AutoCreateView) {
    setObjectName(QStringLiteral("PageLinearCorrs"));
    setWindowTitle(QStringLiteral("PageLinearCorrs"));
    PnlPage = new QWidget(PnlView());
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    // Each widget is sized to its parent before SetAlign, so the alignment starts from the
    // parent's current size.
    PnlPage->resize(PnlView()->size());
    SetAlign(PnlPage, alClient);

    auto* top = new QWidget(PnlPage);
    top->setObjectName(QStringLiteral("PnlLinearCorrsTop"));
    // A 22-pixel strip above the tabs holds the range-error mark and the auto-jump warning; the
    // tab widget below is given the remaining height.
    top->resize(PnlPage->width(), 22);
    SetAlign(top, alTop);
    // Hidden at first; UpdateCyclicValues shows it while the auto-jump action is checked.
    auto* warning = new QLabel(QStringLiteral("Auto jump is active"), top);
    warning->setObjectName(QStringLiteral("PnlAutoJumpWarning"));
    warning->setGeometry(30, 2, 300, 18);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    SetFontColor(warning, clMaroon);
    warning->hide();
    PnlAutoJumpWarning = warning;
    // A 14-pixel red square, hidden until the range-error variable is nonzero (see the A.6
    // binding).
    PnlLinearCorrsRangeError = new QWidget(top);
    PnlLinearCorrsRangeError->setObjectName(QStringLiteral("PnlLinearCorrsRangeError"));
    PnlLinearCorrsRangeError->setGeometry(6, 4, 14, 14);
    PnlLinearCorrsRangeError->setAutoFillBackground(true);
    QPalette red = PnlLinearCorrsRangeError->palette();
    red.setColor(QPalette::Window, ColorToQColor(clRed));
    PnlLinearCorrsRangeError->setPalette(red);
    PnlLinearCorrsRangeError->hide();

    auto* pages = new TLinearCorrsTabWidget(PnlPage);
    // The tab bar asks the page for each tab's colour at paint time, so colours only change
    // through FTabColors and a repaint.
    pages->Bar->ColorOf = [this](int Index) { return TabColor(Index); };
    FAdvPgCLinearCorrs = pages;
    FAdvPgCLinearCorrs->setObjectName(QStringLiteral("AdvPgCLinearCorrs"));
    FAdvPgCLinearCorrs->resize(PnlPage->width(), PnlPage->height() - 22);
    SetAlign(FAdvPgCLinearCorrs, alClient);

    TModuleTarvo* tarvo = RequireTarvo();
    TUIStateTarvo* state = tarvo->UIState();
    TOrvexControllerVcl* controller = OrvexControllerVcl;

    // Filled once per table row, in table order, so index i in each vector belongs to row i and
    // tab i.
    std::vector<QWidget*> hosts, outers, buttonsPanels;
    std::vector<QCheckBox*> checks;
    for (const TTabRow& row : TabRows()) {
        const QString base = QString::fromLatin1(row.Base);
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(row.Sheet));
        FAdvPgCLinearCorrs->addTab(sheet, QString::fromLatin1(row.Caption));
        sheet->resize(FAdvPgCLinearCorrs->size());

        auto* bar = new QWidget(sheet);
        bar->setObjectName(QStringLiteral("PnlOptions") + base);
        // The options bar is 36 pixels high; the correction panel below it is sized to the sheet's
        // height minus those 36.
        bar->resize(sheet->width(), 36);
        SetAlign(bar, alTop);
        auto* check = new QCheckBox(Translate(row.CheckCaption), bar);
        check->setObjectName(QString::fromLatin1(row.CheckBox));
        check->setGeometry(8, 8, 330, 20);
        checks.push_back(check);
        auto* buttons = new QWidget(bar);
        buttons->setObjectName(QStringLiteral("Pnl") + base + QStringLiteral("Buttons"));
        buttons->setGeometry(344, 2, 560, 32);
        buttonsPanels.push_back(buttons);
        // Buttons are 110 wide on a 114-pixel pitch; x ends as the left edge of the free space
        // after the last button, which the extra controls below start from.
        int x = 0;
        for (const char* actionName : row.StandardActions) {
            auto* button = new QPushButton(buttons);
            // Skips the first three characters of the action name: "ActCorrTgasMedium" gives the
            // object name "BtnCorrTgasMedium", and "CorrTgasMedium" is the caption when the
            // controller has no such action.
            button->setObjectName(QStringLiteral("Btn") + QString::fromLatin1(actionName + 3));
            QAction* action = controller ? controller->Action(actionName) : nullptr;
            button->setText(action ? action->text() : QString::fromLatin1(actionName + 3));
            button->setGeometry(x, 2, 110, 28);
            x += 114;
            // The action is looked up again at click time instead of reusing the one found above,
            // so a click works even if the controller was absent while the page was built.
            connect(button, &QPushButton::clicked, this, [this, actionName] {
                QAction* act = OrvexControllerVcl ? OrvexControllerVcl->Action(actionName) : nullptr;
                TCommonUi::ExecuteActionOrBeep(act, this);
            });
        }

        // The outer label's centred text ("... disabled") is what shows when the host panel on top
        // of it is hidden, i.e. while the correction is off.
        auto* outer = new QLabel(Translate(row.Disabled), sheet);
        outer->setObjectName(QStringLiteral("Pnl") + base + QStringLiteral("Corr"));
        outer->setAlignment(Qt::AlignCenter);
        outer->resize(sheet->width(), sheet->height() - 36);
        SetAlign(outer, alClient);
        outers.push_back(outer);
        // The host fills the outer label and receives the chart's panel; its visibility is bound
        // to the enable flag further down.
        auto* host = new QWidget(outer);
        host->setObjectName(QStringLiteral("Pnl") + base);
        host->setAutoFillBackground(true);
        host->resize(outer->size());
        SetAlign(host, alClient);
        hosts.push_back(host);

        // Extra controls.
        if (row.Type == ctPsysInt || row.Type == ctPsys) {
            // The gas-pressure rows add the working-pressure button after the standard buttons;
            // only the Psys row also gets a label, which shifts the button 134 pixels right.
            int left = x + 10;
            if (row.Type == ctPsys) {
                auto* label = new QLabel(Translate("Working pressure") + QStringLiteral(" [bar]"), buttons);
                label->setObjectName(QStringLiteral("LblConfWorkingPressure"));
                label->setGeometry(left, 8, 130, 18);
                left += 134;
            }
            auto* pressure = new TAdvGlowButton(buttons);
            pressure->setObjectName(row.Type == ctPsys ? QStringLiteral("GwBConfWorkingPressurePsys")
                                                       : QStringLiteral("GwBConfWorkingPressurePsysInt"));
            pressure->setGeometry(left, 2, 80, 28);
            (row.Type == ctPsys ? GwBConfWorkingPressurePsys : GwBConfWorkingPressurePsysInt) = pressure;
        } else if (row.Type == ctPcol) {
            // Created hidden and disabled; the constructor's later steps only bind its value and
            // hint and never show it.
            ChBPcolEngineTurbo = new QCheckBox(QStringLiteral("TURBO"), bar);
            ChBPcolEngineTurbo->setObjectName(QStringLiteral("ChBPcolEngineTurbo"));
            ChBPcolEngineTurbo->setGeometry(240, 8, 70, 20);
            ChBPcolEngineTurbo->hide();
            ChBPcolEngineTurbo->setEnabled(false);
        } else if (row.Type == ctTeng) {
            // Text and visibility are set again each cycle from TengWarningText; clicks reach it
            // through the page's event filter, which opens the OBD live data action.
            PnlTengWarningOBD = new QLabel(Translate("OBD disconnected"), bar);
            PnlTengWarningOBD->setObjectName(QStringLiteral("PnlTengWarningOBD"));
            PnlTengWarningOBD->setGeometry(x + 10, 6, 260, 24);
            PnlTengWarningOBD->setAlignment(Qt::AlignCenter);
            PnlTengWarningOBD->setAutoFillBackground(true);
            QPalette orange = PnlTengWarningOBD->palette();
            orange.setColor(QPalette::Window, ColorToQColor(0x0080FF));
            PnlTengWarningOBD->setPalette(orange);
            PnlTengWarningOBD->setCursor(Qt::PointingHandCursor);
            PnlTengWarningOBD->installEventFilter(this);
            PnlTengWarningOBD->hide();
        } else if (row.Type == ctUniver1 || row.Type == ctUniver2) {
            const bool first = row.Type == ctUniver1;
            // The function button shows the function and range caption from UniverCorrFuncChanged;
            // its drop-down menu is attached only when the menu service exists.
            auto* function = new TAdvGlowButton(buttons);
            function->setObjectName(first ? QStringLiteral("AdvGwBUniver1CorrFunction")
                                          : QStringLiteral("AdvGwBUniver2CorrFunction"));
            function->SetCaption(QStringLiteral("..Correction:"));
            function->setGeometry(x + 10, 2, 300, 28);
            if (OrvexMenus) {
                function->SetDropDownMenu(OrvexMenus->Menu(first ? QStringLiteral("AdvPopMnCorrUniver1")
                                                                 : QStringLiteral("AdvPopMnCorrUniver2")));
            }
            (first ? AdvGwBUniver1CorrFunction : AdvGwBUniver2CorrFunction) = function;
        }
    }

    // A.1: one chart per correction, in the table's order.
    for (std::size_t i = 0; i < TabRows().size(); ++i) {
        // One chart per row, in table order; the chart is stored in FCharts by correction type,
        // not by row.
        const TTabRow& row = TabRows()[i];
        CreateLinearCorrs(state->FLinearCorrs[std::size_t(row.Type)], FCharts[std::size_t(row.Type)],
                          outers[i], hosts[i]);
    }
    // Each bar's button panel as wide as its controls: the bar ends at the page's edge.
    for (QWidget* buttons : buttonsPanels) {
        // Shrinks each button panel to the right edge of its right-most child. Example for Tred:
        // the fourth button starts at 342 and is 110 wide, so the right edge is 451 and the panel
        // becomes 452 wide.
        buttons->resize(buttons->childrenRect().right() + 1, buttons->height());
    }
    // A.2 - A.4: the tab table, the enable switches and what they show.
    FTabs.resize(std::size_t(FAdvPgCLinearCorrs->count()));
    // Runs in KBindOrder, which differs from the tab order, so each type is mapped back to its row
    // to reach the per-row vectors.
    for (TCorrType type : KBindOrder) {
        const int i = RowOf(type);
        const TTabRow& row = TabRows()[std::size_t(i)];
        // The same variable drives the check box, the chart host, the button panel and, through
        // FTabs, the tab colour and the short-cut test.
        TBoolByteVariable* flag = state->*row.Flag;
        QWidget* host = hosts[std::size_t(i)];
        QWidget* buttons = buttonsPanels[std::size_t(i)];
        if (Binder && BindingUtils) {
            // Two-way binding: a variable change updates the check box through the shared handler,
            // and a click writes the variable and then asks the logic to invalidate its gas map.
            Binder->BindReadWrite(
                flag, checks[std::size_t(i)], BindingUtils->Handler(&TBindingUtils::Checkbox_VariableChanged),
                [](const TVariableChange& Change) {
                    BindingUtils->Checkbox_ControlChanged(Change);
                    if (OrvexLogic) {
                        OrvexLogic->InvalidateGasMap();
                    }
                },
                QStringLiteral("OnClick"));
            // The chart is shown only while the correction is enabled; the tab recolour is
            // deferred to the next UpdateCyclicValues through the flag.
            Binder->BindReadOnly(flag, host, [this, host](const TVariableChange& Change) {
                host->setVisible(static_cast<TBoolVariable*>(Change.Variable)->Enabled());
                FUpdateTabColorsRequired = true;
            });
            // Null for every row but the universal ones, so the lambda below toggles only the
            // button panel for those rows.
            QWidget* function = type == ctUniver1   ? AdvGwBUniver1CorrFunction
                                : type == ctUniver2 ? AdvGwBUniver2CorrFunction
                                                    : nullptr;
            Binder->BindReadOnly(flag, buttons, [buttons, function](const TVariableChange& Change) {
                const bool on = static_cast<TBoolVariable*>(Change.Variable)->Enabled();
                buttons->setVisible(on);
                if (function) {
                    function->setVisible(on);
                }
            });
        }
        // The sheet's index in the tab widget equals its row, so FTabs ends up in tab order even
        // though this loop runs in bind order.
        TLinearCorrTabInfo& info =
            FTabs[std::size_t(FAdvPgCLinearCorrs->indexOf(outers[std::size_t(i)]->parentWidget()))];
        info.TabSheet = outers[std::size_t(i)]->parentWidget();
        info.CtlCorrs = FCharts[std::size_t(type)];
        info.CorrActive = flag;
        info.EnabledColor = row.EnabledColor;
        // The turbo check box lives on the vacuum tab, so it is bound once, while that row is
        // handled.
        if (type == ctPcol && Binder) {
            Binder->Bind(state->FOptionEngineTurbo, ChBPcolEngineTurbo, QStringLiteral("Checked"),
                         {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
        }
    }
    // A.4: the universal corrections' function buttons.
    if (Binder) {
        // A change to either the function or the range-type variable rebuilds that curve's
        // caption, colour and tab visibility.
        for (int curve : {1, 2}) {
            TAdvGlowButton* button = curve == 1 ? AdvGwBUniver1CorrFunction : AdvGwBUniver2CorrFunction;
            TByteVariable* func = curve == 1 ? state->FUniver1CorrFunc : state->FUniver2CorrFunc;
            TByteVariable* range = curve == 1 ? state->FUniver1RangeType : state->FUniver2RangeType;
            for (TVariable* v : {static_cast<TVariable*>(func), static_cast<TVariable*>(range)}) {
                Binder->BindReadOnly(v, button,
                                     [this, curve](const TVariableChange&) { UniverCorrFuncChanged(curve); });
            }
        }
        // A.5: the working pressure, 0.7 .. 2.5 bar.
        std::vector<double> pressures;
        // Integer steps avoid floating-point drift: 7..25 over 10 gives the 19 values 0.7, 0.8,
        // ... 2.5.
        for (int i = 7; i <= 25; ++i) {
            pressures.push_back(i / 10.0);
        }
        // Both gas-pressure tabs show and edit the same working-pressure variable, so a choice on
        // one tab appears on the other.
        for (TAdvGlowButton* button : {GwBConfWorkingPressurePsysInt, GwBConfWorkingPressurePsys}) {
            Binder
                ->Bind(state->FWorkingPressure, button, QStringLiteral("Caption"), {boReadWrite, boValueMenu})
                ->SetMenuValueArray(pressures, QStringLiteral("%.1f"), QStringLiteral("%.0f"), QString(),
                                    QString(), 1, 0);
        }
        // A.6: the range-error mark.
        Binder->BindReadOnly(state->FRealLinearCorrsRangeError, PnlLinearCorrsRangeError,
                             [this](const TVariableChange& Change) {
                                 // Any nonzero value shows the mark; its tooltip is the variable's
                                 // description.
                                 PnlLinearCorrsRangeError->setVisible(Change.Variable->IntValue() != 0);
                                 PnlLinearCorrsRangeError->setToolTip(Change.Variable->VarDesc());
                             });
    }
    // The hints follow their variables (and so the language).
    if (Binder) {
        // Each control's hint is bound read-only to its variable's hint, so the hint text follows
        // that variable.
        const std::pair<TVariable*, QWidget*> hints[] = {
            {state->FOptionEngineTurbo, ChBPcolEngineTurbo},
            {state->FWorkingPressure, GwBConfWorkingPressurePsys},
            {state->FWorkingPressure, GwBConfWorkingPressurePsysInt},
            {state->FOptionTgasCorrActive, checks[std::size_t(RowOf(ctTgas))]},
            {state->FOptionTredCorrActive, checks[std::size_t(RowOf(ctTred))]}};
        for (const auto& [variable, control] : hints) {
            Binder->Bind(variable, control, QStringLiteral("Hint"), {boReadOnly, boVarHint});
        }
    }

    // A.7: every tab complete.
    for (const TLinearCorrTabInfo& info : FTabs) {
        // Every tab must have been filled by the bind loop; a tab with no sheet, chart or flag
        // means the table and the tab widget disagree, and construction fails.
        if (!info.TabSheet || !info.CtlCorrs || !info.CorrActive) {
            throw EProgrammingError(QStringLiteral("Incomplete TabInfo for page: %s"), {windowTitle()});
        }
    }
    // A.8
    FAdvPgCLinearCorrs->setCurrentIndex(RowOf(ctPsys));
    TVclCommon::SetTabVisible(FAdvPgCLinearCorrs, RowOf(ctPsysInt), tarvo->Debug());
    // The current tab always gets the highlight colour, so each tab change recolours all tabs.
    connect(FAdvPgCLinearCorrs, &QTabWidget::currentChanged, this, [this] { UpdateTabColors(); });
    // Starts every tab silver, so TabColor has an entry for each tab before the first real
    // computation just below.
    FTabColors.assign(FTabs.size(), clSilver);
    UpdateTabColors();
}

// Removes the bindings of every control under the page panel, unsubscribes each table message with
// the same handler InitDependencies used, and drops the short-cut registration if one is still
// held.
TPageLinearCorrs::~TPageLinearCorrs() {
    if (Binder) {
        Binder->UnbindControls(PnlPage);
    }
    if (MessageQueue) {
        for (const TTabRow& row : TabRows()) {
            MessageQueue->UnSubscribe(QString::fromLatin1(row.Message),
                                      TMessageHandler(this, &TPageLinearCorrs::ShowCorrectionTab));
        }
    }
    if (FShortCutRegistered && OrvexControllerVcl) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
    }
}

// The chart is owned by the page (its QObject parent is this), but its panel is moved into AParent
// and fills it; the chart gets the correction's data and binds its points last, after the panel is
// placed.
void TPageLinearCorrs::CreateLinearCorrs(TLinearCorrs* ACorrStruct, TCtlCorrsChart*& CtlCorrs,
                                         QWidget* APnlCorr, QWidget* AParent) {
    CtlCorrs = new TCtlCorrsChart(this);
    CtlCorrs->setObjectName(QStringLiteral("CtlCorrsChart_") + APnlCorr->objectName());
    CtlCorrs->FCorrection = ACorrStruct;
    APnlCorr->setAutoFillBackground(false);
    // Axis labels take the colour stored in the correction's own details, not the tab's colour
    // from the table.
    CtlCorrs->SetAxisLabelColors(ACorrStruct->FDetails.CorrColor);
    QWidget* panel = CtlCorrs->Panel();
    panel->setParent(AParent);
    panel->resize(AParent->size());
    SetAlign(panel, alClient);
    panel->show();
    CtlCorrs->BindCorrPoints();
}

TColor TPageLinearCorrs::TabColor(int Index) const {
    // Indexes outside FTabColors, such as a paint before the colours exist, fall back to silver.
    return Index >= 0 && Index < int(FTabColors.size()) ? FTabColors[std::size_t(Index)] : clSilver;
}

// Clears the deferred-update flag, then gives the current tab the highlight, each other enabled
// tab its table colour and each disabled tab silver, and repaints the tab bar. Example: with Psys
// current and Tgas enabled, tab 1 gets KBtnHighlight and tab 3 its table colour.
void TPageLinearCorrs::UpdateTabColors() {
    FUpdateTabColorsRequired = false;
    FTabColors.resize(FTabs.size());
    const int active = FAdvPgCLinearCorrs->currentIndex();
    for (std::size_t i = 0; i < FTabs.size(); ++i) {
        const TLinearCorrTabInfo& tab = FTabs[i];
        const bool on = tab.CorrActive && tab.CorrActive->Enabled();
        FTabColors[i] = int(i) == active ? KBtnHighlight : on ? tab.EnabledColor : clSilver;
    }
    FAdvPgCLinearCorrs->tabBar()->update();
}

void TPageLinearCorrs::UniverCorrFuncChanged(int Curve) {
    // Without the module the button is left as it is.
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* state = tarvo->UIState();
    const int f = (Curve == 1 ? state->FUniver1CorrFunc : state->FUniver2CorrFunc)->IntValue();
    const int r = (Curve == 1 ? state->FUniver1RangeType : state->FUniver2RangeType)->IntValue();
    // With no Custom object both tests return false, so every in-range code is shown as
    // "Unavailable [n]" in fuchsia.
    auto* funcs =
        Custom ? (Curve == 1 ? Custom->FCustomUniver1CorrFunc : Custom->FCustomUniver2CorrFunc) : nullptr;
    auto* ranges =
        Custom ? (Curve == 1 ? Custom->FCustomUniver1RangeType : Custom->FCustomUniver2RangeType) : nullptr;
    TColor color = clBlack;
    const QString caption = FormatUniverCorrCaption(
        f, r, [funcs](int Code) { return funcs && funcs->IsParamAvailable(std::uint8_t(Code)); },
        [ranges](int Code) { return ranges && ranges->IsParamAvailable(std::uint8_t(Code)); },
        [](int Code) {
            // Without Custom the range part shows the bare number.
            return Custom ? Custom->MapLinearUniverCorrRangeToShortName(Code) : QString::number(Code);
        },
        color);
    TAdvGlowButton* button = Curve == 1 ? AdvGwBUniver1CorrFunction : AdvGwBUniver2CorrFunction;
    button->SetCaption(caption);
    SetFontColor(button, color);
    // The colour is also stored as an int property named FontColor, next to the palette change.
    button->setProperty("FontColor", QVariant::fromValue(int(color)));
    const int tab = RowOf(Curve == 1 ? ctUniver1 : ctUniver2);
    // A universal tab is hidden while its function is the unavailable one, and shown for any other
    // function code.
    TVclCommon::SetTabVisible(FAdvPgCLinearCorrs, tab, f != LinearCorr_FUNC_Unavailable);
}

// Maps a named message to its table row, which is also its tab index. A visible tab is brought to
// the front and recoloured on the next cycle; a hidden tab only produces a warning beep; an
// unlisted name throws.
void TPageLinearCorrs::ShowCorrectionTab(const TMessageParams& Params) {
    const QString& name = Params.MessageName();
    for (std::size_t i = 0; i < TabRows().size(); ++i) {
        if (name == QLatin1String(TabRows()[i].Message)) {
            if (FAdvPgCLinearCorrs->isTabVisible(int(i))) {
                FAdvPgCLinearCorrs->setCurrentIndex(int(i));
                FUpdateTabColorsRequired = true;
            } else if (Common) {
                Common->WarningBeep(QStringLiteral("ReceiveLinearCorrMessage"), false);
            }
            return;
        }
    }
    throw EProgrammingError(QStringLiteral("Unhandled corrections message %s"), {name});
}

void TPageLinearCorrs::InitDependencies() {
    // Each table row's message is subscribed with this page's handler, so any of those messages
    // can switch the tab.
    if (MessageQueue) {
        for (const TTabRow& row : TabRows()) {
            MessageQueue->Subscribe(QString::fromLatin1(row.Message), false,
                                    TMessageHandler(this, &TPageLinearCorrs::ShowCorrectionTab));
        }
    }
    // The flag keeps a repeated call from registering twice; CleanDependencies and the destructor
    // clear it.
    if (OrvexControllerVcl && !FShortCutRegistered) {
        OrvexControllerVcl->RegisterShortCutTarget(this);
        FShortCutRegistered = true;
    }
}

void TPageLinearCorrs::CleanDependencies() {
    // Only the short-cut registration is undone here; the message subscriptions stay until the
    // destructor.
    if (OrvexControllerVcl && FShortCutRegistered) {
        OrvexControllerVcl->UnregisterShortCutTarget(this);
        FShortCutRegistered = false;
    }
}

void TPageLinearCorrs::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    // The page panel, the auto-jump warning and every tab sheet take the style's custom window
    // colour.
    std::vector<QWidget*> widgets{PnlPage, PnlAutoJumpWarning};
    for (const TLinearCorrTabInfo& tab : FTabs) {
        widgets.push_back(tab.TabSheet);
    }
    for (QWidget* w : widgets) {
        SetPanelColor(w, Styles->CustomWindowColor());
    }
}

void TPageLinearCorrs::UpdateControlSize(QWidget* AControl) {
    // A null argument means a general resize; either way the tab bar takes the font of the current
    // page.
    if (!AControl || AControl == FAdvPgCLinearCorrs) {
        if (QWidget* page = FAdvPgCLinearCorrs->currentWidget()) {
            FAdvPgCLinearCorrs->tabBar()->setFont(page->font());
        }
    }
}

void TPageLinearCorrs::RetranslateUI() {
    // Builds hints like "Previous point (Ctrl+Left)", translating both the text and, unless told
    // not to, the key name.
    const auto hint = [](const char* Text, const char* Key, bool Ctrl, bool TranslateKey = true) {
        return Format(Ctrl ? QStringLiteral("%s (Ctrl+%s)") : QStringLiteral("%s (%s)"),
                      {Translate(Text), TranslateKey ? Translate(Key) : QString::fromLatin1(Key)});
    };
    for (const TLinearCorrTabInfo& tab : FTabs) {
        TCtlCorrsChart* c = tab.CtlCorrs;
        c->BtBEditManualPrev->setToolTip(hint("Previous point", "Left", true));
        c->BtBEditManualNext->setToolTip(hint("Next point", "Right", true));
        c->BtBEditManualUp->setToolTip(hint("Move up", "Up", false));
        c->BtBEditManualDown->setToolTip(hint("Move down", "Down", false));
        c->BtBEditManualLeft->setToolTip(hint("Move left", "Left", false));
        c->BtBEditManualRight->setToolTip(hint("Move right", "Right", false));
        // The Insert key's name is passed through untranslated, unlike the other keys.
        c->BtBEditManualAdd->setToolTip(hint("Add point", "Insert", false, false));
        c->BtBEditManualRemove->setToolTip(hint("Remove point", "Delete", false));
    }
}

void TPageLinearCorrs::UpdateCyclicValues() {
    // Picks up recolours requested by the bindings or by ShowCorrectionTab since the last cycle.
    if (FUpdateTabColorsRequired) {
        UpdateTabColors();
    }
    for (TCorrType type : KBindOrder) {
        FCharts[std::size_t(type)]->UpdateCyclicValues();
    }
    // The warning follows the checked state of the auto-jump action; with no controller or no
    // action it is hidden.
    TAction* jump = OrvexControllerVcl ? OrvexControllerVcl->Action("ActPreferencePointAutoJump") : nullptr;
    PnlAutoJumpWarning->setVisible(jump && jump->isChecked());
    // The engine temperature comes from OBD: say why it may be missing.
    auto* obdModule = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    TUIStateOBD* obd = obdModule ? obdModule->UIState() : nullptr;
    // Every piece of OBD state is null-checked, so a missing module, UI state or coolant variable
    // reads as disconnected or not allowed, and the warning says so.
    const bool connected = obd && obd->OBDSystemConnected(true);
    TDoubleOBDVariable* coolant = obd ? obd->FOBDCoolantTemp : nullptr;
    const bool pid = coolant && coolant->FPIDsBit && coolant->FPIDsBit->Enabled();
    const bool allowed = coolant && coolant->FAllowsBit && coolant->FAllowsBit->Enabled();
    const QString warning = TengWarningText(connected, pid, allowed);
    PnlTengWarningOBD->setText(warning);
    PnlTengWarningOBD->setVisible(!warning.isEmpty());
}

void TPageLinearCorrs::UpdateGUIToHardware() {
    // The engine-temperature tab is shown only when the controller's UI flags include OBD.
    const bool obd = OrvexController && OrvexController->UIFlags()[uiOBD];
    TVclCommon::SetTabVisible(FAdvPgCLinearCorrs, RowOf(ctTeng), obd);
}

// Does nothing while the page is inactive; otherwise recolours the tabs and fully redraws each
// chart.
void TPageLinearCorrs::UpdateUI(bool ViewActive) {
    if (!ViewActive) {
        return;
    }
    UpdateTabColors();
    for (TCorrType type : KBindOrder) {
        FCharts[std::size_t(type)]->UpdateChart(true);
    }
}

// Passes a short-cut key to the current tab's chart only while the page is active, the current tab
// is in range and visible, and its correction is enabled; otherwise it returns false so others may
// handle the key.
bool TPageLinearCorrs::OnAppShortCut(QKeyEvent* Event) {
    if (!FIsActive) {
        return false;
    }
    const int index = FAdvPgCLinearCorrs->currentIndex();
    if (index < 0 || index >= int(FTabs.size()) || !FAdvPgCLinearCorrs->isTabVisible(index)) {
        return false;
    }
    const TLinearCorrTabInfo& tab = FTabs[std::size_t(index)];
    if (!tab.CorrActive->Enabled()) {
        return false;
    }
    // Mouse buttons held during the key press are added to the shift state, so the chart can react
    // differently while, for example, the left button is down.
    TShiftState shift = ShiftStateOf(Event->modifiers());
    const Qt::MouseButtons mouse = QGuiApplication::mouseButtons();
    if (mouse & Qt::LeftButton) {
        shift.Include(ssLeft);
    }
    if (mouse & Qt::RightButton) {
        shift.Include(ssRight);
    }
    bool handled = false;
    // The chart reports through handled whether it used the key; that value is what this returns.
    tab.CtlCorrs->ChartKeyboardEvent(VirtualKeyOf(Event), handled, shift);
    return handled;
}

bool TPageLinearCorrs::eventFilter(QObject* Watched, QEvent* Event) {
    // A mouse release on the Teng warning label counts as a click and is consumed; every other
    // event goes to the base class.
    if (Watched == PnlTengWarningOBD && Event->type() == QEvent::MouseButtonRelease) {
        PnlTengWarningOBDClick();
        return true;
    }
    return TBaseView::eventFilter(Watched, Event);
}

void TPageLinearCorrs::PnlTengWarningOBDClick() {
    // Opens the OBD live data action, or beeps when the controller or the action is missing.
    QAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action("ActOBDLiveData") : nullptr;
    TCommonUi::ExecuteActionOrBeep(action, this);
}
