#pragma once
// "Searching": conditions "variable - relation - value", any or all of which must hold, handed to the
// recorder's search; the stretches found are listed by their time since the first sample, and
// picking one moves every recorder view there. Modeless: made by the controller on first use, then
// shown and hidden; rows and results stay across hiding.
//
// Each condition row is a TConditionRow widget made afresh (the rows are not copies of a template
// control). Element 0 of the condition array stands for the template row: it is never shown and
// the recorder's search skips it, so row i edits element i.
//
// Main thread only.

#include "Lib.DataRecorder.h"
#include "Lib.Interfaces.h"

#include <QDialog>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class TMessageParams;

// One condition row: variable button, relation, value and delete button. Every child's "Tag" is the
// row's index.
class TConditionRow : public QWidget {
    Q_OBJECT
public:
    explicit TConditionRow(QWidget* AParent);
    QToolButton* BtnVariable;
    QComboBox* CmBRelation;
    QLineEdit* EdtValue;
    QPushButton* BtnConditionDelete;
    void SetTag(int Tag);
};

struct TConditionPanel {
    TConditionRow* Panel = nullptr;
    TConditionData ConditionData;
};

class TDlgRecorderSearch : public QDialog, public IBaseView {
    Q_OBJECT
public:
    static constexpr TColor KRowMissingVariable = 0x0000FF;  // #FF0000
    static constexpr TColor KRowBadValue = 0x0080FF;         // #FF8000

    // ARecorder: the recorder searched (the program's when nullptr); ActionList (may be nullptr)
    // lends the controller's next and previous result actions to the Next and Previous buttons.
    explicit TDlgRecorderSearch(QWidget* AParent = nullptr, TDataRecorder* ARecorder = nullptr,
                                QObject* ActionList = nullptr);
    ~TDlgRecorderSearch() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    // Active: the result list from the recorder, the search button, the status.
    void UpdateUI(bool ViewActive) override;

    // --- rows
    void BtnConditionAddClick();
    // Row (1-based) as its delete button carries it.
    void BtnConditionDeleteClick(int Row);
    // The variable at Index of the recorder's current variables for Row; taken only when visible.
    void SelectConditionVariable(int Row, int VariableIndex);
    void SetRelation(int Row, TRelationType Relation);
    void SetValueText(int Row, const QString& Text);
    int RowCount() const { return static_cast<int>(FConditionPanels.size()) - 1; }
    const TConditionData& Condition(int Row) const {
        return FConditionPanels.at(static_cast<std::size_t>(Row)).ConditionData;
    }
    TConditionRow* RowPanel(int Row) const {
        return FConditionPanels.at(static_cast<std::size_t>(Row)).Panel;
    }
    // The row's marking: clNone when sound, else KRowMissingVariable or KRowBadValue.
    TColor RowMark(int Row) const;

    // --- search
    bool CanSearch() const;
    void BtnSearchClick();
    // "hh:mm:ss.zzz" since the first sample, "?" when no block holds the position.
    QString PositionTimeText(int Position) const;
    void FillResultsList();
    void SelectCurrentResult();

    QComboBox* CmBConditionsType;
    QPushButton* BtnConditionAdd;
    QPushButton* BtnSearch;
    QPushButton* BtBNextResult;
    QPushButton* BtBPreviousResult;
    QScrollArea* ScrBConditions;
    QWidget* PnlSearchProgress;
    QLabel* LblSearchStatus;
    QTreeWidget* LsVResults;
    QMenu* PopMnSearchVars;

protected:
    // Shown: an active view (list, button and status brought up to date); hidden: inactive.
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void LayoutConditionPanels();
    // The options row: its buttons as wide as their captions need, the combo box the rest.
    void LayoutOptions();
    bool ParseConditionValue(int Row);
    void MarkConditionPanel(int Row);
    void UpdateSearchButton();
    void ShowSearchStatus(bool Searching);
    void RunSearch();
    void AdvGwBVariableClick(int Row);
    void PopMnSearchVarsPopup();
    void PopMnSearchItemClick(QAction* Item);
    void LsVResultsSelectItem();
    void OnSearchClear(const TMessageParams& Params);
    void OnSearchPosChange(const TMessageParams& Params);
    void ClearResults();

    TDataRecorder* FRecorder;
    QWidget* FRowsHost;
    std::vector<TConditionPanel> FConditionPanels;
    int FPanelCtlNumber = 0;
    // The combination: 0 any condition, 1 all conditions.
    int FCoditionsType = 1;
    bool FWasSearching = false;
    bool FFilling = false;
};
