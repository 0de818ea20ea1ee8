/*
 * Builds a hidden widget whose PnlEmulation holds three notes, an analog-output checkbox bound to
 * the emulation state, a fuel-rail-pressure group with a digital display, and a warning label.
 * Each call of UpdateCyclicValues reads the OBD module's state to set the warning text and
 * visibility, the pressure group's visibility and the display caption. An event filter on the
 * warning routes a mouse release to PnlHfpWarningOBDClick, which runs the OBD live-data action.
 */
#include "Win.CtlEmulHpObd.h"

#include "DigitalDisplay.h"
#include "Lib.Binder.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "RActions.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

TCtlEmulHpObd::TCtlEmulHpObd(QWidget* AOwner, const QString& Name) : QWidget(AOwner) {
    setObjectName(Name);
    hide();
    // Reparents, names, places and registers the control in FControls, so every control added here
    // can be found with Control<T>() by name. It returns a plain QWidget*, which is why display is
    // kept typed separately.
    const auto add = [this](QWidget* Control, QWidget* Parent, const QString& ControlName, int Left, int Top,
                            int Width, int Height) {
        Control->setParent(Parent);
        Control->setObjectName(ControlName);
        Control->setGeometry(Left, Top, Width, Height);
        FControls.insert(ControlName, Control);
        return Control;
    };
    FPnlEmulation = add(new QWidget, this, QStringLiteral("PnlEmulation"), 0, 0, 736, 300);
    const char* notes[] = {
        "For cars with digital high pressure sensor, eg. Opel 1.4T/1.5T/1.6T, VAG 2.0TFSI.",
        "This emulation requires OBD connection and fuel rail pressure (high) reading.",
        "Please do not connect analog input and output wires (gray-orange and gray-green) to the sensor.",
    };
    // The notes stack 22 px apart at tops 8, 30 and 52, named LblHpObdNote1 to LblHpObdNote3.
    for (int i = 0; i < 3; ++i) {
        auto* note = new QLabel(QString::fromLatin1(notes[i]));
        add(note, FPnlEmulation, QStringLiteral("LblHpObdNote%1").arg(i + 1), 8, 8 + 22 * i, 720, 18);
    }
    auto* output = new QCheckBox(QStringLiteral("Activate analog output"));
    add(output, FPnlEmulation, QStringLiteral("ChBHpObdOutput"), 8, 80, 300, 22);

    QWidget* pressure =
        add(new QWidget, FPnlEmulation, QStringLiteral("PnlOBD_FuelRailPressureDiesel"), 8, 112, 260, 90);
    add(new QLabel(QStringLiteral("Fuel rail pressure (high)")), pressure,
        QStringLiteral("LblOBD_FuelRailPressureDiesel"), 0, 0, 200, 18);
    add(new QLabel(QStringLiteral("[bar]")), pressure, QStringLiteral("LblOBD_FuelRailPressureDieselUnit"),
        204, 30, 50, 18);
    QWidget* shape =
        add(new QWidget, pressure, QStringLiteral("ShpOBD_FuelRailPressureDiesel"), 0, 20, 200, 50);
    auto* display = new TDigitalDisplay;
    add(display, pressure, QStringLiteral("DgDOBDFuelRailPressureDiesel"), 4, 24, 192, 42);
    // The caption stays empty until the first UpdateCyclicValues.
    display->SetCaption(QString());
    Q_UNUSED(shape);

    auto* warning = new QLabel;
    add(warning, FPnlEmulation, QStringLiteral("PnlHfpWarningOBD"), 280, 112, 440, 40);
    warning->setAlignment(Qt::AlignCenter);
    warning->setAutoFillBackground(true);
    warning->setStyleSheet(QStringLiteral("background: #FFFF80; color: #FF0000;"));
    warning->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so this widget filters the label's events to detect clicks.
    warning->installEventFilter(this);

    auto* emul = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    // Without the emulation module or Binder the checkbox stays unbound; no exception is thrown
    // here.
    if (emul && Binder) {
        Binder->Bind(emul->UIState()->FEmulHpObdOutput, output, QStringLiteral("Checked"),
                     {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    }
}

TCtlEmulHpObd::~TCtlEmulHpObd() {
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

bool TCtlEmulHpObd::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a mouse release on the warning is consumed; all other events go on to the base filter.
    if (Watched == FControls.value(QStringLiteral("PnlHfpWarningOBD")) &&
        Event->type() == QEvent::MouseButtonRelease) {
        PnlHfpWarningOBDClick();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TCtlEmulHpObd::PnlHfpWarningOBDClick() {
    // Passes nullptr when OrvexControllerVcl is absent, leaving ExecuteActionOrBeep to deal with
    // the missing action.
    TCommonUi::ExecuteActionOrBeep(
        OrvexControllerVcl ? OrvexControllerVcl->Action("ActOBDLiveData") : nullptr, this);
}

void TCtlEmulHpObd::UpdateCyclicValues() {
    auto* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    auto* warning = Control<QLabel>(QStringLiteral("PnlHfpWarningOBD"));
    // Without the OBD module, the warning and display keep whatever state they last had.
    if (!obd) {
        return;
    }
    TUIStateOBD* s = obd->UIState();
    TDoubleOBDVariable* pressure = s->FOBDFuelRailPressureDiesel;
    // There are three cases. Disconnected shows "OBD disconnected". Connected without the
    // parameter shows the disabled-reading text. Connected with the parameter hides the warning.
    if (s->OBDSystemConnected(true)) {
        if (pressure->IsParamAvailable()) {
            warning->hide();
        } else {
            warning->setText(::Translate("Read fuel rail pressure (high) from OBD disabled"));
            warning->show();
        }
    } else {
        warning->setText(::Translate("OBD disconnected"));
        warning->show();
    }
    // In offline mode, or without a manager, the pressure group stays visible even while the
    // warning shows; otherwise it shows only while the warning is hidden.
    const bool offLine = !OrvexManager || OrvexManager->IsOffLineModeActive();
    Control(QStringLiteral("PnlOBD_FuelRailPressureDiesel"))->setVisible(offLine || warning->isHidden());
    Control<TDigitalDisplay>(QStringLiteral("DgDOBDFuelRailPressureDiesel"))
        ->SetCaption(pressure->Formatted());
}
