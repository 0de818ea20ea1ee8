#pragma once
// TEmulParamsCalculator: the "Parameters calculator" group of the manual EZP and EOC panels. It
// finds the multiplier and offset of output = multiplier x input + offset from two measured points
// (point 1 taken at idle on petrol with "Determine", point 2 typed in), checks points and results
// against their ranges, and writes the results into the selected emulation values after a
// question. The four points are local variables of the emulation module's UI state; the group
// holds only the last results. Owned by its panel. Main thread only.

#include "Lib.Binder.h"

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;
class TAdvGlowButton;
class TAdvGroupBox;
class TDoubleVariable;
class TModuleEmul;

class TEmulParamsCalculator : public QObject {
public:
    enum TKind { ckEzp, ckEoc };
    static constexpr double KInputMin = 0.01;
    static constexpr double KInputMax = 5.0;
    static constexpr double KMultiplierLimit = 50;
    static constexpr double KOffsetLimit = 32;
    static constexpr int KIdleRpmMin = 450;   // exclusive
    static constexpr int KIdleRpmMax = 1000;  // exclusive

    struct TResult {
        bool InputValid = false;
        bool CalculationsValid = false;
        double Multiplier = 0;  // rounded to two decimals, halves to even
        double Offset = 0;
    };
    static TResult Calculate(double X1, double Y1, double X2, double Y2);

    // Builds the group "GrBCalculator" in Parent at (Left, Top) and binds the point edits.
    TEmulParamsCalculator(TKind Kind, QWidget* Parent, int Left, int Top);
    ~TEmulParamsCalculator() override;

    TAdvGroupBox* GrBCalculator() const { return FGroup; }
    bool InputValid() const { return FResult.InputValid; }
    bool CalculationsValid() const { return FResult.CalculationsValid; }
    double CalcedMultiplier() const { return FResult.Multiplier; }
    double CalcedOffset() const { return FResult.Offset; }

    void CalculateParameters();
    void ShowCalculation();
    void UpdateCyclicValues();
    void RetranslateUI();
    // EZP: the input column and its hints follow the selected input type.
    void InputTypeChanged();
    void DetermineIdlePointClick();
    void ApplyClick();

    bool DetermineAllowed() const;
    bool ApplyAllowed() const;

private:
    QString Name(const char* Part) const;
    QLabel* AddLabel(const QString& Name, const QString& Text, int Left, int Top, int Width);
    QLineEdit* AddEdit(const QString& Name, TDoubleVariable* Variable, int Left, int Top);
    QString InputColumnName() const;

    TKind FKind;
    QString FTag;  // "Ezp" or "Eoc"
    TResult FResult;
    TAdvGroupBox* FGroup = nullptr;
    QLabel* FMultiplierValue = nullptr;
    QLabel* FOffsetValue = nullptr;
    QLabel* FInputCaption = nullptr;
    QLabel* FP1Caption = nullptr;
    QLabel* FP2Caption = nullptr;
    QLabel* FP2FillManually = nullptr;
    QLabel* FP1XUnit = nullptr;
    QLabel* FP2XUnit = nullptr;
    TAdvGlowButton* FDetermine = nullptr;
    TAdvGlowButton* FApply = nullptr;
};
