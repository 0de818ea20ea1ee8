#pragma once
// TYEdit: a single-line edit that accepts from the keyboard only the characters of its class
// (integer, floating-point, date, time, a custom set or all), with an optional small button inside
// its right edge and Enter, Up and Down turned into clicks of that button. The program's numeric
// settings use it with an inactive button.
//
// Filtering: a typed character with a code from 32 to 255 outside the class gets the system's
// default beep (through the platform object) and is not inserted; other codes pass. The decimal,
// date and time separators are the process format settings' at the moment of the key. A key of
// FilterKeys runs DoButtonClick and goes no further: neither OnKeyDown nor the edit itself sees it.
// Enter never inserts anything or beeps.
//
// TYEditCalendar is the month calendar that a bsCalendar button pops up below the edit. Main
// thread only.

#include "Lib.Enum.h"
#include "Lib.Rtl.h"

#include <QIcon>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

class QCalendarWidget;
class QEventLoop;
class QKeyEvent;

ORVEX_ENUM(TYCharsType, etAll, etCustom, etInteger, etFloat, etDate, etTime);
ORVEX_ENUM(TYEditBtnStyle, bsCustom, bsEllipsis, bsCombo, bsForm, bsCalendar);
ORVEX_ENUM(TFilterKeyType, fkUpArrow, fkDownArrow, fkReturn);
using TFilterKeysType = TSet<TFilterKeyType>;

// The embedded button: 16 pixels wide, arrow cursor; a stock picture per style unless a glyph is
// set. While pressed it shows a shadow frame with a face-coloured frame inside it.
class TYEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TYEditButton(QWidget* AParent = nullptr);

    bool FActive = true;
    bool FDropDown = false;
    TYEditBtnStyle FStyle = bsCustom;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TYEdit : public QLineEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TKeyDownEvent = std::function<void(QObject* Sender, QKeyEvent* Event)>;

    explicit TYEdit(QWidget* AParent = nullptr);

    TYCharsType EditCharsType() const { return FCharsType; }
    void SetEditCharsType(TYCharsType Value) { FCharsType = Value; }
    // Latin-1 characters accepted besides the class (ignored with etAll).
    QString EditAddValidChars() const { return FAddValidChars; }
    void SetEditAddValidChars(const QString& Value) { FAddValidChars = Value; }
    bool ButtonActive() const { return FButton->FActive; }
    void SetButtonActive(bool Value);
    bool ButtonDropDown() const { return FButton->FDropDown; }
    void SetButtonDropDown(bool Value);
    QIcon ButtonGlyph() const { return FButton->icon(); }
    // A glyph makes the style bsCustom.
    void SetButtonGlyph(const QIcon& Value);
    QString ButtonHint() const { return FButton->toolTip(); }
    void SetButtonHint(const QString& Value) { FButton->setToolTip(Value); }
    TYEditBtnStyle ButtonStyle() const { return FButton->FStyle; }
    void SetButtonStyle(TYEditBtnStyle Value);
    TFilterKeysType FilterKeys() const { return FFilterKeys; }
    void SetFilterKeys(const TFilterKeysType& Value) { FFilterKeys = Value; }
    // The 3-D look: the button sits 4 pixels in from the right and spans the height less 4;
    // without it 1 pixel in, from 1 pixel below the top, the height less 2.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TYEditButton* Button() const { return FButton; }

    // Called after every button click (also of a filter key).
    TNotifyEvent OnButtonClick;
    // The edit's own key-down handler: every key that is not a filter key, before the edit.
    TKeyDownEvent OnKeyDown;

    // Whether the class (and the extra characters) accepts C; always true outside 32 .. 255.
    bool AcceptsChar(QChar C) const;
    virtual void RepositionButton();
    // With the calendar style: the date picked in the calendar replaces the text (in the short
    // date format, all selected). Then OnButtonClick.
    virtual void DoButtonClick();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TYCharsType FCharsType = etAll;
    QString FAddValidChars;
    TYEditButton* FButton;
    TFilterKeysType FFilterKeys{fkUpArrow, fkDownArrow, fkReturn};
    bool FCtl3D = true;
};

// The pop-up month calendar of a bsCalendar button, owned by its edit.
class TYEditCalendar : public QWidget {
    Q_OBJECT
public:
    // The pop-up's left edge lies this many pixels left of the edit's right edge.
    static constexpr int PopupOffset = 214;

    explicit TYEditCalendar(TYEdit* AOwner);

    // Shows the calendar one pixel below the edit, right-aligned with it (left-aligned when that
    // would start left of the window's client area), on EditDate when it is positive, and waits
    // until it hides: Enter or a double click chose a date (true, the date in EditDate), Escape or
    // a click elsewhere cancelled (false). The focus goes back to the edit.
    bool Execute(TDateTime& EditDate);
    QCalendarWidget* Calendar() const { return FCalendar; }

    bool FSelected = false;

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    TYEdit* FEdit;
    QCalendarWidget* FCalendar;
    bool FOpen = false;
    QEventLoop* FLoop = nullptr;  // the wait of Execute
};
