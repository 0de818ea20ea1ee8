#pragma once
// "Diagnostic codes - action settings": for each code the main controller registers (E001 .. E039)
// what the controller does when it occurs (not signal it, switch to petrol, switch to petrol with
// automatic return). Each choice is the code's action variable (EepromError_%d_Action), so it
// reaches the controller through the ordinary pending write. Made anew by the controller's modal
// dialog service on each opening and freed after closing; between showing and closing it is an
// active view, so it gets the main tick (the jump request). Main thread only.
//
// The two eight-code groups share one button each; the groups of E017 .. E039 are copies of one
// template made by MakeErrorGroup. LocalEditErrorAction asks for one code's group: the tick
// scrolls to it, outlines it blue, focuses its button and resets the request to 0.

#include "Lib.Interfaces.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QScrollArea;
class TAdvGlowButton;
class TAdvGroupBox;
class TModuleDevice;
class TModuleTarvo;
class TOrvexController;
struct TVariableChange;

class TDlgErrorsActions : public QDialog, public IBaseView {
    Q_OBJECT
public:
    static constexpr int KErrorCount = 39;
    static constexpr TColor KBorderNormal = 8421504;  // grey, 0x808080

    // The menu of one code: its entries and whether item i writes i + 1.
    struct TActionMenu {
        QStringList Entries;
        bool OneBased = false;
    };
    static TActionMenu ActionMenuOf(int Code);
    // The code's displayed name (untranslated key), E001 .. E039.
    static QString ErrorName(int Code);

    // Modules and controller are used for the dialog's lifetime; ActionList (may be nullptr) lends
    // the hidden short-cut actions of the main window.
    TDlgErrorsActions(TModuleTarvo* Tarvo, TModuleDevice* Device, TOrvexController* Controller,
                      QObject* ActionList, QWidget* Parent = nullptr);
    ~TDlgErrorsActions() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // The group and button of a code (1 .. 39): the shared ones for E001 .. E016.
    TAdvGroupBox* ErrorGroup(int Code) const;
    TAdvGlowButton* ErrorButton(int Code) const;

    QFrame* PnlDialog;
    QScrollArea* ScrActions;
    QWidget* PnlActions;
    TAdvGroupBox* GrBErrors01_08;
    TAdvGroupBox* GrBErrors09_16;
    TAdvGroupBox* GrBErrorX;
    TAdvGlowButton* GwBAction01_08;
    TAdvGlowButton* GwBAction09_16;
    QWidget* PnlHemiActivated;
    QLabel* LblAction01_08;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    // One eight-code group with its shared button: the button writes the chosen action into all
    // eight codes; the border is red while NotRecommended holds.
    void BindEightCodes(int First, TAdvGroupBox* Group, TAdvGlowButton* Button,
                        bool (TModuleTarvo::*NotRecommended)());
    TAdvGroupBox* MakeErrorGroup(int Code, int Top);
    void HemiChanged(const TVariableChange& Change);
    void ResizeActionsPanel();
    bool MouseWheel(QObject* Watched, int Delta, const QPoint& GlobalPos);

    TModuleTarvo* FTarvo;
    TModuleDevice* FDevice;
    TOrvexController* FController;
    std::vector<TAdvGroupBox*> FErrorActionGroups;
    std::vector<TAdvGlowButton*> FErrorActionCombos;
    TAdvGroupBox* FGroupPetrolInjMerge = nullptr;
    QLabel* FLabelPetrolInjMerge = nullptr;
    QLabel* FLabelGasInjMerge = nullptr;
    TAdvGroupBox* FGroupSensorMalf = nullptr;
    TAdvGroupBox* FGroupOBD = nullptr;
    TAdvGroupBox* FGroupCurrSrc = nullptr;
    TAdvGroupBox* FGroupMasterSlave = nullptr;
    TAdvGroupBox* FGroupLowSensVolt = nullptr;
    bool FAllowPnlActionsResize = false;
    int FPnlActionsDistance = 0;
};
