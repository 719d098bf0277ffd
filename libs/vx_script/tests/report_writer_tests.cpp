// The built-in alert report writer through RunScript, against a fake module
// that answers tokens from a table and records every call.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vx_script.h"
#include "vx_testkit.h"

namespace {

// Serves as the context of the three callbacks below: a test sets values, rows and stop_after, and
// the callbacks log what they were asked.
struct FakeModule {
  std::map<std::string, std::string> values;  // token -> value (rows: "name#index")
  int rows = 0;                                // rows beyond this answer a range error
  int stop_after = -1;                         // status calls before answering 0
  std::vector<std::string> asked;              // "name@index"
  std::vector<std::string> copied, delivered;
  int status_calls = 0;
  std::string value;
};

// Looks for an entry made for this row first, then for a plain one, which answers alike at every
// index. Only row entries obey rows; a token with neither entry is unknown, not out of range.
const char* WINAPI Value(void* ctx, const char* token, int index, int, const char*, char* status) {
  auto& m = *static_cast<FakeModule*>(ctx);
  m.asked.push_back(std::string(token) + "@" + std::to_string(index));
  // The text is kept in the module because the returned pointer must stay valid until the next
  // call.
  m.value.clear();
  strcpy(status, VXS_TOKEN_OK);
  auto row = m.values.find(std::string(token) + "#" + std::to_string(index));
  auto plain = m.values.find(token);
  if (row != m.values.end()) {
    if (index >= m.rows) strcpy(status, VXS_TOKEN_RANGE);
    else m.value = row->second;
  } else if (plain != m.values.end()) {
    m.value = plain->second;
  } else {
    strcpy(status, VXS_TOKEN_UNKNOWN);
  }
  return m.value.c_str();
}

// With stop_after 2 the calls answer 1, 1, 0. The default of -1 never stops and leaves
// status_calls at 0. The closing call with done set is not counted, and the writer ignores its
// answer.
int WINAPI Status(void* ctx, int, int, const char*, int done) {
  auto& m = *static_cast<FakeModule*>(ctx);
  if (done) return 0;
  return m.stop_after < 0 || m.status_calls++ < m.stop_after;
}

// Records the request and touches no file. The writer would end with VXS_GENERAL_ERROR if a
// delivery answered 0, so this answers 1.
int WINAPI Files(void* ctx, int action, const char* file) {
  auto& m = *static_cast<FakeModule*>(ctx);
  (action == VXS_FILE_COPY ? m.copied : m.delivered).push_back(file);
  return 1;
}

// Gives each test a temporary folder with a language file and a picture; Run adds the template and
// control file and calls RunScript.
class ReportWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.write("TEMPLATE\\ENGLISH.rpl", "<Alert_Title>={Device Report}\r\n");
    tmp_.write("TEMPLATE\\IMAGES\\UP.GIF", "GIF89a");
  }
  // Writes the control file for a template; table rows for DetailsTable1.
  std::string Control(const std::string& objects) {
    // The objects text comes last and has to open with its own section header, or its keys would
    // fall under [General].
    std::string text = "[General]\r\nSaveReportAs=" + tmp_.file("out\\report.htm") +
                       "\r\nReportStyle=Blue\r\nReportLanguage=" + tmp_.file("TEMPLATE\\ENGLISH.rpl") +
                       "\r\nTemplateFile=" + tmp_.file("TEMPLATE\\T.VAR") + "\r\nReportFormat=HTML\r\n" + objects;
    return tmp_.write("ALERT.WCT", text);
  }
  int Run(const std::string& templ, FakeModule& m, const std::string& script = "vx_report.pl") {
    tmp_.write("TEMPLATE\\T.VAR", templ);
    CreateDirectoryA(tmp_.file("out").c_str(), nullptr);
    std::string control = Control(objects_);
    // The script file itself is not created here: RunScript compares only the file name at the end
    // of the path.
    std::string path = tmp_.file("vx_script\\" + script);
    return static_cast<int>(RunScript(reinterpret_cast<INT_PTR>(path.c_str()), 0,
                                      reinterpret_cast<INT_PTR>(tmp_.path().c_str()), 0,
                                      reinterpret_cast<INT_PTR>(control.c_str()), reinterpret_cast<INT_PTR>(&m),
                                      reinterpret_cast<INT_PTR>(&Value), reinterpret_cast<INT_PTR>(&Status),
                                      reinterpret_cast<INT_PTR>(&Files)));
  }
  std::string Report() { return tmp_.read("out\\report.htm"); }

  vxtest::TempFolder tmp_;
  std::string objects_ =
      "[Content]\r\nReportObjects=2\r\n[Object1]\r\nName=GeneralStatsChapter\r\nType=SIMPLE\r\n"
      "[Object2]\r\nName=DetailsTable1\r\nType =TABLE\r\nNested=2\r\nTableElements1=5\r\nTableElements2=3\r\n";
};

// Runs every kind of node through one template. The count tokens give 2 outer rows and 1 inner
// row, below the table's 5 and 3.
TEST_F(ReportWriterTest, FillsTokensObjectsAndNestedRowsInTemplateOrder) {
  FakeModule m;
  m.values = {{"Var_Alert_Profile_Name", "web <script>alert(1)</script> & \"x\" 100%"},
              {"Var_Alert_Total_Events", "2"},
              {"Var_Alert_Event_Type#0", "UP"},
              {"Var_Alert_Event_Type#1", "DOWN"},
              {"Var_Alert_Num_Actions_Taken", "1"},
              {"Var_Alert_Action_Taken_Type#0", "PAGE"}};
  m.rows = 5;
  std::string templ =
      "<h1>LANG_STR<Alert_Title></h1><p>%%Var_Alert_Profile_Name%%</p>"
      "%%BEGIN_OBJECT GeneralStatsChapter%%<img src=\"%%IMAGE UP.GIF%%\">%%END_OBJECT%%"
      "%%BEGIN_OBJECT SummaryReportChapter%%absent%%END_OBJECT%%"
      "<table>%%BEGIN_REPEAT DetailsTable1 Var_Alert_Total_Events%%<tr><td>%%Var_Alert_Event_Type%%</td>"
      "%%BEGIN_REPEAT DetailsTable1 Var_Alert_Num_Actions_Taken%%<td>%%Var_Alert_Action_Taken_Type%%</td>"
      "%%END_REPEAT%%</tr>\r\n%%END_REPEAT%%</table>%%Var_Alert_Nonsense%%";
  ASSERT_EQ(VXS_DONE, Run(templ, m));
  std::string page = Report();
  EXPECT_NE(page.find("<h1>Device Report</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("web &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot; 100&#37;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"UP.GIF\">"), std::string::npos);
  EXPECT_EQ(page.find("absent"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>UP</td><td>PAGE</td></tr>\r\n<tr><td>DOWN</td><td>PAGE</td></tr>\r\n</table>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<!-- Var_Alert_Nonsense: TOKEN WAS UNKNOWN -->"), std::string::npos);
  // Each count is asked before its block's rows, with the enclosing row's index: the outer at 0,
  // the inner at 0 and then at 1. Inner rows start over at 0.
  std::vector<std::string> want = {"Var_Alert_Profile_Name@0",        "Var_Alert_Total_Events@0",
                                   "Var_Alert_Event_Type@0",          "Var_Alert_Num_Actions_Taken@0",
                                   "Var_Alert_Action_Taken_Type@0",   "Var_Alert_Event_Type@1",
                                   "Var_Alert_Num_Actions_Taken@1",   "Var_Alert_Action_Taken_Type@0",
                                   "Var_Alert_Nonsense@0"};
  EXPECT_EQ(m.asked, want);
  ASSERT_EQ(m.copied.size(), 1u);
  EXPECT_EQ(m.copied[0], tmp_.file("TEMPLATE\\IMAGES\\UP.GIF"));
  // The page is delivered first, then the pictures.
  EXPECT_EQ(m.delivered, (std::vector<std::string>{"report.htm", "UP.GIF"}));
}

TEST_F(ReportWriterTest, RowsBeyondTheModulesDataEndTheBlock) {
  FakeModule m;
  // Row 2 needs an entry, or the fake would answer unknown and the block would run on.
  m.values = {{"Var_Alert_Event_Type#0", "UP"}, {"Var_Alert_Event_Type#1", "DOWN"},
              {"Var_Alert_Event_Type#2", "x"}};
  m.rows = 2;
  ASSERT_EQ(VXS_DONE, Run("%%BEGIN_REPEAT DetailsTable1%%[%%Var_Alert_Event_Type%%]%%END_REPEAT%%.", m));
  // The "[" of row 2 was already written when its token failed, so the writer has to cut the page
  // back to the row's start; the final "." shows that text after the block still follows.
  EXPECT_EQ(Report(), "[UP][DOWN].");
}

TEST_F(ReportWriterTest, StopAnswersCancelledAndWritesNoReport) {
  FakeModule m;
  m.values = {{"Var_Alert_Event_Type#0", "UP"}};
  m.rows = 5;
  // The opening message and row 1 use up the two calls, so the stop falls on row 2, with row 1
  // held in memory only.
  m.stop_after = 2;
  EXPECT_EQ(VXS_CANCELLED, Run("%%BEGIN_REPEAT DetailsTable1%%%%Var_Alert_Event_Type%%%%END_REPEAT%%", m));
  EXPECT_FALSE(tmp_.exists("out\\report.htm"));
  EXPECT_TRUE(m.delivered.empty());
}

TEST_F(ReportWriterTest, BrokenTemplatesAreUnusable) {
  // In order: an unclosed block, an end without a block, the wrong end, an unclosed tag, a picture
  // path, a missing object name and a two-word token.
  const char* broken[] = {
      "%%BEGIN_REPEAT DetailsTable1%%no end",
      "text %%END_OBJECT%%",
      "%%BEGIN_OBJECT A%%%%END_REPEAT%%",
      "%%Var_Alert_Profile_Name",
      "%%IMAGE ..\\..\\secret.txt%%",
      "%%BEGIN_REPEAT%%%%END_REPEAT%%",
      "%%two words%%",
  };
  for (const char* t : broken) {
    FakeModule m;
    EXPECT_EQ(VXS_TEMPLATE_UNUSABLE, Run(t, m)) << t;
    // Parsing comes before any value is asked.
    EXPECT_TRUE(m.asked.empty()) << t;
  }
  // Run would write the template again, so the missing-file case calls RunScript itself.
  FakeModule m;
  tmp_.write("TEMPLATE\\T.VAR", "");
  DeleteFileA(tmp_.file("TEMPLATE\\T.VAR").c_str());
  std::string control = Control(objects_);
  std::string path = tmp_.file("vx_report.pl");
  EXPECT_EQ(VXS_TEMPLATE_UNUSABLE,
            RunScript(reinterpret_cast<INT_PTR>(path.c_str()), 0, reinterpret_cast<INT_PTR>(tmp_.path().c_str()), 0,
                      reinterpret_cast<INT_PTR>(control.c_str()), reinterpret_cast<INT_PTR>(&m),
                      reinterpret_cast<INT_PTR>(&Value), reinterpret_cast<INT_PTR>(&Status),
                      reinterpret_cast<INT_PTR>(&Files)));
}

// The script name is checked before the control file is read, so no callback is reached.
TEST_F(ReportWriterTest, OtherScriptsAreRefused) {
  FakeModule m;
  EXPECT_EQ(VXS_NO_LANGUAGE, Run("x", m, "other.pl"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_TRUE(m.asked.empty());
}

}  // namespace
