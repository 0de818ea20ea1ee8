// labels: ui
// Live widgets follow the language: a dialog (its tab pagers and switches too), a menu with its
// action and a tool button go from English to Polish and back to exactly their English texts; edit
// contents and texts the program set itself stay. The input box enables OK only for acceptable text.

#include "AdvSmoothSlider.h"
#include "AdvSmoothTabPager.h"
#include "FakePlatform.h"
#include "Lib.CommonWidgets.h"
#include "Lib.Translate.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Builds the one QApplication on the first call and returns the same one on later calls. argc and
// argv are function-local statics because QApplication keeps references to them for its whole
// lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "LibCommonWidgetsTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class CommonWidgetsTest : public ::testing::Test {
protected:
    // The application has to exist before any widget is made, so App() runs first. The locale
    // folder is set before InitGnuGetText starts the program in English under the "Darudedo"
    // domain, so every test starts from English with the test catalogues.
    void SetUp() override {
        App();
        InstallCommonWidgets(Common);
        Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_TEST_LOCALE_DIR));
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
    }
    // Puts Qt's default locale back to C after each test, so a default that a language switch left
    // behind does not carry into the next test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Declared before Common, so it is constructed first and destroyed last, around the TCommon of
    // each test.
    TFakePlatform Platform;
    TCommon Common;
};

// A dialog whose children hold English text in each kind of property these tests check: window
// title, label text, placeholder, button text and tooltip, combo items, tab text, the pager's
// caption and hint, and the slider's two captions.
struct TSettingsDialog {
    QDialog Dialog;
    // Members are initialised in declaration order, so Dialog exists before these children are
    // parented to it, and the QDialog deletes them.
    QLabel* Prompt = new QLabel(QStringLiteral("Name of the workshop"), &Dialog);
    QLineEdit* Name = new QLineEdit(&Dialog);
    QPushButton* Close = new QPushButton(QStringLiteral("Close"), &Dialog);
    QComboBox* Fuel = new QComboBox(&Dialog);
    QTabWidget* Tabs = new QTabWidget(&Dialog);
    QLabel* Status = new QLabel(QStringLiteral("Language"), &Dialog);
    QStackedWidget* Pages = new QStackedWidget(&Dialog);
    // Parented to Pages rather than to the dialog, so the label is reached only through the
    // QStackedWidget. This lets ignoring that class be checked.
    QLabel* OnPage = new QLabel(QStringLiteral("Petrol"), Pages);
    TAdvSmoothTabPager* SmoothTabs = new TAdvSmoothTabPager(&Dialog);
    TAdvSmoothSlider* Switch = new TAdvSmoothSlider(&Dialog);
    TSettingsDialog() {
        Dialog.setWindowTitle(QStringLiteral("Settings"));
        // The edit holds the same word as the button's caption, so a translated caption and
        // unchanged edit contents can be told apart.
        Name->setText(QStringLiteral("Close"));
        Name->setPlaceholderText(QStringLiteral("Type the name"));
        Close->setToolTip(QStringLiteral("Close"));
        Fuel->addItems({QStringLiteral("Petrol"), QStringLiteral("Gas")});
        // addTab reparents the new page into Tabs, which deletes it.
        Tabs->addTab(new QWidget, QStringLiteral("Injectors"));
        SmoothTabs->AddPage(QStringLiteral("Injectors"));
        SmoothTabs->Tab(0).Hint = QStringLiteral("Petrol");
        Switch->SetCaptionOn(QStringLiteral("Petrol"));
        Switch->SetCaptionOff(QStringLiteral("Gas"));
    }
};

// One action is shared by the menu and the tool button. setDefaultAction makes the button take its
// text and tooltip from the action, so the button's texts follow the action's translation. The &
// is absent from the tooltip and the button text because Qt derives both from the action text
// without the mnemonic.
struct TMenuWindow {
    QWidget Window;
    QMenu* File = new QMenu(QStringLiteral("&File"), &Window);
    QAction* Open = new QAction(QStringLiteral("&Open"), &Window);
    QToolButton* OpenButton = new QToolButton(&Window);
    TMenuWindow() {
        Open->setStatusTip(QStringLiteral("Open a settings file"));
        File->addAction(Open);
        OpenButton->setDefaultAction(Open);
    }
};

// The ignores are set before the first Translate. The test then goes to Polish, back to English
// and to Polish once more, so a second switch after a round trip is also shown to work.
TEST_F(CommonWidgetsTest, SwitchingToPolishAndBackRestoresTheEnglishTexts) {
    // QPushButton derives from QAbstractButton, so the ignore on the base class keeps Close's
    // tooltip in English.
    Common.GnuGetText().IgnoreClassProperty(QStringLiteral("QAbstractButton"), QStringLiteral("toolTip"));
    Common.GnuGetText().IgnoreClass(QStringLiteral("QStackedWidget"));
    TSettingsDialog settings;
    TMenuWindow menus;
    // Only windows handed to Translate are reached by a later SwitchLanguage.
    Common.Translate(&settings.Dialog);
    Common.Translate(&menus.Window);

    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(settings.Dialog.windowTitle(), QStringLiteral("Ustawienia"));
    EXPECT_EQ(settings.Prompt->text(), QStringLiteral("Nazwa warsztatu"));
    EXPECT_EQ(settings.Name->placeholderText(), QStringLiteral("Wpisz nazwę"));
    EXPECT_EQ(settings.Name->text(), QStringLiteral("Close")) << "edit contents are data";
    EXPECT_EQ(settings.Close->text(), QStringLiteral("Zamknij"));
    EXPECT_EQ(settings.Close->toolTip(), QStringLiteral("Close")) << "ignored property";
    EXPECT_EQ(settings.OnPage->text(), QStringLiteral("Petrol")) << "inside an ignored class";
    EXPECT_EQ(settings.Fuel->itemText(0), QStringLiteral("Benzyna"));
    EXPECT_EQ(settings.Fuel->itemText(1), QStringLiteral("Gaz"));
    EXPECT_EQ(settings.Tabs->tabText(0), QStringLiteral("Wtryskiwacze"));
    EXPECT_EQ(settings.SmoothTabs->Tab(0).Caption, QStringLiteral("Wtryskiwacze"));
    EXPECT_EQ(settings.SmoothTabs->Tab(0).Hint, QStringLiteral("Benzyna"));
    EXPECT_EQ(settings.Switch->CaptionOn(), QStringLiteral("Benzyna"));
    EXPECT_EQ(settings.Switch->CaptionOff(), QStringLiteral("Gaz"));
    EXPECT_EQ(menus.File->title(), QStringLiteral("&Plik"));
    EXPECT_EQ(menus.File->menuAction()->text(), QStringLiteral("&Plik"));
    EXPECT_EQ(menus.Open->text(), QStringLiteral("&Otwórz"));
    EXPECT_EQ(menus.Open->statusTip(), QStringLiteral("Otwórz plik ustawień"));
    EXPECT_EQ(menus.Open->toolTip(), QStringLiteral("Otwórz"));
    EXPECT_EQ(menus.OpenButton->text(), QStringLiteral("Otwórz"));

    // The program takes a text over after translation: it stays the program's.
    settings.Status->setText(QStringLiteral("Połączono"));

    // On the way back, Status keeps "Połączono" rather than returning to "Language". A text the
    // program set after translation stays the program's.
    Common.SwitchLanguage(QStringLiteral("en"));
    EXPECT_EQ(settings.Dialog.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(settings.Prompt->text(), QStringLiteral("Name of the workshop"));
    EXPECT_EQ(settings.Name->placeholderText(), QStringLiteral("Type the name"));
    EXPECT_EQ(settings.Close->text(), QStringLiteral("Close"));
    EXPECT_EQ(settings.Fuel->itemText(0), QStringLiteral("Petrol"));
    EXPECT_EQ(settings.Fuel->itemText(1), QStringLiteral("Gas"));
    EXPECT_EQ(settings.Tabs->tabText(0), QStringLiteral("Injectors"));
    EXPECT_EQ(settings.SmoothTabs->Tab(0).Caption, QStringLiteral("Injectors"));
    EXPECT_EQ(settings.SmoothTabs->Tab(0).Hint, QStringLiteral("Petrol"));
    EXPECT_EQ(settings.Switch->CaptionOn(), QStringLiteral("Petrol"));
    EXPECT_EQ(settings.Switch->CaptionOff(), QStringLiteral("Gas"));
    EXPECT_EQ(settings.Status->text(), QStringLiteral("Połączono"));
    EXPECT_EQ(menus.File->title(), QStringLiteral("&File"));
    EXPECT_EQ(menus.Open->text(), QStringLiteral("&Open"));
    EXPECT_EQ(menus.Open->statusTip(), QStringLiteral("Open a settings file"));
    EXPECT_EQ(menus.Open->toolTip(), QStringLiteral("Open"));
    EXPECT_EQ(menus.OpenButton->text(), QStringLiteral("Open"));

    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(settings.Dialog.windowTitle(), QStringLiteral("Ustawienia"));
    // Both windows are taken off with UnTranslate while they still exist, before the locals are
    // destroyed at the end of the test.
    Common.UnTranslate(&settings.Dialog);
    Common.UnTranslate(&menus.Window);
}

// A property or class ignored only after a first translation is ignored from then on, in every
// window; a text that was empty then is translated once set.
TEST_F(CommonWidgetsTest, IgnoredPropertiesAddedLaterHoldFromThenOn) {
    // before is translated while nothing is ignored, and after is built only once both ignores are
    // added. Close stays English in both, so the later ignore also reaches the earlier window.
    TSettingsDialog before;
    Common.Translate(&before.Dialog);
    Common.GnuGetText().IgnoreClassProperty(QStringLiteral("QAbstractButton"), QStringLiteral("text"));
    Common.GnuGetText().IgnoreClass(QStringLiteral("QStackedWidget"));
    TSettingsDialog after;
    // Prompt is empty when its window is translated and is filled in afterwards. It still turns
    // Polish at the switch and comes back as the English set after translation.
    after.Prompt->clear();
    Common.Translate(&after.Dialog);
    after.Prompt->setText(QStringLiteral("Name of the workshop"));

    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(before.Close->text(), QStringLiteral("Close"));
    EXPECT_EQ(after.Close->text(), QStringLiteral("Close"));
    EXPECT_EQ(before.OnPage->text(), QStringLiteral("Petrol"));
    EXPECT_EQ(before.Prompt->text(), QStringLiteral("Nazwa warsztatu"));
    EXPECT_EQ(after.Dialog.windowTitle(), QStringLiteral("Ustawienia"));
    EXPECT_EQ(after.Prompt->text(), QStringLiteral("Nazwa warsztatu"));
    Common.SwitchLanguage(QStringLiteral("en"));
    EXPECT_EQ(after.Prompt->text(), QStringLiteral("Name of the workshop"));
    Common.UnTranslate(&before.Dialog);
    Common.UnTranslate(&after.Dialog);
}

// A page kept for translation on its own that sits in a window: made while translation is off,
// it waits for the next switch even when the window is translated meanwhile, and every switch
// then reaches it. Taken off the list, it goes with its window again.
TEST_F(CommonWidgetsTest, APageKeptOnItsOwnInsideAWindowFollowsEverySwitch) {
    // Polish is already active, so Translate on the window turns its texts Polish at once.
    Common.SwitchLanguage(QStringLiteral("pl"));
    TMenuWindow window;
    auto* page = new QWidget(&window.Window);
    auto* fuel = new QLabel(QStringLiteral("Petrol"), page);
    auto* close = new QToolButton(page);
    close->setDefaultAction(window.Open);
    // page is registered while translation is off, so its texts stay English. The window that
    // holds it, translated next, does not change it yet, as fuel's English text shows.
    Common.SetTranslationEnabled(false);
    Common.Translate(page);
    Common.SetTranslationEnabled(true);
    Common.Translate(&window.Window);
    EXPECT_EQ(window.Open->text(), QStringLiteral("&Otwórz"));
    EXPECT_EQ(fuel->text(), QStringLiteral("Petrol")) << "made while translation was off";

    // An English and Polish round trip is the first switch to reach the page. After it, fuel and
    // the tool button on the page are Polish, along with the rest of the window.
    Common.SwitchLanguage(QStringLiteral("en"));
    Common.SwitchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(fuel->text(), QStringLiteral("Benzyna"));
    EXPECT_EQ(close->text(), QStringLiteral("Otwórz"));
    EXPECT_EQ(window.File->title(), QStringLiteral("&Plik"));

    // Once the page is off its own entry, the English switch still reaches fuel and close through
    // the enclosing window.
    Common.UnTranslate(page);
    Common.SwitchLanguage(QStringLiteral("en"));
    EXPECT_EQ(fuel->text(), QStringLiteral("Petrol"));
    EXPECT_EQ(close->text(), QStringLiteral("Open"));
    Common.UnTranslate(&window.Window);
}

// Acts on the input box once it is shown; a box the act left open is cancelled, so a failed
// check cannot hang the test.
void WhenShown(const std::function<void(QDialog*)>& Act) {
    // A zero-delay timer fires only once the box's modal loop is running, so activeModalWidget
    // finds the box. The reject is queued before Act runs, so it runs after Act returns. Because
    // dialog is its context, Qt drops it if the box is destroyed first.
    QTimer::singleShot(0, [Act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        Act(dialog);
    });
}

// refuseBad sets Valid to false only for the exact text "bad". The first box starts with that
// value, so OK must be disabled when the box is shown.
TEST_F(CommonWidgetsTest, TextInputBoxEnablesOkOnlyForAcceptedText) {
    Common.SwitchLanguage(QStringLiteral("pl"));
    QWidget owner;
    QString value = QStringLiteral("bad");
    auto refuseBad = [](const QString& Text, bool& Valid) { Valid = Text != QStringLiteral("bad"); };
    bool okAtStart = true;
    QString cancelCaption;
    WhenShown([&](QDialog* Dialog) {
        okAtStart = Dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled();
        auto* cancel = Dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"));
        cancelCaption = cancel->text();
        cancel->click();
    });
    // Cancel makes TextInputBox return false and leaves value unchanged, as the next checks show.
    EXPECT_FALSE(Common.TextInputBox(&owner, QStringLiteral("Settings"),
                                     QStringLiteral("Name of the workshop"), value, 20, refuseBad, false));
    EXPECT_FALSE(okAtStart);
    // The box's own Cancel button is in Polish, so the box follows the active language.
    EXPECT_EQ(cancelCaption, QStringLiteral("Anuluj"));
    EXPECT_EQ(value, QStringLiteral("bad"));

    bool password = false;
    WhenShown([&](QDialog* Dialog) {
        auto* edit = Dialog->findChild<QLineEdit*>(QStringLiteral("edt"));
        auto* ok = Dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
        password = edit->echoMode() == QLineEdit::Password;
        edit->setText(QStringLiteral("Workshop 7 and more"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    // MaxLength 10 cuts the 19-character "Workshop 7 and more" to "Workshop 7", the first 10
    // characters. The final true gives a password echo mode.
    EXPECT_TRUE(
        Common.TextInputBox(&owner, QStringLiteral("T"), QStringLiteral("P"), value, 10, refuseBad, true));
    EXPECT_TRUE(password);
    EXPECT_EQ(value, QStringLiteral("Workshop 7")) << "at most MaxLength characters";
    // Closed boxes leave no component behind to re-translate.
    Common.SwitchLanguage(QStringLiteral("en"));
}

TEST_F(CommonWidgetsTest, NumInputBoxAcceptsDigitsInRange) {
    int value = 10000;
    std::vector<bool> okStates;
    WhenShown([&](QDialog* Dialog) {
        auto* edit = Dialog->findChild<QLineEdit*>(QStringLiteral("edt"));
        auto* ok = Dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
        okStates.push_back(ok->isEnabled());
        edit->clear();
        okStates.push_back(ok->isEnabled());
        for (const QChar c : QStringLiteral("4a2")) {
            edit->insert(QString(c));  // typed one by one: the letter is refused
        }
        okStates.push_back(ok->isEnabled());
        EXPECT_EQ(edit->text(), QStringLiteral("42"));
        ok->click();
    });
    EXPECT_TRUE(
        Common.NumInputBox(nullptr, QStringLiteral("T"), QStringLiteral("P"), 1, 9999, value, 5, nullptr));
    EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(value, 42);
}

}  // namespace
