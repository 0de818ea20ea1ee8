// labels: ui
// The engine-type, emulation-preset and universal-correction menus and choices over the program as
// the start-up makes it (its edition, modules and shared menus), OFF-LINE, with the boxes recorded:
// the engine menu grouped by make with the edition's offer, the preset menus' headings, every menu
// empty while predefined settings are active, the boxer warning, the suggestions an engine brings
// and when they ask nothing, the "Clear values" question, and the universal-correction choices.

#include "AdvMenus.h"
#include "App.Custom.h"
#include "App.LoadChecks.h"
#include "App.Startup.h"
#include "FakePlatform.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.Qt.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

namespace {

// The program's platform with its boxes recorded and answered as scripted, none shown.
class TRecordingPlatform : public TPlatformQt {
public:
    using TCall = TFakePlatform::TMessageBoxCall;
    using TTaskCall = TFakePlatform::TTaskDialogCall;
    int MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                      const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top) override {
        MessageBoxes.push_back({Msg, Caption, DlgType, Buttons, DefaultButton, Left, Top, 1});
        return MessageBoxResult;
    }
    // Records the call with VerifyResult as it came in, then overwrites it with TaskDialogVerify.
    // A test can therefore check the checkbox's starting state and script whether the user ticked
    // it. AOnClick is kept only as whether one was given.
    int ExecuteTaskDialog(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                          const QString& ACheckboxText, bool& VerifyResult,
                          const TCommonButtons& ACommonButtons, int ADefaultButton, TTaskDialogIcon AIcon,
                          const TTaskDialogButtonClickEvent& AOnClick) override {
        TaskDialogs.push_back({AText, ACaption, ACustomButtons, ACheckboxText, VerifyResult, ACommonButtons,
                               ADefaultButton, AIcon, static_cast<bool>(AOnClick)});
        VerifyResult = TaskDialogVerify;
        return TaskDialogResult;
    }
    // Scripted answers: message boxes answer No, task dialogs Yes with the checkbox unticked. The
    // fixture constructor resets MessageBoxResult and TaskDialogVerify but not TaskDialogResult,
    // so a test that changes it puts it back itself, as the EZP test does at its end.
    int MessageBoxResult = mrNo;
    int TaskDialogResult = mrYes;
    bool TaskDialogVerify = false;
    std::vector<TCall> MessageBoxes;
    std::vector<TTaskCall> TaskDialogs;
};

// Startup whose platform is the recording one. CreatePlatform hands the object to Own under the
// TPlatformQt name and keeps a raw pointer in Fake so the tests can script and read it.
class TRecordingStartup : public TStartup {
public:
    // Stays null until CreatePlatform runs; Platform() dereferences it without a check.
    TRecordingPlatform* Fake = nullptr;

protected:
    void CreatePlatform() override {
        Fake = new TRecordingPlatform;
        FPlatform = Own(Fake, "TPlatformQt");
    }
};

// One startup serves the whole suite: it is built once in SetUpTestSuite and destroyed once in
// TearDownTestSuite. Each test's constructor clears the recorded boxes, resets the answers,
// snapshots the edition's DI engine offer and switches predefined settings off. The destructor
// writes the offer back, so a test's Customize does not leak into the next.
struct Emulation : ::testing::Test {
    static void SetUpTestSuite() {
        TestApplication("LibOrvexControllerVclEmulationTest");
        // Exceptions the application would display are collected in Shown() instead. Each test's
        // destructor fails the test if any were left there.
        TOrvexApplication::OnShowException = [](const QString& Text) { Shown() << Text; };
        Startup = new TRecordingStartup;
        Startup->DataModuleCreate();
        // OFF-LINE in the direct-injection view: the edition's DI offer.
        Startup->Manager()->SetSoftwareApplicationType(AT_DI_M48_std);
        Custom->CustomizeParams(CPV_QUARN_ORVEX);
    }
    // Reverses the set-up: data modules go before the startup object is deleted. The hook is
    // cleared afterwards so later suites do not write into Shown.
    static void TearDownTestSuite() {
        Startup->DataModuleDestroy();
        delete Startup;
        Startup = nullptr;
        TOrvexApplication::OnShowException = nullptr;
    }
    // A function-local static, so the list exists before the hook first fires and is shared by
    // every test.
    static QStringList& Shown() {
        static QStringList shown;
        return shown;
    }
    Emulation() {
        Platform().MessageBoxes.clear();
        Platform().TaskDialogs.clear();
        Platform().MessageBoxResult = mrNo;
        Platform().TaskDialogVerify = false;
        // Snapshot of the engine offer and its default, restored by the destructor through
        // RawByteParam()->Customize.
        Offer = Custom->FCustomDIEngineTypeTypes->FValues;
        OfferDefault = Custom->FCustomDIEngineTypeTypes->FDefaultValue;
        // Zero predefined settings lets the menu fillers produce items. The preset test sets 5 to
        // show every menu then has no actions at all.
        Predefined()->SetIntValue(0);
    }
    ~Emulation() override {
        Custom->FCustomDIEngineTypeTypes->RawByteParam()->Customize(Offer, OfferDefault);
        // Reported as the test's own failure, with every collected text joined. The list is then
        // cleared so the next test starts empty.
        EXPECT_TRUE(Shown().isEmpty()) << Shown().join("\n").toStdString();
        Shown().clear();
    }
    static TRecordingPlatform& Platform() { return *Startup->Fake; }
    static TOrvexControllerVcl* Ctl() { return OrvexControllerVcl; }
    static TUIStateDI* Di() { return Startup->ModuleDI()->UIState(); }
    static TUIStateEmul* Emul() { return Startup->ModuleEmul()->UIState(); }
    static TUIStateTarvo* Tarvo() { return Startup->ModuleTarvo()->UIState(); }
    static TVariable* Predefined() { return Di()->FPredefinedSettings; }
    // The shared menu opened as the user opens it: its fillers run before it shows.
    static QMenu* Open(const char* Name) {
        // The lookup is by the menu's object name. An unknown name records a non-fatal failure and
        // returns null without emitting anything.
        TAdvPopupMenu* menu = Startup->Menus()->Menu(QString::fromLatin1(Name));
        EXPECT_NE(menu, nullptr) << Name;
        if (menu) {
            emit menu->aboutToShow();
        }
        return menu;
    }
    // The visible items: captions, "-" for a separator, "=" for the double one.
    static QStringList Visible(QMenu* Menu) {
        QStringList items;
        for (QAction* item : Menu->actions()) {
            if (item->isVisible()) {
                items << (item->isSeparator() ? QStringLiteral("-") : item->text());
            }
        }
        return items;
    }
    // Searches only the direct actions and returns the first submenu whose caption matches
    // exactly. A null result is how the engine test shows that a make has no submenu.
    static QMenu* Sub(QMenu* Menu, const QString& Caption) {
        for (QAction* item : Menu->actions()) {
            if (item->menu() && item->text() == Caption) {
                return item->menu();
            }
        }
        return nullptr;
    }
    // Collects data().toInt() of every plain action, hidden or disabled ones included, because
    // visibility is not checked. Separators and submenu entries are left out.
    static std::vector<int> Tags(QMenu* Menu) {
        std::vector<int> tags;
        for (QAction* item : Menu->actions()) {
            if (!item->isSeparator() && !item->menu()) {
                tags.push_back(item->data().toInt());
            }
        }
        return tags;
    }
    static QString Name(int Type) { return TDevStateDI::EngineTypeText(Type); }
    QStringList Boxes() const {
        QStringList texts;
        for (const auto& box : Platform().MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // Writes both emulation outputs directly, so no controller question is raised while a test
    // arranges its start state.
    static void SetEmulation(int Out1, int Out2) {
        Emul()->FEmulationTypes[eot1]->SetIntValue(Out1);
        Emul()->FEmulationTypes[eot2]->SetIntValue(Out2);
    }

    static TRecordingStartup* Startup;
    std::vector<std::uint8_t> Offer;
    std::uint8_t OfferDefault = 0;
};

TRecordingStartup* Emulation::Startup = nullptr;

// The offer is replaced with five types. The destructor puts back the edition's own offer.
TEST_F(Emulation, EngineMenuGroupsTheOfferedEnginesByMake) {
    Custom->FCustomDIEngineTypeTypes->Customize(
        std::vector<TDIEngineType>{ENGINE_standard, ENGINE_configurable, static_cast<TDIEngineType>(17),
                                   static_cast<TDIEngineType>(54), static_cast<TDIEngineType>(55)},
        ENGINE_standard);
    // The current type is set before opening, so the fillers can mark it and its make as checked.
    Di()->FDIEngineType->SetIntValue(54);
    QMenu* menu = Open("AdvPopMnDIEngType");
    ASSERT_NE(menu, nullptr);
    // Makes without an offered engine and the plain separators of the top level are hidden; the
    // double separator stays.
    EXPECT_EQ(Visible(menu), (QStringList{Name(ENGINE_standard), "=", "ALFA ROMEO", "SUBARU",
                                          "Advanced injectors emulation"}));
    EXPECT_EQ(Tags(Sub(menu, "ALFA ROMEO")), (std::vector<int>{17}));  // no banner without type 51
    EXPECT_EQ(Tags(Sub(menu, "SUBARU")), (std::vector<int>{54, 55}));
    EXPECT_EQ(Sub(menu, "RENAULT / MERCEDES"), nullptr);
    // The current type is checked with its parent, nothing else.
    QStringList checked;
    // Depth-first over every submenu, so a checked make is listed before the checked engine inside
    // it.
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* item : m->actions()) {
            if (item->isChecked()) {
                checked << item->text();
            }
            if (item->menu()) {
                collect(item->menu());
            }
        }
    };
    collect(menu);
    EXPECT_EQ(checked, (QStringList{"SUBARU", Name(54)}));

    // With 50 and 51 offered: the ALFA ROMEO banner and the RENAULT / MERCEDES make appear.
    Custom->FCustomDIEngineTypeTypes->Customize(
        std::vector<TDIEngineType>{ENGINE_standard, static_cast<TDIEngineType>(17),
                                   static_cast<TDIEngineType>(50), static_cast<TDIEngineType>(51)},
        ENGINE_standard);
    // Opening again re-runs the fillers, so the menu follows the new offer without being rebuilt.
    menu = Open("AdvPopMnDIEngType");
    EXPECT_EQ(Visible(menu), (QStringList{Name(ENGINE_standard), "=", "ALFA ROMEO", "RENAULT / MERCEDES"}));
    EXPECT_EQ(Visible(Sub(menu, "ALFA ROMEO")),
              (QStringList{Name(17), "=", "     ****** TEST SOLUTION ******", Name(51)}));
    EXPECT_EQ(Visible(Sub(menu, "RENAULT / MERCEDES")),
              (QStringList{"=", "     ****** TEST SOLUTION ******", Name(50)}));

    // A click selects the type.
    Platform().MessageBoxResult = mrNo;
    // The first action of the ALFA ROMEO submenu is engine 17, as the Visible check above shows.
    // Any question it raises is answered No, yet the type is still taken.
    Sub(menu, "ALFA ROMEO")->actions().first()->trigger();
    EXPECT_EQ(Di()->FDIEngineType->IntValue(), 17);
}

TEST_F(Emulation, PresetMenusHaveTheirHeadingAndEveryMenuIsEmptyWithPredefinedSettings) {
    struct Case {
        const char* Menu;
        const char* Heading;
    };
    const Case cases[] = {{"AdvPopMnDIEcwType", "ECW type:"},
                          {"AdvPopMnDIEzpType", "EZP type:"},
                          {"AdvPopMnDIEppType", "EPP type:"},
                          {"AdvPopMnDIEocType", "EOC type:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Menu);
        QMenu* menu = Open(c.Menu);
        ASSERT_NE(menu, nullptr);
        const QStringList items = Visible(menu);
        // Guards the indexing of items[0] and items[1] below.
        ASSERT_GE(items.size(), 3);
        EXPECT_EQ(items[0], c.Heading);
        // Assumes the heading is the menu's first action, visible or not, and checks that it
        // cannot be clicked.
        EXPECT_FALSE(menu->actions().first()->isEnabled());
        EXPECT_EQ(items[1], "-");
    }
    // EPP in the Part's order (the edition offers all but the manual type).
    EXPECT_EQ(Tags(Open("AdvPopMnDIEppType")),
              (std::vector<int>{256, EPP_TYPE_DISABLED, EPP_TYPE_UNIVERSAL, EPP_TYPE_HONDA, EPP_TYPE_HONDA2,
                                EPP_TYPE_PSA, EPP_TYPE_PSA2}));
    // A click on an EOC item selects it.
    QMenu* eoc = Open("AdvPopMnDIEocType");
    // Triggers every action whose data equals EOC_UNIVERSAL, then checks the EOC type the
    // emulation state now holds.
    for (QAction* item : eoc->actions()) {
        if (item->data().toInt() == EOC_UNIVERSAL) {
            item->trigger();
        }
    }
    EXPECT_EQ(Emul()->FEmulEocType->IntValue(), EOC_UNIVERSAL);

    // Any non-zero value switches predefined settings on. The fillers then leave each of the five
    // menus with no actions, not merely hidden ones.
    Predefined()->SetIntValue(5);
    for (const char* name : {"AdvPopMnDIEngType", "AdvPopMnDIEcwType", "AdvPopMnDIEzpType",
                             "AdvPopMnDIEppType", "AdvPopMnDIEocType"}) {
        EXPECT_TRUE(Open(name)->actions().isEmpty()) << name;
    }
}

TEST_F(Emulation, BoxerEngineWarnsAboutTheWiringAndShowsNoHint) {
    // Starting from the standard type makes 54 a real change.
    Di()->FDIEngineType->SetIntValue(ENGINE_standard);
    Platform().MessageBoxResult = mrNo;
    // The warning is answered No, yet 54 is selected, so this box's answer cannot cancel the
    // choice.
    Ctl()->SelectDIEngineType(54);
    EXPECT_EQ(Di()->FDIEngineType->IntValue(), 54);
    ASSERT_FALSE(Platform().MessageBoxes.empty());
    EXPECT_EQ(Platform().MessageBoxes[0].DlgType, mtWarning);
    EXPECT_EQ(
        Boxes()[0],
        "CAUTION!!!\r\nBoxer engine has a non-standard order of injections: [1 - 3 - 2 - 4]\r\n\r\n"
        "It is required to change the connection of the gas ECU harness wires with the injectors.\r\n"
        "Swap the wires from cylinder 2 and 4 with each other.\r\n"
        "After this connections swap the following ignition sequence should be detected: [1 - 3 - 4 - 2]"
        "\r\n\r\nIT IS REQUIRED TO SWAP BOTH, PETROL AND GAS, INJECTORS CHANNELS.");
    // No box of the information type appears, which is how the absence of a hint is checked.
    for (const auto& box : Platform().MessageBoxes) {
        EXPECT_NE(box.DlgType, mtInformation) << box.Msg.toStdString();
    }
}

TEST_F(Emulation, OffLineEveryGatedTypeIsAcceptedAndTheConfigurableOneAsksFirst) {
    // Each type starts from the standard one with every box answered Yes, and each must end up
    // selected.
    for (int type : {47, 48, 49, 56, 58, 60, 64, 28, 53, 62, 63, 66, 67, 68, 74}) {
        SCOPED_TRACE(type);
        Di()->FDIEngineType->SetIntValue(ENGINE_standard);
        // Yes to the spike-limiting question; the suggestions that follow get Yes too.
        Platform().MessageBoxResult = mrYes;
        Ctl()->SelectDIEngineType(type);
        EXPECT_EQ(Di()->FDIEngineType->IntValue(), type);
    }
    Di()->FDIEngineType->SetIntValue(ENGINE_standard);
    Platform().MessageBoxes.clear();
    Platform().MessageBoxResult = mrNo;
    // Answering No to the single warning about the configurable type leaves the standard type in
    // place.
    Ctl()->SelectDIEngineType(ENGINE_configurable);
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform().MessageBoxes[0].DlgType, mtWarning);
    EXPECT_TRUE(
        Boxes()[0].endsWith("!!! It is suggested to change parameters only when working on petrol !!!"
                            "\r\n\r\nContinue?"));
    EXPECT_EQ(Di()->FDIEngineType->IntValue(), ENGINE_standard);
}

// Each engine the shipped edition offers suggests only emulations it offers: the technical-support
// error never fires there.
TEST_F(Emulation, EverySuggestionOfAnOfferedEngineIsOfferedByTheEdition) {
    Platform().MessageBoxResult = mrNo;
    // Loops over the edition's own offer saved by the constructor. The engine is not reset between
    // iterations, so each selection starts from the previous type.
    for (std::uint8_t type : Offer) {
        SCOPED_TRACE(int(type));
        // Both outputs are reset to linear before each selection, so an engine's suggestions have
        // something to change.
        SetEmulation(EMU_Out1_LINEAR, EMU_Out2_LINEAR);
        EXPECT_NO_THROW(Ctl()->SelectDIEngineType(type));
    }
}

// A suggestion the edition does not offer is a set-up fault: the error names the engine and the
// emulation, the engine stays selected.
TEST_F(Emulation, ASuggestionTheEditionDoesNotOfferRaisesTheSupportError) {
    TCustomParamByte* emulation1 = Custom->FCustomEmulation1;
    // The offer and default of emulation 1 are saved, and a copy is built without EMU_Out1_HP_OBD.
    const std::vector<std::uint8_t> kept = emulation1->FValues;
    const std::uint8_t keptDefault = emulation1->FDefaultValue;
    std::vector<std::uint8_t> without;
    for (std::uint8_t code : kept) {
        if (code != EMU_Out1_HP_OBD) {
            without.push_back(code);
        }
    }
    emulation1->Customize(without, keptDefault);
    // With both outputs disabled, a suggestion for output 1 would be a change and must be looked
    // up in the offer.
    SetEmulation(EMU_Out1_DISABLED, EMU_Out2_DISABLED);
    QString error;
    try {
        Ctl()->SelectDIEngineType(49);  // suggests CWO on output 1
    } catch (const EProgrammingError& e) {
        error = QString::fromUtf8(e.what());
    }
    // The offer is restored right after the call, before any expectation is checked.
    emulation1->Customize(kept, keptDefault);
    EXPECT_EQ(error,
              QStringLiteral(
                  "$$$$  PLEASE CONTACT TECHNICAL SUPPORT\r\nSuggestion for: [49] VAG 2.0TSI 140kW(190HP) "
                  "[DKZA] 2018 DUAL (DI+MPI) [DIGITAL] {RL}\r\nNot customized: Emulation 1 [6] "
                  "[CWO - high fuel pressure from OBD]"));
    // The engine was already set when the error was thrown, while output 1 kept its disabled
    // value.
    EXPECT_EQ(Di()->FDIEngineType->IntValue(), 49);
    EXPECT_EQ(Emul()->FEmulationTypes[eot1]->IntValue(), EMU_Out1_DISABLED);
}

TEST_F(Emulation, SuggestionsAskOnlyWhenTheyWouldChangeSomething) {
    // Type 49 suggests CWO on output 1 and ECN at 0.00 V on output 2.
    struct Case {
        const char* Name;
        int Out1;
        int Out2;
        double Ecn;
        int Engine;
        int Questions;  // emulation questions asked
    };
    const Case cases[] = {
        {"ECN within 0.001", EMU_Out1_HP_OBD, EMU_Out2_ECN, 0.0005, 49, 0},
        {"ECN off by 0.5", EMU_Out1_HP_OBD, EMU_Out2_ECN, 0.5, 49, 1},
        // Type 19 suggests both outputs off: a fuel-level emulation on output 2 is left alone.
        {"EPP kept", EMU_Out1_DISABLED, EMU_Out2_EPP, 0, 19, 0},
        {"linear output 2 off", EMU_Out1_DISABLED, EMU_Out2_LINEAR, 0, 19, 1},
        {"both linear", EMU_Out1_LINEAR, EMU_Out2_LINEAR, 0, 19, 2},
        // Type 69 suggests nothing.
        {"nothing suggested", EMU_Out1_LINEAR, EMU_Out2_LINEAR, 0, 69, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from the standard engine with its own outputs and ECN value, and No to
        // every box.
        Di()->FDIEngineType->SetIntValue(ENGINE_standard);
        SetEmulation(c.Out1, c.Out2);
        Emul()->FEmulEcnValue->SetDoubleValue(c.Ecn);
        Platform().MessageBoxes.clear();
        Platform().MessageBoxResult = mrNo;
        Ctl()->SelectDIEngineType(c.Engine);
        int questions = 0;
        // Only boxes ending with the apply question count as emulation questions; other boxes are
        // ignored.
        for (const QString& text : Boxes()) {
            questions += text.endsWith("Do you want to apply the suggestion?") ? 1 : 0;
        }
        EXPECT_EQ(questions, c.Questions);
        // No leaves the outputs as they were.
        EXPECT_EQ(Emul()->FEmulationTypes[eot1]->IntValue(), c.Out1);
        EXPECT_EQ(Emul()->FEmulationTypes[eot2]->IntValue(), c.Out2);
    }

    // Yes to the ECN proposal: ECN forced at the suggested value.
    Di()->FDIEngineType->SetIntValue(ENGINE_standard);
    // Output 1 already has the suggested CWO, so only output 2, set to linear, is asked about.
    SetEmulation(EMU_Out1_HP_OBD, EMU_Out2_LINEAR);
    Emul()->FEmulEcnValue->SetDoubleValue(0.5);
    // Forcing is switched off first, so a Yes must be the thing that switches it on.
    Emul()->FEmulForceEcn->SetEnabled(false);
    Platform().MessageBoxes.clear();
    Platform().MessageBoxResult = mrYes;
    Ctl()->SelectDIEngineType(49);
    QString asked;
    for (const QString& text : Boxes()) {
        // If several boxes start this way, the last one is kept.
        if (text.startsWith("Emulation 2:\r\n   * ")) {
            asked = text;
        }
    }
    EXPECT_TRUE(
        asked.contains("\r\n\r\nThe currently selected type of input/output emulation may not be "
                       "appropriate or required for this car.\r\n\r\nIt is suggested to select the "
                       "following input/output emulation:\r\n   * "))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(": 0.00 [V]\r\n\r\nDo you want to apply the suggestion?"))
        << asked.toStdString();
    EXPECT_EQ(Emul()->FEmulationTypes[eot2]->IntValue(), EMU_Out2_ECN);
    EXPECT_TRUE(Emul()->FEmulForceEcn->Enabled());
    // The ECN value moves from 0.5 to the suggested 0.00.
    EXPECT_DOUBLE_EQ(Emul()->FEmulEcnValue->DoubleValue(), 0.0);
}

// Engine 49 needs the cut-out of unexpected injections: a loaded file switches it on silently, the
// checks after connecting ask while it is off.
TEST_F(Emulation, CutOutOptionFollowsALoadedFileAndIsAskedAfterConnecting) {
    TVariable* option = Di()->FDIallowCutNextInjsOnW1;
    Di()->FDIEngineType->SetIntValue(49);
    // The option is off with engine 49 set before the checks that follow a model load. Message
    // boxes still answer No here from the constructor.
    option->SetIntValue(0);
    Startup->LoadChecks()->CheckLoadedVariablesAfterLoadConfig(TDataTransferOptions{dtoModel}, false);
    EXPECT_NE(option->IntValue(), 0);

    // Counts boxes containing the cut-out request text, whatever their title or question.
    const auto cutoutQuestions = [this] {
        int count = 0;
        for (const QString& text : Boxes()) {
            count += text.contains(
                         "\r\n\r\nCar with this engine requires enabling the following option:\r\n"
                         " *   Cutout unexpected another injections in the cycle\r\n\r\n")
                         ? 1
                         : 0;
        }
        return count;
    };
    option->SetIntValue(0);
    Platform().MessageBoxes.clear();
    Platform().MessageBoxResult = mrYes;
    // The check is answered Yes, which switches the option on.
    Startup->LoadChecks()->CheckEmulationsAfterConnect();
    EXPECT_EQ(cutoutQuestions(), 1);
    EXPECT_NE(option->IntValue(), 0);
    // Already on: not asked.
    Platform().MessageBoxes.clear();
    // The option is now non-zero from the previous call, so this run must not ask.
    Startup->LoadChecks()->CheckEmulationsAfterConnect();
    EXPECT_EQ(cutoutQuestions(), 0);
}

TEST_F(Emulation, ReferenceEzpAsksWithClearValuesWhichResetsMaps6And7) {
    // Runs once with the Clear values checkbox left unticked and once ticked, through
    // TaskDialogVerify.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        Emul()->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_DISABLED);
        // Indexes 5 and 6 are maps 6 and 7 of the test name. Index 2 is a control map whose value
        // 5 must survive both runs.
        Tarvo()->FMapCorrs[5]->FCorrValue[10]->SetDoubleValue(3);
        Tarvo()->FMapCorrs[6]->FCorrValue[20]->SetDoubleValue(4);
        Tarvo()->FMapCorrs[2]->FCorrValue[30]->SetDoubleValue(5);
        Platform().TaskDialogs.clear();
        Platform().TaskDialogResult = mrYes;
        Platform().TaskDialogVerify = clear;
        EXPECT_TRUE(Ctl()->SelectEmulation1(EMU_Out1_EZP_REFERENCE));
        ASSERT_EQ(Platform().TaskDialogs.size(), 1u);
        EXPECT_EQ(Platform().TaskDialogs[0].CheckboxText, "Clear values");
        // The dialog opens with the checkbox unticked. Only the scripted answer ticks it.
        EXPECT_FALSE(Platform().TaskDialogs[0].VerifyIn);
        EXPECT_TRUE(Platform().TaskDialogs[0].Text.startsWith(
            "EZPadv - advanced PV and HFP emulation\r\n\r\nThis is an advanced mode of pump valve and high fuel "
            "pressure emulation.\r\nIt takes advantage of two additional correction maps: \"EZP Pump\", \"EZP "
            "Press.\".\r\n\r\n"));
        EXPECT_EQ(Emul()->FEmulationTypes[eot1]->IntValue(), EMU_Out1_EZP_REFERENCE);
        // The defaults are read after the call. Ticked: both maps reach their local default.
        // Unticked: they keep 3 and 4.
        const double default6 = Tarvo()->FMapCorrs[5]->FLocalDefaultCorrValue->DoubleValue();
        const double default7 = Tarvo()->FMapCorrs[6]->FLocalDefaultCorrValue->DoubleValue();
        EXPECT_DOUBLE_EQ(Tarvo()->FMapCorrs[5]->FCorrValue[10]->DoubleValue(), clear ? default6 : 3);
        EXPECT_DOUBLE_EQ(Tarvo()->FMapCorrs[6]->FCorrValue[20]->DoubleValue(), clear ? default7 : 4);
        EXPECT_DOUBLE_EQ(Tarvo()->FMapCorrs[2]->FCorrValue[30]->DoubleValue(), 5);
    }
    // No: nothing set.
    Emul()->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_DISABLED);
    Platform().TaskDialogResult = mrNo;
    EXPECT_FALSE(Ctl()->SelectEmulation1(EMU_Out1_EZP_REFERENCE));
    EXPECT_EQ(Emul()->FEmulationTypes[eot1]->IntValue(), EMU_Out1_DISABLED);
    // Restores the Yes answer, because the constructor does not reset TaskDialogResult.
    Platform().TaskDialogResult = mrYes;
}

TEST_F(Emulation, UniversalCorrectionChoicesResetOnlyTheirOwnCurve) {
    TLinearCorrs* curve1 = Tarvo()->FLinearCorrs[ctUniver1];
    TLinearCorrs* curve2 = Tarvo()->FLinearCorrs[ctUniver2];
    QMenu* menu = Open("AdvPopMnCorrUniver1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Visible(menu), (QStringList{"Functionality", "Ranges", "Values"}));
    QMenu* ranges = Sub(menu, "Ranges");
    ASSERT_NE(ranges, nullptr);
    // The current range type of curve 1 decides which Ranges item is the same one and which is
    // another.
    const int currentRange = curve1->FRangeType->IntValue();
    QAction* other = nullptr;
    QAction* same = nullptr;
    for (QAction* item : ranges->actions()) {
        if (item->isSeparator() || item->menu()) {
            continue;
        }
        (item->data().toInt() == currentRange ? same : other) = item;
    }
    ASSERT_NE(other, nullptr);
    // With a current range of 0, the same-range check is skipped and only the change is tested.
    if (currentRange != 0) {
        ASSERT_NE(same, nullptr);
        EXPECT_TRUE(same->isChecked());
        // The current range again: nothing asked, nothing changed.
        same->trigger();
        EXPECT_TRUE(Platform().MessageBoxes.empty());
    }

    // A new range after Yes: curve 1 takes its standard points, curve 2 keeps its own.
    TCorrectionPoint* point1 = curve1->GetCorrPoint(1);
    TCorrectionPoint* point2 = curve2->GetCorrPoint(1);
    ASSERT_TRUE(point1 && point2 && point1->FRange && point2->FRange);
    // Both first points are shifted by 3. For example, a range of 10 becomes 13, so a reset to
    // standard points shows as a different value while curve 2's 13 must stay.
    point1->FRange->SetIntValue(point1->FRange->IntValue() + 3);
    point2->FRange->SetIntValue(point2->FRange->IntValue() + 3);
    const int changed1 = point1->FRange->IntValue();
    const int changed2 = point2->FRange->IntValue();
    Platform().MessageBoxResult = mrYes;
    other->trigger();
    // Exactly one question is expected, answered Yes, before the new range is applied.
    ASSERT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_TRUE(Boxes()[0].endsWith(
        "\r\n\r\nContinuation will result in deleting all actual settings for this correction.\r\n\r\nContinue?"));
    EXPECT_EQ(curve1->FRangeType->IntValue(), other->data().toInt());
    EXPECT_NE(point1->FRange->IntValue(), changed1);
    EXPECT_EQ(point2->FRange->IntValue(), changed2);

    // The EZP switching function OFF-LINE: accepted after the question, no firmware check.
    Platform().MessageBoxes.clear();
    // The function is reset to 0 first, so choosing EzpCorr is a change and its question is asked.
    curve1->FCorrFunc->SetIntValue(0);
    Ctl()->SelectCorrUniverFunc(curve1, LinearCorr_FUNC_EzpCorr, true);
    EXPECT_EQ(Platform().MessageBoxes.size(), 1u);
    EXPECT_EQ(curve1->FCorrFunc->IntValue(), LinearCorr_FUNC_EzpCorr);
}

}  // namespace
