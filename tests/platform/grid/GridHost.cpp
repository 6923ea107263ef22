/*
 * Hooks the host window's left-button press to OnLButtonDown, which counts taps.
 */
#include "GridHost.h"

namespace gridtest
{

BEGIN_MESSAGE_MAP(Host, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

} // namespace gridtest
