// labels: e2e
// Every module's settings at their standard values, saved and loaded back OFF-LINE through the
// program's own settings file: each persistable value reads back as the text it was saved as (a
// default between two steps of its raw bytes would come back as a neighbouring step).

#include "App.DataConfig.h"
#include "App.SettingsFile.h"
#include "App.Startup.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

namespace {

TEST(SettingsRoundTrip, EveryModulesStandardValuesReadBackAsSaved) {
    TestApplication("AppSettingsRoundTripTest");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QStringList shown;
    TOrvexApplication::OnShowException = [&shown](const QString& Text) { shown << Text; };
    // The load's closing information would wait for the user: closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            box->reject();
        }
    });
    boxes.start(20);
    {
        TStartup startup;
        startup.DataModuleCreate();
        startup.Manager()->OnOfflineModeChange(true);
        // The logic's start at the main window's first showing puts the standard values in.
        startup.Logic()->OnProgramStart();
        const TSectionNames sections = SettingsFullSaveSections();

        // The identity is the file's own OFF-LINE (the view mode's), so it is left out.
        QMap<QString, QString> saved;
        for (TVariable* v : startup.GlobalUIState()->Variables()) {
            const TSectionName section = SectionNameFromText(v->Section());
            if (v->Persistable() && sections.Contains(section) && section != snDevInfo) {
                saved.insert(v->Name(), v->GetValueAsString());
            }
        }
        ASSERT_TRUE(saved.contains("DIPetrolDoseCoeffPoints_3_Pressure"));
        ASSERT_TRUE(saved.contains("DIPetrolDoseCoeffPoints_4_Pressure"));

        const QString path = home.filePath("defaults.sdf");
        TSettingsFile* files = startup.SettingsFile();
        files->SaveSettings(path, sections, false, false);
        // The checks after a load repair what they find illegal (some standard values among it):
        // that is their own matter, not the file's.
        files->FOnCheckLoadedVariables = nullptr;
        bool written = false;
        ASSERT_TRUE(files->LoadSettings(path, sections, {dtoSettings}, written, QString(), false, true, false,
                                        false));

        // Read back as shown, and as the bytes the controller would get hold it.
        QStringList changed;
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            TVariable* shownNow = startup.GlobalUIState()->GetVariableByName(it.key());
            TVariable* device = startup.GlobalDevState()->GetVariableByName(it.key());
            const QString now = shownNow->GetValueAsString();
            const QString held = device ? device->GetValueAsString() : now;
            if (now != it.value() || held != it.value()) {
                changed << it.key() + ": " + it.value() + " -> " + now + " / " + held;
            }
        }
        EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
    }
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

}  // namespace
