// The link profile (.LAP), the module INI DOZAZADO.INI and the proxy keys of
// the base INI, read into and written from a LinkAnalysisDataStruct.
#pragma once

#include "vxla.h"

namespace vxlink {

// The report table limits, in the structure's order.
struct LinkReportLimit {
  const char* key;
  int defaultValue;
  const char* name;
};
extern const LinkReportLimit kReportLimits[10];
constexpr int kMaxReportLimit = 2000;

// Keeps a field that is already non-zero; otherwise reads key from [Main]
// of file; 0 or above 2000 gives the table's default.
void LinkReport_ReadLimit(int32_t* field, const char* key, int index, const char* file);

// The module part of the settings (DOZAZADO.INI: threads, time-outs, delay,
// user agent, file types), read with its defaults and ranges, and written
// alone. The paths are the module's when the structure has none.
void LinkSettings_ReadModuleIni(LinkAnalysisDataStruct* data);
bool LinkSettings_WriteModuleIni(LinkAnalysisDataStruct* data);

int LinkSettings_IsServerLinkWanted(const LinkAnalysisDataStruct* data, int scheme_kind);
int LinkSettings_IsFileTypeWanted(const LinkAnalysisDataStruct* data, int content_class);

}  // namespace vxlink
