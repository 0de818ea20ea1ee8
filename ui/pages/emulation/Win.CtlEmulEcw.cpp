/*
 * Builds the ECW high-pressure emulation panel for output 1 on the shared emulation panel base.
 * EcwSpec wires the module's ECW variables and callbacks into that base. The constructor then adds
 * the options group, the percent preset buttons and a linear chart editor over the selected ECW
 * points, and shows the options, chart and operations groups only for the manual type. A preset
 * click overwrites every point after a yes/no question. Cyclic updates redraw the chart, and
 * retranslation passes the Renault group controls to the shared view helper.
 */
#include "Win.CtlEmulEcw.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Custom.h"
#include "Lib.Common.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Win.CtlLinearChart.h"

#include <QLabel>
#include <array>

namespace {

struct TEcwPreset {
    int Percent;
    std::array<std::pair<double, double>, 5> Points;  // input V, output V
};

// The middle points scale input by 1 + Percent/100 (30%: 2.0 V -> 2.6 V). The end points pin the
// output at 0.45 V and 4.55 V and move the input to keep roughly the same ratio (30%: 3.5 x 1.3 =
// 4.55).
constexpr TEcwPreset KEcwPresets[] = {
    {10, {{{0.41, 0.45}, {1.0, 1.1}, {2.0, 2.2}, {3.0, 3.3}, {4.15, 4.55}}}},
    {20, {{{0.37, 0.45}, {1.0, 1.2}, {2.0, 2.4}, {3.0, 3.6}, {3.8, 4.55}}}},
    {30, {{{0.35, 0.45}, {1.0, 1.3}, {2.0, 2.6}, {3.0, 3.9}, {3.5, 4.55}}}},
    {40, {{{0.32, 0.45}, {1.0, 1.4}, {2.0, 2.8}, {3.0, 4.2}, {3.25, 4.55}}}},
};

// Throws when there is no manager or no emulation module, because every binding below reads the
// module's UI state. The lambdas capture raw pointers to the module and its state.
TCtlEmulPanel::TSpec EcwSpec() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulEcw: emulation module not created"));
    }
    TUIStateEmul* s = module->UIState();
    TCtlEmulPanel::TSpec spec;
    spec.Tag = QStringLiteral("Ecw");
    spec.Output = eot1;
    spec.ManualType = ECW_MANUAL;
    spec.TypeVariable = s->FEmulEcwType;
    spec.Selected = s->FEmulEcwSelected;
    spec.Manual = s->FEmulEcwManual;
    spec.Differs = s->FEmulLocalEcwParamsDiffers;
    spec.IsManual = s->FLocalEmulIsEcwManual;
    // Null when Custom or its ECW type list is missing.
    spec.CustomTypes = Custom && Custom->FCustomEcwTypes ? Custom->FCustomEcwTypes->RawByteParam() : nullptr;
    spec.IsActive = [s] { return s->IsEcwActive(); };
    spec.FormatType = [module](bool Main, bool Break) { return module->FormatEcwTypeString(Main, Break); };
    spec.CaptionColor = [module] { return module->GetEcwCaptionColor(); };
    spec.SelectType = [module](int Type) { module->SelectEcwType(Type); };
    spec.TypeMenu = QStringLiteral("AdvPopMnDIEcwType");
    spec.TrackBarName = QStringLiteral("AdvTrBEcwType");
    spec.OptionsName = QStringLiteral("PnlEcwOptions");
    spec.LargeCaption = QStringLiteral("LblActualEcwCaption");
    spec.TypeNameLabel = QStringLiteral("LblEcwTypeName");
    spec.MainName = "ECW - high pressure emulation";
    spec.OverwriteText = "All values of configurable high pressure emulation will be overwritten.";
    spec.AnnounceOptions = true;
    return spec;
}

}  // namespace

// EcwSpec runs before the base constructor, so a missing module throws before any widget is
// created.
TCtlEmulEcw::TCtlEmulEcw(QWidget* AOwner, const QString& Name) : TCtlEmulPanel(AOwner, Name, EcwSpec()) {
    TUIStateEmul* s = UIState();
    TEcw* selected = s->FEmulEcwSelected;
    auto* options = Add<TAdvGroupBox>(FPnlOptions, QStringLiteral("GrBEcwSelected"), 8, 36, 230, 250);
    options->setTitle(QStringLiteral("Options"));
    // The captions take 120 px, the steppers the rest of the group's width.
    auto* debug = Add<QWidget>(options, QStringLiteral("PnlEcwDebug"), 4, 20, 224, 64);
    AddLabel(debug, QStringLiteral("LblEcwTimeConst"), QStringLiteral("Time constant [s]"), 0, 4, 120);
    AddStepper(
        debug, QStringLiteral("EdtEcwTimeConst"), QStringLiteral("UpdEcwTimeConst"), selected->FTimeConst,
        120, 0,
        [] {
            return std::pair{0.0, 60.0};
        },
        0.1, 1, 0);
    AddLabel(debug, QStringLiteral("LblEcwMaxSteps"), QStringLiteral("Max. steps count"), 0, 34, 120);
    AddStepper(
        debug, QStringLiteral("EdtEcwMaxSteps"), QStringLiteral("UpdEcwMaxSteps"), selected->FMaxSteps, 120,
        30,
        [] {
            return std::pair{0.0, 255.0};
        },
        1, 10, 0);
    AddRenaultGroup(options, 4, 90, s->FEmulRenaultGroupECW);

    auto* operations = Add<TAdvGroupBox>(FPnlOptions, QStringLiteral("AdvGrBOperations"), 8, 190, 230, 96);
    operations->setTitle(QStringLiteral("Operations"));
    // 0 has no preset entry and means reset to defaults. Buttons sit at x = 6 + 44i, so the fifth
    // spans 182..222 within the 230 px group.
    const int percents[] = {0, 10, 20, 30, 40};
    for (int i = 0; i < 5; ++i) {
        const int percent = percents[i];
        auto* button = Add<TAdvGlowButton>(operations, QStringLiteral("AdvGwBEcwMan%1Perc").arg(percent),
                                           6 + 44 * i, 24, 40, 26);
        button->SetCaption(QStringLiteral("%1%").arg(percent));
        button->OnClick = [this, percent](QObject*) { PresetClick(percent); };
    }

    auto* chart = Add<QWidget>(FPnlOptions, QStringLiteral("PnlEmulLinearChart"), 244, 36, 484, 250);
    // Owned by this panel, but its emulation panel is reparented into the chart placeholder; the
    // destructor deletes it first.
    FCtlLinearChart = new TCtlLinearChart(this);
    FCtlLinearChart->setObjectName(Name + QStringLiteral("_CtlLinearChart"));
    FCtlLinearChart->hide();
    FCtlLinearChart->PnlEmulation()->setParent(chart);
    FCtlLinearChart->PnlEmulation()->show();
    FCtlLinearChart->FitInto(chart->size());
    // Plots the points as a raising curve against the live analog input 1 and output 1 readings.
    FCtlLinearChart->Init(selected->FPoints, lcvtRaising, s->FRealAnalogInput[1], s->FRealAnalogOutput[eot1]);

    // Only the manual type shows these groups.
    BindManualOnly({options, chart, operations});
    UpdatePanel();
}

TCtlEmulEcw::~TCtlEmulEcw() {
    // The editor first, while its content panel in ours still stands for its unbinding.
    delete FCtlLinearChart;
}

// The chart follows the options' visibility; the steppers for time constant and max. steps appear
// only in debug mode.
void TCtlEmulEcw::PanelUpdated(bool OptionsVisible) {
    Control(QStringLiteral("PnlEmulLinearChart"))->setVisible(OptionsVisible);
    Control(QStringLiteral("PnlEcwDebug"))->setVisible(Debug());
}

// Finds the preset for Percent; 0 finds none and resets the points instead. Any other percent
// without a preset does nothing.
void TCtlEmulEcw::PresetClick(int Percent) {
    const TEcwPreset* preset = nullptr;
    for (const TEcwPreset& p : KEcwPresets) {
        if (p.Percent == Percent) {
            preset = &p;
        }
    }
    if (Percent != 0 && !preset) {
        return;
    }
    const QString question = Format(QStringLiteral("%s: %d%%?"),
                                    {::Translate("Do you want to change all emulation points to"), Percent});
    // Without Common no question can be asked, so nothing changes.
    if (!Common || !Common->YesNoQuestion(question, QString(), true)) {
        return;
    }
    const TLinearEmulationPointArray& points = UIState()->FEmulEcwSelected->FPoints;
    // Held across the whole loop so all X/Y writes happen under one lock.
    TVariable::TSectionLock lock("CtlEmulEcw");
    for (std::size_t i = 0; i < points.size(); ++i) {
        // e.g. 20%: point 4 becomes X = 3.8, Y = 4.55.
        if (preset) {
            points[i]->FX->SetDoubleValue(preset->Points[i].first);
            points[i]->FY->SetDoubleValue(preset->Points[i].second);
        } else {
            points[i]->FX->ResetDefault(true);
            points[i]->FY->ResetDefault(true);
        }
    }
}

void TCtlEmulEcw::RetranslateUI() {
    if (EmulViewHelper) {
        // Finds the Renault group controls by name; with no helper the captions stay as they are.
        EmulViewHelper->RetranslateRenaultGroup(Control(QStringLiteral("ChBEcwRenaultGroup")),
                                                Control(QStringLiteral("SpBEcwModulationNormal")),
                                                Control(QStringLiteral("SpBEcwModulationFast")));
    }
}

// Redraws only when the chart reports a redraw is needed.
void TCtlEmulEcw::UpdateCyclicValues() {
    FCtlLinearChart->DrawChartIfRequired();
}
