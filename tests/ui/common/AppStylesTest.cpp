// labels: ui
// The colour styles: the edition's own look as data (debug pager = main pager on light yellow),
// none custom colours filled from the stylers' colour-to and reused by a later style, custom colours
// spread over the panel stylers, and the main window's registration attaching the ribbon's styler.

#include "App.Styles.h"

#include "AdvMenus.h"
#include "AdvToolBarPager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

namespace {

// One QApplication per process, created on first use and destroyed at exit, because the stylers
// work with widgets.
QApplication& App() {
    static int argc = 1;
    static char name[] = "AppStylesTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Styled : ::testing::Test {
    // Members are built in declaration order, so appReady makes sure the application exists before
    // TStyles creates any styler.
    bool appReady = (App(), true);
    TStyles styles;
};

// The edition's style is a grey pager with yellow buttons. The debug pager differs from the main
// pager only in its light-yellow background.
TEST_F(Styled, OrvexLookIsGreyWithYellowHighlightsAndALightYellowDebugTab) {
    styles.SetColorStyle(csOrvex);
    const TColor grey = RGBToColor(227, 227, 227);
    const TAdvToolBarOfficeStyler& pager = *styles.ToolBarPagerStyler;
    const TAdvToolBarOfficeStyler& debug = *styles.ToolBarPagerDebugStyler;
    EXPECT_EQ(pager.Background, (TGradientColors{grey, grey, grey, grey}));
    EXPECT_EQ(pager.GlowButtonAppearance.Normal,
              (TGradientColors{RGBToColor(255, 208, 108), RGBToColor(255, 238, 123),
                               RGBToColor(253, 227, 138), RGBToColor(253, 249, 217)}));
    EXPECT_FALSE(pager.GlowButtonAppearance.SystemFont);
    EXPECT_EQ(pager.CompactGlowButtonAppearance.Normal.ColorMirror, RGBToColor(253, 249, 217));
    EXPECT_EQ(pager.CompactGlowButtonAppearance.Normal.ColorMirrorTo, RGBToColor(253, 227, 138));
    EXPECT_EQ(pager.TabAppearance.Selected.ColorTo, RGBToColor(255, 208, 108));

    const TColor yellow = RGBToColor(255, 255, 210);
    EXPECT_EQ(debug.Background, (TGradientColors{yellow, yellow, yellow, yellow}));
    EXPECT_EQ(debug.BackgroundHot, debug.Background);
    // Every appearance except the background matches the main pager's, so the background alone
    // tells the debug tab apart.
    EXPECT_EQ(debug.TabAppearance, pager.TabAppearance);
    EXPECT_EQ(debug.GlowButtonAppearance, pager.GlowButtonAppearance);
    EXPECT_EQ(debug.CompactGlowButtonAppearance, pager.CompactGlowButtonAppearance);
    EXPECT_EQ(debug.PageAppearance, pager.PageAppearance);

    EXPECT_EQ(styles.MenuOfficeStyler->Background.Color, grey);
    EXPECT_EQ(styles.MenuOfficeStyler->IconBar.ColorTo, grey);
    EXPECT_EQ(styles.PreviewMenuStyler->RightFrameColor, grey);
    EXPECT_EQ(styles.PreviewMenuStyler->LeftFrameColor, RGBToColor(216, 216, 216));
    EXPECT_TRUE(styles.PreviewMenuStyler->SubMenuCaptionItalic);
    EXPECT_EQ(styles.PanelReadingsStyler->FontColor, RGBToColor(8, 55, 114));
    EXPECT_TRUE(styles.PanelSwitchStyler->FontBold);
}

// The first style fills the unset custom colours from each styler's colour-to. A later style then
// uses these remembered colours instead of its own.
TEST_F(Styled, NoneCustomColoursAreFilledOnceAndReusedByTheNextStyle) {
    styles.SetColorStyle(csOrvex);
    const TColor dialog = styles.DialogStyler->Colors.ColorTo;
    const TColor readings = styles.PanelReadingsStyler->Colors.ColorTo;
    const TColor switches = styles.PanelSwitchStyler->Colors.ColorTo;
    ASSERT_NE(dialog, clNone);
    EXPECT_EQ(styles.CustomDialogColor(), dialog);
    EXPECT_EQ(styles.CustomPanelReadingsColor(), readings);
    EXPECT_EQ(styles.CustomPanelSwitchColor(), switches);
    EXPECT_EQ(styles.StickyMenuStyler->Background.Color, dialog);

    // The blue look has other panel colours; the remembered ones win.
    styles.SetColorStyle(csOffice2010Blue);
    EXPECT_EQ(styles.ColorStyle(), csOffice2010Blue);
    EXPECT_EQ(styles.DialogStyler->Colors, (TGradientColors{dialog, dialog, dialog, dialog}));
    EXPECT_EQ(styles.PanelReadingsStyler->Colors, (TGradientColors{readings, readings, readings, readings}));
    // The switch panel takes the colour only for its first two entries and leaves the mirror
    // entries at clNone.
    EXPECT_EQ(styles.PanelSwitchStyler->Colors, (TGradientColors{switches, switches, clNone, clNone}));
}

TEST_F(Styled, ACustomSwitchColourDropsTheMirrorAndTheWindowColourIsKept) {
    const TColor custom = RGBToColor(10, 20, 30);
    // All custom colours are set before any style is applied, so the first SetColorStyle already
    // uses them.
    styles.SetCustomPanelSwitchColor(custom);
    styles.SetCustomDialogColor(custom);
    styles.SetCustomWindowColor(custom);
    styles.SetColorStyle(csWindows7);
    EXPECT_EQ(styles.PanelSwitchStyler->Colors, (TGradientColors{custom, custom, clNone, clNone}));
    EXPECT_EQ(styles.DialogStyler->Colors, (TGradientColors{custom, custom, custom, custom}));
    // The window colour is only stored; applying a style leaves it unchanged.
    EXPECT_EQ(styles.CustomWindowColor(), custom);
}

TEST_F(Styled, TheMainWindowsRegistrationGivesTheRibbonItsStylerAndAppliesTheEditionsStyle) {
    QWidget form;
    auto* pager = new TAdvToolBarPager(&form);
    // The pager gets the object name the main window uses, because InitStylers is expected to find
    // it under that name.
    pager->setObjectName(QStringLiteral("MainPager"));
    // SetCustomColorStyle takes effect through InitStylers: the checks below expect both the
    // styler attached and the style applied.
    styles.SetCustomColorStyle(csOrvex);
    styles.InitStylers(&form);
    EXPECT_EQ(pager->ToolBarStyler(), styles.ToolBarPagerStyler);
    EXPECT_EQ(styles.ColorStyle(), csOrvex);
    // The grey 227 background from the first test shows that the style really reached the pager's
    // styler.
    EXPECT_EQ(styles.ToolBarPagerStyler->Background.Color, RGBToColor(227, 227, 227));
}

}  // namespace
