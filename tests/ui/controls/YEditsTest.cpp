// labels: ui
// The filtered edit: typed characters by class and separator (a rejected one beeps and is not
// inserted), Enter, Up and Down as button clicks per FilterKeys, the embedded button's place and
// the text margin, and the calendar pop-up's position, cancel and choice.

#include "FakePlatform.h"
#include "YEdits.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

namespace {

// A 400x200 form holds the edit at x 250, near its right edge. The form is shown and the edit
// focused so that key events reach it.
class YEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "YEditsTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        form.resize(400, 200);
        edit = new TYEdit(&form);
        edit->setGeometry(250, 20, 120, 24);
        form.show();
        edit->setFocus();
    }
    // Tests change the process-wide separators, so the invariant settings are restored after each
    // one to keep later tests unaffected.
    void TearDown() override { SetProcessFormatSettings(TFormatSettings::Invariant()); }
    // One key press per character, as the keyboard delivers it (any character, Latin-1 or not).
    void Type(const QString& Text) {
        for (QChar c : Text) {
            // The key code is Key_unknown, so the filter has only the event's text to go on.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    // A fake platform whose PlayedBeeps grows by one entry per beep, which lets the tests count
    // rejected characters.
    TFakePlatform platform;
    QWidget form;
    TYEdit* edit = nullptr;
};

// One filter case. Extra is the added set of valid characters, Decimal is the decimal separator in
// force, and Beeps is how many characters of Typed are rejected, leaving Kept.
struct TFilterCase {
    const char* Name;
    TYCharsType Class;
    const char* Extra;
    QChar Decimal;
    const char* Typed;
    const char* Kept;
    int Beeps;
};

TEST_F(YEditTest, TypedCharactersAreFilteredByClass) {
    const QChar dot = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    // For example, "1a2" as an integer rejects the a: one beep, "12" kept. "AxB1" as custom with
    // "AB" rejects x and 1, so two beeps. The Cyrillic letter lies above 255 and passes even an
    // integer filter, while the blank lies within 32..255 and is filtered.
    const TFilterCase cases[] = {
        {"integer refuses a letter", etInteger, "", dot, "1a2", "12", 1},
        {"integer takes signs anywhere", etInteger, "", dot, "1-+2-", "1-+2-", 0},
        {"integer refuses the point", etInteger, "", dot, "1.5", "15", 1},
        {"float with comma takes comma, not point", etFloat, "", comma, "1,5.2", "1,52", 1},
        {"float with comma takes point when added", etFloat, ".", comma, "1,5.2", "1,5.2", 0},
        {"float takes exponents", etFloat, "", dot, "1.5E-3e", "1.5E-3e", 0},
        {"custom takes only the extra set", etCustom, "AB", dot, "AxB1", "AB", 2},
        {"all takes everything", etAll, "", dot, "a;1?", "a;1?", 0},
        {"outside 32..255 is never filtered", etInteger, "", dot, "1\u0416", "1\u0416", 0},
        {"the blank is filtered", etInteger, "", dot, "1 2", "12", 1},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormatSettings settings = TFormatSettings::Invariant();
        settings.DecimalSeparator = c.Decimal;
        // Each case sets the separator, text, class, extra set and beep log afresh, so no case
        // depends on the one before.
        SetProcessFormatSettings(settings);
        edit->clear();
        edit->SetEditCharsType(c.Class);
        edit->SetEditAddValidChars(QString::fromLatin1(c.Extra));
        platform.PlayedBeeps.clear();
        Type(QString::fromUtf8(c.Typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.Kept));
        EXPECT_EQ(int(platform.PlayedBeeps.size()), c.Beeps);
    }
}

TEST_F(YEditTest, DateAndTimeTakeTheirCurrentSeparators) {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DateSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char('-');
    SetProcessFormatSettings(settings);
    edit->SetEditCharsType(etDate);
    // With '.' as the date separator, '/' and '-' are rejected, leaving "1.23". With '-' as the
    // time separator, ':' and '.' are rejected, leaving "12-3". That makes four beeps in all.
    Type(QStringLiteral("1.2/3-"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.23"));
    edit->clear();
    edit->SetEditCharsType(etTime);
    Type(QStringLiteral("1:2-3."));
    EXPECT_EQ(edit->text(), QStringLiteral("12-3"));
    EXPECT_EQ(platform.PlayedBeeps.size(), 4u);
}

TEST_F(YEditTest, FilterKeysClickTheButtonAndGoNoFurther) {
    int clicks = 0;
    QList<int> seen;
    edit->OnButtonClick = [&](QObject* Sender) {
        // The handler receives the edit itself as sender, not its embedded button.
        EXPECT_EQ(Sender, edit);
        ++clicks;
    };
    edit->OnKeyDown = [&](QObject*, QKeyEvent* Event) { seen << Event->key(); };
    edit->SetEditCharsType(etInteger);
    edit->setText(QStringLiteral("12"));

    // All three by default: each is one click and reaches neither the handler nor the text.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(clicks, 4);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(edit->text(), QStringLiteral("12"));

    // None: Up and Down reach the edit's own handler; Enter still neither beeps nor inserts.
    edit->SetFilterKeys({});
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Down);
    // Return is passed on to OnKeyDown, yet the text stays "12" and no beep is played.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(seen, (QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_TRUE(platform.PlayedBeeps.empty());

    // Only Enter.
    edit->SetFilterKeys({fkReturn});
    // Only Enter is a filter key now, so Down adds no click and the count moves from 4 to 5 on
    // Return alone.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 5);
}

TEST_F(YEditTest, ButtonSitsInsideTheRightEdgeAndTheTextStopsBeforeIt) {
    const TYEditButton* button = edit->Button();
    EXPECT_EQ(button->width(), 16);
    // With a 3D border the button sits 4 pixels in from the right edge and is 4 pixels shorter: x
    // 100, height 20. The text's right margin is the button width plus 2, which is 18.
    EXPECT_EQ(button->geometry(), QRect(120 - 16 - 4, 0, 16, 24 - 4));
    EXPECT_EQ(edit->textMargins().right(), 16 + 2);
    edit->resize(200, 30);
    EXPECT_EQ(button->geometry(), QRect(200 - 16 - 4, 0, 16, 30 - 4));
    edit->SetCtl3D(false);
    // Flat, the inset is one pixel: x 200 - 16 - 1 = 183, y 1, height 28.
    EXPECT_EQ(button->geometry(), QRect(200 - 16 - 1, 1, 16, 30 - 2));

    // The program's edits: no button, the whole width for the text, and a click does nothing.
    edit->SetButtonActive(false);
    // An inactive button is hidden and collapsed to zero height at the origin, and the text gets
    // the full width.
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(button->height(), 0);
    EXPECT_EQ(edit->textMargins().right(), 0);
}

TEST_F(YEditTest, ButtonClickRunsTheHandlerAndADropDownButtonStaysDown) {
    int clicks = 0;
    edit->OnButtonClick = [&](QObject*) { ++clicks; };
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    edit->SetButtonDropDown(true);
    // A drop-down button toggles its checked state on each click. Every click still runs the
    // handler, so the count reaches 1 + 2 = 3.
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_TRUE(edit->Button()->isChecked());
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_FALSE(edit->Button()->isChecked());
    EXPECT_EQ(clicks, 3);
    // A glyph turns the stock picture off.
    edit->SetButtonStyle(bsEllipsis);
    QPixmap glyph(8, 8);
    edit->SetButtonGlyph(QIcon(glyph));
    EXPECT_EQ(edit->ButtonStyle(), bsCustom);
}

// Runs Step on the open calendar pop-up once it shows.
void WhenCalendarOpens(TYEdit* Edit, const std::function<void(TYEditCalendar*)>& Step) {
    // The checks right after DoButtonClick depend on the pop-up already being closed, so this step
    // has to run from the event loop while the pop-up is open. A timer polls every 5 ms, is
    // parented to the edit, and stops and deletes itself once it fires the step.
    auto* timer = new QTimer(Edit);
    QObject::connect(timer, &QTimer::timeout, Edit, [Edit, Step, timer] {
        auto* calendar = Edit->findChild<TYEditCalendar*>();
        // The step waits until the calendar is visible as well as found, since it may exist before
        // it is shown.
        if (calendar && calendar->isVisible()) {
            timer->stop();
            timer->deleteLater();
            Step(calendar);
        }
    });
    timer->start(5);
}

TEST_F(YEditTest, CalendarCancelKeepsTheTextAndAChosenDateIsWrittenBack) {
    edit->SetButtonStyle(bsCalendar);
    int clicks = 0;
    edit->OnButtonClick = [&](QObject*) { ++clicks; };

    // An unreadable text: the calendar's own date; Escape cancels.
    edit->setText(QStringLiteral("no date"));
    QPoint shownAt;
    QDate shownDate;
    WhenCalendarOpens(edit, [&](TYEditCalendar* Calendar) {
        shownAt = Calendar->mapToGlobal(QPoint(0, 0));
        shownDate = Calendar->Calendar()->selectedDate();
        QTest::keyClick(Calendar->Calendar()->findChild<QAbstractItemView*>(), Qt::Key_Escape);
    });
    edit->DoButtonClick();
    EXPECT_EQ(edit->text(), QStringLiteral("no date"));
    EXPECT_EQ(clicks, 1);
    // Text that cannot be read as a date leaves the calendar on today's date.
    EXPECT_EQ(shownDate, QDate::currentDate());
    const QPoint editRightBottom = edit->mapToGlobal(QPoint(edit->width(), edit->height()));
    // The pop-up's top-left corner lies 214 pixels left of the edit's right edge and one pixel
    // below its bottom edge.
    EXPECT_EQ(shownAt, QPoint(editRightBottom.x() - 214, editRightBottom.y() + 1));

    // A readable date presets the calendar; Enter chooses the date shown.
    edit->setText(QStringLiteral("03/15/2024"));
    WhenCalendarOpens(edit, [&](TYEditCalendar* Calendar) {
        shownDate = Calendar->Calendar()->selectedDate();
        Calendar->Calendar()->setSelectedDate(QDate(2024, 3, 18));
        QTest::keyClick(Calendar->Calendar()->findChild<QAbstractItemView*>(), Qt::Key_Return);
    });
    edit->DoButtonClick();
    EXPECT_EQ(shownDate, QDate(2024, 3, 15));
    EXPECT_EQ(edit->text(), QStringLiteral("03/18/2024"));
    // The chosen date is written back in the same form and fully selected, and the pop-up child no
    // longer exists afterwards.
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit->findChild<TYEditCalendar*>(), nullptr);
}

TEST_F(YEditTest, CalendarTooFarLeftAlignsWithTheEdit) {
    edit->SetButtonStyle(bsCalendar);
    // At x 10, the right-edge rule would put the pop-up's left edge at form x 130 - 214 = -84. The
    // expected position is the edit's own left edge instead.
    edit->setGeometry(10, 20, 120, 24);
    QPoint shownAt;
    WhenCalendarOpens(edit, [&](TYEditCalendar* Calendar) {
        shownAt = Calendar->mapToGlobal(QPoint(0, 0));
        Calendar->hide();  // the pop-up lost activation
    });
    edit->DoButtonClick();
    EXPECT_EQ(shownAt.x(), edit->mapToGlobal(QPoint(0, 0)).x());
}

}  // namespace
