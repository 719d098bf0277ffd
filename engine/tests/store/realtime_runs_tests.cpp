// Each real-time run starts from its own state: a second run in the same
// process stores its days as the first run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "realtime_fixture.h"

namespace {

// Registers afresh: a process takes three registrations, so these tests
// run in a program of their own.
class RealtimeRuns : public Realtime {};

// The labels of a stored day's section, sorted.
std::vector<std::string> StoredLabels(const AnalysisTables& t, int section) {
  std::vector<std::string> labels;
  const SummaryTable& table = t.Template.TopTablesPtr[section];
  for (uint32_t i = 0; i < table.vxCount; ++i)
    if (table.ItemArray[i] && table.ItemArray[i]->vxString) labels.push_back(table.ItemArray[i]->vxString);
  std::sort(labels.begin(), labels.end());
  return labels;
}

// A run's state starts afresh with each run: a second update of the same log
// in this process (after a plain analysis between them) stores every hour
// and weekday row of each day, as the first run and a run in a new process
// do.
TEST_F(RealtimeRuns, EachRunStoresEveryHourAndWeekdayOfItsDays) {
  Append(ClfLine("192.0.2.1", kDay + 3600, "/index.html", 100) + ClfLine("192.0.2.2", kDay + 3 * 3600, "/a.html", 1) +
         ClfLine("192.0.2.3", kNextDay + 600, "/b.html", 1) + ClfLine("192.0.2.3", kNextDay + 7200, "/b.html", 1));
  std::vector<std::string> hours, weekdays = {"Fri", "Mon", "Sat", "Sun", "Thu", "Tue", "Wed"};
  for (int hour = 0; hour < 24; ++hour) {
    char label[16];
    snprintf(label, sizeof label, "%02d:00-%02d:59", hour, hour);
    hours.push_back(label);
  }
  for (const char* db : {"db", "db2"}) {
    SCOPED_TRACE(db);
    strcpy(profile->BrisklaneRepository, program.file(db).c_str());
    profile->tDatabaseStart = profile->tDatabaseEnd = 0;
    EXPECT_EQ(Catch(), "16");
    for (uint32_t day : {kDay, kNextDay}) {
      AnalysisTables tables{};
      MasterDB* opened = MasterDB_Open(profile, "prof", day, day, 1);
      ASSERT_NE(opened, nullptr);
      MasterRecord record{};
      MasterDB_SeekRecord(opened, 0);
      while (MasterDB_ReadRecord(opened, &record) && record.StartTime != day) {
      }
      ASSERT_EQ(record.StartTime, day);
      EXPECT_EQ(LoadIntervalFile(&record, opened, &tables), kIntervalLoaded);
      MasterDB_Close(opened);
      EXPECT_EQ(StoredLabels(tables, SECTION_TopHours), hours);
      EXPECT_EQ(StoredLabels(tables, SECTION_TopWeekdays), weekdays);
      FreeTemplateTables(&tables.Template);
    }
    Whole(kDay);  // a plain analysis between the runs
  }
}


}  // namespace
