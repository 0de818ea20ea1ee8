// labels: e2e
// The edition's customisation as start-up sets it up: the parameters bound to the modules'
// settings with their default hooks, debug codes and predicates, and the logic's standard settings
// of a section going through the catalogue's defaults.

#include "App.Custom.h"
#include "App.Startup.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"

#include "TestApplication.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

void MakeApplication() {
    TestApplication("AppStartupCustomTest");
}

TEST(StartupCustom, ParametersBoundToTheModulesAndStandardSettingsTakeTheEditionsDefaults) {
    MakeApplication();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    auto* startup = new TStartup;
    startup->DataModuleCreate();
    ASSERT_NE(Custom, nullptr);
    TUIStateTarvo* tarvo = startup->ModuleTarvo()->UIState();
    TUIStateOBD* obd = startup->ModuleOBD()->UIState();

    EXPECT_EQ(Custom->FManager, static_cast<IManager*>(startup->Manager()));
    EXPECT_EQ(Custom->FCustomRpmSourceTypes->FVariable, tarvo->FConfigRpmSource);
    EXPECT_EQ(Custom->FCustomMapCorrsBank[11]->FVariable, tarvo->FMapCorrs[11]->FCorrsBank);
    EXPECT_EQ(Custom->FCustomUniver2ValueType->FVariable, tarvo->FUniver2ValueType);
    EXPECT_EQ(Custom->FCustomOBDACEType->FVariable, obd->FOBDAutoClearErrorsType);
    // Offered as soon as the edition is applied (no controller yet: the multipoint offer).
    EXPECT_EQ(Custom->FCustomGasInjectorTypes->FValues.size(), 34u);
    EXPECT_EQ(Custom->FCustomPressureSensorTypes->FDebugValues,
              (std::vector<std::uint8_t>{PST_CCT6_FXPS, PST_CCT6D_FXPS}));
    EXPECT_TRUE(static_cast<bool>(Custom->FCustomUniver1RangeType->FApplyPredicate));
    EXPECT_FALSE(static_cast<bool>(Custom->FCustomUniver2RangeType->FApplyPredicate));

    // Standard settings of the configuration: the edition's defaults, the injector through the
    // module's own selection; the banks of a correction map are another section.
    tarvo->FConfigRpmSource->SetIntValue(RPMS_CAMSHAFT);
    tarvo->FConfigGasInjectors->SetIntValue(injMATRIX5ohm_1);
    tarvo->FConfigMasterModeType->SetIntValue(mmtSlave1);
    tarvo->FMapCorrs[0]->FCorrsBank->SetIntValue(MapCorrs_BANK_2);
    startup->Logic()->SetStandardSettings(TSectionNames{snTarvoConfig}, false);
    EXPECT_EQ(tarvo->FConfigRpmSource->IntValue(), RPMS_WIRE_NOT_CONNECTED);
    EXPECT_EQ(tarvo->FConfigGasInjectors->IntValue(), injGEMINI_37);
    EXPECT_EQ(tarvo->FConfigMasterModeType->IntValue(), mmtDisabled);
    EXPECT_EQ(tarvo->FMapCorrs[0]->FCorrsBank->IntValue(), MapCorrs_BANK_2);

    startup->DataModuleDestroy();
    delete startup;
    EXPECT_EQ(Custom, nullptr);
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// Every code a customisation menu can offer, under any controller, shows a text a technician
// reads: never the enumeration's identifier ("injZatraBrool_39", "EMUL_12Vout_VALVE").
TEST(StartupCustom, EveryChoiceOfEveryParameterShowsAReadableText) {
    MakeApplication();
    std::vector<QString> shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown.push_back(Text); };
    auto* startup = new TStartup;
    startup->DataModuleCreate();
    ASSERT_NE(Custom, nullptr);
    // One word joined by underscores, or a lower-case prefix glued to upper-case letters.
    const QRegularExpression identifier(QStringLiteral("^\\.*(\\w+_\\w+|[a-z]+[A-Z]\\w*)$"));
    const QRegularExpression unknown(QStringLiteral("^Unknown \\[\\d+\\]$"));
    QStringList found;
    for (const auto& param : Custom->Params()) {
        for (int code = 0; code < 256; ++code) {
            const QString name = param->GetRawParamName(static_cast<std::uint8_t>(code));
            if (!unknown.match(name).hasMatch() && identifier.match(name).hasMatch()) {
                found << param->Name() + QLatin1Char(' ') + QString::number(code) + QStringLiteral(": ") +
                             name;
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    // The texts the Parts give for these models.
    const struct {
        TCustomParamByte* Param;
        int Code;
        const char* Name;
    } given[] = {
        {Custom->FCustomGasInjectorTypes, injZatraBrool_39, "ZATRA BROOL (1.9ohms)"},
        {Custom->FCustomGasInjectorTypes, injZatraKalde_42, "ZATRA KALDE (1.9ohms)"},
        {Custom->FCustomGasInjectorTypes, injMATRIX5ohm_1, "MATRIX (5ohms)"},
        {Custom->FCustomGasInjectorTypes, injRAIL_IG7_38, "RAIL IG7 (2ohms)"},
        {Custom->FCustom12VOut1, EMUL_12Vout_VALVE, "Simultaneously with gas valve"},
        {Custom->FCustom12VOut2, EMUL_12Vout_HIGH_LOAD, ".Enable for high load"},
        {Custom->FCustomDIEngineTypeTypes, ENGINE_standard, "Standard - universal emulation"},
        {Custom->FCustomEzpTypes, EZP_MANUAL, "Manual"},
    };
    for (const auto& row : given) {
        EXPECT_EQ(row.Param->GetRawParamName(static_cast<std::uint8_t>(row.Code)),
                  QString::fromUtf8(row.Name))
            << row.Param->Name().toStdString();
    }
    startup->DataModuleDestroy();
    delete startup;
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
