// labels: e2e
// The whole program offscreen, as a technician sees it on a desktop without an icon theme: the
// edition's style and grey window colour on the pages and the dialog colour on the predefined
// settings dialog, one title per window, and the cleaning dialog's check-all buttons with
// pictures.

#include "App.Styles.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.DlgGasInjClean.h"
#include "Win.DlgPredefinedSettings.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The edition's grey of pages, dialogs and panels: RGB 215, 215, 215.
const QColor KEditionGrey(215, 215, 215);

QColor Background(const QWidget* Widget) {
    return Widget->palette().color(Widget->backgroundRole());
}

// The page shown now: the visible page panel of the main window.
QWidget* VisiblePage(QWidget* Form) {
    for (QWidget* page : Form->findChildren<QWidget*>(QStringLiteral("PnlPage"))) {
        if (page->isVisible()) {
            return page;
        }
    }
    return nullptr;
}

TEST(EditionLookE2E, EditionColoursOneTitleAndShippedPictures) {
    TOrvexApplication& app = TestApplication("WinEditionLookE2ETest");
    // A desktop without an icon theme.
    QTemporaryDir noThemes;
    ASSERT_TRUE(noThemes.isValid());
    QIcon::setThemeSearchPaths({noThemes.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QStringList failures;
    bool scenarioDone = false;
    const auto check = [&](bool Ok, const QString& What) {
        if (!Ok) {
            failures << What;
        }
    };
    const auto colourText = [](const QColor& C) { return C.name(); };

    // The predefined settings dialog is looked at and closed; Yes or OK to any question.
    bool predefinedSeen = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TDlgPredefinedSettings*>(modal)) {
            predefinedSeen = true;
            check(dialog->PnlDialog->autoFillBackground() && Background(dialog->PnlDialog) == KEditionGrey,
                  QStringLiteral("predefined settings dialog: ") + colourText(Background(dialog->PnlDialog)));
            check(dialog->windowTitle() == QLatin1String("Select settings"),
                  QStringLiteral("predefined settings title: ") + dialog->windowTitle());
            dialog->reject();
            return;
        }
        auto* box = qobject_cast<QDialog*>(modal);
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box ? box->findChild<QPushButton*>(QLatin1String(name)) : nullptr) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexControllerVcl* controller = OrvexControllerVcl;

        // The edition's style and colours, applied when the main window registered.
        check(Styles && Styles->ColorStyle() == csOrvex, QStringLiteral("colour style"));
        check(Background(form) == KEditionGrey, QStringLiteral("main window: ") + colourText(Background(form)));
        QWidget* status = VisiblePage(form);
        check(status && Background(status) == KEditionGrey,
              QStringLiteral("status page: ") + (status ? colourText(Background(status)) : QString()));
        controller->Action("ActConfigBasic")->trigger();
        QWidget* basic = VisiblePage(form);
        check(basic && basic != status && Background(basic) == KEditionGrey,
              QStringLiteral("basic configuration page: ") + (basic ? colourText(Background(basic)) : QString()));

        // One title: the program's own, and no display name for the desktop to append to every
        // window's title.
        check(form->windowTitle().startsWith(QLatin1String("QUARN-ORVEX - ")) &&
                  form->windowTitle().count(QLatin1String("QUARN-ORVEX")) == 1,
              QStringLiteral("main window title: ") + form->windowTitle());
        check(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName(),
              QStringLiteral("display name set: ") + QGuiApplication::applicationDisplayName());
        check(form->windowTitle().startsWith(ProgramTitle()),
              QStringLiteral("program title: ") + ProgramTitle() + QStringLiteral(" | ") + form->windowTitle());

        // The predefined settings dialog takes the dialog colour (checked while it is up).
        // (Enabled only with a direct-injection controller; the dialog itself opens all the same.)
        controller->Action("ActPredefinedSettingsLoad")->Execute();
        check(predefinedSeen, QStringLiteral("the predefined settings dialog did not show"));

        // The cleaning dialog's check-all buttons show pictures without an icon theme.
        {
            TDlgGasInjClean cleaning(OrvexController, controller->ActionManagerMain(), form);
            for (QToolButton* button : {cleaning.BtBSetAllCleaningCylinders, cleaning.BtBResetAllCleaningCylinders}) {
                check(!button->icon().pixmap(16, 16).isNull(), button->objectName() + QStringLiteral(" is blank"));
            }
        }
        scenarioDone = true;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    EXPECT_TRUE(scenarioDone);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
