#pragma once
#include "rtl/SysUtils.h"

#include <cstdint>

namespace rtl {

// A day (whole) and a time of day: before 30/12/1899 the time counts away
// from zero, so the whole part stays the day and the fraction is the time.
TDateTime CombineDateTime(TDateTime date, TDateTime time);
// The day (whole part) and the time of day in milliseconds of dt, rounded
// to the millisecond (a round-up to midnight moves to the next day).
void SplitDateTime(TDateTime dt, int64_t& days, int64_t& msOfDay);
// Days since 30/12/1899 and milliseconds of that day as a date-time.
TDateTime DateTimeFromDays(int64_t days, int64_t msOfDay);

}  // namespace rtl
