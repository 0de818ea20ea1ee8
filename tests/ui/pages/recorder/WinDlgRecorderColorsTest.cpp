// labels: ui
// The recorder colours dialog over a small recording: where the 16 boxes sit and which is bordered
// orange, the selector's entries, a choice stored at once (the settings written only when the
// colour changed, the views told every time), the desktop colour dialog's OK and Cancel, and the
// standard colours restored only after Yes.

#include "Win.DlgRecorderColors.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Preferences.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Modules.Common.h"
#include "RecorderRig.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgRecorderColorsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Counts the writes of the INI file instead of making them.
struct TCountingConfig : TConfig {
    QStringList Saved;
    void SaveIniFile(const QStringList& Sections) override { Saved << Sections.join(QLatin1Char(',')); }
};

// A recorder view that keeps its channel order and counts the settings changes.
struct TColorView : IRecorderView {
    TOrderArray Order;
    int SettingsChanges = 0;
    void RefreshView(bool, bool) override {}
    void RefreshValues() override {}
    void RequireRefresh() override {}
    void GetVariablesOrder(TOrderArray& AOrder) override { AOrder = Order; }
    void SetVariablesOrder(const TOrderArray& AOrder) override { Order = AOrder; }
    void SyncView(const TRecorderSyncData&) override {}
    void SendSync(const TRecorderSyncParams&) override {}
    void RecorderSettingsChanged() override { ++SettingsChanges; }
};

// The standard colours as the settings store them (0x00BBGGRR), channel by channel.
const std::vector<TColor> KStandard = {255,      45056,   14211082, 16678656, 16646271, 32766,
                                       128,      1101072, 16721891, 4756727,  46260,    8388736,
                                       11447808, 3458186, 5927411,  12870144};

class RecorderColors : public ::testing::Test {
protected:
    RecorderColors() {
        App();
        View.Order[0] = QStringLiteral("RealRPM");
        View.Order[3] = QStringLiteral("RealPcol");
        Rig.Recorder->RegisterView(&View);
    }
    ~RecorderColors() override {
        Rig.Recorder->UnregisterView(&View);
        RecorderColorsMarkedChannel = 0;
    }
    std::unique_ptr<TDlgRecorderColors> Open(int Marked) {
        RecorderColorsMarkedChannel = Marked;
        return std::make_unique<TDlgRecorderColors>(Rig.Recorder.get());
    }
    TColor Stored(int Channel) const {
        return Rig.Recorder->RecorderSettings()->Colors()[static_cast<std::size_t>(Channel)];
    }
    QStringList Questions() {
        QStringList texts;
        for (const auto& box : Platform.MessageBoxes) {
            texts << box.Msg;
        }
        Platform.MessageBoxes.clear();
        return texts;
    }

    TFakePlatform Platform;
    TCommon Common;
    TCountingConfig Config;
    TRecorderRig Rig;
    TColorView View;
};

TEST_F(RecorderColors, BoxesSitByChannelAndOnlyTheOpeningChannelIsOrange) {
    // Opened from the fourth channel's menu, which passes 4.
    auto dlg = Open(4);
    EXPECT_EQ(RecorderColorsMarkedChannel, 0) << "the dialog resets the marked channel";
    auto* grid = qobject_cast<QGridLayout*>(dlg->ColorsGrid->layout());
    ASSERT_TRUE(grid);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(dlg->ColorBox(i)), &row, &column, &rows, &columns);
        EXPECT_EQ(row, i % 8);
        EXPECT_EQ(column, i / 8);
        EXPECT_EQ(dlg->ColorBox(i)->BorderColor(), i == 3 ? TColor(0x0080FF) : TColor(0x808080));
        EXPECT_EQ(dlg->Selector(i)->SelectedColor(), KStandard[static_cast<std::size_t>(i)]);
    }
    // The channel's variable names its box; a channel without one shows nothing.
    auto* label = dlg->ColorBox(3)->findChild<QLabel*>();
    EXPECT_EQ(label->text(), TModuleCommon::FormatRecorderDesc(Rig.UI("RealPcol")));
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_TRUE(dlg->ColorBox(5)->findChild<QLabel*>()->text().isEmpty());
    EXPECT_TRUE(dlg->ColorBox(5)->toolTip().isEmpty());

    // Opened from the recorder menu: no box is orange.
    auto plain = Open(0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(plain->ColorBox(i)->BorderColor(), TColor(0x808080)) << i;
    }
}

TEST_F(RecorderColors, SelectorOffersDefaultTheStandardColoursInTwoColumnsAndMore) {
    auto dlg = Open(0);
    TRecorderColorSelector* selector = dlg->Selector(5);
    EXPECT_EQ(selector->EntryColor(TRecorderColorSelector::KDefaultEntry), KStandard[5]);
    // Row by row: channel 0 and 8, 1 and 9, ... 7 and 15.
    const std::vector<TColor> buttons = {255,      16721891, 45056,    4756727,  14211082, 46260,
                                         16678656, 8388736,  16646271, 11447808, 32766,    3458186,
                                         128,      5927411,  1101072,  12870144};
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(selector->EntryColor(k), buttons[static_cast<std::size_t>(k - 1)]) << k;
    }
    auto* first = selector->DropDown()->findChild<QToolButton*>(QStringLiteral("Entry0"));
    auto* last = selector->DropDown()->findChild<QToolButton*>(QStringLiteral("Entry17"));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->text(), QStringLiteral("       Default"));
    EXPECT_EQ(last->text(), QStringLiteral("       More colors..."));
}

TEST_F(RecorderColors, ChoiceIsStoredAtOnceAndTheFileWrittenOnlyOnAChange) {
    auto dlg = Open(0);
    Config.Saved.clear();
    // Channel 3 takes the colour of channel 8 (the second button).
    dlg->Selector(3)->ChooseEntry(2);
    EXPECT_EQ(Stored(3), TColor(16721891));
    EXPECT_EQ(Config.Saved, QStringList{"Recorder"});
    EXPECT_EQ(View.SettingsChanges, 1);
    // The same colour again: the views are told, the file is not written.
    dlg->Selector(3)->ChooseEntry(2);
    EXPECT_EQ(Config.Saved.size(), 1);
    EXPECT_EQ(View.SettingsChanges, 2);
    // Its own default entry brings the standard colour back.
    dlg->Selector(3)->ChooseEntry(TRecorderColorSelector::KDefaultEntry);
    EXPECT_EQ(Stored(3), KStandard[3]);
    EXPECT_EQ(dlg->Selector(3)->SelectedColor(), KStandard[3]);
    EXPECT_EQ(Config.Saved.size(), 2);
}

TEST_F(RecorderColors, MoreColorsTakesTheDesktopDialogsColourOnlyOnOk) {
    auto dlg = Open(0);
    bool accept = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* colors = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
            accept ? colors->accept() : colors->reject();
        }
    });
    user.start(5);
    dlg->Selector(7)->ChooseEntry(TRecorderColorSelector::KMoreColorsEntry);
    EXPECT_EQ(Stored(7), KStandard[7]) << "Cancel changes nothing";
    EXPECT_EQ(View.SettingsChanges, 0);
    accept = true;
    dlg->Selector(7)->ChooseEntry(TRecorderColorSelector::KMoreColorsEntry);
    EXPECT_EQ(Stored(7), RGBToColor(0x12, 0x34, 0x56));
    EXPECT_EQ(dlg->Selector(7)->SelectedColor(), RGBToColor(0x12, 0x34, 0x56));
    EXPECT_EQ(View.SettingsChanges, 1);
    EXPECT_EQ(dlg->Selector(7)->CustomColors().size(), QColorDialog::customCount());
}

TEST_F(RecorderColors, DefaultRestoresAllStandardColoursOnlyAfterYes) {
    auto dlg = Open(0);
    dlg->Selector(0)->ChooseEntry(5);
    dlg->Selector(15)->ChooseEntry(1);
    const TColor changed0 = Stored(0);
    ASSERT_NE(changed0, KStandard[0]);
    Config.Saved.clear();
    View.SettingsChanges = 0;

    Platform.MessageBoxResult = mrNo;
    dlg->AdvGwBStandardColors->click();
    EXPECT_EQ(Questions(), QStringList{"Do you want to restore all standard recorder colors?"});
    EXPECT_EQ(Stored(0), changed0);
    EXPECT_TRUE(Config.Saved.isEmpty());
    EXPECT_EQ(View.SettingsChanges, 0);

    Platform.MessageBoxResult = mrYes;
    dlg->AdvGwBStandardColors->click();
    EXPECT_EQ(Questions().size(), 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Stored(i), KStandard[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(dlg->Selector(i)->SelectedColor(), KStandard[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(Config.Saved, QStringList{"Recorder"});
    EXPECT_EQ(View.SettingsChanges, 1);
}

}  // namespace
