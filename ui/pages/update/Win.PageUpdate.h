#pragma once
// The firmware-update page: what the connected controller holds (application, boot loader,
// emergency boot loader or nothing), the update files that fit it, coloured by their relation to
// the controller's firmware and sorted by a chosen column (the newest first at start), the chosen
// file, and the progress of a running update with its repeat counters. The update itself belongs
// to the updater; the buttons are the controller's actions. InitDependencies hands the updater the
// page's file-list filler, its selected-file answer, the progress controls and the wait dialog, and
// the controller the row selector for an added file, and lends the updater the launcher-icon
// progress; CleanDependencies takes them back. The updater
// writes the progress controls from its main-thread timer only. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Updater.h"

#include <array>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class TAdvGlowButton;
class TAdvStringGrid;
class TModuleDevice;
class TW7TaskBarList;

class TPageUpdate : public TBaseView, public IUpdateProgressView {
    Q_OBJECT
public:
    explicit TPageUpdate(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageUpdate() override;

    // --- IBaseView: the program's updater is handed over at start-up.
    void InitDependencies() override { InitDependencies(Updater); }
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    // The repeat counters of a running update.
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    // Active: the files are checked again and the device row refilled.
    void UpdateUI(bool ViewActive) override;

    void InitDependencies(TUpdater* AUpdater);

    // The updater's handlers: fills the file grid with the N listed files (extra files first);
    // the file of the selection's top row, or nullptr.
    void DisplayUpdateFileInfo(int N);
    TUpdateFile* SelectedFile() const;
    // Selects every row whose file has AFile's full path (the controller's copy of an added file).
    void SelectUpdateFile(const TUpdateFile& AFile);
    // The connected controller's row.
    void FillDeviceRow();
    enum TDeviceRowKind { drkNone, drkApplication, drkBootloader, drkEmergency };
    // The device row's four texts for what is connected ("-" in each when nothing is).
    static std::array<QString, 4> DeviceRowTexts(TModuleDevice* Device, TDeviceRowKind Kind);
    // Whether file A sorts before B (either may be nullptr: rows without a file go last); with
    // ExtraOnTop a manually added file comes before a folder file in both directions.
    static bool FileSortsBefore(const TUpdateFile* A, bool AExtra, const TUpdateFile* B, bool BExtra,
                                int SortColumn, bool Descending, bool ExtraOnTop);

    // Sorting as a header click does it: the same column turns the direction, another column
    // starts descending.
    void ClickSortColumn(int Column);
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    // The hint over a file-grid cell (row 0 is the header); empty where none is shown.
    QString FileGridHint(int Row, int Column, bool ButtonHeld) const;
    // The file of a grid row, or nullptr.
    TUpdateFile* RowFile(int Row) const;

    // --- IUpdateProgressView
    void SetUpdateProgress(int Position, int Maximum) override;
    void SetUpdatePercentText(const QString& Text) override;
    void SetUpdateElapsedTimeText(const QString& Text) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void WriteHeaders();
    void SortFiles();
    // -1, 0, 1 for two listed files by one column.
    static int CompareColumn(int Column, const TUpdateFile& A, const TUpdateFile& B);
    bool IsExtraFile(const TUpdateFile* AFile) const;
    void DrawFileCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect);

    QWidget* FPnlPage;
    QGroupBox* GrBDeviceInfo;
    TAdvStringGrid* StGDeviceInfo;
    QGroupBox* GrBUpdateInfo;
    TAdvStringGrid* StGFileInfo;
    QProgressBar* PrBUpdateProcess;
    QWidget* PnlUpdateProgress;
    QLabel* LblUpdateElapsedTime;
    QLabel* LblUpdatePercent;
    QLabel* LblUpdateErrRepeatCnt;
    QWidget* PnlUpdateButtons;
    TAdvGlowButton* BtBUpdateFirmware;
    TAdvGlowButton* BtBUpdateFirmwareFast;
    TAdvGlowButton* BtBUpdateOpenFile;
    QMenu* AdvPopMnUpdate;
    // The update's progress on the launcher icon, lent to the updater while it is ours.
    TW7TaskBarList* TbLUpdateProcess;
    TUpdater* FUpdater = nullptr;
    // The files shown, in the order they were put in; a grid row keeps its file's index here.
    std::vector<TUpdateFile*> FLocalList;
    // Per grid row (row 0 unused): index into FLocalList, -1 for none.
    std::vector<int> FRowFile;
    int FSortColumn = 1;
    bool FSortDescending = true;
    bool FButtonHeld = false;
};
