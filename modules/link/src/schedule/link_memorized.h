// Memorized link reports (.LAR files in the module folder): the destination,
// login, language, style, title and the ten table limits of a report, kept
// under a description and chosen again from the report and schedule
// dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "described_files.h"
#include "vxla.h"

struct LinkMemorizedReport {
  char path[260];
  char description[80];
  char destination[260];
  uint32_t destinationKind;  // 0 file, 1 FTP, 3 e-mail
  char username[41];
  char password[41];  // clear in memory only
  char language[256];
  char style[256];
  char title[256];
  int32_t limits[10];  // in the order of the structure's limits
};

// 1 when the file exists. The record is zeroed and filled from the file:
// limits that are 0 or above their maximum get their defaults, a kind other
// than 0, 1 or 3 is 0, an empty or "(Default)" language becomes the
// module's report language.
BOOL LinkMemorizedReport_Read(LinkMemorizedReport* record, const char* path);
// Writes every key, the password scrambled, replacing the file whole. FALSE
// when it could not be written.
BOOL LinkMemorizedReport_Write(const LinkMemorizedReport* record, const char* path);
// The report settings into the working structure.
void LinkMemorizedReport_Apply(LinkAnalysisDataStruct* data, const LinkMemorizedReport* record);

// The default and the maximum of a report table's limit; 1 for an unknown
// table.
int LinkReportTable_Default(int id);
int LinkReportTable_Max(int id);

// The report language: an empty or "(Default)" name becomes [Language]
// Report of DOZAZADO.INI, "ENGLISH" when that is empty. out: 256 bytes.
void LinkModule_ResolveReportLanguage(const char* language, char* out);
