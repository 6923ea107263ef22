// The plan list the collection server sends after a plan fetch, read into the
// plan codes the plan combo boxes offer. Both plan dialogs read it the same way.
//
// The text is read as it arrived (UTF-8), never after its conversion to the
// ANSI code page: a GBK trail byte can be 0x5C, which a JSON reader would take
// for an escape inside a string. Each code is then converted to the ANSI code
// page and cut to 63 bytes on a character boundary, so that it fits the frames
// and buffers it later travels in.
//
// Mode 0: a JSON array of plan objects; an element that is not an object or
// whose "planCode" is missing or not a string is skipped. Text after the first
// complete value is ignored. Mode 1: each "planNo" key followed by a quoted
// value, in the order of the text; the scan ends at a key without one. Any
// other mode gives nothing. Never throws; any thread; no state.
//
// A code that is not valid UTF-8, holds a NUL or a character the ANSI code page
// lacks is refused: converted, it would be shown and sent as another code than
// the server's (cut at the NUL, '?' for the character). `faulty` (when given) says whether
// the text was no plan list of its mode (mode 0: not JSON, not an array,
// nested too deep) or a code was refused; the login dialog then says the plan
// list failed instead of "no plan for this keyword".
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/CString.h"

// The longest plan code kept, in bytes of the ANSI code page.
inline constexpr int kPlanCodeBytes = 63;
// The largest plan-list text one frame can carry; bytes past it are not read.
inline constexpr std::size_t kPlanListMaxBytes = 65519;

std::vector<CString> ParsePlanCodes(int mode, std::string_view utf8, bool* faulty = nullptr);

// TRUE when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
