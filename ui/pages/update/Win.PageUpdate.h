#pragma once
// The firmware-update page, as far as the updater needs it: the list of update files, the selected
// one, the progress bar and the elapsed-time and percent labels the updater writes during an update,
// and a refresh that reloads the list; until the full page comes, buttons for the update, the fast
// update and additional update files show those actions of the main window. InitDependencies hands
// all of it to the updater (and the wait dialog as its dialog) and finds the actions;
// CleanDependencies takes it back. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Updater.h"

class QLabel;
class TAdvGlowButton;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TPageUpdate : public TBaseView, public IUpdateProgressView {
    Q_OBJECT
public:
    explicit TPageUpdate(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageUpdate() override;

    // --- IBaseView: the program's updater is handed over at start-up.
    void InitDependencies() override { InitDependencies(Updater); }
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    void InitDependencies(TUpdater* AUpdater);
    // Reloads the updater's file list (checked against the connected controller).
    void Refresh();

    // The updater's handlers: fills the grid with the N listed files; the selected file or nullptr.
    void DisplayUpdateFileInfo(int N);
    TUpdateFile* SelectedFile() const;
    // Selects the listed file with that full path (nothing when it is not listed).
    void SelectFile(const QString& FullPath);

    // --- IUpdateProgressView
    void SetUpdateProgress(int Position, int Maximum) override;
    void SetUpdatePercentText(const QString& Text) override;
    void SetUpdateElapsedTimeText(const QString& Text) override;

private:
    // The listed files in grid order: the update folder's, then the extra ones.
    std::vector<TUpdateFile*> ListedFiles() const;

    QTableWidget* GrdUpdateFiles;
    QProgressBar* PrBUpdateProcess;
    QLabel* LblUpdateElapsedTime;
    QLabel* LblUpdatePercent;
    QPushButton* BtnRefresh;
    TAdvGlowButton* BtnUpdateFirmware;
    TAdvGlowButton* BtnUpdateFirmwareFast;
    TAdvGlowButton* BtnUpdateOpenFile;
    TUpdater* FUpdater = nullptr;
};
