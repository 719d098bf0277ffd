// The web-log engine's REPORT.INI keys: its own key tables, no proxy groups,
// and a missing language file is reported as it always was.
#include "engine_hooks.h"
#include "report_language.h"

const ReportLanguageKeys& EngineHook_ReportLanguageKeys() {
  static const ReportLanguageKeys keys{
      {kReturnCodeRows, 21}, {kGenericRows, 6}, {kIpTypeRows, 4}, {kSuffixRows, 9},
      {kLegendRows, 9},      {kIntlRows, 4},    {nullptr, 0},     {nullptr, 0},
      false,
  };
  return keys;
}
