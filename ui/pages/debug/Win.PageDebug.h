#pragma once
// The developers' page of the main module's debug configuration: four bytes of debug bits, two
// tables of eight 8-bit values and two of eight 16-bit values, each control bound to its variable
// of the main module's UI state. The groups of bits 3 and 4 and of the second value tables show
// only when the controller offers the extended debug variables; the page is locked while
// predefined settings are active and asks for the emulation manual-mode polling while it is the
// active view. Its designed captions (".." developer labels) are not translated.
//
// The master-slave synchronisation group of the original form exists hidden and without any
// network code: no server, client or thread is made, nothing listens on a port. Main thread only.

#include "Lib.BaseView.h"

#include <QFrame>
#include <QPointer>
#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class TMessageParams;
class TModuleTarvo;

// The page's content panel: a class of its own, so component translation passes it by; a frame
// without a border, so the binding utilities colour it as the panel it stands for.
class TPageDebugPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

class TPageDebug : public TBaseView {
    Q_OBJECT
public:
    explicit TPageDebug(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDebug() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    // PnlPage in RGB (255, 255, 210).
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    // Active: optEmulManualMode requested; inactive: released.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override {}
    // The extended groups exactly with the controller's uiDebugVarsEx.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }
    // Box n (1..8) of debug byte Group (1..4).
    QCheckBox* BitBox(int Group, int N) const;
    // Edit n (1..8) of table Table (1, 2) of 8-bit (Bits 8) or 16-bit (Bits 16) values.
    QLineEdit* ValueEdit(int Bits, int Table, int N) const;

    QGroupBox* GrBDebugBits_1_2;
    QGroupBox* GrBDebugBits_3_4;
    QGroupBox* GrbDebu8bValues1;
    QGroupBox* GrbDebu8bValues2;
    QGroupBox* GrbDebu16bValues1;
    QGroupBox* GrbDebu16bValue2;
    QGroupBox* GrBMasterSlaveCommon;

private:
    void BuildForm();
    void BindControls();
    void MasterSlaveSyncCyclic(const TMessageParams&) {}
    TModuleTarvo* Module() const;

    QPointer<TPageDebugPanel> FPnlPage;
    std::array<std::array<QCheckBox*, 8>, 4> FBits{};
    std::array<std::array<QLineEdit*, 8>, 4> FEdits{};  // 8-bit 1, 8-bit 2, 16-bit 1, 16-bit 2
};
