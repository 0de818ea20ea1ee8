// labels: e2e
// The DI engine and its four pages over the program's real objects (the shared ConfigPages
// fixture): OFF-LINE, or connected to a simulated direct-injection controller of a given DI module
// version. Emulation limits and the spike-limiting slider, strategy tables and the quick swap, the
// gas-angle points, the corrections, the second gas injector and the petrol dose points, the
// firmware gates and the predefined-settings lock.

#include "AdvGroupBox.h"
#include "AdvSmoothSlider.h"
#include "ConfigPagesFixture.h"
#include "Lib.Common.h"
#include "Lib.OrvexLogic.h"
#include "Modules.Tarvo.Maps.h"
#include "UpDown.h"
#include "WaitFor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// The page that will carry the gas-angle controls, made here from the engine's own layout.
class TAnglePage : public TEngineDrivenPage {
public:
    // Builds the page from TEngineDI::BuildAngleLayout with no parent widget, so whoever creates
    // it must delete it: MakeAnglePage leaves that to the fixture's TearDown, and the connected
    // test below deletes its own.
    TAnglePage()
        : TEngineDrivenPage(
              nullptr, true,
              {.Name = "PageDIAngleProbe", .Caption = "", .Layout = &TEngineDI::BuildAngleLayout}) {}
};

// A page with only two of the DI controls.
class TSparsePage : public TEngineDrivenPage {
public:
    // The layout creates only the second-gas check box and the multiplier label, so every other DI
    // control the page's operations might look up is absent.
    TSparsePage()
        : TEngineDrivenPage(nullptr, true,
                            {.Name = "PageDISparse", .Caption = "", .Layout = [](QWidget* Parent) {
                                 PageLayout::Check(Parent, "ChBSecondGasInjActive", "", 0, 0, 50);
                                 PageLayout::Label(Parent, "LblSecondGasInjMult", "", 0, 30, 50);
                             }}) {}
};

// Fixture for the OFF-LINE DI pages; the constructor sets WithDi before the base fixture's SetUp
// runs, and the helpers wrap reads, writes and clicks so that each step is followed by a Tick
// before the next assertion.
class DiEngine : public ConfigPages {
protected:
    DiEngine() { WithDi = true; }
    // Deletes the page made by MakeAnglePage (a no-op when Angle is still null) before the base
    // fixture tears down the objects its controls read.
    void TearDown() override {
        delete Angle;
        ConfigPages::TearDown();
    }
    TUIStateDI* D() const { return Di->UIState(); }
    TEngineConfig* Selected() const { return D()->EngineConfigSelected; }
    TUIStateTarvo* T() const { return Tarvo->UIState(); }
    // Reads the variable while holding a TVariable section lock named "test"; Double below does
    // the same for floating values.
    static int Int(TVariable* V) {
        TVariable::TSectionLock lock("test");
        return V->IntValue();
    }
    static double Double(TVariable* V) {
        TVariable::TSectionLock lock("test");
        return V->DoubleValue();
    }
    // Writes through the fixture's Write wrapper, then ticks so the pages react to the change
    // before the caller checks them.
    static void Set(TVariable* V, double Value) {
        Write([&] { V->SetDoubleValue(Value); });
        Tick();
    }
    // If the named button is missing, the ASSERT ends only this helper, and the calling test
    // carries on with a recorded failure.
    static void Click(TEngineDrivenPage* Page, const char* Name) {
        QAbstractButton* button = On<QAbstractButton>(Page, Name);
        ASSERT_NE(button, nullptr) << Name;
        button->click();
        Tick();
    }
    // Presses one arrow of the named up/down control; btPrev lowers and btNext raises in the cases
    // below.
    static void Step(TEngineDrivenPage* Page, const char* Name, TUDBtnType Button) {
        TUpDown* arrows = On<TUpDown>(Page, Name);
        ASSERT_NE(arrows, nullptr) << Name;
        arrows->Click(Button);
        Tick();
    }
    // Keeps the page in Angle so TearDown frees it; InitDependencies wires it to the engines
    // before the first Tick.
    TAnglePage* MakeAnglePage() {
        Angle = new TAnglePage;
        Angle->InitDependencies();
        Tick();
        return Angle;
    }
    // Changes the application type through the startup manager, then refreshes the controller's UI
    // flags so pages that test the type see the new one on their next update.
    void SetType(TApplicationType Type) {
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }

    TAnglePage* Angle = nullptr;
};

// --- the version gates and the interface flag

struct TGateCase {
    // Used both as the instantiation's test-name suffix and, in the OFF-LINE case, as a label
    // only.
    const char* Name;
    // The DI module version the connected fixture reports; ExpectGates itself never reads it.
    int Version;
    // Expected visibility and enablement of the v1 group (strategies page), the v2 group (config
    // page), and the second-injector group and its threshold panel (extended page).
    bool V1Shown, V1Enabled, V2Shown, V2Enabled, SecondGas, SecondGasThreshold;
};

// What the gates show on the DI pages; an empty hint name when the second group is enabled.
void ExpectGates(TEngineDrivenPage* Strategies, TEngineDrivenPage* Config, TEngineDrivenPage* Extended,
                 const TGateCase& c) {
    // The two read-timeout groups live on different pages, so each is looked up under its own
    // page's panel.
    auto* v1 = Strategies->PnlPage()->findChild<QWidget*>("AdvGrBDIReadingsTimeout");
    auto* v2 = Config->PnlPage()->findChild<QWidget*>("AdvGrBDIReadingsTimeoutV2");
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(!v1->isHidden(), c.V1Shown);
    EXPECT_EQ(v1->isEnabled(), c.V1Enabled);
    EXPECT_EQ(!v2->isHidden(), c.V2Shown);
    EXPECT_EQ(v2->isEnabled(), c.V2Enabled);
    // When v2 is disabled, a label named after the group with the suffix _DisabledHintLabel is a
    // sibling of the group, and its tooltip carries the version requirement.
    if (!c.V2Enabled) {
        // The reason stands on the group's overlay.
        auto* hint = v2->parentWidget()->findChild<QLabel*>("AdvGrBDIReadingsTimeoutV2_DisabledHintLabel");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->toolTip().contains("This option requires gas ECU version"))
            << hint->toolTip().toStdString();
    }
    EXPECT_EQ(Extended->PnlPage()->findChild<QWidget*>("GrBSecondGasInj")->isEnabled(), c.SecondGas);
    EXPECT_EQ(Extended->PnlPage()->findChild<QWidget*>("PnlDISecondGasInjThreshold")->isEnabled(),
              c.SecondGasThreshold);
}

// The connection is opened in the constructor from GetParam, so each instantiated case connects
// with its own DI module version, narrowed to a byte.
class DiGates : public ConfigPagesConnected, public ::testing::WithParamInterface<TGateCase> {
protected:
    DiGates() : ConfigPagesConnected(true, std::uint8_t(GetParam().Version)) {}
};

TEST_P(DiGates, ReadingsTimeoutGroupsAndSecondGasInjectorFollowTheDiModuleVersion) {
    // What the controller's hardware adaptation runs after connecting.
    ViewSwitcher->AllViewsUpdateGUIToHardware();
    ExpectGates(DiStrategies, DiConfig, DiExtended, GetParam());
}

// Traced from the table: V4 shows and enables only v1; V3 shows v2 but disabled, with no second
// injector; V5 enables v2 and the second injector but not its threshold; V7 enables everything.
// The name lambda gives test names such as Versions/DiGates.…/V4.
INSTANTIATE_TEST_SUITE_P(Versions, DiGates,
                         ::testing::Values(TGateCase{"V4", 4, true, true, false, false, false, false},
                                           TGateCase{"V3", 3, false, false, true, false, false, false},
                                           TGateCase{"V5", 5, false, false, true, true, true, false},
                                           TGateCase{"V7", 7, false, false, true, true, true, true}),
                         [](const ::testing::TestParamInfo<TGateCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// With no controller, v1 is hidden yet still enabled, and v2, the second injector and its
// threshold are all open; the version field 0 is never used.
TEST_F(DiEngine, OffLineEveryVersionGatedGroupIsOpenAndTheSecondTimeOutFormShows) {
    for (TEngineDrivenPage* page : DiPages) {
        page->UpdateGUIToHardware();
    }
    ExpectGates(DiStrategies, DiConfig, DiExtended, {"Offline", 0, false, true, true, true, true, true});
}

TEST_F(DiEngine, TheCutOffGroupShowsOnlyWithDirectInjectionOnBothPagesThatCarryIt) {
    // MPI is set first and DI second, so the group must go from hidden to shown, and the type left
    // in place for the click below is DI.
    for (const auto& [type, shown] : {std::pair{AT_MPI_M48_std, false}, std::pair{AT_DI_M48_std, true}}) {
        SetType(type);
        for (TEngineDrivenPage* page :
             {static_cast<TEngineDrivenPage*>(AutoReturn), static_cast<TEngineDrivenPage*>(DiConfig)}) {
            page->UpdateGUIToHardware();
            EXPECT_EQ(!On<QWidget>(page, "GrBDISwitchToPetrolOnCutoff")->isHidden(), shown)
                << page->objectName().toStdString();
        }
    }
    // The box works on the automatic-return page too.
    On<QCheckBox>(AutoReturn, "ChBDIToPetrolOnCutOff")->click();
    Tick();
    EXPECT_EQ(Int(D()->FDIOptionToPetrolOnCutOff), 1);
    EXPECT_TRUE(On<QCheckBox>(DiConfig, "ChBDIToPetrolOnCutOff")->isChecked());
}

// Each view operation is called once with null arguments; the label then shows the multiplier in
// hundredths, so a stored 150 reads "1.50". The page is not tracked by Angle, so it is deleted
// here.
TEST_F(DiEngine, APageWithFewControlsWiresAndRunsEveryViewOperation) {
    auto* page = new TSparsePage;
    page->InitDependencies();
    page->PrepareControls(nullptr);
    page->UpdateControlSize(nullptr);
    page->RetranslateUI();
    page->UpdateGUIToHardware();
    page->UpdateControlColors();
    Set(D()->FDISecondGasInjMultiplier, 150);
    EXPECT_EQ(On<QLabel>(page, "LblSecondGasInjMult")->text(), "1.50");
    delete page;
}

// --- emulation

TEST_F(DiEngine, TheLimitingSliderOnATypeWithoutTwinOnlyBeepsAndGoesBack) {
    // Type 12 has no limiting twin (see LimitingTwin(12, …) below). StateChanged is emitted by
    // hand after SetState, and the handler answers with one beep tagged with its own name, turns
    // the slider back off, keeps type 12 and asks nothing.
    Di->SelectEngineType(TDIEngineType(12));
    Tick();
    auto* slider = On<TAdvSmoothSlider>(DiEmulation, "AdvSldLimitingSpike");
    ASSERT_EQ(slider->State(), TAdvSmoothSlider::ssOff);
    slider->SetState(TAdvSmoothSlider::ssOn);
    emit slider->StateChanged(TAdvSmoothSlider::ssOn);
    Tick();
    EXPECT_EQ(Beeps(), QStringList{"AdvSldLimitingSpikeStateChanged"});
    EXPECT_EQ(slider->State(), TAdvSmoothSlider::ssOff);
    EXPECT_EQ(Int(D()->FDIEngineType), 12);
    EXPECT_TRUE(Questions.isEmpty());
}

// Running on petrol at 1100 RPM lies outside the 450–1000 window named in the message, so limiting
// is refused. The question is awaited for up to five seconds, and both the type and the slider
// stay as they were.
TEST_F(DiEngine, LimitingOutsideItsConditionsShowsTheRequirementsAndKeepsTheType) {
    Di->SelectEngineType(ENGINE_standard);
    Write([&] {
        T()->FRealSystemState->SetIntValue(SS_RUN_PETROL);
        T()->FRealRPM->SetIntValue(1100);
        D()->FDISpikeWidthTime->SetDoubleValue(200);
    });
    Tick();
    auto* slider = On<TAdvSmoothSlider>(DiEmulation, "AdvSldLimitingSpike");
    slider->SetState(TAdvSmoothSlider::ssOn);
    emit slider->StateChanged(TAdvSmoothSlider::ssOn);
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !Questions.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(Questions.last().contains("Required RPM in range: [450 - 1000]"))
        << Questions.last().toStdString();
    EXPECT_EQ(Int(D()->FDIEngineType), ENGINE_standard);
    EXPECT_EQ(slider->State(), TAdvSmoothSlider::ssOff);
}

TEST(DiEngineRules, SpikeWidthGivesTheUserCutTimeAndTypesTheirTwins) {
    // Spike width maps to a user cut delay: 80→5, 165→6, 175→8, 1200→100. The ends 5 and 100 match
    // the delay limits exercised by the button cases further down.
    for (const auto& [width, delay] :
         {std::pair{80.0, 5}, std::pair{165.0, 6}, std::pair{175.0, 8}, std::pair{1200.0, 100}}) {
        EXPECT_EQ(TEngineDI::CutDelayForSpikeWidth(width), delay) << width;
    }
    // Each plain type maps to its limited twin when asked with true, and back with false; asking a
    // limited type for its limited twin, or type 12 either way, gives nullopt.
    for (const auto& [plain, limited] :
         {std::pair{1, 66}, std::pair{3, 67}, std::pair{69, 68}, std::pair{73, 74}}) {
        EXPECT_EQ(TEngineDI::LimitingTwin(plain, true), limited);
        EXPECT_EQ(TEngineDI::LimitingTwin(limited, false), plain);
        EXPECT_EQ(TEngineDI::LimitingTwin(limited, true), std::nullopt);
    }
    EXPECT_EQ(TEngineDI::LimitingTwin(12, true), std::nullopt);
    EXPECT_EQ(TEngineDI::LimitingTwin(12, false), std::nullopt);
}

// With limiting active, the point count cannot go below 2 or above 8. Each refused step beeps,
// giving two beeps in all, and the value stays put.
TEST_F(DiEngine, PointCountAndSecondLoopPointFollowTheLimiting) {
    Write([&] {
        Selected()->FDICutSpikeActive->SetIntValue(1);
        Selected()->FDIEmulCurrSrcPointCount->SetIntValue(2);
    });
    Tick();
    Step(DiEmulation, "UpDCustomEngCnt", btPrev);
    EXPECT_EQ(Int(Selected()->FDIEmulCurrSrcPointCount), 2);
    Set(Selected()->FDIEmulCurrSrcPointCount, 8);
    Step(DiEmulation, "UpDCustomEngCnt", btNext);
    EXPECT_EQ(Int(Selected()->FDIEmulCurrSrcPointCount), 8);
    EXPECT_EQ(Beeps().size(), 2);

    struct TCase {
        bool Limiting;
        const char* Typed;
        int Stored;
    };
    // The second loop current is capped by the limiting flag: typing "6" with limiting stores 5,
    // and typing "101" without it stores 100, while in-range text is stored as typed.
    for (const TCase& c :
         {TCase{true, "5", 5}, TCase{true, "6", 5}, TCase{false, "100", 100}, TCase{false, "101", 100}}) {
        Set(Selected()->FDICutSpikeActive, c.Limiting ? 1 : 0);
        auto* edit = On<QLineEdit>(DiEmulation, "EdtCustomEngCurrSrcLoop2");
        edit->setText(QString::fromLatin1(c.Typed));
        Tick();
        EXPECT_EQ(Int(Selected()->FDIEmulLoopCurrSrc[1]), c.Stored) << c.Typed;
    }
}

// Each case starts from an empty beep list. The current runs 51–153 and the delay 5–100. A plain
// step that lands exactly on a limit is silent, while a step refused at the limit, or a big step
// that would overshoot and is clamped (52 big-down → 51, 99 big-up → 100, 6 big-down → 5), beeps
// once.
TEST_F(DiEngine, UserCutTimeAndCurrentStayInTheirRangesWithABeepAtEachLimit) {
    struct TCase {
        TVariable* Variable;
        int From;
        const char* Button;
        int To;
        bool Beep;
    };
    const TCase cases[] = {
        {D()->FDIConfigUserCutSpikeCurrent, 152, "BtBUserCutSpikeCurrentInc", 153, false},
        {D()->FDIConfigUserCutSpikeCurrent, 153, "BtBUserCutSpikeCurrentInc", 153, true},
        {D()->FDIConfigUserCutSpikeCurrent, 52, "BtBUserCutSpikeCurrentDecBig", 51, true},
        {D()->FDIConfigUserCutSpikeDelay, 99, "BtBUserCutSpikeDelayIncBig", 100, true},
        {D()->FDIConfigUserCutSpikeDelay, 6, "BtBUserCutSpikeDelayDec", 5, false},
        {D()->FDIConfigUserCutSpikeDelay, 6, "BtBUserCutSpikeDelayDecBig", 5, true},
    };
    for (const TCase& c : cases) {
        Beeps().clear();
        Set(c.Variable, c.From);
        Click(DiEmulation, c.Button);
        EXPECT_EQ(Int(c.Variable), c.To) << c.Button << " from " << c.From;
        EXPECT_EQ(Beeps().size(), c.Beep ? 1 : 0) << c.Button << " from " << c.From;
    }
    // Example of the current's display conversion: a stored 102 reads "8.00 [A]".
    Set(D()->FDIConfigUserCutSpikeCurrent, 102);
    EXPECT_EQ(On<QLabel>(DiEmulation, "LblUserCutSpikeCurrent")->text(), "8.00 [A]");
}

// The next-injection edits show the stored value times ten with a sign, so -8 reads "-80" and 2
// reads "+20". A result that falls below 100 µs is shown as 100 in red, while 170 keeps its normal
// colour.
TEST_F(DiEngine, AResultBelowOneHundredMicrosecondsReadsOneHundredInRed) {
    Write([&] {
        D()->FDIConfigUserCutSpikeDelay->SetIntValue(5);
        Selected()->FDIEmulLoopCurrSrc[0]->SetIntValue(0);
        D()->FDICutSpikeNextInjsUser[0]->SetIntValue(-8);
        D()->FDICutSpikeNextInjsUser[1]->SetIntValue(2);
    });
    Tick();
    auto* low = On<QLabel>(DiEmulation, "LblCutSpikeW2Result");
    EXPECT_EQ(low->text(), "100 [us]");
    EXPECT_EQ(low->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(On<QLineEdit>(DiEmulation, "EdtCutSpikeW2")->text(), "-80");
    auto* fine = On<QLabel>(DiEmulation, "LblCutSpikeW3Result");
    EXPECT_EQ(fine->text(), "170 [us]");
    EXPECT_NE(fine->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(On<QLineEdit>(DiEmulation, "EdtCutSpikeW3")->text(), "+20");
}

// --- strategies and angle

TEST(DiEngineRules, TheQuickSwapPairsEachMinusOneSequenceWithTheNextInTheEnumeration) {
    // The quick swap depends on each minus-2 sequence coming directly after its minus-1 sequence
    // in the enumeration; a minus-3 sequence asked with false has no swap.
    EXPECT_EQ(int(is_1_3_4_2_minus2_4cyl), int(is_1_3_4_2_minus1_4cyl) + 1);
    EXPECT_EQ(int(is_1_2_4_3_minus2_4cyl), int(is_1_2_4_3_minus1_4cyl) + 1);
    EXPECT_EQ(TEngineDI::QuickStrategySwap(is_1_3_4_2_minus3_4cyl, false), std::nullopt);
}

// Menu items are one-based and stored values zero-based: with 4 cylinders, item "5" is refused
// with the 1–4 message and leaves the cell unchanged, while item other+1 stores other. Other is
// picked to differ from the starting value, so the change can be seen.
TEST_F(DiEngine, AGasTableValueMustLieBelowTheCylinderCount) {
    Set(T()->FConfigCylindersCount, 4);
    auto* cell = On<TAdvGlowButton>(DiStrategies, "GwBCylinderGas1");
    const int before = Int(D()->FDICylinderGasTab[1]);
    QAction* five = ItemByText(cell, "5");
    ASSERT_NE(five, nullptr);
    five->trigger();
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !Questions.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(Questions.last().contains("Value must be between: 1 - 4")) << Questions.last().toStdString();
    EXPECT_EQ(Int(D()->FDICylinderGasTab[1]), before);
    const int other = before == 3 ? 2 : 3;
    ItemByText(cell, QString::number(other + 1))->trigger();
    Tick();
    EXPECT_EQ(Int(D()->FDICylinderGasTab[1]), other);
}

// Each double click toggles between minus-1 and minus-2 and relabels the strategy; every swap
// raises one question, so two in all.
TEST_F(DiEngine, ADoubleClickOnTheStrategySwapsMinusOneAndMinusTwoBothWays) {
    Set(T()->FConfigCylindersCount, 4);
    Di->SelectPredefinedGasTab(is_1_3_4_2_minus1_4cyl, true);
    Tick();
    auto* label = On<QLabel>(DiStrategies, "LblDIStrategy");
    EXPECT_EQ(label->text(), "STANDARD strategy");
    QTest::mouseDClick(label, Qt::LeftButton);
    Tick();
    EXPECT_EQ(Di->GetDIIgnitionSequence(), is_1_3_4_2_minus2_4cyl);
    EXPECT_EQ(label->text(), "2-BANKS/HEMI/ECO strategy");
    QTest::mouseDClick(label, Qt::LeftButton);
    Tick();
    EXPECT_EQ(Di->GetDIIgnitionSequence(), is_1_3_4_2_minus1_4cyl);
    EXPECT_EQ(Questions.size(), 2);
}

// Points are indexed from 1. Starting speeds are 500, 525, 1000 and 6375, angles are 10, 20, 89
// and 90, and the maximum angle is 90.
TEST_F(DiEngine, SpeedPointsAndAnglesStayWithinTheirNeighboursAndTheMaximumAngle) {
    TAnglePage* page = MakeAnglePage();
    const double rpms[] = {500, 525, 1000, 6375};
    Write([&] {
        D()->FDIRefDelay->SetIntValue(90);
        for (int k = 1; k <= 4; ++k) {
            D()->FDIAngleGasDelayRpm[std::size_t(k)]->SetDoubleValue(rpms[k - 1]);
        }
        for (int k = 1; k <= 4; ++k) {
            D()->FDIAngleGasDelayAngle[std::size_t(k)]->SetIntValue(
                std::array{10, 20, 89, 90}[std::size_t(k - 1)]);
        }
    });
    Tick();
    struct TCase {
        const char* UpDown;
        TUDBtnType Button;
        TVariable* Variable;
        double Expected;
    };
    // Speeds may not meet a neighbour: 500 cannot rise to 525, and 525 cannot drop to 500 but can
    // rise to 550; 6375 cannot rise. Angles may equal a neighbour: 89 rises to 90 beside a 90, and
    // no point rises past the maximum of 90.
    const TCase cases[] = {
        {"UpDAngleDelayRpm1", btPrev, D()->FDIAngleGasDelayRpm[1], 500},
        {"UpDAngleDelayRpm1", btNext, D()->FDIAngleGasDelayRpm[1], 500},
        {"UpDAngleDelayRpm2", btPrev, D()->FDIAngleGasDelayRpm[2], 525},
        {"UpDAngleDelayRpm2", btNext, D()->FDIAngleGasDelayRpm[2], 550},
        {"UpDAngleDelayRpm4", btNext, D()->FDIAngleGasDelayRpm[4], 6375},
        {"UpDAngleDelayAngle4", btNext, D()->FDIAngleGasDelayAngle[4], 90},
        {"UpDAngleDelayAngle3", btNext, D()->FDIAngleGasDelayAngle[3], 90},
        {"UpDAngleDelayAngle3", btNext, D()->FDIAngleGasDelayAngle[3], 90},
        {"UpDAngleDelayAngle1", btNext, D()->FDIAngleGasDelayAngle[1], 11},
    };
    for (const TCase& c : cases) {
        Step(page, c.UpDown, c.Button);
        EXPECT_DOUBLE_EQ(Double(c.Variable), c.Expected) << c.UpDown;
    }
    // A lower maximum angle caps the raise of any point.
    Set(D()->FDIRefDelay, 11);
    Step(page, "UpDAngleDelayAngle1", btNext);
    EXPECT_EQ(Int(D()->FDIAngleGasDelayAngle[1]), 11);
    EXPECT_EQ(On<QLineEdit>(page, "YeDAngleDelayAngle2")->palette().color(QPalette::Base),
              QColor(0xFF, 0, 0xFF));
}

class DiConnectedV6 : public ConfigPagesConnected {
protected:
    DiConnectedV6() : ConfigPagesConnected(true, 6) {}
};

// The angle page is built by hand on a version-6 connection. Answering No to the map-update offer
// keeps correction map 7 disabled and the simple mechanism checked.
TEST_F(DiConnectedV6, TheMapButtonOffersAnUpdateAndTheSimpleMechanismStays) {
    auto* page = new TAnglePage;
    page->InitDependencies();
    Tick();
    AnswerWith = QStringLiteral("No");
    Questions.clear();
    On<QToolButton>(page, "SpBAngleOffsetMap")->click();
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !Questions.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(Questions.last().contains("Gas angle offset map")) << Questions.last().toStdString();
    EXPECT_TRUE(Questions.last().contains("update")) << Questions.last().toStdString();
    EXPECT_FALSE(Tarvo->UIState()->FMapCorrs[7]->FCorrsEnabled->Enabled());
    EXPECT_TRUE(On<QToolButton>(page, "SpBAngleOffsetSimple")->isChecked());
    EXPECT_FALSE(On<QToolButton>(page, "SpBAngleOffsetMap")->isChecked());
    delete page;
}

// --- corrections, second gas injector, petrol dose

TEST_F(DiEngine, CorrectionsSecondGasInjectorAndDosePointsKeepTheirRanges) {
    // The substitution multiplier tops out at 127: a further raise beeps and is refused, while
    // lowering still works. The offset of entry 6 steps down to -1, and its clear button puts it
    // back to 0.
    Set(D()->FDITimeSubst[2]->FMult, 127);
    Step(DiConfig, "UpDDISubstInj2", btNext);
    EXPECT_EQ(Int(D()->FDITimeSubst[2]->FMult), 127);
    EXPECT_EQ(Beeps().size(), 1);
    Step(DiConfig, "UpDDISubstInj2", btPrev);
    EXPECT_EQ(Int(D()->FDITimeSubst[2]->FMult), 126);
    Step(DiConfig, "UpDDISubstInjOffset6", btPrev);
    EXPECT_EQ(Int(D()->FDITimeSubst[6]->FOffset), -1);
    Click(DiConfig, "AdvGwBDISubstClear6");
    EXPECT_EQ(Int(D()->FDITimeSubst[6]->FOffset), 0);

    // Points 2, 3 and 4 sit one pressure step apart, so point 3 can move neither down nor up;
    // point 5 at 4.98046875 is left unchanged by a raise.
    const double step = 0.01953125;
    Write([&] {
        D()->FDIPetrolDoseCoeffPoints[2]->FPressure->SetDoubleValue(1.0);
        D()->FDIPetrolDoseCoeffPoints[3]->FPressure->SetDoubleValue(1.0 + step);
        D()->FDIPetrolDoseCoeffPoints[4]->FPressure->SetDoubleValue(1.0 + 2 * step);
        D()->FDIPetrolDoseCoeffPoints[5]->FPressure->SetDoubleValue(4.98046875);
    });
    Tick();
    for (TUDBtnType button : {btPrev, btNext}) {
        Step(DiExtended, "UpdPetrolDoseCoeffPress3", button);
        EXPECT_DOUBLE_EQ(Double(D()->FDIPetrolDoseCoeffPoints[3]->FPressure), 1.0 + step);
    }
    Step(DiExtended, "UpdPetrolDoseCoeffPress5", btNext);
    EXPECT_DOUBLE_EQ(Double(D()->FDIPetrolDoseCoeffPoints[5]->FPressure), 4.98046875);

    // The multiplier label reads hundredths, so 100 shows "1.00".
    Set(D()->FDISecondGasInjMultiplier, 100);
    EXPECT_EQ(On<QLabel>(DiExtended, "LblSecondGasInjMult")->text(), "1.00");
    struct TCase {
        double From;
        const char* Button;
        double To;
    };
    // The threshold is clamped to 0 at the bottom and 1 at the top (0.95 big-up gives 1), and a
    // small step is 0.01 (0.25 gives 0.26). EXPECT_NEAR allows for floating rounding.
    for (const TCase& c :
         {TCase{0, "BtBDISecondGasInjThresholdDec", 0}, TCase{0.95, "BtBDISecondGasInjThresholdInBig", 1},
          TCase{0.25, "BtBDISecondGasInjThresholdInc", 0.26}}) {
        Set(D()->FDISecondGasInjThreshold, c.From);
        Click(DiExtended, c.Button);
        EXPECT_NEAR(Double(D()->FDISecondGasInjThreshold), c.To, 0.001) << c.Button;
    }
    Set(D()->FDISecondGasInjThreshold, 0.25);
    EXPECT_EQ(On<QLabel>(DiExtended, "LblDISecondGasInjThreshold")->text(), "0.25 [ms]");
}

// For this engine type the advice label shows while the option is off, and ticking the box stores
// 1, hides the advice and asks no question.
TEST_F(DiEngine, TypeFortyNineNeedsTheCutOutOptionAndTicksItWithoutAsking) {
    SetType(AT_DI_M48_std);
    Di->SelectEngineType(ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018);
    Set(D()->FDIallowCutNextInjsOnW1, 0);
    Questions.clear();
    auto* advice = On<QLabel>(DiConfig, "LblDIallowCutNextInjsOnW1");
    EXPECT_FALSE(advice->isHidden());
    On<QCheckBox>(DiConfig, "ChBDIallowCutNextInjsOnW1")->click();
    Tick();
    EXPECT_EQ(Int(D()->FDIallowCutNextInjsOnW1), 1);
    EXPECT_TRUE(advice->isHidden());
    EXPECT_TRUE(Questions.isEmpty());
    // Any other type asks first; No leaves the option off.
    Di->SelectEngineType(ENGINE_standard);
    Set(D()->FDIallowCutNextInjsOnW1, 0);
    AnswerWith = QStringLiteral("No");
    On<QCheckBox>(DiConfig, "ChBDIallowCutNextInjsOnW1")->click();
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !Questions.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Int(D()->FDIallowCutNextInjsOnW1), 0);
    EXPECT_FALSE(On<QCheckBox>(DiConfig, "ChBDIallowCutNextInjsOnW1")->isChecked());
}

// --- the four pages

TEST_F(DiEngine, PredefinedSettingsLockTheFourPagesAndOnlyTheExtendedOneIsLightYellow) {
    // Setting predefined settings to 1 disables the panel of every DI page and places a cover
    // label, starting with the unavailable text, among the direct children of the panel's parent.
    Write([&] { D()->FPredefinedSettings->SetIntValue(1); });
    Tick();
    for (TEngineDrivenPage* page : DiPages) {
        EXPECT_FALSE(page->PnlPage()->isEnabled()) << page->objectName().toStdString();
        bool hinted = false;
        // The cover lies beside the page, in the view or in the area that scrolls it.
        QWidget* beside = page->PnlPage()->parentWidget();
        for (QLabel* cover : beside->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            hinted = hinted || cover->text().startsWith("Unavailable with predefined settings");
        }
        EXPECT_TRUE(hinted) << page->objectName().toStdString();
    }
    // Clearing the flag re-enables every panel; after recolouring, only the extended page has the
    // light-yellow FFFFD2 background.
    Write([&] { D()->FPredefinedSettings->SetIntValue(0); });
    Tick();
    for (TEngineDrivenPage* page : DiPages) {
        EXPECT_TRUE(page->PnlPage()->isEnabled()) << page->objectName().toStdString();
        page->UpdateControlColors();
        const QColor colour = page->PnlPage()->palette().color(page->PnlPage()->backgroundRole());
        EXPECT_EQ(colour == QColor(0xFF, 0xFF, 0xD2), page == DiExtended) << page->objectName().toStdString();
    }
}

// With 4 cylinders and the 1-2-4-3 minus-1 table, the configuration engine's cylinder button shows
// "4", and the DI gas-table label matches the engine's own string.
TEST_F(DiEngine, TheStrategiesPageCarriesControlsOfBothEngines) {
    Set(T()->FConfigCylindersCount, 4);
    Di->SelectPredefinedGasTab(is_1_2_4_3_minus1_4cyl, true);
    Tick();
    EXPECT_EQ(On<TAdvGlowButton>(DiStrategies, "GwBConfCylindersCount")->Caption(), "4");
    EXPECT_EQ(On<QLabel>(DiStrategies, "LblDIGasTab")->text(), Di->GetGasTabString());
    // A view operation of the page reaches the DI engine (debug-only panels hidden) and leaves the
    // configuration engine's controls alone.
    DiStrategies->InitDependencies();
    DiStrategies->RetranslateUI();
    EXPECT_TRUE(On<QWidget>(DiStrategies, "PnlDICylCntChangeDebug")->isHidden());
    EXPECT_EQ(On<QCheckBox>(DiStrategies, "ChbDIReadingsTimeout")->text(), "[v1] Readings dependent on RPM");
    EXPECT_FALSE(On<QWidget>(DiStrategies, "GwBConfCylindersCount")->isHidden());
}

}  // namespace
