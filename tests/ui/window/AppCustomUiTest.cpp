// labels: ui
// Menus and combo boxes filled from a customisable parameter: debug-only codes under ".(Trusted)"
// after a separator only in debug mode, radio items for offered codes only, and combos refilled
// only when their entries differ (always with a predicate), never outside retranslation.

#include "App.CustomUi.h"
#include "Lib.Binder.h"
#include "Lib.Variables.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>

namespace {

class CustomUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AppCustomUiTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        Param = new TCustomParam<TPressureSensorType>(
            &Custom, QStringLiteral("CustomPressureSensorTypes"),
            std::vector<QString>{"Unknown", "CCT6", "CCT6-D", ".CCT6 FXPS", ".CCT6-D FXPS"});
        Param->FVariable = Var;
        Param->Customize({PST_CCT6, PST_CCT6_FXPS, PST_CCT6D, PST_CCT6D_FXPS}, PST_CCT6);
        Param->SetDebugCodes({PST_CCT6_FXPS, PST_CCT6D_FXPS}, false);
    }

    static QStringList Captions(const QMenu& Menu) {
        QStringList result;
        for (QAction* a : Menu.actions()) {
            result << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return result;
    }

    TBinder Binder;
    TCustom Custom;
    TVariableList Vars;
    TByteVariable* Var =
        TByteVariable::CreateParam(&Vars, QStringLiteral("TarvoConfig:ConfigPressureSensor"), 0);
    TCustomParam<TPressureSensorType>* Param = nullptr;
};

TEST_F(CustomUiTest, DebugCodesGoUnderTrustedAfterASeparatorOnlyInDebugMode) {
    QMenu menu;
    menu.addAction(QStringLiteral("left over"));
    std::vector<int> clicked;
    const TNotifyEvent click = [&](QObject* Sender) { clicked.push_back(Sender->property("Tag").toInt()); };

    Var->SetIntValue(PST_CCT6D_FXPS);
    CustomUi::UpdatePopup(*Param, &menu, click);
    EXPECT_EQ(Captions(menu), (QStringList{"CCT6", "CCT6-D"}));
    EXPECT_FALSE(menu.actions()[0]->isChecked());

    Param->SetDebugCodes({PST_CCT6_FXPS, PST_CCT6D_FXPS}, true);
    CustomUi::UpdatePopup(*Param, &menu, click);
    ASSERT_EQ(Captions(menu), (QStringList{"CCT6", "CCT6-D", "-", ".(Trusted)"}));
    QAction* trusted = menu.actions()[3];
    ASSERT_NE(trusted->menu(), nullptr);
    EXPECT_EQ(Captions(*trusted->menu()), (QStringList{".CCT6 FXPS", ".CCT6-D FXPS"}));
    EXPECT_TRUE(trusted->isChecked());  // it holds the checked item
    EXPECT_TRUE(trusted->menu()->actions()[1]->isChecked());
    EXPECT_EQ(trusted->menu()->actions()[0]->property("Tag").toInt(), PST_CCT6_FXPS);
    trusted->menu()->actions()[0]->trigger();
    menu.actions()[1]->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{PST_CCT6_FXPS, PST_CCT6D}));

    // The predicate leaves codes out of the menu altogether.
    Param->FApplyPredicate = [](std::uint8_t Code) { return Code != PST_CCT6D && Code != PST_CCT6_FXPS; };
    Var->SetIntValue(PST_CCT6);
    CustomUi::UpdatePopup(*Param, &menu, click);
    ASSERT_EQ(Captions(menu), (QStringList{"CCT6", "-", ".(Trusted)"}));
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[2]->isChecked());
}

TEST_F(CustomUiTest, ItemsOnlyForAvailableCodes) {
    QMenu menu;
    EXPECT_EQ(CustomUi::AddItemIfPresent(*Param, &menu, PST_CCT6_FXPS, {}), nullptr);  // debug-only
    EXPECT_EQ(CustomUi::AddItemIfPresent(*Param, &menu, PST_UNKNOWN, {}), nullptr);    // not offered
    Var->SetIntValue(PST_CCT6D);
    QAction* item = CustomUi::AddItemIfPresent(*Param, &menu, PST_CCT6D, {});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(menu.actions(), QList<QAction*>{item});
    EXPECT_EQ(item->text(), "CCT6-D");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(item->property("RadioItem").toBool());
}

TEST_F(CustomUiTest, CombosAreRefilledOnlyWhenTheyDifferAndOnlyWhenAllowed) {
    QComboBox combo;
    QComboBox other;
    // The binding shows the variable's value after each refill; the other control's is left alone.
    std::vector<QObject*> Forced;
    const TVariableChangeEvent shown = [&](const TVariableChange& Change) {
        Forced.push_back(Change.Control);
    };
    Binder.BindReadOnly(Var, &combo, shown);
    Binder.BindReadOnly(Var, &other, shown);
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
    CustomUi::UpdateCombo(*Param, &combo, false);
    ASSERT_EQ(combo.count(), 4);  // debug-only codes are not filtered here
    EXPECT_EQ(combo.itemText(2), "CCT6-D");
    EXPECT_EQ(combo.itemData(3).toInt(), PST_CCT6D_FXPS);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(Forced, std::vector<QObject*>{&combo});

    // Equal entries and no predicate: left alone.
    CustomUi::UpdateCombo(*Param, &combo, false);
    EXPECT_EQ(Forced.size(), 1u);
    // A predicate always refills.
    Param->FApplyPredicate = [](std::uint8_t Code) { return Code != PST_CCT6; };
    CustomUi::UpdateCombo(*Param, &combo, false);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(Forced.size(), 2u);

    // Outside retranslation the catalogue's check raises and the combo stays as it is.
    Custom.FCanUpdateCustomCombos = false;
    Param->FOnCheckCanUpdate = [this](QObject* Sender) { Custom.CheckCanUpdateCustomCombo(Sender); };
    Param->FApplyPredicate = nullptr;
    EXPECT_THROW(CustomUi::UpdateCombo(*Param, &combo, false), EProgrammingError);
    EXPECT_EQ(combo.count(), 3);
    CustomUi::UpdateCombo(*Param, &combo, true);  // skipped on purpose
    EXPECT_EQ(combo.count(), 4);
}

}  // namespace
