#pragma once
// The OBD auto-clear page: the trouble codes the gas controller clears by itself. The user picks
// up to 20 codes from the allowed lists ("Basic", "Direct") into the user table; in advanced mode
// the controller adds up to 10 codes of its own (the save table). Both tables, their clear
// counters, the mode, the ignition options and the controller's status and messages are OBD
// UI-state variables; changes reach the controller through the pending settings write. The page
// keeps its own ordered copies of both tables (SelectedCodes, SavedCodes), fed by its bindings.
// While shown it asks the polling thread for the auto-clear readings. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Types.h"

#include <QPointer>
#include <QStringList>
#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class TAdvGlowButton;
class TAdvSmoothPanel;
class TAdvSmoothStatusIndicator;
class TAdvSmoothTabPager;
class TModuleOBD;
struct TVariableChange;

namespace ObdAutoClearCodes {
// The allowed codes of the tabs "Basic" (62) and "Direct" (133) as text, in display order.
const QStringList& Basic();
const QStringList& Direct();
// The capacity of the user table and of the save table.
constexpr int KUserTableSize = 20;
constexpr int KSaveTableSize = 10;
// A clear counter as the lists show it: ">=255" above 254, else the number.
QString CounterText(int Counter);
}  // namespace ObdAutoClearCodes

class TPageObdAutoClear : public TBaseView {
    Q_OBJECT
public:
    explicit TPageObdAutoClear(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageObdAutoClear() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    // Item heights of the lists ("Ag" in their font) and the place of the save-table maximum.
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // optObdAutoClear while active.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    // "Clear errors on ignition if no OBD trouble codes found" needs OBD module version 5.
    void UpdateGUIToHardware() override;
    // Becoming active reloads the lists and takes the active allowed list again.
    void UpdateUI(bool ViewActive) override;

    QWidget* PnlPage() const { return FPnlPage; }

    // --- the code lists
    // Refills the allowed arrays and all four lists, then the marks.
    void ReloadCodeLists();
    // Marks the allowed items whose code is selected; the select button, list colour and counter
    // follow the number of selected codes; then the tab marks.
    void RefreshAllowedMarks();
    void RefreshTabMarks();
    // "-> Select ->" (and a double-click on an allowed list): the selected items of the active
    // allowed list join the selected codes, up to 20, written to the user table.
    void BtnSelectCodesClick();
    // "Remove selected" / "Remove all" (and a double-click on the selected list): the codes leave
    // the user table, which is written back compacted.
    void BtnRemoveCodesClick(bool All);
    const TWordArray& SelectedCodes() const { return FSelectedCodes; }
    const TWordArray& SavedCodes() const { return FSavedCodes; }

    // --- the mode and the ignition indicator
    // A choice of the mode menu (the entry's tag in Change.Tag): checked, asked, then written.
    void CmBOBDACEtypeChanged(const TVariableChange& Change);
    // Switching the forced clear on ignition off, after a warning question (No the default).
    void StIIsOBDIgnitionAutoClearDblClick();
    // The warning shown after a switch into basic or advanced mode.
    QString AutoClearWarningText() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void BindControls();
    void FillCodeList(QListWidget* AList, const TWordArray& Codes);
    void UserCodeChanged(const TVariableChange& Change);
    void SaveTableChanged(const TVariableChange& Change);
    void ActiveListChanged();
    void WriteUserTable();
    // A saved code with a non-zero counter, or any selected-code counter above 0.
    bool CountersExist() const;
    // The text of a list's item at Row with its counter prefix, for drawing.
    QString ItemPrefix(const QListWidget* AList, int Row) const;
    TModuleOBD* Module() const;

    friend class TCodeListDelegate;

    QPointer<QWidget> FPnlPage;
    QLabel* LblAllowedCodes = nullptr;
    TAdvGlowButton* GwBOBDACEtype = nullptr;
    TAdvGlowButton* AdvGwBMapCorrsOptions = nullptr;
    QCheckBox* ChBOBDACEDebug = nullptr;
    TAdvGlowButton* BtnSelectCodes = nullptr;
    TAdvGlowButton* BtnRemoveCodes = nullptr;
    TAdvGlowButton* BtnRemoveAllCodes = nullptr;
    TAdvGlowButton* BtnOBDACEClearCodesAndCounters = nullptr;
    QWidget* PnlIsOBDIgnitionAutoClear = nullptr;
    TAdvSmoothStatusIndicator* StIIsOBDIgnitionAutoClear = nullptr;
    QCheckBox* ChBLimitedPendingAutoClearOBD = nullptr;
    TAdvSmoothTabPager* AdvSmTbPgAutoClear = nullptr;
    TAdvSmoothTabPager* AdvSmTbPgAutoClearRight = nullptr;
    QListWidget* LiBAllowedCodesCommon = nullptr;
    QListWidget* LiBAllowedCodesDI = nullptr;
    QListWidget* LiBSelectedCodes = nullptr;
    QListWidget* LiBSavedCodes = nullptr;
    QLabel* LblSupportedCount = nullptr;
    QLabel* LblSavedCodesValue = nullptr;
    QLabel* LblMaxCodesSaveTable = nullptr;
    QWidget* PnlMaxCodesSaveTable = nullptr;
    QCheckBox* ChBIgnitionWithoutCodesAutoClear = nullptr;
    QLabel* LblIgnitionWithoutCodesAutoClearCount = nullptr;
    QLabel* LblOBDACEwarnPetrol = nullptr;
    QWidget* PnlOBDACEstatusInProgress = nullptr;
    QWidget* ShpOBDACEstatusInProgress = nullptr;
    QLabel* LblOBDACEStatus = nullptr;
    QWidget* PnlOBDStatusCntOK = nullptr;
    QLabel* LblOBDStatusCntOK = nullptr;
    QLabel* LblOBDStatusCntERR = nullptr;
    std::array<QWidget*, 4> InfoPanels{};        // notice, note, warning, error
    std::array<QPlainTextEdit*, 4> InfoMemos{};  // the same order
    TAdvSmoothPanel* AdvSmPanelOBDACEDebug = nullptr;
    std::array<QCheckBox*, 9> DebugBoxes{};

    TWordArray FSelectedCodes;
    TWordArray FSavedCodes;
    TWordArray FAllowedCodesCommon;
    TWordArray FAllowedCodesDI;
    QListWidget* FActiveList = nullptr;
    TWordArray FActiveArray;
    bool FShownActive = false;
};
