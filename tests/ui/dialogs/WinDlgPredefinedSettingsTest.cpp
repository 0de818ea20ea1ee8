// labels: ui
// The predefined-settings dialog's own rules: the car information cut into its columns, the power
// with its horsepower, and the warnings for a load without a chosen row or without a connected
// direct-injection controller.

#include "AdvStringGrid.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Win.DlgPredefinedSettings.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgPredefinedSettingsTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(DlgPredefinedSettings, CarInformationIsCutAtBlankSemicolon) {
    struct TCase {
        const char* CarInfo;
        const char* Manu;
        const char* Model;
        const char* Reducer;
        const char* Ezp;
    };
    const TCase cases[] = {
        {"Make1 ;Model1 ;R1 ;E1 ;", "Make1", "Model1", "R1", "E1"},
        {"Make1 ;Model1 ;R1 ;E1 ;extra", "Make1", "Model1", "R1", "E1"},
        {"Make1 ;Model1", "Make1", "Model1", "", ""},
        {"Make1;Model1 ;R1", "Make1;Model1", "R1", "", ""},  // a semicolon alone does not separate
        {"Two\\nLines ;M ;R ;E ;", "Two\r\nLines", "M", "R", "E"},
        {"", "", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.CarInfo);
        TPredefFile file;
        TDlgPredefinedSettings::SplitCarInfo(QString::fromLatin1(c.CarInfo), file);
        EXPECT_EQ(file.Manu, QLatin1String(c.Manu));
        EXPECT_EQ(file.Model, QLatin1String(c.Model));
        EXPECT_EQ(file.Reducer, QLatin1String(c.Reducer));
        EXPECT_EQ(file.Ezp, QLatin1String(c.Ezp));
    }
}

TEST(DlgPredefinedSettings, PowerShowsKilowattsAndHorsepower) {
    // kW x 1.35962, rounded: 149.56, 100.61, 0.
    EXPECT_EQ(TDlgPredefinedSettings::FormatPower(110), QStringLiteral("110 (150)"));
    EXPECT_EQ(TDlgPredefinedSettings::FormatPower(74), QStringLiteral("74 (101)"));
    EXPECT_EQ(TDlgPredefinedSettings::FormatPower(0), QStringLiteral("0 (0)"));
}

struct Dialog : ::testing::Test {
    Dialog() { App(); }
    TFakePlatform Platform;
    TCommon Common;
};

TEST_F(Dialog, LoadingWantsARowAndAConnectedDirectInjectionController) {
    // No settings files and no manager: nothing is listed and nothing can be loaded.
    TDlgPredefinedSettings dialog(nullptr, nullptr, QStringLiteral("/nonexistent/"), nullptr);
    dialog.FillList();
    EXPECT_TRUE(dialog.Files().empty());
    dialog.BtBLoadSelected->click();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].Msg, QStringLiteral("Select file first."));
    EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);

    Platform.MessageBoxes.clear();
    dialog.BtBLoadCustom->click();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(
        Platform.MessageBoxes[0].Msg,
        QStringLiteral("Predefined settings may be loaded only when connected to direct injection Gas ECU"));
    EXPECT_EQ(dialog.result(), 0);  // stays open
}

}  // namespace
