#pragma once
// "Select colors": the colour of each of the 16 recorder channels. Built anew at every opening
// from the channel variables of the first recorder view and the colours of the recorder settings;
// a choice is stored at once (the settings section is written only when the colour changed) and
// every recorder view is told. Opened modally by the controller's "Select colors..." action, which
// sets RecorderColorsMarkedChannel first; the dialog resets it. Main thread only.

#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <array>
#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QWidget;
class TAdvGlowButton;
class TAdvGroupBox;
class TDataRecorder;

// The channel (1-based) whose box the next colour dialog borders orange; 0 for none.
extern int RecorderColorsMarkedChannel;

// A colour button with a drop-down of fixed entries: a full-width default entry, 16 colour
// buttons two to a row and a full-width entry that opens the desktop colour dialog. Choosing an
// entry makes it the selected colour and runs OnSelect.
class TRecorderColorSelector : public QWidget {
    Q_OBJECT
public:
    // Entry indexes: 0 the default entry, 1..16 the colour buttons in menu order, 17 "More colors...".
    static constexpr int KDefaultEntry = 0;
    static constexpr int KMoreColorsEntry = 17;

    TRecorderColorSelector(TColor DefaultColor, const std::array<TColor, 16>& ButtonColors, QWidget* Parent);

    TColor SelectedColor() const { return FSelected; }
    void SetSelectedColor(TColor Value);
    // The colour an entry stands for (the default entry its default colour).
    TColor EntryColor(int Entry) const;
    // What a click on the entry does; "More colors..." opens the colour dialog (Cancel changes nothing).
    void ChooseEntry(int Entry);
    QMenu* DropDown() const { return FMenu; }
    // The custom colours of the desktop colour dialog, kept from its last OK.
    const QList<QColor>& CustomColors() const { return FCustomColors; }

    std::function<void(TRecorderColorSelector* Sender, TColor Color)> OnSelect;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void Choose(TColor Color);
    void BuildMenu();

    TColor FDefaultColor;
    std::array<TColor, 16> FButtonColors;
    TColor FSelected = 0;
    QMenu* FMenu;
    QList<QColor> FCustomColors;
};

class TDlgRecorderColors : public QDialog {
    Q_OBJECT
public:
    TDlgRecorderColors(TDataRecorder* Recorder, QWidget* Parent = nullptr);

    TRecorderColorSelector* Selector(int Channel) const {
        return FSelectors.at(static_cast<std::size_t>(Channel));
    }
    TAdvGroupBox* ColorBox(int Channel) const { return FBoxes.at(static_cast<std::size_t>(Channel)); }
    // "Default": after the question every channel takes its standard colour.
    void AdvGwBStandardColorsClick();

    QWidget* ColorsGrid;
    TAdvGlowButton* AdvGwBStandardColors;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

private:
    void SelectorSelect(int Channel, TColor Color);

    TDataRecorder* FRecorder;
    TOrderArray FOrder;
    std::array<TRecorderColorSelector*, 16> FSelectors{};
    std::array<TAdvGroupBox*, 16> FBoxes{};
};
