// The alert report's control file: where the report goes, its style,
// language file and template, and the report objects it holds.
#pragma once

#include <string>
#include <vector>

namespace vxs {

struct ReportObject {
  std::string name;
  std::string type;              // "SIMPLE" or "TABLE"
  std::vector<int> table_rows;   // TableElements1.., Nested of them
};

struct ReportControl {
  std::string save_as;        // the report page's full path
  std::string style;          // the style's section name
  std::string language_file;  // the report-language file's full path
  std::string template_file;  // the template's full path
  std::string format;         // only "HTML" is written
  std::vector<ReportObject> objects;

  const ReportObject* Find(const std::string& name) const;
};

// Reads the control file at path; false when it does not exist or names no
// report file or template.
bool ReadReportControl(const std::string& path, ReportControl* control);

}  // namespace vxs
