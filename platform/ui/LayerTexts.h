// The window system's own texts (framework messages, message-box buttons), kept
// in the layer's resources (resources/platform/resources.txt).
#pragma once

#include "platform/base/CString.h"

namespace platform::ui
{

enum : UINT {
    kTextParseInt = 61700,
    kTextParseReal = 61701,
    kTextRangeInt = 61702,
    kTextRangeReal = 61703,
    kTextMaxChars = 61704,
    kTextOk = 61710,
    kTextCancel = 61711,
    kTextYes = 61712,
    kTextNo = 61713,
    kTextAbort = 61714,
    kTextRetry = 61715,
    kTextIgnore = 61716,
};

CString LayerText(UINT id);

} // namespace platform::ui
