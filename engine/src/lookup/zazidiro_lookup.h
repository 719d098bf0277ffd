// ZAZidiro look-ups: while the report writer writes the visitor and the
// authenticated-user rows, the facts stored about each row's key (address or
// user name) in a table of the user's own ODBC data source.
//
// Calling order per report: ZAZidiro_Connect, the Prepare of the report's
// block, one look-up per row, ZAZidiro_Disconnect at the end of the report.
// One connection (of its own, beside the mirror's) serves both blocks: the
// block that connects first chooses the data source.
#pragma once

#include <string>

#include "quillan_profile.h"

// 1 connected or already connected; 0 not configured or failed (reported).
int ZAZidiro_Connect(ZAZidiro* block);
// 1 prepared or already prepared, 0 failed.
int ZAZidiro_PrepareIPQuery(AnalysisProfile* profile);
int ZAZidiro_PrepareAuthUserQuery(AnalysisProfile* profile);
// 1 looked up (result empty when the key has no row), 0 failed (result
// empty). The values of the data columns in report-sequence order, joined
// by "<BR>".
int ZAZidiro_LookupIP(AnalysisProfile* profile, const char* key, std::string& result);
int ZAZidiro_LookupAuthUser(AnalysisProfile* profile, const char* key, std::string& result);
// Releases everything; safe when not connected.
void ZAZidiro_Disconnect();
// The text of one data column's fetched value by its SQL data type; empty
// for a NULL value or a type it does not show.
std::string ZAZidiro_FormatValue(const ZAZidiroData& column);
