#pragma once
// The crash-report dialog. Every exception that reaches the event loop (TOrvexApplication::notify,
// and each guarded start-up step) and every exception a worker thread hands over
// (HandOverThreadException, queued to the main thread with the thread's id and name) is shown in one
// modal dialog at a time: a short warning with the message, and a technical report below it
// (exception and its stack, the main thread's stack, the other threads by id and name, system,
// processor, memory, display, the loaded modules with the component version registry, the chain of
// focused widgets). The report can be copied (Ctrl+C), appended to a log file, handed to the
// desktop's mail client; the user goes on, restarts or ends the program (exit code 255, without the
// main window's closing questions; the start-up's tear-down still runs as the loop returns).
//
// Stacks: an exception of the program's family (Exception) brings the stack of the place it was
// made; any other gets the stack of the place it was caught, labelled so. Other threads are listed
// from /proc without stacks (Linux offers no safe way to walk them). Main thread only, apart from
// HandOverThreadException.

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <vector>

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QSizeGrip;

// What is known of one exception.
struct TExceptionReport {
    bool IsException = true;  // an object of the std::exception family
    QString ClassName;        // demangled
    QString Message;
    std::vector<const void*> Stack;  // innermost first
    bool StackIsCatchSite = false;   // not the place it was made
    QDateTime StackTime;
    qint64 ThreadId = 0;  // the Linux thread id
    QString ThreadName;
    bool FromThread = false;

    // Reads E; the catch-site stack is the caller's.
    static TExceptionReport Of(std::exception_ptr E);
};

class TExceptionDialogMail : public QDialog {
    Q_OBJECT
public:
    // The application's exception event (main thread): one dialog at a time, a second exception
    // while it shows is dropped.
    static void ExceptionHandler(std::exception_ptr E);
    // From a worker thread's last catch: queued to the main thread with the thread's id and name.
    static void HandOverThreadException(std::exception_ptr E);
    // On the main thread: a handed-over exception; while a report shows, a plain error box.
    static void ExceptionThreadHandler(const TExceptionReport& Report);
    // Builds and shows the dialog modally, then frees it.
    static void ShowException(const TExceptionReport& Report);
    static bool DialogShowing() { return FDialogShowing; }
    static TExceptionDialogMail* CurrentExceptionDialog() { return FCurrentExceptionDialog; }

    // The edition's bug-report address (the mail's recipient).
    static QString BugReportAddress;
    // The clock of the report and of the log stamps (replaceable for checks).
    static std::function<QDateTime()> CurrentTime;
    // The longest mail body handed to the mail client (characters).
    static constexpr int MailBodyLimit = 6000;

    // "." ensured at the end, every line break CR LF.
    static QString MessageText(const QString& Message);
    // The warning, an empty line, the details.
    QString ComposeReportText() const;
    QString TextMemoText() const { return FText; }
    QStringList DetailsLines() const { return FDetails; }
    void CopyReportToClipboard();
    // Appends the report with its stamp to the file (made with a UTF-8 byte-order mark when new),
    // written as a whole; false (and an error shown with the name) when it cannot be written.
    bool WriteReportToLog(const QString& FileName);
    // The mail client's address: recipient, subject, the report cut at a line end so that with the
    // last line asking for the saved log it stays within MailBodyLimit characters.
    QUrl MailUrl() const;
    bool DetailsVisible() const { return FDetailsVisible; }
    void ApplyDetailsVisible(bool Shown);
    // Appends the system report (the part made after the dialog appeared).
    void BuildDetailsReport();

    virtual int SeparatorLength() const { return 78; }
    virtual QChar SeparatorChar() const { return QLatin1Char('-'); }

    // Makes the dialog the program's exception display: worker threads' exceptions are handed over
    // (the start-up's notify and guarded steps call ExceptionHandler) and mails go to Recipient.
    static void Install(const QString& Recipient);

    // Where "Restart program" and "Exit program" end the program (empty: every event loop returns,
    // the main one with the code).
    static std::function<void(int ExitCode)> OnEndProgram;

protected:
    explicit TExceptionDialogMail(const TExceptionReport& Report, QWidget* Parent = nullptr);
    ~TExceptionDialogMail() override;
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

    virtual void GenerateDetails();
    virtual void DisableReportButtons();
    virtual void EnableReportButtons();

private:
    void AddSeparatorLine();
    void AddLine(const QString& Line);
    void AddStack(const std::vector<const void*>& Stack, const QDateTime& When);
    void ShowDetails();
    void SendBtnClick();
    void SaveBtnClick();
    void BtnRestartClick();
    void BtnCloseClick();
    static void EndProgram(int ExitCode);

    QPushButton* SendBtn;
    QPushButton* SaveBtn;
    QPlainTextEdit* TextMemo;
    QPushButton* OkBtn;
    QPushButton* DetailsBtn;
    QFrame* BevelDetails;
    QPlainTextEdit* DetailsMemo;
    QSizeGrip* PaintBoxGrip;
    QPushButton* BtnRestart;
    QPushButton* BtnClose;

    TExceptionReport FReport;
    QString FText;
    QStringList FDetails;
    bool FDetailsVisible = false;
    QPointer<QWidget> FLastActiveControl;
    int FNonDetailsHeight = 0;
    int FFullHeight = 0;

    static inline bool FDialogShowing = false;
    static inline TExceptionDialogMail* FCurrentExceptionDialog = nullptr;
};
