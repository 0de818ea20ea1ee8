// labels: core
// The workshop information kept on this PC, over the program's main module: what a saved file must
// hold to be taken (not empty, at most the variable's 70 bytes), the file written exactly as the
// text, line breaks and all, and the four actions with their questions and refusals.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerWorkshopTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

const QString KCorrupted = QStringLiteral("Workshop informations saved on this PC are corrupted");
const QString KNotSaved = QStringLiteral("No workshop informations have been saved on this PC");

struct Workshop : ::testing::Test {
    Workshop() {
        Config.Init(QStringLiteral("LibOrvexControllerWorkshopTest"));
        Config.SetPreventSaveIniFile(true);
        Ctl = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                 nullptr);
        Path = Ctl->WorkshopInfoFile();
        QFile::remove(Path);
    }
    ~Workshop() override {
        QFile::remove(Path);
        Ctl.reset();
    }
    TStringVariable* Variable() { return Rig.TarvoModule->UIState()->FWorkshopInfo; }
    QString Text() {
        TVariable::TSectionLock lock;
        return Variable()->StringValue();
    }
    void SetText(const QString& Value) {
        TVariable::TSectionLock lock;
        Variable()->SetStringValue(Value);
    }
    void WriteFile(const QByteArray& Bytes) {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    QByteArray FileBytes() {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<TFakePlatform::TMessageBoxCall> TakeBoxes() {
        return std::exchange(Rig.Platform.MessageBoxes, {});
    }

    bool appReady = (App(), true);
    TConnectionRig Rig{60, false, true};
    TConfig Config;
    std::unique_ptr<TOrvexController> Ctl;
    QString Path;
};

TEST_F(Workshop, TheFileLivesBesideTheIniFileUnderItsBaseName) {
    const QFileInfo ini(Config.IniFilePath());
    EXPECT_EQ(Path, ini.absolutePath() + QLatin1Char('/') + ini.completeBaseName() +
                        QStringLiteral("_Workshop.wsif"));
}

// What a saved file must hold to be taken back.
TEST_F(Workshop, ASavedTextIsTakenOnlyWhenItFitsTheVariable) {
    const QByteArray bom("\xEF\xBB\xBF");
    const QString letter = QString::fromUtf8("\xC4\x85");  // 'ą': two bytes in UTF-8
    struct TCase {
        const char* Name;
        bool Exists;
        QByteArray Bytes;
        bool Result;
        QString Text;     // taken
        QString Message;  // the one box shown; empty: none
        TMsgDlgType Type;
    };
    const TCase cases[] = {
        {"no file", false, {}, false, {}, KNotSaved, mtWarning},
        {"empty", true, {}, false, {}, QStringLiteral("(Err. 1) ") + KCorrupted, mtError},
        {"70 characters", true, QByteArray(70, 'a'), true, QString(70, QLatin1Char('a')), {}, mtError},
        {"71 characters",
         true,
         QByteArray(71, 'a'),
         false,
         {},
         QStringLiteral("(Err. 2) ") + KCorrupted,
         mtError},
        {"35 two-byte letters",
         true,
         bom + letter.repeated(35).toUtf8(),
         true,
         letter.repeated(35),
         {},
         mtError},
        // 36 letters are 72 bytes: the controller's 70 would cut the last one in half.
        {"36 two-byte letters",
         true,
         bom + letter.repeated(36).toUtf8(),
         false,
         {},
         QStringLiteral("(Err. 2) ") + KCorrupted,
         mtError},
        {"two lines",
         true,
         QByteArray("Firm\r\nStreet 1"),
         true,
         QStringLiteral("Firm\r\nStreet 1"),
         {},
         mtError},
        // Byte-order marks are no text, however many there are.
        {"marks only",
         true,
         QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE"),
         false,
         {},
         QStringLiteral("(Err. 1) ") + KCorrupted,
         mtError},
        {"two marks before the text", true, bom + bom + "Firm", true, QStringLiteral("Firm"), {}, mtError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path);
        if (c.Exists) {
            WriteFile(c.Bytes);
        }
        QString text = QStringLiteral("untouched");
        EXPECT_EQ(Ctl->GetSavedWorkshopInfoText(text), c.Result);
        EXPECT_EQ(text, c.Result ? c.Text : QStringLiteral("untouched"));
        const auto boxes = TakeBoxes();
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Msg, c.Message);
            EXPECT_EQ(boxes[0].DlgType, c.Type);
        }
    }
}

TEST_F(Workshop, AMultiLineTextSurvivesSaveAndLoad) {
    const QString text = QStringLiteral("Gas Service\r\nMain St. 5\r\ntel. 123");
    SetText(text);
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->ActWorkshopInfoSaveToFileExecute();
    // Exactly the text: CR LF between lines, none after the last.
    EXPECT_EQ(FileBytes(), QByteArray("Gas Service\r\nMain St. 5\r\ntel. 123"));
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, QStringLiteral("Do you want to save workshop informations on this PC?"));
    EXPECT_EQ(boxes[0].DlgType, mtConfirmation);

    SetText(QStringLiteral("other"));
    Ctl->ActWorkshopInfoLoadFromFileExecute();
    EXPECT_EQ(Text(), text);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, QStringLiteral("Do you want to load workshop informations saved on this PC?"));

    Ctl->ActWorkshopInfoShowFileExecute();
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, text);
    EXPECT_EQ(boxes[0].DlgType, mtInformation);
}

// What the program saves it loads back as it was, even a text that fills the variable's 70 bytes with
// line breaks other than CR LF, or ends with an empty line.
TEST_F(Workshop, TheSavedFileHoldsTheTextAsItIs) {
    Rig.Platform.MessageBoxResult = mrYes;
    const QString texts[] = {QString("a\n").repeated(34) + "ab", QString("a\r").repeated(35),
                             QStringLiteral("Firm\r\n\r\n")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        SetText(text);
        Ctl->ActWorkshopInfoSaveToFileExecute();
        SetText(QStringLiteral("other"));
        Ctl->ActWorkshopInfoLoadFromFileExecute();
        EXPECT_EQ(Text(), text);
        for (const auto& box : TakeBoxes()) {
            EXPECT_EQ(box.DlgType, mtConfirmation) << box.Msg.toStdString();
        }
    }
}

TEST_F(Workshop, NoChangesWithoutAYesOrWithAnEmptyText) {
    // An empty text is never saved: the file is not even made.
    SetText(QString());
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->ActWorkshopInfoSaveToFileExecute();
    EXPECT_FALSE(QFileInfo::exists(Path));
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg,
              QStringLiteral("Actual workshop informations are empty and cannot be saved on this PC"));

    // No keeps the saved file and the variable as they are.
    WriteFile("Saved");
    SetText(QStringLiteral("Typed"));
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->ActWorkshopInfoSaveToFileExecute();
    Ctl->ActWorkshopInfoLoadFromFileExecute();
    Ctl->ActWorkshopInfoDeleteFileExecute();
    EXPECT_EQ(FileBytes(), QByteArray("Saved"));
    EXPECT_EQ(Text(), QStringLiteral("Typed"));
    TakeBoxes();

    // A refused file changes nothing either, and is not asked about.
    WriteFile("");
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->ActWorkshopInfoLoadFromFileExecute();
    EXPECT_EQ(Text(), QStringLiteral("Typed"));
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, QStringLiteral("(Err. 1) ") + KCorrupted);
}

TEST_F(Workshop, DeleteRemovesTheFileAfterAYes) {
    WriteFile("Saved");
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->ActWorkshopInfoDeleteFileExecute();
    EXPECT_FALSE(QFileInfo::exists(Path));
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, QStringLiteral("Do you want to delete workshop informations saved on this PC?"));

    Ctl->ActWorkshopInfoDeleteFileExecute();
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Msg, KNotSaved);
    EXPECT_EQ(boxes[0].DlgType, mtWarning);
}

}  // namespace
