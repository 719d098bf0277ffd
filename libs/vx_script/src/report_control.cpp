/*
 * Loads a report's INI control file into a ReportControl through the Windows profile functions.
 * ReadReportControl takes the [General] texts first, then walks sections Object1, Object2 and on,
 * with Read fetching texts and ReadInt fetching numbers. Find then answers lookups by object name
 * over the loaded list.
 */
#include "report_control.h"

#include <windows.h>

#include <cstdlib>

namespace vxs {
namespace {

constexpr int kMaxObjects = 64;
constexpr int kMaxNesting = 8;

std::string Read(const char* section, const char* key, const std::string& path) {
  char text[1024] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, path.c_str());
  return text;
}

// Text that is no number or is negative gives 0, so a missing key counts as 0.
int ReadInt(const char* section, const char* key, const std::string& path) {
  std::string text = Read(section, key, path);
  long v = strtol(text.c_str(), nullptr, 10);
  return v < 0 ? 0 : v > 10000000 ? 10000000 : static_cast<int>(v);
}

}  // namespace

const ReportObject* ReportControl::Find(const std::string& name) const {
  for (const ReportObject& o : objects)
    if (_stricmp(o.name.c_str(), name.c_str()) == 0) return &o;
  return nullptr;
}

bool ReadReportControl(const std::string& path, ReportControl* control) {
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  control->save_as = Read("General", "SaveReportAs", path);
  control->style = Read("General", "ReportStyle", path);
  control->language_file = Read("General", "ReportLanguage", path);
  control->template_file = Read("General", "TemplateFile", path);
  control->format = Read("General", "ReportFormat", path);
  control->objects.clear();
  int count = ReadInt("Content", "ReportObjects", path);
  if (count > kMaxObjects) count = kMaxObjects;
  for (int i = 1; i <= count; ++i) {
    std::string section = "Object" + std::to_string(i);
    ReportObject o;
    o.name = Read(section.c_str(), "Name", path);
    o.type = Read(section.c_str(), "Type", path);
    // A nameless section is skipped but its number is used up: with Object2 unnamed, Object3 is
    // still read.
    if (o.name.empty()) continue;
    if (_stricmp(o.type.c_str(), "TABLE") == 0) {
      int nested = ReadInt(section.c_str(), "Nested", path);
      // At least one level is kept, since the report writer takes an empty table_rows to mean the
      // object is no table.
      if (nested < 1) nested = 1;
      if (nested > kMaxNesting) nested = kMaxNesting;
      for (int level = 1; level <= nested; ++level) {
        std::string key = "TableElements" + std::to_string(level);
        o.table_rows.push_back(ReadInt(section.c_str(), key.c_str(), path));
      }
    }
    control->objects.push_back(std::move(o));
  }
  return !control->save_as.empty() && !control->template_file.empty();
}

}  // namespace vxs
