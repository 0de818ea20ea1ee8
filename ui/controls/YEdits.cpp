/*
 * Provides a line edit that filters typed characters by class, carries a small button inside its
 * right edge, and can pop up a month calendar that writes the chosen date back. Keys reach
 * TYEdit::keyPressEvent first. Filter keys go straight to DoButtonClick, and the other keys are
 * checked character by character against AcceptsChar. DoButtonClick opens a TYEditCalendar for the
 * calendar style: its Execute runs a nested event loop that only hideEvent ends. The edit reads
 * and writes the button's public fields FActive, FDropDown and FStyle directly, and
 * RepositionButton must run after anything that changes the button's size or visibility.
 */
#include "YEdits.h"

#include "AdvStyler.h"
#include "Lib.PlatformUtil.h"
#include "RegCompVerInfo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("YEdits", "$Revision: 5136 $", "$Date: 2011-02-02 $");

}  // namespace

namespace {

// The low byte of a separator, as the filter compares characters.
QChar LowByte(QChar C) {
    // Masks the code to 8 bits, so a separator above 255 is matched by its low byte alone: 0x2024
    // & 0xFF gives 0x24, and the filter then accepts that character instead.
    return QChar(C.unicode() & 0xFF);
}

const QDate DelphiEpoch(1899, 12, 30);

// floor drops the time-of-day fraction and rounds negatives down: 2.75 becomes the epoch plus 2
// days, and -0.5 becomes the epoch minus 1 day.
QDate ToQDate(TDateTime Value) {
    return DelphiEpoch.addDays(static_cast<qint64>(std::floor(Value)));
}

TDateTime FromQDate(const QDate& Date) {
    // Gives whole days only, so the result carries no time fraction.
    return static_cast<TDateTime>(DelphiEpoch.daysTo(Date));
}

}  // namespace

// --- TYEditButton

TYEditButton::TYEditButton(QWidget* AParent) : QToolButton(AParent) {
    setCursor(Qt::ArrowCursor);
    // Without focus, a click on the button leaves the caret and selection in the edit.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    // RepositionButton keeps this width and only sets the height and position.
    resize(16, height());
}

void TYEditButton::paintEvent(QPaintEvent* Event) {
    // The base paint comes first, so a stock picture is drawn over the button face; with an icon
    // or bsCustom only the base paint shows.
    QToolButton::paintEvent(Event);
    QPainter p(this);
    if (icon().isNull() && FStyle != bsCustom) {
        // The stock pictures, drawn in the button's text colour.
        const QColor ink =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        p.setPen(ink);
        p.setBrush(ink);
        const QPoint c = rect().center();
        switch (FStyle) {
            case bsEllipsis:
                // Three 2×2 dots, 4 pixels apart, a little below the centre.
                for (int dx : {-4, 0, 4}) {
                    p.drawRect(c.x() + dx - 1, c.y() + 2, 1, 1);
                }
                break;
            case bsCombo:
                p.drawPolygon(QPolygon(
                    {QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 3, c.y() - 1), QPoint(c.x(), c.y() + 2)}));
                break;
            case bsForm:
                p.setBrush(Qt::NoBrush);
                p.drawRect(c.x() - 4, c.y() - 3, 8, 7);
                p.drawLine(c.x() - 4, c.y() - 2, c.x() + 4, c.y() - 2);
                break;
            case bsCalendar:
                p.setBrush(Qt::NoBrush);
                p.drawRect(c.x() - 4, c.y() - 4, 8, 8);
                p.drawLine(c.x() - 4, c.y() - 2, c.x() + 4, c.y() - 2);
                p.drawPoint(c.x() - 2, c.y() + 1);
                p.drawPoint(c.x() + 1, c.y() + 1);
                p.drawPoint(c.x() - 2, c.y() + 3);
                break;
            default:
                break;
        }
    }
    // The pressed frame is drawn last so it lies over both the face and the picture; a checked
    // drop-down button keeps it while it stays down.
    if (isDown() || isChecked()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(ColorToQColor(clSystemColor | 16));  // the button shadow
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(ColorToQColor(clBtnFace));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

// --- TYEdit

TYEdit::TYEdit(QWidget* AParent) : QLineEdit(AParent), FButton(new TYEditButton(this)) {
    FButton->setObjectName(QStringLiteral("Button"));
    // The lambda goes through DoButtonClick, which is virtual, so a subclass's override also
    // handles mouse clicks.
    connect(FButton, &QToolButton::clicked, this, [this] { DoButtonClick(); });
    // Lays the button out once at construction; resizeEvent and the setters call it again later.
    RepositionButton();
}

void TYEdit::SetButtonActive(bool Value) {
    FButton->FActive = Value;
    // An inactive button is both hidden and disabled, so neither a mouse click nor its clicked
    // signal can reach DoButtonClick.
    FButton->setVisible(Value);
    FButton->setEnabled(Value);
    RepositionButton();
}

void TYEdit::SetButtonDropDown(bool Value) {
    FButton->FDropDown = Value;
    // A drop-down button toggles down and up with each click; turning the mode off also releases
    // it, so it cannot stay drawn as pressed.
    FButton->setCheckable(Value);
    if (!Value) {
        FButton->setChecked(false);
    }
}

void TYEdit::SetButtonGlyph(const QIcon& Value) {
    FButton->setIcon(Value);
    FButton->FStyle = bsCustom;
    FButton->update();
}

void TYEdit::SetButtonStyle(TYEditBtnStyle Value) {
    FButton->FStyle = Value;
    FButton->update();
}

void TYEdit::SetCtl3D(bool Value) {
    FCtl3D = Value;
    RepositionButton();
}

bool TYEdit::AcceptsChar(QChar C) const {
    const char16_t code = C.unicode();
    // Control characters and anything past Latin-1 always pass, so Backspace, Tab and non-Latin
    // letters are never blocked, even with etCustom.
    if (code < 32 || code > 255 || FCharsType == etAll) {
        return true;
    }
    // The extra characters are checked before the class, so they also widen the integer, float,
    // date and time classes.
    if (FAddValidChars.contains(C)) {
        return true;
    }
    const bool digit = code >= u'0' && code <= u'9';
    const bool sign = code == u'+' || code == u'-';
    // The settings are read on every call, so a change of the process format takes effect at the
    // next key.
    const TFormatSettings settings = ProcessFormatSettings();
    switch (FCharsType) {
        case etInteger:
            // With etInteger, '7' and '-' pass but '.' is refused unless it is among the extra
            // characters.
            return digit || sign;
        case etFloat:
            return digit || sign || code == u'E' || code == u'e' || C == LowByte(settings.DecimalSeparator);
        case etDate:
            return digit || C == LowByte(settings.DateSeparator);
        case etTime:
            return digit || C == LowByte(settings.TimeSeparator);
        default:  // etCustom: only the extra characters
            return false;
    }
}

void TYEdit::RepositionButton() {
    if (FButton->FActive) {
        const int w = FButton->width();
        if (FCtl3D) {
            // In the 3-D look the button starts at the top edge; only its right and bottom sides
            // are inset by 4 pixels.
            FButton->setGeometry(width() - w - 4, 0, w, height() - 4);
        } else {
            FButton->setGeometry(width() - w - 1, 1, w, height() - 2);
        }
        // The text ends 2 pixels before the button.
        setTextMargins(0, 0, w + 2, 0);
    } else {
        // An inactive button collapses to zero height and gives its margin back to the text.
        FButton->setGeometry(0, 0, FButton->width(), 0);
        setTextMargins(0, 0, 0, 0);
    }
}

void TYEdit::DoButtonClick() {
    if (FButton->FStyle == bsCalendar) {
        // A fresh pop-up is made per click, parented to the edit, so it is also destroyed if the
        // edit is.
        auto* calendar = new TYEditCalendar(this);
        TDateTime date = 0;
        if (!TryStrToDateTime(text(), date, ProcessFormatSettings())) {
            // An unparsable text yields 0, and Execute then leaves the calendar on its own current
            // selection.
            date = 0;
        }
        // Execute spins a nested event loop in which the edit may be destroyed; the guarded
        // pointer tells whether `this` still exists afterwards.
        const QPointer<TYEdit> self(this);
        const bool chosen = calendar->Execute(date);
        if (!self) {
            // The calendar was a child of the edit and went with it, so it must not be deleted
            // here.
            return;
        }
        if (chosen && date > 0) {
            setText(FormatDateTime(QStringLiteral("ddddd"), date, ProcessFormatSettings()));
            selectAll();
        }
        delete calendar;
    }
    // Runs for every style, after any calendar text change, and also when the calendar was
    // cancelled.
    if (OnButtonClick) {
        OnButtonClick(this);
    }
}

void TYEdit::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    // Enter comes in two keys, main keyboard and keypad, and both count as fkReturn.
    if (((key == Qt::Key_Return || key == Qt::Key_Enter) && FFilterKeys.Contains(fkReturn)) ||
        (key == Qt::Key_Up && FFilterKeys.Contains(fkUpArrow)) ||
        (key == Qt::Key_Down && FFilterKeys.Contains(fkDownArrow))) {
        // Accepting and returning here keeps the key from OnKeyDown and from the line edit, so Up
        // and Down move no cursor and Enter never triggers a default button.
        Event->accept();
        DoButtonClick();
        return;
    }
    if (OnKeyDown) {
        // The handler runs before filtering, so it also sees keys whose characters are then
        // refused.
        OnKeyDown(this, Event);
    }
    // One refused character blocks the whole event, including the other characters of a composed
    // or pasted key text.
    for (QChar c : Event->text()) {
        if (!AcceptsChar(c)) {
            Event->accept();
            if (PlatformUtil) {
                PlatformUtil->PlayBeep(mtCustom);  // the system's default sound
            } else {
                QApplication::beep();
            }
            return;
        }
    }
    QLineEdit::keyPressEvent(Event);
}

void TYEdit::resizeEvent(QResizeEvent* Event) {
    QLineEdit::resizeEvent(Event);
    // Keeps the button glued to the right edge and its height matched to the edit.
    RepositionButton();
}

// --- TYEditCalendar

TYEditCalendar::TYEditCalendar(TYEdit* AOwner)
    : QWidget(AOwner, Qt::Popup | Qt::FramelessWindowHint),
      FEdit(AOwner),
      FCalendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("YEditCalendar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(FCalendar);
    FCalendar->setObjectName(QStringLiteral("Calendar"));
    FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // No mark on today: every date looks the same until chosen.
    QTextCharFormat plain;
    // An empty format on today's date replaces the widget's default highlight.
    FCalendar->setDateTextFormat(QDate::currentDate(), plain);
    QPalette palette = FCalendar->palette();
    palette.setColor(QPalette::Base, ColorToQColor(clInfoBk));
    FCalendar->setPalette(palette);
    // Only the family and size of the edit's font carry over; bold, italic, underline and
    // strike-out are cleared.
    if (AOwner) {
        QFont font = AOwner->font();
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        setFont(font);
    }
    // Enter and a double click choose the date.
    connect(FCalendar, &QCalendarWidget::activated, this, [this] {
        FSelected = true;
        hide();
    });
    // The pop-up stays hidden until Execute places and shows it.
    hide();
}

bool TYEditCalendar::Execute(TDateTime& EditDate) {
    // Cleared first, so a cancel leaves false even after an earlier choice.
    FSelected = false;
    if (EditDate > 0) {
        FCalendar->setSelectedDate(ToQDate(EditDate));
    }
    // The size must be final before the position is worked out.
    adjustSize();
    const QPoint editBottomRight = FEdit->mapToGlobal(QPoint(FEdit->width(), FEdit->height()));
    const QPoint editLeft = FEdit->mapToGlobal(QPoint(0, 0));
    // With the edit's right edge at screen x 600, the pop-up starts at 600 - 214 = 386; if the
    // window's left edge is at 400, it starts at the edit's left edge instead.
    int left = editBottomRight.x() - PopupOffset;
    const QWidget* form = FEdit->window();
    if (left < form->mapToGlobal(QPoint(0, 0)).x()) {
        left = editLeft.x();
    }
    move(left, editBottomRight.y() + 1);
    FEdit->selectAll();
    FOpen = true;
    show();
    FCalendar->setFocus();
    QEventLoop loop;
    FLoop = &loop;
    const QPointer<TYEditCalendar> self(this);
    // If the pop-up was already hidden during show, hideEvent has run with no loop to quit, and
    // exec would wait forever, so the wait is skipped.
    if (FOpen) {
        loop.exec();
    }
    if (!self) {
        return false;  // the edit went, and this calendar with it
    }
    // The local loop is about to go, and hideEvent must not reach it afterwards.
    FLoop = nullptr;
    if (FSelected) {
        EditDate = FromQDate(FCalendar->selectedDate());
    }
    FEdit->setFocus();
    return FSelected;
}

void TYEditCalendar::hideEvent(QHideEvent* Event) {
    // Every hide ends the wait: a chosen date, Escape, a click outside the pop-up, or a hide from
    // code.
    FOpen = false;
    if (FLoop) {
        FLoop->quit();
    }
    QWidget::hideEvent(Event);
}
