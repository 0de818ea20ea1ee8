#pragma once
// The configuration engine and its six pages over the program's real objects (start-up data
// modules, event engine, main form), OFF-LINE (ConfigPages), or connected to a simulated controller
// whose main module is version 1 (ConfigPagesConnected); the tests of the pages share them. With
// WithDi set before SetUp, the DI engine and the four DI pages are made too, as the main block
// makes them. Warning beeps are recorded (Beeps), not played.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "GlowButtonMenu.h"
#include "Lib.Binder.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.Qt.h"
#include "Platform.SerialPorts.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "Win.DlgPicture.h"
#include "Win.EngineConfiguration.h"
#include "Win.EngineDI.h"
#include "Win.FormMain.h"
#include "Win.PageConfigAdvanced.h"
#include "Win.PageConfigAutoReturn.h"
#include "Win.PageConfigBasic.h"
#include "Win.PageConfigExtended.h"
#include "Win.PageConfigInjectors.h"
#include "Win.PageConfigSwitching.h"
#include "Win.PageDIConfig.h"
#include "Win.PageDIEmulation.h"
#include "Win.PageDIExtended.h"
#include "Win.PageDIStrategies.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

template <class T>
T* Find(TEngineDrivenPage* Page, const char* Name) {
    return Page->PnlPage()->findChild<T*>(QLatin1String(Name));
}

// The top level of a glow button's menu as a user sees it: item captions ("-" a separator) with the
// number of items of a submenu after a slash.
inline QStringList MenuShape(TAdvGlowButton* Button) {
    QStringList shape;
    QMenu* menu = OpenedMenu(Button);
    if (!menu) {
        return shape;
    }
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            shape << QStringLiteral("-");
        } else if (item->menu()) {
            shape << item->text() + QLatin1Char('/') + QString::number(item->menu()->actions().size());
        } else {
            shape << item->text();
        }
    }
    return shape;
}

// The (sub)menu item with that caption.
inline QAction* ItemByText(TAdvGlowButton* Button, const QString& Caption) {
    QMenu* menu = OpenedMenu(Button);
    if (!menu) {
        return nullptr;
    }
    for (QAction* item : menu->findChildren<QAction*>()) {
        if (item->text() == Caption && !item->menu()) {
            return item;
        }
    }
    return nullptr;
}

// The program's platform with its warning beeps recorded, by caller, and no sound played (the
// message boxes' sounds would wait on an audio device the test machine lacks).
class TBeepRecordingPlatform : public TPlatformQt {
public:
    void WarningBeep(const QString& Caller, bool) override { Beeps << Caller; }
    void PlayBeep(int) override {}
    void Beep(int, int) override {}
    QStringList Beeps;
};

class TConfigPagesStartup : public TStartup {
public:
    TBeepRecordingPlatform* Platform = nullptr;

protected:
    void CreatePlatform() override {
        Platform = new TBeepRecordingPlatform;
        FPlatform = Own(Platform, "TPlatformQt");
    }
};

class ConfigPages : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("WinEngineConfigurationTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        auto startup = std::make_unique<TConfigPagesStartup>();
        BeepStartup = startup.get();
        Startup = std::move(startup);
        Startup->DataModuleCreate();
        Events = new TEventEngine;
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        Engine = new TEngineConfiguration;
        if (WithDi) {
            EngineDi = new TEngineDI;
        }
        Basic = TBaseView::Create<TPageConfigBasic>();
        Pages = {Basic,
                 TBaseView::Create<TPageConfigSwitching>(),
                 AutoReturn = TBaseView::Create<TPageConfigAutoReturn>(),
                 TBaseView::Create<TPageConfigAdvanced>(),
                 TBaseView::Create<TPageConfigExtended>(),
                 Injectors = TBaseView::Create<TPageConfigInjectors>()};
        if (WithDi) {
            DiPages = {DiEmulation = TBaseView::Create<TPageDIEmulation>(),
                       DiStrategies = TBaseView::Create<TPageDIStrategies>(),
                       DiConfig = TBaseView::Create<TPageDIConfig>(),
                       DiExtended = TBaseView::Create<TPageDIExtended>()};
            Pages.insert(Pages.end(), DiPages.begin(), DiPages.end());
        }
        Startup->ProgramStart();
        // The first showing starts the controller and its logic, OFF-LINE; the build tree's
        // incomplete installation is accepted.
        Config->Preferences()->StoreGasEcuAutoConnect(false);
        Tarvo = OrvexManager->FindModule<TModuleTarvo>();
        Obd = OrvexManager->FindModule<TModuleOBD>();
        Di = OrvexManager->FindModule<TModuleDI>();
        // Records every question and answers it with the answer asked for.
        QObject::connect(&Answer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            QStringList texts;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                texts << label->text();
            }
            Questions << texts.join(' ');
            // A box without that answer (a message after a question) is acknowledged.
            auto* button = box->findChild<QPushButton*>(AnswerWith);
            if (!button) {
                button = box->findChild<QPushButton*>(QStringLiteral("OK"));
            }
            if (button) {
                button->click();
            }
        });
        Answer.start(5);
        Form->show();
        Binder->ProcessBindingEvents(QString());
        Questions.clear();
    }
    void TearDown() override {
        Answer.stop();
        delete TDlgPicture::Instance();
        if (OrvexControllerVcl && Form && Form->isVisible()) {
            OrvexControllerVcl->ProgramClose();
        }
        for (TEngineDrivenPage* page : Pages) {
            page->deleteLater();
            QCoreApplication::sendPostedEvents(page, QEvent::DeferredDelete);
        }
        delete Form.data();
        delete EngineDi;
        delete Engine;
        delete Events;
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    template <class T>
    static T* On(TEngineDrivenPage* Page, const char* Name) {
        return Page->PnlPage()->findChild<T*>(QLatin1String(Name));
    }
    template <class Fn>
    static void Write(Fn&& Change) {
        TVariable::TSectionLock lock("test");
        Change();
    }
    // The main tick's binding pass.
    static void Tick() { Binder->ProcessBindingEvents(QString()); }
    // The menu item with that tag (a choice's code, a value's index), as a user reaches it.
    static QAction* Item(TAdvGlowButton* Button, int Tag) { return GlowMenuItemByTag(Button, Tag); }

    QTemporaryDir Home;
    std::unique_ptr<TStartup> Startup;
    TEventEngine* Events = nullptr;
    QPointer<TFormMainOrvex> Form;
    TEngineConfiguration* Engine = nullptr;
    bool WithDi = false;
    TEngineDI* EngineDi = nullptr;
    TConfigPagesStartup* BeepStartup = nullptr;
    QStringList& Beeps() { return BeepStartup->Platform->Beeps; }
    TPageConfigBasic* Basic = nullptr;
    TPageConfigAutoReturn* AutoReturn = nullptr;
    TPageDIEmulation* DiEmulation = nullptr;
    TPageDIStrategies* DiStrategies = nullptr;
    TPageDIConfig* DiConfig = nullptr;
    TPageDIExtended* DiExtended = nullptr;
    std::vector<TEngineDrivenPage*> DiPages;
    TPageConfigInjectors* Injectors = nullptr;
    std::vector<TEngineDrivenPage*> Pages;
    TModuleTarvo* Tarvo = nullptr;
    TModuleOBD* Obd = nullptr;
    TModuleDI* Di = nullptr;
    QTimer Answer;
    QString AnswerWith = QStringLiteral("Yes");
    QStringList Questions;
    QStringList Shown;
};

// Connected to a simulated controller whose main module is version 1; with Di, a direct-injection
// controller whose DI module has version DiVersion.
class ConfigPagesConnected : public ConfigPages {
protected:
    explicit ConfigPagesConnected(bool Di = false, std::uint8_t DiVersion = 7)
        : Identity(MakeIdentity(Di, DiVersion)) {
        WithDi = Di;
        Sim.SetIdentity(Identity);
        // Ignition on: the cylinder count may change (not while waiting for or running on gas).
        Tarvo1.SetSystemState(1);
    }
    void SetUp() override {
        ConfigPages::SetUp();
        auto* composite = Startup->Manager()->Communicator();
        auto* serial = composite ? composite->findChild<TCommunicator*>(CommunicatorSerialComName) : nullptr;
        ASSERT_NE(serial, nullptr);
        OrvexControllerVcl->ActGasEcuChangePortExecute(serial, Sim.PortPath());
        ASSERT_TRUE(OrvexManager->IsApplicationModeActive());
        Tick();
        Questions.clear();
    }
    // Nothing of the configuration waits to be written, and the controller got no write.
    void ExpectNothingSent(int WritesBefore) {
        EXPECT_FALSE(OrvexManager->GetPendingSettingsWrite());
        EXPECT_EQ(Sim.RequestCount(16), WritesBefore);
    }

    static TSimIdentity MakeIdentity(bool Di, std::uint8_t DiVersion) {
        TSimIdentity identity;
        identity.Record.AppMainModuleVersion = 1;
        identity.Record.AppExt1ModuleVersion = DiVersion;
        if (Di) {
            identity.Record.AppType = 2;  // direct injection
            identity.Record.AppTarget = 1;
            identity.Record.BootTarget = 1;
            identity.Record.ApplicationType = AT_DI_M48_std;
        }
        return identity;
    }

    TSimulatedController Sim;
    TSimIdentity Identity;
    TSimTarvo Tarvo1{Sim, 1};
    TSimDi SimDi{Sim, Identity.Record.AppExt1ModuleVersion};
    TSimObd SimObd{Sim, Identity.Record.AppExt2ModuleVersion};
    TSimEmul SimEmul{Sim, Identity.Record.AppExt3ModuleVersion};
};
