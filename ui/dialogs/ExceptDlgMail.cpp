/*
 * Turns an uncaught exception into a modal report dialog with a plain warning, the message, and a
 * detailed technical log that can be copied, appended to a file or mailed. Main-thread exceptions
 * arrive through ExceptionHandler; worker-thread exceptions are captured by
 * HandOverThreadException on their own thread and queued to the main thread. Both paths build a
 * TExceptionReport and reach ShowException, and the static FDialogShowing flag keeps a second
 * report dialog from opening over the first. The dialog shows the warning at once, then
 * GenerateDetails fills the details on a zero timer after it appears. The details go into
 * DetailsMemo and FDetails at the same time; ComposeReportText joins them for the clipboard, the
 * log file and the mail. Restart and Exit both leave through EndProgram.
 */
#include "ExceptDlgMail.h"

#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.OrvexTimerThread.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "RegCompVerInfo.h"
#include "ResizeHelper.h"
#include "VersionInfo.h"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/stacktrace.hpp>

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Demangle(const char* Name) {
    int status = 0;
    // The demangled buffer is allocated with malloc by the runtime, so std::free releases it.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(Name, nullptr, nullptr, &status),
                                                std::free);
    // On a failed demangle the mangled name itself is shown rather than an empty class name.
    return status == 0 && text ? QString::fromLatin1(text.get()) : QString::fromLatin1(Name);
}

std::vector<const void*> CurrentStack(std::size_t Skip) {
    // Skip + 1 also drops this function's own frame; at most 64 frames are kept.
    const boost::stacktrace::stacktrace trace(Skip + 1, 64);
    std::vector<const void*> frames;
    for (const boost::stacktrace::frame& frame : trace) {
        frames.push_back(frame.address());
    }
    return frames;
}

QString Hex(quintptr Value, int Width) {
    // Upper-case hex padded on the left: Hex(0x1F, 4) gives "001F", while a value wider than Width
    // is not cut.
    return QString::number(Value, 16).toUpper().rightJustified(Width, QLatin1Char('0'));
}

QString DateTimeText(const QDateTime& When) {
    return When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 MainThreadId() {
    // On Linux the main thread's id equals the process id, which is what lets BuildDetailsReport
    // match it against /proc/self/task entries.
    return qint64(getpid());
}

QString ApplicationTitle() {
    return ProgramTitle();
}

// "key: value" lines of a /proc file, the first block only.
std::map<QString, QString> ProcFields(const QString& Path) {
    std::map<QString, QString> fields;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fields;
    }
    // For /proc/cpuinfo the first blank line ends the first processor's block, so only that
    // processor is read. emplace keeps the first value of a repeated key.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty() && !fields.empty()) {
            break;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A colon at position 0, or none at all, means the line has no key and is skipped.
        if (colon > 0) {
            fields.emplace(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
    }
    return fields;
}

QString OsPrettyName() {
    QFile file(QStringLiteral("/etc/os-release"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : file.readAll().split('\n')) {
            if (raw.startsWith("PRETTY_NAME=")) {
                QString value = QString::fromUtf8(raw.mid(12)).trimmed();
                // Only a value wrapped in a pair of double quotes is unquoted; single quotes stay.
                if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) &&
                    value.size() >= 2) {
                    value = value.mid(1, value.size() - 2);
                }
                return value;
            }
        }
    }
    // Used when the file is missing or has no PRETTY_NAME line.
    return QStringLiteral("Linux");
}

// The processor features in the report's order, by the names Linux gives them.
constexpr std::pair<const char*, const char*> CpuFeatures[] = {
    {"fdiv_bug", " [FDIV Bug]"}, {"mmxext", " MMXex"}, {"mmx", " MMX"},           {"sse", " SSE"},
    {"sse2", " SSE2"},           {"pni", " SSE3"},     {"ssse3", " SSSE3"},       {"sse4_1", " SSE41"},
    {"sse4_2", " SSE42"},        {"sse4a", " SSE4A"},  {"3dnowext", " 3DNow!ex"}, {"3dnow", " 3DNow!"},
    {"lm", " 64 bits"},          {"nx", " DEP"},
};

}  // namespace

QString TExceptionDialogMail::BugReportAddress;
// Every timestamp in the report comes from this clock, so replacing it fixes the times shown.
std::function<QDateTime()> TExceptionDialogMail::CurrentTime = [] { return QDateTime::currentDateTime(); };
// When set, EndProgram calls it instead of leaving the event loops.
std::function<void(int ExitCode)> TExceptionDialogMail::OnEndProgram;

// --- TExceptionReport

TExceptionReport TExceptionReport::Of(std::exception_ptr E) {
    TExceptionReport report;
    report.StackTime = TExceptionDialogMail::CurrentTime();
    report.ThreadId = MainThreadId();
    try {
        // Rethrowing is the only way to inspect the stored exception's type and members.
        std::rethrow_exception(E);
    } catch (const Exception& e) {
        report.ClassName = Demangle(typeid(e).name());
        report.Message = e.Message();
        // The program's own exception type carries the stack of its throw site, so no catch-site
        // walk is needed.
        report.Stack = e.ThrowStack();
    } catch (const std::exception& e) {
        report.ClassName = Demangle(typeid(e).name());
        report.Message = QString::fromUtf8(e.what());
        // For other exceptions the throw site is gone; the walk starts here and the flag marks
        // that in the report.
        report.Stack = CurrentStack(1);
        report.StackIsCatchSite = true;
    } catch (...) {
        // A throw of a non-exception value has no message; the dialog then shows the type name
        // followed by a period.
        report.IsException = false;
        const std::type_info* type = abi::__cxa_current_exception_type();
        report.ClassName = type ? Demangle(type->name()) : QStringLiteral("unknown");
        report.Stack = CurrentStack(1);
        report.StackIsCatchSite = true;
    }
    return report;
}

// --- handlers

void TExceptionDialogMail::Install(const QString& Recipient) {
    BugReportAddress = Recipient;
    TOrvexTimerThread::OnThreadException() = &HandOverThreadException;
}

void TExceptionDialogMail::ExceptionHandler(std::exception_ptr E) {
    // A second exception raised while the dialog is up, for example while its details are built,
    // is dropped and not reported.
    if (!E || FDialogShowing) {
        return;
    }
    FDialogShowing = true;
    // The guard clears the flag even if ShowException throws.
    const auto done = qScopeGuard([] { FDialogShowing = false; });
    ShowException(TExceptionReport::Of(E));
}

void TExceptionDialogMail::HandOverThreadException(std::exception_ptr E) {
    if (!E) {
        return;
    }
    TExceptionReport report = TExceptionReport::Of(E);
    report.FromThread = true;
    // This runs on the failing thread, so gettid gives that thread's id; Of had filled in the
    // process id.
    report.ThreadId = qint64(gettid());
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0) {
        report.ThreadName = QString::fromLocal8Bit(name);
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The report is copied into the lambda and shown on the main thread, since widgets may not
        // be touched here. With no application object the report is dropped.
        QMetaObject::invokeMethod(
            app, [report] { ExceptionThreadHandler(report); }, Qt::QueuedConnection);
    }
}

void TExceptionDialogMail::ExceptionThreadHandler(const TExceptionReport& Report) {
    // While another report dialog is open, a thread's exception gets only a logged warning and a
    // plain error box.
    if (FDialogShowing) {
        // The standard display: a plain error box with the message.
        const QString text =
            Report.IsException ? MessageText(Report.Message) : Report.ClassName + QLatin1Char('.');
        qCWarning(lcUi).noquote() << "Exception in thread" << Report.ThreadId << Report.ThreadName << text;
        QMessageBox::critical(nullptr, ApplicationTitle(), text);
        return;
    }
    FDialogShowing = true;
    const auto done = qScopeGuard([] { FDialogShowing = false; });
    ShowException(Report);
}

void TExceptionDialogMail::ShowException(const TExceptionReport& Report) {
    // The focus is taken before the dialog exists, because exec moves focus into the dialog; the
    // details later list this widget's parent chain.
    QWidget* active = QApplication::focusWidget();
    auto* dialog = new TExceptionDialogMail(Report, QApplication::activeWindow());
    FCurrentExceptionDialog = dialog;
    // The guard deletes the dialog and clears the static pointer even if exec throws.
    const auto release = qScopeGuard([dialog] {
        FCurrentExceptionDialog = nullptr;
        delete dialog;
    });
    dialog->FLastActiveControl = active;
    dialog->exec();
}

QString TExceptionDialogMail::MessageText(const QString& Message) {
    QString text = Message;
    // Every line break, whether CRLF, CR or LF, ends up as CRLF: "Disk full\nretry" becomes "Disk
    // full\r\nretry.".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), CRLF);
    // A period is added only when missing, so a message already ending in one keeps a single
    // period.
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

void TExceptionDialogMail::EndProgram(int ExitCode) {
    if (OnEndProgram) {
        OnEndProgram(ExitCode);
        return;
    }
    // Every event loop returns, the main one with the code; no window is closed, so no closing
    // questions are asked, and the start-up's tear-down runs after the loop.
    QCoreApplication::exit(ExitCode);
}

// --- the dialog

TExceptionDialogMail::TExceptionDialogMail(const TExceptionReport& Report, QWidget* Parent)
    : QDialog(Parent,
              Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      SendBtn(new QPushButton(QStringLiteral("&Send"), this)),
      SaveBtn(new QPushButton(QStringLiteral("&Save"), this)),
      TextMemo(new QPlainTextEdit(this)),
      OkBtn(new QPushButton(QStringLiteral("&OK"), this)),
      DetailsBtn(new QPushButton(QStringLiteral("&Details"), this)),
      BevelDetails(new QFrame(this)),
      DetailsMemo(new QPlainTextEdit(this)),
      PaintBoxGrip(new QSizeGrip(this)),
      BtnRestart(new QPushButton(QStringLiteral("Restart program"), this)),
      BtnClose(new QPushButton(QStringLiteral("Exit program"), this)),
      FReport(Report) {
    setObjectName(QStringLiteral("ExceptionDialogMail"));
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    SendBtn->setToolTip(QStringLiteral("Send bug report using default mail client"));
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setToolTip(QStringLiteral("Save bug report"));
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setToolTip(QStringLiteral("Use Ctrl+C to copy the report to the clipboard"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    DetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
    DetailsBtn->setToolTip(QStringLiteral("Show or hide additional information"));
    // OK and Details stay disabled until GenerateDetails finishes, so the dialog cannot close
    // while the details are still being built.
    DetailsBtn->setEnabled(false);
    OkBtn->setEnabled(false);
    BevelDetails->setObjectName(QStringLiteral("BevelDetails"));
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    PaintBoxGrip->setObjectName(QStringLiteral("PaintBoxGrip"));
    BtnRestart->setObjectName(QStringLiteral("BtnRestart"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    // These pixel positions assume the designed width of 984; resizeEvent shifts the right-hand
    // controls by the difference.
    resize(984, 686);
    setMinimumWidth(680);
    TextMemo->setGeometry(56, 8, 640, 96);
    TextMemo->setReadOnly(true);
    TextMemo->setFrameStyle(QFrame::NoFrame);
    TextMemo->setBackgroundRole(QPalette::Window);
    TextMemo->viewport()->setAutoFillBackground(false);
    TextMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OkBtn->setGeometry(706, 8, 130, 25);
    SendBtn->setGeometry(840, 8, 130, 25);
    SaveBtn->setGeometry(706, 43, 130, 25);
    DetailsBtn->setGeometry(840, 43, 130, 25);
    BtnRestart->setGeometry(706, 79, 130, 25);
    BtnClose->setGeometry(840, 79, 130, 25);
    BevelDetails->setGeometry(4, 110, 972, 2);
    BevelDetails->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    DetailsMemo->setGeometry(4, 112, 972, 574);
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(8);
    DetailsMemo->setFont(mono);

    // The dialog sees Ctrl+C before its memos do.
    TextMemo->installEventFilter(this);
    DetailsMemo->installEventFilter(this);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsBtn, &QPushButton::clicked, this, [this] { ApplyDetailsVisible(!FDetailsVisible); });
    connect(SaveBtn, &QPushButton::clicked, this, &TExceptionDialogMail::SaveBtnClick);
    connect(SendBtn, &QPushButton::clicked, this, &TExceptionDialogMail::SendBtnClick);
    connect(BtnRestart, &QPushButton::clicked, this, &TExceptionDialogMail::BtnRestartClick);
    connect(BtnClose, &QPushButton::clicked, this, &TExceptionDialogMail::BtnCloseClick);

    // FormCreate
    if (Common) {
        Common->Translate(this);
    }
    // The buttons keep their designed size: a longer translated caption takes a smaller font.
    for (QPushButton* button : {OkBtn, SendBtn, SaveBtn, DetailsBtn, BtnRestart, BtnClose}) {
        // Runs after Translate, because only the translated caption length decides the font size.
        TResizeHelper::FitCaptionFont(button, TResizeHelper::FontHeightOf(button));
    }
    // Recorded before the first ApplyDetailsVisible, which restores this height when the details
    // are shown.
    FFullHeight = height();
    ApplyDetailsVisible(true);
    // The title and all later Translate calls depend on Common->Translate having run earlier in
    // the constructor.
    setWindowTitle(Format(::Translate("%s - application error"), {ApplicationTitle()}));

    // The warning and the message.
    FText = ::Translate("There was an error during the execution of this program.") + CRLF +
            ::Translate("The application might become unstable and even useless.") + CRLF +
            ::Translate("It is recommended that you save your work and close this application.") + CRLF +
            CRLF + (Report.IsException ? MessageText(Report.Message) : Report.ClassName + QLatin1Char('.'));
    TextMemo->setPlainText(FText);

    // The exception part of the details.
    const QDateTime now = CurrentTime();
    AddSeparatorLine();
    const QString header = Format(
        ::Translate("Exception log with detailed tech info. Generated on %s.") + CRLF +
            ::Translate(
                "You may send it to the application vendor, helping to understand what had happened.") +
            CRLF + ::Translate(" Application title: %s") + CRLF + ::Translate(" Application file: %s"),
        {DateTimeText(now), ApplicationTitle(), QCoreApplication::applicationFilePath()});
    // The translated header may hold several lines; each goes through AddLine so FDetails keeps
    // them as separate lines.
    for (const QString& line : header.split(CRLF)) {
        AddLine(line);
    }
    AddSeparatorLine();
    AddLine(Format(QStringLiteral("Exception class: %s"), {Report.ClassName}));
    if (Report.IsException) {
        AddLine(Format(QStringLiteral("Exception message: %s"), {MessageText(Report.Message)}));
    }
    if (Report.FromThread) {
        AddLine(Format(QStringLiteral("Thread: %d \"%s\""), {Report.ThreadId, Report.ThreadName}));
    } else {
        // An empty stack prints address 0.
        const quintptr address = Report.Stack.empty() ? 0 : quintptr(Report.Stack.front());
        AddLine(QStringLiteral("Exception address: ") + Hex(address, 16));
    }
    AddSeparatorLine();
}

TExceptionDialogMail::~TExceptionDialogMail() {
    if (Common) {
        Common->UnTranslate(this);
    }
}

void TExceptionDialogMail::AddLine(const QString& Line) {
    // FDetails keeps the lines apart from the memo's text; every report output is built from
    // FDetails.
    FDetails << Line;
    DetailsMemo->appendPlainText(Line);
}

void TExceptionDialogMail::AddSeparatorLine() {
    AddLine(QString(SeparatorLength(), SeparatorChar()));
}

// Each frame is resolved twice: dladdr gives the module file, and the stacktrace frame gives the
// function and source position where debug information exists.
void TExceptionDialogMail::AddStack(const std::vector<const void*>& Stack, const QDateTime& When) {
    AddLine(Format(QStringLiteral("Stack list, generated %s"), {DateTimeText(When)}));
    for (const void* address : Stack) {
        const boost::stacktrace::frame frame(address);
        Dl_info info{};
        QString module;
        if (dladdr(address, &info) != 0 && info.dli_fname) {
            module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        }
        QString line = QStringLiteral("[") + Hex(quintptr(address), 16) + QStringLiteral("] ") + module;
        const std::string name = frame.name();
        if (!name.empty()) {
            line += QStringLiteral("  ") + QString::fromStdString(name);
        }
        const std::string file = frame.source_file();
        if (!file.empty()) {
            line += QStringLiteral(" (") + QFileInfo(QString::fromStdString(file)).fileName() +
                    QLatin1Char(':') + QString::number(frame.source_line()) + QLatin1Char(')');
        }
        AddLine(line);
    }
}

void TExceptionDialogMail::BuildDetailsReport() {
    // Runs on the main thread from the timer, so its stack is walked from here; frames inside the
    // dialog code appear in that list too.
    const qint64 mainThread = MainThreadId();
    AddLine(Format(QStringLiteral("Main thread ID = %d"), {mainThread}));
    AddLine(Format(QStringLiteral("Exception thread ID = %d"), {FReport.ThreadId}));
    AddSeparatorLine();
    if (!FReport.Stack.empty()) {
        AddLine(FReport.StackIsCatchSite ? QStringLiteral("Exception stack (where it was caught)")
                                         : QStringLiteral("Exception stack"));
        AddStack(FReport.Stack, FReport.StackTime);
        AddSeparatorLine();
    }
    AddLine(QStringLiteral("Call stack for main thread"));
    AddStack(CurrentStack(0), CurrentTime());
    AddSeparatorLine();
    // The other threads, by id and name.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    bool anyThread = false;
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const qint64 id = entry.toLongLong();
        // The main thread and the thread of the exception are already listed above; every other
        // thread is named from its comm file but its stack is not walked.
        if (id == mainThread || id == FReport.ThreadId) {
            continue;
        }
        QFile comm(tasks.filePath(entry + QStringLiteral("/comm")));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        AddLine(Format(QStringLiteral("Call stack for thread %d %s"),
                       {id, QStringLiteral("(stack not walked)")}) +
                QStringLiteral(" \"") + name + QLatin1Char('"'));
        anyThread = true;
    }
    if (anyThread) {
        AddSeparatorLine();
    }
    // System, processor, memory, display.
    utsname system{};
    uname(&system);
    AddLine(Format(QStringLiteral("System   : %s %s, Version: %s, Build: %s"),
                   {OsPrettyName(), QString::fromLocal8Bit(system.machine),
                    QString::fromLocal8Bit(system.release), QString::fromLocal8Bit(system.version)}));
    std::map<QString, QString> cpu = ProcFields(QStringLiteral("/proc/cpuinfo"));
    QString processor = Format(QStringLiteral("Processor: %s, %s, %d MHz"),
                               {cpu[QStringLiteral("vendor_id")], cpu[QStringLiteral("model name")],
                                int(std::lround(cpu[QStringLiteral("cpu MHz")].toDouble()))});
    const QStringList flags = cpu[QStringLiteral("flags")].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const auto& [flag, text] : CpuFeatures) {
        if (flags.contains(QLatin1String(flag))) {
            processor += QLatin1String(text);
        }
    }
    AddLine(processor);
    std::map<QString, QString> memory = ProcFields(QStringLiteral("/proc/meminfo"));
    const auto mib = [&memory](const char* Key) {
        // The meminfo values are in kB, so "16384000 kB" gives 16000 by integer division.
        return memory[QLatin1String(Key)].split(QLatin1Char(' ')).value(0).toLongLong() / 1024;
    };
    AddLine(Format(QStringLiteral("Memory: %d; free %d"), {mib("MemTotal"), mib("MemFree")}));
    const QScreen* screen = QGuiApplication::primaryScreen();
    AddLine(Format(QStringLiteral("Display  : %dx%d pixels, %d bpp"),
                   {screen ? screen->geometry().width() : 0, screen ? screen->geometry().height() : 0,
                    screen ? screen->depth() : 0}));
    AddSeparatorLine();
    // The modules: every file mapped into the process, by load address.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        std::map<QString, quintptr> modules;
        for (const QByteArray& raw : maps.readAll().split('\n')) {
            const QList<QByteArray> parts = raw.simplified().split(' ');
            // Only mappings backed by a file path are kept; anonymous and bracketed regions are
            // skipped.
            if (parts.size() < 6 || !parts[5].startsWith('/')) {
                continue;
            }
            const quintptr start = parts[0].split('-').value(0).toULongLong(nullptr, 16);
            // Rejoining the fields from the sixth on keeps a path that contains spaces, though
            // runs of spaces shrink to one.
            const QString path = QString::fromLocal8Bit(parts.mid(5).join(' '));
            auto [it, added] = modules.emplace(path, start);
            // A file mapped in several regions is listed once, at its lowest start address.
            if (!added && start < it->second) {
                it->second = start;
            }
        }
        std::vector<std::pair<quintptr, QString>> sorted;
        for (const auto& [path, start] : modules) {
            sorted.emplace_back(start, path);
        }
        // Pairs sort by start address first, so the module list is in address order.
        std::sort(sorted.begin(), sorted.end());
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        const QString prefix(11, QLatin1Char(' '));
        AddLine(QStringLiteral("List of loaded modules:"));
        for (const auto& [start, path] : sorted) {
            AddLine(QStringLiteral("[") + Hex(start, 8) + QStringLiteral("] ") + path);
            // Version details exist only for the program's own file, matched by canonical path;
            // every other module gets the placeholder line.
            if (QFileInfo(path).canonicalFilePath() != program || !VclCommonCore) {
                AddLine(prefix + QStringLiteral("(no module version info)"));
                continue;
            }
            const TVersionInfo* version = VclCommonCore->VerInfo;
            AddLine(prefix + version->FileVersion() + QStringLiteral(" - ") + version->FileVersion() +
                    QLatin1Char(' ') + version->InternalName());
            if (!version->FileDescription().isEmpty()) {
                AddLine(prefix + version->FileDescription());
            }
            const std::vector<TComponentVersion> units = RegisteredComponentVersions();
            if (!units.empty()) {
                AddLine(prefix + QStringLiteral("Unit versioning information:"));
                for (const TComponentVersion& unit : units) {
                    AddLine(Format(QStringLiteral("%s%s %s %s %s"), {QString(13, QLatin1Char(' ')), QString(),
                                                                     unit.Name, unit.Revision, unit.Date}));
                }
            }
        }
        AddSeparatorLine();
    }
    // The focused widget and its parents.
    if (FLastActiveControl) {
        AddLine(QStringLiteral("Active Controls hierarchy:"));
        for (QWidget* control = FLastActiveControl; control; control = control->parentWidget()) {
            AddLine(QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" \"") +
                    control->objectName() + QLatin1Char('"'));
        }
        AddSeparatorLine();
    }
}

QString TExceptionDialogMail::ComposeReportText() const {
    QString text = FText;
    // Ensures exactly one blank line between the warning text and the details.
    if (!text.endsWith(CRLF)) {
        text += CRLF;
    }
    return text + CRLF + FDetails.join(CRLF);
}

void TExceptionDialogMail::CopyReportToClipboard() {
    QApplication::clipboard()->setText(ComposeReportText());
}

bool TExceptionDialogMail::WriteReportToLog(const QString& FileName) {
    QByteArray content;
    bool readable = true;
    // An existing file is read first because the report is appended to it; if it cannot be read,
    // nothing is written and the error path below runs.
    if (QFileInfo::exists(FileName)) {
        QFile old(FileName);
        readable = old.open(QIODevice::ReadOnly);
        content = readable ? old.readAll() : QByteArray();
    }
    if (readable) {
        if (!QFileInfo::exists(FileName)) {
            // A new file starts with these three bytes ahead of the text; a file that existed but
            // was empty gets none.
            content = QByteArray("\xEF\xBB\xBF");
        } else if (!content.isEmpty()) {
            content += "\r\n";
        }
        // The stamp box is 78 characters wide: "= " plus the time padded to 74 plus " =".
        const QString stamp = QString(78, QLatin1Char('=')) + CRLF + QStringLiteral("= ") +
                              DateTimeText(CurrentTime()).leftJustified(74) + QStringLiteral(" =") + CRLF +
                              QString(78, QLatin1Char('=')) + CRLF;
        content += stamp.toUtf8();
        for (QString line : ComposeReportText().split(CRLF)) {
            // Trailing spaces are stripped from each line before it is written.
            while (!line.isEmpty() && line.back().isSpace()) {
                line.chop(1);
            }
            content += line.toUtf8() + "\r\n";
        }
        QSaveFile file(FileName);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old log as it was.
        if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) {
            return true;
        }
    }
    const QString text = ::Translate("The report could not be written to:") + CRLF + FileName;
    if (Common) {
        Common->ErrorMessage(text);
    } else {
        qCWarning(lcUi).noquote() << text;
    }
    return false;
}

QUrl TExceptionDialogMail::MailUrl() const {
    const QString title = QCoreApplication::applicationName().isEmpty() ? ApplicationTitle()
                                                                        : QCoreApplication::applicationName();
    // No attachment goes with the mail: its last line asks for the saved log.
    const QString attach = CRLF + ::Translate("Please attach the log file saved with \"Save\" to this mail.");
    QString body = ComposeReportText();
    // With a limit of 2000 and a 60-character request, the body is cut at the last CRLF before
    // position 1939, or hard at 1940 when no earlier line break exists.
    if (body.size() + attach.size() > MailBodyLimit) {
        const qsizetype cut = body.lastIndexOf(CRLF, MailBodyLimit - attach.size() - 1);
        body.truncate(cut < 0 ? MailBodyLimit - attach.size() : cut);
    }
    body += attach;
    // The '@' of the address stays unescaped; the subject and body are fully percent-encoded.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(BugReportAddress, "@") + "?subject=" +
                             QUrl::toPercentEncoding(QStringLiteral("Error report - ") + title) +
                             "&body=" + QUrl::toPercentEncoding(body));
}

void TExceptionDialogMail::ApplyDetailsVisible(bool Shown) {
    FDetailsVisible = Shown;
    QString caption = DetailsBtn->text();
    // The arrow marks are stripped so each toggle replaces them rather than piling them up.
    caption.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    caption = caption.trimmed();
    if (Shown) {
        // Until the details have been hidden once, FNonDetailsHeight has not been set from the
        // bevel here, so the constructor's call uses only the added 100 as the minimum.
        setMinimumHeight(FNonDetailsHeight + 100);
        setMaximumHeight(QWIDGETSIZE_MAX);
        caption = QStringLiteral("<< ") + caption;
        resize(width(), FFullHeight);
        DetailsMemo->setGeometry(DetailsMemo->x(), DetailsMemo->y(), DetailsMemo->width(),
                                 FFullHeight - DetailsMemo->y() - 6);
    } else {
        // The current height is saved before the dialog shrinks, so showing the details again
        // restores the size the user last had.
        FFullHeight = height();
        caption += QStringLiteral(" >>");
        if (FNonDetailsHeight == 0) {
            FNonDetailsHeight = BevelDetails->y();
        }
        setMinimumHeight(FNonDetailsHeight);
        // Equal minimum and maximum heights pin the collapsed dialog at the bevel line, so it can
        // only be resized sideways.
        setMaximumHeight(FNonDetailsHeight);
        resize(width(), FNonDetailsHeight);
    }
    DetailsBtn->setText(caption);
    DetailsMemo->setEnabled(Shown);
    DetailsMemo->setVisible(Shown);
}

void TExceptionDialogMail::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Send and Save stay disabled until GenerateDetails succeeds, so an incomplete report cannot
    // be saved or mailed.
    DisableReportButtons();
    QApplication::beep();
    if (parentWidget()) {
        // Centres the dialog on the window of its parent.
        move(parentWidget()->window()->geometry().center() - rect().center());
    }
    // The details are made once the dialog has appeared.
    QTimer::singleShot(0, this, &TExceptionDialogMail::GenerateDetails);
}

void TExceptionDialogMail::GenerateDetails() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // OK and Details are enabled whatever happens, so the dialog can always be closed.
    const auto finish = qScopeGuard([this] {
        OkBtn->setEnabled(true);
        DetailsBtn->setEnabled(true);
        OkBtn->setFocus();
        QGuiApplication::restoreOverrideCursor();
    });
    try {
        BuildDetailsReport();
        DetailsMemo->moveCursor(QTextCursor::Start);
        // Reached only when BuildDetailsReport completed.
        EnableReportButtons();
    } catch (const std::exception& e) {
        // The report stays as far as it got.
        qCWarning(lcUi).noquote() << "Crash report incomplete:" << e.what();
    }
}

void TExceptionDialogMail::DisableReportButtons() {
    SendBtn->setEnabled(false);
    SaveBtn->setEnabled(false);
}

void TExceptionDialogMail::EnableReportButtons() {
    SendBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
}

bool TExceptionDialogMail::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
        // Ctrl+C copies the whole composed report, not the memo's selection; the beep confirms the
        // copy.
        CopyReportToClipboard();
        QApplication::beep();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TExceptionDialogMail::keyPressEvent(QKeyEvent* Event) {
    if (Event->matches(QKeySequence::Copy)) {
        CopyReportToClipboard();
        QApplication::beep();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TExceptionDialogMail::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    QPainter painter(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    // The icon is drawn 15 pixels left of the warning text, 32 pixels square; at x 56 it starts at
    // 9.
    painter.drawPixmap(TextMemo->x() - 15 - 32, TextMemo->y(), icon.pixmap(32, 32));
}

void TExceptionDialogMail::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    // At width 1084, right is 100: OK moves to 806, Send to 940, and both memos grow by 100.
    const int right = width() - 984;
    TextMemo->resize(640 + right, TextMemo->height());
    for (QPushButton* button : {OkBtn, SendBtn, SaveBtn, DetailsBtn, BtnRestart, BtnClose}) {
        const int x = (button == SendBtn || button == DetailsBtn || button == BtnClose) ? 840 : 706;
        button->move(x + right, button->y());
    }
    BevelDetails->resize(972 + right, BevelDetails->height());
    if (FDetailsVisible) {
        // The details memo is re-laid out only while it is shown; a hidden one keeps its size.
        DetailsMemo->setGeometry(4, 112, 972 + right, std::max(0, height() - 112));
    }
    PaintBoxGrip->move(width() - PaintBoxGrip->sizeHint().width(),
                       height() - PaintBoxGrip->sizeHint().height());
    // A vertical scroll bar only when the warning does not fit.
    const int lines = int(FText.count(CRLF)) + 1;
    TextMemo->setVerticalScrollBarPolicy(
        lines * TextMemo->fontMetrics().height() > TextMemo->viewport()->height() ? Qt::ScrollBarAlwaysOn
                                                                                  : Qt::ScrollBarAlwaysOff);
}

void TExceptionDialogMail::SaveBtnClick() {
    QFileDialog dialog(this, QStringLiteral("Save log as..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All files (*)")});
    dialog.selectFile(QStringLiteral("filename.log"));
    // The report is appended, never replaces a file: no overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        WriteReportToLog(dialog.selectedFiles().constFirst());
    }
}

void TExceptionDialogMail::SendBtnClick() {
    // Without Common, a failure to start the mail client passes silently.
    if (!QDesktopServices::openUrl(MailUrl()) && Common) {
        Common->ErrorMessage(::Translate("No mail client could be started."));
    }
}

void TExceptionDialogMail::BtnRestartClick() {
    if (Common) {
        // The restart request comes first, then the program ends with the same code as Exit.
        Common->RestartApplication();
    }
    EndProgram(255);
}

void TExceptionDialogMail::BtnCloseClick() {
    EndProgram(255);
}
