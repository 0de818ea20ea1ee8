// labels: e2e
// The whole program offscreen, as a technician sees it on a desktop without an icon theme: the
// edition's style and grey window colour on the pages and the dialog colour on the predefined
// settings dialog, one title per window, and the cleaning dialog's check-all buttons with
// pictures. Then in a pseudo-language made from the catalogue templates (every text wrapped in
// marks), every visible text of every page, panel, every tab of the ribbon, every group of the
// readings panel and the menus must be marked, those the controls paint themselves (grid cells,
// tabs, switches) included: a text left unmarked never went through the catalogue, or is missing
// from its template.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Startup.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexMenus.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.DlgGasInjClean.h"
#include "Win.DlgPredefinedSettings.h"
#include "Win.FormMain.h"
#include "Win.ReadingsGrid.h"
#include "Win.ReadingsPanelCatalogue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The pseudo-language's marks around every catalogue text.
const QString KOpen = QStringLiteral("\u27E6");
const QString KClose = QStringLiteral("\u27E7");

// The catalogue Domain of the pseudo-language from its template: every text wrapped in the marks
// (as the template escapes it), compiled into Dir/ru/LC_MESSAGES. Empty when it worked, else why.
QString MakePseudoCatalogue(const QString& Dir, const QString& Domain) {
    QFile in(QStringLiteral(ORVEX_LOCALE_TEMPLATE_DIR "/") + Domain + QStringLiteral(".pot"));
    if (!in.open(QIODevice::ReadOnly)) {
        return QStringLiteral("no template ") + in.fileName();
    }
    QString po = QStringLiteral(
        "msgid \"\"\nmsgstr \"\"\n\"Language: ru\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Compatible-Software-Version: " ORVEX_PROGRAM_VERSION "\\n\"\n\n");
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    QString id;  // the escaped text of the entry being read
    bool inId = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("msgid \""))) {
            id = line.mid(7, line.size() - 8);
            inId = true;
        } else if (inId && line.startsWith(QLatin1Char('"'))) {
            id += line.mid(1, line.size() - 2);
        } else if (line.startsWith(QLatin1String("msgstr "))) {
            inId = false;
            if (!id.isEmpty()) {
                po += QStringLiteral("msgid \"%1\"\nmsgstr \"%2%1%3\"\n\n").arg(id, KOpen, KClose);
            }
        }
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

// Texts that stay as they are in every language: values (numbers with their units and signs,
// codes), symbols, and the untranslated names the program shows (the edition's contact data).
bool Untranslated(const QString& Text) {
    static const QRegularExpression units(
        QStringLiteral("\\b(V|kHz|bar|us|ms|r/min|C\\.deg|deg|km|mA|h|s|kW|HP|ccm|mm|U\\d|t\\d)\\b|Δ[tU]|λ"));
    static const QRegularExpression code(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$|^[0-9A-F]+h$"));
    static const QStringList names = {
        // The edition's contact data.
        QStringLiteral("Orvex Gas Systems"),
        QStringLiteral("support@orvex.example"),
        QStringLiteral("www.orvex.example"),
        // The model page's step buttons: arrows drawn as letters.
        QStringLiteral("^"),
        QStringLiteral("v"),
        // The banks dialog's erase buttons.
        QStringLiteral("X"),
        // The OBD protocols' captions, never translated.
        QStringLiteral("ISO9141"),
        QStringLiteral("KWP2000slow"),
        QStringLiteral("KWP2000fast"),
        QStringLiteral("CAN_11_500k"),
        QStringLiteral("CAN_29_500k"),
        QStringLiteral("CAN_11_250k"),
        QStringLiteral("CAN_29_250k"),
    };
    // Debug mode's own items (two full stops) are the developers', never translated; a language is
    // offered in its own name; a port by its device name.
    static const QRegularExpression own(QStringLiteral("^\\.\\.|\\([A-Z]{2}\\)$|^(tty|rfcomm)\\w+"));
    if (own.match(Text).hasMatch()) {
        return true;
    }
    QString rest = Text;
    rest.remove(units);
    // No word left: a value, a unit or a symbol.
    return !rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}|^[A-Za-z]$"))) ||
           code.match(Text).hasMatch() || names.contains(Text) ||
           Text.startsWith(ProgramTitle() + QStringLiteral(", "));
}

// What a technician reads of Widget itself: its caption, title, text, tab texts or items.
QStringList ShownTexts(QWidget* Widget) {
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(Widget)) {
        texts << label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(Widget)) {
        texts << button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(Widget)) {
        texts << group->title();
    } else if (auto* tabs = qobject_cast<QTabBar*>(Widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i)) {
                texts << tabs->tabText(i);
            }
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(Widget)) {
        if (!combo->isEditable()) {
            texts << combo->currentText();
        }
    } else {
        const QVariant caption = Widget->property("Caption");
        if (caption.typeId() == QMetaType::QString) {
            texts << caption.toString();
        }
    }
    return texts;
}

// A paint device that keeps the texts painted on it and draws nothing: what a widget shows of
// the texts it paints itself (grid cells, tabs, tool-bar captions), read as it paints them.
class TTextRecordingEngine : public QPaintEngine {
public:
    TTextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& Item) override { Texts << Item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList Texts;
};

class TTextRecorder : public QPaintDevice {
public:
    explicit TTextRecorder(QSize Size) : FSize(Size) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    QStringList Texts() const { return FEngine.Texts; }

protected:
    int metric(PaintDeviceMetric Metric) const override {
        switch (Metric) {
            case PdmWidth:
                return FSize.width();
            case PdmHeight:
                return FSize.height();
            case PdmWidthMM:
                return FSize.width() * 254 / 960;
            case PdmHeightMM:
                return FSize.height() * 254 / 960;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize FSize;
    mutable TTextRecordingEngine FEngine;
};

bool Marked(const QString& Raw) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;"));
    QString text = Raw;
    text.remove(tags);
    text = text.trimmed();
    return text.isEmpty() || text.contains(KOpen) || Untranslated(text);
}

// The texts Widget paints itself (its children aside) that are not marked. A text wrapped over
// lines, or drawn a letter a line, comes in pieces: those between its marks are marked too; a
// piece cut short ("…") ends what it began.
QStringList UnmarkedPainted(QWidget* Widget) {
    TTextRecorder recorder(Widget->size());
    Widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
    QStringList found;
    bool inside = false;
    for (const QString& piece : recorder.Texts()) {
        if (!inside && !Marked(piece)) {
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

// The visible items of a menu and of its sub-menus that are not marked.
QStringList UnmarkedItems(QMenu* Menu) {
    QStringList found;
    for (QAction* action : Menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        if (!Marked(action->text())) {
            found << QStringLiteral("menu %1: \"%2\"").arg(Menu->objectName(), action->text());
        }
        if (action->menu() && action->menu() != Menu) {
            found << UnmarkedItems(action->menu());
        }
    }
    return found;
}

// Every visible text under Root that is not marked, as "Class Name: text".
QStringList UnmarkedTexts(QWidget* Root) {
    QStringList found;
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;"));
    if (Root->isWindow() && !Marked(Root->windowTitle())) {
        found << QStringLiteral("title %1: \"%2\"").arg(Root->objectName(), Root->windowTitle());
    }
    for (QWidget* widget : Root->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        // A notebook page's caption is its name, never shown.
        if (QLatin1String(widget->metaObject()->className()) == QLatin1String("TRWPage")) {
            continue;
        }
        const QStringList shown = ShownTexts(widget);
        for (const QString& raw : shown) {
            QString text = raw;
            text.remove(tags);
            text = text.trimmed();
            if (!text.isEmpty() && !text.contains(KOpen) && !Untranslated(text)) {
                found << QStringLiteral("%1 %2: \"%3\"")
                             .arg(QString::fromLatin1(widget->metaObject()->className()),
                                  widget->objectName(), raw);
            }
        }
        // What it paints besides (grid cells, tabs, captions drawn in place), once.
        for (const QString& piece : UnmarkedPainted(widget)) {
            if (!shown.contains(piece)) {
                found << QStringLiteral("%1 %2 paints \"%3\"")
                             .arg(QString::fromLatin1(widget->metaObject()->className()),
                                  widget->objectName(), piece);
            }
        }
    }
    return found;
}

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
    bool pseudoOn = false;
    QStringList dialogTexts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (pseudoOn && modal) {
            Binder->ForceBindingEvents(QString());
            dialogTexts << UnmarkedTexts(modal);
            for (const char* name : {"No", "Cancel", "OK", "Close"}) {
                if (auto* button = modal->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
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
        QStringList unmarked;
        const auto look = [&](const QString& Where) {
            // What the main tick shows of the variables, as after its next run.
            Binder->ForceBindingEvents(QString());
            QApplication::processEvents();
            for (const QString& text : UnmarkedTexts(form)) {
                const QString line = text + QStringLiteral("  (") + Where + QLatin1Char(')');
                if (!unmarked.contains(text)) {
                    unmarked << text;
                    failures << line;
                }
            }
        };
        look(QStringLiteral("start"));
        auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
        QStringList views;
        for (const auto& info : switcher->ViewInfos()) {
            views << info->ViewName;
        }
        for (const QString& view : views) {
            switcher->ChangeView(view, nullptr, true);
            look(view);
        }
        // Every tab of the ribbon, with its tool bars and buttons.
        TAdvToolBarPager* pager = form->MainPager();
        for (int i = 0; i < pager->PageCount(); ++i) {
            if (pager->Pages(i)->TabVisible() && pager->SetActivePageIndex(i)) {
                look(QStringLiteral("ribbon tab ") + pager->Pages(i)->objectName());
            }
        }
        // Every group of the readings panel, whichever the controller would show.
        TCtlReadingsPanelGrid* readings = startup->ReadingsPanel();
        for (const char* name : ReadingsPanelGroupNames) {
            readings->ShowReadingsPanel(QLatin1String(name), true);
        }
        readings->GridData()->FUpdateGridRequired = true;
        readings->GridData()->CheckAndUpdateGrid();
        look(QStringLiteral("every readings group"));
        // The menus the ribbon's buttons and the pages open.
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu) {
                continue;
            }
            for (const QString& text : UnmarkedItems(menu)) {
                if (!unmarked.contains(text)) {
                    unmarked << text;
                    failures << text;
                }
            }
        }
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
        pseudoOn = true;
        for (const char* action :
             {"ActPredefinedSettingsLoad", "ActDlgErrorsActions", "ActDlgConfigBanks", "ActDlgCleanGasInj",
              "ActDlgBreaker", "ActDlgCarInfo", "ActDlgSubstractValDI", "ActDlgEmulManualMode"}) {
            controller->Action(action)->Execute();
            QApplication::processEvents();
            for (const QString& text : dialogTexts) {
                if (!unmarked.contains(text)) {
                    unmarked << text;
                    failures << text + QStringLiteral("  (") + QLatin1String(action) + QLatin1Char(')');
                }
            }
            dialogTexts.clear();
        }
        pseudoOn = false;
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
