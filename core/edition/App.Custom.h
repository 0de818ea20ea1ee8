#pragma once
// The edition's customisation: for every enumerated controller setting that the interface offers as
// a choice, which codes are offered, in which order, which is the default, which only in debug
// mode and how each is named (TCustomParam), and the catalogue of them all with the edition's
// languages and colours (TCustom). The controls are filled from a parameter by App.CustomUi.

#include "App.DataConfig.h"
#include "Lib.Enum.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class IManager;
class TCustom;
class TVariable;

using TNameMapFunction = std::function<QString(std::uint8_t Code)>;
using TCodePredicate = std::function<bool(std::uint8_t Code)>;
using TParamEvent = std::function<void(std::uint8_t Code)>;

template <typename T>
class TCustomParam;

// One customisable setting over the ordinals of its enumeration: TCustomParam<std::uint8_t> is the
// byte view every instance shares (the binder and the controls hold parameters only in this form).
template <>
class TCustomParam<std::uint8_t> {
public:
    // With a names table (untranslated, indexed by ordinal) or with a name mapper; appended to
    // AOwner's parameter list, which owns it.
    TCustomParam(TCustom* AOwner, const QString& AName, std::vector<QString> ANames);
    TCustomParam(TCustom* AOwner, const QString& AName, TNameMapFunction AMapper);
    virtual ~TCustomParam() = default;
    TCustomParam(const TCustomParam&) = delete;
    TCustomParam& operator=(const TCustomParam&) = delete;

    const QString& Name() const { return FName; }

    // The offer in its order and the default; the bound variable keeps its value.
    void Customize(std::vector<std::uint8_t> Codes, std::uint8_t ADefaultValue);
    void SetDebugCodes(std::vector<std::uint8_t> Codes, bool bDebug);

    QString GetRawParamName(std::uint8_t Value) const;  // untranslated
    QString GetParamName(std::uint8_t Value) const;     // translated
    bool IsParamAvailable(std::uint8_t Code) const;
    bool IsSelectedAvailable() const;
    QString GetSelectedParamName() const;
    bool IsDebugCode(std::uint8_t Code) const;
    bool Accepts(std::uint8_t Code) const;  // the apply predicate, when there is one

    // Index in FValues of the bound variable's value when the predicate accepts it, else -1.
    int FidSelectedItemIndex() const;
    // The next (previous) accepted code after (before) the selected one, from the list's start (end)
    // when nothing is selected; -1 at the end. Never wraps.
    int GetNextItem() const;
    int GetPreviousItem() const;

    void ResetDefaultValue();
    void ResetDefaultValueIfActiveNotSupported();

    // Runs FOnCheckCanUpdate (may raise) before a combo box is refilled.
    void CheckCanUpdate();

    TCustomParam<std::uint8_t>* RawByteParam() { return this; }
    TCustom* Owner() const { return FOwner; }

    std::vector<QString> FNames;
    std::vector<std::uint8_t> FValues;
    std::vector<std::uint8_t> FDebugValues;
    std::uint8_t FDefaultValue = 0;
    bool FDebug = false;
    TNameMapFunction FNameMapper;
    TCodePredicate FApplyPredicate;
    TParamEvent FOnSetDefaultValue;
    TNotifyEvent FOnCheckCanUpdate;
    TVariable* FVariable = nullptr;

protected:
    int SelectedValue() const;  // -1 without a bound variable

private:
    QString DefaultNameMapper(std::uint8_t Code) const;

    TCustom* FOwner;
    QString FName;
};

using TCustomParamByte = TCustomParam<std::uint8_t>;

// The typed face of a parameter over the enumeration T.
template <typename T>
class TCustomParam : public TCustomParamByte {
public:
    using TCustomParamByte::TCustomParam;

    void Customize(std::initializer_list<T> Codes, T ADefaultValue) {
        TCustomParamByte::Customize(Bytes(Codes), static_cast<std::uint8_t>(ADefaultValue));
    }
    void Customize(const std::vector<T>& Codes, T ADefaultValue) {
        TCustomParamByte::Customize(Bytes(Codes), static_cast<std::uint8_t>(ADefaultValue));
    }
    void SetDebugCodes(const std::vector<T>& Codes, bool bDebug) {
        TCustomParamByte::SetDebugCodes(Bytes(Codes), bDebug);
    }
    T DefaultValue() const { return static_cast<T>(FDefaultValue); }
    std::vector<T> Values() const {
        std::vector<T> result;
        for (std::uint8_t v : FValues) {
            result.push_back(static_cast<T>(v));
        }
        return result;
    }

private:
    template <typename C>
    static std::vector<std::uint8_t> Bytes(const C& Codes) {
        std::vector<std::uint8_t> result;
        for (T c : Codes) {
            result.push_back(static_cast<std::uint8_t>(c));
        }
        return result;
    }
};

ORVEX_ENUM(TLangCodes, lgcEN, lgcPL, lgcDE, lgcRU, lgcLT, lgcIT, lgcCZ, lgcGR, lgcHU, lgcES, lgcTH, lgcBG,
           lgcFR, lgcRO, lgcTR, lgcUA);
using TSupportedLanguages = TSet<TLangCodes>;

// The colour style of the edition's look, as an ordinal of the styles' TColorStyle (csDefault 0 ..
// csOrvex 5), and the custom colours the styles take from the edition.
struct TCustomLook {
    static constexpr std::uint8_t KColorStyleOrvex = 5;
    std::uint8_t ColorStyle = 0;
    TColor DataGridColor = clWindow;
    TColor DialogColor = clNone;
    TColor PanelReadingsColor = clNone;
    TColor PanelSwitchColor = clNone;
    TColor WindowColor = clWindow;
};

using TViewModeColorArray = std::array<TColor, EnumCount<TApplicationType>()>;

// The catalogue of the edition's customisable parameters (the program-wide Custom).
class TCustom : public QObject {
    Q_OBJECT

public:
    explicit TCustom(QObject* AOwner = nullptr);
    ~TCustom() override;

    // Editions: colours, languages and, unless OnlyLookAndLang, every parameter's offer.
    void Initialize(TCustomProductVersion CustomProdVer, bool OnlyLookAndLang);
    void CustomizeParams(TCustomProductVersion CustomProdVer);
    void CustomizeParams(int CustomProdVer);
    void CustomizeCommon();
    void CustomizeMapCorrs(int CorrNum);

    // Every parameter must be bound; installs the combo check on each.
    void ValidateCustomParams();
    // Defaults of the parameters whose variable lies in Section (all when empty).
    void AllResetDefaultValues(const QString& Section);
    void AllResetDefaultValuesIfActualNotSupported();
    bool ValidateInitialLanguage(const QString& Lang) const;

    static void SetCustomOBDCodes(TWordArray& CodesArray, const QStringList& CodesStrings);
    static void AddCustomOBDCodes(TWordArray& CodesArray, const QStringList& CodesStrings);
    void UpdateOBDErrorCodesAutoClearArray(TWordArray& Codes) const;

    // Range and value-type names (translated).
    void GetLinearUniverCorrRangeStrings(int Value, QString& longDesc, QString& shortDesc) const;
    QString MapLinearUniverCorrRangeToFullName(int Value) const;
    QString MapLinearUniverCorrRangeToLongName(int Value) const;
    QString MapLinearUniverCorrRangeToShortName(int Value) const;
    void GetMapCorrRangeStrings(int Value, QString& longDesc, QString& shortDesc) const;
    QString MapMapCorrRangeToFullName(int Value) const;
    QString MapMapCorrRangeToLongName(int Value) const;
    QString MapMapCorrRangeToShortName(int Value) const;
    static QString MapMapCorrsValueTypeRWToName(int Value);

    // Installed as every parameter's FOnCheckCanUpdate: combos are refilled only while allowed.
    void CheckCanUpdateCustomCombo(QObject* Sender);

    const std::vector<std::unique_ptr<TCustomParamByte>>& Params() const { return FCustomParams; }
    TCustomParamByte* FindParam(const QString& Name) const;
    const TCustomLook& Look() const { return FLook; }

    IManager* FManager = nullptr;
    TSupportedLanguages FSupportedLanguages;
    bool FCanUpdateCustomCombos = false;

    TCustomParam<TGasLevelSensor>* FCustomGasLevelSensorTypes = nullptr;
    TCustomParam<TTemperatureSensor>* FCustomReducerTempSensorTypes = nullptr;
    TCustomParam<TRpmSource>* FCustomRpmSourceTypes = nullptr;
    TCustomParam<TGasInjectorTypeCode>* FCustomGasInjectorTypes = nullptr;
    TCustomParam<TPressureSensorType>* FCustomPressureSensorTypes = nullptr;
    TCustomParam<TDriverPanelType>* FCustomDriverPanelTypes = nullptr;
    TCustomParam<TDIEngineType>* FCustomDIEngineTypeTypes = nullptr;
    TCustomParam<TCylinderCount>* FCustomCylinderCount = nullptr;
    TCustomParam<TMasterModeType>* FCustomMasterModeTypes = nullptr;
    TCustomParam<TTemperatureSensor>* FCustomGasTempSensorTypes = nullptr;
    TCustomParam<TCalcedPcolForMapsType>* FCustomCalcedPcolForMaps = nullptr;
    std::array<TCustomParam<TMapCorrsFunc>*, 12> FCustomMapCorrsFunction{};
    std::array<TCustomParam<TMapCorrsValueTypeRW>*, 12> FCustomMapCorrsValuesRW{};
    std::array<TCustomParam<TMapCorrsBank>*, 12> FCustomMapCorrsBank{};
    TCustomParam<TLinearCorrFunc>* FCustomUniver1CorrFunc = nullptr;
    TCustomParam<TLinearCorrFunc>* FCustomUniver2CorrFunc = nullptr;
    TCustomParam<TLinearCorrRangeType>* FCustomUniver1RangeType = nullptr;
    TCustomParam<TLinearCorrRangeType>* FCustomUniver2RangeType = nullptr;
    TCustomParam<TLinearCorrValueType>* FCustomUniver1ValueType = nullptr;
    TCustomParam<TLinearCorrValueType>* FCustomUniver2ValueType = nullptr;
    TCustomParam<TOBDAdaptType>* FCustomOBDAdaptType = nullptr;
    TCustomParam<TOBDAutoClearErrorsType>* FCustomOBDACEType = nullptr;
    TCustomParam<TEmulOut1Type>* FCustomEmulation1 = nullptr;
    TCustomParam<TEmulOut2Type>* FCustomEmulation2 = nullptr;
    TCustomParam<TEmulEcwType>* FCustomEcwTypes = nullptr;
    TCustomParam<TEmulEzpType>* FCustomEzpTypes = nullptr;
    TCustomParam<TEmulEzpInputType>* FCustomEzpInputType = nullptr;
    TCustomParam<TEmulEppType>* FCustomEppTypes = nullptr;
    TCustomParam<TEmulEppRType>* FCustomEppRType = nullptr;
    TCustomParam<TEmulEocType>* FCustomEocTypes = nullptr;
    TCustomParam<TEmul12VoutType>* FCustom12VOut1 = nullptr;
    TCustomParam<TEmul12VoutType>* FCustom12VOut2 = nullptr;

    TWordArray FCustomOBDAutoClearCodes;
    TViewModeColorArray FDriverPanelColorArray{};

    // The model name of a gas injector (the main module's injector table); the enumeration's own
    // name until a table is installed.
    std::function<QString(TGasInjectorTypeCode)> FOnGetGasInjectorName;
    // Gives the colour styles the edition's look; without it the look is only kept.
    std::function<void(const TCustomLook&)> FOnApplyLook;

private:
    friend class TCustomParam<std::uint8_t>;
    void AddParam(TCustomParamByte* Param);
    bool DirectInjection() const;
    TApplicationType ApplicationType() const;
    void CustomizeDirectInjection();
    void CustomizeMultipoint();
    void SetLook(const TCustomLook& Look);
    void RangeStrings(bool Linear, int Value, QString& longDesc, QString& shortDesc) const;

    std::vector<std::unique_ptr<TCustomParamByte>> FCustomParams;
    TCustomLook FLook;
};

// The program-wide catalogue (the first TCustom created).
extern TCustom* Custom;

// Offers of the catalogue that the pages and tests also read: the driver-panel colour table and the
// linear-correction range lists A to E, the DI engine list and the EZP list, built from the
// enumerations' value ranges.
const TViewModeColorArray& DriverPanelColorTable();
std::vector<TLinearCorrRangeType> LinearRangeList(char List);
std::vector<TDIEngineType> DIEngineOffer();
// The debug-only codes start-up gives the universal-correction ranges (main module's debug flag) and
// the 12 V outputs (emulation module's debug flag).
std::vector<TLinearCorrRangeType> UniverRangeDebugList();
std::vector<TEmul12VoutType> Out12VDebugList();
std::vector<TEmulEzpType> EzpOffer();
