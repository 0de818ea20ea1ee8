#include "Win.PageEmulControl.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int KRowHeight = 64;
constexpr int KHighLoadCorrLimit = 80;

// Emulation panels: caption, platform colour ($BBGGRR), panels.
struct TEmulationPanels {
    const char* Caption;
    TColor Color;
    std::initializer_list<const char*> Panels;
};

TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("PageEmulControl: emulation module not created"));
    }
    return module;
}

QAction* ControllerAction(const char* Name) {
    return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
}

}  // namespace

TPageEmulControl::TPageEmulControl(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), PnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageEmulControl"));
    setWindowTitle(QStringLiteral("PageEmulControl"));
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    PnlPage->setGeometry(0, 0, 980, 40 + 7 * KRowHeight);
    FormCreate();
}

template <class T>
T* TPageEmulControl::Add(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height) {
    auto* control = new T(Parent);
    control->setObjectName(Name);
    control->setGeometry(Left, Top, Width, Height);
    FControls.insert(Name, control);
    return control;
}

TRWNotebook* TPageEmulControl::AddNotebook(QWidget* Row, const QString& Name, const QStringList& Panels,
                                           const QString& TypeButton) {
    auto* notebook = Add<TRWNotebook>(Row, Name, 90, 2, 300, KRowHeight - 4);
    for (int i = 0; i < Panels.size(); ++i) {
        TRWPage* page = notebook->AppendPage(QString::number(i));
        auto* panel = Add<TAdvSmoothPanel>(page, Panels[i], 0, 0, 300, KRowHeight - 4);
        if (i == 2) {
            // Page 2, no emulation: the input's signal type.
            Add<TAdvGlowButton>(panel, TypeButton, 8, 14, 200, 30);
        }
    }
    return notebook;
}

void TPageEmulControl::AddInputColumns(QWidget* Row, int Input, bool Output) {
    const QString n = QString::number(Input);
    auto* filterBox =
        Add<QWidget>(Row,
                     (Input <= 2 ? QStringLiteral("GrBEmulInOut") : QStringLiteral("GrBEmulIn")) + n +
                         QStringLiteral("Filter"),
                     400, 8, 70, 48);
    Add<TAdvGlowButton>(filterBox,
                        (Input <= 2 ? QStringLiteral("GwBEmulInOut") : QStringLiteral("GwBEmulIn")) + n +
                            QStringLiteral("Filter"),
                        4, 10, 62, 28);
    auto* shape = Add<QWidget>(Row, QStringLiteral("ShpInput") + n, 480, 8, 100, 40);
    Add<TAdvSmoothStatusIndicator>(shape, QStringLiteral("DgDInput") + n, 4, 4, 92, 32);
    Add<QLabel>(Row, QStringLiteral("LblDigitalEnrichmentIn") + n, 480, 48, 100, 14);
    if (Output) {
        auto* out = Add<QWidget>(Row, QStringLiteral("PnlDigitalOut") + n, 590, 0, 170, KRowHeight);
        auto* outShape = Add<QWidget>(out, QStringLiteral("ShpOutput") + n, 0, 8, 100, 40);
        Add<TAdvSmoothStatusIndicator>(outShape, QStringLiteral("DgDOutput") + n, 4, 4, 92, 32);
        auto* active =
            Add<QWidget>(out, QStringLiteral("PnlEmulOut") + n + QStringLiteral("Active"), 110, 8, 40, 40);
        Add<TAdvSmoothStatusIndicator>(active, QStringLiteral("StIEmulOut") + n + QStringLiteral("Active"), 4,
                                       4, 32, 32);
    }
    auto* invert =
        Add<QWidget>(Row, QStringLiteral("PnlAnalog") + n + QStringLiteral("Invert"), 770, 8, 60, 48);
    auto* check =
        Add<QCheckBox>(invert, QStringLiteral("ChBAnalog") + n + QStringLiteral("Invert"), 20, 14, 24, 24);
    check->setToolTip(::Translate("Inverted sensor / signal"));
}

void TPageEmulControl::Add12VOutColumns(QWidget* Row, int Output) {
    const QString o = QStringLiteral("Emul12VOut") + QString::number(Output);
    auto* active = Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Active"), 400, 8, 40, 40);
    Add<TAdvSmoothStatusIndicator>(active, QStringLiteral("StI") + o + QStringLiteral("Active"), 4, 4, 32,
                                   32);
    auto* tred = Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Tred"), 450, 8, 100, 48);
    Add<TAdvGlowButton>(tred, QStringLiteral("GwB") + o + QStringLiteral("Tred"), 0, 0, 60, 28);
    auto* load = Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Load"), 450, 8, 520, 48);
    auto* tb = Add<QLabel>(load, QStringLiteral("Lbl") + o + QStringLiteral("Tb"), 0, 30, 60, 16);
    tb->setText(QStringLiteral("P"));
    int left = 0;
    for (const char* name : {"Tb", "Pcol", "Rpm"}) {
        Add<TAdvGlowButton>(load, QStringLiteral("GwB") + o + QString::fromLatin1(name), left, 0, 80, 28);
        left += 90;
    }
    auto* corr =
        Add<QLineEdit>(load, QStringLiteral("YEd") + o + QStringLiteral("LoadCorr"), left, 0, 50, 28);
    corr->setReadOnly(true);
    for (bool up : {false, true}) {
        auto* button = Add<QToolButton>(load,
                                        QStringLiteral("Upd") + o + QStringLiteral("LoadCorr") +
                                            (up ? QStringLiteral("Up") : QStringLiteral("Down")),
                                        left + 52 + (up ? 16 : 0), 0, 16, 28);
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        connect(button, &QToolButton::clicked, this, [this, Output, up] {
            UpdEmul12VOutLoadCorrClick(Output, up, QGuiApplication::keyboardModifiers());
        });
    }
    auto* analog = Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("Analog"), 450, 8, 100, 48);
    Add<TAdvGlowButton>(analog, QStringLiteral("GwB") + o + QStringLiteral("Analog"), 0, 0, 80, 28);
    auto* analog5 =
        Add<QWidget>(Row, QStringLiteral("Pnl") + o + QStringLiteral("AnalogIn5"), 560, 8, 100, 48);
    Add<TAdvGlowButton>(analog5, QStringLiteral("GwB") + o + QStringLiteral("AnalogIn5"), 0, 0, 80, 28);
}

void TPageEmulControl::FormCreate() {
    auto* group = Add<QWidget>(PnlPage, QStringLiteral("GrBInOutControl"), 0, 0, 980, 40 + 7 * KRowHeight);
    int top = 36;
    auto row = [&](const QString& Name, const QString& Label) {
        auto* r = Add<QWidget>(group, Name, 0, top, 980, KRowHeight);
        Add<QLabel>(r, Label, 4, 20, 84, 20);
        top += KRowHeight;
        return r;
    };
    Add<QLabel>(group, QStringLiteral("LblInOutFilter"), 400, 4, 70, 20)->setText(::Translate("Filter"));
    Add<QLabel>(group, QStringLiteral("LblInOutInputValue"), 480, 4, 100, 20)
        ->setText(::Translate("Input [V]"));
    Add<QLabel>(group, QStringLiteral("LblInOutOutputValue"), 590, 4, 100, 20)
        ->setText(::Translate("Output [V]"));
    Add<QLabel>(group, QStringLiteral("LblInOutInverted"), 770, 4, 70, 20)->setText(::Translate("Inverted"));

    QWidget* r = row(QStringLiteral("PnlInOut1"), QStringLiteral("LblEmulInOut1"));
    AddNotebook(r, QStringLiteral("RwNtBInOut1"),
                {"PnlInOut1Unknown", "PnlInOut1Unavailable", "PnlInOut1None", "PnlInOut1Eln", "PnlInOut1Ecw",
                 "PnlInOut1Ezp", "PnlInOut1EzpRef", "PnlInOut1HpObd"},
                QStringLiteral("GwBEmulInOut1Type"));
    AddInputColumns(r, 1, true);
    r = row(QStringLiteral("PnlInOut2"), QStringLiteral("LblEmulInOut2"));
    AddNotebook(r, QStringLiteral("RwNtBInOut2"),
                {"PnlInOut2Unknown", "PnlInOut2Unavailable", "PnlInOut2None", "PnlInOut2Eln", "PnlInOut2Epp",
                 "PnlInOut2Ecn", "PnlInOut2Eoc"},
                QStringLiteral("GwBEmulInOut2Type"));
    AddInputColumns(r, 2, true);
    r = row(QStringLiteral("PnlInput3"), QStringLiteral("LblEmulIn3"));
    AddNotebook(
        r, QStringLiteral("RwNtBInput3"),
        {"PnlInput3Unknown", "PnlInput3Unavailable", "PnlInput3None", "PnlInput3Ezp", "PnlInput3EzpRef"},
        QStringLiteral("GwBEmulIn3Type"));
    AddInputColumns(r, 3, false);
    r = row(QStringLiteral("PnlInput4"), QStringLiteral("LblEmulIn4"));
    AddNotebook(r, QStringLiteral("RwNtBInput4"),
                {"PnlInput4Unknown", "PnlInput4Unavailable", "PnlInput4None", "PnlInput4Epp"},
                QStringLiteral("GwBEmulIn4Type"));
    AddInputColumns(r, 4, false);
    r = row(QStringLiteral("PnlInput5"), QStringLiteral("LblEmulIn5"));
    AddNotebook(r, QStringLiteral("RwNtBInput5"),
                {"PnlInput5Unknown", "PnlInput5Unavailable", "PnlInput5None"},
                QStringLiteral("GwBEmulIn5Type"));
    AddInputColumns(r, 5, false);
    r = row(QStringLiteral("PnlEmul12VOut1"), QStringLiteral("LblEmul12VOut1"));
    AddNotebook(
        r, QStringLiteral("RwNtBEmul12VOut1"),
        {"Pnl12VOut1Unknown", "Pnl12VOut1Unavailable", "Pnl12VOut1None", "Pnl12VOut1Ezp", "Pnl12VOut1EzpRef"},
        QStringLiteral("GwBEmul12VOut1Type"));
    Add12VOutColumns(r, 1);
    r = row(QStringLiteral("PnlEmul12VOut2"), QStringLiteral("LblEmul12VOut2"));
    AddNotebook(r, QStringLiteral("RwNtBEmul12VOut2"),
                {"Pnl12VOut2Unknown", "Pnl12VOut2Unavailable", "Pnl12VOut2None", "Pnl12VOut2Ezp"},
                QStringLiteral("GwBEmul12VOut2Type"));
    Add12VOutColumns(r, 2);
    Control<QLabel>(QStringLiteral("LblEmul12VOut1"))->setText(::Translate("12Vout 1"));
    Control<QLabel>(QStringLiteral("LblEmul12VOut2"))->setText(::Translate("12Vout 2"));
    Control<QLabel>(QStringLiteral("LblEmulIn3"))->setText(::Translate("Input 3"));
    Control<QLabel>(QStringLiteral("LblEmulIn4"))->setText(::Translate("Input 4"));
    Control<QLabel>(QStringLiteral("LblEmulIn5"))->setText(::Translate("Input 5"));

    if (!EmulViewHelper || !Binder || !OrvexManager) {
        return;
    }
    TEmulViewHelper& h = *EmulViewHelper;
    TModuleEmul* module = Emul();
    TUIStateEmul* s = module->UIState();
    const auto c = [this](const QString& Name) { return FControls.value(Name); };
    const auto b = [this](const QString& Name) { return Control<TAdvGlowButton>(Name); };
    // 1-2: live inputs and their configuration.
    for (int n = 1; n <= 5; ++n) {
        const QString i = QString::number(n);
        const QString prefix = n <= 2 ? QStringLiteral("EmulInOut") : QStringLiteral("EmulIn");
        h.BindRealInput(n, c(QStringLiteral("DgDInput") + i), c(QStringLiteral("ShpInput") + i),
                        c(QStringLiteral("LblDigitalEnrichmentIn") + i));
        h.BindAnalogInputConfig(n, b(QStringLiteral("GwB") + prefix + i + QStringLiteral("Type")),
                                b(QStringLiteral("GwB") + prefix + i + QStringLiteral("Filter")),
                                c(QStringLiteral("GrB") + prefix + i + QStringLiteral("Filter")));
    }
    // 3: live outputs.
    h.BindRealOutput(eot1, c(QStringLiteral("DgDOutput1")), c(QStringLiteral("ShpOutput1")));
    h.BindRealOutput(eot2, c(QStringLiteral("DgDOutput2")), c(QStringLiteral("ShpOutput2")));
    // 4: 12 V outputs.
    for (const auto& [o, param] : {std::pair{eot1, Custom ? Custom->FCustom12VOut1 : nullptr},
                                   std::pair{eot2, Custom ? Custom->FCustom12VOut2 : nullptr}}) {
        const QString p = QStringLiteral("Emul12VOut") + QString::number(o == eot1 ? 1 : 2);
        h.Bind12VOutGwB(o, b(QStringLiteral("GwB") + p + QStringLiteral("Type")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Tred")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Tb")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Pcol")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Rpm")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("Analog")),
                        b(QStringLiteral("GwB") + p + QStringLiteral("AnalogIn5")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Tred")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Load")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("Analog")),
                        c(QStringLiteral("Pnl") + p + QStringLiteral("AnalogIn5")),
                        param ? param->RawByteParam() : nullptr);
    }
    // 5: notebooks; an emulation panel opens the page of the output it belongs to.
    QAction* out1 = ControllerAction("ActEmulFuncInOut1");
    QAction* out2 = ControllerAction("ActEmulFuncInOut2");
    h.InitInputNotebooks(1, Control<TRWNotebook>(QStringLiteral("RwNtBInOut1")), out1);
    h.InitInputNotebooks(2, Control<TRWNotebook>(QStringLiteral("RwNtBInOut2")), out2);
    h.InitInputNotebooks(3, Control<TRWNotebook>(QStringLiteral("RwNtBInput3")), out1);
    h.InitInputNotebooks(4, Control<TRWNotebook>(QStringLiteral("RwNtBInput4")), out2);
    h.InitInputNotebooks(5, Control<TRWNotebook>(QStringLiteral("RwNtBInput5")), nullptr);
    h.Init12VOutNotebooks(eot1, Control<TRWNotebook>(QStringLiteral("RwNtBEmul12VOut1")), out1);
    h.Init12VOutNotebooks(eot2, Control<TRWNotebook>(QStringLiteral("RwNtBEmul12VOut2")), nullptr);
    // 6: emulation panels.
    const TEmulationPanels panels[] = {
        {"ELN - linear emulation", 0x91F4F7, {"PnlInOut1Eln", "PnlInOut2Eln"}},
        {"ECW - high pressure emulation", 0x95CAFF, {"PnlInOut1Ecw"}},
        {"EZP - pump valve emulation", 0xF0CAA6, {"PnlInOut1Ezp", "PnlInput3Ezp", "Pnl12VOut1Ezp"}},
        {"EPP - fuel level emulation", 0xC0DCC0, {"PnlInOut2Epp", "PnlInput4Epp"}},
        {"ECN - low pressure emulation (VAG-DUAL)", 0x9AE450, {"PnlInOut2Ecn"}},
        {"EOC - inverted sensor emulation", 0xAA88CC, {"PnlInOut2Eoc"}},
        {"EZPadv - advanced PV and HFP emulation",
         0xE2F2AA,
         {"PnlInOut1EzpRef", "PnlInput3EzpRef", "Pnl12VOut1EzpRef"}},
        {"CWO - high fuel pressure from OBD", 0xFF9595, {"PnlInOut1HpObd"}},
    };
    for (const TEmulationPanels& row : panels) {
        for (const char* name : row.Panels) {
            h.SetPanelsCaptionAndColor({c(QString::fromLatin1(name))}, row.Color, ::Translate(row.Caption));
        }
    }
    // 7: no output-2 indicator while EPP drives that output.
    QWidget* out2Active = c(QStringLiteral("StIEmulOut2Active"));
    Binder->BindReadOnly(s->FEmulationTypes[eot2], out2Active, [out2Active](const TVariableChange&) {
        TModuleEmul* emul = Emul();
        out2Active->setVisible(!emul->UIState()->IsEppActive());
    });
    // 8: inverted inputs.
    TBoolByteVariable* inverts[] = {s->FEmulAnalog1Invert, s->FEmulAnalog2Invert, s->FEmulAnalog3Invert,
                                    s->FEmulAnalog4Invert, s->FEmulAnalog5Invert};
    for (int n = 1; n <= 5; ++n) {
        h.BindInvertedAnalog(inverts[n - 1],
                             c(QStringLiteral("ChBAnalog") + QString::number(n) + QStringLiteral("Invert")));
    }
    // 10: the high-load corrections.
    Binder->Bind(s->FOut12vHighLoadCorr[eot1], c(QStringLiteral("YEdEmul12VOut1LoadCorr")),
                 QStringLiteral("Text"), {boReadOnly, boFormatted});
    Binder->Bind(s->FOut12vHighLoadCorr[eot2], c(QStringLiteral("YEdEmul12VOut2LoadCorr")),
                 QStringLiteral("Text"), {boReadOnly, boFormatted});
    // 11: active pins, shown also off-line.
    if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
        TUIStateTarvo* t = tarvo->UIState();
        const TVariableChangeEvent pin =
            BindingUtils->Handler(&TBindingUtils::ProcessActiveChangedWithOffline);
        Binder->BindReadOnly(t->FRealInOutRelayPin1, c(QStringLiteral("StIEmulOut1Active")), pin);
        Binder->BindReadOnly(t->FRealInOutRelayPin2, out2Active, pin);
        Binder->BindReadOnly(t->FRealOut12VPin1, c(QStringLiteral("StIEmul12VOut1Active")), pin);
        Binder->BindReadOnly(t->FRealOut12VPin2, c(QStringLiteral("StIEmul12VOut2Active")), pin);
    }
    UpdateInOutCaptions();
}

void TPageEmulControl::UpdEmul12VOutLoadCorrClick(int Output, bool Up, Qt::KeyboardModifiers Modifiers) {
    TVariable* corr = Emul()->UIState()->FOut12vHighLoadCorr[Output == 1 ? eot1 : eot2];
    TBindingUtils::UpDownClick(corr, Up ? btNext : btPrev, -KHighLoadCorrLimit, KHighLoadCorrLimit, 1, 5, 5,
                               Modifiers);
}

bool TPageEmulControl::HasAnalogOutputs() const {
    return OrvexController && OrvexController->UIFlags()[uiAnalogOutput];
}

void TPageEmulControl::UpdateInOutCaptions() {
    const bool outputs = HasAnalogOutputs();
    Control<QLabel>(QStringLiteral("LblEmulInOut1"))
        ->setText(outputs ? ::Translate("In / Out 1") : ::Translate("Input") + QStringLiteral("1"));
    Control<QLabel>(QStringLiteral("LblEmulInOut2"))
        ->setText(outputs ? ::Translate("In / Out 2") : ::Translate("Input") + QStringLiteral("2"));
}

void TPageEmulControl::UpdateControlColors() {
    if (Styles) {
        QPalette palette = PnlPage->palette();
        palette.setColor(PnlPage->backgroundRole(), ColorToQColor(Styles->CustomWindowColor()));
        PnlPage->setPalette(palette);
        PnlPage->setAutoFillBackground(true);
    }
}

void TPageEmulControl::RetranslateUI() {
    UpdateInOutCaptions();
    if (auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr) {
        const QString desc = tarvo->UIState()->FRealAvgTb->VarDesc();
        Control<QLabel>(QStringLiteral("LblEmul12VOut1Tb"))->setText(desc);
        Control<QLabel>(QStringLiteral("LblEmul12VOut2Tb"))->setText(desc);
    }
}

void TPageEmulControl::UpdateGUIToHardware() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    for (int n = 1; n <= 5; ++n) {
        TBindingUtils::EnableControlsForVer(
            Control<QWidget>(QStringLiteral("PnlAnalog") + QString::number(n) + QStringLiteral("Invert")),
            module, 5);
    }
    TBindingUtils::EnableControlsForVer(Control<QWidget>(QStringLiteral("PnlEmul12VOut1Load")), module, 7);
    TBindingUtils::EnableControlsForVer(Control<QWidget>(QStringLiteral("PnlEmul12VOut2Load")), module, 7);
    const bool outputs = HasAnalogOutputs();
    for (const char* name : {"PnlEmulOut1Active", "PnlEmulOut2Active", "LblInOutOutputValue",
                             "PnlDigitalOut1", "PnlDigitalOut2"}) {
        Control<QWidget>(QString::fromLatin1(name))->setVisible(outputs);
    }
    UpdateInOutCaptions();
}
