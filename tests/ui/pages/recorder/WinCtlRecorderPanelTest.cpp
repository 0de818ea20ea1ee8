// labels: ui
// The recorder values panel over a small catalogue: where the channels sit in both styles and with
// and without twin view, the description bars and fonts of a resized panel, the first filling,
// the INI section, the channel menu's choice and the one notification of "check all".

#include "Win.CtlRecorderPanel.h"

#include "Lib.Common.h"
#include "Lib.VclCommonCore.h"
#include "RecorderRig.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The application is a function-local static that is created on the first call from SetUp.
QApplication& App() {
    static int argc = 1;
    static char name[] = "WinCtlRecorderPanelTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Each call returns a new copy of the standard colours, so a test can change an entry without
// touching the shared list.
std::vector<TColor> Colors() {
    return std::vector<TColor>(StandardRecorderColors.begin(), StandardRecorderColors.end());
}

// The rig's candidates in list order: RealSystemState, ConfigGasTemp (hidden), RealAutoReturnModeActive,
// RealRPM, RealPcol, RealTred, DebugHidden (hidden).
class RecorderPanel : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The host hook runs after the type, the colours and the no-section flag are set, but before
    // PrepareValuesPanel. This lets a hook install callbacks or styling options that the first
    // filling already sees.
    std::unique_ptr<TCtlRecorderPanel> Make(int Count, bool Extended,
                                            const std::function<void(TCtlRecorderPanel*)>& Host = {}) {
        auto p = std::make_unique<TCtlRecorderPanel>(nullptr, Rig.Recorder.get());
        p->SetVariablesType(RECORDER_BUFFER_VARIABLES);
        p->SetPanelColors(Colors());
        p->SetWithoutConfigSection(true);
        if (Host) {
            Host(p.get());
        }
        p->PrepareValuesPanel(Count, Extended);
        return p;
    }
    TRecorderRig Rig;
};

// With 16 extended channels there are 8 rows, and channel i >= 8 sits in row i - 8 of column 1.
// With twin view the columns split 50/50 and both halves show. Without it, column 0 gets 0
// percent, the first half moves into column 1 and the second half is hidden.
TEST_F(RecorderPanel, ChannelsSitInTheirColumnsInBothStyles) {
    auto p = Make(16, true);
    ASSERT_EQ(p->RowCount(), 8);
    struct TCase {
        bool Twin;
        int FirstHalfColumn;
        bool SecondHalfVisible;
        int Percent0, Percent1;
    };
    for (const TCase c : {TCase{true, 0, true, 50, 50}, TCase{false, 1, false, 0, 100}}) {
        SCOPED_TRACE(c.Twin);
        p->SetTwinView(c.Twin);
        EXPECT_EQ(p->ColumnPercent(0), c.Percent0);
        EXPECT_EQ(p->ColumnPercent(1), c.Percent1);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(p->ChannelRow(i), i);
            EXPECT_EQ(p->ChannelColumn(i), c.FirstHalfColumn) << i;
            EXPECT_FALSE(p->GetValue(i).APanel->isHidden()) << i;
        }
        for (int i = 8; i < 16; ++i) {
            EXPECT_EQ(p->ChannelRow(i), i - 8);
            EXPECT_EQ(p->ChannelColumn(i), 1) << i;
            EXPECT_EQ(!p->GetValue(i).APanel->isHidden(), c.SecondHalfVisible) << i;
        }
    }

    // The simple style with 3 channels uses one row per channel, all in the full-width column 1,
    // and has no twin view.
    auto simple = Make(3, false);
    EXPECT_EQ(simple->RowCount(), 3);
    EXPECT_FALSE(simple->TwinView());
    EXPECT_EQ(simple->ColumnPercent(1), 100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(simple->ChannelRow(i), i);
        EXPECT_EQ(simple->ChannelColumn(i), 1);
        EXPECT_TRUE(simple->GetValue(i).CVisible->isHidden()) << "no visibility boxes in the simple style";
    }
}

TEST_F(RecorderPanel, AResizedPanelScalesItsDescriptionBarsAndFonts) {
    auto p = Make(3, false);
    // Three rows of 44 pixels: boxes of 43 (one pixel of margin below each).
    p->Panel()->resize(135, 132);
    // The panel is grabbed before any height is read, so the row heights for the new size are in
    // place.
    p->grab();
    ASSERT_EQ(p->GetValue(0).APanel->height(), 43);
    // Auto-resize is switched on only after the boxes reach 43 pixels, so the description bars are
    // scaled from that height.
    p->SetAutoResize(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->GetValue(i).BPanel->height(), 17) << "43 * 4 div 10";
        EXPECT_EQ(p->GetValue(i).BDesc->font().pointSize(), 8)
            << "Round(17 / 18 * 9) = Round(8.5), half to even";
    }
    // The value font: button font + (value height - button height) div 3 + 2, then + 4.
    const TRecorderValueInfo& v = p->GetValue(0);
    // For example, a value label of 26 pixels over a 17-pixel bar gives 8 + 9 / 3 + 2 + 4 = 17
    // points, using integer division.
    EXPECT_EQ(v.AValue->font().pointSize(), 8 + (v.AValue->height() - v.BDesc->height()) / 3 + 2 + 4);
}

TEST_F(RecorderPanel, ValuesStyledWhenFirstShownLookAsValuesStyledAtOnce) {
    // A hidden host's panel styles its values only when shown: the colours set before then, and
    // those set after, must show as on a panel styled at once.
    constexpr TColor KBefore = RGBToColor(12, 34, 56);
    constexpr TColor KAfter = RGBToColor(200, 10, 90);
    // pictures[false] comes from a panel styled at once and pictures[true] from one styled when
    // first shown. Each run adds one picture per colour.
    std::vector<QImage> pictures[2];
    for (const bool whenShown : {false, true}) {
        SCOPED_TRACE(whenShown);
        auto p =
            Make(3, false, [whenShown](TCtlRecorderPanel* Panel) { Panel->SetSheetsWhenShown(whenShown); });
        p->Panel()->resize(135, 132);
        QLabel* value = p->GetValue(0).AValue;
        ASSERT_FALSE(value->isHidden());
        std::vector<TColor> colours = Colors();
        colours[0] = KBefore;
        p->SetPanelColors(colours);
        p->show();
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(12, 34, 56));
        pictures[whenShown].push_back(p->grab().toImage());
        p->hide();
        colours[0] = KAfter;
        p->SetPanelColors(colours);
        p->show();
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(200, 10, 90));
        pictures[whenShown].push_back(p->grab().toImage());
    }
    // Comparing the two vectors also compares their sizes, so checking one size is enough to
    // confirm that both runs grabbed twice.
    ASSERT_EQ(pictures[0].size(), 2u);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(RecorderPanel, TheFirstFillingTakesVisibleCandidatesThenTheDefaultChannels) {
    // The host hears of the filling once it is complete, as views synchronise on that order.
    std::vector<QStringList> heard;
    auto p = Make(16, true, [&heard](TCtlRecorderPanel* Panel) {
        // The names are read at the moment of each notification, so a notice sent halfway through
        // the filling would record a partial list.
        Panel->FOnVariableChannelChange = [&heard, Panel](QObject*) {
            QStringList names;
            for (int i = 0; i < Panel->ValuesCount(); ++i) {
                names << Panel->ChannelVariableName(i);
            }
            heard.push_back(names);
        };
    });
    // The five visible candidates come first in list order, skipping ConfigGasTemp and
    // DebugHidden. The remaining channels follow exactly as listed.
    const QStringList expected = {"RealSystemState",
                                  "RealAutoReturnModeActive",
                                  "RealRPM",
                                  "RealPcol",
                                  "RealTred",
                                  "RealTred",
                                  "",
                                  "RealRPM",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "",
                                  ""};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p->ChannelVariableName(i), expected[i]) << i;
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front(), expected);
    // A channel without a variable shows dashes and is skipped, not read.
    p->UpdateValueLabels();
    EXPECT_EQ(p->GetValue(6).BDesc->text(), QStringLiteral("---"));
    EXPECT_TRUE(p->GetValue(6).AValue->isHidden());
}

TEST_F(RecorderPanel, ContractsOfTheHost) {
    auto p = Make(3, false);
    // A try/catch is used instead of EXPECT_THROW so that the error's message can also be checked.
    // Make has already set the type once.
    try {
        p->SetVariablesType(RECORDER_ALL_VARIABLES);
        ADD_FAILURE() << "set twice";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("$$$$  Programming error - VariablesType can be set only once"));
    }
    // With an empty colour list there is no colour to choose, and choosing one throws.
    p->SetPanelColors({});
    EXPECT_THROW(p->SelectVariableColor(0), EProgrammingError);
}

// Each menu item's data is the variable's list index plus one. A menu Tag of 1 targets channel 0,
// and each click resets the Tag to 0.
TEST_F(RecorderPanel, TheMenuPutsAVisibleVariableOnTheChannelAndCheckAllNotifiesOnce) {
    auto p = Make(16, true);
    int channelChanges = 0;
    int visibleChanges = 0;
    p->FOnVariableChannelChange = [&](QObject*) { ++channelChanges; };
    p->FOnVariableVisibleChange = [&](QObject*) { ++visibleChanges; };
    const TVariableRecList* list = Rig.Recorder->CurrentVariables();
    QAction item;
    struct TCase {
        const char* Variable;
        const char* Shown;
    };
    // DebugHidden is a hidden variable, so channel 0 keeps RealPcol and only the first case counts
    // as a change.
    for (const TCase c : {TCase{"RealPcol", "RealPcol"}, TCase{"DebugHidden", "RealPcol"}}) {
        item.setData(list->IndexOf(QLatin1String(c.Variable)) + 1);
        p->PopMnChannels()->setProperty("Tag", 1);
        p->PopMnChannelsItemClick(&item);
        EXPECT_EQ(p->ChannelVariableName(0), QLatin1String(c.Shown)) << c.Variable;
        EXPECT_EQ(p->PopMnChannels()->property("Tag").toInt(), 0);
    }
    EXPECT_EQ(channelChanges, 1) << "an invisible variable is not taken";

    // Sixteen boxes are unchecked with a single visibility notification and a pending redraw.
    // Checking them all again gives a second notification.
    p->SetAllChannelsVisible(false);
    EXPECT_EQ(visibleChanges, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(p->GetValue(i).CVisible->isChecked()) << i;
    }
    EXPECT_TRUE(p->RedrawRequired());
    p->SetAllChannelsVisible(true);
    EXPECT_EQ(visibleChanges, 2);
}

// HOME and the XDG directories point into a temporary directory before the settings objects are
// built, so any path taken from them lands there. The objects are destroyed in the reverse order
// of their creation.
class RecorderPanelSection : public RecorderPanel {
protected:
    void SetUp() override {
        RecorderPanel::SetUp();
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        Services = std::make_unique<TVclCommonCore>();
        Common = std::make_unique<TCommon>();
        Config = std::make_unique<TConfig>();
        Config->Init(QStringLiteral("Orvex Test"));
    }
    void TearDown() override {
        Config.reset();
        Common.reset();
        Services.reset();
    }
    // The whole file is replaced. A failed open ends only this helper, not the test.
    void WriteIni(const QByteArray& Text) {
        QFile f(Config->IniFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
    // An unreadable file yields an empty array, so the contains checks then fail instead of
    // reading nothing valid.
    QByteArray ReadIni() {
        QFile f(Config->IniFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir Home;
    std::unique_ptr<TVclCommonCore> Services;
    std::unique_ptr<TCommon> Common;
    std::unique_ptr<TConfig> Config;
};

TEST_F(RecorderPanelSection, TheSectionRestoresKnownNamesAndSavesEveryChannel) {
    // The section is written before the panel exists, so PrepareValuesPanel reads it during the
    // first filling.
    WriteIni("[ReadingsPanel]\r\nRec0_Variable=RealTred\r\nRec1_Variable=NoSuchVariable\r\n");
    auto p = std::make_unique<TCtlRecorderPanel>(nullptr, Rig.Recorder.get());
    p->InitConfigSection(QStringLiteral("ReadingsPanel"), nullptr);
    p->SetSelfHandled(true);
    p->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    p->SetPanelColors(Colors());
    int loaded = 0;
    // Only notifications whose sender is the section object are counted, and the comparison adds 1
    // or 0.
    p->FOnVariableChannelChange = [&](QObject* Sender) { loaded += Sender == p->SectionRecorderPanel(); };
    p->PrepareValuesPanel(3, false);
    EXPECT_EQ(p->ChannelVariableName(0), QStringLiteral("RealTred"));
    EXPECT_EQ(p->ChannelVariableName(1), QStringLiteral("RealAutoReturnModeActive"))
        << "an unknown name keeps the default";
    EXPECT_EQ(p->ChannelVariableName(2), QStringLiteral("RealRPM"));
    EXPECT_EQ(loaded, 1);

    // ResetDefaults puts back the default channels and writes every channel to the file, including
    // ones the file never named, such as Rec2.
    p->ResetDefaults();
    EXPECT_EQ(p->ChannelVariableName(0), QStringLiteral("RealSystemState"));
    const QByteArray ini = ReadIni();
    EXPECT_TRUE(ini.contains("Rec0_Variable=RealSystemState")) << ini.constData();
    EXPECT_TRUE(ini.contains("Rec2_Variable=RealRPM")) << ini.constData();
    EXPECT_TRUE(p->RefreshRequired());
}

}  // namespace
