// The workshop text kept on this PC: any bytes as its file, loaded by the program's own action
// into the main module's UI state (read, 8-bit text, checks, the text variable), every question
// answered "Yes". Never a crash; a load leaves a text that fits the variable; and the file the
// program saves from what it took is one it loads again without a word (nothing it writes is
// called corrupted).

// fuzz-runs: 2000

#include "App.Preferences.h"
#include "FuzzPlatform.h"
#include "FuzzProgram.h"
#include "Lib.OrvexController.h"
#include "Lib.Variables.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The program's folders inside a temporary home, so that nothing outside it is touched.
QCoreApplication* MakeApplication(const QString& Home) {
    qputenv("HOME", Home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char name[] = "WorkshopFileFuzz";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
}

struct TTarget {
    TTarget() {
        Config.Init(QStringLiteral("WorkshopFileFuzz"));
        Config.SetPreventSaveIniFile(true);
        Path = Controller.WorkshopInfoFile();
    }
    QTemporaryDir Home;
    std::unique_ptr<QCoreApplication> App{MakeApplication(Home.path())};
    TYesPlatform Platform;
    TFuzzProgram Program;
    TConfig Config;
    TOrvexController Controller{&Program.Manager, &Program.Logic, nullptr, nullptr, &Config, nullptr};
    QString Path;

    TStringVariable* Variable() { return Program.Tarvo->UIState()->FWorkshopInfo; }
    QString Text() {
        TVariable::TSectionLock lock;
        return Variable()->StringValue();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = new TTarget;  // kept to the end: the modules are the manager's children
    if (target->Path.isEmpty()) {
        __builtin_trap();  // the target would try nothing
    }
    {
        TVariable::TSectionLock lock;
        target->Variable()->SetStringValue(QString());
    }
    {
        QFile file(target->Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    target->Platform.Refusals = 0;
    target->Controller.ActWorkshopInfoLoadFromFileExecute();
    const QString taken = target->Text();
    if (taken.toUtf8().size() > target->Variable()->DataLength()) {
        __builtin_trap();
    }
    if (target->Platform.Refusals != 0 || taken.isEmpty()) {
        return 0;  // refused, or nothing to save
    }
    target->Controller.ActWorkshopInfoSaveToFileExecute();
    {
        TVariable::TSectionLock lock;
        target->Variable()->SetStringValue(QString());
    }
    target->Controller.ActWorkshopInfoLoadFromFileExecute();
    if (target->Platform.Refusals != 0 || target->Text().isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
