// The simulated board as the testing programs' road tests set it up: powered
// with its switch recorded, the card in, frames every 5 ms; the transducers
// placed over concrete with a burst timed to the sampling interval; and the
// wait for the main screen's waveform to read a placement.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/base/BenchSettings.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiDriver.h"

namespace r8test
{

inline constexpr int kRoadWaitMs = 30000;

// The board as a road starts: power on with the switch recorded, the storage
// card in, a fresh board, a frame every 5 ms.
inline void StartRoadBoard()
{
    platform::bench::Set("power", "on_off", "record");
    platform::testing::InsertCard();
    platform::testing::ResetBoard();
    platform::testing::SetFramePeriod(5);
}

// Placement `index` defined as `placement` with a burst of 80 samples of
// `intervalUs` a period, decaying over 160 µs (three periods at least), and
// the transducers moved there.
inline void PlaceBurst(int index, platform::testing::PlacementSpec placement, double intervalUs)
{
    const double periodUs = 80.0 * intervalUs;
    placement.frequencyKhz = 1000.0 / periodUs;
    placement.decayPeriods = std::max(3.0, 160.0 / periodUs);
    platform::testing::DefinePlacement(index, placement);
    platform::testing::SetPlacement(index);
}

// Frames of the current placement reach the main screen's waveform view: its
// point reads `soundTime` within `tolerance` µs.
template <class MainDlg>
bool WaitForReading(platform::testing::UiDriver& d, MainDlg& dlg, double soundTime, double tolerance)
{
    return d.WaitUntil(
        [&] {
            const auto* p = dlg.m_pWaveView->m_pPoint;
            return p && p->m_nValid == 1 && std::fabs(p->m_fSoundTime - soundTime) <= tolerance;
        },
        kRoadWaitMs, "the view follows the transducers");
}

} // namespace r8test
