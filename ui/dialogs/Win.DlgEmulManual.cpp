/*
 * Builds the In/Out breaker's two emulation-channel groups on the breaker base and binds them to
 * the emulation module's manual-mode variables. For each channel, ActOf and LevelOf pick the
 * active flag and the level. OutClick writes both under the variable section lock, and ShowChannel
 * reads them back into the high and low indicators; it also runs on every binder change of either
 * variable. Closing resets the manual options and levels to their defaults, and
 * UpdateGUIToHardware rejects the dialog when the hardware does not allow manual mode.
 */
#include "Win.DlgEmulManual.h"

#include "ResizeHelper.h"

#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace {

// The relay indicators' panels: light yellow.
constexpr TColor KRelayPanelColor = 0xD2FFFF;
// The manual mode exists from this emulation module version on.
constexpr int KManualModeVersion = 6;

}  // namespace

TDlgEmulManual::TDlgEmulManual(TOrvexController* Controller, QObject* ActionList, QWidget* Parent)
    : TDlgBreakerBase(QStringLiteral("DlgEmulManual"), Controller, ActionList, Parent),
      GrBOut1(nullptr),
      GrBOut2(nullptr),
      StIOut1High(nullptr),
      StIOut1Low(nullptr),
      StIOut2High(nullptr),
      StIOut2Low(nullptr),
      LblOutput1Value(nullptr),
      LblOutput2Value(nullptr),
      PnlInput1(nullptr),
      PnlInput2(nullptr),
      PnlEmulOut1Active(nullptr),
      PnlEmulOut2Active(nullptr),
      StIEmulOut1Active(nullptr),
      StIEmulOut2Active(nullptr) {
    // Almost every method dereferences FEmul, so a missing module is refused here rather than at
    // the first click.
    if (!FEmul) {
        throw EProgrammingError(QStringLiteral("DlgEmulManual: the emulation module is missing"));
    }
    setWindowTitle(QStringLiteral("In/Out breaker"));
    // BuildForm must come before RetranslateUI, which captions the indicators made there, and both
    // come before the bindings.
    BuildForm();
    RetranslateUI();
    Bind();
}

TDlgEmulManual::~TDlgEmulManual() = default;

QString TDlgEmulManual::LevelCaption(double Volts) {
    // One decimal with the translated unit: 0 gives "~0.0 [V]".
    return Format(QStringLiteral("~%.1f [%s]"), {Volts, ::Translate("V")});
}

TAdvGroupBox* TDlgEmulManual::ChannelGroup(int Channel, const QRect& Bounds) {
    const QString n = QString::number(Channel);
    // Channel 1 gets the "1" names and fields; any other number gets channel 2's.
    auto* group = Group(PnlDialog, Channel == 1 ? "GrBOut1" : "GrBOut2",
                        QStringLiteral("Emulation channel ") + n, Bounds);
    auto* high = new TAdvSmoothMultiStatusIndicator(group);
    high->setObjectName(QStringLiteral("StIOut%1High").arg(Channel));
    high->setGeometry(8, 24, 84, 36);
    high->setCursor(Qt::PointingHandCursor);
    // Channel is captured by value, so each indicator's click goes to its own channel.
    high->OnClick = [this, Channel](TAdvSmoothStatusIndicator*) { OutClick(Channel, true); };
    auto* low = new TAdvSmoothMultiStatusIndicator(group);
    low->setObjectName(QStringLiteral("StIOut%1Low").arg(Channel));
    low->setGeometry(8, 66, 84, 36);
    low->setCursor(Qt::PointingHandCursor);
    low->OnClick = [this, Channel](TAdvSmoothStatusIndicator*) { OutClick(Channel, false); };
    Label(group, "", QStringLiteral("Output:"), QRect(100, 24, 72, 18));
    QLabel* output = Label(group, Channel == 1 ? "LblOutput1Value" : "LblOutput2Value", QStringLiteral("-"),
                           QRect(100, 46, 44, 18));
    Label(group, "", QStringLiteral("[V]"), QRect(144, 46, 30, 18));
    auto* input = new QWidget(group);
    input->setObjectName(QStringLiteral("PnlInput") + n);
    // Same place as the output value, but hidden, so only the output shows.
    input->setGeometry(100, 46, 74, 20);
    Label(input, Channel == 1 ? "LblInput1Value" : "LblInput2Value", QStringLiteral("-"),
          QRect(0, 0, 74, 20));
    input->hide();
    auto* relayPanel = new QWidget(group);
    relayPanel->setObjectName(QStringLiteral("PnlEmulOut%1Active").arg(Channel));
    relayPanel->setGeometry(140, 70, 32, 32);
    relayPanel->setAutoFillBackground(true);
    QPalette palette = relayPanel->palette();
    palette.setColor(QPalette::Window, ColorToQColor(KRelayPanelColor));
    relayPanel->setPalette(palette);
    auto* relay = new TAdvSmoothStatusIndicator(relayPanel);
    relay->setObjectName(QStringLiteral("StIEmulOut%1Active").arg(Channel));
    relay->setGeometry(4, 4, 24, 24);
    // The relay lamp panels follow the emulation module's debug mode as it is at build time.
    relayPanel->setVisible(FEmul->Debug());
    if (Channel == 1) {
        StIOut1High = high;
        StIOut1Low = low;
        LblOutput1Value = output;
        PnlInput1 = input;
        PnlEmulOut1Active = relayPanel;
        StIEmulOut1Active = relay;
    } else {
        StIOut2High = high;
        StIOut2Low = low;
        LblOutput2Value = output;
        PnlInput2 = input;
        PnlEmulOut2Active = relayPanel;
        StIEmulOut2Active = relay;
    }
    return group;
}

void TDlgEmulManual::BuildForm() {
    resize(760, 496);
    auto* notice = Group(PnlDialog, "GrBNotice", QStringLiteral("In/Out breaker"), QRect(388, 8, 364, 96));
    auto* warning =
        Label(notice, "LblBreakerNotice", QStringLiteral("NOTICE: This test causes \"Check engine\" errors."),
              QRect(8, 20, 348, 18));
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto* info =
        Label(notice, "LblBreakerInfo",
              QStringLiteral("This test allows you to check the correctness of connecting the gas ECU "
                             "wires to car sensors."),
              QRect(8, 40, 348, 40));
    info->setWordWrap(true);
    GrBOut1 = ChannelGroup(1, QRect(388, 108, 178, 120));
    GrBOut2 = ChannelGroup(2, QRect(574, 108, 178, 120));
}

// Channel 1 gives channel 1's variables; any other value gives channel 2's.
TBoolByteVariable* TDlgEmulManual::ActOf(int Channel) const {
    TUIStateEmul* ui = FEmul->UIState();
    return Channel == 1 ? ui->FEmulManualInOut1Act : ui->FEmulManualInOut2Act;
}

TByteVariable* TDlgEmulManual::LevelOf(int Channel) const {
    TUIStateEmul* ui = FEmul->UIState();
    return Channel == 1 ? ui->FEmulManualAtdOutput1 : ui->FEmulManualAtdOutput2;
}

void TDlgEmulManual::Bind() {
    // Without a binder nothing is bound, and the indicators change only through clicks.
    if (!Binder) {
        return;
    }
    TUIStateEmul* ui = FEmul->UIState();
    TUIStateTarvo* tarvo = FTarvo->UIState();
    const bool debug = FTarvo->Debug();
    const std::pair<TVariable*, TAdvSmoothStatusIndicator*> relays[] = {
        {tarvo->FRealInOutRelayPin1, StIEmulOut1Active}, {tarvo->FRealInOutRelayPin2, StIEmulOut2Active}};
    for (const auto& [variable, indicator] : relays) {
        // The relay lamps are bound only when the binding utilities exist. In the Tarvo module's
        // debug mode their tooltips show the variable's description.
        if (BindingUtils) {
            Binder->BindReadOnly(variable, indicator,
                                 BindingUtils->Handler(&TBindingUtils::ProcessActiveChangedWithOffline),
                                 FCategory);
        }
        if (debug) {
            indicator->setToolTip(variable->VarDesc());
        }
    }
    BindStateGroup(GrBOut1);
    BindStateGroup(GrBOut2);
    // The flag and the level both drive the high indicator with one handler, so a change of either
    // redraws both indicators of the channel.
    for (int channel = 1; channel <= 2; ++channel) {
        QWidget* high = channel == 1 ? StIOut1High : StIOut2High;
        const auto show = [this, channel](const TVariableChange&) { ShowChannel(channel); };
        Binder->BindReadOnly(ActOf(channel), high, show, FCategory);
        Binder->BindReadOnly(LevelOf(channel), high, show, FCategory);
    }
    const std::pair<TVariable*, const char*> values[] = {{ui->FRealAnalogInput[1], "LblInput1Value"},
                                                         {ui->FRealAnalogOutput[eot1], "LblOutput1Value"},
                                                         {ui->FRealAnalogInput[2], "LblInput2Value"},
                                                         {ui->FRealAnalogOutput[eot2], "LblOutput2Value"}};
    // Labels are found by name, so the input labels, which have no field, are bound too; a missing
    // label or a null variable is skipped.
    for (const auto& [variable, name] : values) {
        if (auto* label = findChild<QLabel*>(QLatin1String(name)); label && variable) {
            Binder->Bind(variable, label, QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(),
                         FCategory);
        }
    }
}

void TDlgEmulManual::ShowChannel(int Channel) {
    int act = 0;
    int level = 0;
    {
        // Both are read under one lock, so the indicators show a matching pair of flag and level.
        TVariable::TSectionLock lock("DlgEmulManual");
        act = ActOf(Channel)->IntValue();
        level = LevelOf(Channel)->IntValue();
    }
    TAdvSmoothMultiStatusIndicator* high = Channel == 1 ? StIOut1High : StIOut2High;
    TAdvSmoothMultiStatusIndicator* low = Channel == 1 ? StIOut1Low : StIOut2Low;
    // An indicator is lit only when the channel is active at exactly its level: act 1 at
    // KHighLevel lights high alone, and act 0 darkens both whatever the level.
    high->SetStatus(act != 0 && level == KHighLevel ? 1 : 0);
    low->SetStatus(act != 0 && level == KLowLevel ? 1 : 0);
}

void TDlgEmulManual::OutClick(int Channel, bool High) {
    // The state may have changed since the group was last enabled: checked again here.
    if (!StateGroupAllowed()) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("StIOutClick"), false);
        }
        return;
    }
    const int wanted = High ? KHighLevel : KLowLevel;
    {
        TVariable::TSectionLock lock("DlgEmulManual");
        TBoolByteVariable* act = ActOf(Channel);
        TByteVariable* level = LevelOf(Channel);
        // Clicking the lit level switches the channel off and keeps the level; any other click
        // turns the channel on at that level. For example, with the channel active at high, a low
        // click keeps act 1 and sets low, and a second low click sets act 0.
        if (act->IntValue() != 0 && level->IntValue() == wanted) {
            act->SetIntValue(0);
        } else {
            act->SetIntValue(1);
            level->SetIntValue(wanted);
        }
    }
    // Redrawn at once, without waiting for the binder's change event.
    ShowChannel(Channel);
}

void TDlgEmulManual::BreakerNoOBDChanged() {
    if (Binder) {
        // Reruns both groups' bindings so they follow the changed setting.
        Binder->ForceUpdateControl(GrBOut1);
        Binder->ForceUpdateControl(GrBOut2);
    }
}

void TDlgEmulManual::FormClose() {
    // The defaults release both channels; the ordinary settings write carries them.
    TVariable::TSectionLock lock("DlgEmulManual");
    TUIStateEmul* ui = FEmul->UIState();
    ui->FEmulManualOptions->ResetDefault(true);
    ui->FEmulManualAtdOutput1->ResetDefault(true);
    ui->FEmulManualAtdOutput2->ResetDefault(true);
}

void TDlgEmulManual::UpdateGUIToHardware() {
    // Without a controller the flags are empty and the dialog closes.
    const TUIFlags flags = FController ? FController->UIFlags() : TUIFlags{};
    const bool application = OrvexManager && OrvexManager->IsApplicationModeActive();
    // The version check applies only in application mode; outside it, only the analog-output flag
    // decides.
    if (!flags[uiAnalogOutput] || (application && FEmul->GetModuleVersion() < KManualModeVersion)) {
        // Queued: this may run while the dialog is being shown.
        QTimer::singleShot(0, this, [this] { reject(); });
    }
}

void TDlgEmulManual::RetranslateUI() {
    TDlgBreakerBase::RetranslateUI();
    // After the base's retranslation: the high indicators show KHighVolts and the low ones 0 V.
    StIOut1High->SetCaption(LevelCaption(KHighVolts));
    StIOut2High->SetCaption(LevelCaption(KHighVolts));
    StIOut1Low->SetCaption(LevelCaption(0));
    StIOut2Low->SetCaption(LevelCaption(0));
}

void TDlgEmulManual::PrepareControls(TResizeHelper* AHelper) {
    TDlgBreakerBase::PrepareControls(AHelper);
    if (!AHelper) {
        return;
    }
    // The resize helper skips these because UpdateControlSize places them.
    for (QWidget* indicator :
         {static_cast<QWidget*>(StIEmulOut1Active), static_cast<QWidget*>(StIEmulOut2Active)}) {
        if (indicator) {
            AHelper->AddIgnoredControl(indicator, true, false);
        }
    }
}

void TDlgEmulManual::UpdateControlSize(QWidget* AControl) {
    // The relay lamp stays a centred square in its panel.
    for (auto [panel, indicator] : {std::pair<QWidget*, QWidget*>{PnlEmulOut1Active, StIEmulOut1Active},
                                    std::pair<QWidget*, QWidget*>{PnlEmulOut2Active, StIEmulOut2Active}}) {
        // A null AControl resizes both lamps; otherwise only the lamp of the matching panel is
        // resized.
        if (AControl && AControl != panel) {
            continue;
        }
        // Four pixels of margin on each side, with a side of at least 1. The 32x32 panel gives
        // side 24 at (4, 4), as built; a panel scaled to 48x40 gives 32 at (8, 4).
        const int side = std::max(1, std::min(panel->width(), panel->height()) - 8);
        indicator->setGeometry((panel->width() - side) / 2, (panel->height() - side) / 2, side, side);
    }
}
