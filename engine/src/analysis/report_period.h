/*
 * The report period both engines' tables blocks hold: how the period is cut
 * into interval slots, its start, slot base and end, the period and creation
 * texts of the report's header, and the report language they are written in.
 */
#ifndef QUILLAN_REPORT_PERIOD_H
#define QUILLAN_REPORT_PERIOD_H

#include <stdint.h>

#define REPORT_PERIOD_TEXT_LEN 100

struct ReportLanguage;  /* report-language texts (report_language.h) */

struct ReportPeriod {
  uint16_t IntervalCount;               /* at most 32 */
  uint16_t IntervalKind;
  uint32_t IntervalLength;              /* seconds */
  uint32_t StartTime;
  uint32_t IntervalBase;
  uint32_t EndTime;
  ReportLanguage* Language;             /* owns the search-engine list too */
  char ReportCreatedText[REPORT_PERIOD_TEXT_LEN];
  char ReportPeriodText[REPORT_PERIOD_TEXT_LEN];
};

#endif /* QUILLAN_REPORT_PERIOD_H */
