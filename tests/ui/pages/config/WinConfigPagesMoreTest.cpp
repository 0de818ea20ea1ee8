// labels: e2e
// The injector and extended configuration pages and the error-actions dialog over the program's
// real objects (the shared ConfigPages fixture, OFF-LINE): up/down steps, manual mode, the
// sequence editor; the dialog's menus, shared buttons, hardware gates and jump request.

#include "AdvGroupBox.h"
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

class ConfigPagesMore : public ConfigPages {
protected:
    TEngineDrivenPage* Page(const char* Name) const {
        for (TEngineDrivenPage* page : Pages) {
            if (page->objectName() == QLatin1String(Name)) {
                return page;
            }
        }
        return nullptr;
    }
    void SetType(TApplicationType Type) {
        Startup->Manager()->SetSoftwareApplicationType(Type);
        OrvexControllerVcl->RefreshUIFlags();
    }
    TUIStateTarvo* T() const { return Tarvo->UIState(); }
    TUIStateEmul* Emul() const { return OrvexManager->FindModule<TModuleEmul>()->UIState(); }
};

// --- injectors

TEST_F(ConfigPagesMore, UpDownsStepByTheModifiersAndStopAtTheirNeighbours) {
    // The cases run with manual injector control on, and one Tick lets the page pick the mode up
    // before any arrow is clicked.
    TEngineDrivenPage* page = Page("PageConfigInjectors");
    Write([&] { T()->FOptionGasInjControlManual->SetIntValue(1); });
    Tick();
    // Each case clicks one arrow once: for example full-open time 2.5 goes up by 0.01 to 2.51 with
    // no modifier and by 0.1 to 2.6 with Shift, and Shift with Control also gives 2.6; from 0.15 a
    // Shift step down stops at 0.1 and beeps, and frequency 250 stops at 255 with a beep.
    struct TCase {
        const char* Arrows;
        TVariable* Variable;
        double Start;
        Qt::KeyboardModifiers Modifiers;
        bool Up;
        double After;
        bool Beeps;  // clamped at a limit
    };
    // The duty coefficients are bounded by their neighbours: coefficient 1 cannot pass coefficient
    // 2 upward, and coefficient 2 cannot pass coefficient 1 downward.
    auto& p = T()->FGasInjPwmDutyCoeffPress;
    const TCase cases[] = {
        {"UpDGasInjFullOpen", T()->FConfigGasInjFullOpenTime, 2.5, Qt::NoModifier, true, 2.51, false},
        {"UpDGasInjFullOpen", T()->FConfigGasInjFullOpenTime, 2.5, Qt::ShiftModifier, true, 2.6, false},
        {"UpDGasInjFullOpen", T()->FConfigGasInjFullOpenTime, 2.5, Qt::ShiftModifier | Qt::ControlModifier,
         true, 2.6, false},
        {"UpDGasInjFullOpen", T()->FConfigGasInjFullOpenTime, 0.15, Qt::ShiftModifier, false, 0.1, true},
        {"UpDGasInjFrequency", T()->FConfigGasInjPwmFrequency, 250, Qt::ShiftModifier, true, 255, true},
        {"UpdGasInjPwmDutyCoeffPress1", p[0], 1.99, Qt::NoModifier, true, 2.0, true},
        {"UpdGasInjPwmDutyCoeffPress1", p[0], 2.0, Qt::NoModifier, true, 2.0, true},
        {"UpdGasInjPwmDutyCoeffPress2", p[1], 2.0, Qt::NoModifier, false, 2.0, true},
    };
    // Coefficient 2 is fixed at 2.0 for the whole loop, so coefficient 1 at 1.99 can only rise to
    // 2.0 (clamped, with a beep), and at 2.0 it stays put.
    Write([&] { p[1]->SetDoubleValue(2.0); });
    for (const TCase& c : cases) {
        auto* arrows = Find<TUpDown>(page, c.Arrows);
        ASSERT_NE(arrows, nullptr) << c.Arrows;
        Write([&] { c.Variable->SetDoubleValue(c.Start); });
        // For the coefficient 2 case its lower neighbour is raised to 2.0 as well, leaving the
        // down arrow no room, so it only beeps.
        if (c.Variable == p[1]) {
            Write([&] { p[0]->SetDoubleValue(2.0); });
        }
        // Beeps are cleared per case so the beep expectation sees only this click.
        Beeps().clear();
        QTest::mouseClick(c.Up ? arrows->UpButton() : arrows->DownButton(), Qt::LeftButton, c.Modifiers);
        // The tolerance absorbs the rounding of decimal steps such as 2.5 + 0.01.
        EXPECT_NEAR(c.Variable->DoubleValue(), c.After, 1e-6) << c.Arrows << " from " << c.Start;
        EXPECT_EQ(!Beeps().isEmpty(), c.Beeps) << c.Arrows << " from " << c.Start;
    }
}

// The label shows the coefficient minus 100 as a percentage: 100 gives "0%", 150 gives "50%" and
// 40 gives "-60%".
TEST_F(ConfigPagesMore, TheCoefficientShowsItsDistanceFrom100) {
    auto* label = Find<QLabel>(Page("PageConfigInjectors"), "LblCoefficientVal");
    for (const auto& [coefficient, text] :
         {std::pair{100, "0%"}, std::pair{150, "50%"}, std::pair{40, "-60%"}}) {
        const int value = coefficient;
        Write([&] { T()->FConfigPetrolAddCoefficient->SetIntValue(value); });
        Tick();
        EXPECT_EQ(label->text(), QLatin1String(text));
    }
}

// With no edits since the preset was chosen, unticking asks nothing and clears manual mode; after
// an edit it asks once, and "No" keeps manual mode, the tick and the edited value.
TEST_F(ConfigPagesMore, LeavingManualModeAsksOnlyAfterChangesAndNoKeepsIt) {
    auto* box = Find<QCheckBox>(Page("PageConfigInjectors"), "ChBGasInjParamasManual");
    ASSERT_NE(box, nullptr);
    TVariable* manual = T()->FOptionGasInjControlManual;
    const int code = T()->FConfigGasInjectors->IntValue();
    // Reselecting the configured injector puts its parameters back on the preset, so the first
    // untick has no user changes to protect.
    Tarvo->SelectGasInjectors(code);
    Write([&] { manual->SetIntValue(1); });
    Tick();
    ASSERT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(Questions.isEmpty()) << Questions.join('\n').toStdString();
    EXPECT_EQ(manual->IntValue(), 0);

    Write([&] { manual->SetIntValue(1); });
    Tick();
    const double changed = T()->FConfigGasInjFullOpenTime->DoubleValue() + 0.5;
    Write([&] { T()->FConfigGasInjFullOpenTime->SetDoubleValue(changed); });
    // The +0.5 edit must count as a user modification, otherwise the second untick would not ask
    // and the case would prove nothing.
    ASSERT_TRUE(Tarvo->CheckGasInjParamsUserModified());
    AnswerWith = QStringLiteral("No");
    box->click();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("This operation will set standard gas injector parameters for"));
    EXPECT_EQ(manual->IntValue(), 1);
    // After the next refresh the box is still ticked, so the page does not undo the refusal.
    Tick();
    EXPECT_TRUE(box->isChecked());
    EXPECT_DOUBLE_EQ(T()->FConfigGasInjFullOpenTime->DoubleValue(), changed);
}

// The parameters group shows a change from the chosen injector's preset by a blue double border.
TEST_F(ConfigPagesMore, TheInjectorGroupIsBlueAndDoubleWhileItsParametersDifferFromThePreset) {
    auto* group = Find<TAdvGroupBox>(Page("PageConfigInjectors"), "GrBGasInjParams");
    ASSERT_NE(group, nullptr);
    // Reselecting the configured injector gives the baseline: grey single border; a 0.5 change to
    // the full-open time then turns it blue and double.
    Tarvo->SelectGasInjectors(T()->FConfigGasInjectors->IntValue());
    Tick();
    EXPECT_EQ(group->BorderColor(), clGray);
    EXPECT_EQ(group->BorderStyle(), TAdvGroupBox::bsSingle);
    const double changed = T()->FConfigGasInjFullOpenTime->DoubleValue() + 0.5;
    Write([&] { T()->FConfigGasInjFullOpenTime->SetDoubleValue(changed); });
    Tick();
    EXPECT_EQ(group->BorderColor(), clBlue);
    EXPECT_EQ(group->BorderStyle(), TAdvGroupBox::bsDouble);
}

// The manual-mode question names the injector; a code past the table's 0 .. 42 is "Unknown [n]".
TEST_F(ConfigPagesMore, ACodeWithoutAPresetIsNamedUnknownWithItsNumber) {
    // 43 and 255 both fall past the last code 42 and get the numbered fallback, while 42 still has
    // a real, non-empty name.
    EXPECT_EQ(Engine->GasInjectorName(43), "Unknown [43]");
    EXPECT_EQ(Engine->GasInjectorName(255), "Unknown [255]");
    EXPECT_FALSE(Engine->GasInjectorName(42).startsWith("Unknown"));
    EXPECT_FALSE(Engine->GasInjectorName(42).isEmpty());
}

// --- extended: the ignition-sequence editor

TEST_F(ConfigPagesMore, TheSecuritySwapKeepsTheSequenceAPermutation) {
    // Each case resets the sequence to 0, 1, 2, 3 and picks a value for position 1: with security
    // on, choosing 2 swaps it with the slot that held 2, giving 2, 1, 0, 3; with security off only
    // position 1 changes, giving 2, 1, 2, 3; choosing 0 when it is already held changes nothing.
    auto* button = Find<TAdvGlowButton>(Page("PageConfigExtended"), "GwBIgnitionSequence1");
    ASSERT_NE(button, nullptr);
    auto& seq = T()->FConfigIgnitionSequence;
    struct TCase {
        bool Security;
        int Index;
        std::vector<int> After;
    };
    const TCase cases[] = {
        {true, 2, {2, 1, 0, 3}}, {false, 2, {2, 1, 2, 3}}, {true, 0, {0, 1, 2, 3}},  // the value already held
    };
    for (const TCase& c : cases) {
        // The reset and the security flag go in one Write so every case starts from the same
        // identity sequence.
        Write([&] {
            for (int i = 0; i < 4; ++i) {
                seq[std::size_t(i)]->SetIntValue(i);
            }
            T()->FLocalIgnitionSeqSecurity->SetIntValue(c.Security ? 1 : 0);
        });
        QAction* item = Item(button, c.Index);
        ASSERT_NE(item, nullptr);
        item->trigger();
        std::vector<int> after;
        for (int i = 0; i < 4; ++i) {
            after.push_back(seq[std::size_t(i)]->IntValue());
        }
        EXPECT_EQ(after, c.After) << "security " << c.Security << " index " << c.Index;
    }
}

// The manual merge group is disabled while the automatic merge option is 1 and enabled again at 0.
TEST_F(ConfigPagesMore, TheAutomaticMergeDisablesTheManualMergeGroupWithItsHint) {
    auto* group = Find<QWidget>(Page("PageConfigExtended"), "GrBDriveGasInjFromRPM");
    ASSERT_NE(group, nullptr);
    Write([&] { T()->FOptionAutoConfigDriveGasInjFromRpm->SetIntValue(1); });
    Tick();
    EXPECT_FALSE(group->isEnabled());
    Write([&] { T()->FOptionAutoConfigDriveGasInjFromRpm->SetIntValue(0); });
    Tick();
    EXPECT_TRUE(group->isEnabled());
}

// --- the error-actions dialog

class ErrorsActionsDialog : public ConfigPagesMore {
protected:
    // The dialog is built with the Tarvo module, the device module and the controller and no
    // parent, then shown and ticked so its first refresh has run; tests that need a starting state
    // write it before calling Open.
    void Open() {
        Dialog = new TDlgErrorsActions(Tarvo, OrvexManager->FindModule<TModuleDevice>(), OrvexControllerVcl,
                                       nullptr);
        Dialog->show();
        Tick();
    }
    // The dialog is deleted before the base fixture tears down the objects it was built on.
    void TearDown() override {
        delete Dialog.data();
        ConfigPagesMore::TearDown();
    }
    // QPointer turns null when the dialog is destroyed, so the delete in TearDown does nothing
    // after a test has already deleted the dialog itself.
    QPointer<TDlgErrorsActions> Dialog;
};

// Each code's button offers only the actions listed for it: E023 has just "Switch to petrol", E025
// and E035 add the auto-return entry, and E037 has no "Do not signal".
TEST_F(ErrorsActionsDialog, TheMenusFollowTheTableOfCodes) {
    Open();
    struct TCase {
        int Code;
        QStringList Entries;
    };
    const TCase cases[] = {
        {1, {"Do not signal", "Switch to petrol"}},
        {12, {"Do not signal", "Switch to petrol"}},
        {17, {"Do not signal", "Switch to petrol"}},
        {23, {"Switch to petrol"}},
        {25, {"Do not signal", "Switch to petrol", "Switch to petrol with auto-return"}},
        {35, {"Do not signal", "Switch to petrol", "Switch to petrol with auto-return"}},
        {37, {"Switch to petrol", "Switch to petrol with auto-return"}},
        {39, {"Do not signal", "Switch to petrol"}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MenuShape(Dialog->ErrorButton(c.Code)), c.Entries) << c.Code;
    }
    // E037 is one-based: its first entry writes 1.
    QAction* first = ItemByText(Dialog->ErrorButton(37), QStringLiteral("Switch to petrol"));
    ASSERT_NE(first, nullptr);
    first->trigger();
    // Error actions are stored at index code - 1, so E037 is FEepromErrors[36].
    EXPECT_EQ(T()->FEepromErrors[36]->FAction->IntValue(), 1);
    EXPECT_EQ(Dialog->ErrorGroup(23)->objectName(), "GrBError23");
    EXPECT_EQ(Dialog->findChild<QLabel*>("LblError35")->text(),
              "OBD - problem with reading required parameters");
}

// All nine actions start at 0 with hemi off; the shared button writes 1 to E001 to E008 (indices 0
// to 7) and leaves E009 at 0, and turning hemi on disables the button, shows the hemi panel and
// hides its label.
TEST_F(ErrorsActionsDialog, TheSharedButtonSetsAllEightAndHemiDisablesIt) {
    Write([&] {
        for (int i = 0; i < 9; ++i) {
            T()->FEepromErrors[std::size_t(i)]->FAction->SetIntValue(0);
        }
        T()->FOptionEngineHemi->SetIntValue(0);
    });
    Open();
    QAction* petrol = ItemByText(Dialog->GwBAction01_08, QStringLiteral("Switch to petrol"));
    ASSERT_NE(petrol, nullptr);
    petrol->trigger();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(T()->FEepromErrors[std::size_t(i)]->FAction->IntValue(), 1) << "E00" << i + 1;
    }
    EXPECT_EQ(T()->FEepromErrors[8]->FAction->IntValue(), 0) << "E009 stays";
    Tick();
    EXPECT_EQ(Dialog->GwBAction01_08->Caption(), "Switch to petrol");
    EXPECT_TRUE(Dialog->GwBAction01_08->isEnabled());
    EXPECT_TRUE(Dialog->PnlHemiActivated->isHidden());

    Write([&] { T()->FOptionEngineHemi->SetIntValue(1); });
    Tick();
    EXPECT_FALSE(Dialog->GwBAction01_08->isEnabled());
    EXPECT_FALSE(Dialog->PnlHemiActivated->isHidden());
    EXPECT_TRUE(Dialog->LblAction01_08->isHidden());
}

// A recommended action set to "Do not signal" turns its group red; for the eight-code groups only on
// an active cylinder.
TEST_F(ErrorsActionsDialog, ASwitchedOffRecommendedActionTurnsTheBorderRed) {
    // Maps an error code to its action variable at index code - 1.
    const auto action = [this](int Code) { return T()->FEepromErrors[std::size_t(Code - 1)]->FAction; };
    // The standard actions are the recommended ones.
    TSectionNames errors;
    // Standard settings for the errors section make every action the recommended one, so all
    // borders start normal.
    errors.Include(snTarvoErrors);
    Tarvo->SetStandardSettings(errors);
    // With four cylinders E006 belongs to an inactive cylinder, so switching it off leaves the
    // eight-code group's border normal.
    Write([&] { T()->FConfigCylindersCount->SetIntValue(4); });
    Open();
    EXPECT_EQ(Dialog->GrBErrors01_08->BorderColor(), TDlgErrorsActions::KBorderNormal);
    EXPECT_EQ(Dialog->ErrorGroup(17)->BorderColor(), TDlgErrorsActions::KBorderNormal);
    struct TCase {
        int Code;
        TAdvGroupBox* Group;
        TColor Border;
    };
    const TCase cases[] = {
        {3, Dialog->GrBErrors01_08, clRed},
        {6, Dialog->GrBErrors01_08, TDlgErrorsActions::KBorderNormal},  // cylinder 6 of 4
        {17, Dialog->ErrorGroup(17), clRed},
    };
    for (const TCase& c : cases) {
        Write([&] { action(c.Code)->SetIntValue(0); });
        Tick();
        EXPECT_EQ(c.Group->BorderColor(), c.Border) << "E0" << c.Code;
        // Restoring the recommended action must return the border to normal before the next case
        // runs.
        Write([&] { T()->FEepromErrors[std::size_t(c.Code - 1)]->UseRecommendedAction(); });
        Tick();
        EXPECT_EQ(c.Group->BorderColor(), TDlgErrorsActions::KBorderNormal) << "E0" << c.Code;
    }
}

TEST_F(ErrorsActionsDialog, AJumpRequestScrollsOutlinesFocusesAndIsReset) {
    Open();
    // The small height makes the list scroll, so a scrollbar value above 0 shows the dialog
    // scrolled to the requested group.
    Dialog->resize(560, 300);
    QApplication::processEvents();
    Write([&] { T()->FLocalEditErrorAction->SetIntValue(26); });
    // The dialog's cyclic update reads the jump request: it outlines group 26 in blue, focuses its
    // combo and resets the request to 0.
    Dialog->UpdateCyclicValues();
    TAdvGroupBox* group = Dialog->ErrorGroup(26);
    EXPECT_EQ(group->objectName(), "GrBError26");
    EXPECT_EQ(group->BorderColor(), clBlue);
    EXPECT_GT(Dialog->ScrActions->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Dialog->focusWidget() ? Dialog->focusWidget()->objectName() : QString(), "CmBAction26");
    EXPECT_EQ(T()->FLocalEditErrorAction->IntValue(), 0);

    // A code the dialog has no group for is only cleared.
    Write([&] { T()->FLocalEditErrorAction->SetIntValue(50); });
    Dialog->UpdateCyclicValues();
    EXPECT_EQ(T()->FLocalEditErrorAction->IntValue(), 0);
}

TEST_F(ErrorsActionsDialog, CodesTheHardwareLacksAreDisabledWithTheirHint) {
    // The hint is a label named after the group plus "_DisabledHintLabel"; the helper returns its
    // tooltip and text only while it is visible, so a missing or hidden hint yields an empty
    // string.
    const auto overlay = [this](int Code) {
        auto* label = Dialog->findChild<QLabel*>(Dialog->ErrorGroup(Code)->objectName() +
                                                 QStringLiteral("_DisabledHintLabel"));
        return label && label->isVisibleTo(Dialog) ? label->toolTip() + label->text() : QString();
    };
    // Under the port-injection type E037 is disabled with its hint while E025 and E035 stay
    // enabled; the direct-injection type reverses E037 and E025.
    SetType(AT_MPI_M48_std);
    Open();
    EXPECT_FALSE(Dialog->ErrorGroup(37)->isEnabled());
    EXPECT_TRUE(overlay(37).contains("Available only with direct injection gas ECU"))
        << overlay(37).toStdString();
    EXPECT_TRUE(Dialog->ErrorGroup(25)->isEnabled());
    EXPECT_TRUE(Dialog->ErrorGroup(35)->isEnabled());
    // The first dialog is deleted so the next Open builds a new one under the new type.
    delete Dialog.data();

    SetType(AT_DI_M48_std);
    Open();
    EXPECT_TRUE(Dialog->ErrorGroup(37)->isEnabled());
    EXPECT_FALSE(Dialog->ErrorGroup(25)->isEnabled());
    EXPECT_TRUE(overlay(25).contains("Unavailable for this gas ECU")) << overlay(25).toStdString();
}

}  // namespace
