// labels: e2e
// The whole program, offscreen and OFF-LINE: the car details and the workshop text go through
// "Save settings" and "Load settings" and come back as they were, whatever lines they hold (LF,
// CR, CR LF, lines that look like a section or a key, a typed "\n", blanks and quotes at the
// ends), also a workshop text read from the workshop file with LF line ends. Nothing else the
// program holds changes on the way, and no load takes the file for a damaged one.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.DataState.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct TTextCase {
    const char* Name;
    QString CarInfo;
    QString WorkshopInfo;
    // The workshop text comes from the workshop file holding these bytes, through its action.
    QByteArray WorkshopFile;
};

// Every persistable value but the identity (OFF-LINE the file carries the view mode's), as text.
QMap<QString, QString> SavedValues(TStartup& Startup) {
    QMap<QString, QString> values;
    for (TVariable* v : Startup.GlobalUIState()->Variables()) {
        if (v->Persistable() && SectionNameFromText(v->Section()) != snDevInfo) {
            values.insert(v->Section() + ':' + v->Name(), v->GetValueAsString());
        }
    }
    return values;
}

TEST(SettingsFileTextE2E, TextValuesComeBackFromTheSettingsFileAsTheyWere) {
    TOrvexApplication& app = TestApplication("WinSettingsFileTextE2ETest");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path;
    // The user: picks the file in each file dialog, says Yes to saving OFF-LINE and to loading the
    // workshop text, closes information boxes.
    QObject answers;
    ChooseFileInDialogs(&answers, path);
    QStringList texts;
    AnswerPlatformDialogs(&answers, texts);

    const TTextCase cases[] = {
        {"LF", "VW Golf\nTank=60 l", "Tel 555\nFax=556", {}},
        {"CR", "VW Golf\rTank=60 l", "Tel 555\rFax=556", {}},
        {"CR LF", "VW Golf\r\nTank=60 l", "Tel 555\r\nFax=556", {}},
        {"a section line", "VW Golf\r\n[TarvoConfig]\r\nTank=60 l", "[DevInfo]\nAppType=9", {}},
        {"key lines", "ConfigSwitchingRpm=4321", "WorkshopInfo=x\r\nCarInfo=y", {}},
        {"a typed backslash", "C:\\new folder\\x0A\\\\n", "a\\\r\nb\\", {}},
        {"blanks and quotes at the ends", " VW Golf ", "\"Auto Gaz\"", {}},
        {"workshop file with LF line ends", "VW Golf", "Tel 555\nFax=556\n", "Tel 555\nFax=556\n"},
    };
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    struct TResult {
        QString CarInfo, WorkshopInfo, Failure;
        QStringList Changed, Told;
    };
    std::vector<TResult> results;
    int saved = 0;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        Config->Preferences()->StoreAskIfSaveSettings(false);
        auto* car = dynamic_cast<TStringVariable*>(startup->GlobalUIState()->GetVariableByName("CarInfo"));
        auto* workshop =
            dynamic_cast<TStringVariable*>(startup->GlobalUIState()->GetVariableByName("WorkshopInfo"));
        TVariable* rpm = startup->GlobalUIState()->GetVariableByName("ConfigSwitchingRpm");
        if (!car || !workshop || !rpm) {
            return;
        }
        // Saved and loaded once first: the checks after a load settle what they repair.
        const auto roundTrip = [&] {
            path = dir.filePath(QStringLiteral("car%1.sdc").arg(++saved));
            OrvexControllerVcl->Action("ActSaveSettings")->Execute();
            if (!QFile::exists(path)) {
                return QStringLiteral("not saved");
            }
            car->SetStringValue("-");
            workshop->SetStringValue("-");
            rpm->SetIntValue(rpm->IntValue() + 100);
            OrvexControllerVcl->Action("ActLoadSettings")->Execute();
            return QString();
        };
        roundTrip();
        for (const TTextCase& c : cases) {
            TResult& result = results.emplace_back();
            car->SetStringValue(c.CarInfo);
            if (c.WorkshopFile.isEmpty()) {
                workshop->SetStringValue(c.WorkshopInfo);
            } else {
                QFile file(Config->WorkshopInfoFilePath());
                if (!file.open(QIODevice::WriteOnly) || file.write(c.WorkshopFile) != c.WorkshopFile.size()) {
                    result.Failure = QStringLiteral("workshop file not written");
                    continue;
                }
                file.close();
                OrvexControllerVcl->Action("ActWorkshopInfoLoadFromFile")->Execute();
            }
            const QMap<QString, QString> before = SavedValues(*startup);
            texts.clear();
            result.Failure = roundTrip();
            result.CarInfo = car->StringValue();
            result.WorkshopInfo = workshop->StringValue();
            result.Told = texts.filter("Damaged");
            const QMap<QString, QString> after = SavedValues(*startup);
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (after.value(it.key()) != it.value()) {
                    result.Changed << it.key() + ": " + it.value() + " -> " + after.value(it.key());
                }
            }
        }
    };
    RunProgramOffLine(app, startup, form, checksDone, scenario);

    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const TTextCase& c = cases[i];
        const TResult& r = results[i];
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(r.Failure.isEmpty()) << r.Failure.toStdString();
        EXPECT_EQ(r.CarInfo, c.CarInfo);
        EXPECT_EQ(r.WorkshopInfo, c.WorkshopInfo);
        EXPECT_TRUE(r.Changed.isEmpty()) << r.Changed.join('\n').toStdString();
        EXPECT_TRUE(r.Told.isEmpty()) << r.Told.join("\n---\n").toStdString();
    }
}

}  // namespace
