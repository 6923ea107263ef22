/*
 * Declares the objects built during static initialisation, and what that creation observed.
 */
#pragma once

#include "platform/gdi/DC.h"

namespace gditest
{

struct StaticObjects {
    StaticObjects();
    CFont font;
    CBrush brush;
    CPen pen;
    bool appExistedAtCreation = true;
    BOOL measuredBeforeApp = TRUE;
};

extern StaticObjects g_static;

} // namespace gditest
