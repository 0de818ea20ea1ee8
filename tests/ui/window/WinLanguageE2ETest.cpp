// labels: e2e
// The whole program offscreen: the Russian language action turns the ribbon Russian, checks
// itself and stores "Language=ru" in the INI file (and English brings both back); the readings
// panel's left action stores "ReadingsPanelLayout=0"; every described setting carries its long
// description under its title, and the "Long descriptions of options" action switches a bound
// control's hint between the long description and the short hint.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// One row of the title table: Variable returns the settings variable from a UI state, Name is the
// field's spelling shown when its check fails, and Title is what the long description must open
// with.
template <class TState>
struct TTitle {
    // A plain function pointer, so the captureless lambdas the two macros build convert to it; it
    // may return null, which TitleOf turns into a visible failure.
    TVariable* (*Variable)(TState* State);
    const char* Name;
    const char* Title;
};

// Builds a Tarvo row from a bare field name: token pasting gives the member and stringizing gives
// the label, so TARVO_TITLE(OptionEngineHemi, "HEMI") yields a lambda returning
// S->FOptionEngineHemi, the name "OptionEngineHemi" and the title "HEMI".
#define TARVO_TITLE(Field, Title)                                                 \
    {                                                                             \
        [](TUIStateTarvo* S) -> TVariable* { return S->F##Field; }, #Field, Title \
    }
// The same row builder for the OBD module's UI state.
#define OBD_TITLE(Field, Title)                                                 \
    {                                                                           \
        [](TUIStateOBD* S) -> TVariable* { return S->F##Field; }, #Field, Title \
    }

// The settings with a long description and the title each starts with.
const TTitle<TUIStateTarvo> KTarvoTitles[] = {
    TARVO_TITLE(ConfigCylindersCount, "Number of cylinders"),
    TARVO_TITLE(NextInspectionDistance, "Next inspection"),
    TARVO_TITLE(ConfigGasInjectors, "Gas injectors"),
    TARVO_TITLE(ConfigFuelType, "Fuel type"),
    TARVO_TITLE(OptionEngineTurbo, "Turbo"),
    TARVO_TITLE(OptionEngineStartStop, "Start&&Stop"),
    TARVO_TITLE(OptionEngineHemi, "HEMI"),
    TARVO_TITLE(OptionEngineValvetronic, "Valvetronic"),
    TARVO_TITLE(OptionAdvInjSysChangesSensing, "Mazda"),
    TARVO_TITLE(ConfigInjectionSystem, "Injection system type"),
    TARVO_TITLE(ConfigRpmSource, "RPM wire connection"),
    TARVO_TITLE(WorkingPressure, "Working pressure"),
    TARVO_TITLE(ConfigSwitchingTemp, "Switch-over temperature"),
    TARVO_TITLE(ConfigSwitchingRpm, "Switch-over RPM"),
    TARVO_TITLE(ConfigSwitchingDelay, "Delay before switch-over"),
    TARVO_TITLE(ConfigValveOpenTime, "Delay after valve opening"),
    TARVO_TITLE(ConfigCylinderSwitchTime, "Cylinder switch-over"),
    TARVO_TITLE(ConfigFuelOverlapCycles, "Fuel overlap (petrol-gas)[cycles]"),
    TARVO_TITLE(ConfigFuelOverlapTime, "Fuel overlap (petrol-gas)[time]"),
    TARVO_TITLE(ConfigInjectorsHeatingTemp, "Gas injectors heating"),
    TARVO_TITLE(ConfigMinimalPressure, "Minimal pressure"),
    TARVO_TITLE(ConfigMinimalPressureDelay, "Pressure delay"),
    TARVO_TITLE(ConfigPetrolSeqReturnTime, "Sequential cyl. switch-over"),
    TARVO_TITLE(ConfigMicroInjectionTime, "Petrol microinjection"),
    TARVO_TITLE(OptionPetrolInjPlusControl, "Petrol injectors plus controlled (+)"),
    TARVO_TITLE(ConfigReducerTempSensor, "Reducer temperature sensor"),
    TARVO_TITLE(ConfigPressureSensor, "Pressure sensor"),
    TARVO_TITLE(ConfigIgnitionSystem, "Ignition system"),
    TARVO_TITLE(LocalCamshaftRpmValue, "Actual RPM"),
    TARVO_TITLE(OptionStrategiesActive, "Activate strategies"),
    TARVO_TITLE(ConfigAutoRetRpmMin, "RPM lower than [...]"),
    TARVO_TITLE(ConfigAutoRetRpmMax, "RPM higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTbMax, "Petrol time higher than [...]"),
    TARVO_TITLE(ConfigAutoRetLoadTbMax, "Load (petrol) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetLoadEngineMax, "Engine load higher than [...]"),
    TARVO_TITLE(ConfigAutoRetPcolMin, "Vacuum lower than [...]"),
    TARVO_TITLE(ConfigAutoRetTgasMin,
                "Gas temperature lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTgasLoadType,
                "Gas temperature lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTgasLoadValue,
                "Gas temperature lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTredMin,
                "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTredLoadType,
                "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetTredLoadValue,
                "Reducer temp. lower than [...] and load (petrol/engine) higher than [...]"),
    TARVO_TITLE(ConfigAutoRetLongCutOffTime, "Cut-off longer than [...] with cylinder switch-over [...]"),
    TARVO_TITLE(ConfigAutoRetLongCutOffCylTime, "Cut-off longer than [...] with cylinder switch-over [...]"),
    TARVO_TITLE(ConfigAccelerationCorrect, "Correction for acceleration"),
    TARVO_TITLE(ConfigCutOffPressLettingOff, "Cut-off, pressure letting off"),
    TARVO_TITLE(ConfigCutOffEnrichTg, "Cut-off, injection enrichment"),
    TARVO_TITLE(ConfigCutOffEnrichRpm, "Cut-off, injection enrichment"),
    TARVO_TITLE(ConfigMinInjectionTime, "Minimum gas injection time"),
    TARVO_TITLE(ConfigMaxInjectionTime, "Maximum gas injection time"),
    TARVO_TITLE(ConfigAccelerationAggressiveness, "Aggressiveness"),
    TARVO_TITLE(ConfigInjectionSystemCorr, "Correction for injection system change"),
    TARVO_TITLE(ConfigNumberOfShiftedIgnitions, "Shifted injection system"),
    TARVO_TITLE(OptionMapAdaptationEnabled, "MOSA (Map On-board System Adaptation)"),
    TARVO_TITLE(MapCollectingPointsDelay, "Collecting maps accuracy"),
    TARVO_TITLE(MinRpmForMap, "Collect in RPM range"),
    TARVO_TITLE(MaxRpmForMap, "Collect in RPM range"),
    TARVO_TITLE(LocalOptionCorrsMapActive, "Corrections map"),
    TARVO_TITLE(OptionTgasCorrActive, "Tgas correction"),
    TARVO_TITLE(OptionTredCorrActive, "Tred correction"),
};

// OBD settings checked the same way, against the state of ModuleOBD.
const TTitle<TUIStateOBD> KOBDTitles[] = {
    OBD_TITLE(OBDConfig_1_EE_isAdaptationEnabled, "OSA (OBD System Adaptation)"),
    OBD_TITLE(OBDAutoConnectType, "Automatically connect to OBD after engine start"),
    OBD_TITLE(OBDConfig_1_EE_isCorrectionsInverted, "Inverted OBD corrections"),
    OBD_TITLE(OBDConfig_1_EE_isAdaptControlLtFt, "Control LTFT"),
    OBD_TITLE(OBDConfig_1_EE_isNotUseDivCorrs, "Advanced correction on idle"),
    OBD_TITLE(OBDAdaptStFtRange_EE, "STFT range"),
    OBD_TITLE(OBDAdaptLtFtBaseB1_EE, "LTFT B1 base"),
    OBD_TITLE(OBDAdaptLtFtBaseB2_EE, "LTFT B2 base"),
    OBD_TITLE(OBDAdaptLtFtRange_EE, "LTFT range"),
    OBD_TITLE(OBDAdaptMaxCorr_EE, "Maximal correction"),
    OBD_TITLE(OBDAdaptMinRPM_EE, "Minimal RPM"),
    OBD_TITLE(OBDAdaptType, "Adaptation type"),
};

// Reads the INI file afresh on each call, so every check sees what the program has written by
// then; a file that cannot be opened gives an empty text, which makes the following contains
// checks fail.
QString IniText() {
    QFile file(Config->IniFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives the title part of a variable's VarExtra, or "(missing)" when the row's function returns
// null.
template <class TState>
QString TitleOf(TState* State, const TTitle<TState>& Row) {
    TVariable* variable = Row.Variable(State);
    // The title is everything before the first '|': "Cut-off longer than [...] with cylinder
    // switch-over [...]|The purpose..." gives "Cut-off longer than [...] with cylinder switch-over
    // [...]", and a text with no '|' is taken whole.
    return variable ? variable->VarExtra().section(QLatin1Char('|'), 0, 0) : QStringLiteral("(missing)");
}

TEST(LanguageE2E, RussianRibbonStoredLanguagePanelLayoutAndLongDescriptions) {
    // A home of its own: the INI file read back here is not the one other tests write meanwhile.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Set before TestApplication creates the program, so whatever the program derives from HOME
    // during start-up already points into the temporary directory.
    qputenv("HOME", home.path().toUtf8());
    TOrvexApplication& app = TestApplication("WinLanguageE2ETest");
    QStringList shown;
    // Texts the program would show as exceptions are collected instead; the test expects none, and
    // the static hook is cleared at the end.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool scenarioDone = false;
    QStringList failures;
    // Records rather than asserts, so one wrong value does not stop the scenario inside the event
    // loop; the recorded text is the value actually seen, and all mismatches are reported together
    // once RunProgram returns.
    const auto check = [&](bool Ok, const QString& What) {
        if (!Ok) {
            failures << What;
        }
    };

    // Yes or OK to the start-up's questions; Cancel to a failed connection's Retry.
    QTimer answer;
    // Polls for a modal box every 5 ms; with none open, once the scenario has finished it closes
    // the visible main window, which is what ends RunProgram.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            if (scenarioDone && form && form->isVisible()) {
                form->close();
            }
            return;
        }
        // The first button found wins: a box holding Yes gets Yes, a box with OK gets OK, and one
        // offering Retry and Cancel gets Cancel.
        for (const char* name : {"Yes", "OK", "Cancel"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    // Runs once the main window is shown; the whole scenario runs synchronously inside this call,
    // and form is set first so the timer can close it afterwards.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        QObject* actions = OrvexControllerVcl->ActionManagerMain();
        // Looks only among the direct children of the main action manager and gives null for an
        // unknown name.
        const auto act = [&](const char* Name) {
            return actions->findChild<TAction*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
        };
        // Tries a ribbon page, then a tool bar, of that object name; a miss gives "(missing
        // Name)", which fails the comparison and names what was looked for.
        const auto caption = [&](const char* Name) {
            if (auto* page = Form->findChild<TAdvPage*>(QLatin1String(Name))) {
                return page->Caption();
            }
            if (auto* bar = Form->findChild<TAdvToolBar*>(QLatin1String(Name))) {
                return bar->Caption();
            }
            return QStringLiteral("(missing %1)").arg(QLatin1String(Name));
        };
        // The caption of the first glow button bound to the named action, or "(no button)" when no
        // button uses it.
        const auto buttonOf = [&](const char* ActionName) {
            for (TAdvGlowButton* button : Form->findChildren<TAdvGlowButton*>()) {
                if (button->Action() == act(ActionName)) {
                    return button->Caption();
                }
            }
            return QStringLiteral("(no button)");
        };

        // The program's catalogues are built beside the program, not beside the tests.
        Common->GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
        // English first (a fresh INI file starts in the system's language).
        act("ActLanguageEnglish")->Execute();
        check(caption("TbPageStart") == QLatin1String("Device"), caption("TbPageStart"));

        // Switching to Russian must retitle a ribbon page, a tool bar and a button alike.
        act("ActLanguageRussian")->Execute();
        check(caption("TbPageStart") == QStringLiteral("Контроллер"), caption("TbPageStart"));
        check(caption("AdvTbStartConnection") == QStringLiteral("Подключение"),
              caption("AdvTbStartConnection"));
        check(caption("TbPageDiagnostics") == QStringLiteral("Диагностика"), caption("TbPageDiagnostics"));
        check(buttonOf("ActLoadSettings") == QStringLiteral("Загрузить настройки"),
              buttonOf("ActLoadSettings"));
        // The two language actions act as a pair: choosing Russian leaves only Russian checked.
        check(act("ActLanguageRussian")->isChecked() && !act("ActLanguageEnglish")->isChecked(),
              QStringLiteral("Russian checked"));
        // The choice is written to the INI file at the moment of switching, not only at exit.
        check(IniText().contains(QStringLiteral("Language=ru")), QStringLiteral("Language=ru"));

        // English must restore the captions and rewrite the stored language.
        act("ActLanguageEnglish")->Execute();
        check(caption("TbPageStart") == QLatin1String("Device"), caption("TbPageStart"));
        check(buttonOf("ActLoadSettings") == QLatin1String("Load settings"), buttonOf("ActLoadSettings"));
        check(IniText().contains(QStringLiteral("Language=en")), QStringLiteral("Language=en"));

        // Choosing the left layout must both check its action and store layout 0.
        act("ActTwoStReadingsPanelLeft")->Execute();
        check(act("ActTwoStReadingsPanelLeft")->isChecked(), QStringLiteral("left checked"));
        check(IniText().contains(QStringLiteral("ReadingsPanelLayout=0")),
              QStringLiteral("ReadingsPanelLayout=0"));

        TUIStateTarvo* tarvo = startup->ModuleTarvo()->UIState();
        TUIStateOBD* obd = startup->ModuleOBD()->UIState();
        // Each row's title is compared, and a mismatch records the field's name.
        for (const auto& row : KTarvoTitles) {
            check(TitleOf(tarvo, row) == QString::fromUtf8(row.Title), QLatin1String(row.Name));
        }
        for (const auto& row : KOBDTitles) {
            check(TitleOf(obd, row) == QString::fromUtf8(row.Title), QLatin1String(row.Name));
        }
        // The two enrichment settings must share their whole description, not only its title.
        check(tarvo->FConfigCutOffEnrichTg->VarExtra() == tarvo->FConfigCutOffEnrichRpm->VarExtra(),
              QStringLiteral("enrichment"));
        // This description opens with a table drawn in text, so only its opening is compared.
        check(startup->ModuleDI()->UIState()->FDIRefDelay->VarExtra().startsWith(
                  QStringLiteral("#------#------#------#------#------#\r\n#------# 3cyl # 4cyl")),
              QStringLiteral("DIRefDelay"));
        // Compared in full, so the text after the '|' separator is checked as well as the title.
        check(tarvo->FConfigAutoRetLongCutOffTime->VarExtra() ==
                  QStringLiteral(
                      "Cut-off longer than [...] with cylinder switch-over [...]|The purpose of this "
                      "function is to avoid possible problems with returning from cut-off. If the option "
                      "is enabled, during long cut-off (length can be set by first parameter), the "
                      "system will be temporarily switched to petrol. The second parameter (time of "
                      "switching a single emulator on) tells how fast will consecutive cylinders be "
                      "switched back on gas."),
              QStringLiteral("long cut-off"));

        // A control bound to the cylinder count shows the long description while it is on.
        TVariable* cylinders = tarvo->FConfigCylindersCount;
        // Parented to the window but living on this lambda's stack, so it is unbound before the
        // scope ends.
        QLabel label(Form);
        // Binds the cylinder-count variable to the label; the checks below read the label's
        // tooltip.
        Binder->Bind(cylinders, &label, QStringLiteral("Hint"), {boReadOnly, boVarHint});
        const QString longHint =
            QStringLiteral("<p><b>Number of cylinders</b><br></p><p>Enter amount of cylinders.</p>");
        TAction* extraHints = act("ActShowExtraHints");
        // Making sure the option is on first means the next two toggles always give off, then on,
        // whatever the stored starting state.
        if (!extraHints->isChecked()) {
            extraHints->Execute();
        }
        extraHints->Execute();  // off
        // Refreshes the bound controls, so the label reflects the new setting before it is read.
        Binder->ForceBindingEvents(QString());
        check(!Config->Settings()->ShowExtraHints(), QStringLiteral("ShowExtraHints stored off"));
        // Switched off, the tooltip must equal the variable's short hint.
        check(label.toolTip() == cylinders->DblHint(), QStringLiteral("short hint: ") + label.toolTip());
        extraHints->Execute();  // on
        Binder->ForceBindingEvents(QString());
        // Switched on, the tooltip carries the bold title followed by the long description.
        check(label.toolTip() == longHint, QStringLiteral("long hint: ") + label.toolTip());
        // Removes the binding before the label is destroyed at the end of the lambda.
        Binder->Unbind(&label);

        // Without a close confirmation, the timer's close ends the program without another box.
        Config->Preferences()->StoreConfirmApplicationClose(false);
        // Only now may the answering timer close the window.
        scenarioDone = true;
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    // False means the scenario did not run to its end.
    EXPECT_TRUE(scenarioDone);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // The hook is static, so it is cleared to keep this test's capture out of later ones.
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
