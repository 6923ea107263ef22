// The input pad's check and reformatting of one value by its input kind (the
// part of CDlgMainboard::CheckInput that does not touch the screen).
//
//   kind 0     at most nLimit bytes in code page 936, first character no blank
//   kinds 1, 2 a decimal number within valueMin..valueMax (as floats), at most
//              nLimit decimals; rewritten with nLimit decimals
//   kinds 3, 4 an integer within valueMin..valueMax (as ints); rewritten plainly
//   any kind   not empty; other kinds never pass
//
// A number is the whole text, as the kind's keypad types it, read as every
// number field reads it (platform::ui::ReadTypedNumber): ASCII digits, a '.'
// among them for kinds 1 and 2, a leading '-' for kinds 1 and 3 ("5.", ".5",
// "-.5" are numbers; the point or sign alone, ".", "-", "-.", reads 0 and is
// rewritten as 0). Any other text (letters, blanks, '+', a comma, an exponent,
// other digits, typed on a PC keyboard) is out of range and keeps its text.
//
// Safe forms: a decimal value that is not finite, and an integer whose digits do
// not fit 64 bits, count as out of range and keep their text, there being no
// value to write.
//
// The message texts come from the current resource module (the library's, while
// the pad runs), in the block's language; other languages get empty texts.
#pragma once

#include "keyboard/KeyboardParam.h"
#include "platform/base/CString.h"

// Checks `text` and rewrites it in place; `warning` gets the message followed by
// its detail, empty when the value passes.
BOOL CheckPadInput(const KeyboardParam& param, CString& text, CString& warning);
