// Makes what a user would make in the web-log module's dialogs before a
// report can run unattended: a profile over a log (through the engine's
// profile files) and a memorized summary report with every chapter of the
// standard template (in the module's .MSS form), in the product tree the
// engine was loaded from. Prints the profile's file name.
//   vxdemo_profile LOGFILE DESCRIPTION MEMORIZED REPORTFILE
#include <cstdio>
#include <string>

#include "engine_client.h"
#include "quillan.h"

namespace {

void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

// The [Content] lines of every section of the standard template.
std::string ContentLines(int* chosen) {
  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  const std::string path = std::string(folder) + RIR_GetTemplateFilename();
  char header[kTemplateHeaderSize];
  HGLOBAL sections = nullptr;
  uint16_t count = 0;
  *chosen = 0;
  if (RIR_ReadTemplateSectionList(path.c_str(), &count, &sections, header) != 1) return "";
  std::string lines;
  const auto* entries = static_cast<const TemplateSectionEntry*>(GlobalLock(sections));
  for (uint16_t k = 0; entries && k < count; ++k) {
    const std::string n = std::to_string((*chosen)++);
    lines += "Section" + n + "_Name=" + entries[k].markerName + "\r\nSection" + n +
             "_ItemType=" + std::to_string(entries[k].kind) + "\r\nSection" + n +
             "_GraphType=" + std::to_string(entries[k].graphKind) + "\r\nSection" + n + "_3D=0\r\nSection" + n +
             "_Elements=" + std::to_string(entries[k].topCount) + "\r\n\r\n";
    // The per-server rows, as the module saves them; a report read back
    // without them would show one row per item.
    if (entries[k].repeatInner)
      lines += "Section" + n + "_SubElements=" + std::to_string(entries[k].repeatInner) + "\r\n\r\n";
  }
  GlobalUnlock(sections);
  GlobalFree(sections);
  return lines;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: vxdemo_profile LOGFILE DESCRIPTION MEMORIZED REPORTFILE\n");
    return 2;
  }
  char data[MAX_PATH];
  const short client = vxtools::RegisterWithEngine(data, ShowError);
  if (client < 0) {
    fprintf(stderr, "the engine refused the registration\n");
    return 3;
  }
  int result = 0;
  AnalysisProfile* profile = AnalysisProfile_New();
  snprintf(profile->Description, sizeof profile->Description, "%s", argv[2]);
  snprintf(profile->HomePageBaseDir, sizeof profile->HomePageBaseDir, "%s", "http://www.example.com/");
  snprintf(profile->HomePageDefaults, sizeof profile->HomePageDefaults, "%s", "index.html");
  profile->DNSLookup = 0;  // the sample's addresses are documentation ones
  ServerList_AddServer(&profile->Servers, "", argv[1], "", "");
  int chosen = 0;
  const std::string content = ContentLines(&chosen);
  if (RIR_CreateCyberEntry(profile) != 0) {
    fprintf(stderr, "cannot write the profile\n");
    result = 4;
  } else if (!chosen) {
    fprintf(stderr, "cannot read the report template\n");
    result = 5;
  } else {
    const std::string mss = std::string(data) + "00000001.MSS";
    const std::string text = std::string("[General]\r\nDescription=") + argv[3] +
                             "\r\n\r\n[Range]\r\nOrderBy=0\r\nReportRange=0\r\n\r\n[Style]\r\nReportLanguage=\r\n"
                             "ReportStyle=\r\n\r\n[SaveAs]\r\nSaveReportAs=" + argv[4] +
                             "\r\nSaveToUserName=\r\nSaveToPassword=\r\n\r\n[Content]\r\nContentCount=" +
                             std::to_string(chosen) + "\r\nReportTitle=Web site activity\r\n" + content;
    if (!WriteText(mss, text)) {
      fprintf(stderr, "cannot write %s\n", mss.c_str());
      result = 6;
    } else {
      printf("%s.%s\n", profile->szFileName, profile->szFileExt);
      fflush(stdout);
    }
  }
  AnalysisProfile_Free(profile);
  RIR_DeRegister(client);
  return result;
}
