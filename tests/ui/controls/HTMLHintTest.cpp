// labels: ui
// The HTML hint: the program's mini-HTML turned into Qt rich text at display time, hints over
// disabled controls, the width limit and hiding.

#include "HTMLHint.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QWidget>

namespace {

using namespace std::chrono_literals;

class HTMLHintTest : public ::testing::Test {
protected:
    // Creates the application once for the whole suite, and only if none exists yet; argc and argv
    // are static because QApplication keeps using them for as long as it lives.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "HTMLHintTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // Sends the same tool-tip help event a resting mouse would produce, at (5, 5) inside the
    // widget with the matching global point, so a test gets the hint at once without waiting for
    // Qt's timer.
    static void AskForHint(QWidget& W) {
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), W.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&W, &event);
    }
};

TEST_F(HTMLHintTest, VclColourNames) {
    struct Case {
        const char* Name;
        const char* Html;
    };
    // Names match whatever their case (see clmoneygreen), and an unknown name gives an empty
    // string.
    const Case cases[] = {
        {"clRed", "#ff0000"},     {"clSilver", "#c0c0c0"},
        {"clBlack", "#000000"},   {"clMaroon", "#800000"},
        {"clNavy", "#000080"},    {"clmoneygreen", "#c0dcc0"},
        {"clSkyBlue", "#a6caf0"}, {"clCream", "#fffbf0"},
        {"clMedGray", "#a0a0a4"}, {"clFoo", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(THTMLHint::VclColorNameToHtml(QString::fromLatin1(c.Name)), QString::fromLatin1(c.Html))
            << c.Name;
    }
}

TEST_F(HTMLHintTest, MiniHtmlBecomesQtRichText) {
    struct Case {
        const char* Name;
        const char* Hint;
        const char* Html;
    };
    // Conversions checked: CR LF becomes <br> inside text but is dropped between block tags; a
    // trailing <BR> before </p> is removed; size, indent and bgcolor become style declarations;
    // colour names become hex values, quoted or not, while unknown names stay as they are; plain
    // text is escaped.
    const Case cases[] = {
        {"colour legend",
         "<BODY bgcolor=\"clSilver\"><FONT size=\"11\"><B>The meaning of colors:</B></FONT>\r\n\r\n"
         "<HR COLOR=\"clBlack\">\r\n<P indent=\"5\" bgcolor=\"#0000ff\"><FONT size=\"10\" color=\"#ffffff\">"
         "<B>Cut-off</B></FONT><BR></P>\r\n</BODY>",
         "<BODY style=\"background-color:#c0c0c0\"><FONT style=\"font-size:11pt\"><B>The meaning of colors:</B>"
         "</FONT><HR COLOR=\"#000000\"><P style=\"margin-left:5px; background-color:#0000ff\"><FONT "
         "color=\"#ffffff\" style=\"font-size:10pt\"><B>Cut-off</B></FONT></P></BODY>"},
        {"line breaks inside text stay", "<b>Title</b>\r\nfirst line\r\n\r\nsecond<p>para<BR>graph<BR></p>",
         "<b>Title</b><br>first line<br><br>second<p>para<BR>graph</p>"},
        {"unknown injectors", "<p><b>Gas:</b></p><b><FONT color=\"clRed\">Unknown injectors type</FONT></b>",
         "<p><b>Gas:</b></p><b><FONT color=\"#ff0000\">Unknown injectors type</FONT></b>"},
        {"unquoted and unknown names", "<font color=clBlue>a</font><font color=\"clNoSuch\">b</font>",
         "<font color=\"#0000ff\">a</font><font color=\"clNoSuch\">b</font>"},
        {"plain text", "Ratio < 5 & more\r\nsecond line", "Ratio &lt; 5 &amp; more<br>second line"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(THTMLHint::HintToHtml(QString::fromUtf8(c.Hint)), QString::fromUtf8(c.Html)) << c.Name;
    }
}

// A disabled control's hint shows, converted, and the hint's text stays as it was given.
TEST_F(HTMLHintTest, ShowsOverDisabledControls) {
    THTMLHint hint;
    QWidget form;
    auto* control = new QWidget(&form);
    control->setGeometry(10, 10, 50, 20);
    const QString text = QStringLiteral("<b><FONT color=\"clRed\">Locked</FONT></b>");
    // The tool tip holds the mini-HTML; the check further down shows the conversion leaves it
    // unchanged.
    control->setToolTip(text);
    control->setEnabled(false);
    form.show();

    AskForHint(*control);
    ASSERT_TRUE(hint.IsHintVisible());
    EXPECT_EQ(hint.HintControl(), control);
    EXPECT_EQ(hint.ShownHtml(), QStringLiteral("<b><FONT color=\"#ff0000\">Locked</FONT></b>"));
    EXPECT_EQ(control->toolTip(), text);

    // A Leave event on the control is enough to hide the hint again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
    EXPECT_FALSE(hint.IsHintVisible());

    // Resting the mouse on the disabled control brings the hint up through Qt's own tool-tip timer.
    QTest::mouseMove(control, QPoint(10, 10));
    // Waits up to five seconds, since the hint appears only after Qt's tool-tip timer has fired.
    EXPECT_TRUE(WaitFor([&] { return hint.IsHintVisible(); }, 5000ms));
    EXPECT_EQ(hint.HintControl(), control);
}

// Long hints wrap at the width limit; the limit can change between two hints (the colour legend
// widens it); a control without a hint shows none.
TEST_F(HTMLHintTest, WidthLimitAndEmptyHints) {
    THTMLHint hint;
    hint.MaxWidth = 320;
    QWidget control;
    // Two hundred repetitions of "word " are far wider than 320 pixels, so the text must wrap; a
    // height over five lines shows that it did.
    control.setToolTip(QStringLiteral("<p>") + QStringLiteral("word ").repeated(200) +
                       QStringLiteral("</p>"));
    control.show();
    AskForHint(control);
    ASSERT_TRUE(hint.IsHintVisible());
    EXPECT_LE(hint.HintSize().width(), 320);
    EXPECT_GT(hint.HintSize().height(), 5 * control.fontMetrics().height()) << "the text wraps";

    // The limit is raised before the next request, so the same text should now lay out wider than
    // 320 but no wider than 480.
    hint.MaxWidth = 480;
    AskForHint(control);
    EXPECT_GT(hint.HintSize().width(), 320);
    EXPECT_LE(hint.HintSize().width(), 480);

    int asked = 0;
    // Counts every time the handler is asked; the long Timeout would only matter if a hint were
    // shown.
    hint.OnShowHint = [&](QWidget*, int& Timeout) {
        ++asked;
        Timeout = 60000;
    };
    QWidget silent;
    silent.show();
    // A control with no tool tip shows no hint, and the handler is never called.
    AskForHint(silent);
    EXPECT_FALSE(hint.IsHintVisible());
    EXPECT_EQ(asked, 0);
}

}  // namespace
