#pragma once
// The workshop page: which computer first changed the controller's settings and which computers
// changed them last (newest first, this computer's code in red), the inspection interval, the
// controller's working times, and a tab for the car and workshop details. Values are the main
// module's state, bound to the controls; the extended readings and the change list are polled
// only while the page is active. Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class TAdvGlowButton;
class TAdvSmoothTabPager;
class TAdvStringGrid;
class TCtlCarInfo;
class TModuleTarvo;

namespace Workshop {

// The ring's entry indices row by row (rows 1..5): newest first, counting down and wrapping from 0
// to 4.
std::array<int, 5> RingOrder(int NewestIndex);
// The values the two menus offer, in menu order.
const std::vector<double>& InspectionRatioValues();
const std::vector<double>& NextInspectionValues();

}  // namespace Workshop

class TPageWorkshop : public TBaseView {
    Q_OBJECT
public:
    explicit TPageWorkshop(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageWorkshop() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // Active: the extended readings and the change list are polled for this page; inactive: released.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override {}
    // The two tabs follow the controller's lock.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // Rewrites the rows of the last changes from the module's ring.
    void RefillChanges();
    // The "Details" tab's place: the car and workshop details view moves its panel in here.
    QWidget* PnlInfoBack() const { return FPnlInfoBack; }
    // The embedded car and workshop details: a registered view of its own, owned by the page.
    TCtlCarInfo* CtlInfo() const { return FCtlInfo; }
    // Whether a drawn code cell of the list (rows 1..5) shows in red: this computer's code.
    bool CodeCellRed(int Row) const;

private:
    TModuleTarvo* Module() const;
    void WriteHeaders();
    void MenuChosen(TVariable* Variable, const std::vector<double>& Values, int Index);

    QPointer<QWidget> FPnlPage;
    QLabel* LblComputerCodeValue;
    TAdvStringGrid* StGLastChangesList;
    TAdvSmoothTabPager* FPager;
    QWidget* FTabInspection;
    QWidget* FTabDetails;
    QWidget* FPnlInfoBack;
    TCtlCarInfo* FCtlInfo = nullptr;
    // The lock state the details' bindings last ran under (starts unknown: run once).
    std::optional<bool> FCtlInfoUnlocked;
    TAdvGlowButton* GwBInspectionRatio;
    TAdvGlowButton* GwBNextInspection;
    QCheckBox* ChBBlockWorkOnGasAfterInspection;
    QString FThisComputerCode;
    bool FBound = false;
};
