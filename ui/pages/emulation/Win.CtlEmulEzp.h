#pragma once
// TCtlEmulEzp: the EZP (analog pump-valve emulation) panel of output 1: the type, multiplier,
// offset, min./max. voltage, the input type with its firmware requirements, the parameters
// calculator, the "Renault group" modulation and the switch-off parameters the output page shows
// for old firmware. The min. and max. voltage bound each other exactly, so min never passes max.
// See TCtlEmulPanel. Main thread only.

#include "Win.CtlEmulPanel.h"

class QMenu;
class TEmulParamsCalculator;

class TCtlEmulEzp : public TCtlEmulPanel {
public:
    TCtlEmulEzp(QWidget* AOwner, const QString& Name);
    ~TCtlEmulEzp() override;

    TEmulParamsCalculator* Calculator() const { return FCalculator; }
    // Rebuilds the input-type menu from the edition's offer, the current type checked.
    void PopulateInputTypeMenu();
    // A chosen input type (1 .. 3): MAP needs emulation firmware 4 and In3 * MAP 5 on a connected
    // controller, which otherwise get the update offer and keep the type.
    void InputTypeClick(int Code);
    void UpdateInputTypeEnabled();
    // The type caption's colour, cursor and hint while a switch-off value is not its default.
    void DisablingParamsChanged();
    // Both switch-off values back to their defaults after the question; nothing when they are.
    void LblEzpTypeCaptionDblClick();
    // The external-emulator notice shows when neither the switch-off values nor "Copy to manual" do.
    void UpdateExternalEmulatorNotice();
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    QMenu* AdvPopMnEzpInputType() const { return FInputTypeMenu; }

protected:
    void PanelUpdated(bool OptionsVisible) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TEmulParamsCalculator* FCalculator = nullptr;
    QMenu* FInputTypeMenu = nullptr;
};
