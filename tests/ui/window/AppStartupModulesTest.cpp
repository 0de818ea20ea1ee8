// labels: e2e
// The links start-up makes between the modules and the recorder: correction map 8 bounded by the
// DI reference delay, the DI readings refreshed with the main module's, the main module asking the
// DI module whether the ignition sequence can be detected, the recorder's channels prepared and
// hooked into the polling, the recorder actions showing the stored recorder settings, and the main
// window's direct-injection actions bound to the modules' state.

#include "App.Startup.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

class StartupModules : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("AppStartupModulesTest");
        ASSERT_TRUE(Home.isValid());
        // The INI file and the data folders lie in the test's own folder.
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        Tarvo = Startup->ModuleTarvo()->UIState();
        DI = Startup->ModuleDI()->UIState();
    }
    void TearDown() override {
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TStartup> Startup;
    TUIStateTarvo* Tarvo = nullptr;
    TUIStateDI* DI = nullptr;
};

TEST_F(StartupModules, CorrectionMap8IsBoundedByTheDIReferenceDelay) {
    TMapCorrs* map7 = Tarvo->FMapCorrs[6];
    TMapCorrs* map8 = Tarvo->FMapCorrs[7];
    for (TMapCorrs* map : {map7, map8}) {
        map->FCorrsValuesTypeRW->SetIntValue(MapCorrs_ValueTYPE_RW_AngleOffset_DI);
        map->Cell(3, 4)->SetNewValue(300);
    }
    DI->FDIRefDelay->SetIntValue(400);
    double min = -1;
    double max = -1;
    // The reference delay replaces the maximum only; the angle type's own range is 0..720.
    map8->Cell(14, 14)->GetValidValuesMinMax(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 400);
    map7->Cell(14, 14)->GetValidValuesMinMax(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 720);
    EXPECT_EQ(map8->FInvalidValueLevel, 0);

    // A smaller reference delay re-checks the cells at once: 300 degrees now lies beyond it.
    DI->FDIRefDelay->SetIntValue(250);
    EXPECT_EQ(map8->FInvalidValueLevel, 1);
    EXPECT_EQ(map7->FInvalidValueLevel, 0);
    DI->FDIRefDelay->SetIntValue(300);
    EXPECT_EQ(map8->FInvalidValueLevel, 0);
}

TEST_F(StartupModules, DIReadingsFollowTheMainModule) {
    // Each row: a change of the variable refreshes every dependant.
    const std::vector<std::pair<TVariable*, std::vector<TVariable*>>> rows = {
        {DI->FDILocalUnsupportedInjSeq, {Tarvo->FLocalIgnitionSequenceChanged}},
        {Tarvo->FRealAvgTg,
         {DI->FDILocalGasAngleDelayTime[1], DI->FDILocalGasAngleDelayTime[2],
          DI->FDILocalGasAngleDelayTime[3], DI->FDILocalGasAngleDelayTime[4], DI->FDIRealActualAngle}},
        {DI->FDILocalAvgRawTbW1,
         {DI->FDILocalGasAngleDelayTime[1], DI->FDILocalGasAngleDelayTime[2],
          DI->FDILocalGasAngleDelayTime[3], DI->FDILocalGasAngleDelayTime[4], DI->FDIRealActualAngle}},
    };
    for (const auto& [variable, dependants] : rows) {
        for (TVariable* dependant : dependants) {
            EXPECT_TRUE(variable->HasDependentVariable(dependant))
                << variable->Name().toStdString() << " -> " << dependant->Name().toStdString();
        }
    }

    // Seen from a control once the logic runs (as after the first showing): the main module's
    // ignition-sequence flag is shown again when the DI module finds the sequence unsupported.
    Startup->Logic()->OnProgramStart();
    Startup->Logic()->ForceRefreshUI();
    QLabel label;
    int updates = 0;
    Binder->BindReadOnly(Tarvo->FLocalIgnitionSequenceChanged, &label,
                         [&](const TVariableChange&) { ++updates; });
    Binder->ProcessBindingEvents(QString());
    updates = 0;
    DI->FDILocalUnsupportedInjSeq->SetEnabled(true);
    Binder->ProcessBindingEvents(QString());
    EXPECT_EQ(updates, 1);
    Binder->Unbind(&label);
}

TEST_F(StartupModules, TheMainModuleAsksTheDIModuleWhetherTheSequenceCanBeDetected) {
    ASSERT_TRUE(static_cast<bool>(Startup->ModuleTarvo()->FOnCheckIfCanDetectIgnSeqDI));
    const auto canDetect = [this] { return Startup->ModuleTarvo()->FOnCheckIfCanDetectIgnSeqDI(); };
    Tarvo->FConfigCylindersCount->SetIntValue(4);
    for (std::size_t cyl = 1; cyl <= 8; ++cyl) {
        DI->FDIRealTimePetrol[1][cyl]->SetDoubleValue(2.5);
    }
    DI->FDILocalIsAnySuspiciousPetrolTime->SetEnabled(false);
    EXPECT_TRUE(canDetect());
    DI->FDILocalIsAnySuspiciousPetrolTime->SetEnabled(true);
    EXPECT_FALSE(canDetect());
    DI->FDILocalIsAnySuspiciousPetrolTime->SetEnabled(false);
    // An active cylinder's petrol time at the detection threshold is too short.
    DI->FDIRealTimePetrol[1][2]->SetDoubleValue(0.15);
    EXPECT_FALSE(canDetect());
}

TEST_F(StartupModules, TheRecorderIsPreparedAndItsActionsShowItsStoredSettings) {
    // The main module's channels are recorded, and the polling step hands samples to the recorder.
    TDataRecorder* recorder = DataRecorder;
    ASSERT_NE(recorder, nullptr);
    EXPECT_GE(recorder->CurrentVariables()->IndexOf(QStringLiteral("RealSystemState")), 0);
    EXPECT_GE(recorder->CurrentVariables()->IndexOf(QStringLiteral("RealAutoReturnModeActive")), 0);
    EXPECT_TRUE(static_cast<bool>(Startup->Manager()->FOnRecorderAddSample));
    EXPECT_TRUE(static_cast<bool>(Startup->Manager()->FOnRecorderIsAutostartActive));

    // Stored: no autostart, no grid, the scale panel shown; the others keep their defaults.
    const QString product = Common->GetVerFileDescription().trimmed();
    Startup->ConfigObject()->Init(product.isEmpty() ? QStringLiteral("ORVEX") : product);
    {
        QFile ini(Startup->ConfigObject()->IniFilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Recorder]\nAutoStart=0\nGrid=0\nScalePanel=1\n");
    }
    Startup->ProgramStart();
    const struct {
        const char* Action;
        bool Checked;
    } expected[] = {
        {"ActRecorderAutostart", false},          {"ActTwoStRecorderAutostart", false},
        {"ActRecorderShowGrid", false},           {"ActTwoStRecorderShowGrid", false},
        {"ActRecorderViewScalePanel", true},      {"ActTwoStRecorderViewScalePanel", true},
        {"ActRecorderShowBackground", true},      {"ActRecorderTwinView", true},
        {"ActRecorderViewValuePanel", true},      {"ActRecorderViewFullGraphsRange", false},
        {"ActRecorderLoadOrderWhenBuffer", true}, {"ActTwoStRecorderLoadOrder", true},
    };
    for (const auto& e : expected) {
        auto* action = Startup->ActionList()->findChild<TAction*>(QLatin1String(e.Action));
        ASSERT_NE(action, nullptr) << e.Action;
        EXPECT_EQ(action->isChecked(), e.Checked) << e.Action;
    }
}

TEST_F(StartupModules, TheMainWindowsDirectActionsFollowTheModules) {
    // The main module in debug mode shows the direct-injection actions unless predefined settings
    // are active.
    Startup->ModuleTarvo()->SetDebug(true);
    auto* form = new TFormMainOrvexQuarn;
    Startup->Logic()->OnProgramStart();
    Startup->Logic()->ForceRefreshUI();
    auto* actions = form->findChild<QWidget*>(QStringLiteral("AdvTbDirectActions"));
    Binder->ForceBindingEvents(QString());
    EXPECT_FALSE(actions->isHidden());
    DI->FPredefinedSettings->SetIntValue(7);
    Binder->ProcessBindingEvents(QString());
    EXPECT_TRUE(actions->isHidden());
    DI->FPredefinedSettings->SetIntValue(0);
    Binder->ProcessBindingEvents(QString());
    EXPECT_FALSE(actions->isHidden());

    // The gas-table and pairing buttons follow the system state.
    QStringList bound;
    TVariableBindInfo* info = Binder->FindBindInfo(Tarvo->FRealSystemState);
    for (int i = 0; info && i < info->BindingCount(); ++i) {
        bound << info->GetBinding(i)->Control()->objectName();
    }
    EXPECT_TRUE(bound.contains(QStringLiteral("AdvGwBPredefinedGasTab"))) << bound.join(' ').toStdString();
    EXPECT_TRUE(bound.contains(QStringLiteral("AdvGwBPredefinedPairsTab"))) << bound.join(' ').toStdString();

    form->deleteLater();
    QCoreApplication::sendPostedEvents(form, QEvent::DeferredDelete);
}

}  // namespace
