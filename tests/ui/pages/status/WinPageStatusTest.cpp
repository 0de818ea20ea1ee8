// labels: ui
// The status page on its own: a page class without contact data fails at creation, the edition's
// contact box, the version lines (left alone while inactive, the boot-loader line in its colour)
// and the logo chosen by the application type's ordinal; no text cut in the window's font.

#include "AdvStyler.h"
#include "Lib.Rtl.h"
#include "RwNotebook.h"
#include "Win.PageStatusOrvexQuarn.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

namespace {

QApplication& App() {
    // The arguments are static because QApplication keeps references to argc and argv for its
    // whole life, and the function-local static builds one application that every test in this
    // file shares.
    static int argc = 1;
    static char name[] = "WinPageStatusTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// The edition's page with the controller's answers given by the test.
class TTestPageStatus : public TPageStatusOrvexQuarn {
public:
    using TPageStatusOrvexQuarn::TPageStatusOrvexQuarn;
    // The product lines that PrepareProductInfo hands to the page; tests fill entries by index
    // such as piSoftVer before asking the page to redraw.
    TProductInfoArray Info;
    // The logo ordinal returned to the page; 0 unless a test sets it.
    int TypeOrdinal = 0;

protected:
    // The whole array is replaced, so any entry a test did not set stays at its default in the
    // copy.
    void PrepareProductInfo(TProductInfoArray& Out) const override { Out = Info; }
    int ApplicationTypeOrdinal() const override { return TypeOrdinal; }
};

QString Text(QWidget* Page, const char* Name) {
    auto* label = Page->findChild<QLabel*>(QLatin1String(Name));
    return label ? label->text() : QStringLiteral("<none>");
}

struct PageStatus : ::testing::Test {
    PageStatus() { App(); }
    TTestPageStatus* page = TBaseView::Create<TTestPageStatus>(nullptr, false);
    // The fixture deletes the page it created, once per test.
    ~PageStatus() override { delete page; }
};

TEST(PageStatusBase, APageWithoutItsOwnContactDataCannotBeMade) {
    App();
    try {
        // If Create returns instead of throwing, the page is deleted before the failure is
        // recorded, so the page does not leak.
        delete TBaseView::Create<TPageStatus>(nullptr, false);
        ADD_FAILURE() << "made";
    } catch (const EProgrammingError& e) {
        // Only the end of the message is compared, so any prefix the error adds is accepted.
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(
            "ShowCompanyInfo method does not have a default implementation. Please implement it "
            "in derived PageStatus class.")))
            << e.Message().toStdString();
    }
}

TEST_F(PageStatus, TheEditionFillsTheContactBoxAtCreation) {
    EXPECT_EQ(page->Caption(), QStringLiteral("PageStatus"));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("PnlCompanyInfo"))->isHidden());
    EXPECT_EQ(Text(page, "LblCompanyName"), QString());
    EXPECT_EQ(Text(page, "LblCompanyFax"), QString());
    EXPECT_EQ(Text(page, "LblCompanyAddress"), QStringLiteral("Orvex Gas Systems"));
    EXPECT_EQ(Text(page, "LblCompanyZipCode"), QStringLiteral("support@orvex.example"));
    EXPECT_EQ(Text(page, "LblCompanyPhone"), QStringLiteral("Technical support: +48 12 000 00 00"));
    EXPECT_EQ(Text(page, "LblCompanyHomePage"), QStringLiteral("www.orvex.example"));
}

TEST_F(PageStatus, VersionLinesFollowTheActivePageOnly) {
    page->Info[piSoftVer].Text = QStringLiteral("QUARN-ORVEX 1.0.0, 2026-12-13");
    page->Info[piFirmAppVer].Text = QStringLiteral("App 3.2");
    page->Info[piFirmBootVer].Text = QStringLiteral("Boot 1.4");
    page->Info[piFirmInfo].Text = QStringLiteral("Info");
    page->Info[piFirmInfoExtd].Text = QStringLiteral("Extended");
    // While inactive, every version label keeps its "..." placeholder even though Info already
    // holds text.
    page->UpdateUI(false);
    for (const char* name :
         {"LblSoftVer", "LblFirmAppVer", "LblFirmBootVer", "LblFirmInfo", "LblFirmInfoExtd"}) {
        EXPECT_EQ(Text(page, name), QStringLiteral("...")) << name;
    }
    page->UpdateUI(true);
    EXPECT_EQ(Text(page, "LblSoftVer"), QStringLiteral("QUARN-ORVEX 1.0.0, 2026-12-13"));
    // The software line also carries its text as a tooltip.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("LblSoftVer"))->toolTip(),
              QStringLiteral("QUARN-ORVEX 1.0.0, 2026-12-13"));
    EXPECT_EQ(Text(page, "LblFirmAppVer"), QStringLiteral("App 3.2"));
    EXPECT_EQ(Text(page, "LblFirmBootVer"), QStringLiteral("Boot 1.4"));
    EXPECT_EQ(Text(page, "LblFirmInfo"), QStringLiteral("Info"));
    EXPECT_EQ(Text(page, "LblFirmInfoExtd"), QStringLiteral("Extended"));
}

TEST_F(PageStatus, TheBootLoaderLineHasItsOwnColour) {
    // Each case pairs a colour given to the boot-loader entry with the colour the label's palette
    // should report afterwards; clWindowText resolves to the application palette's window-text
    // colour.
    const std::pair<TColor, QColor> cases[] = {
        {clRed, QColor(255, 0, 0)},
        {clWindowText, QApplication::palette().color(QPalette::WindowText)},
    };
    auto* boot = page->findChild<QLabel*>(QStringLiteral("LblFirmBootVer"));
    for (const auto& [colour, shown] : cases) {
        page->Info[piFirmBootVer].Color = colour;
        // The colour is read back after RetranslateUI, which applies it to the label's palette.
        page->RetranslateUI();
        EXPECT_EQ(boot->palette().color(QPalette::WindowText), shown) << colour;
    }
}

TEST_F(PageStatus, TheLogoFollowsTheApplicationType) {
    auto* logos = page->findChild<TRWNotebook*>(QStringLiteral("NtBCompanyLogo"));
    ASSERT_EQ(logos->PageCount(), 9);
    // Ordinals 0 to 8 select their own page; 9 and -1 are outside the nine pages and fall back to
    // page 0.
    const std::pair<int, int> cases[] = {{3, 3}, {8, 8}, {9, 0}, {0, 0}, {-1, 0}};
    for (const auto& [type, shown] : cases) {
        page->TypeOrdinal = type;
        page->UpdateGUIToHardware();
        EXPECT_EQ(logos->PageIndex(), shown) << type;
    }
    // Every page carries the edition's picture when it shows.
    for (int i = 0; i < 9; ++i) {
        page->TypeOrdinal = i;
        page->UpdateGUIToHardware();
        ASSERT_EQ(logos->PageIndex(), i);
        auto* picture = logos->findChild<QLabel*>(QStringLiteral("ImgLogo") + QString::number(i));
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->pixmap().isNull()) << i;
        // Inside the notebook, which the contact data made lower than the contact box.
        EXPECT_TRUE(logos->rect().contains(picture->geometry())) << i;
    }
}

// The window gives its pages a larger font than the page was made with (9 pt against the
// application's): no text is cut by its label, and no label by its panel.
TEST_F(PageStatus, NoTextIsCutInTheWindowsFont) {
    page->Info[piSoftVer].Text = QStringLiteral("QUARN-ORVEX - 1.0.0, 2026-12-13");
    page->Info[piFirmBootVer].Text = QStringLiteral("Bootloader: (not connected)");
    page->RetranslateUI();
    QFont font = page->PnlView()->font();
    // pointSize() is -1 for a font set in pixels, so that case grows the pixel size instead.
    if (font.pointSize() > 0) {
        font.setPointSize(font.pointSize() + 3);
    } else {
        font.setPixelSize(font.pixelSize() + 4);
    }
    page->PnlView()->setFont(font);
    // Guards against the enlargement having no effect, which would let the checks below pass
    // trivially.
    ASSERT_GT(QFontMetrics(font).height(), QFontMetrics(QApplication::font()).height());
    for (QLabel* label : page->PnlView()->findChildren<QLabel*>()) {
        // Empty labels and picture labels have no text width to measure.
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            continue;
        }
        const QString name = label->objectName();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << name.toStdString() << ": " << label->text().toStdString();
        // Checks that the label lies inside its parent's area, so the label is not clipped by its
        // panel.
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << name.toStdString();
    }
}

}  // namespace
