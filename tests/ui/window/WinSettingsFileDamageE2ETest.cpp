// labels: e2e
// The whole program, offscreen and OFF-LINE: "Load settings" with the program's own file after it
// was harmed. A file cut exactly at a line end is named as damaged, with the sections it lost, and
// No keeps every value the program held; so does No to a question that comes after the values were
// read (an invalid value, an unknown entry). A value of megabytes is quoted short in every message
// and keeps the window waiting no longer than an ordinary file does.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Every value of both states, as raw bytes, and the kind of controller the interface is for: what
// "as before" means.
QStringList AllValues(TStartup& Startup) {
    QStringList values{
        QStringLiteral("application type %1").arg(int(Startup.Manager()->GetSoftwareApplicationType()))};
    for (TVariableList* state :
         {static_cast<TVariableList*>(Startup.GlobalUIState()), Startup.GlobalUIState()->DevState()}) {
        for (TVariable* v : state->Variables()) {
            const TRawData& raw = v->RawData();
            values
                << v->Name() + '=' +
                       QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size())).toHex();
        }
    }
    return values;
}

QStringList Differences(const QStringList& Before, const QStringList& After) {
    QStringList changed;
    for (qsizetype i = 0; i < Before.size() && i < After.size(); ++i) {
        if (Before[i] != After[i]) {
            changed << Before[i] + " -> " + After[i];
        }
    }
    return changed;
}

struct THarm {
    const char* Name;
    // The saved file's lines made into the file loaded.
    std::function<QStringList(QStringList)> Harm;
    // What the question whether to load a damaged file anyway must name; nullptr: the file is
    // whole, and the question answered No comes after its values were read.
    const char* Damage;
    // What the question answered No holds (Yes to every other one).
    const char* RefusedAt;
};

// The lines before the first one that begins with Prefix: a cut exactly at a line end.
QStringList CutBefore(const QStringList& Lines, const QString& Prefix) {
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (Lines[i].startsWith(Prefix)) {
            return Lines.mid(0, i);
        }
    }
    return Lines;
}

// Each line that begins with Prefix replaced by Line.
QStringList Replaced(QStringList Lines, const QString& Prefix, const QString& Line) {
    for (QString& l : Lines) {
        if (l.startsWith(Prefix)) {
            l = Line;
        }
    }
    return Lines;
}

TEST(SettingsFileDamageE2E, NoToAnyQuestionOfALoadKeepsEveryValue) {
    TOrvexApplication& app = TestApplication("WinSettingsFileDamageE2ETest");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path;
    // The user: picks the file in each file dialog, says Yes to saving OFF-LINE and No where the
    // case says, closes information boxes.
    QObject answers;
    ChooseFileInDialogs(&answers, path);
    QStringList texts;
    QString refuse;
    AnswerPlatformDialogs(&answers, texts, [&refuse](const QString& Text) {
        return !refuse.isEmpty() && Text.contains(refuse) ? QStringLiteral("No") : QString();
    });

    const THarm harms[] = {
        {"cut before the EOC emulation", [](QStringList L) { return CutBefore(L, "[snEmulEoc]"); },
         "[snEmulEoc]", "Damaged"},
        {"cut inside the EOC emulation", [](QStringList L) { return CutBefore(L, "EmulEocType="); },
         "[snEmulEoc] EmulEocType", "Damaged"},
        {"an invalid value",
         [](QStringList L) { return Replaced(L, "ConfigSwitchingDelay=", "ConfigSwitchingDelay=soon"); },
         nullptr, "Invalid value found"},
        {"another controller's file with an invalid value",
         [](QStringList L) {
             L = Replaced(L, "AppType=", "AppType=3");
             L = Replaced(L, "TesterApplicationType=", "TesterApplicationType=2");
             return Replaced(L, "ConfigSwitchingDelay=", "ConfigSwitchingDelay=soon");
         },
         nullptr, "Invalid value found"},
        // An older program's file: it may lack what this one writes, so only the entry is named.
        {"an unknown entry",
         [](QStringList L) {
             L = Replaced(L, "SoftVersion=", "SoftVersion=0.9.0.0 2025-01-01");
             L.insert(L.indexOf("[TarvoConfig]") + 1, "Ghost_Calced=1");
             return L;
         },
         nullptr, "Unrecognized"},
    };
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    struct TResult {
        QStringList Changed, Told;
        QString Failure;
    };
    std::vector<TResult> results;
    QStringList hugeTold;
    qint64 hugeMs = -1;
    qint64 plainMs = -1;
    QString failure;
    QStringList exceptions;
    TOrvexApplication::OnShowException = [&exceptions](const QString& Text) { exceptions << Text; };
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        Config->Preferences()->StoreAskIfSaveSettings(false);
        TGlobalUIState* ui = startup->GlobalUIState();
        TVariable* rpm = ui->GetVariableByName("ConfigSwitchingRpm");
        TVariable* eoc = ui->GetVariableByName("EmulEocType");
        if (!rpm || !eoc) {
            failure = QStringLiteral("no such settings");
            return;
        }
        // The file holds 4321 and EOC type 2.
        rpm->SetIntValue(4321);
        eoc->SetIntValue(2);
        path = dir.filePath("car.sdc");
        OrvexControllerVcl->Action("ActSaveSettings")->Execute();
        TCryptableIniFile saved(path, true);
        const QStringList lines = saved.GetStrings();
        if (lines.filter("EmulEocType=2").isEmpty()) {
            failure = QStringLiteral("not saved: ") + texts.join("\n---\n");
            return;
        }
        const auto load = [&](const QStringList& Lines, const QString& Name) {
            path = dir.filePath(Name);
            TCryptableIniFile harmed(path, false);
            harmed.SetStrings(Lines);
            harmed.UpdateFile(true);
            texts.clear();
            QElapsedTimer took;
            took.start();
            OrvexControllerVcl->Action("ActLoadSettings")->Execute();
            return took.elapsed();
        };
        for (const THarm& harm : harms) {
            TResult& result = results.emplace_back();
            refuse = QString::fromLatin1(harm.RefusedAt);
            // The program holds 1234 and EOC type 3.
            rpm->SetIntValue(1234);
            eoc->SetIntValue(3);
            const QStringList before = AllValues(*startup);
            load(harm.Harm(lines), QStringLiteral("harmed%1.sdc").arg(results.size()));
            result.Changed = Differences(before, AllValues(*startup));
            result.Told = texts;
        }

        // A value of 3 MB: every question answered Yes, then the same file with an ordinary value.
        refuse.clear();
        const QString huge = "ConfigSwitchingRpm=" + QString(3 << 20, QLatin1Char('7'));
        hugeMs = load(Replaced(lines, "ConfigSwitchingRpm=", huge), "huge.sdc");
        hugeTold = texts;
        plainMs = load(lines, "plain.sdc");
    };
    RunProgramOffLine(app, startup, form, checksDone, scenario);

    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(exceptions.isEmpty()) << exceptions.join('\n').toStdString();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(results.size(), std::size(harms));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const THarm& harm = harms[i];
        const TResult& r = results[i];
        SCOPED_TRACE(harm.Name);
        const std::string told = r.Told.join("\n---\n").toStdString();
        EXPECT_TRUE(r.Changed.isEmpty()) << r.Changed.mid(0, 20).join('\n').toStdString();
        if (harm.Damage) {
            ASSERT_FALSE(r.Told.isEmpty());
            EXPECT_TRUE(r.Told[0].startsWith("Damaged settings file")) << told;
            EXPECT_TRUE(r.Told[0].contains(QLatin1String(harm.Damage))) << told;
            EXPECT_EQ(r.Told.size(), 1) << told;
        } else {
            // Asked after the values were read: the file itself is whole.
            EXPECT_TRUE(r.Told.filter("Damaged").isEmpty()) << told;
            EXPECT_EQ(r.Told.filter(QLatin1String(harm.RefusedAt)).size(), 1) << told;
        }
    }

    // Each message quotes the value's beginning only.
    const std::string told = hugeTold.join("\n---\n").left(4000).toStdString();
    EXPECT_FALSE(hugeTold.filter("7777777777").isEmpty()) << told;
    for (const QString& text : hugeTold) {
        EXPECT_LT(text.size(), 2000) << told;
    }
    // No freeze: the 3 MB file keeps the window no longer than an ordinary one, give or take the
    // reading of its megabytes.
    EXPECT_LT(hugeMs, plainMs + 5000) << hugeMs << " ms, an ordinary file " << plainMs << " ms";
}

}  // namespace
