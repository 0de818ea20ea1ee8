// labels: ui
// The extra hints' own parts: the application's hint window made once per owner with its look,
// the reference-delay table as drawn for the DI module, and hints without the module states
// refused.

#include "App.ExtraHints.h"
#include "HTMLHint.h"
#include "Lib.Types.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "AppExtraHintsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(ExtraHints, TheHintWindowIsMadeOncePerOwnerWithItsLook) {
    App();
    TExtraHints hints;
    EXPECT_EQ(ExtraHints, &hints);
    EXPECT_FALSE(hints.Initialized());
    QWidget owner;
    THTMLHint* hint = hints.CreateHTMLHint(&owner);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hints.Initialized());
    EXPECT_EQ(hint->parent(), &owner);
    EXPECT_EQ(hint->objectName(), QStringLiteral("MainHTMLHint"));
    EXPECT_EQ(hint->Color, 0xFFFFFF);
    EXPECT_EQ(hint->ColorTo, 16248036);
    EXPECT_EQ(hint->MaxWidth, 320);
    EXPECT_EQ(hint->ShadowColor, 10789024);
    EXPECT_EQ(hint->HintMarginX, 6);
    EXPECT_EQ(hint->HintMarginY, 6);
    EXPECT_EQ(hint->HideTimeout, 10000);

    // The signalisation legend widens it; a second call keeps it as it is.
    hint->MaxWidth = 480;
    EXPECT_EQ(hints.CreateHTMLHint(&owner), hint);
    EXPECT_EQ(hint->MaxWidth, 480);
    EXPECT_EQ(owner.findChildren<THTMLHint*>().size(), 1);

    QWidget other;
    EXPECT_NE(hints.CreateHTMLHint(&other), hint);
}

TEST(ExtraHints, TheReferenceDelayTableIsDrawnAsQuoted) {
    const QString table = QStringLiteral(
        "#------#------#------#------#------#\r\n#------# 3cyl # 4cyl # 6cyl # 8cyl #\r\n"
        "#------#------#------#------#------#\r\n# [-1] # 240 # 180 # 120 #   90 #\r\n"
        "# [-2] # 480 # 360 # 240 # 180 #\r\n# [-3] # 720 # 540 # 360 # 270 #\r\n"
        "# [-4] #------# 720 # 480 # 360 #\r\n# [-5] #------#------# 600 # 450 #\r\n"
        "# [-6] #------#------# 720 # 540 #\r\n# [-7] #------#------#------# 630 #\r\n"
        "# [-8] #------#------#------# 720 #\r\n#------#------#------#------#------#");
    EXPECT_EQ(TExtraHints::DIRefDelayTable(), table);
}

TEST(ExtraHints, HintsWithoutTheModuleStatesAreASetUpFault) {
    App();
    TExtraHints hints;
    EXPECT_THROW(hints.PrepareHints(nullptr, nullptr, nullptr), EProgrammingError);
}

}  // namespace
