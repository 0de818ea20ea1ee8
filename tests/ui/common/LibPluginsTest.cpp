// labels: ui
// The plugins loaded on first use: neither Qt Multimedia nor Qt Data Visualization is mapped into
// the process before its plugin is first wanted, and each works once loaded; a missing plugin or
// symbol gives nothing.

#include "Lib.Plugins.h"
#include "Lib.VclCommon.h"
#include "Win.ScatterChart3D.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWidget>

#include <memory>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "LibPluginsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Whether a library whose file name starts with Name is mapped into this process.
bool Mapped(const char* Name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no /proc/self/maps";
        return false;
    }
    return maps.readAll().contains(QByteArray("/") + Name);
}

TEST(Plugins, ToneOutputIsLoadedWithTheFirstTone) {
    App();
    EXPECT_FALSE(Mapped("libQt6Multimedia.so"));
    EXPECT_FALSE(TVclCommon::ToneOutputLoaded());
    // On the main thread the output is set up at once; without an audio device nothing plays.
    TVclCommon::PlayTone(880, 20);
    EXPECT_TRUE(TVclCommon::ToneOutputLoaded());
    EXPECT_TRUE(Mapped("libQt6Multimedia.so"));
}

// Whether OpenGL contexts can be made and used here: the 3D chart needs one (not offscreen).
bool OpenGLWorks() {
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create()) {
        return false;
    }
    surface.setFormat(context.format());
    surface.create();
    const bool works = surface.isValid() && context.makeCurrent(&surface);
    if (works) {
        context.doneCurrent();
    }
    return works;
}

TEST(Plugins, ScatterChartIsLoadedWithTheFirstChart) {
    App();
    EXPECT_FALSE(Mapped("libQt6DataVisualization.so"));
    EXPECT_FALSE(Mapped("libQt6Quick.so"));
    const auto create =
        reinterpret_cast<TCreateScatterChart3D>(PluginSymbol(KScatterChart3DPlugin, KCreateScatterChart3D));
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(Mapped("libQt6DataVisualization.so"));
    if (!OpenGLWorks()) {
        GTEST_SKIP() << "no OpenGL here: the chart itself is not made";
    }
    // The chart's widget belongs to the parent, the chart to its widget.
    auto parent = std::make_unique<QWidget>();
    IScatterChart3D* chart = create(parent.get());
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->Widget(), nullptr);
    EXPECT_EQ(chart->Widget()->parentWidget(), parent.get());
    chart->SetPoints({{1, 2, 3}, {4, 5, 6}});
    chart->SetAxisTitles(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"));
    chart->SetView(30, 150);
    chart->SetPoints({});
    parent.reset();  // takes the chart with it (the sanitizers see a leak or a double free)
}

TEST(Plugins, AMissingPluginOrSymbolGivesNothing) {
    App();
    EXPECT_EQ(PluginSymbol(QStringLiteral("orvex_no_such_plugin"), "Anything"), nullptr);
    EXPECT_EQ(PluginSymbol(QStringLiteral("orvex_tone"), "NoSuchSymbol"), nullptr);
    EXPECT_NE(PluginSymbol(QStringLiteral("orvex_tone"), "OrvexTonePlay"), nullptr);
}

}  // namespace
