// labels: e2e
// The whole program offscreen, as a technician sees it on a desktop without an icon theme: the
// edition's style and grey window colour on the pages and the dialog colour on the predefined
// settings dialog, one title per window, and the cleaning dialog's check-all buttons with
// pictures. Then in a pseudo-language made from the catalogue templates (every text wrapped in
// marks), every visible text of every page (each tab and sub-view), panel, every tab of the
// ribbon, every group of the readings panel, the menus and the ribbon's dialogs must be marked,
// those the controls paint themselves (grid cells, tabs, switches) and the items of choice lists
// included: a text left unmarked never went through the catalogue, or is missing from its
// template.

#include "App.Startup.h"
#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "ShownTextWalk.h"
#include "TestApplication.h"
#include "Win.DlgGasInjClean.h"
#include "Win.DlgPredefinedSettings.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The pseudo-language's marks around every catalogue text.
const QString KOpen = QStringLiteral("\u27E6");
const QString KClose = QStringLiteral("\u27E7");

// The catalogue Domain of the pseudo-language from its template: every text wrapped in the marks,
// compiled into Dir/ru/LC_MESSAGES. Empty when it worked, else why.
QString MakePseudoCatalogue(const QString& Dir, const QString& Domain) {
    const QString templatePath =
        QStringLiteral(ORVEX_LOCALE_TEMPLATE_DIR "/") + Domain + QStringLiteral(".pot");
    const auto entries = ReadCatalogue(templatePath);
    if (entries.empty()) {
        return QStringLiteral("no template ") + templatePath;
    }
    const auto escape = [](QString Text) {
        return Text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""))
            .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
            .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
            .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    };
    QString po = QStringLiteral(
        "msgid \"\"\nmsgstr \"\"\n\"Language: ru\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Compatible-Software-Version: " ORVEX_PROGRAM_VERSION "\\n\"\n\n");
    for (const auto& [id, translation] : entries) {
        po += QStringLiteral("msgid \"%1\"\nmsgstr \"%2%1%3\"\n\n").arg(escape(id), KOpen, KClose);
    }
    const QString folder = Dir + QStringLiteral("/ru/LC_MESSAGES/");
    QDir().mkpath(folder);
    QFile out(folder + Domain + QStringLiteral(".po"));
    if (!out.open(QIODevice::WriteOnly)) {
        return QStringLiteral("cannot write ") + out.fileName();
    }
    out.write(po.toUtf8());
    out.close();
    QProcess msgfmt;
    msgfmt.start(QStringLiteral("msgfmt"),
                 {QStringLiteral("-o"), folder + Domain + QStringLiteral(".mo"), out.fileName()});
    if (!msgfmt.waitForFinished(30000) || msgfmt.exitCode() != 0) {
        return QStringLiteral("msgfmt: ") + QString::fromUtf8(msgfmt.readAllStandardError());
    }
    return QString();
}

// The pseudo-language's rule: a text reads as it should when it is marked, or stays as it is in
// every language. A painted text wrapped over lines, or drawn a letter a line, comes in pieces:
// those between its marks are marked too; a piece cut short ("…") ends what it began.
class TMarkedJudge : public TTextJudge {
public:
    bool Accepts(const QString& Text) const override {
        return Text.contains(KOpen) || NeedsNoTranslation(Text);
    }
    QStringList WantingPieces(const QStringList& Pieces) const override {
        QStringList found;
        bool inside = false;
        for (const QString& piece : Pieces) {
            const QString text = PlainShownText(piece);
            if (!inside && !text.isEmpty() && !Accepts(text)) {
                found << piece;
            }
            for (const QChar c : piece) {
                if (c == KOpen.front()) {
                    inside = true;
                } else if (c == KClose.front()) {
                    inside = false;
                }
            }
            if (piece.endsWith(QChar(0x2026))) {
                inside = false;
            }
        }
        return found;
    }
};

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
    // In the pseudo-language every dialog and message box is read, then closed without acting.
    const TMarkedJudge judge;
    TTextFindings unmarked;
    QString dialogAction;  // the action whose dialogs are read, empty while none is
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!dialogAction.isEmpty() && modal) {
            ReadAndDismiss(modal, judge, unmarked, dialogAction);
            return;
        }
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
        check(Background(form) == KEditionGrey,
              QStringLiteral("main window: ") + colourText(Background(form)));
        QWidget* status = VisiblePage(form);
        check(status && Background(status) == KEditionGrey,
              QStringLiteral("status page: ") + (status ? colourText(Background(status)) : QString()));
        controller->Action("ActConfigBasic")->trigger();
        QWidget* basic = VisiblePage(form);
        check(basic && basic != status && Background(basic) == KEditionGrey,
              QStringLiteral("basic configuration page: ") +
                  (basic ? colourText(Background(basic)) : QString()));

        // One title: the program's own, and no display name for the desktop to append to every
        // window's title.
        check(form->windowTitle().startsWith(QLatin1String("QUARN-ORVEX - ")) &&
                  form->windowTitle().count(QLatin1String("QUARN-ORVEX")) == 1,
              QStringLiteral("main window title: ") + form->windowTitle());
        check(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName(),
              QStringLiteral("display name set: ") + QGuiApplication::applicationDisplayName());
        check(
            form->windowTitle().startsWith(ProgramTitle()),
            QStringLiteral("program title: ") + ProgramTitle() + QStringLiteral(" | ") + form->windowTitle());

        // The predefined settings dialog takes the dialog colour (checked while it is up).
        // (Enabled only with a direct-injection controller; the dialog itself opens all the same.)
        controller->Action("ActPredefinedSettingsLoad")->Execute();
        check(predefinedSeen, QStringLiteral("the predefined settings dialog did not show"));

        // The cleaning dialog's check-all buttons show pictures without an icon theme.
        {
            TDlgGasInjClean cleaning(OrvexController, controller->ActionManagerMain(), form);
            for (QToolButton* button :
                 {cleaning.BtBSetAllCleaningCylinders, cleaning.BtBResetAllCleaningCylinders}) {
                check(!button->icon().pixmap(16, 16).isNull(),
                      button->objectName() + QStringLiteral(" is blank"));
            }
        }

        // The pseudo-language as Russian: the program's own language change, with its catalogues
        // from the templates.
        QTemporaryDir pseudo;
        for (const char* domain : {"Darudedo", "Duvivuzuda"}) {
            const QString why = MakePseudoCatalogue(pseudo.path(), QLatin1String(domain));
            if (!why.isEmpty()) {
                failures << why;
                return;
            }
        }
        Common->GnuGetText().SetLocaleDir(pseudo.path());
        controller->Action("ActLanguageRussian")->Execute();
        ShowEveryPart(form, startup,
                      [&](const QString& Where) { unmarked.Add(WantingTexts(form, judge), Where); });
        unmarked.Add(WantingMenuItems(judge), QStringLiteral("menus"));
        // The texts the technicians found in English, among them.
        const auto shows = [&](const char* Name, const char* Text) {
            QString shown;
            if (auto* widget = form->findChild<QWidget*>(QLatin1String(Name))) {
                const QStringList texts = ShownTexts(widget);
                shown = texts.isEmpty() ? QString() : texts.first();
            } else if (auto* action = form->window()->findChild<QAction*>(QLatin1String(Name))) {
                shown = action->text();
            }
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* action =
                        shown.isEmpty() ? widget->findChild<QAction*>(QLatin1String(Name)) : nullptr) {
                    shown = action->text();
                }
            }
            check(shown == KOpen + QLatin1String(Text) + KClose,
                  QLatin1String(Name) + QStringLiteral(": ") + shown);
        };
        shows("GrBConfBasicParameters", "Installation");
        shows("LblConfFuelType", "Fuel type");
        shows("GrBDeviceInfo", "Device information");
        shows("LblStatusDeviceOffLine", "NOT CONNECTED");
        shows("MnIErrorSettings", "Action settings");
        // The dialogs of the ribbon, read while they are up (and their warnings where they need a
        // controller).
        OpenEveryDialog(dialogAction, [&](QWidget* Window) {
            unmarked.Add(WantingTexts(Window, judge), Window->objectName());
        });
        failures << unmarked.Lines();
        // Back to English for the close.
        controller->Action("ActLanguageEnglish")->Execute();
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
