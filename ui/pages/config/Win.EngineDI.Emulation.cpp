// The DI engine's emulation group: the emulation type, the configurable emulation's current-source
// points, the spike limiting of the configurable emulation and of a preset, and the user's cut time,
// cut current and petrol-consumption correction.

#include "AdvGlowButton.h"
#include "AdvSmoothSlider.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RwNotebook.h"
#include "UpDown.h"
#include "Win.EngineDI.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Line break between the paragraphs of the questions and tooltips built below.
const QString KCrLf = QStringLiteral("\r\n");

// Runs the whole change with the "EngineDI" section lock held, so readers going through IntOf see
// all of it or none of it.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("EngineDI");
    Change();
}

// Reads under the same "EngineDI" section that Write takes.
int IntOf(TVariable* V) {
    TVariable::TSectionLock lock("EngineDI");
    return V->IntValue();
}

// Sets only WindowText, the colour a label's text is drawn in.
void SetFontColor(QWidget* Control, const QColor& Color) {
    QPalette palette = Control->palette();
    palette.setColor(QPalette::WindowText, Color);
    Control->setPalette(palette);
}

// Restores the parent's text colour after SetFontColor; a control without a parent keeps its own
// colour.
void ParentFont(QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    SetFontColor(Control, (parent ? parent : Control)->palette().color(QPalette::WindowText));
}

// Sets the Base role, which is a line edit's background, and leaves its text colour alone.
void SetBase(QLineEdit* Edit, TColor Color) {
    QPalette palette = Edit->palette();
    palette.setColor(QPalette::Base, ColorToQColor(Color));
    Edit->setPalette(palette);
}

// The questions' shared sentences.
QString ConsumptionLow() {
    // These sentences are shared by the questions of LimitingSpikeClick and DiffCutClick; the full
    // stop is appended after translation.
    return ::Translate(
               "Remember to check if the petrol consumption is not TOO LOW (<0.8 l/100km) when working on gas") +
           QStringLiteral(".");
}

QString ConsumptionDamage() {
    return ::Translate("TOO LOW (<0.8 l/100km) petrol consumption may damage the petrol injectors") +
           QStringLiteral(".");
}

QString OnPetrolOnly() {
    return ::Translate("!!! It is suggested to change parameters only when working on petrol !!!");
}

}  // namespace

// Registers the emulation group's click handlers on the engine's copies of the controls, each
// forwarding to one of the handler methods at the end of this file.
void TEngineDI::AssignEmulationHandlers() {
    SetUDClick(Ctl<QObject>("UpDCustomEngCnt"),
               [this](QObject*, TUDBtnType Button) { CustomEngCountClick(Button); });
    // The user delay moves by 5 per click; UserDelayStep multiplies the step by 4 while Shift is
    // held.
    SetClick(Ctl<QObject>("BtBUserDelayMinus"), [this](QObject*) { UserDelayStep(-5); });
    SetClick(Ctl<QObject>("BtBUserDelayPlus"), [this](QObject*) { UserDelayStep(5); });
    // Small and big steps are 1 and 10 for the cut delay, and 1 and 5 for the cut current.
    const std::pair<const char*, int> delays[] = {{"BtBUserCutSpikeDelayDec", -1},
                                                  {"BtBUserCutSpikeDelayInc", 1},
                                                  {"BtBUserCutSpikeDelayDecBig", -10},
                                                  {"BtBUserCutSpikeDelayIncBig", 10}};
    for (const auto& [name, step] : delays) {
        SetClick(Ctl<QObject>(name), [this, step = step](QObject*) { UserCutSpikeDelayStep(step); });
    }
    const std::pair<const char*, int> currents[] = {{"BtBUserCutSpikeCurrentDec", -1},
                                                    {"BtBUserCutSpikeCurrentInc", 1},
                                                    {"BtBUserCutSpikeCurrentDecBig", -5},
                                                    {"BtBUserCutSpikeCurrentIncBig", 5}};
    for (const auto& [name, step] : currents) {
        SetClick(Ctl<QObject>(name), [this, step = step](QObject*) { UserCutSpikeCurrentStep(step); });
    }
    TUIStateDI* d = FDi->UIState();
    TEngineConfig* selected = d->EngineConfigSelected;
    // Injections W2..W6 use index n − 2 (0..4) in both arrays. UpDownClick bounds them to
    // -1000..1000 with steps 1 and 5. Only a click that changed the value (a true result) runs the
    // module's sync, which receives the changed variable.
    for (int n = 2; n <= 6; ++n) {
        const QByteArray w = "W" + QByteArray::number(n);
        TVariable* custom = selected->FDICutSpikeNextInjs[std::size_t(n - 2)];
        TVariable* user = d->FDICutSpikeNextInjsUser[std::size_t(n - 2)];
        SetUDClick(Ctl<QObject>(("UpdCutSpikeCustom" + w).constData()),
                   [this, custom](QObject*, TUDBtnType B) {
                       if (TBindingUtils::UpDownClick(custom, B, -1000, 1000, 1, 5, 10)) {
                           FDi->SyncUserCutSpikeNextInjsSelected(custom);
                       }
                   });
        SetUDClick(Ctl<QObject>(("UpdCutSpike" + w).constData()), [this, user](QObject*, TUDBtnType B) {
            if (TBindingUtils::UpDownClick(user, B, -1000, 1000, 1, 5, 10)) {
                FDi->SyncUserCutSpikeNextInjsUser(user);
            }
        });
    }
    // Asks first. On a yes, the selected configuration is zeroed and then filled with the standard
    // one inside one section lock, so no reader sees the zeroed state on its own.
    SetClick(Ctl<QObject>("AdvGwBStandard"), [this](QObject*) {
        const QString text = ::Translate("Customized - configurable emulation") + KCrLf + KCrLf +
                             ::Translate("This will restore default values of petrol injectors emulation.") +
                             KCrLf + KCrLf + ::Translate("Continue?");
        if (Common->YesNoQuestion(text)) {
            Write([this] {
                FDi->UIState()->EngineConfigSelected->FillZeros();
                FDi->UIState()->EngineConfigSelected->SetStandardEngineConfig();
            });
        }
    });
    // Overwrites the configurable emulation from the selected one after a yes; a no does nothing.
    SetClick(Ctl<QObject>("AdvGwBMakeEngineCustomized"), [this](QObject*) {
        const QString text =
            ::Translate("Customized - configurable emulation") + KCrLf + KCrLf +
            ::Translate("All values of configurable petrol injectors emulation will be overwritten.") +
            KCrLf + KCrLf + ::Translate("Continue?");
        if (Common->YesNoQuestion(text)) {
            FDi->MakeCustomizedEmulationFromSelected();
        }
    });
    // The slider reports through "OnStateChanged"; LimitingSpikeStateChanged decides whether the
    // toggle stands.
    SetClick(
        Ctl<QObject>("AdvSldLimitingSpike"), [this](QObject* Sender) { LimitingSpikeStateChanged(Sender); },
        "OnStateChanged");
}

void TEngineDI::DeclareEmulation() {
    TUIStateDI* d = FDi->UIState();
    TEngineConfig* selected = d->EngineConfigSelected;
    TEngineConfig* custom = d->EngineConfigCustom;
    TBindingUtils& utils = *BindingUtils;
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // Binds each listed variable to one control and sets its visibility from Rule. Rule is called
    // afresh on every change, so it may read variables other than the one that changed, provided
    // each of them is in the list.
    const auto visibleWhen = [this, any](std::initializer_list<TVariable*> Variables, const char* Name,
                                         std::function<bool()> Rule) {
        for (TVariable* v : Variables) {
            BindHandler(v, any(Name), [Rule](const TVariableChange& C) {
                if (auto* w = qobject_cast<QWidget*>(C.Control)) {
                    w->setVisible(Rule());
                }
            });
        }
    };
    const auto type = [d] { return IntOf(d->FDIEngineType); };

    // --- the emulation type
    const auto typeLabel = [this](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            label->setText(FDi->FormatEngineTypeString());
            TBindingUtils::SetEmulationTypeCaptionColor(label, FDi->GetEngineTypeCaptionColor());
        }
    };
    // Bound to both the engine type and the differing-parameters flag; the caption's text and
    // colour come from the module on each change of either.
    BindHandler(d->FDIEngineType, any("LblDIEngineType"), typeLabel);
    BindHandler(d->FDILocalEngineParamsDiffers, any("LblDIEngineType"), typeLabel);
    // The slider shows the engine type with its signals blocked, so showing a value never reaches
    // the write side. Moving it to the current type does nothing. Moving it to a new type selects
    // that type through the module, then sets the user emulation delay to the FSuggestedDelay of
    // EngineConfigSelected as read after SelectEngineType returns.
    EventEngine->BindReadWrite(
        d->FDIEngineType, Ctl<QSlider>("AdvTrBDIEngineType"),
        [](const TVariableChange& C) {
            if (auto* slider = qobject_cast<QSlider*>(C.Control)) {
                const QSignalBlocker block(slider);
                slider->setValue(IntOf(C.Variable));
            }
        },
        [this](const TVariableChange& C) {
            auto* slider = qobject_cast<QSlider*>(C.Control);
            if (!slider || slider->value() == IntOf(C.Variable)) {
                return;
            }
            FDi->SelectEngineType(static_cast<TDIEngineType>(slider->value()));
            Write([this] {
                FDi->UIState()->FDIConfigUserEmulationDelay->SetIntValue(
                    FDi->UIState()->EngineConfigSelected->FSuggestedDelay);
            });
        },
        QStringLiteral("OnChange"));
    BindHandler(d->FDILocalStandardEngine, any("StIDIEngTypeStdEngine"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindText(d->FDISpikeWidthTime, any("LblDiSpikeWidthValue"));
    BindHandler(d->FDIEngineType, any("LblDIEngineTypeAdditionalInfo"), [this](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            // The variable's hint shows only for an engine type the module offers; otherwise the
            // label is empty.
            label->setText(FDi->IsEngineTypeOffered(IntOf(C.Variable)) ? C.Variable->VarHint() : QString());
        }
    });
    BindHandler(d->FDICutSpikeTimeout, any("PnlCutSpikeTimeout"),
                utils.Handler(&TBindingUtils::DisplayIntValueAsBits));
    BindVisible(selected->FDICutSpikeActive, any("PnlStILimitingSpike"));
    BindHandler(selected->FDICutSpikeActive, any("StILimitingSpike"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));

    // --- the configurable emulation
    BindVisible(selected->FDILocalFullOpen, any("LblCustomEngFullOpen"));
    BindVisible(selected->FDILocalCutDelay, any("LblCustomEngCutDelay"));
    // The transfer-delay notice stays hidden in debug, even while the delay is active.
    visibleWhen({selected->FDILocalEmulTransDelayActive}, "LblDIDelayEmulTransActive", [this, selected] {
        return IntOf(selected->FDILocalEmulTransDelayActive) != 0 && !FDi->Debug();
    });
    // The transfer-delay edit gets an aqua background while its active flag is set, and white
    // otherwise.
    BindHandler(selected->FDILocalEmulTransDelayActive, any("EdtCustomEngDelayEmulTrans"),
                [](const TVariableChange& C) {
                    if (auto* edit = qobject_cast<QLineEdit*>(C.Control)) {
                        SetBase(edit, IntOf(C.Variable) != 0 ? clAqua : clWhite);
                    }
                });
    // Edits are passed to EdtControlChanged with 6 as the second argument, the argument the
    // current-source rows below use as their maximum.
    EventEngine->BindReadWrite(
        selected->FDIDelayEmulTrans, Ctl<QLineEdit>("EdtCustomEngDelayEmulTrans"),
        utils.Handler(&TBindingUtils::EdtVariableChanged),
        [&utils](const TVariableChange& C) { utils.EdtControlChanged(C, 6); }, QStringLiteral("OnChange"));
    BindText(selected->FDIDelayEmulTrans, any("LblCustomEngDelayEmulTrans"));
    BindText(selected->FDILocalDelayEmulTrans, any("LblLocalCustomEngDelayEmulTrans"));
    BindText(selected->FDIEmulCurrSrcPointCount, any("LblCustomEngPointCntValue"));
    // Rows 1..8 in the control names map to points 0..7; each row's two panels show only while
    // that point is active.
    for (int n = 1; n <= 8; ++n) {
        const QByteArray row = QByteArray::number(n);
        const std::size_t point = std::size_t(n - 1);
        TVariable* loop = selected->FDIEmulLoopCurrSrc[point];
        TVariable* current = selected->FDIEmulAtdCurrSrc[point];
        BindText(loop, any(("LblCustomEngCurrSrcLoop" + row).constData()));
        BindText(current, any(("LblCustomEngCurrSrcValue" + row).constData()));
        // Point 1 (the second) is the spike's time-out while limiting is on.
        EventEngine->BindReadWrite(
            loop, Ctl<QLineEdit>(("EdtCustomEngCurrSrcLoop" + row).constData()),
            utils.Handler(&TBindingUtils::EdtVariableChanged),
            [this, &utils, point, selected](const TVariableChange& C) {
                // The limit is 255 in debug, 5 for point 1 while limiting is on, and 100
                // otherwise. Outside debug with limiting on, typing 7 into the second row is
                // checked against 5, and the same 7 in the first row against 100.
                const int max = FDi->Debug()                                            ? 255
                                : point == 1 && IntOf(selected->FDICutSpikeActive) != 0 ? 5
                                                                                        : 100;
                utils.EdtControlChanged(C, max);
            },
            QStringLiteral("OnChange"));
        EventEngine->BindReadWrite(
            current, Ctl<QLineEdit>(("EdtCustomEngCurrSrcValue" + row).constData()),
            utils.Handler(&TBindingUtils::EdtVariableChanged),
            [this, &utils](const TVariableChange& C) {
                // A point's current may reach 255 in debug and 153 otherwise.
                utils.EdtControlChanged(C, FDi->Debug() ? 255 : 153);
            },
            QStringLiteral("OnChange"));
        BindVisible(selected->FDILocalEmulCurrSrcActivePoints[point],
                    any(("PnlCustomEngCurrSrcLoop" + row).constData()));
        BindVisible(selected->FDILocalEmulCurrSrcActivePoints[point],
                    any(("PnlCustomEngCurrSrcValue" + row).constData()));
    }
    // Clicks go to LimitingSpikeClick, which checks the system state and may ask before writing.
    EventEngine->BindReadWrite(
        selected->FDICutSpikeActive, Ctl<QCheckBox>("ChBLimitingSpike"),
        utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& C) { LimitingSpikeClick(C); }, QStringLiteral("OnClick"));
    BindVisible(selected->FDICutSpikeActive, any("LblCustomEngCutSpikeActive"));
    // Colours the three panels that limiting gives another meaning. Only these names are handled:
    // any other panel bound here throws EProgrammingError, so a new panel needs its own branch.
    // Loop1 takes its own colour and the other two clGray; with limiting off, each turns
    // transparent and loses its hint.
    const auto spikePanels = [](const TVariableChange& C) {
        auto* panel = qobject_cast<QWidget*>(C.Control);
        if (!panel) {
            return;
        }
        const QString name = panel->objectName();
        TColor colour = clGray;
        QString what;
        if (name == QLatin1String("PnlCustomEngCurrSrcLoop1")) {
            colour = 0xA4A0A0;
            what = ::Translate("Delay");
        } else if (name == QLatin1String("PnlCustomEngCurrSrcLoop2")) {
            what = ::Translate("Timeout");
        } else if (name == QLatin1String("PnlCustomEngCurrSrcValue1")) {
            what = ::Translate("Current");
        } else {
            throw EProgrammingError(QStringLiteral("Unhandled control - ColorCutSpikePanels"));
        }
        if (IntOf(C.Variable) != 0) {
            TBindingUtils::SetControlColor(panel, colour);
            panel->setToolTip(::Translate("Limiting high voltage spike") + QStringLiteral(" - ") + what);
        } else {
            TBindingUtils::SetControlTransparent(panel, true);
            panel->setToolTip(QString());
        }
    };
    for (const char* name :
         {"PnlCustomEngCurrSrcLoop1", "PnlCustomEngCurrSrcLoop2", "PnlCustomEngCurrSrcValue1"}) {
        BindHandler(selected->FDICutSpikeActive, any(name), spikePanels);
    }
    BindHandler(selected->FDIConfigParams1Xgate, any("PnlXgateOptionsDebug"),
                utils.Handler(&TBindingUtils::DisplayIntValueAsBits));
    BindCheck(d->FDILocalNoChangeEmulation, Ctl<QCheckBox>("ChBDontChangeEmulation"));
    visibleWhen({d->FDIEngineType}, "PnlMakeCustomized",
                [this, type] { return FDi->Debug() && type() != ENGINE_configurable; });
    visibleWhen({d->FDIEngineType}, "PnlEngineManualFromFile",
                [this, type] { return FDi->Debug() && type() == ENGINE_configurable; });
    // The group has three cases. A type other than the configurable one disables it with an
    // "available with" hint. The configurable type enables it when the custom engine was not set
    // in debug or the module is in debug. Otherwise it stays disabled with the permissions text.
    // The group shows in debug or for the configurable type.
    const auto enableRule = [this, type](const TVariableChange& C) {
        auto* box = qobject_cast<QWidget*>(C.Control);
        if (!box) {
            return;
        }
        const bool configurable = type() == ENGINE_configurable;
        const bool debug = FDi->Debug();
        if (!configurable) {
            CommonUi->EnableControls(box, false, true,
                                     ::Translate("Available with") + QStringLiteral(": ") +
                                         ::Translate("Customized - configurable emulation"));
        } else if (!FDi->IsCustomEngSetInDebug() || debug) {
            CommonUi->EnableControls(box, true, true, QStringLiteral(" "));
        } else {
            CommonUi->EnableControls(
                box, false, true,
                ::Translate(
                    "You do not have permissions to change actual values. To be able to modify values "
                    "click \"Standard\" button first.") +
                    KCrLf + KCrLf + ::Translate("CAUTION") + ::Translate("!!!") + KCrLf +
                    ::Translate("This operation cannot be reversed in this software."));
        }
        box->setVisible(debug || configurable);
    };
    BindHandler(d->FDIEngineType, any("GrBCustomEngType"), enableRule);
    // Re-evaluated when the custom configuration's change flag changes, not only when the engine
    // type does.
    BindHandler(custom->FDILocalChanged, any("GrBCustomEngType"), enableRule);
    // The Standard button shows in exactly the case where enableRule locks the group with the
    // permissions text: configurable type, set in debug, not in debug. That text tells the user to
    // click this button first.
    visibleWhen({d->FDIEngineType, custom->FDILocalChanged}, "AdvGwBStandard", [this, type] {
        return type() == ENGINE_configurable && FDi->IsCustomEngSetInDebug() && !FDi->Debug();
    });

    // --- the user's correction, cut time and current
    BindHandler(d->FDIConfigUserEmulationDelay, any("LblUserEmulationDelayValue"),
                [this](const TVariableChange& C) {
                    auto* label = qobject_cast<QLabel*>(C.Control);
                    if (!label) {
                        return;
                    }
                    label->setText(C.Variable->Formatted());
                    // Builds each legend line by translating its words and formatting them into
                    // the HTML pattern.
                    const auto line = [](const char* Format, std::initializer_list<const char*> Words) {
                        TVarRecs args;
                        for (const char* word : Words) {
                            args.emplace_back(::Translate(word));
                        }
                        return ::Format(QLatin1String(Format), args);
                    };
                    label->setToolTip(::Translate("Change petrol consumption (eg. for EZP)") + KCrLf + KCrLf +
                                      line("<FONT size=\"10\" color=\"#FF0000\"><B>* %s - %s - %s</B></FONT>",
                                           {"RED", "below suggested", "decreased fuel consumption"}) +
                                      KCrLf +
                                      line("<FONT size=\"10\" color=\"#000000\"><B>* %s - %s</B></FONT>",
                                           {"WHITE", "as suggested"}) +
                                      KCrLf +
                                      line("<FONT size=\"10\" color=\"#168400\"><B>* %s - %s - %s</B></FONT>",
                                           {"GREEN", "above suggested", "increased fuel consumption"}));
                    // The parent panel takes one colour above the suggested delay, another below
                    // it, and is transparent when equal: with 40 suggested, 45 and 35 give the two
                    // colours and 40 gives none.
                    const int value = IntOf(C.Variable);
                    const int suggested = FDi->UIState()->EngineConfigSelected->FSuggestedDelay;
                    if (QWidget* panel = label->parentWidget()) {
                        if (value > suggested) {
                            TBindingUtils::SetControlColor(panel, 0xC0DCC0);
                        } else if (value < suggested) {
                            TBindingUtils::SetControlColor(panel, 0xC4C4FF);
                        } else {
                            TBindingUtils::SetControlTransparent(panel, true);
                        }
                    }
                });
    // Both reads happen under one lock. The total is (loop of point 0 + user cut delay) × 10 + 100
    // µs: a loop of 20 and a cut of 30 give "600 [us]". The tooltip shows the raw cut delay.
    const auto totalDelay = [d, selected](const TVariableChange& C) {
        auto* label = qobject_cast<QLabel*>(C.Control);
        if (!label) {
            return;
        }
        TVariable::TSectionLock lock("EngineDI");
        const int cut = d->FDIConfigUserCutSpikeDelay->IntValue();
        label->setToolTip(QString::number(cut));
        label->setText(Format(QStringLiteral("%d [us]"),
                              {(selected->FDIEmulLoopCurrSrc[0]->IntValue() + cut) * 10 + 100}));
    };
    for (TVariable* v : {static_cast<TVariable*>(d->FDIConfigUserEmulationDelay),
                         static_cast<TVariable*>(d->FDIConfigUserCutSpikeDelay),
                         static_cast<TVariable*>(selected->FDIEmulLoopCurrSrc[0])}) {
        BindHandler(v, any("LblUserCutSpikeTotalDelay"), totalDelay);
    }
    // The raw current scales to amperes by 20/255: 153 shows "12.00 [A]" and 51 shows "4.00 [A]";
    // the tooltip shows the raw value.
    BindHandler(d->FDIConfigUserCutSpikeCurrent, any("LblUserCutSpikeCurrent"), [](const TVariableChange& C) {
        if (auto* label = qobject_cast<QLabel*>(C.Control)) {
            label->setToolTip(C.Variable->Formatted());
            label->setText(Format(QStringLiteral("%.2f [A]"), {IntOf(C.Variable) * 20.0 / 255.0}));
        }
    });
    BindCheck(d->FDILocalShowUserCutSpikePage, Ctl<QCheckBox>("ChBShowCutSpikePage"));
    // The notebook shows page 1 while the flag is set and page 0 otherwise.
    BindHandler(d->FDILocalShowUserCutSpikePage, any("NtBPetrolInjEmulation"), [](const TVariableChange& C) {
        if (auto* notebook = qobject_cast<TRWNotebook*>(C.Control)) {
            notebook->SetPageIndex(IntOf(C.Variable) != 0 ? 1 : 0);
        }
    });
    // The user delay panel shows only while the user cut spike emulation is not in use.
    visibleWhen({d->FDIEngineType}, "PnlUserEmulationDelay",
                [this] { return !FDi->IsUserCutSpikeEmulation(); });

    // --- the next injections' cut delays, of the selected emulation and of the user
    for (int n = 2; n <= 6; ++n) {
        const QByteArray w = "W" + QByteArray::number(n);
        const std::size_t i = std::size_t(n - 2);
        // Both captions of a row show injection Wn's petrol time, read-only and with the
        // variable's description.
        TVariable* time = d->FDILocalTrueInjTime[std::size_t(n)];
        for (const QByteArray& name : {"LblCutSpikeCustom" + w, "LblCutSpike" + w}) {
            EventEngine->Bind(time, any(name.constData()), QStringLiteral("Caption"),
                              {boReadOnly, boVarDesc});
        }
        struct TRow {
            TVariable* Value;
            TVariable* Base;  // the cut delay the change adds to
            QByteArray Edit;
            QByteArray Result;
            bool User;
        };
        // The selected emulation's row adds to the first current-source loop; the user's row adds
        // to the user cut delay.
        const TRow rows[] = {
            {selected->FDICutSpikeNextInjs[i], selected->FDIEmulLoopCurrSrc[0], "EdtCutSpikeCustom" + w,
             "LblCutSpikeCustom" + w + "Result", false},
            {d->FDICutSpikeNextInjsUser[i], d->FDIConfigUserCutSpikeDelay, "EdtCutSpike" + w,
             "LblCutSpike" + w + "Result", true},
        };
        for (const TRow& row : rows) {
            TVariable* value = row.Value;
            TVariable* base = row.Base;
            // Shows the change in tens of microseconds with a sign: 3 gives "+30", -2 gives "-20"
            // and 0 gives "0". The background marks a value whose sum with its base is below zero:
            // a value of -25 on a base of 20 gives -5 and is marked.
            const auto edit = [value, base](const TVariableChange& C) {
                auto* control = qobject_cast<QLineEdit*>(C.Control);
                if (!control) {
                    return;
                }
                TVariable::TSectionLock lock("EngineDI");
                const int v = value->IntValue();
                control->setText((v > 0 ? QStringLiteral("+") : QString()) + QString::number(v * 10));
                SetBase(control, v + base->IntValue() < 0 ? 0xC4C4FF : 0xE3E3E3);
            };
            const bool user = row.User;
            // Takes the loops from the module for the row's kind. The text never drops below 100:
            // loops of -15 give a total of -50, shown as "100 [us]" in red, while loops of 5 give
            // "150 [us]" in the parent's colour.
            const auto result = [this, value, user](const TVariableChange& C) {
                auto* label = qobject_cast<QLabel*>(C.Control);
                if (!label) {
                    return;
                }
                const int loops =
                    user ? FDi->GetCutDelayLoopsUser(value) : FDi->GetCutDelayLoopsSelected(value);
                const int total = 100 + 10 * loops;
                label->setText(QString::number(std::max(total, 100)) + QStringLiteral(" [us]"));
                if (total < 100) {
                    SetFontColor(label, Qt::red);
                } else {
                    ParentFont(label);
                }
            };
            // Both the edit and the result are re-evaluated when either the value or its base
            // changes.
            for (TVariable* v : {value, base}) {
                BindHandler(v, any(row.Edit.constData()), edit);
                BindHandler(v, any(row.Result.constData()), result);
            }
        }
    }
    for (const char* name : {"PnlCutSpikeNextInjsCustom", "SpBCutNextInjsSyncSelected"}) {
        // The selected emulation's per-injection panel and its sync button show only while both
        // limiting and the different cut are on.
        visibleWhen({selected->FDICutSpikeActive, selected->FDIDiffCutOnNextInjs}, name, [selected] {
            return IntOf(selected->FDICutSpikeActive) != 0 && IntOf(selected->FDIDiffCutOnNextInjs) != 0;
        });
    }
    BindVisible(selected->FDICutSpikeActive, any("ChBDICustomEngDiffCutForAnotherInjs"));
    EventEngine->BindReadWrite(
        selected->FDIDiffCutOnNextInjs, Ctl<QCheckBox>("ChBDICustomEngDiffCutForAnotherInjs"),
        utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& C) { DiffCutClick(C); }, QStringLiteral("OnClick"));
    // The slider follows whether the user cut spike emulation is in use and is set again on every
    // engine type change.
    BindHandler(d->FDIEngineType, any("AdvSldLimitingSpike"), [this](const TVariableChange& C) {
        if (auto* slider = qobject_cast<TAdvSmoothSlider*>(C.Control)) {
            slider->SetState(FDi->IsUserCutSpikeEmulation() ? TAdvSmoothSlider::ssOn
                                                            : TAdvSmoothSlider::ssOff);
        }
    });
    visibleWhen({d->FDIEngineType}, "PnlUserCutSpikeOptions",
                [this] { return FDi->IsUserCutSpikeEmulation(); });
    EventEngine->BindReadWrite(
        d->FDIUserDiffCutOnNextInjs, Ctl<QCheckBox>("ChBDIUserDiffCutOnNextInjs"),
        utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& C) { DiffCutClick(C); }, QStringLiteral("OnClick"));
    BindVisible(d->FDIUserDiffCutOnNextInjs, any("GrBCutSpikeNextInjs"));
    // Speed buttons: down while the flag is set; a click writes the button's state.
    for (const char* name : {"SpBCutNextInjsSync", "SpBCutNextInjsSyncSelected"}) {
        // Both sync buttons share one flag. The value is shown with the button's signals blocked,
        // and a click writes the button's new checked state.
        EventEngine->BindReadWrite(
            d->FDILocalSyncCutNextInjs, any(name),
            [](const TVariableChange& C) {
                if (auto* button = qobject_cast<QAbstractButton*>(C.Control)) {
                    const QSignalBlocker block(button);
                    button->setChecked(IntOf(C.Variable) != 0);
                }
            },
            [](const TVariableChange& C) {
                if (auto* button = qobject_cast<QAbstractButton*>(C.Control)) {
                    Write([&] { C.Variable->SetIntValue(button->isChecked() ? 1 : 0); });
                }
            },
            QStringLiteral("OnClick"));
    }
    // The spike width panel shows when the hardware PCB value is above 1, or on any board while
    // the system runs on gas.
    TVariable* state = FTarvo->UIState()->FRealSystemState;
    visibleWhen({state}, "PnlSpikeWidth", [this, state] {
        return IntOf(FDevice->UIState()->FHardwarePCB) > 1 || IntOf(state) == SS_RUN_GAS;
    });
}

// --- handlers

void TEngineDI::CustomEngCountClick(TUDBtnType Button) {
    // Holds the "EngineDI.Count" lock over both reads and the write. The count stays within 1..8,
    // or 2..8 while limiting is on; a step outside that range beeps and writes nothing. For
    // example, a count of 2 with limiting on goes to 1 on the previous button, which is below 2,
    // so it beeps.
    TEngineConfig* selected = FDi->UIState()->EngineConfigSelected;
    TVariable::TSectionLock lock("EngineDI.Count");
    const int min = selected->FDICutSpikeActive->IntValue() != 0 ? 2 : 1;
    const int count = selected->FDIEmulCurrSrcPointCount->IntValue() + (Button == btNext ? 1 : -1);
    if (count < min || count > 8) {
        Common->WarningBeep(QStringLiteral("UpDCustomEngCntClick"), false);
        return;
    }
    selected->FDIEmulCurrSrcPointCount->SetIntValue(count);
}

void TEngineDI::UserDelayStep(int Step) {
    TUIStateDI* d = FDi->UIState();
    // The old value is read under its own short lock, which is released before any message box
    // opens.
    int old = 0;
    {
        TVariable::TSectionLock lock("EngineDI.UserDelay");
        old = d->FDIConfigUserEmulationDelay->IntValue();
    }
    const int suggested = d->EngineConfigSelected->FSuggestedDelay;
    // Shift multiplies the step by 4, so +5 becomes +20. A result outside 0..100 is clamped and
    // beeps: 98 + 5 becomes 100 with a beep. A result equal to the old value ends here.
    int value = old + Step * (Shift() ? 4 : 1);
    bool beep = false;
    if (value < 0 || value > 100) {
        value = std::clamp(value, 0, 100);
        beep = true;
    }
    if (beep) {
        Common->WarningBeep(QStringLiteral("BtBUserDelayClick"), false);
    }
    if (value == old) {
        return;
    }
    // The notice appears only when leaving the suggested value, not on further steps once away
    // from it.
    if (old == suggested) {
        Common->InformationMessage(
            ::Translate("Change petrol consumption (eg. for EZP)") + KCrLf + KCrLf +
            ::Translate("Any change of this value may create a need of gas ECU settings "
                        "modification (because of changed petrol consumption)"));
    }
    Write([&] { d->FDIConfigUserEmulationDelay->SetIntValue(value); });
}

void TEngineDI::UserCutSpikeDelayStep(int Step) {
    // The user cut delay is bounded to 5..100.
    StepClamped(FDi->UIState()->FDIConfigUserCutSpikeDelay, Step, 5, 5, 100,
                QStringLiteral("BtBUserCutSpikeDelayClick"));
}

void TEngineDI::UserCutSpikeCurrentStep(int Step) {
    // The raw cut current is bounded to 51..153, which is 4.00 to 12.00 A in the label's scale.
    StepClamped(FDi->UIState()->FDIConfigUserCutSpikeCurrent, Step, 5, 51, 153,
                QStringLiteral("BtBUserCutSpikeCurrentClick"));
}

void TEngineDI::LimitingSpikeClick(const TVariableChange& Change) {
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    if (!box) {
        return;
    }
    const auto putBack = [&] { Binder->ForceBindingEvents(Change.Variable, Change.Control); };
    // The system state is checked first, before the no-change test, and the checkbox is put back
    // on failure; the error names SS_IGNITION and SS_RUN_PETROL as the allowed states.
    if (!FTarvo->SystemStateNotWaitOrGasOrOffline()) {
        putBack();
        Common->ErrorMessage(
            TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_IGNITION, SS_RUN_PETROL}));
        return;
    }
    const bool on = box->isChecked();
    if (on == (IntOf(Change.Variable) != 0)) {
        return;
    }
    // With the no-change-emulation flag set, the question is skipped, and so is
    // AdaptEmulationToLimitingSpike after the write; only the flag changes.
    const bool noChange = IntOf(FDi->UIState()->FDILocalNoChangeEmulation) != 0;
    if (!noChange) {
        QString text =
            ::Translate("Customized - configurable emulation") + KCrLf + KCrLf +
            ::Translate("Continuation will result in changing some settings of petrol injectors emulation.");
        // Enabling adds the warnings about low petrol consumption; disabling asks only about the
        // changed emulation settings.
        if (on) {
            text += KCrLf + KCrLf + ::Translate("You are enabling \"Limiting high voltage spike\" option.") +
                    KCrLf + Common->ForVeryAdvancedUsers() + KCrLf + Common->YouActivateOnYourOwnResp() +
                    KCrLf + KCrLf + ConsumptionLow() + KCrLf + ConsumptionDamage() + KCrLf + KCrLf +
                    OnPetrolOnly();
        }
        text += KCrLf + KCrLf + ::Translate("Continue?");
        if (!Common->YesNoQuestion(text)) {
            putBack();
            return;
        }
    }
    // The flag is written before the emulation is adapted to it.
    Write([&] { Change.Variable->SetIntValue(on ? 1 : 0); });
    if (!noChange) {
        FDi->AdaptEmulationToLimitingSpike();
    }
}

// Only enabling asks; disabling is written without a question.
void TEngineDI::DiffCutClick(const TVariableChange& Change) {
    auto* box = qobject_cast<QCheckBox*>(Change.Control);
    if (!box) {
        return;
    }
    const bool on = box->isChecked();
    if (on == (IntOf(Change.Variable) != 0)) {
        return;
    }
    if (on) {
        const QString text =
            ::Translate("Limiting high voltage spike") + KCrLf + KCrLf +
            ::Translate("You are enabling \"Different limiting for another injs.\" option") +
            QStringLiteral(".") + KCrLf +
            ::Translate(
                "This mechanism allows you to change petrol injector cut delay for another injections in the "
                "cycle") +
            QStringLiteral(".") + KCrLf +
            ::Translate(
                "You can use it eg. to decrease petrol consumption while working on multiple injections in "
                "the cycle") +
            QStringLiteral(".") + KCrLf + KCrLf + Common->ForVeryAdvancedUsers() + KCrLf +
            Common->YouActivateOnYourOwnResp() + KCrLf + KCrLf + ConsumptionLow() + KCrLf +
            ConsumptionDamage() + KCrLf + KCrLf + OnPetrolOnly() + KCrLf + KCrLf + ::Translate("Continue?");
        if (!Common->YesNoQuestion(text)) {
            Binder->ForceBindingEvents(Change.Variable, Change.Control);
            return;
        }
    }
    Write([&] { Change.Variable->SetIntValue(on ? 1 : 0); });
}

// Turns a user toggle of the limiting slider into a change of engine type.
void TEngineDI::LimitingSpikeStateChanged(QObject* Sender) {
    auto* slider = qobject_cast<TAdvSmoothSlider*>(Sender);
    if (!slider) {
        return;
    }
    const int wanted = slider->State();
    // Back to the state before the user's toggle; the bound state is shown again at the end.
    slider->SetState(wanted == TAdvSmoothSlider::ssOn ? TAdvSmoothSlider::ssOff : TAdvSmoothSlider::ssOn);
    // On every return below, the refusals included, the guard sets the slider from
    // IsUserCutSpikeEmulation, so the slider ends on the state actually in force.
    const auto reshow = qScopeGuard([this, slider] {
        slider->SetState(FDi->IsUserCutSpikeEmulation() ? TAdvSmoothSlider::ssOn : TAdvSmoothSlider::ssOff);
    });
    const bool limiting = FDi->IsUserCutSpikeEmulation();
    const bool switchOn = wanted == TAdvSmoothSlider::ssOn;
    // A toggle to the state already in force does nothing further.
    if (switchOn == limiting) {
        return;
    }
    const int type = IntOf(FDi->UIState()->FDIEngineType);
    // LimitingTwin gives the engine type to select for the wanted state; an empty result is
    // answered with a beep and nothing else.
    const std::optional<int> twin = LimitingTwin(type, switchOn);
    if (!twin) {
        Common->WarningBeep(QStringLiteral("AdvSldLimitingSpikeStateChanged"), false);
        return;
    }
    const QString title = ::Translate("Limiting high voltage spike");
    // Switching off needs only a yes and an existing controller, and it returns whether or not the
    // type was selected.
    if (!switchOn) {
        if (Common->YesNoQuestion(title + KCrLf + KCrLf +
                                  ::Translate("Continuation will result in changing some settings of petrol "
                                              "injectors emulation.") +
                                  KCrLf + KCrLf + ::Translate("Continue?")) &&
            OrvexController) {
            OrvexController->SelectDIEngineType(*twin);
        }
        return;
    }
    TByteVariable* version = FDi->VersionVariable();
    // In application mode, when the DI module's version variable tests LessThan(5, 0.001), only
    // the update offer is shown, naming the target type, and nothing is selected.
    if (OrvexManager->IsApplicationModeActive() && version && version->LessThan(5, 0.001)) {
        if (OrvexController) {
            OrvexController->ShowUpdateOffer(
                ::Translate("Petrol injectors emulation type") + KCrLf + title + KCrLf +
                ::Translate(TDevStateDI::EngineTypeCaption(*twin)) + KCrLf + KCrLf +
                OrvexController->MessageUpdateRequiredForThisOption(QStringLiteral("5.1B r2"), false));
        }
        return;
    }
    TUIStateTarvo* t = FTarvo->UIState();
    TUIStateDI* d = FDi->UIState();
    double rpm = 0;
    double width = 0;
    int state = 0;
    {
        TVariable::TSectionLock lock("EngineDI.Limiting");
        rpm = t->FRealRPM->DoubleValue();
        width = d->FDISpikeWidthTime->DoubleValue();
        state = t->FRealSystemState->IntValue();
    }
    // Switching on requires running on petrol, an RPM within 450..1000 inclusive, a detectable
    // ignition sequence and a spike width of at least 80. An RPM of 1200 or a width of 75 leads to
    // the error message and no change.
    if (state != SS_RUN_PETROL || rpm < 450 || rpm > 1000 || !FDi->CanDetectIgnitionSequence() ||
        width < 80) {
        Common->ErrorMessage(
            title + KCrLf + KCrLf + TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_RUN_PETROL}) +
            KCrLf +
            Format(QStringLiteral("%s: [%d - %d]"), {::Translate("Required RPM in range"), 450, 1000}) +
            KCrLf +
            Format(QStringLiteral("%s: %.2f %s."),
                   {::Translate("[DI] Raw petrol time for each cylinder must be greather than"), 0.16,
                    ::Translate("ms")}) +
            KCrLf + KCrLf +
            ::Translate(
                "Compliance with the above conditions is necessary to correctly detect high voltage spike "
                "width when working on petrol on idle.") +
            KCrLf + KCrLf +
            ::Translate("High voltage spike width at idle can vary considerably from car to car and can also "
                        "increase with increasing high fuel pressure."));
        return;
    }
    if (OrvexController) {
        OrvexController->SelectDIEngineType(*twin);
    }
    // If the engine type is not the twin after the selection, as happens when there is no
    // controller, the cut delay is not written and no message is shown.
    if (IntOf(d->FDIEngineType) != *twin) {
        return;
    }
    // CutDelayForSpikeWidth derives the initial cut delay from the width measured above.
    Write([&] { d->FDIConfigUserCutSpikeDelay->SetIntValue(CutDelayForSpikeWidth(width)); });
    Common->InformationMessage(
        title + KCrLf + KCrLf +
        ::Translate("Program has automatically selected initial high voltage spike width for this car.") +
        KCrLf + KCrLf +
        ::Translate(
            "In order to decrease petrol consumption it is required to decrease \"Time\" value parameter.") +
        KCrLf + KCrLf +
        ::Translate("Sometimes it may be also necessary to modify \"Current\" value parameter (but only when "
                    "injectors circuit error occured)."));
}
