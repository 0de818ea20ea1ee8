// labels: core threads
// The logic over the device state and the UI state, with the real manager connected to the simulated
// controller: which user changes become pending controller writes, the standard settings, the
// decisions (authorisation, colouring, active cylinders, firmware versions), the reconfiguration
// after a connect, the recorder categories and the request flags.

#include "App.Preferences.h"
#include "ConnectionRig.h"

#include <gtest/gtest.h>

namespace {

// A rig connected to an MPI application, started as the main window starts it.
struct TStartedRig : TConnectionRig {
    // The simulated controller reports the given identity; with BootLoader set it reports its boot
    // loader running, and the manager then enters boot loader mode instead of application mode.
    explicit TStartedRig(bool BootLoader = false) {
        TSimIdentity identity;
        identity.BootLoaderRunning = BootLoader;
        Serve(identity);
        Connect();
        Logic.OnProgramStart();
    }
};

// Each row starts from a freshly started rig, applies one condition, changes one variable and
// checks whether the Tarvo configuration command is queued and the pending settings write flag
// follows.
TEST(LogicUserChanges, BecomePendingWritesOnlyWhenAllowed) {
    struct Row {
        const char* Case;
        std::function<void(TStartedRig&)> Condition;
        std::function<TVariable*(TStartedRig&)> Changed;
        bool Queued;
    } rows[] = {
        {"authorised parameter", [](TStartedRig&) {},
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam; }, true},
        {"controller locked", [](TStartedRig& r) { r.Tarvo->UIState->FRealDeviceIsLocked->SetIntValue(1); },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam; }, false},
        {"OFF-LINE", [](TStartedRig& r) { r.Manager->OnOfflineModeChange(true); },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam; }, false},
        {"settings file loading", [](TStartedRig& r) { r.Logic.SetSendUIStateChange(false); },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam; }, false},
        {"not persistable", [](TStartedRig&) {}, [](TStartedRig& r) { return r.Tarvo->UIState->FRealValue; },
         false},
        {"device information section", [](TStartedRig&) {},
         [](TStartedRig& r) { return r.Device->UIState()->FTesterKitType; }, false},
        {"model point, model autosave not permitted",
         [](TStartedRig& r) {
             // Makes FConfigParam2 a model point variable, so whether its change is written
             // depends only on the model autosave permission set next.
             r.Logic.FOnGetModelPointVariables = [&r] { return TVariables{r.Tarvo->UIState->FConfigParam2}; };
             r.Logic.MarkModelVariablesAutoSave(false);
         },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam2; }, false},
        {"model point, model autosave permitted",
         [](TStartedRig& r) {
             r.Logic.FOnGetModelPointVariables = [&r] { return TVariables{r.Tarvo->UIState->FConfigParam2}; };
             r.Logic.MarkModelVariablesAutoSave(true);
         },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam2; }, true},
        {"command switched off", [](TStartedRig& r) { r.Tarvo->Config->SetEnabled(false); },
         [](TStartedRig& r) { return r.Tarvo->UIState->FConfigParam; }, false},
    };
    // A new rig per row keeps one row's locked controller, OFF-LINE mode or disabled command from
    // leaking into the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        TStartedRig rig;
        ASSERT_TRUE(rig.Manager->IsApplicationConnected());
        row.Condition(rig);
        TVariable* changed = row.Changed(rig);
        // Adding one guarantees the value really changes, whatever its starting value.
        changed->SetIntValue(changed->IntValue() + 1);
        // The variable is dirty in every row, including those where nothing is queued, so
        // dirtiness alone does not decide the write.
        EXPECT_TRUE(changed->Dirty());
        const std::vector<TReadWriteCommand*> expected =
            row.Queued ? std::vector<TReadWriteCommand*>{rig.Tarvo->Config}
                       : std::vector<TReadWriteCommand*>{};
        EXPECT_EQ(rig.QueuedCommands(), expected);
        EXPECT_EQ(rig.Manager->GetPendingSettingsWrite(), row.Queued);
    }

    // In the boot loader nothing is written either.
    TStartedRig boot(true);
    // With the boot loader running, a change to the same authorised parameter that is queued in
    // application mode queues nothing.
    ASSERT_TRUE(boot.Manager->IsBootloaderModeActive());
    boot.Tarvo->UIState->FConfigParam->SetIntValue(77);
    EXPECT_TRUE(boot.Tarvo->UIState->FConfigParam->Dirty());
    EXPECT_TRUE(boot.QueuedCommands().empty());
}

TEST(LogicUserChanges, RepeatedChangesQueueOneWriteAndOffLineChangesReachTheDeviceState) {
    TStartedRig rig;
    TRigUIState* ui = rig.Tarvo->UIState;
    QList<TVariable*> marked;
    rig.Logic.FOnMarkBindingsForUpdate = [&](TVariable* V) { marked << V; };
    // Bindings are ignored from creation until the first operation that ignores them ends.
    ui->FConfigParam->SetIntValue(7);
    // Before TranslateVariables ends the ignoring, a change marks no binding.
    EXPECT_TRUE(marked.isEmpty());
    rig.Logic.TranslateVariables();
    ui->FConfigParam->SetIntValue(1);
    ui->FConfigParam->SetIntValue(2);
    ui->FConfigParam2->SetIntValue(3);
    // Three changes to two variables of one command still queue that command only once.
    EXPECT_EQ(rig.QueuedCommands(), std::vector<TReadWriteCommand*>{rig.Tarvo->Config});
    // Marking is per change, duplicates included: FConfigParam appears twice.
    EXPECT_EQ(marked, (QList<TVariable*>{ui->FConfigParam, ui->FConfigParam, ui->FConfigParam2}));
    EXPECT_EQ(rig.Tarvo->DevState->FConfigParam->IntValue(), 10);  // the write copies it later

    rig.Manager->OnOfflineModeChange(true);
    ui->FConfigParam->SetIntValue(33);
    // In OFF-LINE mode there is no controller write to copy the value later, so the change goes
    // straight into the device state.
    EXPECT_EQ(rig.Tarvo->DevState->FConfigParam->IntValue(), 33);
    // The OFF-LINE change still marks its binding, the fourth entry.
    EXPECT_EQ(marked.size(), 4);
}

TEST(LogicStandardSettings, ResetSectionsAndCallEveryModule) {
    TStartedRig rig;
    QStringList reset;
    std::vector<TCustomProductVersion> customized;
    rig.Logic.FOnAllResetDefaultValues = [&](const QString& Section) { reset << Section; };
    rig.Logic.FOnCustomizeParams = [&](TCustomProductVersion V) { customized.push_back(V); };
    TRigUIState* ui = rig.Tarvo->UIState;
    ui->FConfigParam->SetIntValue(99);
    rig.Device->UIState()->FAppMainModuleVersion->SetIntValue(3);
    for (TRigModule* m : {rig.Tarvo, rig.OBD, rig.Emul, rig.Boot}) {
        // Clears what the start-up recorded, so the checks below see only the calls made here.
        m->StandardSettings.clear();
    }
    (void)rig.Logic.GetAndClearUpdateUIRequired();

    // Only the Debug section is reset, so FConfigParam keeps 99; every module receives the same
    // section set, and only the UI update flag is raised.
    rig.Logic.SetStandardSettings({snDebug}, false);
    EXPECT_EQ(reset, QStringList{"Debug"});
    EXPECT_EQ(ui->FConfigParam->IntValue(), 99);
    EXPECT_EQ(rig.Tarvo->StandardSettings, std::vector<TSectionNames>{{snDebug}});
    EXPECT_EQ(rig.Boot->StandardSettings, std::vector<TSectionNames>{{snDebug}});
    EXPECT_FALSE(rig.Logic.GetAndClearRefreshStandardSettingsRequired());
    EXPECT_TRUE(rig.Logic.GetAndClearUpdateUIRequired());

    reset.clear();
    // An empty set with true resets every section, restores FConfigParam to 10 and the module
    // version to 7, calls the customisation hook twice and raises the refresh flag, which the next
    // read clears.
    rig.Logic.SetStandardSettings({}, true);
    EXPECT_EQ(reset.size(), TSectionNames::Size);
    // The section named DevInfo sits at the index snDevInfo in the reset list.
    EXPECT_EQ(reset[snDevInfo], "DevInfo");
    EXPECT_EQ(ui->FConfigParam->IntValue(), 10);
    EXPECT_EQ(rig.Device->UIState()->FAppMainModuleVersion->IntValue(), 7);
    EXPECT_EQ(rig.Tarvo->StandardSettings.back(), TSectionNames{});
    EXPECT_EQ(customized, (std::vector<TCustomProductVersion>{CPV_QUARN_ORVEX, CPV_QUARN_ORVEX}));
    EXPECT_TRUE(rig.Logic.GetAndClearRefreshStandardSettingsRequired());
    EXPECT_FALSE(rig.Logic.GetAndClearRefreshStandardSettingsRequired());

    // Clearing the data state puts the standard values into the device state as well.
    ui->FConfigParam->SetIntValue(50);
    rig.Tarvo->DevState->FConfigParam->SetIntValue(60);
    // The device state gets the standard value 10 back, overwriting the 60 written just before.
    rig.Logic.ClearDataState();
    EXPECT_EQ(rig.Tarvo->DevState->FConfigParam->IntValue(), 10);
    // Bindings are not ignored once ClearDataState has returned.
    EXPECT_FALSE(rig.Logic.IgnoreBindings());
}

TEST(LogicDecisions, AuthorisationColouringAndCylinders) {
    TStartedRig rig;
    TRigUIState* ui = rig.Tarvo->UIState;
    // A locked controller refuses both kinds of action; the OFF-LINE kind is allowed again only
    // once OFF-LINE mode is on.
    EXPECT_TRUE(rig.Logic.AuthorizedAction());
    ui->FRealDeviceIsLocked->SetIntValue(1);
    EXPECT_FALSE(rig.Logic.AuthorizedAction());
    EXPECT_FALSE(rig.Logic.AuthorizedOfflineAction());
    rig.Manager->OnOfflineModeChange(true);
    EXPECT_TRUE(rig.Logic.AuthorizedOfflineAction());
    rig.Manager->OnOfflineModeChange(false);
    // Back online, the rig connects again so the later checks run against a connected application.
    rig.Connect();

    // Readings are coloured from system state 1 on, not during the gas-injector efficiency test,
    // not during a firmware update.
    bool updating = false;
    rig.Logic.FOnFirmwareUpdateInProgress = [&] { return updating; };
    // System state 0 is below the first state that allows colouring.
    EXPECT_FALSE(rig.Logic.CheckCanColorValue());
    ui->FRealSystemState->SetIntValue(1);
    EXPECT_TRUE(rig.Logic.CheckCanColorValue());
    ui->FRealWorkType->SetIntValue(3);
    EXPECT_FALSE(rig.Logic.CheckCanColorValue());
    ui->FRealWorkType->SetIntValue(0);
    updating = true;
    // A firmware update in progress, reported by the hook, blocks colouring even in state 1 with
    // work type 0.
    EXPECT_FALSE(rig.Logic.CheckCanColorValue());

    // The main module counts cylinders up to the configured number; the DI board on PCB 0 has its
    // own table (three cylinders use channels 1 to 4).
    ui->FConfigCylindersCount->SetIntValue(3);
    // With three cylinders configured, cylinder 3 is active and 4 is not on the main module.
    EXPECT_TRUE(rig.Logic.IsActiveCylinder(3));
    EXPECT_FALSE(rig.Logic.IsActiveCylinder(4));
    rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
    rig.Device->UIState()->FHardwarePCB->SetIntValue(0);
    // On the DI application type with PCB 0, cylinder 4 is active for three cylinders, while PCB 1
    // falls back to the count rule.
    EXPECT_TRUE(rig.Logic.IsActiveCylinder(4));
    rig.Device->UIState()->FHardwarePCB->SetIntValue(1);
    EXPECT_FALSE(rig.Logic.IsActiveCylinder(4));
}

TEST(LogicPreferences, ModelAutoSaveAndInvalidGasMap) {
    TStartedRig rig;
    TConfig config;
    config.SetPreventSaveIniFile(true);
    TVariable* point = rig.Tarvo->UIState->FConfigParam2;
    rig.Logic.FOnGetModelPointVariables = [point] { return TVariables{point}; };
    // Reading the configuration marks the model point and the application type as not autosaved,
    // while an ordinary parameter stays autosaved.
    rig.Logic.MarkVariablesAutoSaveFromConfig();
    EXPECT_TRUE(point->PreventAutoSave());
    EXPECT_TRUE(rig.Device->UIState()->FAppType->PreventAutoSave());
    EXPECT_FALSE(rig.Tarvo->UIState->FConfigParam->PreventAutoSave());
    // Permitting model autosave clears the mark on the model point and is stored in the
    // preferences as well.
    rig.Logic.MarkModelVariablesAutoSave(true);
    EXPECT_FALSE(point->PreventAutoSave());
    EXPECT_TRUE(config.Preferences()->PermitModelAutoSave());

    // The gas map is marked invalid only with the preference on and writes pending.
    TBoolByteVariable* invalid = rig.Tarvo->UIState->FLocalInvalidGasMap;
    rig.Tarvo->UIState->FConfigParam->SetIntValue(1);
    // The change queues a write first, so the gas map check below runs with writes pending.
    ASSERT_TRUE(rig.Manager->GetPendingSettingsWrite());
    rig.Logic.InvalidateGasMap();
    // With the clear-invalid-gas-map preference off, pending writes do not mark the map invalid;
    // after storing the preference, the same call does.
    EXPECT_FALSE(invalid->Enabled());
    config.Preferences()->StoreClearInvalidGasMap(true);
    rig.Logic.InvalidateGasMap();
    EXPECT_TRUE(invalid->Enabled());
}

TEST(LogicDecisions, FirmwareVersionsOfModuleVersions) {
    TStartedRig rig;
    // A module version with no entry for the type gives "Unknown", as does any version for the
    // production type.
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(7, AT_MPI_M48_std), "Unknown");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(8, AT_MPI_M48_std), "5.2D r1");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(3, AT_MPI_M32_eco), "Unknown");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(1, AT_DI_M48_std), "5.1A r1");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(7, AT_MPI_M32M32_expert), "5.5D r1");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(6, AT_DIESEL_M48_std), "5.6C r1");
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(6, AT_PRODUCTION), "Unknown");
    // Under the connected type (MPI M48).
    EXPECT_EQ(rig.Logic.ModVerToFirmwareVer(2), "5.2A r2");
}

TEST(LogicDecisions, PredefinedSettingsInfo) {
    // The fields split at ';' lose their trailing spaces, and the fifth field is not shown; 0x8005
    // appears as [5], and 100 kW is followed by 136 HP.
    EXPECT_EQ(TOrvexLogic::FormatPredefinedSettingsInfo(0x8005, "Make ;Model ;2.0 TFSI ;Engine ;Extra", 100,
                                                        1998, 2015),
              "[5] Make Model 2015  [ 1998 ccm ]  [ 100 kW  (136 HP) ] [ 2.0 TFSI ]  [ Engine ] ");
}

// Target values 2 and 3 limit the map correction functions and 1 leaves them alone; the
// reconfiguration runs during Connect, with the hook set before it.
TEST(LogicReconfigureAfterConnect, OnlyMapsOneToFiveForS24AndM32) {
    for (auto [target, limited] : {std::pair{2, true}, std::pair{3, true}, std::pair{1, false}}) {
        SCOPED_TRACE(target);
        TConnectionRig rig;
        TVariableList maps;
        TVariables functions;
        for (int i = 1; i <= 12; ++i) {
            // Twelve map functions, all starting at 4, so any change made after the connect can be
            // seen.
            functions.push_back(
                TByteVariable::CreateParam(&maps, QString("TarvoMapCorrs%1:Function").arg(i), 4));
        }
        rig.Logic.FOnGetMapCorrsFunctionVariables = [&] { return functions; };
        TSimIdentity identity;
        identity.Record.AppTarget = static_cast<std::uint8_t>(target);
        rig.Serve(identity);
        rig.Connect();
        ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
        for (int i = 0; i < 12; ++i) {
            // When limited, maps 6 to 12 (indices 5 and up) are set to 1 and maps 1 to 5 keep 4;
            // when not limited, all twelve keep 4.
            EXPECT_EQ(functions[static_cast<std::size_t>(i)]->IntValue(), limited && i >= 5 ? 1 : 4) << i;
        }
    }
}

TEST(LogicModules, RecorderCategoriesBelongToOneModuleEach) {
    TStartedRig rig;
    rig.Tarvo->RecorderCategories = {"Readings", "Flags"};
    rig.Emul->RecorderCategories = {"Flags (EMUL)"};
    TVariableRecList list;
    QStringList all;
    // The combined list follows module order, with the DI module's categories between the main
    // module's and the emulation's.
    rig.Logic.AllAddRecorderVariables(&list, all);
    // The real DI module adds its own between the main module's and the emulation's.
    const QStringList di = rig.DI->RecCategoryList();
    ASSERT_TRUE(di.contains("Flags (DI)"));
    EXPECT_EQ(all, QStringList({"Readings", "Flags"}) + di + QStringList{"Flags (EMUL)"});
    EXPECT_EQ(rig.Tarvo->RecCategoryList(), (QStringList{"Readings", "Flags"}));
    EXPECT_EQ(rig.Emul->RecCategoryList(), QStringList{"Flags (EMUL)"});
    EXPECT_TRUE(rig.OBD->RecCategoryList().isEmpty());
    // Adding the categories leaves the list itself without a current category.
    EXPECT_EQ(list.Category(), "");

    // OBD now claims "Flags", which the main module already has, so the next collection must fail.
    rig.OBD->RecorderCategories = {"Flags"};
    try {
        rig.Logic.AllAddRecorderVariables(&list, all);
        ADD_FAILURE() << "nothing raised";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), "$$$$ Category Flags added in multiple modules");
    }
}

TEST(LogicState, WiringRefreshAndFlags) {
    TStartedRig rig;
    // The rig has already set the global UI state, so setting it again raises EProgrammingError.
    EXPECT_THROW(rig.Logic.SetGlobalUIState(&rig.UIState), EProgrammingError);

    // A forced refresh copies the whole device state and fires every binding afterwards.
    QStringList fired;
    rig.Logic.FOnForceBindingEvents = [&](const QString& Page) { fired << Page; };
    rig.Tarvo->DevState->FRealValue->SetIntValue(123);
    // The forced refresh copies 123 into the UI state, fires the binding events once with an empty
    // page name and leaves RefreshAllVariables off afterwards.
    rig.Logic.ForceRefreshUI();
    EXPECT_EQ(rig.Tarvo->UIState->FRealValue->IntValue(), 123);
    EXPECT_EQ(fired, QStringList{""});
    EXPECT_FALSE(rig.UIState.RefreshAllVariables());

    // A copy that refreshes bindings marks the section's.
    QStringList pages;
    rig.Logic.FOnMarkAllBindingsForUpdate = [&](const QString& Page) { pages << Page; };
    // Only a copy with vcopyRefreshBindings marks bindings, under the page named after its
    // section; the write-only copy of snTarvoConfig marks nothing.
    rig.Logic.CopyFromDevState(snTarvoReadingsStd, {vcopyReadOnly, vcopyRefreshBindings});
    rig.Logic.CopyFromDevState(snTarvoConfig, {vcopyWriteOnly});
    EXPECT_EQ(pages, QStringList{"TarvoReadingsStd"});

    for (auto [set, get] : std::vector<std::pair<std::function<void()>, std::function<bool()>>>{
             {[&] { rig.Logic.SetUpdateUIRequired(true); },
              [&] { return rig.Logic.GetAndClearUpdateUIRequired(); }},
             {[&] { rig.Logic.SetForceRefreshUIRequired(true); },
              [&] { return rig.Logic.GetAndClearForceRefreshUIRequired(); }},
             {[&] { rig.Logic.SetRefreshHardwareLockRequired(true); },
              [&] { return rig.Logic.GetAndClearRefreshHardwareLock(); }}}) {
        set();
        // Each flag reads true once after being set and false on the next read, because reading it
        // clears it.
        EXPECT_TRUE(get());
        EXPECT_FALSE(get());
    }
    rig.Logic.SetUIStateModified(true);
    // Unlike the request flags, the modified flag is read without being cleared.
    EXPECT_TRUE(rig.Logic.IsUIStateModified());
}

}  // namespace
