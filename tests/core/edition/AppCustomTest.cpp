// labels: core
// The edition's customisation: a parameter's names, availability, stepping and defaults; the
// catalogue's parameters in their order, the offers of each edition and controller, languages,
// colours, validation and defaults by section; the correction range and value-type names.

#include "App.Custom.h"
#include "FakeModuleHost.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests the customisation catalogue that decides which codes each configuration byte may take for
// an edition and controller. A single TCustomParam is checked first against its own byte variable:
// names, availability, stepping through the offer, and writing defaults. A TCustom is then wired
// to TCustomManager. Its Type is the only input, and GetDirectInjection is true only for
// AT_DI_M48_std. The catalogue is customised per edition and checked for its 65 parameters, offer
// sizes, defaults, languages, colours, validation and section-wise resets. Parameters need
// variables before ValidateCustomParams or any reset, and Initialize with false needs a manager.
class TCustomManager : public TFakeManager {
public:
    TApplicationType Type = AT_PRODUCTION;
    bool GetDirectInjection() override { return Type == AT_DI_M48_std; }
    TApplicationType GetSoftwareApplicationType() override { return Type; }
};

// Reads the parameter's offer as a vector of its enum type, so whole offers compare with EXPECT_EQ
// against typed lists.
template <typename E>
std::vector<E> Codes(const TCustomParam<E>* Param) {
    return Param->Values();
}

// Passes only if Fn throws E with exactly Message. If Fn returns normally, a failure is added. An
// exception of another type escapes the helper.
template <typename E>
void ExpectRaises(const std::function<void()>& Fn, const QString& Message) {
    try {
        Fn();
        ADD_FAILURE() << "nothing raised, expected " << Message.toStdString();
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

// ------------------------------------------------------------------------------------------------
// One parameter

struct CustomParam : ::testing::Test {
    TCustom Custom;
    TVariableList Vars;
    // The variable starts at 0 in section TarvoConfig. Tests choose the selected code by writing
    // it with SetIntValue.
    TByteVariable* Var = TByteVariable::CreateParam(&Vars, QStringLiteral("TarvoConfig:ConfigRpmSource"), 0);
    // The name table is looked up by code. A code past its five entries is named 'Unknown [n]', as
    // GetParamName(9) shows below.
    TCustomParam<TRpmSource>* Param =
        new TCustomParam<TRpmSource>(&Custom, QStringLiteral("Rpm"),
                                     std::vector<QString>{"Unknown", "Wire not connected", "RPM signal",
                                                          "Signal \"engine running\"", "Camshaft sensor"});
    // FVariable is assigned after construction. Without it, a reset raises an EProgrammingError
    // naming the parameter.
    CustomParam() { Param->FVariable = Var; }
};

// GetSelectedParamName names the variable's current code. Clearing FNameMapper turns a name lookup
// into an EProgrammingError carrying the parameter's name.
TEST_F(CustomParam, NamesFromTheTableOrUnknownAndAMapperIsRequired) {
    EXPECT_EQ(Param->GetParamName(RPMS_CAMSHAFT), "Camshaft sensor");
    EXPECT_EQ(Param->GetParamName(9), "Unknown [9]");
    Var->SetIntValue(RPMS_RPM_SIGNAL);
    EXPECT_EQ(Param->GetSelectedParamName(), "RPM signal");
    Param->FNameMapper = nullptr;
    ExpectRaises<EProgrammingError>(
        [&] { Param->GetParamName(1); },
        "$$$$ Uncertain how to convert enum param to string. Provide NameMapper [Rpm]");
}

// A code counts as available only when it is offered, is not a debug code outside debug mode, and
// passes FApplyPredicate if one is set. IsSelectedAvailable gives the same answer for the
// variable's current code.
TEST_F(CustomParam, AvailabilityNeedsTheOfferTheDebugModeAndThePredicate) {
    Param->Customize({RPMS_WIRE_NOT_CONNECTED, RPMS_RPM_SIGNAL, RPMS_CAMSHAFT}, RPMS_RPM_SIGNAL);
    Param->SetDebugCodes({RPMS_CAMSHAFT}, false);
    struct TRow {
        const char* Case;
        bool Debug;
        bool RejectSignal;
        TRpmSource Code;
        bool Available;
    } const rows[] = {
        {"offered", false, false, RPMS_RPM_SIGNAL, true},
        {"named but not offered", false, false, RPMS_INJECTORS, false},
        {"debug-only outside debug mode", false, false, RPMS_CAMSHAFT, false},
        {"debug-only in debug mode", true, false, RPMS_CAMSHAFT, true},
        {"rejected by the predicate", false, true, RPMS_RPM_SIGNAL, false},
    };
    for (const TRow& r : rows) {
        // The debug flag and the predicate are set again on every row, so no row inherits the
        // previous row's setting.
        Param->SetDebugCodes({RPMS_CAMSHAFT}, r.Debug);
        // An empty TCodePredicate applies no filter. The lambda rejects RPMS_RPM_SIGNAL alone.
        Param->FApplyPredicate = r.RejectSignal
                                     ? TCodePredicate([](std::uint8_t c) { return c != RPMS_RPM_SIGNAL; })
                                     : TCodePredicate();
        EXPECT_EQ(Param->IsParamAvailable(r.Code), r.Available) << r.Case;
        Var->SetIntValue(r.Code);
        EXPECT_EQ(Param->IsSelectedAvailable(), r.Available) << r.Case;
    }
}

// FidSelectedItemIndex is the current code's position in the full offer, or -1 when the code is
// not offered or is rejected. Next and previous return the neighbouring accepted code, or -1 at an
// end. A value that is not found starts from the first or last accepted code.
TEST_F(CustomParam, SteppingSkipsRejectedCodesAndNeverWraps) {
    Param->Customize({RPMS_WIRE_NOT_CONNECTED, RPMS_RPM_SIGNAL, RPMS_INJECTORS, RPMS_CAMSHAFT},
                     RPMS_RPM_SIGNAL);
    Param->SetDebugCodes({RPMS_INJECTORS}, false);  // stepping does not look at debug codes
    const auto notSignal = [](std::uint8_t c) { return c != RPMS_RPM_SIGNAL; };
    struct TRow {
        const char* Case;
        bool Predicate;
        int Value;
        // Example: with the predicate on and the value RPMS_INJECTORS, the index stays 2, its
        // place in the four-code offer. The previous item skips the rejected RPMS_RPM_SIGNAL and
        // lands on RPMS_WIRE_NOT_CONNECTED.
        int Index, Next, Previous;
    } const rows[] = {
        {"first", false, RPMS_WIRE_NOT_CONNECTED, 0, RPMS_RPM_SIGNAL, -1},
        {"middle", false, RPMS_RPM_SIGNAL, 1, RPMS_INJECTORS, RPMS_WIRE_NOT_CONNECTED},
        {"last", false, RPMS_CAMSHAFT, 3, -1, RPMS_INJECTORS},
        {"not offered", false, RPMS_UNKNOWN, -1, RPMS_WIRE_NOT_CONNECTED, RPMS_CAMSHAFT},
        {"rejected value starts from the ends", true, RPMS_RPM_SIGNAL, -1, RPMS_WIRE_NOT_CONNECTED,
         RPMS_CAMSHAFT},
        {"rejected code skipped", true, RPMS_WIRE_NOT_CONNECTED, 0, RPMS_INJECTORS, -1},
        {"rejected code skipped backwards", true, RPMS_INJECTORS, 2, RPMS_CAMSHAFT, RPMS_WIRE_NOT_CONNECTED},
    };
    for (const TRow& r : rows) {
        Param->FApplyPredicate = r.Predicate ? TCodePredicate(notSignal) : TCodePredicate();
        Var->SetIntValue(r.Value);
        EXPECT_EQ(Param->FidSelectedItemIndex(), r.Index) << r.Case;
        EXPECT_EQ(Param->GetNextItem(), r.Next) << r.Case;
        EXPECT_EQ(Param->GetPreviousItem(), r.Previous) << r.Case;
    }
}

// Customize stores the offer and the default without touching the variable. ResetDefaultValue
// always writes the default. ResetDefaultValueIfActiveNotSupported writes it only when the current
// code is outside the offer. With FOnSetDefaultValue set, the default goes to the hook instead of
// the variable.
TEST_F(CustomParam, DefaultsGoThroughTheHookOrIntoTheVariable) {
    // A default outside the offer is accepted and written all the same.
    Param->Customize({RPMS_RPM_SIGNAL, RPMS_CAMSHAFT}, RPMS_INJECTORS);
    Var->SetIntValue(RPMS_CAMSHAFT);
    EXPECT_EQ(Var->IntValue(), RPMS_CAMSHAFT);  // customising leaves the variable alone
    // RPMS_CAMSHAFT is offered, so nothing is reset here.
    Param->ResetDefaultValueIfActiveNotSupported();
    EXPECT_EQ(Var->IntValue(), RPMS_CAMSHAFT);
    Param->ResetDefaultValue();
    EXPECT_EQ(Var->IntValue(), RPMS_INJECTORS);
    Param->ResetDefaultValueIfActiveNotSupported();  // 3 is not offered: back to the default
    EXPECT_EQ(Var->IntValue(), RPMS_INJECTORS);

    std::vector<int> hooked;
    Param->FOnSetDefaultValue = [&](std::uint8_t Code) { hooked.push_back(Code); };
    // RPMS_UNKNOWN is not offered, so a reset is due. The hook receives the default
    // RPMS_INJECTORS, and the variable keeps RPMS_UNKNOWN.
    Var->SetIntValue(RPMS_UNKNOWN);
    Param->ResetDefaultValueIfActiveNotSupported();
    EXPECT_EQ(hooked, std::vector<int>{RPMS_INJECTORS});
    EXPECT_EQ(Var->IntValue(), RPMS_UNKNOWN);

    Param->FOnSetDefaultValue = nullptr;
    // With the hook cleared and no variable, the reset has nowhere to write and raises.
    Param->FVariable = nullptr;
    ExpectRaises<EProgrammingError>([&] { Param->ResetDefaultValue(); },
                                    "$$$$ Variable not assigned to Rpm. Do it in TStartup.InitializeConfig ");
}

// ------------------------------------------------------------------------------------------------
// The catalogue

struct Catalogue : ::testing::Test {
    TCustomManager Manager;
    TCustom Custom;
    // CustomizeParams reads the controller type through FManager, so the manager is wired in
    // before any Apply.
    Catalogue() { Custom.FManager = &Manager; }
    // Sets the type the manager reports, then rebuilds the offers and defaults for the edition,
    // which defaults to CPV_QUARN_ORVEX.
    void Apply(TApplicationType Type, TCustomProductVersion Edition = CPV_QUARN_ORVEX) {
        Manager.Type = Type;
        Custom.CustomizeParams(Edition);
    }
};

// The list exists as soon as TCustom is constructed, before any edition is applied. The twelve
// correction maps sit between indices 11 and 46 as function, value type and bank triples. Map i,
// counted from 0, has its function at 11+3i, its value type at 12+3i and its bank at 13+3i. So
// FCustomMapCorrsValuesRW[6] is params[30], and map 12's bank is params[46].
TEST_F(Catalogue, SixtyFiveParametersInTheirOrder) {
    const auto& params = Custom.Params();
    ASSERT_EQ(params.size(), 65u);
    const char* const first[] = {
        "CustomGasLevelSensor",     "CustomReducerTempSource",   "CustomRpmSource",
        "CustomGasInjector",        "CustomPressureSensorTypes", "CustomDriverPanel",
        "CustomDIEngineType",       "CustomCylinderCount",       "CustomMasterModeTypes",
        "CustomGasTempSensorTypes", "CustomCalcedPcolForMaps",   "CustomMapCorrsFunc1",
        "CustomMapCorrsValRW1",     "CustomMapCorrsBank1",       "CustomMapCorrsFunc2"};
    for (std::size_t i = 0; i < std::size(first); ++i) {
        EXPECT_EQ(params[i]->Name(), first[i]) << i;
    }
    EXPECT_EQ(params[44]->Name(), "CustomMapCorrsFunc12");
    EXPECT_EQ(params[46]->Name(), "CustomMapCorrsBank12");
    // These eighteen follow the maps at index 47 and end at 64, the last entry, which
    // FCustom12VOut2 points to.
    const char* const last[] = {"CustomUniver1CorrFunc",  "CustomUniver2CorrFunc",  "CustomUniver1RangeType",
                                "CustomUniver2RangeType", "CustomUniver1ValueType", "CustomUniver2ValueType",
                                "CustomOBDAdaptType",     "CustomOBDACEType",       "CustomEmulation1",
                                "CustomEmulation2",       "CustomEcwTypes",         "CustomEzpTypes",
                                "CustomEzpInputType",     "CustomEppTypes",         "CustomEppRType",
                                "CustomEocTypes",         "Custom12VOut1",          "Custom12VOut2"};
    for (std::size_t i = 0; i < std::size(last); ++i) {
        EXPECT_EQ(params[47 + i]->Name(), last[i]) << i;
    }
    EXPECT_EQ(Custom.FCustomMapCorrsValuesRW[6], params[30].get());
    EXPECT_EQ(Custom.FCustom12VOut2, params[64].get());
    for (const auto& p : params) {
        EXPECT_TRUE(p->FValues.empty()) << p->Name().toStdString();  // nothing offered before an edition
    }
}

// Offer sizes per controller after Apply. Both universal range parameters share one offer, and
// both 12V outputs share one count, on each row. The last four checks hold the same count on every
// controller. Only AT_DI_M48_std offers more than one engine (63); all other rows offer 1.
TEST_F(Catalogue, CountsOfEachOfferByController) {
    struct TRow {
        TApplicationType Type;
        std::size_t Injectors, Rpm, Cylinders, Engines, Univer1Ranges, Adapt, Out1, Out2, Epp, Out12V, Ecw,
            Ezp, Eoc, EzpInput, Pressure, CalcedPcol;
    } const rows[] = {
        {AT_DI_M48_std, 13, 2, 4, 63, 29, 2, 5, 5, 6, 23, 10, 27, 5, 3, 2, 2},
        {AT_MPI_M48_std, 34, 4, 7, 1, 27, 4, 2, 3, 6, 24, 1, 1, 1, 1, 2, 2},
        {AT_MPI_M32M32_expert, 34, 4, 7, 1, 27, 4, 2, 3, 6, 24, 1, 1, 1, 1, 2, 2},
        {AT_MPI_S24_std, 34, 4, 4, 1, 12, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 1},
        {AT_MPI_M32_eco, 34, 4, 4, 1, 12, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 1},
        {AT_MPI_M32M32_basic, 34, 4, 7, 1, 18, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 1},
        {AT_MPI_M32M32_obd, 34, 4, 7, 1, 24, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 2},
        {AT_DIESEL_M48_std, 34, 4, 4, 1, 24, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 2},  // ranges of the one before
        {AT_PRODUCTION, 34, 4, 7, 1, 24, 4, 1, 1, 1, 20, 1, 1, 1, 1, 2, 1},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(EnumName(r.Type).toStdString());
        // Every row customises the same catalogue in turn, so a row can see what earlier rows left
        // behind, as the diesel row's comment notes.
        Apply(r.Type);
        EXPECT_EQ(Custom.FCustomGasInjectorTypes->FValues.size(), r.Injectors);
        EXPECT_EQ(Custom.FCustomRpmSourceTypes->FValues.size(), r.Rpm);
        EXPECT_EQ(Custom.FCustomCylinderCount->FValues.size(), r.Cylinders);
        EXPECT_EQ(Custom.FCustomDIEngineTypeTypes->FValues.size(), r.Engines);
        EXPECT_EQ(Custom.FCustomUniver1RangeType->FValues.size(), r.Univer1Ranges);
        EXPECT_EQ(Custom.FCustomUniver2RangeType->FValues, Custom.FCustomUniver1RangeType->FValues);
        EXPECT_EQ(Custom.FCustomOBDAdaptType->FValues.size(), r.Adapt);
        EXPECT_EQ(Custom.FCustomEmulation1->FValues.size(), r.Out1);
        EXPECT_EQ(Custom.FCustomEmulation2->FValues.size(), r.Out2);
        EXPECT_EQ(Custom.FCustomEppTypes->FValues.size(), r.Epp);
        EXPECT_EQ(Custom.FCustom12VOut1->FValues.size(), r.Out12V);
        EXPECT_EQ(Custom.FCustom12VOut2->FValues.size(), r.Out12V);
        EXPECT_EQ(Custom.FCustomEcwTypes->FValues.size(), r.Ecw);
        EXPECT_EQ(Custom.FCustomEzpTypes->FValues.size(), r.Ezp);
        EXPECT_EQ(Custom.FCustomEocTypes->FValues.size(), r.Eoc);
        EXPECT_EQ(Custom.FCustomEzpInputType->FValues.size(), r.EzpInput);
        EXPECT_EQ(Custom.FCustomPressureSensorTypes->FValues.size(), r.Pressure);
        EXPECT_EQ(Custom.FCustomCalcedPcolForMaps->FValues.size(), r.CalcedPcol);
        EXPECT_EQ(Custom.FCustomGasLevelSensorTypes->FValues.size(), 7u);
        EXPECT_EQ(Custom.FCustomMasterModeTypes->FValues.size(), 5u);
        EXPECT_EQ(Custom.FCustomDriverPanelTypes->FValues.size(), 3u);
        EXPECT_EQ(Custom.FCustomOBDACEType->FValues.size(), 3u);
    }
}

// LinearRangeList returns the range codes of the list named by a letter. The sizes match the
// Univer1Ranges column above: E's 29 for the DI controller, B's 27 for M48 and expert, A's 12, C's
// 18 and D's 24.
TEST_F(Catalogue, RangeListsAndPresetListsAsTheirEnumerationsGiveThem) {
    EXPECT_EQ(LinearRangeList('A').size(), 12u);
    EXPECT_EQ(LinearRangeList('B').size(), 27u);
    EXPECT_EQ(LinearRangeList('C').size(), 18u);
    EXPECT_EQ(LinearRangeList('D').size(), 24u);
    EXPECT_EQ(LinearRangeList('E').size(), 29u);
    // List B: the seven voltages, then A reordered with Teng after Tred, then the deltas and loads.
    const auto b = LinearRangeList('B');
    EXPECT_EQ(b[1], LinearCorr_Range_VoltAnOut1);
    EXPECT_EQ(b[7], LinearCorr_Range_Pred);
    EXPECT_EQ(b[15], LinearCorr_Range_Teng);
    EXPECT_EQ(b.back(), LinearCorr_Range_CalcedPcolWide);
    const auto e = LinearRangeList('E');
    EXPECT_EQ(e[10], LinearCorr_Range_RawTb_DI);
    EXPECT_EQ(e[18], LinearCorr_Range_RawTbDelta_DI);

    // No code offered twice, and never the unknown one.
    for (char list : {'A', 'B', 'C', 'D', 'E'}) {
        auto codes = LinearRangeList(list);
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << list;
        EXPECT_NE(codes.front(), LinearCorr_Range_UNKNOWN) << list;
    }
    // The DI engine offer runs from ENGINE_standard to the Mazda entry, and each engine listed
    // below is left out of it.
    const auto engines = DIEngineOffer();
    EXPECT_EQ(engines.front(), ENGINE_standard);
    EXPECT_EQ(engines.back(), ENGINE_MAZDA_6_25SkyActive_PYFB_143kW_194KM_2018_RL);
    for (TDIEngineType left :
         {ENGINE_UNKNOWN, ENGINE_current_0dot5A_fullOpen, ENGINE_current_4A_fullOpen,
          ENGINE_OPEL_INSIGNIA_20T_162kW_220KM_AAZA_xxx_ACDelco, ENGINE_RENAULT_MEGANE_133T_85kW_115KM_2018,
          ENGINE_ALFA_ROMEO_20T_206kW_280KM_2018, ENGINE_LEXUS_GS300_20T_DUAL_180kW_245KM_2019_RL,
          ENGINE_FORD_FOCUS_15_EcoBoost_DUAL_110kW_150KM_2019_3cyl}) {
        EXPECT_EQ(std::count(engines.begin(), engines.end(), left), 0) << EnumName(left).toStdString();
    }
    // The EZP offer leaves out one model and the unknown code.
    const auto ezp = EzpOffer();
    EXPECT_EQ(std::count(ezp.begin(), ezp.end(), EZP_HYUNDAI_IX35_16GDI_99kW_135KM_2013), 0);
    EXPECT_EQ(std::count(ezp.begin(), ezp.end(), EZP_UNKNOWN), 0);
    EXPECT_EQ(UniverRangeDebugList().size(), 13u);
    EXPECT_EQ(Out12VDebugList().size(), 17u);  // codes 8 to 24
}

// Applying a multipoint controller after direct injection replaces the DI offers and defaults
// instead of adding to them. The second half therefore sees, for example, seven cylinder counts
// instead of four, and only MapCorrs_FUNC_Unavailable for map 7.
TEST_F(Catalogue, DirectInjectionThenMultipointLeavesTheMultipointOffer) {
    Apply(AT_DI_M48_std);
    EXPECT_EQ(Codes(Custom.FCustomCylinderCount),
              (std::vector<TCylinderCount>{CYL_CNT_3, CYL_CNT_4, CYL_CNT_6, CYL_CNT_8}));
    EXPECT_EQ(Custom.FCustomUniver2RangeType->DefaultValue(), LinearCorr_Range_VoltAnIn2);
    EXPECT_EQ(Custom.FCustomMapCorrsFunction[7]->DefaultValue(), MapCorrs_FUNC_AngleOffset_DI);
    EXPECT_EQ(Codes(Custom.FCustomMapCorrsValuesRW[4]),
              std::vector<TMapCorrsValueTypeRW>{MapCorrs_ValueTYPE_RW_XgateLoopUs_DI});
    // The DI offer for the first 12V output leaves out the fuel-pump cut-off.
    const auto out12 = Codes(Custom.FCustom12VOut1);
    EXPECT_EQ(std::count(out12.begin(), out12.end(), EMUL_12Vout_CUT_OFF_FUEL_PUMP), 0);

    Apply(AT_MPI_M32M32_basic);
    EXPECT_EQ(Codes(Custom.FCustomCylinderCount),
              (std::vector<TCylinderCount>{CYL_CNT_1, CYL_CNT_2, CYL_CNT_3, CYL_CNT_4, CYL_CNT_5, CYL_CNT_6,
                                           CYL_CNT_8}));
    // For AT_MPI_M32M32_basic the cylinder default is eight. The diesel catalogue below defaults
    // to four.
    EXPECT_EQ(Custom.FCustomCylinderCount->DefaultValue(), CYL_CNT_8);
    EXPECT_EQ(
        Codes(Custom.FCustomRpmSourceTypes),
        (std::vector<TRpmSource>{RPMS_WIRE_NOT_CONNECTED, RPMS_RPM_SIGNAL, RPMS_INJECTORS, RPMS_CAMSHAFT}));
    EXPECT_EQ(Codes(Custom.FCustomUniver1CorrFunc), std::vector<TLinearCorrFunc>{LinearCorr_FUNC_GasCorr});
    EXPECT_EQ(Custom.FCustomUniver1RangeType->DefaultValue(), LinearCorr_Range_Pred);
    EXPECT_EQ(Codes(Custom.FCustomEmulation1), std::vector<TEmulOut1Type>{EMU_Out1_DISABLED});
    EXPECT_EQ(Codes(Custom.FCustomEppTypes), std::vector<TEmulEppType>{EPP_TYPE_DISABLED});
    EXPECT_EQ(Codes(Custom.FCustomDIEngineTypeTypes), std::vector<TDIEngineType>{ENGINE_standard});
    EXPECT_EQ(Codes(Custom.FCustomMapCorrsFunction[7]),
              std::vector<TMapCorrsFunc>{MapCorrs_FUNC_Unavailable});
    EXPECT_EQ(Codes(Custom.FCustomMapCorrsValuesRW[4]),
              std::vector<TMapCorrsValueTypeRW>{MapCorrs_ValueTYPE_RW_PercentUnsigned});
    EXPECT_EQ(Codes(Custom.FCustomMapCorrsFunction[4]),
              std::vector<TMapCorrsFunc>{MapCorrs_FUNC_PetrolAdd_MPI});
    EXPECT_EQ(Custom.FCustomDriverPanelTypes->DefaultValue(), DPT_Ulvo4);
    EXPECT_EQ(Custom.FCustomPressureSensorTypes->DefaultValue(), PST_CCT6);

    // A freshly created catalogue offers no ranges to a production or diesel controller.
    TCustom fresh;
    fresh.FManager = &Manager;
    Manager.Type = AT_DIESEL_M48_std;
    fresh.CustomizeParams(CPV_QUARN_ORVEX);
    EXPECT_TRUE(fresh.FCustomUniver1RangeType->FValues.empty());
    EXPECT_EQ(fresh.FCustomDriverPanelTypes->DefaultValue(), DPT_Ulvo7rgb);
    EXPECT_EQ(fresh.FCustomCylinderCount->DefaultValue(), CYL_CNT_4);
}

// On the M48 multipoint controller, maps 0 to 3 and 9 offer both banks singly or together,
// defaulting to together, and gas correction as their one function. Maps 10 and 11 offer the
// analog universal function, ATD voltage or ATD values, and no bank.
TEST_F(Catalogue, CorrectionMapOffers) {
    Apply(AT_MPI_M48_std);
    for (int map : {0, 1, 2, 3, 9}) {
        SCOPED_TRACE(map);
        const auto i = static_cast<std::size_t>(map);
        EXPECT_EQ(Codes(Custom.FCustomMapCorrsBank[i]),
                  (std::vector<TMapCorrsBank>{MapCorrs_BANK_1, MapCorrs_BANK_2, MapCorrs_BANK_1_AND_2}));
        EXPECT_EQ(Custom.FCustomMapCorrsBank[i]->DefaultValue(), MapCorrs_BANK_1_AND_2);
        EXPECT_EQ(Codes(Custom.FCustomMapCorrsFunction[i]),
                  std::vector<TMapCorrsFunc>{MapCorrs_FUNC_GasCorr});
    }
    for (std::size_t i : {10u, 11u}) {
        // The default is a function that is not offered.
        EXPECT_EQ(Codes(Custom.FCustomMapCorrsFunction[i]),
                  std::vector<TMapCorrsFunc>{MapCorrs_FUNC_AnalogUniversal});
        EXPECT_EQ(Custom.FCustomMapCorrsFunction[i]->DefaultValue(), MapCorrs_FUNC_Unavailable);
        EXPECT_EQ(
            Codes(Custom.FCustomMapCorrsValuesRW[i]),
            (std::vector<TMapCorrsValueTypeRW>{MapCorrs_ValueTYPE_RW_AtdVoltage, MapCorrs_ValueTYPE_RW_Atd}));
        EXPECT_EQ(Codes(Custom.FCustomMapCorrsBank[i]), std::vector<TMapCorrsBank>{MapCorrs_BANK_None});
    }
    Custom.CustomizeMapCorrs(12);  // beyond the maps: nothing
}

// Switching edition on the same controller keeps the injector and sensor offers but changes their
// defaults and the supported-language mask. ValidateInitialLanguage follows that mask, so 'pl'
// passes for CPV_ZATRA_ORVEX and fails for CPV_QUARN_ORVEX.
TEST_F(Catalogue, EditionsDifferInLanguagesAndDefaultsOnly) {
    Apply(AT_MPI_M48_std, CPV_ZATRA_ORVEX);
    const auto injectors = Custom.FCustomGasInjectorTypes->FValues;
    const auto sensors = Custom.FCustomReducerTempSensorTypes->FValues;
    EXPECT_EQ(Custom.FCustomGasInjectorTypes->DefaultValue(), injZatraKalde_42);
    EXPECT_EQ(Custom.FCustomReducerTempSensorTypes->DefaultValue(), RTS_THERMISTOR_4k7);
    EXPECT_EQ(Custom.FSupportedLanguages.Bits().to_ulong(), 0xCA1Bu);
    EXPECT_TRUE(Custom.ValidateInitialLanguage("pl"));

    Apply(AT_MPI_M48_std, CPV_QUARN_ORVEX);
    EXPECT_EQ(Custom.FCustomGasInjectorTypes->FValues, injectors);
    EXPECT_EQ(Custom.FCustomReducerTempSensorTypes->FValues, sensors);
    EXPECT_EQ(Custom.FCustomGasInjectorTypes->DefaultValue(), injGEMINI_37);
    EXPECT_EQ(Custom.FCustomReducerTempSensorTypes->DefaultValue(), RTS_THERMISTOR_3k3);
    EXPECT_EQ(Custom.FCustomGasTempSensorTypes->DefaultValue(), RTS_THERMISTOR_4k7);
    EXPECT_EQ(Custom.FSupportedLanguages.Bits().to_ulong(), 9u);
    EXPECT_FALSE(Custom.ValidateInitialLanguage("pl"));

    // After Initialize with true, all three editions give the same answers for these language
    // codes and the same Orvex look and panel colours.
    for (TCustomProductVersion edition : {CPV_PRODUCTION, CPV_ZATRA_ORVEX, CPV_QUARN_ORVEX}) {
        Custom.Initialize(edition, true);
        EXPECT_FALSE(Custom.ValidateInitialLanguage("de"));
        EXPECT_TRUE(Custom.ValidateInitialLanguage("ru"));
        EXPECT_FALSE(Custom.ValidateInitialLanguage("EN"));
        EXPECT_FALSE(Custom.ValidateInitialLanguage("xx"));
        EXPECT_EQ(Custom.Look().ColorStyle, TCustomLook::KColorStyleOrvex);
        EXPECT_EQ(Custom.Look().DataGridColor, 0xE8E8E8);
        EXPECT_EQ(Custom.Look().PanelSwitchColor, 0xD7D7D7);
        // FDriverPanelColorArray is indexed by application type.
        EXPECT_EQ(Custom.FDriverPanelColorArray[AT_MPI_M48_std], 0xEEAD00);
        EXPECT_EQ(Custom.FDriverPanelColorArray[AT_MPI_M32M32_obd], 0x2082F5);
        EXPECT_EQ(Custom.FDriverPanelColorArray[AT_DIESEL_M48_std], 0x400080);
    }
}

// Initialize with true applies the look once through FOnApplyLook and customises no offers, so it
// works without a manager. With false, it raises unless FManager is set.
TEST_F(Catalogue, LookAndLanguagesWithoutAManagerButNotTheOffer) {
    TCustom custom;
    std::vector<TCustomLook> applied;
    custom.FOnApplyLook = [&](const TCustomLook& Look) { applied.push_back(Look); };
    // Before Initialize, the look holds the system colours clWindow and clNone.
    EXPECT_EQ(custom.Look().DataGridColor, clWindow);
    EXPECT_EQ(custom.Look().DialogColor, clNone);
    custom.Initialize(CPV_QUARN_ORVEX, true);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].WindowColor, 0xD7D7D7);
    EXPECT_TRUE(custom.FCustomGasInjectorTypes->FValues.empty());
    ExpectRaises<EProgrammingError>([&] { custom.Initialize(CPV_QUARN_ORVEX, false); },
                                    "$$$$  Custom.Manager has to be set before calling Initialize");
    // Filling the auto-clear codes first shows that Initialize clears them even for an edition
    // number it does not recognise, while the offers stay empty.
    custom.FCustomOBDAutoClearCodes = {1};
    custom.FManager = &Manager;
    custom.Initialize(static_cast<TCustomProductVersion>(7),
                      false);  // an unknown edition changes nothing else
    EXPECT_TRUE(custom.FCustomOBDAutoClearCodes.empty());
    EXPECT_TRUE(custom.FCustomGasInjectorTypes->FValues.empty());
}

// ValidateCustomParams raises at the first parameter without a variable. Here that is
// CustomGasLevelSensor, the first in the list.
TEST_F(Catalogue, ValidationCombosAndDefaultsBySection) {
    Apply(AT_MPI_M48_std);
    TVariableList vars;
    ExpectRaises<EProgrammingError>(
        [&] { Custom.ValidateCustomParams(); },
        "$$$$ Variable not assigned to CustomGasLevelSensor. Do it in TStartup.InitializeConfig ");
    for (const auto& p : Custom.Params()) {
        // Emulation and 12V output parameters go in EmulConfig and the rest in TarvoConfig, so the
        // resets below can be limited by section.
        const bool emulation = p->Name().startsWith("CustomE") || p->Name().startsWith("Custom12V");
        p->FVariable =
            TByteVariable::CreateParam(&vars, (emulation ? "EmulConfig:" : "TarvoConfig:") + p->Name(), 0);
    }
    Custom.ValidateCustomParams();
    TCustomParamByte* combo = Custom.FCustomRpmSourceTypes;
    combo->CheckCanUpdate();  // allowed from creation until the first retranslation
    // Once FCanUpdateCustomCombos is cleared, CheckCanUpdate raises.
    Custom.FCanUpdateCustomCombos = false;
    ExpectRaises<EProgrammingError>([&] { combo->CheckCanUpdate(); },
                                    "$$$$  Combo can be updated only in RetranslateUI");

    // AllResetDefaultValues writes defaults only to variables whose section equals the argument.
    // EmulConfig leaves the TarvoConfig variables at 0, and the empty argument then reaches them
    // too.
    Custom.AllResetDefaultValues("EmulConfig");
    EXPECT_EQ(Custom.FCustomEppRType->FVariable->IntValue(), Epp_R_330);
    EXPECT_EQ(Custom.FCustomEmulation1->FVariable->IntValue(), EMU_Out1_DISABLED);
    EXPECT_EQ(Custom.FCustomGasInjectorTypes->FVariable->IntValue(), 0);  // another section
    EXPECT_EQ(Custom.FCustomMapCorrsBank[0]->FVariable->IntValue(), 0);
    Custom.AllResetDefaultValues("");
    EXPECT_EQ(Custom.FCustomGasInjectorTypes->FVariable->IntValue(), injGEMINI_37);
    EXPECT_EQ(Custom.FCustomMapCorrsBank[0]->FVariable->IntValue(), MapCorrs_BANK_1_AND_2);

    // RPMS_UNKNOWN is outside the rpm offer, so it is replaced by the default
    // RPMS_WIRE_NOT_CONNECTED. mmtSlave2 is offered and stays.
    Custom.FCustomRpmSourceTypes->FVariable->SetIntValue(RPMS_UNKNOWN);
    Custom.FCustomMasterModeTypes->FVariable->SetIntValue(mmtSlave2);
    Custom.AllResetDefaultValuesIfActualNotSupported();
    EXPECT_EQ(Custom.FCustomRpmSourceTypes->FVariable->IntValue(), RPMS_WIRE_NOT_CONNECTED);
    EXPECT_EQ(Custom.FCustomMasterModeTypes->FVariable->IntValue(), mmtSlave2);
}

// Bound to the main module's own state: a reset by section reaches the variables of that section only.
TEST_F(Catalogue, DefaultsOfOneSectionOfTheMainModule) {
    TTarvoRig rig(7);
    TDevStateTarvo& s = *rig.State;
    Apply(AT_MPI_M48_std);
    TVariableList others;
    // Five parameters are bound to the module state's own variables, which carry the module's
    // sections. The remaining parameters get variables in section 'Other' so that validation
    // passes.
    const std::pair<TCustomParamByte*, TVariable*> tarvo[] = {
        {Custom.FCustomGasLevelSensorTypes, s.FConfigGasLevelSensor},
        {Custom.FCustomRpmSourceTypes, s.FConfigRpmSource},
        {Custom.FCustomCylinderCount, s.FConfigCylindersCount},
        {Custom.FCustomMapCorrsBank[0], s.FMapCorrs[0]->FCorrsBank},
        {Custom.FCustomMapCorrsFunction[0], s.FMapCorrs[0]->FCorrsFunction},
    };
    for (const auto& [param, variable] : tarvo) {
        param->FVariable = variable;
    }
    for (const auto& p : Custom.Params()) {
        if (!p->FVariable) {
            p->FVariable = TByteVariable::CreateParam(&others, "Other:" + p->Name(), 0);
        }
    }
    Custom.ValidateCustomParams();
    s.FConfigRpmSource->SetIntValue(RPMS_CAMSHAFT);
    s.FConfigCylindersCount->SetIntValue(CYL_CNT_6);
    s.FMapCorrs[0]->FCorrsBank->SetIntValue(MapCorrs_BANK_2);
    // The config section and the map section must differ, or the two resets below could not be
    // told apart.
    const QString configSection = s.FConfigRpmSource->Section();
    ASSERT_FALSE(configSection.isEmpty());
    ASSERT_NE(s.FMapCorrs[0]->FCorrsBank->Section(), configSection);

    // Only the config variables take their defaults: camshaft becomes wire-not-connected and six
    // cylinders become four. The map bank keeps BANK_2, and the 'Other' variables stay 0.
    Custom.AllResetDefaultValues(configSection);
    EXPECT_EQ(s.FConfigRpmSource->IntValue(), RPMS_WIRE_NOT_CONNECTED);
    EXPECT_EQ(s.FConfigCylindersCount->IntValue(), CYL_CNT_4);
    EXPECT_EQ(s.FMapCorrs[0]->FCorrsBank->IntValue(), MapCorrs_BANK_2);
    EXPECT_EQ(Custom.FCustomOBDAdaptType->FVariable->IntValue(), 0);

    // Resetting the map's section sets both the bank and the function parameter of map 0.
    Custom.AllResetDefaultValues(s.FMapCorrs[0]->FCorrsBank->Section());
    EXPECT_EQ(s.FMapCorrs[0]->FCorrsBank->IntValue(), MapCorrs_BANK_1_AND_2);
    EXPECT_EQ(s.FMapCorrs[0]->FCorrsFunction->IntValue(), MapCorrs_FUNC_GasCorr);
    // The gas-level sensor took its default in the config reset above and keeps it through the map
    // reset.
    EXPECT_EQ(s.FConfigGasLevelSensor->IntValue(), GLS_ZATRA_PW);
}

TEST_F(Catalogue, ObdAutoClearCodes) {
    // The earlier contents {7, 8} are replaced, not extended.
    TWordArray codes{7, 8};
    // Each string becomes one word, and an unparsable string becomes 0. 'P0301' gives 0x0301 and
    // 'U0123' gives 0xC123, so the letter changes only the top hex digit.
    TCustom::SetCustomOBDCodes(codes, {"P0301", "nonsense", "U0123"});
    EXPECT_EQ(codes, (TWordArray{0x0301, 0, 0xC123}));
    // AddCustomOBDCodes appends, so 'B0001' lands fourth as 0x8001.
    TCustom::AddCustomOBDCodes(codes, {"B0001"});
    EXPECT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes.back(), 0x8001);
    Apply(AT_MPI_M48_std);
    // The array is replaced by the edition's own list, which drops the four codes.
    Custom.UpdateOBDErrorCodesAutoClearArray(codes);
    EXPECT_TRUE(codes.empty());  // no edition adds any
}

// ------------------------------------------------------------------------------------------------
// Range and value-type names

TEST_F(Catalogue, RangeNames) {
    // Each row gives a linear or map range code, the controller kind, and the expected long, short
    // and, where given, full names. The full name is 'short - long', for example 'Tgas (w.) - Gas
    // temperature (wide)'.
    struct TRow {
        bool Linear;
        bool DI;
        int Value;
        const char* Long;
        const char* Short;
        const char* Full;
    } const rows[] = {
        {true, false, LinearCorr_Range_Tgas, "Gas temperature (wide)", "Tgas (w.)",
         "Tgas (w.) - Gas temperature (wide)"},
        {false, false, MapCorrs_Range_Tgas, "Gas temperature", "Tgas", "Tgas - Gas temperature"},
        {true, false, LinearCorr_Range_TbWide, "Petrol injection time (wide)", "Avg. P (w.)", nullptr},
        {true, true, LinearCorr_Range_Tb, "Petrol dose", "Dose", "Dose - Petrol dose"},
        {false, true, MapCorrs_Range_TbWide, "Petrol dose (wide)", "Dose (w.)", nullptr},
        {true, false, LinearCorr_Range_VoltAnIn1, "Analog input 1", "Input 1", "Input 1 - Analog input 1"},
        {true, true, LinearCorr_Range_VoltAnIn1, "High pressure sensor voltage", "Input 1", nullptr},
        {false, true, MapCorrs_Range_AnOut1Delta, ".High pressure emulation voltage delta", ".Output 1 delta",
         nullptr},
        {true, false, LinearCorr_Range_LoadTb, "Load of petrol injectors", "Load P", nullptr},
        {false, false, MapCorrs_Range_LoadTg, "[Wenor] Load of gas injectors", "[Wenor] Load G", nullptr},
        {true, false, LinearCorr_Range_Supply12VwG, "Supply voltage", "Supp. volt.", nullptr},
        {false, false, MapCorrs_Range_Pcol, "Vacuum", "MAP", nullptr},
        {true, false, LinearCorr_Range_CalcedPcolWide, ".Calculated Pcol load (wide)", ".CalcPcol (w.)",
         nullptr},
        {true, false, 0, "Unknown [0]", "Unknown [0]", "Unknown [0]"},
        {false, false, 34, "Unknown [34]", "Unknown [34]", "Unknown [34]"},
        {true, false, 200, "Unknown [200]", "Unknown [200]", "Unknown [200]"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(std::string(r.Linear ? "linear " : "map ") + std::to_string(r.Value) +
                     (r.DI ? " DI" : ""));
        // Names depend on direct injection. Linear VoltAnIn1 reads 'Analog input 1' on multipoint
        // but 'High pressure sensor voltage' on DI, with the same short name.
        Manager.Type = r.DI ? AT_DI_M48_std : AT_MPI_M48_std;
        QString longDesc, shortDesc;
        if (r.Linear) {
            // The strings filled here must equal what the single-name mappers return for the same
            // code.
            Custom.GetLinearUniverCorrRangeStrings(r.Value, longDesc, shortDesc);
            EXPECT_EQ(Custom.MapLinearUniverCorrRangeToLongName(r.Value), r.Long);
            EXPECT_EQ(Custom.MapLinearUniverCorrRangeToShortName(r.Value), r.Short);
        } else {
            Custom.GetMapCorrRangeStrings(r.Value, longDesc, shortDesc);
            EXPECT_EQ(Custom.MapMapCorrRangeToLongName(r.Value), r.Long);
            EXPECT_EQ(Custom.MapMapCorrRangeToShortName(r.Value), r.Short);
        }
        EXPECT_EQ(longDesc, r.Long);
        EXPECT_EQ(shortDesc, r.Short);
        // Rows with nullptr skip the full-name check.
        if (r.Full) {
            EXPECT_EQ(r.Linear ? Custom.MapLinearUniverCorrRangeToFullName(r.Value)
                               : Custom.MapMapCorrRangeToFullName(r.Value),
                      r.Full);
        }
    }
    // The universal ranges' parameters are named by the full name.
    Manager.Type = AT_MPI_M48_std;
    EXPECT_EQ(Custom.FCustomUniver1RangeType->GetParamName(LinearCorr_Range_Pred),
              "Pred - Vaporizer pressure");
}

// Value-type names by code, checked both through the static mapper and through a map's value-type
// parameter. Code 13 is past the table and gives 'Unknown [13]'.
TEST_F(Catalogue, ValueTypeNames) {
    const std::pair<int, QString> rows[] = {
        {0, "Unknown"},
        {1, "Raw data"},
        {2, "+/- [%]"},
        {3, "+ [%]"},
        {4, "..+/- [%] (half)"},
        {5, "..+ [%] (half)"},
        {6, "Cut delay [us]"},
        {7, "Time [ms]"},
        {8, "Time [us]"},
        {9, "ATD"},
        {10, "Voltage [V]"},
        {11, ".Voltage (w) [V]"},
        {12, QString::fromUtf8("Angle [\u00B0]")},
        {13, "Unknown [13]"},
    };
    for (const auto& [value, name] : rows) {
        EXPECT_EQ(TCustom::MapMapCorrsValueTypeRWToName(value), name) << value;
        // The parameter names codes outside its offer, such as 13, the same way the static mapper
        // does.
        EXPECT_EQ(Custom.FCustomMapCorrsValuesRW[3]->GetParamName(static_cast<std::uint8_t>(value)), name)
            << value;
    }
}

}  // namespace
