// labels: ui
// The action catalogue: its counts by kind and by category, unique names, the links of the
// two-state and synchronised actions, handlers that resolve (given ones run, missing ones leave
// the action present and disabled, a handler of no action is refused), short-cuts from the list,
// the set-up at creation, and the pictures that follow an action's state and its link.

#include "App.ActionCatalogue.h"
#include "ImageList.h"
#include "Lib.Images.h"
#include "Lib.Types.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMap>

namespace {

// Builds the one application on the first call and returns it on every later call, so each test's
// actions and icons are made while a Qt application exists. argc and argv are static because
// QApplication keeps referring to them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "AppActionCatalogueTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the icon engines' clean-up outlives a static application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Each test gets a fresh parent object, list, to build its actions into. Action finds an action
// anywhere below list by its object name and returns null when none has that name.
struct Catalogue : ::testing::Test {
    TAction* Action(const char* Name) const { return list.findChild<TAction*>(QLatin1String(Name)); }
    // appReady is declared before list, and members are initialised in declaration order, so the
    // comma expression calls App() before list or any action exists. The stored true is unused.
    bool appReady = (App(), true);
    QObject list;
};

// Counts straight from the ActionCatalogue definitions, without building a single action.
TEST_F(Catalogue, CountsByKindAndCategory) {
    // Each comparison adds 1 only for its own kind, since bool converts to 0 or 1. A kind outside
    // these three is counted by none of them.
    int plain = 0, twoState = 0, synchronised = 0;
    QMap<QString, int> byCategory;
    QStringList order;
    for (const TActionDef& def : ActionCatalogue) {
        plain += def.Kind == akPlain;
        twoState += def.Kind == akTwoState;
        synchronised += def.Kind == akSynchronised;
        const QString category = QString::fromUtf8(def.Category);
        // order takes each category the first time it appears, so it keeps the catalogue's
        // first-appearance order. The expected list below must follow that order, not the
        // alphabet.
        if (!byCategory.contains(category)) {
            order << category;
        }
        ++byCategory[category];
    }
    // 409 + 42 + 13 = 464, the number of actions the build test below expects.
    EXPECT_EQ(plain, 409);
    EXPECT_EQ(twoState, 42);
    EXPECT_EQ(synchronised, 13);
    // 39 categories whose counts add up to 464, the same total as the three kinds.
    const std::vector<std::pair<const char*, int>> expected = {{".Start", 7},
                                                               {".Others", 5},
                                                               {".Connection", 9},
                                                               {".Update", 7},
                                                               {".Documentation", 14},
                                                               {".Language", 17},
                                                               {".Calibration", 39},
                                                               {".Configuration", 16},
                                                               {".Diagnostics", 24},
                                                               {".Dialogs", 7},
                                                               {".Recorder", 19},
                                                               {".QuickStart", 5},
                                                               {".ApplicationMenu", 13},
                                                               {".EMUL", 4},
                                                               {".OBD", 25},
                                                               {".RecorderMarkings", 8},
                                                               {".ModelActions", 4},
                                                               {".Corrections", 15},
                                                               {".RecorderOptions", 15},
                                                               {".Direct", 11},
                                                               {".FastSwitch", 4},
                                                               {".View", 19},
                                                               {".LinearCorrs", 9},
                                                               {".AutoSetup", 6},
                                                               {".Preferences", 19},
                                                               {".Oscilloscope", 4},
                                                               {".Debug clear", 13},
                                                               {".Debug", 7},
                                                               {".Debug menu", 21},
                                                               {".Debug OBD", 6},
                                                               {".Debug pages", 2},
                                                               {".Debug thread options", 19},
                                                               {".DebugOpt", 4},
                                                               {".CorrsMapEdit", 11},
                                                               {".CorrsMapShortC", 12},
                                                               {".WebUpdate", 8},
                                                               {".ReadingsPanel", 24},
                                                               {".RecorderSearch", 8},
                                                               {".WorkshopInfo", 4}};
    // Stops the test when the count of distinct categories differs, before the loop indexes order
    // by position.
    ASSERT_EQ(order.size(), ActionCategoryCount);
    for (int i = 0; i < ActionCategoryCount; ++i) {
        EXPECT_EQ(order[i], QLatin1String(expected[std::size_t(i)].first));
        // Streaming the category name makes a failing count report which category it belongs to.
        EXPECT_EQ(byCategory[order[i]], expected[std::size_t(i)].second) << order[i].toStdString();
    }
}

TEST_F(Catalogue, BuildsEveryActionWithItsLinksStatesAndShortCuts) {
    // An empty handler map builds every action without a handler of its own. The list comes back
    // in catalogue order, which is why front() is the first definition.
    const QList<TAction*> actions = BuildActionCatalogue(&list, {});
    ASSERT_EQ(actions.size(), 464);
    EXPECT_EQ(actions.front()->objectName(), QStringLiteral("ActLoadSettings"));
    // The short-cut text from the list is compared as a parsed QKeySequence, not as a string.
    EXPECT_EQ(Action("ActLoadSettings")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(Action("ActStatus")->shortcut(), QKeySequence(QStringLiteral("F1")));
    EXPECT_EQ(Action("ActStatus")->GroupIndex(), 1);
    EXPECT_EQ(Action("ActStatus")->Hint(), QStringLiteral("Device status"));
    EXPECT_EQ(Action("ActUpdateFirmware")->Hint(), QStringLiteral("Update"));  // the caption
    // A stored hint with two parts comes back whole, with the bar between them.
    EXPECT_EQ(Action("ActFileExit")->Hint(), QStringLiteral("Exit program|Quits the application"));
    EXPECT_TRUE(Action("ActLanguageEnglish")->isChecked());
    EXPECT_FALSE(Action("ActDeviceFastCommunication")->isVisible());

    // qobject_cast gives null for an action of another class, so each ASSERT checks the kind
    // before LinkedAction is called on it.
    auto* offline = qobject_cast<TTwoStateAction*>(Action("ActTwoStGasEcuOffline"));
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->LinkedAction(), Action("ActGasEcuOffline"));
    auto* fastWorkshop = qobject_cast<TSynchronisedAction*>(Action("ActSynchFastWorkshop"));
    ASSERT_NE(fastWorkshop, nullptr);
    EXPECT_EQ(fastWorkshop->LinkedAction(), Action("ActWorkshop"));
    // This synchronised action copies only the checked state from its link; its caption and image
    // index stay its own.
    EXPECT_FALSE(fastWorkshop->SynchroniseCaption());
    EXPECT_FALSE(fastWorkshop->SynchroniseImageIndex());
    EXPECT_TRUE(fastWorkshop->SynchroniseChecked());
    EXPECT_EQ(fastWorkshop->Hint(), QStringLiteral("Workshop information (F5)"));

    auto* record = qobject_cast<TTwoStateAction*>(Action("ActTwoStRecordStartStop"));
    ASSERT_NE(record, nullptr);
    // While unchecked the two-state action shows its first caption. SetChecked switches both the
    // caption and the hint to the checked pair.
    EXPECT_EQ(record->Caption(), QStringLiteral("Start"));
    record->SetChecked(true);
    EXPECT_EQ(record->Caption(), QStringLiteral("Stop"));
    EXPECT_EQ(record->Hint(), QStringLiteral("Stop recording data"));

    // Checking one language of the first seven unchecks the others.
    Action("ActLanguagePolish")->SetChecked(true);
    EXPECT_FALSE(Action("ActLanguageEnglish")->isChecked());
}

TEST_F(Catalogue, HandlersResolveOrLeaveTheActionDisabled) {
    int loads = 0;
    int dummies = 0;
    // Handlers are looked up by the action name with "Execute" appended. ActDummyExecute names the
    // one handler the menu heads share.
    BuildActionCatalogue(&list, {{QStringLiteral("ActLoadSettingsExecute"), [&](QObject*) { ++loads; }},
                                 {QString::fromLatin1(ActDummyExecute), [&](QObject*) { ++dummies; }}});
    EXPECT_TRUE(Action("ActLoadSettings")->isEnabled());
    // trigger() runs the handler at once, so the count is already 1 on the next line.
    Action("ActLoadSettings")->trigger();
    EXPECT_EQ(loads, 1);
    // Not built yet: present and disabled.
    EXPECT_FALSE(Action("ActSaveSettings")->isEnabled());
    // An action still waiting for its handler is marked with a true "PendingHandler" property.
    EXPECT_TRUE(Action("ActSaveSettings")->property("PendingHandler").toBool());
    // A menu head shares the empty handler and stays enabled.
    EXPECT_TRUE(Action("ActMenuOptions")->isEnabled());
    Action("ActMenuOptions")->trigger();
    EXPECT_EQ(dummies, 1);
    // A linked action runs its link's handler; without one it follows the link's disabled state.
    EXPECT_FALSE(Action("ActTwoStGasEcuOffline")->isEnabled());

    // A separate parent keeps list untouched by the refused build. A handler name that matches no
    // action raises EProgrammingError rather than being ignored.
    QObject other;
    EXPECT_THROW(BuildActionCatalogue(&other, {{QStringLiteral("ActNoSuchExecute"), [](QObject*) {}}}),
                 EProgrammingError);
}

TEST_F(Catalogue, TheSetUpAtCreationHidesTheDebugAndServiceActions) {
    BuildActionCatalogue(&list, {});
    // All five flags are false here. The second call below sets only the second flag, the one the
    // comment below calls the general flag.
    InitActions(&list, false, false, false, false, false);
    for (const char* name :
         {"ActDebugTarvo", "ActDebugObd", "ActDebugGetCyclicReadingsTarvo", "ActDebugGetCyclicTimeModelDI",
          "ActSwitchRelaysToGas", "ActConfigExtended", "ActConfigInjectors", "ActDlgRecorder",
          "ActRecorderMap", "ActViewModeDiesel", "ActTwoStWebUpdAutoCheckForUpdates"}) {
        // Streaming the name makes a failing check report which action failed.
        EXPECT_FALSE(Action(name)->isVisible()) << name;
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
    // InitActions also sets captions and short-cuts, not only visibility.
    EXPECT_EQ(Action("ActRecorderBigStep")->Caption(), QStringLiteral("x16"));
    // ShortCut() is compared as the raw integers it returns, not as key sequences.
    EXPECT_EQ(Action("ActHiddenSwitchFuel")->ShortCut(), 16576);
    EXPECT_EQ(Action("ActHiddenSwitchFuelWait")->ShortCut(), 192);
    // With the general flag the service actions show (still disabled until their handler exists).
    InitActions(&list, false, true, false, false, false);
    EXPECT_TRUE(Action("ActConfigExtended")->isVisible());
    EXPECT_FALSE(Action("ActConfigExtended")->isEnabled());
}

// The record button shows start while not recording and stop while recording; the off-line twin
// shows its link's picture; a toggle of the menus a tick or a box; a language its flag.
TEST_F(Catalogue, PicturesFollowTheStateAndTheLink) {
    // same compares cache keys. It holds only when the action's icon is the very icon the large
    // list gives for that index, not merely one that looks alike.
    TImages images;
    BuildActionCatalogue(&list, {});
    // Pictures are set after the build, taken from the large list.
    SetActionImages(&list, images.ActionsLarge());
    const auto same = [&](const char* Name, int Index) {
        return Action(Name)->icon().cacheKey() == images.ActionsLarge()->Icon(Index).cacheKey();
    };
    TAction* record = Action("ActTwoStRecordStartStop");
    EXPECT_EQ(record->ImageIndex(), aiRecordStart);
    EXPECT_TRUE(same("ActTwoStRecordStartStop", aiRecordStart));
    // The icon changes together with ImageIndex on a state change, not only when SetActionImages
    // runs.
    record->SetChecked(true);
    EXPECT_EQ(record->ImageIndex(), aiRecordStop);
    EXPECT_TRUE(same("ActTwoStRecordStartStop", aiRecordStop));
    EXPECT_EQ(Action("ActTwoStGasEcuOffline")->ImageIndex(), aiOffline);
    EXPECT_FALSE(Action("ActTwoStGasEcuOffline")->icon().isNull());
    // A toggle of the menus shows a tick or an empty box, also when its link changes the state.
    EXPECT_EQ(Action("ActTwoStMenuShowExtraHints")->ImageIndex(), aiUncheckAll);
    // Only the link is checked here, yet the menu toggle's picture changes. The state therefore
    // flows from the link to the action linked to it.
    Action("ActShowExtraHints")->SetChecked(true);
    EXPECT_EQ(Action("ActTwoStMenuShowExtraHints")->ImageIndex(), aiCheckAll);
    EXPECT_TRUE(same("ActTwoStMenuShowExtraHints", aiCheckAll));
    // A non-null icon shows the large list gave a picture for this flag index.
    EXPECT_EQ(Action("ActLanguageUkrainian")->ImageIndex(), aiFlagFirst + 15);
    EXPECT_FALSE(Action("ActLanguageUkrainian")->icon().isNull());
}

}  // namespace
