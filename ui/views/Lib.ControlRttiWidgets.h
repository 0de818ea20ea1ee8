#pragma once
// The Delphi names of the stock Qt widgets' properties and events, for the binder and the event
// engine (Lib.ControlRtti), and the binder's category holders (the main window, named pages of a
// stacked widget).
//
// Events behave as their Delphi counterparts: an edit's and a track bar's OnChange and a check
// box's OnClick also fire when the program changes the value (TVclCommon's SafeSet* helpers block
// them); a combo box's OnChange fires for the user's choice only; setting a list box's ItemIndex
// fires nothing. Main thread.

#include <QObject>

// "Font" of a control: its text colour (a TColor) and point size.
class TControlFontProxy : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
public:
    explicit TControlFontProxy(QWidget* Control);
    int Color() const;
    void SetColor(int Value);
    int Size() const;
    void SetSize(int Value);

private:
    QWidget* FControl;
};

// "Brush" of a control: its filled background colour (a TColor).
class TControlBrushProxy : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    explicit TControlBrushProxy(QWidget* Control);
    int Color() const;
    void SetColor(int Value);

private:
    QWidget* FControl;
};

// Registers everything above; more than one call does nothing more.
void RegisterWidgetRtti();
