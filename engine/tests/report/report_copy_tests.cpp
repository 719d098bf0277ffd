// Copying a file of the report into the report's folder, and the summary
// error text a failed copy leaves for the module.
#include <gtest/gtest.h>

#include <string>

#include "quillan_report.h"
#include "report_writer.h"
#include "vx_testkit.h"

namespace {

std::string ErrorText() {
  char text[104] = "";
  RIR_GetSummaryErrMsg(text);
  return text;
}

TEST(ReportCopy, CopiesByNameBetweenTheFoldersOfTwoPaths) {
  vxtest::TempFolder dir;
  CreateDirectoryA(dir.file("images").c_str(), nullptr);
  CreateDirectoryA(dir.file("report").c_str(), nullptr);
  std::string logo(5000, '\0');
  for (size_t i = 0; i < logo.size(); ++i) logo[i] = static_cast<char>(i * 7 + i / 300);
  dir.write("images\\logo.gif", logo);
  dir.write("images\\empty.gif", "");
  // The file names of the two paths do not matter, only their folders.
  const std::string from = dir.file("images\\whatever.ref"), to = dir.file("report\\site.htm");
  EXPECT_EQ(CopyReportFile(from.c_str(), "logo.gif", to.c_str()), 1);
  EXPECT_EQ(dir.read("report\\logo.gif"), logo);
  EXPECT_EQ(CopyReportFile(from.c_str(), "empty.gif", to.c_str()), 1);
  EXPECT_TRUE(dir.exists("report\\empty.gif"));
  EXPECT_EQ(dir.read("report\\empty.gif"), "");
}

TEST(ReportCopy, FailuresLeaveTheirTextAndNoPartialFile) {
  vxtest::TempFolder dir;
  CreateDirectoryA(dir.file("images").c_str(), nullptr);
  dir.write("images\\logo.gif", "GIF89a");
  EXPECT_EQ(CopyReportFile(dir.file("images\\x").c_str(), "missing.gif", dir.file("site.htm").c_str()), 0);
  EXPECT_EQ(ErrorText(), "Failed to open " + dir.file("images\\missing.gif"));
  EXPECT_EQ(CopyReportFile(dir.file("images\\x").c_str(), "logo.gif", dir.file("nofolder\\site.htm").c_str()), 0);
  EXPECT_EQ(ErrorText(), "Failed to close " + dir.file("nofolder\\logo.gif"));
  EXPECT_FALSE(dir.exists("nofolder\\logo.gif"));
}

}  // namespace
