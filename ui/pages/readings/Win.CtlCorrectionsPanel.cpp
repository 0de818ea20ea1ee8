/*
 * Builds the corrections panel's widget tree and keeps it live: a dark content panel holds a grey
 * parent strip, which holds the values panel, and the values panel holds one filled cell with a
 * centred, clickable label per design entry. Every label and cell colour is bound to UI-state
 * variables through the binder, and any change of a label's variables rebuilds that label's whole
 * text. Once CalculateDefaultSize has stored the default available width, ResizeCorrectionsPanel
 * scales the cells from their cumulative design widths, and LayoutCells places them left to right.
 * TActionClickListener is the event filter on each label that runs the cell's action.
 */
#include "Win.CtlCorrectionsPanel.h"

#include "AdvSmoothPanel.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "RActions.h"

#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

namespace {

// Height of the content panel; the parent strip sits one pixel lower and is one pixel shorter
// (22), and the values panel is 22 as well.
constexpr int ContentHeight = 23;
constexpr int CellMargin = 1;  // left of every cell
constexpr TColor ContentColor = 0x696969;
constexpr TColor ParentColor = 0xA0A0A0;

// Translates through Common's gettext when Common exists; otherwise the text comes back as it was.
QString Tr(const QString& Text) {
    return Common ? Common->GnuGetText().GetText(Text) : Text;
}

// Without autoFillBackground the palette's Window colour would not be painted behind the widget.
void SetBackground(QWidget* Widget, TColor Color) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    Widget->setPalette(palette);
    Widget->setAutoFillBackground(true);
}

// Throws when OrvexLogic is missing or the name is unknown, so a wrong variable name stops
// construction instead of binding to null.
TVariable* UIVariable(const char* Module, const char* Name) {
    TVariable* variable =
        OrvexLogic ? OrvexLogic->ModuleUIVariable(QLatin1String(Module), QLatin1String(Name)) : nullptr;
    if (!variable) {
        throw EProgrammingError(QStringLiteral("Corrections panel: variable %s.%s not found"),
                                {QString::fromLatin1(Module), QString::fromLatin1(Name)});
    }
    return variable;
}

TVariable* Tarvo(const char* Name) {
    return UIVariable("Tarvo", Name);
}

// Boolean variables count as on through Enabled(); any other variable counts as on when its
// integer value is nonzero.
bool FlagOn(TVariable* Variable) {
    if (auto* flag = dynamic_cast<TBoolVariable*>(Variable)) {
        return flag->Enabled();
    }
    return Variable->IntValue() != 0;
}

bool UIFlag(TUIFlag Flag) {
    // False when there is no controller.
    return OrvexController && OrvexController->UIFlags()[Flag];
}

bool DirectInjection() {
    return OrvexManager && OrvexManager->GetDirectInjection();
}

QString Text(TVariable* Variable) {
    return Variable->Formatted();
}

}  // namespace

// ------------------------------------------------------------------------------ click listener

TActionClickListener::TActionClickListener(QWidget* AOwner, QAction* AAction)
    : QObject(AOwner), FAction(AAction) {
    setObjectName(QStringLiteral("ActionClickListener"));
    // The listener's own parent is AOwner, so findChildren also returns this listener and it has
    // to be skipped; every older listener is deleted, which leaves each control with exactly one.
    for (auto* other : AOwner->findChildren<TActionClickListener*>(Qt::FindDirectChildrenOnly)) {
        if (other != this) {
            delete other;
        }
    }
    AOwner->installEventFilter(this);
}

void TActionClickListener::Click(QObject* Sender) {
    TCommonUi::ExecuteActionOrBeep(FAction, Sender);
}

bool TActionClickListener::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a left-button release inside the widget's rect counts as a click, so pressing and then
    // dragging off the label does nothing; the click event is consumed.
    if (Event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            Click(Watched);
            return true;
        }
    }
    // Every other event goes on to the base filter.
    return QObject::eventFilter(Watched, Event);
}

// ------------------------------------------------------------------------------ the panel

const std::array<TCorrectionCell, TCtlCorrectionsPanel::CellCount>& TCtlCorrectionsPanel::Cells() {
    // Built once on the first call. Its order is the display order, and the entries give Panel,
    // Label, Hint, Width, Active, AtCreation and Action.
    static const std::array<TCorrectionCell, CellCount> cells = {{
        {"AdvSmPnlCorrPsys", "LblCorrPsysValue", "PSE - Gas pressure correction", 80, 0x819A34, 0xB6CB74,
         "ActLinearCorrPsys"},
        {"AdvSmPnlCorrPcol", "LblCorrPcolValue", "VAC - Vacuum correction", 45, 0x669A34, 0x9FCB74,
         "ActLinearCorrPcol"},
        {"AdvSmPnlCorrTgas", "LblCorrTgasValue", "TGS - Gas temperature correction", 45, 0xF0B7A6, 0xEBB8A9,
         "ActLinearCorrTgas"},
        {"AdvSmPnlCorrTred", "LblCorrTredValue", "TRD - Reducer temperature correction", 45, 0xF0CAA6,
         0xF0C8A4, "ActLinearCorrTred"},
        {"AdvSmPnlCorrRpms", "LblCorrRpmsValue", "RPM correction", 45, 0x00CC9A, 0x64DBBD,
         "ActLinearCorrRpm"},
        {"AdvSmPnlCorrTeng", "LblCorrTengValue", "TEN - Engine temperature correction", 45, 0x39D5D5,
         0x5EDFDF, "ActLinearCorrTeng"},
        {"AdvSmPnlCorrUniver", "LblCorrUniverValue", "UNI - Universal correction", 75, 0x78ACB0, 0x78ACB0,
         "ActLinearCorrUniver1"},
        {"AdvSmPnlCorrMapCorrs", "LblCorrMapCorrsValue", "Correction maps", 145, 0x4FE4F0, 0x4FE4F0,
         "ActGasCorrsMap"},
        {"AdvSmPnlAddingPetrol", "LblAddingPetrol", "APE - Adding petrol", 141, 0x7266DF, 0x7266DF,
         "ActAddingPetrol"},
        {"AdvSmPnlCorrMosa", "LblCorrMosaValue", "MOSA - Map On-board System Adaptation", 45, MosaColor,
         MosaColor, "ActMosaAdaptation"},
        {"AdvSmPnlCorrOsa", "LblCorrOsaValue", "OSA - OBD System Adaptation", 75, 0x3E9EFF, 0x95CAFF,
         "ActOsaAdaptation"},
    }};
    return cells;
}

const std::array<const char*, TCtlCorrectionsPanel::CellCount>& TCtlCorrectionsPanel::ControlOrder() {
    // Same eleven panels as Cells(), but MOSA and OSA come before adding petrol; FSavedPoints and
    // the resize loop follow this order.
    static const std::array<const char*, CellCount> order = {
        "AdvSmPnlCorrPsys", "AdvSmPnlCorrPcol", "AdvSmPnlCorrTgas",    "AdvSmPnlCorrTred",
        "AdvSmPnlCorrRpms", "AdvSmPnlCorrTeng", "AdvSmPnlCorrUniver",  "AdvSmPnlCorrMapCorrs",
        "AdvSmPnlCorrMosa", "AdvSmPnlCorrOsa",  "AdvSmPnlAddingPetrol"};
    return order;
}

TCtlCorrectionsPanel::TCtlCorrectionsPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("CtlCorrectionsPanel"));
    // One leading margin, plus each cell's width and its left margin: 1 + 786 + 11 = 798 for the
    // widths in Cells().
    int designWidth = CellMargin;
    for (const TCorrectionCell& cell : Cells()) {
        designWidth += cell.Width + CellMargin;
    }
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlCorrectionsContent"));
    SetBackground(FPanel, ContentColor);
    FParent = new QWidget(FPanel);
    FParent->setObjectName(QStringLiteral("PnlCorrectionsParent"));
    SetBackground(FParent, ParentColor);
    FValues = new QWidget(FParent);
    FValues->setObjectName(QStringLiteral("PnlCorrectionsValues"));
    SetBackground(FValues, ContentColor);
    // The content panel is one pixel wider than the design (799) and the values panel one narrower
    // than that (798), so the parent strip's grey shows only as its rightmost column.
    FPanel->resize(designWidth + 1, ContentHeight);
    FParent->setGeometry(0, 1, FPanel->width(), ContentHeight - 1);
    FValues->setGeometry(0, 0, FPanel->width() - 1, ContentHeight - 1);

    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    for (std::size_t i = 0; i < Cells().size(); ++i) {
        const TCorrectionCell& design = Cells()[i];
        auto* cell = new TAdvSmoothPanel(FValues);
        cell->setObjectName(QLatin1String(design.Panel));
        cell->setToolTip(QLatin1String(design.Hint));
        // The fill starts with the creation colour in Color and keeps the active colour in
        // ColorTo, and SetCellActive copies that back when the correction is on.
        TGDIPFill fill = cell->Fill();
        fill.GradientType = TGDIPFill::gtSolid;
        fill.Color = design.AtCreation;
        fill.ColorTo = design.Active;
        fill.ColorMirror = clNone;
        fill.ColorMirrorTo = clNone;
        fill.BorderColor = clNone;
        cell->SetFill(fill);
        cell->resize(design.Width, FValues->height());
        auto* label = new QLabel(cell);
        label->setObjectName(QLatin1String(design.Label));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(small);
        label->setCursor(Qt::PointingHandCursor);
        SetAlign(label, alClient);
        // The label owns the listener. When OrvexControllerVcl is missing the action is null, and
        // a click only beeps.
        auto* listener = new TActionClickListener(
            label, OrvexControllerVcl ? OrvexControllerVcl->Action(design.Action) : nullptr);
        // The MOSA listener is kept so UpdateGUIToHardware can switch its action.
        if (QLatin1String(design.Panel) == QLatin1String("AdvSmPnlCorrMosa")) {
            FMosaAngleClickListener = listener;
        }
        FCells[i] = cell;
        FLabels[i] = label;
    }
    // Cumulative design widths without margins, in control order: 80, 125, 170, 215, 260, 305,
    // 380, 525, 570, 645, 786.
    int sum = 0;
    for (std::size_t i = 0; i < ControlOrder().size(); ++i) {
        sum += Cell(ControlOrder()[i])->width();
        FSavedPoints[i] = sum;
    }
    LayoutCells();
    // Without a binder the labels stay empty and the cells keep their creation colours.
    if (Binder) {
        BindValues();
        BindStates();
    }
}

TCtlCorrectionsPanel::~TCtlCorrectionsPanel() {
    // FPanel is unbound on its own because a host may have reparented it, so it is no longer among
    // this widget's descendants.
    if (Binder) {
        if (FPanel) {
            Binder->UnbindControls(FPanel);
        }
        Binder->UnbindControls(this);
    }
    // A host took the content: it goes with the panel.
    if (FPanel && !isAncestorOf(FPanel)) {
        delete FPanel.data();
    }
}

// Linear search by panel name; an unknown name gives nullptr.
TAdvSmoothPanel* TCtlCorrectionsPanel::Cell(const char* PanelName) const {
    for (std::size_t i = 0; i < Cells().size(); ++i) {
        if (qstrcmp(Cells()[i].Panel, PanelName) == 0) {
            return FCells[i];
        }
    }
    return nullptr;
}

QLabel* TCtlCorrectionsPanel::CellLabel(const char* PanelName) const {
    for (std::size_t i = 0; i < Cells().size(); ++i) {
        if (qstrcmp(Cells()[i].Panel, PanelName) == 0) {
            return FLabels[i];
        }
    }
    return nullptr;
}

void TCtlCorrectionsPanel::BindValues() {
    // Each label follows all of its variables; any change builds the whole text again.
    const auto bind = [](QLabel* Label, const std::vector<TVariable*>& Variables,
                         std::function<QString()> Build) {
        // One read-only binding per variable, all on the same label and with the same builder, so
        // a change of any of them refreshes the full text.
        for (TVariable* variable : Variables) {
            Binder->BindReadOnly(variable, Label,
                                 [Label, Build](const TVariableChange&) { Label->setText(Build()); });
        }
    };
    TVariable* psysInt = Tarvo("RealActualPsysIntCorrVal");
    TVariable* psys = Tarvo("RealActualPsysCorrVal");
    // The integral and the normal gas-pressure corrections, shown as "a / b".
    bind(CellLabel("AdvSmPnlCorrPsys"), {psysInt, psys}, [=] {
        return Format(QStringLiteral("%s / %s"), {Text(psysInt), Text(psys)});
    });
    const std::pair<const char*, const char*> single[] = {{"AdvSmPnlCorrPcol", "RealActualPcolCorrVal"},
                                                          {"AdvSmPnlCorrTgas", "RealActualTgasCorrVal"},
                                                          {"AdvSmPnlCorrTred", "RealActualTredCorrVal"},
                                                          {"AdvSmPnlCorrRpms", "RealActualRpmCorrVal"}};
    for (const auto& [panel, name] : single) {
        TVariable* variable = Tarvo(name);
        bind(CellLabel(panel), {variable}, [=] { return Text(variable); });
    }
    TVariable* teng = Tarvo("RealActualTengCorrVal");
    // Without the OBD UI flag the engine-temperature cell shows "--" instead of its value.
    bind(CellLabel("AdvSmPnlCorrTeng"), {teng},
         [=] { return UIFlag(uiOBD) ? Text(teng) : QStringLiteral("--"); });
    TVariable* mosa = Tarvo("RealActualMapAdaptCorrVal");
    TVariable* angle = UIVariable("DI", "DIRealActualAngle");
    // With the direct-injection UI flag the cell shows the DI angle, otherwise the MOSA
    // correction; it is bound to both, so a change of either one refreshes it.
    bind(CellLabel("AdvSmPnlCorrMosa"), {mosa, angle}, [=] { return Text(UIFlag(uiDirect) ? angle : mosa); });
    TVariable* univer1 = Tarvo("RealActualCorrUniver1Val");
    TVariable* univer2 = Tarvo("RealActualCorrUniver2Val");
    bind(CellLabel("AdvSmPnlCorrUniver"), {univer1, univer2}, [=] {
        return Format(QStringLiteral("%s / %s"), {Text(univer1), Text(univer2)});
    });
    // Map corrections 1 to 4 and 10, in this order, separated by "/".
    std::vector<TVariable*> maps;
    for (const char* name : {"RealActualMapCorrs1Val", "RealActualMapCorrs2Val", "RealActualMapCorrs3Val",
                             "RealActualMapCorrs4Val", "RealActualMapCorrs10Val"}) {
        maps.push_back(Tarvo(name));
    }
    bind(CellLabel("AdvSmPnlCorrMapCorrs"), maps, [=] {
        return Format(QStringLiteral("%s/%s/%s/%s/%s"),
                      {Text(maps[0]), Text(maps[1]), Text(maps[2]), Text(maps[3]), Text(maps[4])});
    });
    std::vector<TVariable*> petrol;
    for (const char* name : {"RealActualMapCorrs5Val", "RealActualMapCorrs6Val", "RealActualMapCorrs7Val",
                             "RealActualMapCorrs9Val"}) {
        petrol.push_back(Tarvo(name));
    }
    // Corrections 5, 6, 7 and 9; without the direct-injection flag only the first is shown, and
    // the other three read "--".
    bind(CellLabel("AdvSmPnlAddingPetrol"), petrol, [=] {
        const QString none = QStringLiteral("--");
        if (UIFlag(uiDirect)) {
            return Format(QStringLiteral("%s/%s/%s/%s"),
                          {Text(petrol[0]), Text(petrol[1]), Text(petrol[2]), Text(petrol[3])});
        }
        return Format(QStringLiteral("%s/%s/%s/%s"), {Text(petrol[0]), none, none, none});
    });
    TVariable* osa1 = Tarvo("RealActualOBDAdaptCorrValB1");
    TVariable* osa2 = Tarvo("RealActualOBDAdaptCorrValB2");
    // Both OSA banks, each replaced by "--" while the OBD flag is off.
    bind(CellLabel("AdvSmPnlCorrOsa"), {osa1, osa2}, [=] {
        const bool obd = UIFlag(uiOBD);
        const QString none = QStringLiteral("--");
        return Format(QStringLiteral("%s / %s"), {obd ? Text(osa1) : none, obd ? Text(osa2) : none});
    });
}

// An active cell takes the colour held in ColorTo; an inactive one takes the light grey
// InactiveColor.
void TCtlCorrectionsPanel::SetCellActive(TAdvSmoothPanel* Cell, bool Active) {
    TGDIPFill fill = Cell->Fill();
    fill.Color = Active ? fill.ColorTo : InactiveColor;
    Cell->SetFill(fill);
}

void TCtlCorrectionsPanel::BindStates() {
    // The gas-pressure cell is on when either the normal or the integral option is on, and both
    // variables are bound so either change re-evaluates it.
    TAdvSmoothPanel* psysCell = Cell("AdvSmPnlCorrPsys");
    TVariable* psys = Tarvo("OptionPsysCorrActive");
    TVariable* psysInt = Tarvo("OptionPsysIntCorrActive");
    for (TVariable* variable : {psys, psysInt}) {
        Binder->BindReadOnly(variable, psysCell, [this, psysCell, psys, psysInt](const TVariableChange&) {
            SetCellActive(psysCell, FlagOn(psys) || FlagOn(psysInt));
        });
    }
    // The hint follows only the normal gas-pressure option.
    Binder->Bind(psys, psysCell, QStringLiteral("Hint"), {boReadOnly, boVarHint});
    // Each of these cells follows one variable; OSA's comes from the OBD module, the rest from
    // Tarvo.
    const std::pair<const char*, TVariable*> states[] = {
        {"AdvSmPnlCorrPcol", Tarvo("OptionPcolCorrActive")},
        {"AdvSmPnlCorrTgas", Tarvo("OptionTgasCorrActive")},
        {"AdvSmPnlCorrTred", Tarvo("OptionTredCorrActive")},
        {"AdvSmPnlCorrRpms", Tarvo("OptionRpmCorrActive")},
        {"AdvSmPnlCorrTeng", Tarvo("OptionTengCorrActive")},
        {"AdvSmPnlCorrUniver", Tarvo("LocalUniversalCorrectionsActive")},
        {"AdvSmPnlCorrMapCorrs", Tarvo("LocalOptionMapCorrsActive")},
        {"AdvSmPnlAddingPetrol", Tarvo("LocalAddingPetrolActive")},
        {"AdvSmPnlCorrOsa", UIVariable("OBD", "OBDConfig_1_EE_isAdaptationEnabled")},
    };
    for (const auto& [panel, variable] : states) {
        TAdvSmoothPanel* cell = Cell(panel);
        TVariable* state = variable;
        Binder->BindReadOnly(
            state, cell, [this, cell, state](const TVariableChange&) { SetCellActive(cell, FlagOn(state)); });
        Binder->Bind(state, cell, QStringLiteral("Hint"), {boReadOnly, boVarHint});
    }
    // With direct injection the cell stands for the gas angle offset, which is always applied.
    TAdvSmoothPanel* mosaCell = Cell("AdvSmPnlCorrMosa");
    TVariable* mosa = Tarvo("OptionMapAdaptationEnabled");
    // The tooltip and the active colour are chosen when the option changes. ColorTo is set before
    // SetCellActive so that the matching colour is copied at once.
    Binder->BindReadOnly(mosa, mosaCell, [this, mosaCell, mosa](const TVariableChange&) {
        TGDIPFill fill = mosaCell->Fill();
        const bool direct = DirectInjection();
        mosaCell->setToolTip(direct ? Tr(QStringLiteral("Gas angle offset")) : mosa->VarHint());
        fill.ColorTo = direct ? GasAngleColor : MosaColor;
        mosaCell->SetFill(fill);
        SetCellActive(mosaCell, direct || FlagOn(mosa));
    });
}

// A click on the MOSA cell opens the DI angle page with direct injection and the MOSA page
// otherwise.
void TCtlCorrectionsPanel::UpdateGUIToHardware() {
    if (FMosaAngleClickListener && OrvexControllerVcl) {
        FMosaAngleClickListener->SetAction(
            OrvexControllerVcl->Action(DirectInjection() ? "ActDIAngle" : "ActMosaAdaptation"));
    }
}

// At construction this is 798 - 11 - 1 = 786, the sum of the design widths.
int TCtlCorrectionsPanel::AvailableWidth() const {
    return FValues->width() - CellMargin * CellCount - CellMargin;
}

// For example, a parent of 1000 gives a values panel 999 wide and a default width of 999 - 12 =
// 987.
void TCtlCorrectionsPanel::CalculateDefaultSize(int ParentSize) {
    FValues->resize(ParentSize - 1, FValues->height());
    FDefaultWidth = AvailableWidth();
}

void TCtlCorrectionsPanel::ResizeCorrectionsPanel(QWidget* Parent) {
    // Before CalculateDefaultSize the default width is 0, and dividing by it below is avoided by
    // returning here.
    if (FDefaultWidth == 0 || !Parent || !FPanel) {
        return;
    }
    // The content panel stays hidden while the cells are resized and laid out, and is shown again
    // afterwards.
    FPanel->hide();
    FPanel->resize(Parent->width(), ContentHeight);
    FParent->resize(Parent->width(), ContentHeight - 1);
    FValues->resize(Parent->width() - 1, ContentHeight - 1);
    // Scaling the cumulative end positions keeps rounding errors from adding up along the row.
    const double ratio = static_cast<double>(AvailableWidth()) / FDefaultWidth;
    int s = 0;
    for (std::size_t i = 0; i < ControlOrder().size(); ++i) {
        TAdvSmoothPanel* cell = Cell(ControlOrder()[i]);
        // Each cell gets its scaled end point less the pixels already used. With ratio 1.05: PSE
        // gets 84; VAC gets round(131.25 - 84) = 47 and ends at 131.
        const auto width = static_cast<int>(Round(ratio * FSavedPoints[i] - s));
        // Shrinking can make the difference negative, so the width is clamped at zero.
        cell->resize(std::max(0, width), FValues->height());
        s += cell->width();
    }
    LayoutCells();
    FPanel->show();
}

// Runs in display order (FCells), not in control order. Each cell starts one margin after the
// previous one and takes the values panel's height.
void TCtlCorrectionsPanel::LayoutCells() {
    int x = CellMargin;
    for (TAdvSmoothPanel* cell : FCells) {
        cell->setGeometry(x, 0, cell->width(), FValues->height());
        x += cell->width() + CellMargin;
    }
}
