/*
 * Maps Qt key events to Windows virtual-key codes and Qt modifiers to the shift-state set. The
 * keypad modifier is checked first, so one Qt key can give a number-pad code there and a
 * main-keyboard code elsewhere; a key in neither mapping gives 0.
 */
#include "AdvKeys.h"

#include <QKeyEvent>

TVirtualKey VirtualKeyOf(const QKeyEvent* Event) {
    const int key = Event->key();
    const bool keypad = Event->modifiers().testFlag(Qt::KeypadModifier);
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            // Qt's digit codes are consecutive: keypad 7 gives VK_NUMPAD0 + 7, which is 0x67.
            return TVirtualKey(VK_NUMPAD0 + (key - Qt::Key_0));
        }
        switch (key) {
            case Qt::Key_Plus:
                return VK_ADD;
            case Qt::Key_Minus:
                return VK_SUBTRACT;
            case Qt::Key_Asterisk:
                return VK_MULTIPLY;
            case Qt::Key_Slash:
                return VK_DIVIDE;
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return VK_DECIMAL;
            default:
                break;  // the keypad's arrows, Enter and so on are the ordinary keys
        }
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return TVirtualKey(key);  // Qt's codes for these are their ASCII codes
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F5 is four past F1 and gives VK_F1 + 4, which is 0x74.
        return TVirtualKey(VK_F1 + (key - Qt::Key_F1));
    }
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Backtab is Qt's code for Shift+Tab; it gives VK_TAB too, so a handler tells the two
        // apart only by the shift state.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return VK_OEM_PLUS;  // one key on the main keyboard
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        default:
            return 0;
    }
}

// Only Shift, Ctrl and Alt are read; Meta and the keypad flag are dropped, and the mouse-button
// and double-click elements are never set here.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers) {
    TShiftState s;
    if (Modifiers.testFlag(Qt::ShiftModifier)) {
        s.Include(ssShift);
    }
    if (Modifiers.testFlag(Qt::ControlModifier)) {
        s.Include(ssCtrl);
    }
    if (Modifiers.testFlag(Qt::AltModifier)) {
        s.Include(ssAlt);
    }
    return s;
}
