// The controller's preference actions, form part: the stored preferences shown on their actions,
// and what each action stores and sets off. Main thread only.

#include "App.ExtraHints.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.PortFinder.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

namespace {

// The radio groups: the n-th action stands for the value n.
const char* const KRawTbDIGroup[] = {"ActPreferenceReadingsPanelRawTbDISimple",
                                     "ActPreferenceReadingsPanelRawTbDIFull",
                                     "ActPreferenceReadingsPanelRawTbDICompact"};
// The count passed alongside each group, in ApplyPreferencesToActions and in the radio installer,
// is a literal that must equal the number of names listed.
const char* const KTemperaturesGroup[] = {"ActPreferenceReadingsPanelSimpleTemp",
                                          "ActPreferenceReadingsPanelExtendedTemp"};
const char* const KTrimsGroup[] = {"ActPreferenceReadingsPanelSimpleTrims",
                                   "ActPreferenceReadingsPanelExtendedTrims"};
const char* const KLambdaGroup[] = {"ActPreferenceReadingsPanelLamFull", "ActPreferenceReadingsPanelLamOnly",
                                    "ActPreferenceReadingsPanelLam2AndUego",
                                    "ActPreferenceReadingsPanelLamUEGO"};
const char* const KEmulGroup[] = {"ActPreferenceReadingsPanelEmulFull", "ActPreferenceReadingsPanelEmul12",
                                  "ActPreferenceReadingsPanelEmul13", "ActPreferenceReadingsPanelEmul123",
                                  "ActPreferenceReadingsPanelEmul15"};
const char* const KLegendGroup[] = {"ActPreferenceMapLegendHide", "ActPreferenceMapLegendCompact",
                                    "ActPreferenceMapLegendBasic", "ActPreferenceMapLegendFull"};

// Published after a change to any of the readings-panel radio groups or to the show-load option.
const QString KReadingPanelChanged = QStringLiteral("READING_PANEL_OPTIONS_CHANGED");

}  // namespace

// Marks Group[Value] and unmarks every other action in the group. A Value outside 0..Count-1
// leaves all of them unmarked. For example, KLegendGroup with Value 2 marks only
// ActPreferenceMapLegendBasic.
void TOrvexControllerVcl::CheckRadio(const char* const* Group, int Count, int Value) {
    for (int n = 0; n < Count; ++n) {
        ShowPreference(Group[n], n == Value);
    }
}

// Without a message queue the message is dropped silently.
void TOrvexControllerVcl::PublishMessage(const QString& Message) {
    if (FQueue) {
        FQueue->Publish(this, Message);
    }
}

// Mirrors the stored settings onto the action marks and passes the Bluetooth choice on to the port
// finder. Without a configuration nothing changes. With CheckAndNotify, the six map and model
// options are also stored back unchanged and each one's message is published, so listeners re-read
// them.
void TOrvexControllerVcl::ApplyPreferencesToActions(bool CheckAndNotify) {
    if (!FConfig) {
        return;
    }
    TConfigSectionSettings* settings = FConfig->Settings();
    TConfigSectionPreferences* prefs = FConfig->Preferences();
    ShowPreference("ActCheckVersionUpdate", settings->CheckVersionUpdate());
    ShowPreference("ActShowExtraHints", settings->ShowExtraHints());
    ShowPreference("ActSwitchToDiagnErrorsAfterConnect", settings->SwitchToDiagnosticCodesAfterConnect());
    ShowPreference("ActPreferencePointAutoJump", prefs->PermitPointAutoJump());
    ShowPreference("ActPreferenceModelAutoSave", prefs->PermitModelAutoSave());
    ShowPreference("ActPreferenceClearInvalidGasMap", prefs->ClearInvalidGasMap());
    if (CheckAndNotify) {
        ModelMultiplierCheckAndNotify(prefs->MultiplierOnModel());
        InvertedCorrsMapCheckAndNotify(prefs->InvertedCorrsMap());
        SmoothingCorrsMapCheckAndNotify(prefs->SmoothingCorrsMap());
        Input1OnCorrsMapCheckAndNotify(prefs->Input1OnCorrsMap());
        Output1OnCorrsMapCheckAndNotify(prefs->Output1OnCorrsMap());
        SyncMap67CheckAndNotify(prefs->SyncMap67Ranges());
    }
    ShowPreference("ActPreferenceShowCustomFilesOnTop", prefs->CustomUpdFilesOnTop());
    // Any stored layout other than READPNL_LAYOUT_RIGHT marks the left action; only the matching
    // action's mark is set here.
    if (prefs->ReadingsPanelLayout() == READPNL_LAYOUT_RIGHT) {
        ShowPreference("ActTwoStReadingsPanelRight", true);
    } else {
        ShowPreference("ActTwoStReadingsPanelLeft", true);
    }
    ShowPreference("ActTwoStWebUpdAutoCheckForUpdates", prefs->AutoCheckForWebUpdates());
    ShowPreference("ActTwoStWebUpdKeepOldUpdateFiles", prefs->KeepOldUpdateFiles());
    ShowPreference("ActTwoStRememberWindowLocation", prefs->RememberWindowLocation());
    ShowPreference("ActTwoStAskBeforeClosing", prefs->ConfirmApplicationClose());
    ShowPreference("ActTwoStAskIfSaveSettings", prefs->AskIfSaveSettings());
    ShowPreference("ActTwoStAskIfSaveRecorder", prefs->AskIfSaveRecorder());
    ShowPreference("ActTwoStGasEcuAutoConnect", prefs->GasEcuAutoConnect());
    ShowPreference("ActTwoStPreventScreenLock", prefs->PreventScreenLock());
    ShowPreference("ActPreferenceRpmMapBeep", prefs->RpmMapBeep());
    ShowPreference("ActTwoStUseDifferDirForProds", prefs->UseDifferDirForProds());
    // Read once, then used both for the action mark and for the port finder, which may be absent.
    const bool skipBluetooth = prefs->SkipBluetoothPorts();
    ShowPreference("ActSkipBluetoothPorts", skipBluetooth);
    if (FPortFinder) {
        FPortFinder->SetSkipBluetoothPorts(skipBluetooth);
    }
    // Each enum value is the index of its action in the group, so the value's integer selects
    // which action is marked.
    CheckRadio(KRawTbDIGroup, 3, static_cast<int>(prefs->ReadPanelExtendedDI()));
    ShowPreference("ActPreferenceReadingsPanelShowLoad", prefs->ReadPanelShowLoad());
    CheckRadio(KTemperaturesGroup, 2, static_cast<int>(prefs->ReadingsPanelTemperatures()));
    CheckRadio(KTrimsGroup, 2, static_cast<int>(prefs->ReadingsPanelTrims()));
    CheckRadio(KLambdaGroup, 4, static_cast<int>(prefs->ReadingsPanelLambda()));
    CheckRadio(KEmulGroup, 5, static_cast<int>(prefs->ReadingsPanelEmul()));
    CheckRadio(KLegendGroup, 4, static_cast<int>(prefs->MapLegend()));
}

// Each CheckAndNotify method marks its action, stores the value and publishes its message, in that
// order. FConfig is dereferenced without a check; the callers shown reach these methods only after
// their own FConfig check.
void TOrvexControllerVcl::ModelMultiplierCheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceModelMultiplier", Checked);
    FConfig->Preferences()->StoreMultiplierOnModel(Checked);
    PublishMessage(QStringLiteral("MODEL_MULTIPLIER"));
}

void TOrvexControllerVcl::InvertedCorrsMapCheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceInvertedCorrsMap", Checked);
    FConfig->Preferences()->StoreInvertedCorrsMap(Checked);
    PublishMessage(QStringLiteral("INVERTED_CORRS_MAP"));
}

void TOrvexControllerVcl::SmoothingCorrsMapCheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceSmoothingCorrsMap", Checked);
    FConfig->Preferences()->StoreSmoothingCorrsMap(Checked);
    PublishMessage(QStringLiteral("SMOOTHING_CORRS_MAP"));
}

void TOrvexControllerVcl::Input1OnCorrsMapCheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceInput1OnCorrsMap", Checked);
    FConfig->Preferences()->StoreInput1OnCorrsMap(Checked);
    PublishMessage(QStringLiteral("OUTPUT_1_CORRS_MAP"));
}

void TOrvexControllerVcl::Output1OnCorrsMapCheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceOutput1OnCorrsMap", Checked);
    FConfig->Preferences()->StoreOutput1OnCorrsMap(Checked);
    PublishMessage(QStringLiteral("OUTPUT_1_CORRS_MAP"));
}

void TOrvexControllerVcl::SyncMap67CheckAndNotify(bool Checked) {
    ShowPreference("ActPreferenceSyncMap67", Checked);
    FConfig->Preferences()->StoreSyncMap67Ranges(Checked);
    PublishMessage(QStringLiteral("SYNC_RANGES_67"));
}

// Installs nothing without a configuration. The prefs and settings pointers are captured raw into
// every handler. Handlers whose action toggles its own mark read it with checked; the others flip
// it with toggle; radio actions always set their own mark.
void TOrvexControllerVcl::InstallPreferenceHandlers() {
    if (!FConfig) {
        return;
    }
    // An auto-check action has toggled its mark before its handler runs.
    const auto checked = [this](const char* Name) {
        TAction* action = Action(Name);
        return action && action->isChecked();
    };
    // The others toggle it here.
    const auto toggle = [this](const char* Name) {
        TAction* action = Action(Name);
        if (!action) {
            return false;
        }
        const bool value = !action->isChecked();
        action->SetChecked(value);
        return value;
    };
    TConfigSectionPreferences* prefs = FConfig->Preferences();
    TConfigSectionSettings* settings = FConfig->Settings();

    InstallActionHandler("ActShowExtraHints", [this, settings, checked](QObject*) {
        settings->StoreShowExtraHints(checked("ActShowExtraHints"));
        // The hints are rebuilt by a change to the current language.
        if (ExtraHints) {
            ExtraHints->LogicUpdateExtraHints(this);
        }
    });
    InstallActionHandler("ActSwitchToDiagnErrorsAfterConnect", [settings, checked](QObject*) {
        settings->StoreSwitchToDiagnosticCodesAfterConnect(checked("ActSwitchToDiagnErrorsAfterConnect"));
    });
    InstallActionHandler("ActPreferencePointAutoJump", [this, prefs, checked](QObject*) {
        prefs->StorePermitPointAutoJump(checked("ActPreferencePointAutoJump"));
        PublishMessage(QStringLiteral("UPDATE_MODEL"));
    });
    // Turning auto-save on while the Tarvo module reports a non-zero manual-change variable first
    // runs ActModelWrite, or beeps if that cannot run. The variable is then reset to 0 whichever
    // way the option went.
    InstallActionHandler("ActPreferenceModelAutoSave", [this, prefs, checked](QObject*) {
        const bool value = checked("ActPreferenceModelAutoSave");
        prefs->StorePermitModelAutoSave(value);
        if (FLogic) {
            FLogic->MarkModelVariablesAutoSave(value);
        }
        // The Tarvo module is looked up by name; a missing manager or a module of another type
        // leaves it null, and the write step is skipped.
        auto* tarvo = FManager
                          ? dynamic_cast<TModuleTarvo*>(FManager->GetModuleByName(QStringLiteral("Tarvo")))
                          : nullptr;
        TVariable* edited = tarvo ? tarvo->UIState()->FLocalModelManualChange : nullptr;
        if (value && edited && edited->IntValue() != 0) {
            TCommonUi::ExecuteActionOrBeep(Action("ActModelWrite"), this);
        }
        PublishMessage(QStringLiteral("UPDATE_MODEL"));
        if (edited) {
            edited->SetIntValue(0);
        }
    });
    // Besides storing the option, the gas map is invalidated so it is rebuilt under the new rule.
    InstallActionHandler("ActPreferenceClearInvalidGasMap", [this, prefs, checked](QObject*) {
        prefs->StoreClearInvalidGasMap(checked("ActPreferenceClearInvalidGasMap"));
        if (FLogic) {
            FLogic->InvalidateGasMap();
        }
    });
    InstallActionHandler("ActPreferenceModelMultiplier", [this, checked](QObject*) {
        ModelMultiplierCheckAndNotify(checked("ActPreferenceModelMultiplier"));
    });
    InstallActionHandler("ActPreferenceInvertedCorrsMap", [this, checked](QObject*) {
        InvertedCorrsMapCheckAndNotify(checked("ActPreferenceInvertedCorrsMap"));
    });
    InstallActionHandler("ActPreferenceSmoothingCorrsMap", [this, checked](QObject*) {
        SmoothingCorrsMapCheckAndNotify(checked("ActPreferenceSmoothingCorrsMap"));
    });
    InstallActionHandler("ActPreferenceInput1OnCorrsMap", [this, checked](QObject*) {
        Input1OnCorrsMapCheckAndNotify(checked("ActPreferenceInput1OnCorrsMap"));
    });
    InstallActionHandler("ActPreferenceOutput1OnCorrsMap", [this, checked](QObject*) {
        Output1OnCorrsMapCheckAndNotify(checked("ActPreferenceOutput1OnCorrsMap"));
    });
    InstallActionHandler("ActPreferenceSyncMap67", [this, checked](QObject*) {
        SyncMap67CheckAndNotify(checked("ActPreferenceSyncMap67"));
    });
    InstallActionHandler("ActPreferenceShowCustomFilesOnTop", [prefs, checked](QObject*) {
        prefs->StoreCustomUpdFilesOnTop(checked("ActPreferenceShowCustomFilesOnTop"));
        // Views are refreshed only while the PageUpdate view is active.
        if (ViewSwitcher && ViewSwitcher->HasActiveView(QStringLiteral("PageUpdate"))) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    });
    // The two layout handlers each mark their own action, store the layout and refresh every
    // active view.
    InstallActionHandler("ActTwoStReadingsPanelRight", [this, prefs](QObject*) {
        ShowPreference("ActTwoStReadingsPanelRight", true);
        prefs->StoreReadingsPanelLayout(READPNL_LAYOUT_RIGHT);
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    });
    InstallActionHandler("ActTwoStReadingsPanelLeft", [this, prefs](QObject*) {
        ShowPreference("ActTwoStReadingsPanelLeft", true);
        prefs->StoreReadingsPanelLayout(READPNL_LAYOUT_LEFT);
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    });
    // Installs one handler per name, capturing the index n, the message and the store function by
    // value. The names point into the static arrays above, so they outlive the handlers. For
    // example, ActPreferenceMapLegendBasic gives n = 2, which is stored as TMapLegend 2, and then
    // MAP_LEGEND_CHANGED is published.
    const auto radio = [this](const char* const* Group, int Count, const QString& Message,
                              const std::function<void(int)>& Store) {
        for (int n = 0; n < Count; ++n) {
            const char* name = Group[n];
            InstallActionHandler(name, [this, name, n, Message, Store](QObject*) {
                ShowPreference(name, true);
                Store(n);
                PublishMessage(Message);
            });
        }
    };
    radio(KRawTbDIGroup, 3, KReadingPanelChanged,
          [prefs](int V) { prefs->StoreReadPanelExtendedDI(static_cast<TReadingsPanelRawTbDI>(V)); });
    radio(KTemperaturesGroup, 2, KReadingPanelChanged, [prefs](int V) {
        prefs->StoreReadingsPanelTemperatures(static_cast<TReadingsPanelTemperatures>(V));
    });
    radio(KTrimsGroup, 2, KReadingPanelChanged,
          [prefs](int V) { prefs->StoreReadingsPanelTrims(static_cast<TReadingsPanelTrims>(V)); });
    radio(KLambdaGroup, 4, KReadingPanelChanged,
          [prefs](int V) { prefs->StoreReadingsPanelLambda(static_cast<TReadingsPanelLambda>(V)); });
    radio(KEmulGroup, 5, KReadingPanelChanged,
          [prefs](int V) { prefs->StoreReadingsPanelEmul(static_cast<TReadingsPanelEmul>(V)); });
    radio(KLegendGroup, 4, QStringLiteral("MAP_LEGEND_CHANGED"),
          [prefs](int V) { prefs->StoreMapLegend(static_cast<TMapLegend>(V)); });
    InstallActionHandler("ActPreferenceReadingsPanelShowLoad", [this, prefs, toggle](QObject*) {
        prefs->StoreReadPanelShowLoad(toggle("ActPreferenceReadingsPanelShowLoad"));
        PublishMessage(KReadingPanelChanged);
    });
    InstallActionHandler("ActTwoStPreventScreenLock", [this, prefs, toggle](QObject*) {
        const bool value = toggle("ActTwoStPreventScreenLock");
        prefs->StorePreventScreenLock(value);
        // OFF-LINE the setting is only stored; the connection applies it.
        if (FManager && FManager->GetTimerThreadEnabled() && PlatformUtil) {
            if (value) {
                PlatformUtil->PreventScreenLocking();
            } else {
                PlatformUtil->AllowScreenLocking();
            }
        }
    });
    InstallActionHandler("ActTwoStUseDifferDirForProds", [this, prefs, toggle](QObject*) {
        prefs->StoreUseDifferDirForProds(toggle("ActTwoStUseDifferDirForProds"));
        // Run after the new value is stored, so the data directory is checked against it.
        CheckAndChangeDataDir();
    });
    // An action name paired with the preferences member that stores its toggled value.
    struct TPlain {
        const char* Name;
        void (TConfigSectionPreferences::*Store)(bool);
    };
    const TPlain plain[] = {
        {"ActTwoStRememberWindowLocation", &TConfigSectionPreferences::StoreRememberWindowLocation},
        {"ActTwoStAskBeforeClosing", &TConfigSectionPreferences::StoreConfirmApplicationClose},
        {"ActTwoStAskIfSaveSettings", &TConfigSectionPreferences::StoreAskIfSaveSettings},
        {"ActTwoStAskIfSaveRecorder", &TConfigSectionPreferences::StoreAskIfSaveRecorder},
        {"ActTwoStGasEcuAutoConnect", &TConfigSectionPreferences::StoreGasEcuAutoConnect},
        {"ActPreferenceRpmMapBeep", &TConfigSectionPreferences::StoreRpmMapBeep},
    };
    // The name and member pointer are copied out of the row so each lambda holds its own values
    // rather than a reference to the local array.
    for (const TPlain& row : plain) {
        const char* name = row.Name;
        const auto store = row.Store;
        InstallActionHandler(name, [prefs, toggle, name, store](QObject*) { (prefs->*store)(toggle(name)); });
    }
    InstallActionHandler("ActOpenSettingsFileLocation", [this](QObject*) {
        if (Common) {
            // FConfig was checked when the handlers were installed, so it is used here without a
            // check; only the global Common is tested.
            Common->ShellOpenDir(FConfig->DefaultDataDir());
        }
    });
}
