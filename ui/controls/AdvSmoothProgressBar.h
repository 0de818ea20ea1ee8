#pragma once
// TAdvSmoothProgressBar: a flat bar that fills from Minimum towards Position, with the value written
// over it in ValueFormat (a Delphi format of one floating-point argument). The text takes
// ValueFontColor over the empty part and ProgressFontColor over the filled one.
// TAdvSmoothProgressIndicator: the two-sided form; the bar fills from MidPoint towards Position,
// RightColor when Position lies above MidPoint, LeftColor below it.
// Colours are Delphi TColor values. Main thread only.

#include "Lib.Rtl.h"

#include <QFont>
#include <QString>
#include <QWidget>

class TAdvSmoothProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TAdvSmoothProgressBar(QWidget* AParent = nullptr);

    double Minimum() const { return FMinimum; }
    void SetMinimum(double Value);
    double Maximum() const { return FMaximum; }
    void SetMaximum(double Value);
    double Position() const { return FPosition; }
    void SetPosition(double Value);
    QString ValueFormat() const { return FValueFormat; }
    void SetValueFormat(const QString& Value);
    bool ValueVisible() const { return FValueVisible; }
    void SetValueVisible(bool Value);
    TColor ProgressColor() const { return FProgressColor; }
    void SetProgressColor(TColor Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    TColor ValueFontColor() const { return FValueFontColor; }
    void SetValueFontColor(TColor Value);
    TColor ProgressFontColor() const { return FProgressFontColor; }
    void SetProgressFontColor(TColor Value);
    QFont ValueFont() const { return font(); }
    void SetValueFont(const QFont& Value) { setFont(Value); }
    QFont ProgressFont() const { return FProgressFont; }
    void SetProgressFont(const QFont& Value);

    // The text drawn over the bar: ValueFormat of Position, "%.02f" when the format does not fit.
    QString ValueText() const;
    // The filled part in pixels, from FillStart() to the position clamped into the range.
    virtual QRect FillRect() const;

protected:
    // Where the fill begins (Minimum for the plain bar).
    virtual double FillStart() const { return FMinimum; }
    virtual TColor FillColor() const { return FProgressColor; }
    // The pixel x of a value, the range mapped onto the client width.
    int ValueToX(double Value) const;
    void paintEvent(QPaintEvent* Event) override;

private:
    double FMinimum = 0;
    double FMaximum = 100;
    double FPosition = 0;
    QString FValueFormat = QStringLiteral("%.0f");
    bool FValueVisible = true;
    TColor FProgressColor = 0x0000FF;
    TColor FBackgroundColor = clSilver;
    TColor FValueFontColor = clBlack;
    TColor FProgressFontColor = clWhite;
    QFont FProgressFont;
};

class TAdvSmoothProgressIndicator : public TAdvSmoothProgressBar {
    Q_OBJECT
public:
    explicit TAdvSmoothProgressIndicator(QWidget* AParent = nullptr);

    double MidPoint() const { return FMidPoint; }
    void SetMidPoint(double Value);
    TColor LeftColor() const { return FLeftColor; }
    void SetLeftColor(TColor Value);
    TColor RightColor() const { return FRightColor; }
    void SetRightColor(TColor Value);

protected:
    double FillStart() const override;
    TColor FillColor() const override;

private:
    double FMidPoint = 0;
    TColor FLeftColor = 0x00CCFF;
    TColor FRightColor = 0x00CC99;
};
