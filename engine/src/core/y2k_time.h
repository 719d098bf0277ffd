// Time conversions and the [intl] date formatter (exported in quillan_time.h).
#pragma once

#include "quillan_time.h"

// The leading fields of a ReportLanguage as the date formatter reads them:
// the four name tables, then 77 further text pointers, the four [intl] texts
// (sDate, sTime, two formats) and the date order. The owner of ReportLanguage
// must keep this prefix in this order.
struct ReportLanguageDateView {
  const char* shortWeekdays[7];
  const char* longWeekdays[7];
  const char* shortMonths[12];
  const char* longMonths[12];
  const char* otherTexts[77];
  const char* intlTexts[4];
  WORD dateOrder;
};

// Seconds to add to a time_t made by Y2K_mkGMT from UTC fields to get the
// local-clock form of those fields (minus the zone offset, plus an hour when
// daylight saving time is in force for them).
long LocalClockShift(const struct tm& utcFields);
