#pragma once
// TDlgColorSelect: picks the 24-bit colour of a controller colour variable (the RGB driver panel's
// LEDs). Twelve presets, the full colour dialog and the current and new colour side by side. Every
// colour the user tries is written into the variable at once, so the real panel shows it while the
// user chooses; closing without OK writes the old colour back. One shared instance, made on first
// use and hidden between uses. Colours are TColor values (0x00BBGGRR). Main thread only.

#include "Lib.Binder.h"
#include "Lib.Rtl.h"

#include <QDialog>
#include <QPushButton>
#include <array>

class QColorDialog;
class QLabel;
class TVariable;

// A smooth button filled with its colour. A double click, Enter and Esc are its owner's to handle.
class TColorPresetButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorPresetButton(QWidget* Parent = nullptr) : QPushButton(Parent) {}
    TColor Color = 0;
    std::function<void()> OnDblClick;
    // Enter (true) or Esc (false) while the button has the focus.
    std::function<void(bool Ok)> OnCloseKey;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};

class TDlgColorSelect : public QDialog {
    Q_OBJECT
public:
    struct TPreset {
        const char* Name;  // the hint's colour name
        TColor Color;
    };
    // The twelve presets in button order.
    static const std::array<TPreset, 12>& Presets();
    // "RGB: (r,g,b)", red from the low byte.
    static QString ColorCaption(TColor Color);

    explicit TDlgColorSelect(QWidget* Parent = nullptr);
    ~TDlgColorSelect() override;

    // Shows the dialog modally for AVariable at (20, 20) of AControl's client area; OnColorChange
    // (may be empty) hears every change of the new colour, the unchanged one at opening included.
    // Afterwards the caller reads Confirmed, ColorOld and ColorNew.
    static void ShowEditor(QWidget* AControl, TVariable* AVariable,
                           const TVariableChangeEvent& OnColorChange);
    // The shared instance, or nullptr before the first use.
    static TDlgColorSelect* Instance();

    bool Confirmed() const { return FConfirmed; }
    TColor ColorOld() const { return FColorOld; }
    void SetColorOld(TColor Value);
    TColor ColorNew() const { return FColorNew; }
    // Recolours the new panel, writes the variable and calls the change handler.
    void SetColorNew(TColor Value);

    // Closes as cancelled (the old colour goes back into the variable); nothing when hidden.
    void CancelForm();

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormShow();
    void PnlColorNewClick();
    void PaintPanel(QLabel* Panel, TColor Color);

    bool FConfirmed = false;
    TVariable* FVariable = nullptr;  // not owned
    TVariableChangeEvent FOnColorChange;
    TColor FColorOld = 0;
    TColor FColorNew = 0;
    QLabel* PnlColorOld;
    QLabel* PnlColorNew;
    std::array<TColorPresetButton*, 12> FButtons{};
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QColorDialog* StdColorSelect = nullptr;
};
