// labels: e2e
// The switch-over, automatic-return and advanced configuration pages over the program's real
// objects (the shared ConfigPages fixture, OFF-LINE): menu captions, groups and the bytes their
// items write, borders, handlers, the OBD-safe change.

#include "AdvGroupBox.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "ConfigPagesFixture.h"
#include "Lib.Common.h"
#include "Lib.Rtl.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "RActions.h"
#include "UpDown.h"
#include "Win.DlgErrorsActions.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Each int is narrowed to one byte, so Raw({0xFF, 0xFF}) is the two-byte all-FF pattern the tests
// compare against.
TRawData Raw(std::initializer_list<int> Bytes) {
    TRawData raw;
    for (int b : Bytes) {
        raw.push_back(std::uint8_t(b));
    }
    return raw;
}

// Adds page lookup, application-type switching and accessors for the Tarvo and emulation UI states
// to the shared ConfigPages fixture.
class ConfigPagesMore : public ConfigPages {
protected:
    // Returns the first page whose objectName matches, or nullptr when none does.
    TEngineDrivenPage* Page(const char* Name) const {
        for (TEngineDrivenPage* page : Pages) {
            if (page->objectName() == QLatin1String(Name)) {
                return page;
            }
        }
        return nullptr;
    }
    // The controller's UI flags are refreshed after the type changes, and only then do pages gated
    // by type see the new one.
    void SetType(TApplicationType Type) {
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    TUIStateTarvo* T() const { return Tarvo->UIState(); }
    TUIStateEmul* Emul() const { return OrvexManager->FindModule<TModuleEmul>()->UIState(); }
};

// --- switch-over and automatic return: the menus

TEST_F(ConfigPagesMore, ValueMenusGroupTheirItemsIntoSubmenusOfTwentyAtTheGroupSize) {
    // A shape entry such as "400 - 875/20" reads as a submenu of 20 values from 400 to 875 in
    // steps of 25, and "1900 - 2000/5" as the last five; "-" is a separator after a leading
    // disabled item.
    struct TCase {
        const char* Page;
        const char* Button;
        QStringList Shape;
    };
    const TCase cases[] = {
        {"PageConfigSwitching", "GwBConfSwitchingDelay", {"0 - 75/20", "80 - 240/11"}},
        {"PageConfigSwitching",
         "GwBEmulLowRpmDisableEmulationRpm",
         {"Disabled", "-", "400 - 875/20", "900 - 1375/20", "1400 - 1875/20", "1900 - 2000/5"}},
        {"PageConfigAutoReturn",
         "GwBConfAutoRetRpmMin",
         {"Disabled", "-", "400 - 875/20", "900 - 1375/20", "1400 - 1875/20", "1900 - 2000/5"}},
        {"PageConfigAutoReturn",
         "GwBConfAutoRetRpmMinCold",
         {"Disabled", "-", "600 - 1075/20", "1100 - 2000/22", "2100 - 8000/19"}},
        // A menu without groups, with a disabled item: the separator follows it.
        {"PageConfigAdvanced", "GwBNumberOfShiftedInj", {"Disabled", "-", "1", "2"}},
        // The first restoration factor is captioned "Disabled" (a plain value, see the writes).
        {"PageConfigSwitching",
         "GwBEzpRestorationFactor",
         {"Disabled", "-", "-5", "-10", "-15", "-20", "-25", "-30", "-35", "-40", "-45", "-50", "-55",
          "-60"}},
        {"PageConfigAutoReturn", "GwBConfAutoRetTgasLoadType", {"and load (petrol) >", "and engine load >"}},
    };
    // Every button is looked up on its page and its whole menu shape is compared in one
    // expectation.
    for (const TCase& c : cases) {
        auto* button = Find<TAdvGlowButton>(Page(c.Page), c.Button);
        ASSERT_NE(button, nullptr) << c.Button;
        EXPECT_EQ(MenuShape(button), c.Shape) << c.Button;
    }
}

// Captions show the scaled value: valve open time 2000 shows "2", cylinder switch time 200 shows
// "0.2" and the petrol add base 30 shows "300"; 1500 matches no menu item, so the caption falls
// back to the variable's formatted text in red.
TEST_F(ConfigPagesMore, CaptionsShowTheScaledValueAndAnUnlistedValueInRed) {
    struct TCase {
        const char* Page;
        const char* Button;
        TVariable* Variable;
        double Value;
        const char* Caption;  // nullptr: the variable's own formatted text
        bool Red;
    };
    const TCase cases[] = {
        {"PageConfigSwitching", "GwBConfSwitchingDelay", T()->FConfigSwitchingDelay, 0, "0", false},
        {"PageConfigSwitching", "GwBConfValveOpenTime", T()->FConfigValveOpenTime, 2000, "2", false},
        {"PageConfigSwitching", "GwBConfCylinderSwitchTime", T()->FConfigCylinderSwitchTime, 1500, nullptr,
         true},
        {"PageConfigSwitching", "GwBConfCylinderSwitchTime", T()->FConfigCylinderSwitchTime, 200, "0.2",
         false},
        {"PageConfigSwitching", "GwBConfFuelOverlapCycles", T()->FConfigFuelOverlapCycles, 0, "Disabled",
         false},
        {"PageConfigSwitching", "GwBSwitchingMaxPcol", T()->FConfigSwitchingUnloadPcol, 0.45,
         "Switch if MAP <0.45", false},
        {"PageConfigSwitching", "GwBHotStartTempValue", T()->FConfigHotStartTemp, 48, "Enable if Tred >48",
         false},
        {"PageConfigSwitching", "GwBDIAddPetrolSwitchToGasBase",
         Di->UIState()->FDIConfigPetrolAddSwitchGasBase, 30, "300", false},
        {"PageConfigAutoReturn", "GwBConfAutoRetPcolMin", T()->FConfigAutoRetPcolMin, 0.35, "0.35", false},
        {"PageConfigAutoReturn", "GwBConfAutoRetLongCutOffTime", T()->FConfigAutoRetLongCutOffTime, 3000, "3",
         false},
    };
    // Each case writes the raw value, ticks and then checks both the caption and whether the font
    // is red.
    for (const TCase& c : cases) {
        auto* button = Find<TAdvGlowButton>(Page(c.Page), c.Button);
        ASSERT_NE(button, nullptr) << c.Button;
        Write([&] { c.Variable->SetDoubleValue(c.Value); });
        Tick();
        // A null caption means the expected text is whatever the variable itself formats.
        EXPECT_EQ(button->Caption(), c.Caption ? QString::fromLatin1(c.Caption) : c.Variable->Formatted())
            << c.Button << " " << c.Value;
        EXPECT_EQ(button->FontColor() == clRed, c.Red) << c.Button << " " << c.Value;
    }
}

// A "Disabled" item writes all-FF across the variable's width, one byte for overlap cycles and two
// for the minimum rpm, while the restoration factor's "Disabled" is a plain first item writing
// 0x00 and the one-based load type writes 1.
TEST_F(ConfigPagesMore, DisabledItemsWriteAllFFWhileAPlainFirstItemWritesItsValue) {
    struct TCase {
        const char* Page;
        const char* Button;
        TVariable* Variable;
        double Before;
        const char* Item;
        TRawData Raw;
    };
    const TCase cases[] = {
        {"PageConfigSwitching", "GwBConfFuelOverlapCycles", T()->FConfigFuelOverlapCycles, 3, "Disabled",
         Raw({0xFF})},
        {"PageConfigSwitching", "GwBEzpRestorationFactor", Emul()->FEmulEzpOutCoeffForEnabledPump, 20,
         "Disabled", Raw({0x00})},
        {"PageConfigAutoReturn", "GwBConfAutoRetRpmMin", T()->FConfigAutoRetRpmMin, 1000, "Disabled",
         Raw({0xFF, 0xFF})},
        {"PageConfigAutoReturn", "GwBConfAutoRetLoadTbMax", T()->FConfigAutoRetLoadTbMax, 60, "Disabled",
         Raw({0xFF})},
        // A one-based menu: its first item writes 1.
        {"PageConfigAutoReturn", "GwBConfAutoRetTgasLoadType", T()->FConfigAutoRetTgasLoadType, 2,
         "and load (petrol) >", Raw({0x01})},
    };
    for (const TCase& c : cases) {
        // Each start value differs from what the item writes, so the write shows up in the raw
        // data.
        Write([&] { c.Variable->SetDoubleValue(c.Before); });
        QAction* item = ItemByText(Find<TAdvGlowButton>(Page(c.Page), c.Button), QLatin1String(c.Item));
        ASSERT_NE(item, nullptr) << c.Button;
        item->trigger();
        EXPECT_EQ(c.Variable->RawData(), c.Raw) << c.Button;
    }
}

// Each condition box is silver while its threshold bytes are all FF and blue once it holds a
// value; then strategies off hides both auto-return groups, and clicking the label turns it back
// on and shows them.
TEST_F(ConfigPagesMore, AConditionBoxIsBlueWhileItsThresholdIsNotAllFFAndTheMasterSwitchHidesTheGroups) {
    TEngineDrivenPage* page = Page("PageConfigAutoReturn");
    struct TCase {
        const char* Box;
        TVariable* Threshold;
        TRawData Off;
        double On;
    };
    const TCase cases[] = {
        {"OptionAutoRetRpmMin", T()->FConfigAutoRetRpmMin, Raw({0xFF, 0xFF}), 1000},
        {"OptionAutoRetLoadTbMax", T()->FConfigAutoRetLoadTbMax, Raw({0xFF}), 60},
        {"OptionAutoRetPcolMin", T()->FConfigAutoRetPcolMin, Raw({0xFF}), 0.5},
        {"OptionAutoRetTgasMin", T()->FConfigAutoRetTgasMin, Raw({0xFF, 0xFF}), -5},
    };
    for (const TCase& c : cases) {
        auto* box = Find<TAdvGroupBox>(page, c.Box);
        ASSERT_NE(box, nullptr) << c.Box;
        Write([&] { c.Threshold->SetRawData(c.Off, true); });
        Tick();
        EXPECT_EQ(box->BorderColor(), clSilver) << c.Box;
        Write([&] { c.Threshold->SetDoubleValue(c.On); });
        Tick();
        EXPECT_EQ(box->BorderColor(), clBlue) << c.Box;
    }

    auto* group = Find<QWidget>(page, "GrBConfPetrolAutoRet");
    auto* advanced = Find<QWidget>(page, "GrBConfPetrolAutoRetAdvanced");
    Write([&] { T()->FOptionStrategiesActive->SetIntValue(0); });
    Tick();
    EXPECT_TRUE(group->isHidden());
    EXPECT_TRUE(advanced->isHidden());
    // The label itself toggles the master switch: one click moves it from 0 to 1.
    QTest::mouseClick(Find<QLabel>(page, "LblStrategiesActive"), Qt::LeftButton);
    EXPECT_EQ(T()->FOptionStrategiesActive->IntValue(), 1);
    Tick();
    EXPECT_FALSE(group->isHidden());
    EXPECT_FALSE(advanced->isHidden());
}

// The dialog action's handler is swapped for one that records the requested code when it runs, so
// each button must set its code before executing: 25, 26, 35 and 37 in order.
TEST_F(ConfigPagesMore, AnErrorButtonAsksTheDialogForItsCodeAndItsBoxIsBlueWhileTheActionReturns) {
    TEngineDrivenPage* page = Page("PageConfigAutoReturn");
    auto* action = qobject_cast<TAction*>(TEngineDrivenPage::ControllerAction("ActDlgErrorsActions"));
    ASSERT_NE(action, nullptr);
    std::vector<int> asked;
    action->SetOnExecute([&](QObject*) { asked.push_back(T()->FLocalEditErrorAction->IntValue()); });
    const std::pair<const char*, int> buttons[] = {{"GwBPetrolInjMerge", 25},
                                                   {"GwBGasInjMerge", 26},
                                                   {"GwBOBDProblems", 35},
                                                   {"GwBHighCurrSrcTemp", 37}};
    for (const auto& [name, code] : buttons) {
        auto* button = Find<TAdvGlowButton>(page, name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(asked, (std::vector<int>{25, 26, 35, 37}));

    auto* box = Find<TAdvGroupBox>(page, "GrBOBDProblems");
    // E035's action is at index 34; the box is blue only for action 2 and silver for 1 and 0.
    TVariable* obdAction = T()->FEepromErrors[34]->FAction;
    for (const auto& [action, color] :
         {std::pair{2, clBlue}, std::pair{1, clSilver}, std::pair{0, clSilver}}) {
        const int value = action;
        Write([&] { obdAction->SetIntValue(value); });
        Tick();
        EXPECT_EQ(box->BorderColor(), color) << value;
    }
}

// --- switch-over: the EZP options

TEST_F(ConfigPagesMore, TheThresholdEquationAddsTheThresholdToTheMinimalPressure) {
    // The label shows the added minimal pressure and the sum with the pump-disabled minimum: 0.6 +
    // 0.3 = 0.9, then 0.6 + 1.2 = 1.8.
    auto* label = Find<QLabel>(Page("PageConfigSwitching"), "LblEzpLowPsysThresholdEquation");
    ASSERT_NE(label, nullptr);
    Write([&] {
        T()->FConfigMinimalPressure->SetDoubleValue(0.3);
        Emul()->FEmulEzpMinPsysForDisabledPump->SetDoubleValue(0.6);
    });
    Tick();
    EXPECT_EQ(label->text(), "+0.3=0.9 [bar]");
    Write([&] { T()->FConfigMinimalPressure->SetDoubleValue(1.2); });
    Tick();
    EXPECT_EQ(label->text(), "+1.2=1.8 [bar]");
}

// With the EZP correction removed, the flag reports it missing and the slider is off; a click sets
// universal correction 1 to the EZP function, clears the flag and turns the slider on, and a
// second click switches the correction off.
TEST_F(ConfigPagesMore, TheEzpSliderIsEnabledWhileTheCorrectionIsInPlaceAndItsToggleSetsItUpOrSwitchesItOff) {
    auto* slider = Find<TAdvSmoothSlider>(Page("PageConfigSwitching"), "AdvSldEzpSwitchCorr");
    auto* action = qobject_cast<TAction*>(TEngineDrivenPage::ControllerAction("ActLinearCorrUniver1"));
    ASSERT_TRUE(slider && action);
    int opened = 0;
    action->SetOnExecute([&](QObject*) { ++opened; });
    // Removing the correction first gives a known starting point whatever the fixture loaded.
    OrvexControllerVcl->DisableEzpSwitchingCorr();
    Tick();
    ASSERT_EQ(T()->FLocalIsEzpCorrectionActive->IntValue(), 1) << "on while the correction is missing";
    EXPECT_EQ(slider->State(), TAdvSmoothSlider::ssOff);

    // A click anywhere toggles it: universal correction 1 becomes the EZP correction, and opens later.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, slider->height() / 2));
    EXPECT_EQ(T()->FOptionUniver1CorrActive->IntValue(), 1);
    EXPECT_EQ(T()->FUniver1CorrFunc->IntValue(), int(LinearCorr_FUNC_EzpCorr));
    EXPECT_EQ(T()->FLocalIsEzpCorrectionActive->IntValue(), 0);
    EXPECT_EQ(slider->State(), TAdvSmoothSlider::ssOn) << "state 0, \"Enabled\": the correction is in place";
    // The correction window is not opened inside the click; it runs only once pending events are
    // processed.
    EXPECT_EQ(opened, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);

    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, slider->height() / 2));
    EXPECT_EQ(T()->FOptionUniver1CorrActive->IntValue(), 0);
    EXPECT_EQ(slider->State(), TAdvSmoothSlider::ssOff);
    QCoreApplication::processEvents();
    // The count stays at 1 because switching off posts no opening.
    EXPECT_EQ(opened, 1) << "switching it off opens nothing";
}

// --- advanced

TEST_F(ConfigPagesMore, AnEnrichmentWithoutAnRpmWireWarnsAndIsStoredAndDisabledDoesNotWarn) {
    // With RPM taken from the injectors or with no wire, a numeric enrichment warns once, is
    // stored and turns the box red; "Disabled" never warns and writes all FF; with a real RPM
    // signal a value is stored with no warning and the box stays silver.
    auto* button = Find<TAdvGlowButton>(Page("PageConfigAdvanced"), "GwBConfCutOffEnrichTb");
    auto* box = Find<TAdvGroupBox>(Page("PageConfigAdvanced"), "OptionCutOffEnrich");
    ASSERT_TRUE(button && box);
    // "OK" acknowledges the warning so the chosen value is still written.
    AnswerWith = QStringLiteral("OK");
    struct TCase {
        int RpmSource;
        const char* Item;
        bool Warns;
        TColor Border;
    };
    const TCase cases[] = {
        {RPMS_INJECTORS, "2", true, clRed},
        {RPMS_INJECTORS, "Disabled", false, clSilver},
        {RPMS_WIRE_NOT_CONNECTED, "5", true, clRed},
        {RPMS_RPM_SIGNAL, "3", false, clSilver},
    };
    for (const TCase& c : cases) {
        Write([&] { T()->FConfigRpmSource->SetIntValue(c.RpmSource); });
        Questions.clear();
        QAction* item = ItemByText(button, QLatin1String(c.Item));
        ASSERT_NE(item, nullptr) << c.Item;
        item->trigger();
        EXPECT_EQ(Questions.size(), c.Warns ? 1 : 0) << c.RpmSource << " " << c.Item;
        if (c.Warns && !Questions.isEmpty()) {
            EXPECT_TRUE(Questions[0].contains("Proper RPM wire connection is required"))
                << Questions[0].toStdString();
        }
        // A numeric item's text is its stored value, so "5" must read back as 5.0.
        if (QLatin1String(c.Item) == QLatin1String("Disabled")) {
            EXPECT_TRUE(T()->FConfigCutOffEnrichTg->RawDataContainsOnly(0xFF));
        } else {
            EXPECT_DOUBLE_EQ(T()->FConfigCutOffEnrichTg->DoubleValue(),
                             QString::fromLatin1(c.Item).toDouble());
        }
        Tick();
        EXPECT_EQ(box->BorderColor(), c.Border) << c.RpmSource << " " << c.Item;
    }
}

// With all three values at their defaults a double-click asks nothing and the tooltip is empty;
// once the space is off its default, the tooltip names it, and a double-click shows one message
// and puts the space back on its default.
TEST_F(ConfigPagesMore, TheCutOffRestoreAsksOnlyWhenAValueIsOffItsDefault) {
    auto* label = Find<QLabel>(Page("PageConfigAdvanced"), "LblConfCutOffPressLettingOff");
    ASSERT_NE(label, nullptr);
    TVariable* space = T()->FConfigCutOffPressLettingOffSpace;
    Write([&] {
        for (TVariable* v : std::initializer_list<TVariable*>{T()->FConfigCutOffPressLettingOffTg, space,
                                                              T()->FConfigCutOffPressEnrichSpace}) {
            v->ResetDefault(true);
        }
    });
    Tick();
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_TRUE(Questions.isEmpty()) << Questions.join('\n').toStdString();
    EXPECT_TRUE(label->toolTip().isEmpty());

    const double standard = space->DoubleValue();
    // Picking 50 when the default is 40, and 40 otherwise, guarantees the new value differs from
    // the default.
    Write([&] { space->SetDoubleValue(standard == 40 ? 50 : 40); });
    Tick();
    EXPECT_TRUE(label->toolTip().contains("Space between injs.")) << label->toolTip().toStdString();
    EXPECT_TRUE(label->toolTip().contains("Double-click to restore default values"));
    QTest::mouseDClick(label, Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("You do not have permissions to modify these parameters."));
    EXPECT_TRUE(space->IsDefaultValue());
}

// OFF-LINE, port injection: a sequence not detected or invalid marks both boxes red with the reason (they
// stay enabled off-line); a valid one leaves them grey, and adding petrol (map 5) disables the shifted
// injection with its hint.
TEST_F(ConfigPagesMore,
       TheSequenceRulesNameAMissingOrInvalidSequenceAndAddingPetrolDisablesShiftedInjection) {
    SetType(AT_MPI_M48_std);  // the rules are port injection's
    TEngineDrivenPage* page = Page("PageConfigAdvanced");
    auto* corr = Find<TAdvGroupBox>(page, "OptionInjectionSystemCorr");
    auto* shifted = Find<TAdvGroupBox>(page, "GrBShiftedInjSystem");
    ASSERT_TRUE(corr && shifted);
    // Index 4 is map 5, whose enabled flag is the adding-petrol switch.
    TVariable* adding = T()->FMapCorrs[4]->FCorrsEnabled;
    auto& seq = T()->FConfigIgnitionSequence;
    struct TCase {
        std::vector<int> Sequence;
        bool Adding;
        TColor Border;
        const char* Hint;
        bool ShiftedEnabled;
    };
    // {0, 0, 0, 0} counts as not detected and {0, 1, 1, 3} as invalid because of the repeated 1;
    // the last case repeats the first to show the red border and hint clear again.
    const TCase cases[] = {
        {{0, 2, 1, 3}, false, clGray, "", true},
        {{0, 2, 1, 3}, true, clGray, "", false},
        {{0, 0, 0, 0}, false, clRed, "Ignition sequence was not detected yet", true},
        {{0, 1, 1, 3}, false, clRed, "Invalid ignition sequence", true},
        {{0, 2, 1, 3}, false, clGray, "", true},
    };
    // Four cylinders, so only the four sequence slots written here are judged.
    Write([&] { T()->FConfigCylindersCount->SetIntValue(4); });
    for (const TCase& c : cases) {
        Write([&] {
            for (std::size_t i = 0; i < 4; ++i) {
                seq[i]->SetIntValue(c.Sequence[i]);
            }
            adding->SetIntValue(c.Adding ? 1 : 0);
        });
        Tick();
        const QString at = QStringLiteral("%1 %2").arg(QLatin1String(c.Hint)).arg(c.Adding);
        EXPECT_EQ(corr->BorderColor(), c.Border) << at.toStdString();
        EXPECT_EQ(corr->toolTip(), QLatin1String(c.Hint)) << at.toStdString();
        EXPECT_TRUE(corr->isEnabled()) << at.toStdString();
        EXPECT_EQ(shifted->BorderColor(), c.Border) << at.toStdString();
        EXPECT_EQ(shifted->isEnabled(), c.ShiftedEnabled) << at.toStdString();
        if (!c.ShiftedEnabled) {
            // The hint overlay is a sibling of the group under its parent, named after the group.
            auto* overlay = shifted->parentWidget()->findChild<QWidget*>(
                QStringLiteral("GrBShiftedInjSystem_DisabledHintLabel"));
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(overlay->toolTip(), "Adding petrol - option enabled");
        }
    }
}

// With four cylinders, indicators and labels 5 to 8 are hidden and 1 to 4 shown.
TEST_F(ConfigPagesMore, IndicatorsOfCylindersBeyondTheCountAreHidden) {
    TEngineDrivenPage* page = Page("PageConfigAdvanced");
    Write([&] { T()->FConfigCylindersCount->SetIntValue(4); });
    Tick();
    for (int n = 1; n <= 8; ++n) {
        const QByteArray number = QByteArray::number(n);
        auto* indicator =
            Find<TAdvSmoothStatusIndicator>(page, ("StIAlwaysOnPetrolMask" + number).constData());
        auto* label = Find<QLabel>(page, ("LblAlwaysOnPetrolCyl" + number).constData());
        ASSERT_TRUE(indicator && label) << n;
        EXPECT_EQ(indicator->isHidden(), n > 4) << n;
        EXPECT_EQ(label->isHidden(), n > 4) << n;
    }
    // A click on an active cylinder's indicator sends it to petrol: "P", orange, with the hint.
    TVariable* first = T()->FOptionAlwaysOnPetrolCyl[0];
    // Cylinder 1 starts active (1), so the click must move it to petrol (0).
    Write([&] { first->SetIntValue(1); });
    Tick();
    auto* indicator = Find<TAdvSmoothStatusIndicator>(page, "StIAlwaysOnPetrolMask1");
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_EQ(first->IntValue(), 0);
    Tick();
    EXPECT_EQ(Find<QLabel>(page, "LblAlwaysOnPetrolCyl1")->text(), "P");
    EXPECT_EQ(indicator->FillColor(), TColor(0x0B93E8));
    EXPECT_EQ(indicator->toolTip(), "1: Always on petrol");
}

// The OBD-safe change over a fake OBD: what it did, in order.
class ObdSafeChange : public ConfigPagesMore {
protected:
    void SetUp() override {
        ConfigPagesMore::SetUp();
        TEngineConfiguration::TObdHooks& h = Engine->ObdHooks;
        h.HasObd = [] { return true; };
        h.IsCan = [this] { return Can; };
        h.Protocol = [] { return QStringLiteral("ISO 9141-2"); };
        h.Connected = [this] { return Connected; };
        h.Connecting = [] { return false; };
        h.Compatible = [] { return true; };
        h.Disconnect = [this] {
            Steps << "disconnect";
            Connected = !DisconnectWorks;
        };
        h.Connect = [this] {
            Steps << "connect";
            Connected = true;
        };
        h.Wait = [this](std::uint32_t Ms) { Steps << QStringLiteral("wait %1").arg(Ms); };
    }
    bool Can = true;
    bool Connected = true;
    bool DisconnectWorks = true;
    QStringList Steps;
};

// Starting from disabled with listen off and broadcast on, choosing Slave 1 on CAN asks one
// question and then disconnects, waits once for 500 ms, writes the mode with listen 1 and
// broadcast 0, and reconnects.
TEST_F(ObdSafeChange, AMasterModeOnCanDisconnectsWritesBothFlagsAndReconnectsInOrder) {
    auto* button = Find<TAdvGlowButton>(Page("PageConfigAdvanced"), "GwBMasterModeType");
    TUIStateOBD* obd = Obd->UIState();
    Write([&] {
        T()->FConfigMasterModeType->SetIntValue(mmtDisabled);
        obd->FOBDConfig_1_EE_isSlaveListenMode->SetEnabled(false);
        obd->FOBDConfig_1_EE_isMasterBroadcast->SetEnabled(true);
    });
    // Each step notes the flags when the mode is written.
    Engine->ObdHooks.Wait = [&](std::uint32_t Ms) { Steps << QStringLiteral("wait %1").arg(Ms); };
    const auto previous = Engine->ObdHooks.Connect;
    // The wrapper records the mode and both flags at reconnect time and then calls the saved
    // Connect; capturing it by value keeps the wrapper from calling itself.
    Engine->ObdHooks.Connect = [&, previous] {
        Steps << QStringLiteral("mode %1 listen %2 broadcast %3")
                     .arg(T()->FConfigMasterModeType->IntValue())
                     .arg(obd->FOBDConfig_1_EE_isSlaveListenMode->IntValue())
                     .arg(obd->FOBDConfig_1_EE_isMasterBroadcast->IntValue());
        previous();
    };
    // The fake reports the disconnection only after one wait.
    DisconnectWorks = false;
    // The disconnect does not take, but the wait clears Connected, so the change goes on after
    // exactly one wait.
    Engine->ObdHooks.Wait = [&](std::uint32_t Ms) {
        Steps << QStringLiteral("wait %1").arg(Ms);
        Connected = false;
    };
    Engine->MasterModeClick({.Control = button,
                             .Variable = T()->FConfigMasterModeType,
                             .Tag = mmtSlave1,
                             .Reason = crUserChange});
    EXPECT_EQ(Steps,
              (QStringList{"disconnect", "wait 500",
                           QStringLiteral("mode %1 listen 1 broadcast 0").arg(int(mmtSlave1)), "connect"}));
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("OBD must be disconnected to change this option"));
    EXPECT_TRUE(Questions[0].contains("Program will also modify OBD MASTER-SLAVE option"));
}

// A second change started from inside the first one's wait returns false, does not run its change
// and beeps once; the first change still writes Slave 1 and ends by reconnecting.
TEST_F(ObdSafeChange, ASecondChangeWhileTheFirstWaitsIsRefusedWithABeep) {
    auto* button = Find<TAdvGlowButton>(Page("PageConfigAdvanced"), "GwBMasterModeType");
    Write([&] { T()->FConfigMasterModeType->SetIntValue(mmtDisabled); });
    DisconnectWorks = false;
    bool nested = true;
    bool nestedChanged = false;
    Engine->ObdHooks.Wait = [&](std::uint32_t) {
        Connected = false;
        // The "nested" step marks that the inner change has already been tried, so later waits
        // only clear Connected.
        if (Steps.contains("nested")) {
            return;
        }
        Steps << "nested";
        nested = Engine->ObdSafeChange(QStringLiteral("OBD MASTER-SLAVE"), QString(),
                                       [&] { nestedChanged = true; },
                                       {.Control = button,
                                        .Variable = T()->FConfigMasterModeType,
                                        .Tag = mmtMaster1,
                                        .Reason = crUserChange});
    };
    Beeps().clear();
    Engine->MasterModeClick({.Control = button,
                             .Variable = T()->FConfigMasterModeType,
                             .Tag = mmtSlave1,
                             .Reason = crUserChange});
    EXPECT_FALSE(nested);
    EXPECT_FALSE(nestedChanged);
    EXPECT_EQ(Beeps(), QStringList{"ObdSafeChange /running"});
    EXPECT_EQ(T()->FConfigMasterModeType->IntValue(), int(mmtSlave1)) << "the first change goes on";
    EXPECT_EQ(Steps.last(), "connect");
}

TEST_F(ObdSafeChange, RefusalsLeaveTheModeAndNameTheReason) {
    auto* button = Find<TAdvGlowButton>(Page("PageConfigAdvanced"), "GwBMasterModeType");
    struct TCase {
        bool Can;
        bool DisconnectWorks;
        const char* Answer;
        const char* Message;  // the one box shown last
        QStringList Steps;
    };
    // When the disconnect never takes, the test expects the disconnect followed by exactly
    // thirteen 500 ms waits before the change gives up.
    QStringList thirteen{"disconnect"};
    for (int i = 0; i < 13; ++i) {
        thirteen << "wait 500";
    }
    // Off CAN, the message names the protocol and nothing is touched; the answer "No" stops before
    // any step; a disconnect that never takes ends with the manual-disconnect message.
    const TCase cases[] = {
        {false, true, "OK", "Current OBD protocol: ISO 9141-2", {}},
        {true, true, "No", "OBD must be disconnected to change this option", {}},
        {true, false, "Yes", "Program could not disconnect with OBD so you must do it manually", thirteen},
    };
    for (const TCase& c : cases) {
        Write([&] { T()->FConfigMasterModeType->SetIntValue(mmtDisabled); });
        Tick();
        const QString caption = button->Caption();
        Can = c.Can;
        DisconnectWorks = c.DisconnectWorks;
        Connected = true;
        Steps.clear();
        Questions.clear();
        // The case's answer to the question (where it comes); the error boxes are acknowledged.
        AnswerWith = QLatin1String(c.Answer);
        // Every refusal must leave the mode at disabled, the steps as listed and the caption as it
        // was before the click.
        Engine->MasterModeClick({.Control = button,
                                 .Variable = T()->FConfigMasterModeType,
                                 .Tag = mmtMaster1,
                                 .Reason = crUserChange});
        ASSERT_FALSE(Questions.isEmpty()) << c.Message;
        EXPECT_TRUE(Questions.last().contains(QLatin1String(c.Message))) << Questions.last().toStdString();
        EXPECT_EQ(T()->FConfigMasterModeType->IntValue(), int(mmtDisabled)) << c.Message;
        EXPECT_EQ(Steps, c.Steps) << c.Message;
        Tick();
        EXPECT_EQ(button->Caption(), caption) << c.Message;
    }
}

// Connected: a group gated at a main-module version the controller's module lacks is disabled with
// the version it needs; one the module reaches stays enabled (OFF-LINE every version is allowed).
TEST_F(ConfigPagesConnected, GroupsNeedingALaterMainModuleAreDisabledWithTheVersionTheyNeed) {
    // What the controller does with the connection on its tick.
    OrvexControllerVcl->UpdateSoftwareToHardware(false);
    // Each gate is enabled exactly when this version is at least the gate's; for example at
    // version 5 the gates at 4 and 5 stay enabled and the three at 7 are disabled with hints.
    const int version = Tarvo->VersionVariable()->IntValue();
    struct TGate {
        TEngineDrivenPage* Page;
        const char* Name;
        int Version;
    };
    const TGate gates[] = {
        {Pages[1], "GrBSwitchingMaxPcol", 4},       {Pages[1], "GrBHotStartDelay", 7},
        {AutoReturn, "OptionAutoRetRpmMinCold", 4}, {AutoReturn, "OptionAutoRetRpmMinTimeOnly", 7},
        {Pages[3], "GrBMasterOptions", 5},          {Pages[4], "GrBCalcedPcolForMaps", 7},
    };
    int disabled = 0;
    for (const TGate& g : gates) {
        auto* control = On<QWidget>(g.Page, g.Name);
        ASSERT_NE(control, nullptr) << g.Name;
        const bool reached = version >= g.Version;
        disabled += reached ? 0 : 1;
        EXPECT_EQ(control->isEnabled(), reached) << g.Name << " on version " << version;
        // A hint overlay exists only for a disabled gate, and its tooltip states the version that
        // is needed.
        auto* overlay = control->parentWidget()->findChild<QWidget*>(QLatin1String(g.Name) +
                                                                     QStringLiteral("_DisabledHintLabel"));
        EXPECT_EQ(overlay != nullptr, !reached) << g.Name;
        if (overlay) {
            EXPECT_TRUE(overlay->toolTip().startsWith("This option requires gas ECU version: >= "))
                << g.Name << ": " << overlay->toolTip().toStdString();
        }
    }
    // At least one gate must be closed, or the disabled path would go untested.
    EXPECT_GT(disabled, 0) << "the simulated module reaches every gate";
}

}  // namespace
