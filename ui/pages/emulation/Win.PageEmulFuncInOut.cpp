/*
 * Builds the shared layout of an emulation output page and connects it to the emulation state. The
 * constructor lays out a scrolled page of fixed geometry: a header with the type button and the
 * options button, a notebook with three status pages followed by one page per panel name the
 * subclass passes, and a chart strip below it. Every control made by Add is registered by name in
 * FControls, and Control and Embed look it up there. The subclass's FormCreate then calls
 * FormCreateCommon, which creates the linear editor and real-time chart forms, moves their panels
 * into named targets and binds the header to the module's UI state.
 */
#include "Win.PageEmulFuncInOut.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "RwNotebook.h"
#include "ScrollHost.h"
#include "Win.CtlEmulLinear.h"
#include "Win.CtlRealInOutChart.h"

#include <QLabel>

namespace {

constexpr int KPageWidth = 744;
constexpr int KNotebookTop = 40;
constexpr int KNotebookHeight = 300;
// The chart strip sits 6 pixels under the notebook: 40 + 300 + 6 = 346. The page panel is made 346
// + 200 = 546 tall so that the 194-high strip fits.
constexpr int KChartTop = KNotebookTop + KNotebookHeight + 6;

// Throws instead of returning null when the manager is absent or has no emulation module;
// FormCreateCommon calls it only after checking that the manager exists.
TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("PageEmulFuncInOut: emulation module not created"));
    }
    return module;
}

}  // namespace

TPageEmulFuncInOut::TPageEmulFuncInOut(QObject* AOwner, bool AutoCreateView, TEmulOutputNumber Output,
                                       const QString& PageName, const QStringList& Panels)
    : TBaseView(AOwner, AutoCreateView), FOutput(Output) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(PageName);
    setWindowTitle(PageName);
    ScbPage = new TScrollHost(PnlView(), QStringLiteral("ScbPage"));
    SetAlign(ScbPage, alClient);
    PnlPage = Add<QWidget>(ScbPage->Contents(), QStringLiteral("PnlPage"), 0, 0, KPageWidth, KChartTop + 200);
    // Output eot1 gives "1" and any other output "2". For eot2 the status pages are captioned
    // "Emulation 2 - unknown" and so on, and their panels are named PnlInOut2Unknown,
    // PnlInOut2Unavailable and PnlInOut2None.
    const QString n = QString::number(Output == eot1 ? 1 : 2);
    auto* number = Add<QLabel>(PnlPage, QStringLiteral("LblEmulationNumber"), 8, 10, 40, 18);
    number->setVisible(false);
    auto* caption = Add<QLabel>(PnlPage, QStringLiteral("LblEmulationType"), 50, 10, 110, 18);
    caption->setText(QStringLiteral("Emulation type"));
    FTypeButton = Add<TAdvGlowButton>(PnlPage, QStringLiteral("GwBEmulationType"), 162, 6, 320, 28);
    auto* options =
        Add<QWidget>(PnlPage, QStringLiteral("PnlSlowOutputButton"), KPageWidth - 180, 4, 172, 32);
    auto* optionsButton = Add<TAdvGlowButton>(options, QStringLiteral("AdvGwBOptions"), 2, 2, 168, 28);
    optionsButton->SetCaption(QStringLiteral("Options"));
    optionsButton->OnClick = [this](QObject*) { AdvGwBOptionsClick(); };

    FNotebook = Add<TRWNotebook>(PnlPage, QStringLiteral("RwNtBEmulation"), 4, KNotebookTop, KPageWidth - 8,
                                 KNotebookHeight);
    const QString captions[] = {QStringLiteral("Emulation %1 - unknown").arg(n),
                                QStringLiteral("Emulation %1 - unavailable").arg(n),
                                QStringLiteral("Emulation %1 - disabled").arg(n)};
    const char* first[] = {"Unknown", "Unavailable", "None"};
    // Pages 0 to 2 are always these three status pages, so the subclass's panel pages start at
    // index 3.
    for (int i = 0; i < 3; ++i) {
        TRWPage* page = FNotebook->AppendPage(captions[i]);
        auto* panel = Add<TAdvSmoothPanel>(page, QStringLiteral("PnlInOut") + n + QLatin1String(first[i]), 0,
                                           0, KPageWidth - 8, KNotebookHeight);
        panel->SetCaption(captions[i]);
    }
    // Each name becomes both a page caption and the registered name of that page's empty panel,
    // which Embed later targets. The linear editor needs a name of the form PnlInOut<n>Eln among
    // them.
    for (const QString& name : Panels) {
        TRWPage* page = FNotebook->AppendPage(name);
        Add<QWidget>(page, name, 0, 0, KPageWidth - 8, KNotebookHeight);
    }
    Add<QWidget>(PnlPage, QStringLiteral("PnlEmulationRealTimeChart"), 4, KChartTop, KPageWidth - 6, 194);
}

void TPageEmulFuncInOut::PrepareControls(TResizeHelper* AHelper) {
    ScbPage->PrepareControls(AHelper);
}

void TPageEmulFuncInOut::Embed(QWidget* Content, const QString& Target, bool Translate) {
    // Target must be a name registered by Add, otherwise the lookup yields null.
    QWidget* target = FControls.value(Target);
    if (Translate) {
        TCommonUi::ChangeViewFormToShow(target, Content);
    } else {
        Content->setParent(target);
    }
    Content->move(0, 0);
    Content->show();
}

void TPageEmulFuncInOut::FormCreateCommon(int In1, int In2) {
    const QString n = QString::number(FOutput == eot1 ? 1 : 2);
    // Embedded forms, named after the page.
    FCtlEmulationLinear = new TCtlEmulLinear(this, objectName() + QStringLiteral("_CtlEmulationLinear"));
    FCtlRealInOutChart = new TCtlRealInOutChart(this, objectName() + QStringLiteral("_CtlRealInOutChart"));
    Embed(FCtlRealInOutChart->PnlChartBack(), QStringLiteral("PnlEmulationRealTimeChart"), false);
    // Without the manager, binder or view helper the page keeps only its layout and the embedded
    // chart: nothing is initialised or bound, and the linear editor's panel is not embedded.
    if (!OrvexManager || !Binder || !EmulViewHelper) {
        return;
    }
    TModuleEmul* module = Emul();
    TUIStateEmul* s = module->UIState();
    // Ties the linear editor to this output's characteristic, to real analog input In1 and to this
    // output's real analog output. In1 is used directly as an index.
    FCtlEmulationLinear->Init(s->FEmulLinears[FOutput], lcvtRaising,
                              s->FRealAnalogInput[static_cast<std::size_t>(In1)],
                              s->FRealAnalogOutput[FOutput]);
    FCtlRealInOutChart->Init(In1, In2, FOutput);

    EmulViewHelper->InitOutputNotebooks(FOutput, FNotebook);
    // The type menu: the controller may refuse the type, then the button shows the old one again.
    auto* custom = Custom ? (FOutput == eot1 ? Custom->FCustomEmulation1->RawByteParam()
                                             : Custom->FCustomEmulation2->RawByteParam())
                          : nullptr;
    if (custom && BindingUtils) {
        Binder->BindCustomParam(s->FEmulationTypes[FOutput], custom, FTypeButton,
                                BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                                [this](const TVariableChange& Change) { CmBEmulationChanged(Change.Tag); });
    }
    auto* number = Control<QLabel>(QStringLiteral("LblEmulationNumber"));
    number->setVisible(module->Debug());
    // This label is visible only in debug mode and shows the raw type number in brackets, for
    // example type 5 as "[5]".
    Binder->BindReadOnly(s->FEmulationTypes[FOutput], number, [number](const TVariableChange& Change) {
        number->setText(Format(QStringLiteral("[%d]"), {Change.Variable->IntValue()}));
    });
    TEmulViewHelper* h = EmulViewHelper;
    // The same active-options variable drives both the options button and the panel around it,
    // each through its own view helper handler.
    Binder->BindReadOnly(s->FLocalEmulOptionsActive[FOutput], Control(QStringLiteral("AdvGwBOptions")),
                         [h](const TVariableChange& Change) { h->EmulationOptionsChanged(Change); });
    Binder->BindReadOnly(s->FLocalEmulOptionsActive[FOutput], Control(QStringLiteral("PnlSlowOutputButton")),
                         [h](const TVariableChange& Change) { h->EmulationOptionsChangedPanel(Change); });
    Control(QStringLiteral("PnlSlowOutputButton"))->setAutoFillBackground(module->Debug());
    // Output 2 moves the linear chart in through ChangeViewFormToShow, output 1 by plain
    // reparenting.
    Embed(FCtlEmulationLinear->PnlEmulLinearChart(), QStringLiteral("PnlInOut") + n + QStringLiteral("Eln"),
          FOutput == eot2);
    if (auto* di = OrvexManager->FindModule<TModuleDI>(); di && BindingUtils) {
        Binder->BindReadOnly(di->UIState()->FPredefinedSettings, PnlPage,
                             BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings));
    }
}

void TPageEmulFuncInOut::CmBEmulationChanged(int Type) {
    // Without a controller the choice counts as refused.
    const bool taken = OrvexController && (FOutput == eot1 ? OrvexController->SelectEmulation1(Type)
                                                           : OrvexController->SelectEmulation2(Type));
    if (!taken && Binder) {
        // Forcing an update makes the button show the variable's current value again.
        Binder->ForceUpdateControl(FTypeButton);
    }
}

void TPageEmulFuncInOut::AdvGwBOptionsClick() {
    if (EmulViewHelper) {
        EmulViewHelper->EmulOptionsButtonClick(FOutput);
    }
}

void TPageEmulFuncInOut::UpdateControlColors() {
    if (Styles) {
        SetPanelColor(PnlPage, Styles->CustomWindowColor());
    }
}
