// labels: ui
// The languages over the real action list and the program's catalogues: the edition's set shows
// exactly its actions (an empty one is refused at start), one language action checked whatever
// its group, a change of language stores the code, shows the flag, translates the actions and
// composes the run-time captions in the new language; the current language chosen again still
// does all that, reloads the shown and hidden panels and checks the catalogues; a step that
// raises leaves timers, cursor and window updates as they were.

#include "App.ActionCatalogue.h"
#include "App.Custom.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.CommonWidgets.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Types.h"
#include "RActions.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace {

// Creates the QApplication on the first call and never deletes it, so every later call returns the
// same object. The argc and argv values are static because QApplication keeps referring to them
// for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclLanguagesTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// These are the sixteen language actions that Checked() walks. Checked() returns names in this
// order, so any expected list with more than one name must follow it.
const char* const KLanguageActions[] = {
    "ActLanguageEnglish",    "ActLanguagePolish",   "ActLanguageGerman",  "ActLanguageRussian",
    "ActLanguageLithuanian", "ActLanguageItalian",  "ActLanguageCzech",   "ActLanguageGreek",
    "ActLanguageHungarian",  "ActLanguageSpanish",  "ActLanguageThai",    "ActLanguageBulgarian",
    "ActLanguageFrench",     "ActLanguageRomanian", "ActLanguageTurkish", "ActLanguageUkrainian"};

// Records the sections loaded again from the INI file.
class TRecordingConfig : public TConfig {
public:
    // Each call appends the requested sections joined by commas before the normal load runs. A
    // reload of only the ShowHide section records "ShowHide", and a call with no sections records
    // an empty entry.
    void LoadIniFile(const QStringList& Sections = {}) override {
        Loaded << Sections.join(QLatin1Char(','));
        TConfig::LoadIniFile(Sections);
    }
    QStringList Loaded;
};

struct VclLanguages : ::testing::Test {
    // LocaleDir defaults to the program's catalogues, and the derived fixture passes the test
    // catalogues instead. English is switched on before the catalogue is built and translated, so
    // every action starts with its English text. The controller gets its action list and handlers
    // before EnableLanguageActions runs on them.
    explicit VclLanguages(const char* LocaleDir = ORVEX_LOCALE_DIR) {
        Config.SetPreventSaveIniFile(true);
        InstallCommonWidgets(Rig.Common);
        Rig.Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        Rig.Common.GnuGetText().SetLocaleDir(QString::fromUtf8(LocaleDir));
        Rig.Common.SwitchLanguage(QStringLiteral("en"));
        BuildActionCatalogue(&Actions, {});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    &Queue);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallLanguageHandlers();
        Ctl->RegisterMainForm(&Window);
        // Counts the view updates, so the tests can require exactly one update per language
        // change.
        Ctl->FOnActiveViewsUpdateView = [this] { ++ViewUpdates; };
        Rig.Common.Translate(&Actions);
        // Enables four languages for every test. The first test then narrows this to two.
        Ctl->EnableLanguageActions(TSupportedLanguages{lgcEN, lgcPL, lgcRU, lgcUA});
        // Russian gets picture 83 and the select button gets its own picture 12. After a change,
        // ActLanguageSelect must show 83 for Russian, or 12 again when the language has no action.
        Action("ActLanguageRussian")->SetImageIndex(83);
        Action("ActLanguageSelect")->SetImageIndex(12);
    }
    // Destroys the controller in the destructor body, before any member it was given a pointer to.
    ~VclLanguages() override { Ctl.reset(); }
    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    // Returns the names of the checked language actions. The list is empty when none is checked.
    QStringList Checked() {
        QStringList names;
        for (const char* name : KLanguageActions) {
            if (Action(name)->isChecked()) {
                names << QLatin1String(name);
            }
        }
        return names;
    }

    // Declared first, so the QApplication exists before the rig, the window and the action objects
    // are constructed.
    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, true};
    TRecordingConfig Config;
    TMessageQueue Queue;
    TCustom Custom;
    QObject Actions;
    QWidget Window;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    int ViewUpdates = 0;
};

TEST_F(VclLanguages, TheEditionsSetShowsExactlyItsLanguagesAndAnEmptySetIsRefused) {
    // With only EN and PL in the set, every other language action must be both hidden and
    // disabled. The two offered actions must be both visible and enabled.
    Ctl->EnableLanguageActions(TSupportedLanguages{lgcEN, lgcPL});
    for (const char* name : KLanguageActions) {
        SCOPED_TRACE(name);
        const bool offered = QLatin1String(name) == QLatin1String("ActLanguageEnglish") ||
                             QLatin1String(name) == QLatin1String("ActLanguagePolish");
        EXPECT_EQ(Action(name)->isVisible(), offered);
        EXPECT_EQ(Action(name)->isEnabled(), offered);
    }
    // The edition's set is emptied, so PrepareLanguages must raise EProgrammingError carrying this
    // text. Returning normally reaches FAIL.
    Custom.FSupportedLanguages = TSupportedLanguages{};
    try {
        Ctl->PrepareLanguages();
        FAIL() << "an empty set was accepted";
    } catch (const EProgrammingError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("Supported languages set is empty")),
                  -1);
    }
}

TEST_F(VclLanguages, ExactlyTheActionOfTheCodeIsCheckedWhateverItsGroup) {
    struct Row {
        const char* Code;
        QStringList Checked;
    };
    // The rows run in order, each starting from the state the previous row left. "cs" checks
    // nothing because only "cz" names the Czech action.
    const Row rows[] = {
        {"ua", {"ActLanguageUkrainian"}},  // outside group 99: the group's mark goes too
        {"pl", {"ActLanguagePolish"}},    {"cz", {"ActLanguageCzech"}},
        {"gr", {"ActLanguageGreek"}},     {"cs", {}},  // ISO's code is not the program's
        {"en", {"ActLanguageEnglish"}},
    };
    // Before any row runs, English is checked, because the fixture switched to "en".
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("ActLanguageEnglish")});  // as the list has it
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Code);
        Ctl->CheckLanguageActions(QLatin1String(row.Code));
        EXPECT_EQ(Checked(), row.Checked);
    }
}

TEST_F(VclLanguages, RussianIsStoredFlaggedAndShownInTheActions) {
    // The English caption is kept so the switch back at the end can demand the exact same text.
    const QString connectEn = Action("ActGasEcuConnect")->text();
    // Execute runs the action's handler as a click would. It stores "ru", checks Russian and
    // retranslates the captions.
    Action("ActLanguageRussian")->Execute();

    EXPECT_EQ(Config.Settings()->Language(), QStringLiteral("ru"));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("ActLanguageRussian")});
    EXPECT_EQ(Action("ActLanguageSelect")->ImageIndex(), 83);
    EXPECT_EQ(Action("ActLoadSettings")->text(), QStringLiteral("Загрузить настройки"));
    EXPECT_EQ(Action("ActGasEcuConnect")->text(), QStringLiteral("Подключить [Ctrl+R]"));
    EXPECT_EQ(Action("ActSchemasFeskOrvexFamily")->text(), QStringLiteral("Важная информация"));
    // The composed caption is a schema name followed by the translated suffix. It must be longer
    // than the suffix, so the name part is not empty. It must also differ between schemas.
    EXPECT_TRUE(Action("ActSchemasDirect")->text().endsWith(QStringLiteral(" - газовый контроллер")));
    EXPECT_GT(Action("ActSchemasDirect")->text().size(), QStringLiteral(" - газовый контроллер").size());
    EXPECT_NE(Action("ActSchemasDirect")->text(), Action("ActSchemasVorda")->text());
    EXPECT_FALSE(Action("ActViewModeDirect")->text().isEmpty());
    // All twelve read-from-file map actions must keep their trailing "..." after translation.
    for (int map = 1; map <= 12; ++map) {
        SCOPED_TRACE(map);
        EXPECT_TRUE(Action(QStringLiteral("ActReadCorrsMap%1FromFile").arg(map).toLatin1().constData())
                        ->text()
                        .endsWith(QStringLiteral("...")));
    }
    // One view update, no change left in progress, no override cursor and window updates on again:
    // the change has finished and restored all of these.
    EXPECT_EQ(ViewUpdates, 1);
    EXPECT_FALSE(Ctl->LanguageChangeInProgress());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Window.updatesEnabled());

    // A language without an action: the button's own picture again.
    Ctl->LanguageChange(QStringLiteral("sv"), false);
    // A code with no matching action puts back picture 12 and leaves no language action checked.
    EXPECT_EQ(Action("ActLanguageSelect")->ImageIndex(), 12);
    EXPECT_EQ(Checked(), QStringList{});

    // Back to English: the texts and the composed captions follow.
    Action("ActLanguageEnglish")->Execute();
    EXPECT_EQ(Config.Settings()->Language(), QStringLiteral("en"));
    EXPECT_EQ(Action("ActGasEcuConnect")->text(), connectEn);
    EXPECT_TRUE(Action("ActSchemasDirect")->text().endsWith(QStringLiteral(" - gas controller")));
    EXPECT_EQ(Action("ActSchemasFeskOrvexFamily")->text(), QStringLiteral("Important informations"));
}

TEST_F(VclLanguages, AStepThatRaisesStillGivesBackTimersCursorAndWindow) {
    // These are out-parameters of StopTimers. After the call, main tells whether the main timer
    // was running.
    bool main = false;
    bool thread = false;
    // The main timer runs before the change, so the test can see it running again after the
    // exception.
    Ctl->TimerMainStart();
    // Replacing the callback makes the view-update step of LanguageChange throw. The exception
    // propagates to the caller.
    Ctl->FOnActiveViewsUpdateView = [] { throw std::runtime_error("view failed"); };
    EXPECT_THROW(Ctl->LanguageChange(QStringLiteral("ru"), true), std::runtime_error);
    EXPECT_FALSE(Ctl->LanguageChangeInProgress());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Window.updatesEnabled());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    // A true value for main shows the main timer was running at this point, not merely marked
    // enabled.
    Ctl->StopTimers(main, thread, QStringLiteral("test"));
    EXPECT_TRUE(main);
}

// The test catalogues: Polish made for another program version, no long descriptions for it.
struct VclLanguagesOldCatalogue : VclLanguages {
    VclLanguagesOldCatalogue() : VclLanguages(ORVEX_TEST_LOCALE_DIR) {}
};

TEST_F(VclLanguagesOldCatalogue, TheCurrentLanguageChosenAgainIsAppliedAgainAndChecked) {
    // The start: no catalogue check.
    Ctl->LanguageChange(QStringLiteral("pl"), false);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    EXPECT_EQ(ViewUpdates, 1);
    EXPECT_EQ(Config.Loaded, QStringList{QStringLiteral("ShowHide")});
    // The caption is overwritten so the reselect below must write it again.
    Action("ActSchemasFeskOrvexFamily")->SetCaption(QStringLiteral("stale"));

    Action("ActLanguagePolish")->Execute();
    // The test's Polish catalogue has no long descriptions, so the caption comes back in English
    // rather than staying "stale".
    EXPECT_EQ(Action("ActSchemasFeskOrvexFamily")->text(), QStringLiteral("Important informations"));
    EXPECT_EQ(ViewUpdates, 2);
    EXPECT_EQ(Config.Loaded, (QStringList{QStringLiteral("ShowHide"), QStringLiteral("ShowHide")}));
    // Choosing the current language again also checks the catalogue, which gives exactly one
    // message box containing "1.2.3".
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_NE(Rig.Platform.MessageBoxes[0].Msg.indexOf(QStringLiteral("1.2.3")), -1);
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("ActLanguagePolish")});
}

}  // namespace
