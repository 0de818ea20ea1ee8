// labels: e2e
// The whole program started in Russian, as a technician who chose Russian meets it: the question
// about missing components and the failed connection at start, every page (each tab and
// sub-view), panel, ribbon tab, readings group and menu with their hints, the dialogs of the
// ribbon and the recorder's search, all of it again after a switch to English and back, and the
// question at close. Every text shown must be Russian, read with the program's own catalogues: a
// text the Russian catalogue translates but shown in English fails, and so does an English text
// it has no entry for (values, units, names and debug mode's items aside; a Latin word stays only
// where a Russian translation of the catalogue keeps it, as "OBD" does).

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Platform.Qt.h"
#include "Platform.SerialPorts.h"
#include "ShownTextWalk.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// Russian as the catalogues of both domains have it.
class TRussianJudge : public TTextJudge {
public:
    TRussianJudge() {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
        for (const char* domain : {"Darudedo", "Duvivuzuda"}) {
            const auto entries = ReadCatalogue(QStringLiteral(ORVEX_LOCALE_TEMPLATE_DIR "/ru/") +
                                               QLatin1String(domain) + QStringLiteral(".po"));
            FRead = FRead && !entries.empty();
            for (const auto& [id, russian] : entries) {
                if (russian.isEmpty()) {
                    continue;
                }
                for (const QString& line : Lines(id)) {
                    FTranslations.insert(line, russian.trimmed());
                    FKeys.insert(Squeezed(line), line);
                }
                for (const QString& line : Lines(russian)) {
                    FRussian.insert(line);
                }
                // The Latin words a Russian text of the catalogue keeps.
                if (cyrillic.match(russian).hasMatch()) {
                    for (auto words = latin.globalMatch(russian); words.hasNext();) {
                        FLatinKept.insert(words.next().captured());
                    }
                }
            }
        }
    }
    // Whether both catalogues were read.
    bool Read() const { return FRead; }
    // The catalogue's Russian of English, or English where it has none.
    QString Russian(const QString& English) const { return FTranslations.value(English, English); }

    bool Accepts(const QString& Text) const override {
        for (const QString& line : Lines(Text)) {
            if (!LineAccepted(line)) {
                return false;
            }
        }
        return true;
    }

    // A hint written in Russian reads as Russian as a whole: it may quote car makes, tables and
    // key names at length.
    bool ReadsHints() const override { return true; }
    bool AcceptsHint(const QString& Hint) const override {
        static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
        return cyrillic.match(Hint).hasMatch() || Accepts(Hint);
    }

    QString Why(const QString& Text) const override {
        for (const QString& line : Lines(Text)) {
            if (LineAccepted(line)) {
                continue;
            }
            if (FTranslations.contains(line)) {
                return QStringLiteral(" - shown in English, the catalogue has \"%1\"")
                    .arg(FTranslations.value(line));
            }
            const QString key = FKeys.value(Squeezed(line));
            if (!key.isEmpty()) {
                return QStringLiteral(" - the catalogue's text is \"%1\"").arg(key);
            }
            return QStringLiteral(" - no Russian entry for \"%1\"").arg(line);
        }
        return {};
    }

private:
    // A message's lines, each without the blanks around it; the empty ones left out. A text drawn
    // a letter a line is one word.
    static QStringList Lines(const QString& Text) {
        QStringList lines;
        bool letters = true;
        for (const QString& line : Text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
            if (!line.trimmed().isEmpty()) {
                lines << line.trimmed();
                letters = letters && lines.last().size() == 1;
            }
        }
        return letters && lines.size() > 1 ? QStringList{lines.join(QString())} : lines;
    }
    // The text with its runs of blanks made one, and no mnemonic marks.
    static QString Squeezed(const QString& Text) {
        QString squeezed = Text.simplified();
        return squeezed.remove(QLatin1Char('&'));
    }

    // The edition's brand names, the words of its product's name ("QUARN-ORVEX").
    static QStringList Brands() {
        return Common ? Common->DefaultProductName().split(QRegularExpression(QStringLiteral("[^A-Za-z]+")),
                                                           Qt::SkipEmptyParts)
                      : QStringList();
    }

    // The system's own messages (why a port did not open), as the system gives them.
    static const QSet<QString>& SystemMessages() {
        static const QSet<QString> messages = [] {
            QSet<QString> all;
            for (int code = 1; code < 134; ++code) {
                all.insert(QString::fromLocal8Bit(std::strerror(code)));
            }
            return all;
        }();
        return messages;
    }

    bool LineAccepted(const QString& Line) const {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        // A file's path (a missing component's folder, a port) stays as it is.
        static const QRegularExpression path(QStringLiteral("(^|\\s)[/\\\\]\\S*"));
        // So do a model code ("MX-112"), a count with its unit ("4cyl") and the keys of a
        // short-cut, in any text.
        static const QRegularExpression model(QStringLiteral("\\b[A-Z]+-\\d+\\b|\\b\\d+[a-z]+\\b"));
        static const QStringList keys = {QStringLiteral("Ctrl"), QStringLiteral("Shift"),
                                         QStringLiteral("Alt")};
        if (NeedsNoTranslation(Line) || Line.startsWith(QLatin1Char('/')) ||
            SystemMessages().contains(Line)) {
            return true;
        }
        // A text the catalogue translates reads as its translation, which may keep it as it is
        // ("PIDs:" reads "PID:").
        if (FTranslations.contains(Line)) {
            return Lines(FTranslations.value(Line)).contains(Line);
        }
        if (FRussian.contains(Line)) {
            return true;
        }
        // Otherwise no word may be English but the program's title, its brand names and those
        // the Russian translations keep ("OBD"): a Russian text with an English word left in it
        // is a piece composed without its translation; an English one has no Russian entry.
        QString rest = Line;
        rest.remove(ProgramTitle());
        rest.remove(model);
        rest.remove(path);
        for (auto words = latin.globalMatch(rest); words.hasNext();) {
            const QString word = words.next().captured();
            if (!FLatinKept.contains(word) && !keys.contains(word) && !Brands().contains(word) &&
                !NeedsNoTranslation(word)) {
                return false;
            }
        }
        return true;
    }

    bool FRead = true;
    QHash<QString, QString> FTranslations;  // each line of a translated text: the translation
    QHash<QString, QString> FKeys;          // the catalogue's texts by their squeezed form
    QSet<QString> FRussian;                 // each line of a translation
    QSet<QString> FLatinKept;               // the Latin words the Russian translations keep
};

TEST(RussianTextsE2E, EveryTextShownInRussianIsRussian) {
    TOrvexApplication& app = TestApplication("WinRussianTextsE2ETest");
    const TRussianJudge judge;
    ASSERT_TRUE(judge.Read());
    QStringList exceptions;
    TOrvexApplication::OnShowException = [&](const QString& Text) { exceptions << Text; };
    TTextFindings wanting;
    QStringList notes;
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool scenarioDone = false;

    // Every dialog and question is read as it comes up. At start and at close the program's
    // questions get the answers that let it go on (start anyway, no retry, close); in between the
    // dialogs are closed without acting.
    QString stage = QStringLiteral("start");
    QStringList questions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return;
        }
        if (auto* message = modal->findChild<QLabel*>(QStringLiteral("Message"))) {
            if (!questions.contains(message->text())) {
                questions << message->text();
            }
        }
        if (stage != QLatin1String("start") && stage != QLatin1String("close")) {
            ReadAndDismiss(modal, judge, wanting, stage);
            return;
        }
        Binder->ForceBindingEvents(QString());
        wanting.Add(WantingTexts(modal, judge), stage);
        for (const char* name : {"Yes", "Cancel", "OK"}) {
            if (auto* button = modal->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] {
            // The close question is asked and read.
            stage = QStringLiteral("close");
            KeepClosing(form, false);
        });
        // The connection at start has failed and gone OFF-LINE.
        if (!WaitFor([] { return OrvexManager->IsOffLineModeActive() && NoDialogOpen(); }, 30s)) {
            notes << QStringLiteral("the program did not go OFF-LINE after the failed connection");
            return;
        }
        if (Common->CurrentLanguage() != QLatin1String("ru")) {
            notes << QStringLiteral("the program did not start in Russian: ") + Common->CurrentLanguage();
            return;
        }
        stage = QStringLiteral("pages");
        ShowEveryPart(form, startup,
                      [&](const QString& Where) { wanting.Add(WantingTexts(form, judge), Where); });
        wanting.Add(WantingMenuItems(judge), QStringLiteral("menus"));
        OpenEveryDialog(
            stage, [&](QWidget* Window) { wanting.Add(WantingTexts(Window, judge), Window->objectName()); });
        // Once more after a switch to English and back.
        stage = QStringLiteral("pages");
        OrvexControllerVcl->Action("ActLanguageEnglish")->Execute();
        OrvexControllerVcl->Action("ActLanguageRussian")->Execute();
        ShowEveryPart(form, startup, [&](const QString& Where) {
            wanting.Add(WantingTexts(form, judge), QStringLiteral("after a switch: ") + Where);
        });
        wanting.Add(WantingMenuItems(judge), QStringLiteral("after a switch: menus"));
        scenarioDone = true;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        StartScenario(Form, scenario);
    };
    const auto onTrace = [&](const QString& What) {
        if (What != QLatin1String("ProgramStart")) {
            return;
        }
        // Before the INI file is read: the catalogues built beside the program, Russian chosen,
        // a connection at start to a port that is gone, and the question at close.
        Common->GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
        const QString product = Common->GetVerFileDescription().trimmed();
        Config->Init(product.isEmpty() ? QStringLiteral("ORVEX") : product);
        QFile ini(Config->IniFilePath());
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            notes << QStringLiteral("cannot write ") + ini.fileName();
            return;
        }
        ini.write(
            "[Settings]\r\nLanguage=ru\r\n[Preferences]\r\nGasEcuAutoConnect=1\r\nConfirmApplicationClose=1\r\n"
            "AskIfSaveSettings=0\r\nAskIfSaveRecorder=0\r\n");
        ini.close();
        if (auto* platform = dynamic_cast<TPlatformQt*>(PlatformUtil)) {
            platform->SetSerialPortSource([] {
                return std::vector<TSerialPortRecord>{{QStringLiteral("ttyUSB7"),
                                                       QStringLiteral("/nonexistent/ttyUSB7"),
                                                       QStringLiteral("FT232R USB UART"),
                                                       {},
                                                       FtdiVendorId}};
            });
        }
    };
    EXPECT_EQ(RunProgram(app, onShown, onTrace, startup), 0);
    answer.stop();
    EXPECT_TRUE(scenarioDone);
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(wanting.Lines().isEmpty()) << wanting.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join(QLatin1Char('\n')).toStdString();
    // The questions at start and at close were met, in whichever language.
    for (const char* english : {"The following components could not be found",
                                "Program is unable to connect with device. Switching to OFF-LINE mode.",
                                "Do you want to close application?"}) {
        const QString text = judge.Russian(QLatin1String(english));
        EXPECT_TRUE(std::any_of(questions.begin(), questions.end(),
                                [&](const QString& Question) { return Question.contains(text); }))
            << english << " was not asked: " << questions.join(QStringLiteral(" | ")).toStdString();
    }
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
