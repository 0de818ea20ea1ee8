// labels: ui
// The debug conversion of settings and language files between their plain and scrambled variants,
// through the controller's own file dialogs (answered here as a user would): the target name from
// the first extension pair whose ending is the file name's, the save dialog shown when asked or when
// the target exists (with the overwrite question), one pass of the scrambler, and the action that
// converts every file chosen in the open dialog, each with its own save dialog. Also the actions that
// only beep: the factory reset without a connected controller, and creating a predefined set.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexControllerVcl.h"
#include "RActions.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclFilesTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Answers the modal dialogs as they come, one answer each, in order; what a dialog showed is kept.
// The answer runs after the current event, so a nested question (the overwrite question) is
// answered the same way. A dialog answered is not answered again until it has been hidden.
class TDialogAnswers : public QObject {
public:
    using TAnswer = std::function<void(QWidget* Dialog)>;
    explicit TDialogAnswers(std::vector<TAnswer> Answers) : FAnswers(std::move(Answers)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(5);
    }
    QStringList Shown;  // "open", "save:" + the name proposed, or the class name
    std::size_t Unanswered() const { return FAnswers.size() - FNext; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Hide) {
            FAnswered.removeAll(Watched);
        }
        return false;
    }

private:
    void Tick() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || FAnswered.contains(dialog)) {
            return;
        }
        FAnswered << dialog;
        dialog->installEventFilter(this);
        auto* file = qobject_cast<QFileDialog*>(dialog);
        if (file && file->acceptMode() == QFileDialog::AcceptOpen) {
            Shown << QStringLiteral("open");
        } else if (file) {
            Shown << QStringLiteral("save:") + QFileInfo(file->selectedFiles().value(0)).fileName();
        } else {
            Shown << QString::fromLatin1(dialog->metaObject()->className());
        }
        const TAnswer answer = FNext < FAnswers.size() ? FAnswers[FNext++] : TAnswer();
        // Dropped with this object; the dialog may be gone by then too.
        QTimer::singleShot(0, this, [dialog = QPointer<QWidget>(dialog), answer] {
            if (!dialog) {
                return;
            }
            if (answer) {
                answer(dialog);
            } else if (auto* d = qobject_cast<QDialog*>(dialog.data())) {
                d->reject();  // a dialog the test did not expect
            }
        });
    }

    std::vector<TAnswer> FAnswers;
    std::size_t FNext = 0;
    QList<QObject*> FAnswered;  // answered and not hidden since
    QTimer FTimer;
};

void Accept(QWidget* Dialog) {
    // A file dialog's accept checks the name typed, as the dialog's own button does.
    QMetaObject::invokeMethod(Dialog, "accept");
}
void Cancel(QWidget* Dialog) {
    static_cast<QDialog*>(Dialog)->reject();
}
void Yes(QWidget* Dialog) {
    static_cast<QMessageBox*>(Dialog)->button(QMessageBox::Yes)->click();
}

struct VclFiles : ::testing::Test {
    VclFiles() {
        Config.SetPreventSaveIniFile(true);
        BuildActionCatalogue(&Actions, {});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    nullptr);
        Ctl->AttachActionList(&Actions);
        Ctl->InstallPredefinedHandlers();
    }
    ~VclFiles() override { Ctl.reset(); }
    QString Path(const char* Name) const { return Dir.filePath(QLatin1String(Name)); }
    void Write(const char* Name, const QByteArray& Bytes) {
        QFile file(Path(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    QByteArray Read(const char* Name) {
        QFile file(Path(Name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, false};
    TConfig Config;
    QObject Actions;
    QTemporaryDir Dir;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
};

TEST(CryptFileTargetName, TheFirstPairWhoseExtensionEndsTheNameFirstNamesTheTarget) {
    struct TCase {
        const char* Source;
        const char* Target;
        const char* Ext;
    };
    const TCase cases[] = {
        {"/data/car.sdc", "/data/car.sdf", "sdf"},
        {"/data/car.sdf", "/data/car.sdc", "sdc"},
        {"car.spc", "car.spf", "spf"},
        {"car.spf", "car.spc", "spc"},
        {"/data/car.lang", "/data/car.lng", "lng"},
        {"car.lng", "car.lang", "lang"},
        {"car.saf", "car.sac", "sac"},
        {"car.sac", "car.saf", "saf"},
        // ".sdc" occurs first in the middle: the first pair does not apply, the second does.
        {"/data/a.sdc.sdf", "/data/a.sdc.sdc", "sdc"},
        {"/data/notes.txt", "/data/notes.txt", ""},
        {"car.SDC", "car.SDC", ""},  // case counts
        {"car.sdcx", "car.sdcx", ""},
        // Only the file name counts, not the folders above it.
        {"/x.sdc/notes.sdf", "/x.sdc/notes.sdc", "sdc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source);
        QString ext = QStringLiteral("stale");
        EXPECT_EQ(TOrvexControllerVcl::CryptFileTargetName(QLatin1String(c.Source), ext),
                  QLatin1String(c.Target));
        EXPECT_EQ(ext, QLatin1String(c.Ext));
    }
}

TEST_F(VclFiles, ConvertingTwiceGivesBackTheOriginalBytes) {
    const QByteArray plain("[Informations]\r\nA=1\r\n");
    Write("car.sdf", plain);
    TDialogAnswers answers({});
    // Silent and no target yet: no dialog.
    Ctl->EncryptDecryptFile(Path("car.sdf"), true);
    const QByteArray scrambled = Read("car.sdc");
    ASSERT_EQ(scrambled.size(), plain.size());
    // Byte i XOR the key 0x5E XOR (i + 1) for the first bytes: '[' 0x5B, 'I' 0x49, 'n' 0x6E.
    EXPECT_EQ(scrambled.left(3), QByteArray("\x04\x15\x33"));

    QFile::remove(Path("car.sdf"));
    Ctl->EncryptDecryptFile(Path("car.sdc"), true);
    EXPECT_EQ(Read("car.sdf"), plain);
    EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(' ').toStdString();
}

TEST_F(VclFiles, AnExistingTargetIsOverwrittenOnlyThroughTheSaveDialog) {
    const QByteArray plain("[Informations]\r\nA=1\r\n");
    Write("car.sdf", plain);
    Write("car.sdc", "old");
    {
        TDialogAnswers answers({Accept, Yes});
        Ctl->EncryptDecryptFile(Path("car.sdf"), true);
        EXPECT_EQ(answers.Shown, QStringList({"save:car.sdc", "QMessageBox"}));
        EXPECT_EQ(answers.Unanswered(), 0u);
    }
    QByteArray expected = plain;
    Common->CryptStream(expected);
    EXPECT_EQ(Read("car.sdc"), expected);

    // Not silent: a name of no pair is proposed unchanged; cancelled, nothing is written.
    Write("notes.txt", "notes");
    {
        TDialogAnswers answers({Cancel});
        Ctl->EncryptDecryptFile(Path("notes.txt"), false);
        EXPECT_EQ(answers.Shown, QStringList({"save:notes.txt"}));
    }
    EXPECT_EQ(Read("notes.txt"), QByteArray("notes"));
}

TEST_F(VclFiles, TheActionConvertsEveryChosenFileWithASaveDialogEach) {
    Write("a.lang", "msgid \"A\"\n");
    Write("b.lng", "scrambled");
    const auto choose = [this](QWidget* Dialog) {
        auto* open = static_cast<QFileDialog*>(Dialog);
        open->setDirectory(Dir.path());
        open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"a.lang\" \"b.lng\""));
        QMetaObject::invokeMethod(open, "accept");
    };
    TAction* action = Actions.findChild<TAction*>(QStringLiteral("ActDebugCryptFile"));
    ASSERT_TRUE(action);
    {
        TDialogAnswers answers({choose, Accept, Accept});
        action->trigger();
        EXPECT_EQ(answers.Shown, QStringList({"open", "save:a.lng", "save:b.lang"}));
    }
    QByteArray a("msgid \"A\"\n");
    Common->CryptStream(a);
    EXPECT_EQ(Read("a.lng"), a);
    QByteArray b("scrambled");
    Common->CryptStream(b);
    EXPECT_EQ(Read("b.lang"), b);

    // Cancelling the open dialog converts nothing.
    TDialogAnswers cancel({Cancel});
    action->trigger();
    EXPECT_EQ(cancel.Shown.size(), 1);
}

TEST_F(VclFiles, FactoryResetWithoutAControllerAndCreatingAPredefinedSetOnlyBeep) {
    ASSERT_FALSE(Rig.Manager->IsApplicationModeActive());
    for (const char* name :
         {"ActFactorySettings", "ActSynchAutoSetupFactorySettings", "ActCreatePredefinedSettings"}) {
        TAction* action = Actions.findChild<TAction*>(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        action->setEnabled(true);
        action->trigger();
    }
    using TBeep = std::pair<QString, bool>;
    EXPECT_EQ(Rig.Platform.WarningBeeps, (std::vector<TBeep>{{"ActFactorySettingsExecute", false},
                                                             {"ActFactorySettingsExecute", false},
                                                             {"ActCreatePredefinedSettingsExecute", false}}));
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
}

}  // namespace
