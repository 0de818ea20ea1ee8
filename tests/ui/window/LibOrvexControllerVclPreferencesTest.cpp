// labels: ui
// The preference actions over the real action list: each action stores its preference (radio
// groups their ordinal) and publishes its message; the stored preferences shown on the actions
// at start, with the readings panel on the right by default and input and output 1 on the
// correction map always.

#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclPreferencesTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// These are the five messages the fixture subscribes to. Any of them delivered shows up in
// Published, in delivery order.
const char* const KMessages[] = {"READING_PANEL_OPTIONS_CHANGED", "MAP_LEGEND_CHANGED", "OUTPUT_1_CORRS_MAP",
                                 "MODEL_MULTIPLIER", "UPDATE_MODEL"};

struct VclPreferences : ::testing::Test {
    VclPreferences() {
        Config.SetPreventSaveIniFile(true);
        // Starts the queue's message timer before anything subscribes or publishes.
        Queue.TimerMessages->start();
        BuildActionCatalogue(&Actions, {});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    &Queue);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallPreferenceHandlers();
        for (const char* name : KMessages) {
            Queue.Subscribe(QLatin1String(name), false,
                            TMessageHandler(this, name, [this](const TMessageParams& P) {
                                Published << P.MessageName();
                            }));
        }
    }
    ~VclPreferences() override { Ctl.reset(); }
    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    // DispatchNow delivers the queued messages first. std::exchange then returns the collected
    // names and leaves Published empty, so the next call reports only newer messages.
    QStringList TakePublished() {
        Queue.DispatchNow();
        return std::exchange(Published, {});
    }

    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, false};
    TConfig Config;
    TMessageQueue Queue;
    QObject Actions;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    QStringList Published;
};

TEST_F(VclPreferences, TogglingStoresThePreference) {
    TConfigSectionPreferences* p = Config.Preferences();
    struct Row {
        const char* Action;
        std::function<bool()> Stored;
    };
    // Each row pairs a two-state action with the getter for the preference it stores.
    const Row rows[] = {
        {"ActTwoStRememberWindowLocation", [p] { return p->RememberWindowLocation(); }},
        {"ActTwoStAskBeforeClosing", [p] { return p->ConfirmApplicationClose(); }},
        {"ActTwoStAskIfSaveSettings", [p] { return p->AskIfSaveSettings(); }},
        {"ActTwoStAskIfSaveRecorder", [p] { return p->AskIfSaveRecorder(); }},
        {"ActTwoStGasEcuAutoConnect", [p] { return p->GasEcuAutoConnect(); }},
        {"ActPreferenceRpmMapBeep", [p] { return p->RpmMapBeep(); }},
        {"ActTwoStPreventScreenLock", [p] { return p->PreventScreenLock(); }},
        {"ActPreferenceReadingsPanelShowLoad", [p] { return p->ReadPanelShowLoad(); }},
        {"ActPreferenceModelMultiplier", [p] { return p->MultiplierOnModel(); }},
        {"ActPreferenceInvertedCorrsMap", [p] { return p->InvertedCorrsMap(); }},
        {"ActPreferencePointAutoJump", [p] { return p->PermitPointAutoJump(); }},
    };
    // Applies the stored preferences first, so each action's checked state starts equal to its
    // stored value.
    Ctl->ApplyPreferencesToActions(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Action);
        TAction* action = Action(row.Action);
        ASSERT_NE(action, nullptr);
        action->setEnabled(true);
        const bool before = row.Stored();
        EXPECT_EQ(action->isChecked(), before);
        // Each row executes twice. The first run flips both the stored value and the check mark,
        // and the second puts the value back, so each row leaves the configuration as it found it.
        action->Execute();
        EXPECT_EQ(row.Stored(), !before);
        EXPECT_EQ(action->isChecked(), !before);
        action->Execute();
        EXPECT_EQ(row.Stored(), before);
    }
}

TEST_F(VclPreferences, RadioGroupsStoreTheirOrdinalAndPublish) {
    TConfigSectionPreferences* p = Config.Preferences();
    // Executing one member of a radio group stores its enumeration value, checks that member and
    // publishes exactly one READING_PANEL_OPTIONS_CHANGED.
    Action("ActPreferenceReadingsPanelLam2AndUego")->setEnabled(true);
    Action("ActPreferenceReadingsPanelLam2AndUego")->Execute();
    EXPECT_EQ(p->ReadingsPanelLambda(), rplLam2AndUego);
    EXPECT_TRUE(Action("ActPreferenceReadingsPanelLam2AndUego")->isChecked());
    EXPECT_EQ(TakePublished(), QStringList{QStringLiteral("READING_PANEL_OPTIONS_CHANGED")});

    Action("ActPreferenceMapLegendFull")->setEnabled(true);
    Action("ActPreferenceMapLegendFull")->Execute();
    EXPECT_EQ(p->MapLegend(), mlFull);
    EXPECT_EQ(TakePublished(), QStringList{QStringLiteral("MAP_LEGEND_CHANGED")});

    // The left/right panel layout is stored as the READPNL_LAYOUT_LEFT value, with the action
    // checked.
    Action("ActTwoStReadingsPanelLeft")->setEnabled(true);
    Action("ActTwoStReadingsPanelLeft")->Execute();
    EXPECT_EQ(p->ReadingsPanelLayout(), READPNL_LAYOUT_LEFT);
    EXPECT_TRUE(Action("ActTwoStReadingsPanelLeft")->isChecked());
}

TEST_F(VclPreferences, StartShowsTheDefaultsWithThePanelRightAndInputOutputOneOn) {
    // A fresh configuration: the defaults.
    Ctl->ApplyPreferencesToActions(true);
    EXPECT_TRUE(Action("ActTwoStReadingsPanelRight")->isChecked());
    EXPECT_FALSE(Action("ActTwoStReadingsPanelLeft")->isChecked());
    EXPECT_TRUE(Action("ActPreferenceInput1OnCorrsMap")->isChecked());
    EXPECT_TRUE(Action("ActPreferenceOutput1OnCorrsMap")->isChecked());
    EXPECT_TRUE(Action("ActPreferenceReadingsPanelRawTbDICompact")->isChecked());
    EXPECT_TRUE(Action("ActPreferenceMapLegendCompact")->isChecked());
    EXPECT_TRUE(Action("ActPreferenceReadingsPanelLamFull")->isChecked());
    // Applying the preferences at start also publishes OUTPUT_1_CORRS_MAP, among possibly other
    // messages.
    EXPECT_TRUE(TakePublished().contains(QStringLiteral("OUTPUT_1_CORRS_MAP")));
}

// The program's main module: its unwritten model edit is written when the automatic save is
// switched on, and only then.
TEST(VclPreferencesModel, SwitchingAutomaticModelSaveOnWritesAnUnwrittenModelEdit) {
    // There is no fixture here, so the QApplication is created directly before any widget or
    // object.
    App();
    TConnectionRig rig{60, false, true};
    TConfig config;
    config.SetPreventSaveIniFile(true);
    TMessageQueue queue;
    QObject actions;
    BuildActionCatalogue(&actions, {});
    TOrvexControllerVcl ctl(rig.Manager.get(), &rig.Logic, nullptr, nullptr, &config, &queue);
    ctl.AttachActionList(&actions);
    ctl.InstallPreferenceHandlers();
    const auto action = [&](const char* Name) { return actions.findChild<TAction*>(QLatin1String(Name)); };
    int writes = 0;
    // The write action's handler is replaced by a counter, and the action is made visible and
    // enabled, so a write shows up in writes.
    action("ActModelWrite")->SetOnExecute([&](QObject*) { ++writes; });
    action("ActModelWrite")->setVisible(true);
    action("ActModelWrite")->setEnabled(true);
    // This variable is the module's pending manual-edit flag. setEdited changes it only while
    // holding a TSectionLock.
    TVariable* edited = rig.TarvoModule->UIState()->FLocalModelManualChange;
    const auto setEdited = [&](int Value) {
        TVariable::TSectionLock section;
        edited->SetIntValue(Value);
    };
    struct Row {
        const char* Case;
        bool Before;  // the preference before the click
        int Edited;
        int Writes;
    };
    // Only switching on with a pending edit writes once. Switching on without an edit, or
    // switching off with one, writes nothing.
    const Row rows[] = {
        {"switched on with an edit", false, 1, 1},
        {"switched on without an edit", false, 0, 0},
        {"switched off with an edit", true, 1, 0},
    };
    TAction* autoSave = action("ActPreferenceModelAutoSave");
    autoSave->setEnabled(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // Both the check mark and the stored preference are set to Before. The click then toggles
        // from a consistent state, whatever the previous row left.
        autoSave->SetChecked(row.Before);
        config.Preferences()->StorePermitModelAutoSave(row.Before);
        setEdited(row.Edited);
        writes = 0;
        autoSave->Execute();
        EXPECT_EQ(config.Preferences()->PermitModelAutoSave(), !row.Before);
        EXPECT_EQ(writes, row.Writes);
        EXPECT_EQ(edited->IntValue(), 0);  // the edit is no longer pending either way
    }
}

}  // namespace
