// A log kept in an ODBC table of 14 columns taken by position (the date and
// time in column 3, numbers in columns 7 to 11), read as a log file of
// comma-separated lines in time order at a virtual position of 100 bytes
// per row. Each engine makes the line of its own layout from a row
// (EngineHook_OdbcRowLine): the web engine's is the IIS ODBC logging table
// (client, user, time, service, machine, server address, processing time,
// bytes received, bytes sent, status, Windows status, operation, target,
// parameters) as an IIS line.
//
// Life: the first open of an "odbc:" path indexes the data source's table
// (every row read once, lines sorted by time) and keeps it under its
// connection text; later opens of the same path read what was kept, until
// RIR_CloseODBC (the end of a report run) drops every kept source, so the
// next run reads the table anew.
#pragma once

#include <windows.h>
#include <sql.h>

#include <ctime>
#include <string>

// Installs the source's operations into the log handle layer; called at
// registration.
void OdbcLogSource_Install();
// Indexes the source of a connection text; 1 indexed or already kept for
// that text, 0 failed (reported) or cancelled.
int ODBCLog_OpenSource(const char* connectText);

// "%d/%d/%d, %d:%d:%d" in the engine's date order (0 m/d/y, 1 d/m/y,
// 2 y/m/d).
std::string FormatODBCDateTime(const SQL_TIMESTAMP_STRUCT& stamp, int dateOrder);
// The same from the text form of MS Access sources ("2024-01-05 2:30:00 PM").
std::string FormatAccessDateTime(const char* text, int dateOrder);

#include "quillan_logfile.h"
