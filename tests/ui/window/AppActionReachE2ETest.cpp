// labels: e2e
// What the running program reaches: the whole program starts offscreen and every action of the
// main window's list either has its handler installed or stands in the list below of actions
// whose behaviour is still to be built, each with what it waits for. An action with neither fails,
// and so does a listed action that has gained its handler: the list only shrinks.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <map>

namespace {

// Actions whose behaviour is still to be built, with the capability each waits for.
const std::map<QString, const char*>& StillToBuild() {
    static const std::map<QString, const char*> list = {};
    return list;
}

// The actions the running program leaves without a handler: neither installed nor reached
// through a linked action, and not one of the captions that have none by design.
QStringList WithoutHandler(QObject* ActionList) {
    QStringList missing;
    for (const TActionDef& def : ActionCatalogue) {
        auto* action =
            ActionList->findChild<TAction*>(QString::fromUtf8(def.Name), Qt::FindDirectChildrenOnly);
        if (!action) {
            missing << QString::fromUtf8(def.Name);
            continue;
        }
        if (def.Link || def.Handler == ahkNone || action->OnExecute()) {
            continue;
        }
        missing << action->objectName();
    }
    return missing;
}

TEST(ActionReach, EveryActionHasItsHandlerOrWaitsInTheList) {
    TOrvexApplication& app = TestApplication("AppActionReachE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QStringList missing;
    QPointer<TFormMainOrvex> form;
    QElapsedTimer sinceShown;
    const auto onShown = [&](TFormMainOrvex* Form) {
        missing = WithoutHandler(OrvexControllerVcl->ActionManagerMain());
        form = Form;
        sinceShown.start();
    };
    // The build tree is no complete installation: what the start asks or warns about is answered
    // Yes or OK, so that the program goes on; the connection the start tries finds no controller
    // and its retry question is cancelled.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            // Closed once the start has had its first ticks and nothing asks any more; a close
            // the start refuses is tried again.
            if (form && form->isVisible() && sinceShown.elapsed() > 300) {
                Config->Preferences()->StoreConfirmApplicationClose(false);
                form->close();
            }
            // A window the connection attempt left open (its wait window) would keep the loop
            // going after the main window closed.
            if (form && !form->isVisible()) {
                QCoreApplication::quit();
            }
            return;
        }
        for (const char* name : {"Yes", "OK", "Cancel"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    EXPECT_EQ(RunProgram(app, onShown), 0);
    answer.stop();
    for (const QString& name : missing) {
        EXPECT_TRUE(StillToBuild().count(name)) << name.toStdString() << " has no handler and is not listed";
    }
    for (const auto& [name, waitsFor] : StillToBuild()) {
        EXPECT_TRUE(missing.contains(name))
            << name.toStdString() << " has its handler now: take it off the list (it waited for " << waitsFor
            << ")";
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
