#pragma once
// Keys as the controls' key events report them: Windows virtual-key codes, so that a handler can
// tell the number pad's plus and minus (VK_ADD, VK_SUBTRACT) from the main keyboard's (VK_OEM_PLUS,
// VK_OEM_MINUS), which Qt reports as the same key with a keypad flag.

#include "Lib.Enum.h"

#include <QtGlobal>

class QKeyEvent;

ORVEX_ENUM(TShiftStateElement, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
using TShiftState = TSet<TShiftStateElement>;

using TVirtualKey = quint16;

constexpr TVirtualKey VK_BACK = 0x08;
constexpr TVirtualKey VK_TAB = 0x09;
constexpr TVirtualKey VK_RETURN = 0x0D;
constexpr TVirtualKey VK_ESCAPE = 0x1B;
constexpr TVirtualKey VK_SPACE = 0x20;
constexpr TVirtualKey VK_PRIOR = 0x21;
constexpr TVirtualKey VK_NEXT = 0x22;
constexpr TVirtualKey VK_END = 0x23;
constexpr TVirtualKey VK_HOME = 0x24;
constexpr TVirtualKey VK_LEFT = 0x25;
constexpr TVirtualKey VK_UP = 0x26;
constexpr TVirtualKey VK_RIGHT = 0x27;
constexpr TVirtualKey VK_DOWN = 0x28;
constexpr TVirtualKey VK_INSERT = 0x2D;
constexpr TVirtualKey VK_DELETE = 0x2E;
constexpr TVirtualKey VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
constexpr TVirtualKey VK_MULTIPLY = 0x6A;
constexpr TVirtualKey VK_ADD = 0x6B;
constexpr TVirtualKey VK_SUBTRACT = 0x6D;
constexpr TVirtualKey VK_DECIMAL = 0x6E;
constexpr TVirtualKey VK_DIVIDE = 0x6F;
constexpr TVirtualKey VK_F1 = 0x70;  // .. VK_F24 = 0x87
constexpr TVirtualKey VK_OEM_PLUS = 0xBB;
constexpr TVirtualKey VK_OEM_COMMA = 0xBC;
constexpr TVirtualKey VK_OEM_MINUS = 0xBD;
constexpr TVirtualKey VK_OEM_PERIOD = 0xBE;
// Letters and the main keyboard's digits are their upper-case ASCII codes ('A', '0').

// The virtual key of a key event; 0 for a key without one.
TVirtualKey VirtualKeyOf(const QKeyEvent* Event);
// Shift, Ctrl and Alt of a key or mouse event's modifiers.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers);
