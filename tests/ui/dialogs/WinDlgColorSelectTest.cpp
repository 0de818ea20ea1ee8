// labels: ui
// The colour selection dialog over a real colour variable: what the variable and the change
// handler see while the user tries colours, confirms or cancels, the captions, where the focus
// starts and where the dialog opens.

#include "Lib.Variables.h"
#include "Win.DlgColorSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

// Fixture for the colour dialog tests. Each test gets a fresh module, a colour parameter starting
// at 0 and a shown host window. Edit drives the dialog and stores in Seen every value the change
// handler reported.
struct DlgColorSelectTest : ::testing::Test {
    // The QApplication is made once and shared by every test in the suite. argc and argv are
    // static because Qt needs them to stay valid for the application's whole life.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "WinDlgColorSelectTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        Color = TIntVariable::CreateParam(&Module, "S:Color", 0);
        Host.setGeometry(100, 120, 300, 200);
        Host.show();
    }

    // Opens the editor for Color starting at Start; Act runs while it is shown and must close it.
    void Edit(TColor Start, const std::function<void(TDlgColorSelect&)>& Act) {
        {
            // The start value is set before the dialog opens. Seen is cleared afterwards, so each
            // Edit call records only its own changes.
            TVariable::TSectionLock lock;
            Color->SetIntValue(Start);
        }
        Seen.clear();
        // ShowEditor blocks until the dialog closes, so this zero-delay timer fires inside its
        // loop, while the dialog is shown. The ASSERT only leaves the lambda. A dialog that Act
        // left open is rejected so that ShowEditor returns instead of hanging the test.
        QTimer::singleShot(0, [&] {
            TDlgColorSelect* dialog = TDlgColorSelect::Instance();
            ASSERT_TRUE(dialog && dialog->isVisible());
            Act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the step left the dialog open";
                dialog->reject();
            }
        });
        // Every change must name Color and come from the user. The handler records the variable's
        // value at that moment.
        TDlgColorSelect::ShowEditor(&Host, Color, [this](const TVariableChange& Change) {
            EXPECT_EQ(Change.Variable, Color);
            EXPECT_EQ(Change.Reason, crUserChange);
            Seen.push_back(Color->IntValue());
        });
    }
    static QWidget* Child(TDlgColorSelect& Dialog, const char* Name) {
        return Dialog.findChild<QWidget*>(QLatin1String(Name));
    }

    TVariableList Module;
    TVariable* Color = nullptr;
    QWidget Host;
    std::vector<int> Seen;
};

// Each preset click writes its colour at once. Red is the low byte: preset 1 gives 0x0000FF and
// preset 9 gives 0xFF0000. Cancel then writes 0x123456 back, which is reported as the fourth
// change.
TEST_F(DlgColorSelectTest, TriedColoursReachTheVariableAtOnceAndCancelRestoresTheOldOne) {
    std::vector<int> during;
    Edit(0x123456, [&](TDlgColorSelect& Dialog) {
        QTest::mouseClick(Child(Dialog, "AdvSmoothButton1"), Qt::LeftButton);  // RED
        during.push_back(Color->IntValue());
        QTest::mouseClick(Child(Dialog, "AdvSmoothButton9"), Qt::LeftButton);  // BLUE
        during.push_back(Color->IntValue());
        QTest::mouseClick(Child(Dialog, "BtnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(during, (std::vector<int>{0x0000FF, 0xFF0000}));
    EXPECT_EQ(Color->IntValue(), 0x123456);
    // Opening reports the unchanged colour once; the old colour comes last.
    EXPECT_EQ(Seen, (std::vector<int>{0x123456, 0x0000FF, 0xFF0000, 0x123456}));
    TDlgColorSelect* dialog = TDlgColorSelect::Instance();
    EXPECT_FALSE(dialog->Confirmed());
    EXPECT_EQ(dialog->ColorOld(), 0x123456);
    EXPECT_FALSE(dialog->isVisible());
}

// A double-click on a preset confirms and closes the dialog; reject runs only if it stayed open.
// 0x408000 reads low byte first: red 0x00=0, green 0x80=128, blue 0x40=64.
TEST_F(DlgColorSelectTest, ADoubleClickOnAPresetConfirmsIt) {
    QString caption;
    Edit(0x123456, [&](TDlgColorSelect& Dialog) {
        QTest::mouseDClick(Child(Dialog, "AdvSmoothButton6"), Qt::LeftButton);  // GREEN
        caption = static_cast<QLabel*>(Child(Dialog, "PnlColorNew"))->text();
        if (Dialog.isVisible()) {
            Dialog.reject();
        }
    });
    TDlgColorSelect* dialog = TDlgColorSelect::Instance();
    EXPECT_TRUE(dialog->Confirmed());
    EXPECT_EQ(dialog->ColorNew(), 0x408000);
    EXPECT_EQ(Color->IntValue(), 0x408000);
    EXPECT_EQ(caption, "RGB: (0,128,64)");
}

// 0x0080FF splits into red 0xFF=255, green 0x80=128 and blue 0x00=0, which matches preset 3, so
// the focus starts there. 0x123456 splits into 86, 52 and 18; no preset matches, so the focus
// starts on BtnOk.
TEST_F(DlgColorSelectTest, CaptionsTakeRedFromTheLowByteAndTheFocusStartsOnTheMatchingPreset) {
    struct Case {
        TColor Start;
        const char* Caption;
        const char* Focus;
    };
    for (const Case& c : {Case{0x0080FF, "RGB: (255,128,0)", "AdvSmoothButton3"},  // ORANGE
                          Case{0x123456, "RGB: (86,52,18)", "BtnOk"}}) {
        QString oldCaption, newCaption, focus;
        Edit(c.Start, [&](TDlgColorSelect& Dialog) {
            oldCaption = static_cast<QLabel*>(Child(Dialog, "PnlColorOld"))->text();
            newCaption = static_cast<QLabel*>(Child(Dialog, "PnlColorNew"))->text();
            focus = Dialog.focusWidget() ? Dialog.focusWidget()->objectName() : QString();
            Dialog.reject();
        });
        EXPECT_EQ(oldCaption, c.Caption);
        EXPECT_EQ(newCaption, c.Caption);
        EXPECT_EQ(focus, c.Focus) << c.Caption;
    }
}

// Yellow is 0x00FFFF, that is red 255 and green 255. Return on the preset keeps it. Escape, in the
// second run, cancels and restores 0x123456.
TEST_F(DlgColorSelectTest, EnterAndEscOnAPresetActAsOkAndCancel) {
    Edit(0x123456, [&](TDlgColorSelect& Dialog) {
        QWidget* yellow = Child(Dialog, "AdvSmoothButton4");
        QTest::mouseClick(yellow, Qt::LeftButton);
        QTest::keyClick(yellow, Qt::Key_Return);
    });
    EXPECT_TRUE(TDlgColorSelect::Instance()->Confirmed());
    EXPECT_EQ(Color->IntValue(), 0x00FFFF);

    Edit(0x123456, [&](TDlgColorSelect& Dialog) {
        QWidget* yellow = Child(Dialog, "AdvSmoothButton4");
        QTest::mouseClick(yellow, Qt::LeftButton);
        QTest::keyClick(yellow, Qt::Key_Escape);
    });
    EXPECT_FALSE(TDlgColorSelect::Instance()->Confirmed());
    EXPECT_EQ(Color->IntValue(), 0x123456);
}

// Clicking the old-colour panel puts 0x00AA00 back while the dialog is still open. CancelForm,
// after pink was picked, writes the old colour again and reports it as the last change.
TEST_F(DlgColorSelectTest, TheOldPanelRestoresAndCancelFormWritesTheOldColourBack) {
    int afterRestore = -1;
    Edit(0x00AA00, [&](TDlgColorSelect& Dialog) {
        QTest::mouseClick(Child(Dialog, "AdvSmoothButton12"), Qt::LeftButton);  // WHITE
        QTest::mouseClick(Child(Dialog, "PnlColorOld"), Qt::LeftButton);
        afterRestore = Color->IntValue();
        QTest::mouseClick(Child(Dialog, "AdvSmoothButton2"), Qt::LeftButton);  // PINK
        Dialog.CancelForm();
    });
    EXPECT_EQ(afterRestore, 0x00AA00);
    EXPECT_EQ(Color->IntValue(), 0x00AA00);
    EXPECT_EQ(Seen.back(), 0x00AA00);
    EXPECT_FALSE(TDlgColorSelect::Instance()->Confirmed());
}

// The button sits at (40,30) inside the host. The second opening must place the dialog at the
// button's own (20,20) mapped to the screen, and must reuse the dialog from the first opening.
TEST_F(DlgColorSelectTest, OpensAtTwentyTwentyOfTheControlAndStaysTheOneInstance) {
    QWidget button(&Host);
    button.setGeometry(40, 30, 60, 20);
    button.show();
    QPoint at;
    TDlgColorSelect* first = nullptr;
    Edit(0, [&](TDlgColorSelect& Dialog) {
        first = &Dialog;
        Dialog.reject();
    });
    QTimer::singleShot(0, [&] {
        at = TDlgColorSelect::Instance()->pos();
        TDlgColorSelect::Instance()->reject();
    });
    // An empty change handler is passed, since this call only checks the position.
    TDlgColorSelect::ShowEditor(&button, Color, {});
    EXPECT_EQ(at, button.mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(TDlgColorSelect::Instance(), first);
}

}  // namespace
