// labels: e2e
// The start-up: the core is made in the fixed order with its progress steps, the modules that
// exist with their protocols, translation off at the end of the core; ProgramStart hands over to
// the main form and publishes "RESIZE_HELPER_READY"; the tear-down waits for the polling thread
// before the protocols go, in their order. Then the whole program starts offscreen, shows its
// window with the ribbon and quits on a timer.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseModule.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.CommonWidgets.h"
#include "Lib.EventEngine.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexTimerThread.h"
#include "Lib.Types.h"
#include "MainWindowScenario.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>

namespace {

TOrvexApplication& App() {
    return TestApplication("AppStartupTest");
}

// The objects made and the steps run by the start-up object's creation, in order.
QStringList CoreOrder() {
    return {"TPlatformQt",
            "TVclCommon",
            "TCommon",
            "TCommonUi",
            "TModuleCommon",
            "TBinder",
            "TImages",
            "TBindingUtils",
            "TExtraHints",
            "TStyles",
            "TCustom",
            "TConfig",
            "TMessageQueue",
            "TOrvexLogic",
            "TOrvexManager",
            "TOrvexControllerVcl",
            "ActionManagerMain",
            "TOrvexMenus",
            "TPortFinder",
            "TDataRecorder",
            "TUpdater",
            "TEmulViewHelper",
            "InitializeEdition",
            "InitializeManager",
            "TGlobalDevState",
            "InitializeLogic",
            "TGlobalUIState",
            "RegisterSplitViews",
            "InitializeModules",
            "FBootProtocol",
            "FTarvoProtocol",
            "FDIProtocol",
            "FOBDProtocol",
            "FEmulProtocol",
            "FInitProtocol",
            "TModuleDevice",
            "TModuleTarvo",
            "TModuleDI",
            "TModuleOBD",
            "TModuleEmul",
            "TModuleBoot",
            "InitializeExtraHints",
            "CorrsMapsDependencies",
            "CorrsMap8RefDelay",
            "ModuleDependencies",
            "ModuleHooks",
            "InitializeConfig",
            "WireControllerEvents",
            "InitializeMenus",
            "TAppShortCutFilter",
            "InitializeRecorder",
            "InitializeUpdater"};
}

TEST(Startup, MakesTheCoreInItsOrderAndTearsDownAfterThePollingThread) {
    App();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    QStringList trace;
    std::vector<int> progress;
    auto* startup = new TStartup;
    startup->OnTrace = [&](const QString& What) { trace << What; };
    startup->OnCoreProgress = [&](int Percent) { progress.push_back(Percent); };
    startup->DataModuleCreate();
    EXPECT_EQ(trace, CoreOrder());
    EXPECT_EQ(progress, (std::vector<int>{15, 20, 30, 50}));
    EXPECT_FALSE(Common->TranslationEnabled());
    QStringList modules;
    for (TBaseModule* module : startup->Manager()->ModuleList()) {
        modules << module->objectName();
    }
    EXPECT_EQ(modules, (QStringList{"DevGasECU", "Tarvo", "DI", "OBD", "EMUL", "BOOT"}));
    EXPECT_EQ(Common->CustomProductName(), QStringLiteral("QUARN-ORVEX"));
    EXPECT_EQ(Common->RegInstallPath(), QStringLiteral("SOFTWARE\\QUARN\\QUARN-ORVEX"));

    auto* form = new TFormMainOrvexQuarn;
    startup->SetMainForm(form);
    int resizeReady = 0;
    static const char code = 0;
    const TMessageHandler onReady(&resizeReady, &code, [&](const TMessageParams&) { ++resizeReady; });
    MessageQueue->Subscribe(QStringLiteral("RESIZE_HELPER_READY"), false, onReady);
    trace.clear();
    startup->ProgramStart();
    EXPECT_TRUE(Common->TranslationEnabled());
    EXPECT_EQ(progress, (std::vector<int>{15, 20, 30, 50, 75, 100}));
    EXPECT_EQ(form->windowTitle(), Common->FormatProgramVersion(pfoFull));
    EXPECT_TRUE(form->FResizerReady);
    EXPECT_EQ(form->MainResizeHelper()->Target(), form->MainNotebook());
    MessageQueue->TimerMessages->start();  // the controller starts it when it initialises
    MessageQueue->DispatchNow();
    MessageQueue->TimerMessages->stop();
    EXPECT_EQ(resizeReady, 1);
    MessageQueue->UnSubscribe(QStringLiteral("RESIZE_HELPER_READY"), onReady);

    // The polling thread runs while the program closes: the protocols go only after it ended.
    startup->Manager()->TimerThread->SetEnabled(true);
    bool threadEndedBeforeProtocols = false;
    trace.clear();
    startup->OnTrace = [&](const QString& What) {
        if (What == QLatin1String("free FBootProtocol")) {
            threadEndedBeforeProtocols = trace.contains(QStringLiteral("TimerThread.WaitFor"));
        }
        trace << What;
    };
    form->deleteLater();
    QCoreApplication::sendPostedEvents(form, QEvent::DeferredDelete);
    startup->DataModuleDestroy();
    EXPECT_TRUE(threadEndedBeforeProtocols);
    EXPECT_EQ(trace, (QStringList{"DataModuleDestroy", "TimerThread.WaitFor", "free FBootProtocol",
                                  "free FTarvoProtocol", "free FDIProtocol", "free FOBDProtocol",
                                  "free FEmulProtocol", "free FInitProtocol"}));
    startup->OnTrace = nullptr;
    delete startup;
    EXPECT_EQ(ViewSwitcher, nullptr);
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// Translates as the program's translator does and counts the re-translations of each component.
class TCountingTranslator : public TComponentTranslator {
public:
    explicit TCountingTranslator(const TGnuGetText& Engine) : FInner(Engine) {}
    void TranslateComponent(QObject* AComponent) override { FInner.TranslateComponent(AComponent); }
    void RetranslateComponent(QObject* AComponent) override {
        ++Retranslations[AComponent];
        FInner.RetranslateComponent(AComponent);
    }
    void FixTranslations(QObject* AComponent) override { FInner.FixTranslations(AComponent); }
    int Most() const {
        int most = 0;
        for (const auto& [component, count] : Retranslations) {
            most = std::max(most, count);
        }
        return most;
    }
    std::map<QObject*, int> Retranslations;

private:
    TWidgetTranslator FInner;
};

TEST(Startup, TheProgramStartsShowsItsWindowAndQuitsOnATimer) {
    TOrvexApplication& app = App();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    bool sawWindow = false;
    QStringList tabs;
    bool debugTabVisible = true;
    bool timerRunsAtShow = false;
    bool timerRunsLater = false;
    int tickInterval = 0;
    QStringList withoutPicture;
    QStringList trace;
    TCountingTranslator* translator = nullptr;
    int retranslatedAtShow = -1;
    const auto onShown = [&](TFormMainOrvex* Form) {
        retranslatedAtShow = translator ? translator->Most() : -1;
        timerRunsAtShow = OrvexController && OrvexController->IsMainTimerEnabled();
        QTimer::singleShot(300, Form, [&, Form] {
            // The first tick comes after 100 ms and switches the timer to its 50 ms beat.
            // With the default auto-connect the first tick leaves OFF-LINE and the search holds
            // the timer; otherwise it keeps beating.
            timerRunsLater = OrvexController &&
                             (OrvexController->IsMainTimerEnabled() || OrvexController->ConnectingToGasEcu());
            tickInterval = OrvexController ? OrvexController->TimerMain->interval() : 0;
            sawWindow = Form->isVisible();
            for (int i = 0; i < Form->MainPager()->PageCount(); ++i) {
                tabs << Form->MainPager()->Pages(i)->Caption();
            }
            debugTabVisible = Form->MainPager()->Pages(8)->TabVisible();
            // Every button of the ribbon and of the fast-switch bar shows a picture.
            std::vector<TAdvGlowButton*> buttons = Form->MainPager()->GlowButtons();
            for (TAdvGlowButton* button : Form->findChild<QWidget*>(QStringLiteral("MainPanelPagerSwitches"))
                                              ->findChildren<TAdvGlowButton*>()) {
                buttons.push_back(button);
            }
            for (TAdvGlowButton* button : buttons) {
                if (button->icon().isNull()) {
                    withoutPicture << button->objectName();
                }
            }
            // Closing asks "Do you want to close application?" unless the preference is off; a close
            // refused while the automatic connect searches is asked again.
            KeepClosing(Form);
        });
    };
    // The build tree is no complete installation (no trouble-code lists, no update files): the
    // start asks whether to go on anyway, and Yes goes on; notices are acknowledged.
    QStringList installQuestions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        auto* yes = box ? box->findChild<QPushButton*>(QStringLiteral("Yes")) : nullptr;
        if (text && yes &&
            text->text().startsWith(QLatin1String("The following components could not be found:"))) {
            installQuestions << text->text();
            yes->click();
        } else if (auto* ok = box ? box->findChild<QPushButton*>(QStringLiteral("OK")) : nullptr) {
            // A notice the start may give when it runs long enough (the translations' version).
            ok->click();
        } else if (auto* cancel = box ? box->findChild<QPushButton*>(QStringLiteral("Cancel")) : nullptr) {
            // On a slow machine the automatic connect may end before the close: no controller
            // here, and no retry.
            cancel->click();
        }
    });
    answer.start(5);
    const int result = RunProgram(app, onShown, [&](const QString& What) {
        trace << What;
        // Everything is made and in the configured language by now.
        if (What == QLatin1String("InitializeWebUpdater") && Common) {
            auto counting = std::make_unique<TCountingTranslator>(Common->GnuGetText());
            translator = counting.get();
            Common->SetComponentTranslator(std::move(counting));
        }
    });
    answer.stop();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(installQuestions.size(), 1);
    EXPECT_TRUE(
        installQuestions[0].contains(QLatin1String("\r\n** OBD trouble codes cleared automatically\r\n")))
        << installQuestions[0].toStdString();
    // The core, then the event engine, the main form and the pages that exist, then the last phase.
    // The configuration and DI engines come before every page they serve.
    const QStringList mainBlock = {"TEventEngine",
                                   "TFormMainOrvexQuarn",
                                   "TEngineConfiguration",
                                   "TEngineDI",
                                   "TPageStatusOrvexQuarn",
                                   "TPageUpdate",
                                   "TPageRecorder",
                                   "TPageDiagnosticErrors",
                                   "TPageDiagnosticInjsTest",
                                   "TPageDiagnosticOtherTests",
                                   "TPageWorkshop",
                                   "TPageConfigDriverPanel",
                                   "TPageConfigBasic",
                                   "TPageConfigSwitching",
                                   "TPageConfigAutoReturn",
                                   "TPageConfigAdvanced",
                                   "TPageConfigExtended",
                                   "TPageConfigInjectors",
                                   "TSplitPageAutoSetup",
                                   "TSplitPageModel",
                                   "TSplitPageMap",
                                   "TSplitPageCorrsMap",
                                   "TSplitPageLinearCorrs",
                                   "TPageMosaAdaptation",
                                   "TPageDIEmulation",
                                   "TPageDIStrategies",
                                   "TPageDIConfig",
                                   "TPageDIOscilloscope",
                                   "TPageDIExtended",
                                   "TPageObdConfig",
                                   "TPageDIAngle",
                                   "TPageObdLiveData",
                                   "TPageObdTroubleCodes",
                                   "TPageObdAutoClear",
                                   "TPageOsaAdaptation",
                                   "TPageEmulControl",
                                   "TPageEmulFuncInOut1",
                                   "TPageEmulFuncInOut2",
                                   "TPageDebug",
                                   "TPageDebugObd",
                                   "ProgramStart",
                                   "CreateSidePanels",
                                   "InitializeViewSwitcher",
                                   "InitializePreferences",
                                   "InitializeWebUpdater"};
    EXPECT_EQ(trace, CoreOrder() + mainBlock);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(tabs, (QStringList{"Device", "Recorder", "Diagnostics", "Configuration", "Calibration",
                                 "Direct", "OBD", "EMUL", "..Debug"}));
    EXPECT_FALSE(debugTabVisible);
    EXPECT_EQ(withoutPicture, QStringList());
    EXPECT_TRUE(timerRunsAtShow);
    EXPECT_TRUE(timerRunsLater);
    EXPECT_EQ(tickInterval, 50);
    // The first showing applies the configured language once more, not twice.
    EXPECT_EQ(retranslatedAtShow, 1);
    EXPECT_EQ(EventEngine, nullptr);
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace

namespace {

TEST(Startup, TheMainWindowIsCentredAndAtTheTopOnASmallScreen) {
    // (screen - form) div 2; a screen 600 pixels high or less puts the window at the top.
    EXPECT_EQ(TStartup::CentredTopLeft(QSize(1016, 560), QSize(1920, 1080)), QPoint(452, 260));
    EXPECT_EQ(TStartup::CentredTopLeft(QSize(1016, 560), QSize(1024, 600)), QPoint(4, 0));
    EXPECT_EQ(TStartup::CentredTopLeft(QSize(1016, 560), QSize(1024, 601)), QPoint(4, 20));
    // Rounding towards zero, also for a form larger than the screen.
    EXPECT_EQ(TStartup::CentredTopLeft(QSize(1017, 560), QSize(1000, 700)), QPoint(-8, 70));
}

}  // namespace

namespace {

TEST(Startup, AnExceptionNeverCrossesTheEventLoopAndTheNextCreationGoesOn) {
    App();
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QObject target;
    QTimer::singleShot(0, &target,
                       [] { throw EProgrammingError(QStringLiteral("Main form already exists")); });
    QTimer::singleShot(20, &target, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(shown, QStringList{QStringLiteral("$$$$  Main form already exists")});
    bool next = false;
    EXPECT_FALSE(TOrvexApplication::Guarded([] { throw std::runtime_error("broken step"); }));
    EXPECT_TRUE(TOrvexApplication::Guarded([&] { next = true; }));
    EXPECT_TRUE(next);
    EXPECT_EQ(shown.last(), QStringLiteral("broken step"));
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace

namespace {

// The real start on the build tree, whose installation is incomplete: No to "start anyway?" ends
// the program right there, before its main timer ever runs and without writing the INI file back.
TEST(Startup, NoToTheInstallationQuestionEndsTheProgramAndKeepsTheIniFile) {
    TOrvexApplication& app = App();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    QStringList installQuestions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        if (text && text->text().startsWith(QLatin1String("The following components could not be found:"))) {
            if (auto* no = box->findChild<QPushButton*>(QStringLiteral("No"))) {
                installQuestions << text->text();
                no->click();
            }
            return;
        }
        // A program left running is closed by the test below: its questions get Yes or OK.
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box ? box->findChild<QPushButton*>(QLatin1String(name)) : nullptr) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    bool timerRunsAtShow = true;
    bool closedByTest = false;
    QString ini;
    std::optional<QByteArray> iniAtShow;
    const auto readIni = [&ini]() -> std::optional<QByteArray> {
        QFile file(ini);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        timerRunsAtShow = OrvexController && OrvexController->IsMainTimerEnabled();
        ini = Config->IniFilePath();
        iniAtShow = readIni();
        QTimer::singleShot(5000, Form, [&closedByTest, Form] {
            closedByTest = true;
            KeepClosing(Form);
        });
    };
    const int result = RunProgram(app, onShown);
    answer.stop();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(installQuestions.size(), 1);
    EXPECT_FALSE(timerRunsAtShow);
    EXPECT_FALSE(closedByTest);
    ASSERT_FALSE(ini.isEmpty());
    EXPECT_EQ(readIni(), iniAtShow);
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// Starts with Polish configured in the INI file.
class TPolishStartup : public TStartup {
public:
    explicit TPolishStartup(QString& AIni) : Ini(AIni) {}
    QString& Ini;  // the run deletes the start-up object

protected:
    void InitializePreferences() override {
        Ini = Config->IniFileFor(ConfigProductName());
        QDir().mkpath(QFileInfo(Ini).path());
        {
            QFile file(Ini);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Settings]\r\nLanguage=pl\r\n");
            }
        }
        TStartup::InitializePreferences();
    }
};

TEST(Startup, AConfiguredLanguageTranslatesEachComponentOnce) {
    TOrvexApplication& app = App();
    QString ini;
    auto* startup = new TPolishStartup(ini);
    // No to the installation question ends the program after the first showing's translation.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        for (const char* name : {"No", "OK"}) {
            if (auto* button = box ? box->findChild<QPushButton*>(QLatin1String(name)) : nullptr) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    TCountingTranslator* translator = nullptr;
    int most = -1;
    QString language;
    const auto onShown = [&](TFormMainOrvex*) {
        most = translator ? translator->Most() : -1;
        language = Common ? Common->CurrentLanguage() : QString();
    };
    const int result = RunProgram(
        app, onShown,
        [&](const QString& What) {
            if (What == QLatin1String("InitializePreferences") && Common) {
                auto counting = std::make_unique<TCountingTranslator>(Common->GnuGetText());
                translator = counting.get();
                Common->SetComponentTranslator(std::move(counting));
            }
        },
        startup);
    answer.stop();
    QFile::remove(ini);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(language, QStringLiteral("pl"));
    EXPECT_EQ(most, 1);
}

}  // namespace
