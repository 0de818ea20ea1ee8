/*
 * Builds a hidden widget whose PnlEmulation holds three parts. The first is a group of ten
 * captioned line edits, each bound read-write to a variable of the emulation UI state. The second
 * is six status indicators bound read-only to output-1 flags. The third is a checkbox bound to the
 * OBD module's limited-pending flag, shown only in debug mode. Every edit, indicator and indicator
 * panel is stored in FControls under its object name, so the owner reaches it through
 * Control<T>(). The destructor hands this widget to Binder->UnbindControls.
 */
#include "Win.CtlEmulEzpRef.h"

#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Throws EProgrammingError when the manager or the emulation module is absent, so the constructor
// stops before creating any child control.
TModuleEmul* Emul() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulEzpRef: emulation module not created"));
    }
    return module;
}

}  // namespace

// The order is significant: entry i pairs with flags[i] in the constructor. The function-local
// static list is built once, on the first call.
const QStringList& TCtlEmulEzpRef::IndicatorNames() {
    static const QStringList names = {"StIEzpRefConditionsPresent", "StIEzpRefRunDelay",
                                      "StIEzpRefTengDelay",         "StIEzpRefConstTout",
                                      "StIEzpRefEngTempChecked",    "StIEzpRefEnhHotAfterRun"};
    return names;
}

TCtlEmulEzpRef::TCtlEmulEzpRef(QWidget* AOwner, const QString& Name) : QWidget(AOwner) {
    setObjectName(Name);
    hide();
    // Every bound variable pointer in the tables below is read from this one UI state object.
    TUIStateEmul* s = Emul()->UIState();
    FPnlEmulation = new QWidget(this);
    FPnlEmulation->setObjectName(QStringLiteral("PnlEmulation"));
    FPnlEmulation->setGeometry(0, 0, 736, 300);
    auto* group = new TAdvGroupBox(FPnlEmulation);
    group->setObjectName(QStringLiteral("GrBEzpRefOptions"));
    group->setTitle(QStringLiteral("Options"));
    group->setGeometry(8, 4, 420, 290);

    // One row per edit: the object name, the bound variable, the caption, the unit text, and Byte,
    // which picks the 8-bit instead of the 16-bit change handler.
    const struct {
        const char* Edit;
        TVariable* Variable;
        const char* Caption;
        const char* Unit;
        bool Byte;
    } edits[] = {
        {"EdtEzpRefDelay", s->FEmulEzpRefDelay, "Delay", "[ms]", false},
        {"EdtEzpRefRangeHighPress", s->FEmulEzpRefRangeHighPressure, "High pressure range", "[mV]", false},
        {"EdtEzpRefRangeHighPressIdle", s->FEmulEzpRefRangeHighPressureIdle, "", "[mV]", false},
        {"EdTEzpRefEngineRunDelay", s->FEmulEzpRefEngineRunDelay, "..Engine run delay", "[s]", false},
        {"EdTEzpRefEngineHotTemp", s->FEmulEzpRefTengEngineHot, "..Engine hot temp.", "[C.deg]", true},
        {"EdTEzpRefConstVoltTimeout", s->FEmulEzpRefConstVoltTimeout, "..Const volt. timeout", "[ms]", false},
        {"EdTEzpRefConstVoltHPrefTime", s->FEmulEzpRefConstVoltHPrefTime, "..Const volt. HP ref. time",
         "[ms]", false},
        {"EdtEzpRefStepMult", s->FEmulEzpRefStepMult, "Step multiplier", "", false},
        {"EdtEzpRefStepDiv", s->FEmulEzpRefStepDiv, "Step divider", "", false},
        {"EdtEzpRefDeltaPrevEpsilon", s->FEmulEzpRefDeltaPrevEpsilon, "..Delta prev. epsilon", "[mV]", true},
    };
    // Rows are 26 px apart from 20, so the tenth edit sits at 20 + 9 * 26 = 254 and ends at 276,
    // inside the 290 px group.
    int top = 20;
    for (const auto& e : edits) {
        const QString name = QString::fromLatin1(e.Edit);
        auto* caption = new QLabel(QString::fromLatin1(e.Caption), group);
        caption->setObjectName(name + QStringLiteral("Caption"));
        caption->setGeometry(8, top + 4, 200, 18);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(name);
        edit->setGeometry(210, top, 70, 22);
        auto* unit = new QLabel(QString::fromLatin1(e.Unit), group);
        unit->setObjectName(name + QStringLiteral("Unit"));
        unit->setGeometry(286, top + 4, 70, 18);
        // Only the edit is registered; the caption and unit labels are reachable only as children
        // of the group.
        FControls.insert(name, edit);
        // The idle row has an empty caption, so this tooltip is the only text that tells it apart.
        if (name == QLatin1String("EdtEzpRefRangeHighPressIdle")) {
            edit->setToolTip(QStringLiteral("Idle model"));
        }
        // Without Binder or BindingUtils the edits are still created but stay unbound.
        if (Binder && BindingUtils) {
            // Every row gets EdtVariableChangedEx plus the row's 8-bit or 16-bit handler, tied to
            // the edit's OnChange event.
            Binder->BindReadWrite(e.Variable, edit,
                                  BindingUtils->Handler(&TBindingUtils::EdtVariableChangedEx),
                                  BindingUtils->Handler(e.Byte ? &TBindingUtils::Edt8bitChanged
                                                               : &TBindingUtils::Edt16bitChanged),
                                  QStringLiteral("OnChange"));
        }
        top += 26;
    }

    auto* states = new QWidget(FPnlEmulation);
    states->setObjectName(QStringLiteral("PnlEzpRefStates"));
    states->setGeometry(436, 4, 292, 250);
    TBoolByteVariable* flags[] = {s->FEmulOut1EzpRefActive,      s->FEmulOut1EzpRefRunDelay,
                                  s->FEmulOut1EzpRefTengDelay,   s->FEmulOut1EzpRefConstTout,
                                  s->FEmulOut1EzpRefTengChecked, s->FEmulOut1EzpRefEngHotAfterRun};
    // The fixed count matches both IndicatorNames() and flags.
    for (int i = 0; i < 6; ++i) {
        const QString name = IndicatorNames()[i];
        auto* panel = new QWidget(states);
        // mid(3) drops the "StI" prefix: "StIEzpRefRunDelay" gives panel "PnlEzpRefRunDelay" and
        // label "LblEzpRefRunDelay".
        panel->setObjectName(QStringLiteral("Pnl") + name.mid(3));
        // Rows step by 40 px, so the sixth panel starts at 200 and ends at 238, inside the 250 px
        // states area.
        panel->setGeometry(0, 40 * i, 40, 38);
        auto* indicator = new TAdvSmoothStatusIndicator(panel);
        indicator->setObjectName(name);
        indicator->setGeometry(4, 4, 30, 30);
        FControls.insert(name, indicator);
        FControls.insert(panel->objectName(), panel);
        // The label text and the panel tooltip come from the bound variable's description and
        // hint, not from literals here.
        auto* label = new QLabel(flags[i]->VarDesc(), states);
        label->setObjectName(QStringLiteral("Lbl") + name.mid(3));
        label->setGeometry(46, 40 * i + 10, 240, 18);
        panel->setToolTip(flags[i]->VarHint());
        if (Binder && BindingUtils) {
            Binder->BindReadOnly(flags[i], indicator,
                                 BindingUtils->Handler(&TBindingUtils::ProcessActiveChangedWithOffline));
        }
    }
    auto* limited = new QWidget(FPnlEmulation);
    limited->setObjectName(QStringLiteral("PnlLimitedPending"));
    limited->setGeometry(436, 256, 292, 30);
    auto* box = new QCheckBox(QStringLiteral("Prevent frequent clearing of pending OBD errors"), limited);
    box->setObjectName(QStringLiteral("ChBLimitedPendingAutoClearOBD"));
    box->setGeometry(0, 4, 292, 22);
    // Visibility is decided once, at construction, from the module's debug mode.
    limited->setVisible(Emul()->Debug());
    // When the OBD module or Binder is missing, the checkbox stays unbound.
    if (auto* obd = OrvexManager->FindModule<TModuleOBD>(); obd && Binder) {
        Binder->Bind(obd->UIState()->FOBDLimitedPendingAutoClear, box, QStringLiteral("Checked"),
                     {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    }
}

TCtlEmulEzpRef::~TCtlEmulEzpRef() {
    if (Binder) {
        Binder->UnbindControls(this);
    }
}
