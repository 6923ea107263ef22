// COleDateTime: a date and time as days since 1899-12-30 (the fraction is the time
// of day) with a validity status instead of exceptions. Used to check dates typed
// by the operator: SetDate answers 0 for a real calendar date, 1 otherwise.
#pragma once

#include "platform/base/CString.h"

using DATE = double;

class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2, error = -1 };

    // The virtual clock's current local time.
    static COleDateTime GetCurrentTime();

    COleDateTime() = default;
    COleDateTime(DATE value) : m_dt(value) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // Year 100..9999, month 1..12, day within the month, hour < 24, minute and
    // second < 60; otherwise the status becomes invalid. Returns 0 when valid, 1 not.
    int SetDate(int year, int month, int day);
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetTime(int hour, int minute, int second);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // -1 (error) for a time that is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    struct Fields {
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    bool Split(Fields& f) const;
};
