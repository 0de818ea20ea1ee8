#pragma once
// The Recorder page: one recorder view filling the page, its values panel bound to the INI section
// "RecorderPanel" with the controller's recorder reset action, showing the recording time first.
// While the page is active the main timer refreshes the view. Main thread only.

#include "Lib.BaseView.h"

class TCtlRecorderView;
class TDataRecorder;

class TPageRecorder : public TBaseView {
    Q_OBJECT
public:
    // ARecorder: the recorder shown (the program's when nullptr).
    explicit TPageRecorder(QObject* AOwner = nullptr, bool AutoCreateView = true,
                           TDataRecorder* ARecorder = nullptr);

    TCtlRecorderView* CtlView() const { return FCtlView; }

    // --- IBaseView
    // Hands the controller's "Read from OBD" bindings to the values panel.
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    // The controller's zoom actions follow the page; while active its sample actions and short-cuts
    // move this page's cursor.
    void UpdateUI(bool ViewActive) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* PnlPage;
    TCtlRecorderView* FCtlView;
};
