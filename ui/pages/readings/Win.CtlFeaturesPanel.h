#pragma once
// The features side panel: a column of small buttons beside the readings, one per optional
// function of the controller (corrections, maps, model, strategies, adaptations, emulation,
// master-slave ...). A button is lit while its function is on in the controller, grey while it is
// unavailable, hidden when the connected controller lacks the function, and a click runs the
// controller's action of the page or dialog that configures it.
//
// The start-up makes the one instance through the view switcher and moves MainPnlFeatures into the
// readings panel's features column. Every button follows its flag variable through the binder
// (the main tick); TFeatureButtonInfo is what the binder binds, so the binder's enabling and hint
// handling reach the button. Main thread only.

#include "Lib.Enum.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class TVariable;
struct TVariableChange;

ORVEX_ENUM(TFeatureCategory, tfcUnknown, tfcTarvo, tfcMpiOnly, tfcDirect, tfcOBD, tfcEmul);

// The visible button: its caption on its colour, with a lowered bevel while pressed.
class TFeatureButtonPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFeatureButtonPanel(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The mouse button is held down on it.
    bool Pressed() const { return FPressed; }

    // A press released on the button (a disabled button gets none).
    std::function<void(QObject* Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QString FCaption;
    TColor FColor = 0xE3E3E3;
    bool FPressed = false;
};

// One feature button's state; never shown itself.
class TFeatureButtonInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    // Takes the button's parent as Panel, the default colours, unchecked; a click on the button
    // runs FeatureAction.
    TFeatureButtonInfo(TFeatureButtonPanel* AButtonPanel, TFeatureCategory ACategory, TVariable* AVariable);

    QWidget* Panel() const { return FPanel; }
    TFeatureButtonPanel* Button() const { return FButtonPanel; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor ColorChecked() const { return FColorChecked; }
    void SetColorChecked(TColor Value);
    TColor ColorDisabled() const { return FColorDisabled; }
    void SetColorDisabled(TColor Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // The button's own enabled state.
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    TVariable* Variable() const { return FVariable; }
    TFeatureCategory Category() const { return FCategory; }
    QAction* FeatureAction() const { return FFeatureAction; }
    void SetFeatureAction(QAction* Value) { FFeatureAction = Value; }

    // Runs FeatureAction, or the warning beep when it is hidden, disabled or missing.
    void ButtonFeatureClick(QObject* Sender);

private:
    // Disabled: ColorDisabled; else checked: ColorChecked; else Color.
    void ApplyColor();

    QPointer<QWidget> FPanel;
    QPointer<TFeatureButtonPanel> FButtonPanel;
    TColor FColor;
    TColor FColorChecked;
    TColor FColorDisabled;
    bool FChecked = false;
    QString FHint;
    TVariable* FVariable;
    TFeatureCategory FCategory;
    QPointer<QAction> FFeatureAction;
};

class TCtlFeaturesPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // The buttons' height at 96 pixels per inch.
    static constexpr int ButtonHeight96 = 24;

    explicit TCtlFeaturesPanel(QWidget* Parent = nullptr);
    ~TCtlFeaturesPanel() override;

    // The content the start-up moves into the readings panel.
    QWidget* MainPnlFeatures() const { return FPanel; }
    QWidget* FlPFeatures() const { return FFlPFeatures; }
    const std::vector<std::unique_ptr<TFeatureButtonInfo>>& FeatureButtons() const { return FFeatureButtons; }
    // The info of the button of that variable; nullptr for none.
    TFeatureButtonInfo* FeatureButton(const QString& VariableName) const;

    // A button's height at a screen's scale (pixels per inch / 96).
    static int ButtonHeight(double ScreenRatio);
    // Raises EProgrammingError for tfcUnknown and values outside the enumeration.
    static bool CategoryVisible(TFeatureCategory Category, const TUIFlags& Flags);

    TFeatureButtonInfo* PrepareSinglePanel(TVariable* Variable, QAction* Action, TFeatureCategory Category);
    // Captions and hints from the variables again (the hints without their state).
    void UpdateFeaturesPanelStrings();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override { UpdateFeaturesPanelStrings(); }
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

private:
    void PrepareStandardFeaturesPanel();
    void FeatureVariableChanged(TFeatureButtonInfo* Info, const TVariableChange& Change);
    void MasterModeChanged(const TVariableChange& Change);
    void AutoClearChanged(const TVariableChange& Change);

    QPointer<QWidget> FPanel;
    QWidget* FFlPFeatures;
    std::vector<std::unique_ptr<TFeatureButtonInfo>> FFeatureButtons;
    TVariable* FAutoClearNotice = nullptr;
    TVariable* FAutoClearNote = nullptr;
    TVariable* FAutoClearWarning = nullptr;
    TVariable* FAutoClearCleared = nullptr;
};
