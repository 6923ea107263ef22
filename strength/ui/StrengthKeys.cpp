// The battery service's state for the main dialog.
#include "framework/UiState.h"
#include "platform/devices/BatteryStateNotifier.h"
#include "strength/ui/StrengthDlg.h"

static_assert(WM_BATTERY_STATE == platform::devices::kBatteryStateMessage);

// The battery service of the platform posts it from inside this process; the
// window system offers no way to post into the process from outside (see the
// header), so the state is taken as it comes. Only 1 and 0 start anything.
LRESULT CStrengthDlg::OnBatteryState(WPARAM wParam, LPARAM lParam)
{
    m_nBatteryState = static_cast<int>(wParam);
    return OnBatteryLevel(wParam, lParam);
}
