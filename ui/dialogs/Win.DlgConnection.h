#pragma once
// The modal "Device connection" window shown while the port search runs: every 50 ms it asks its
// owner how far the search has come and which port is tried, shows "Device found" with "Reading
// settings..." once the controller's application answers and its first reading runs, and closes
// itself when the search is over. CANCEL ends it with the result Cancel. It keeps its designed
// geometry, scaled by its resize helper, and shows centred on its parent (the main form). Main
// thread.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TResizeHelper;

// True while a search runs, with the number of ports to try, the current try, the port's name
// and its display name.
using TSearchEvent = std::function<bool(int& Max, int& Step, QString& PortNumber, QString& PortName)>;
using TInitStatusEvent = std::function<void(bool& InitProgress, bool& AppMode)>;

class TDlgConnection : public QDialog {
    Q_OBJECT
public:
    // The modal result when the search has ended by itself.
    static constexpr int mrClose = 8;

    explicit TDlgConnection(QWidget* Parent = nullptr);

    void TimerSearchTimer();

    TSearchEvent FOnUpdate;
    TInitStatusEvent FOnCheckInitStatus;
    // The owner's show handler (starts the search thread).
    std::function<void()> FOnShow;
    QLabel* FSearchPortLabel = nullptr;

    QLabel* LblStatus;
    QLabel* LblPercent;
    QLabel* LblProgress;
    QProgressBar* PrbSearch;
    QPushButton* BtBCancel;
    QTimer* TimerSearch;
    QWidget* PnlStatus;
    TResizeHelper* ResizeHelper;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The status and the percentage take the width of their text (the status no more than the
    // percentage leaves it); the dots take the rest of the line.
    void FitStatusLine();
};
