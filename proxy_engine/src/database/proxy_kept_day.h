// The day a real-time pass saved last, kept in memory for the next pass
// over the same day: that pass adds its new records to these tables instead
// of reading the day's file back. Each file database keeps at most one day,
// in a slot of its own (a few databases at once), and only while the day's
// file is the one saved with it (same size and write time) and its master
// record still says the same last added time.
#pragma once

#include <string>

#include "brisklane_master.h"
#include "proxy_tables.h"

// The kept tables of the day of record in this database, handed to the
// caller (who frees them or keeps them again); null when none fit.
// Whatever this database kept is let go.
ProxAnalysisTables* ProxTakeKeptDay(const MasterDB* db, const MasterRecord& record);
// Keeps tables that now are what the day of record holds (its CurrentTime
// as saved) in place of what the database kept before; the caller gives
// them up. Without a file database they are freed.
void ProxKeepDay(const MasterDB* db, const MasterRecord& record, ProxAnalysisTables* tables);
// Frees the days kept by the databases inside a database's folder.
void ProxReleaseKeptDays(const std::string& databaseFolder);
// Frees every kept day.
void ProxReleaseKeptDay();
