// The calibration reminder's day arithmetic, on local wall-clock fields in 64
// bits (certificate dates after 2038 count like any other).
#pragma once

#include "platform/base/Win32Types.h"

// Whole days from the certificate date at 00:00:00 to `now`, the difference
// rounded by half a second toward zero. FALSE when the certificate date is not
// a calendar date (year 100..9999, day within its month).
BOOL CertificateElapsedDays(const SYSTEMTIME& now, int year, int month, int day, LONGLONG& days);
// Due when both dates are valid, now is not before the certificate date and the
// elapsed days reach (cycle + 1) x 183.
BOOL IsCalibrationDue(const SYSTEMTIME& now, int year, int month, int day, int cycle);
