#pragma once
// The diagnostic errors page: one grid row per error the gas controller has registered (flash code
// drawn as LEDs, description, count, hours since the last occurrence, present now, freeze frame,
// action) and the freeze frame of the selected row in twelve caption/value panels. The data are the
// main module's error records and freeze frames, polled (extended readings and error codes) only
// while the page is active; reading, clearing and the action settings are the controller's actions.
// The 39 bindings on the error actions only mark a refresh as due, so a change from the polling
// thread or the action dialog shows on the next main-timer tick. Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <QString>
#include <array>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class TAdvStringGrid;
class TImageList;
class TModuleTarvo;
class TSelectedImage;

namespace DiagnosticErrors {

// The flash code of an error number, one character per LED position: "R"/"G" red/green on,
// "r"/"g" off, anything else no LED.
QString FlashCodePattern(int ErrorNumber);
// Widths of columns 0..6 for a grid W pixels wide: round(w × W / 780), ties to even.
std::array<int, 7> ColumnWidths(int W);
// Whole hours since the last occurrence: the work time's hours (modulo 256) less LastOccur, with a
// wrapped difference taken modulo 256 as well.
int HoursSinceLastOccur(qint64 WorkTimeSeconds, int LastOccur);

}  // namespace DiagnosticErrors

class TPageDiagnosticErrors : public TBaseView {
    Q_OBJECT
public:
    explicit TPageDiagnosticErrors(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDiagnosticErrors() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // Active: the extended readings and the error codes are polled for this page; inactive: released.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool ViewActive) override;

    // Rebuilds the rows from the module's state and shows the selected row's freeze frame.
    void Refresh();
    // What one data row shows besides its texts (error number 0: the row is empty).
    struct TRowInfo {
        int ErrorNumber = 0;
        int Frame = -1;  // index of the freeze frame shown for it, -1 for none
        bool Present = false;
    };
    const std::vector<TRowInfo>& Rows() const { return FRows; }
    // "Action settings" and a double click: the selected row's error goes to the action dialog.
    void ShowErrorActions();

private:
    void BuildFreezeFramePanels(QWidget* Parent);
    void ShowFreezeFrame(int Row);
    void DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect);
    void WriteHeaders();
    TModuleTarvo* Module() const;

    struct TFramePanel {
        QWidget* Panel = nullptr;
        QLabel* Caption = nullptr;
        QLabel* Value = nullptr;
    };

    QPointer<QWidget> FPnlPage;
    QWidget* PnlDiagnosticCodesBack;
    TAdvStringGrid* StGDiagnosticCodes;
    QLabel* LblZeroDiagnosticCodes;
    QWidget* PnlFreezeFrameBack;
    QLabel* PnlFreezeFrameText;
    QScrollArea* ScrBFreezeFrameInfo;
    QWidget* PnlFreezeFrameInfo;
    TSelectedImage* SelImFreezeFrame;
    TSelectedImage* SelImLedRedOff;
    TSelectedImage* SelImLedRedOn;
    TSelectedImage* SelImLedGreenOff;
    TSelectedImage* SelImLedGreenOn;
    QMenu* PopMnDiagnosticCodes;
    TImageList* FImages;
    std::array<TFramePanel, 12> FFramePanels{};
    std::vector<TRowInfo> FRows;
    int FStGDiagnosticCodesDefClientWidth = 0;
    bool FUpdateRequired = false;
    bool FBound = false;
};
