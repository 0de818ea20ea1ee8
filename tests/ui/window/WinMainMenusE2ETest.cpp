// labels: e2e
// The whole program offscreen with two simulated controllers on pseudo-terminals: every drop-down
// button of the main window opens its shared menu, the Port menu lists both controllers and picking
// one connects to it (the port caption follows), and the application menu's quick switch hides the
// "DIRECT" group while a multipoint controller is connected and shows it with a direct-injection one.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Platform.Qt.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// A whole controller: identity, the main module and the DI, OBD and emulation blocks.
struct TSimBox {
    explicit TSimBox(bool Direct) {
        TSimIdentity identity;
        if (Direct) {
            identity.Record.AppType = 2;  // DI firmware
            identity.Record.AppTarget = 1;
            identity.Record.BootTarget = 1;
            identity.Record.ApplicationType = AT_DI_M48_std;
        }
        Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Sim, 7);
        Di = std::make_unique<TSimDi>(Sim, identity.Record.AppExt1ModuleVersion);
        Obd = std::make_unique<TSimObd>(Sim, identity.Record.AppExt2ModuleVersion);
        Emul = std::make_unique<TSimEmul>(Sim, identity.Record.AppExt3ModuleVersion);
    }
    QString Name() const { return QFileInfo(Sim.PortPath()).fileName(); }

    TSimulatedController Sim;
    std::unique_ptr<TSimTarvo> Tarvo;
    std::unique_ptr<TSimDi> Di;
    std::unique_ptr<TSimObd> Obd;
    std::unique_ptr<TSimEmul> Emul;
};

QStringList Texts(const QMenu* Menu) {
    QStringList texts;
    for (const QAction* item : Menu->actions()) {
        if (!item->isSeparator()) {
            texts << item->text();
        }
    }
    return texts;
}

class MainMenusE2E : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinMainMenusE2ETest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        // Every question the program asks is noted; the build tree is no complete installation,
        // and the program goes on anyway.
        QObject::connect(&Answerer, &QTimer::timeout, [this] { AnswerQuestion(); });
        Answerer.start(5);
    }
    void TearDown() override {
        Answerer.stop();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }

    void AnswerQuestion() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        if (!text) {
            return;
        }
        Questions << text->text();
        const bool install =
            text->text().startsWith(QLatin1String("The following components could not be found:"));
        for (const char* name : {install ? "Yes" : "No", "OK", "Close"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    }

    // Before the INI file is read: no automatic connection, no closing question, and the two
    // controllers as the machine's serial ports.
    void Prepare() {
        const QString product = Common->GetVerFileDescription().trimmed();
        Config->Init(product.isEmpty() ? QStringLiteral("ORVEX") : product);
        QFile ini(Config->IniFilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(
            "[Preferences]\r\nGasEcuAutoConnect=0\r\nConfirmApplicationClose=0\r\n"
            "AskIfSaveSettings=0\r\nAskIfSaveRecorder=0\r\n");
        ini.close();
        auto* platform = dynamic_cast<TPlatformQt*>(PlatformUtil);
        ASSERT_NE(platform, nullptr);
        std::vector<TSerialPortRecord> ports;
        for (const TSimBox* box : {&Multipoint, &Direct}) {
            ports.push_back({box->Name(),
                             box->Sim.PortPath(),
                             box == &Direct ? QStringLiteral("Sim DI") : QStringLiteral("Sim MPI"),
                             {},
                             {}});
        }
        // Until a device arrives in the scenario, no port.
        platform->SetSerialPortSource([this] { return Listed; });
        Arriving = ports;
        Platform = platform;
    }

    // Clicks a drop-down button of the main window; its menu opens.
    QMenu* Open(TFormMainOrvex* Form, const char* Button) {
        auto* button = Form->findChild<TAdvGlowButton*>(QLatin1String(Button));
        EXPECT_NE(button, nullptr) << Button;
        if (!button) {
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        QMenu* menu = button->DropDownMenu();
        EXPECT_TRUE(menu && menu->isVisible()) << Button;
        return menu;
    }

    // Picks the port of Box from the Port menu and waits for the connection and the next ticks.
    void PickPort(TFormMainOrvex* Form, const TSimBox& Box) {
        QMenu* menu = Open(Form, "AdvGwBGasEcuPort");
        ASSERT_NE(menu, nullptr);
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text().startsWith(Box.Name() + QStringLiteral(" - "))) {
                item = a;
            }
        }
        ASSERT_NE(item, nullptr) << Texts(menu).join('|').toStdString();
        menu->hide();
        item->trigger();
        ASSERT_TRUE(OrvexManager->IsApplicationModeActive()) << Questions.join('\n').toStdString();
        // The tick after the connection adapts the window to the controller.
        QAction* direct = OrvexControllerVcl->Action("ActDIStrategies");
        const bool wanted = &Box == &Direct;
        EXPECT_TRUE(WaitFor([&] { return direct->isVisible() == wanted; }, 10s)) << Box.Name().toStdString();
    }

    // The quick switch's entries as the MENU button shows them.
    QStringList QuickSwitch(TFormMainOrvex* Form) {
        auto* button = Form->findChild<TAdvShapeButton*>(QStringLiteral("MainMenuShapeButton"));
        EXPECT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        TAdvPreviewMenu* menu = button->PreviewMenu();
        EXPECT_TRUE(menu && menu->IsMenuVisible());
        QStringList titles;
        if (menu) {
            for (const TAdvGlowButton* entry : menu->RightButtons()) {
                if (!entry->isHidden()) {
                    titles << entry->Caption();
                }
            }
            menu->HideMenu();
        }
        return titles;
    }

    // The steps, once the window is up; the caller closes the window after them.
    void Scenario(TFormMainOrvex* Form);

    QTemporaryDir Home;
    QStringList Shown;
    QStringList Questions;
    QTimer Answerer;
    TSimBox Multipoint{false};
    TSimBox Direct{true};
    std::vector<TSerialPortRecord> Listed;
    std::vector<TSerialPortRecord> Arriving;
    TPlatformQt* Platform = nullptr;
};

TEST_F(MainMenusE2E, PortMenuConnectsAndTheQuickSwitchFollowsTheController) {
    bool ran = false;
    const auto onShown = [&](TFormMainOrvex* Form) {
        StartScenario(
            Form,
            [&, Form] {
                ran = true;
                Scenario(Form);
                Form->close();
            },
            200);
    };
    const int result = RunProgram(TestApplication("WinMainMenusE2ETest"), onShown, [&](const QString& What) {
        if (What == QLatin1String("ProgramStart")) {
            Prepare();
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ran);
    // The simulated settings are all zero, so the checks after connecting ask for repairs (refused);
    // no connection failed.
    for (const QString& question : Questions) {
        EXPECT_FALSE(question.contains(QLatin1String("unable to connect"))) << question.toStdString();
    }
}

void MainMenusE2E::Scenario(TFormMainOrvex* Form) {
    // The main form's registration names the main thread and sets the form's font size.
    EXPECT_EQ(QThread::currentThread()->objectName(), QStringLiteral("FormMainOrvex_Thread"));
    EXPECT_EQ(Form->font().pointSize(), 9);

    // The two controllers' adapters arrive: the port list is rebuilt at the next tick, without the
    // Port menu being opened.
    TAction* portAction = OrvexControllerVcl->Action("ActGasEcuPort");
    ASSERT_NE(portAction, nullptr);
    EXPECT_TRUE(WaitFor([&] { return portAction->text().endsWith(QLatin1String("None")); }, 10s))
        << portAction->text().toStdString();
    Listed = Arriving;
    Platform->DevicesChanged();
    EXPECT_TRUE(WaitFor([&] { return !portAction->text().endsWith(QLatin1String("None")); }, 10s))
        << portAction->text().toStdString();

    // The drop-downs the start-up installs. The language button stays disabled until its action has
    // a handler; its menu is attached all the same.
    auto* languageButton = Form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBLanguageSelect"));
    ASSERT_NE(languageButton, nullptr);
    QMenu* language = languageButton->DropDownMenu();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->objectName(), QStringLiteral("AdvPopMnLanguage"));
    EXPECT_EQ(language->actions().size(), 16);
    for (const char* name : {"AdvGwBRecorderOperations", "AdvGwBDIEngineType", "AdvGwBPredefinedGasTab",
                             "AdvGwBPredefinedPairsTab", "AdvGwBOBDProtocol", "AdvGwBObdAutoConnect",
                             "AdvGwBDebugThreadOptions", "AdvGwBDebugClearVars", "AdvGwBDebugSoft"}) {
        if (QMenu* menu = Open(Form, name)) {
            menu->hide();
        }
    }
    QMenu* recorder =
        Form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBRecorderOperations"))->DropDownMenu();
    EXPECT_TRUE(Texts(recorder).contains(QStringLiteral("Zoom in")))
        << Texts(recorder).join('|').toStdString();

    // Both controllers are offered; the multipoint one is picked.
    QMenu* ports = Open(Form, "AdvGwBGasEcuPort");
    ASSERT_NE(ports, nullptr);
    QStringList offered;
    for (const QString& text : Texts(ports)) {
        if (text.contains(QLatin1String(" - Sim "))) {
            offered << text;
        }
    }
    EXPECT_EQ(offered, (QStringList{Multipoint.Name() + " - Sim MPI", Direct.Name() + " - Sim DI"}));
    ports->hide();
    PickPort(Form, Multipoint);
    auto* portButton = Form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBGasEcuPort"));
    EXPECT_TRUE(WaitFor([&] { return portButton->Caption().contains(Multipoint.Name()); }, 10s))
        << portButton->Caption().toStdString();
    const QStringList withMultipoint = QuickSwitch(Form);
    EXPECT_FALSE(withMultipoint.contains(QStringLiteral("DIRECT"))) << withMultipoint.join('|').toStdString();
    EXPECT_TRUE(withMultipoint.contains(QStringLiteral("Calibration")));

    PickPort(Form, Direct);
    EXPECT_TRUE(WaitFor([&] { return portButton->Caption().contains(Direct.Name()); }, 10s))
        << portButton->Caption().toStdString();
    const QStringList withDirect = QuickSwitch(Form);
    // The entries bound straight to an action show it.
    EXPECT_TRUE(withDirect.contains(QStringLiteral("Cylinders breaker...")))
        << withDirect.join('|').toStdString();
    EXPECT_FALSE(withDirect.contains(QString())) << withDirect.join('|').toStdString();
    EXPECT_TRUE(withDirect.contains(QStringLiteral("DIRECT"))) << withDirect.join('|').toStdString();
}

}  // namespace
