// The module chooser over modules of the test's own: which modules it
// lists, what it shows, and what it answers.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base_ids.h"
#include "host_state.h"
#include "module_chooser.h"
#include "modules.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

// Runs the module chooser against entries built in memory, so no module library is loaded. The
// fixture's add() fills the host's shared module list, and the offers_ functions decide which
// entries the chooser may list. ChooseModuleForFunction does not return while its dialog is open,
// so a test that expects the dialog first starts drive() on a second thread, which reads and
// clicks the controls and posts the closing button. The chosen kind is host state that outlives a
// call: the fixture resets it, and the second dialog of a test depends on the first.
INT_PTR VX_PROTOCOL_CALL help_for_web(INT32 function, INT32) {
  return reinterpret_cast<INT_PTR>(function == FN_VXM_EditProfile ? "Analyses web-server logs." : "");
}
INT_PTR VX_PROTOCOL_CALL help_for_links(INT32, INT32) { return reinterpret_cast<INT_PTR>("Checks the links of a site."); }
// offers_edit hands out this address; a non-null answer is what marks a function as offered.
INT_PTR VX_PROTOCOL_CALL any_function() { return 1; }

// Which functions each fake module offers, by kind.
VxModuleProc offers_edit(INT32 n) { return n == FN_VXM_EditProfile || n == 7 ? any_function : nullptr; }
VxModuleProc offers_nothing(INT32) { return nullptr; }

class ModuleChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    // -1 stands for no choice yet; a kind left by an earlier test would otherwise decide which
    // module is selected first.
    vxh::SetChosenModuleKind(-1);
  }
  void TearDown() override {
    vxh::modules().clear();
    // The host must let go of the resource library before FreeLibrary unloads it.
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(base_);
  }
  void add(INT32 kind, const char* name, IsFunctionSupportedProc supported, VxModuleProc help = nullptr) {
    auto m = std::make_unique<vxh::ModuleEntry>();
    m->kind = kind;
    lstrcpynA(m->display_name, name, sizeof m->display_name);
    m->is_function_supported = supported;
    // Help goes straight into the function table, so is_function_supported need not know its
    // number; null means a module without help.
    m->functions[FN_VXM_GetProfileHelp] = help;
    vxh::modules().push_back(std::move(m));
  }
  HMODULE base_ = nullptr;
};

template <typename F>
VxModuleProc as_proc(F f) {
  // The detour through void* converts between unrelated function pointer types without a compiler
  // warning; whoever calls the result must use the real signature.
  return reinterpret_cast<VxModuleProc>(reinterpret_cast<void*>(f));
}

struct Seen {
  std::string title, prompt, help_first, help_after_click;
  std::vector<std::string> radios;
  bool overlap = false;
};

// Watches the dialog from another thread, then picks the second module.
Seen drive(int answer_button) {
  Seen s;
  vxtest::WindowQuery q;
  q.title = "Choose a Module";
  q.process_id = GetCurrentProcessId();
  HWND d = vxtest::wait_for_window(q, 10000);
  if (!d) return s;
  s.title = vxtest::window_text(d);
  s.prompt = vxtest::window_text(GetDlgItem(d, IDC_CHOOSER_PROMPT));
  s.help_first = vxtest::window_text(GetDlgItem(d, IDC_CHOOSER_HELP_TEXT));
  RECT below{};
  GetWindowRect(GetDlgItem(d, IDC_CHOOSER_PROMPT), &below);
  // Walks the radio buttons by consecutive id and stops at the first id without a control, so the
  // ids must have no gaps.
  for (int id = IDC_CHOOSER_FIRST_MODULE; HWND r = GetDlgItem(d, id); ++id) {
    s.radios.push_back(vxtest::window_text(r));
    RECT rr;
    GetWindowRect(r, &rr);
    // Touching edges pass: with the control above ending at 60, a top of 60 is fine and 59 counts
    // as overlap.
    s.overlap = s.overlap || rr.top < below.bottom;
    below = rr;
  }
  RECT title;
  GetWindowRect(GetDlgItem(d, IDC_CHOOSER_HELP_TITLE), &title);
  s.overlap = s.overlap || title.top < below.bottom;
  // Sent, not posted: the dialog has handled the click before the help text is read again.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_CHOOSER_FIRST_MODULE + 1, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_CHOOSER_FIRST_MODULE + 1)));
  s.help_after_click = vxtest::window_text(GetDlgItem(d, IDC_CHOOSER_HELP_TEXT));
  vxtest::take_screenshot("module_chooser");
  PostMessageA(d, WM_COMMAND, answer_button, 0);
  return s;
}

TEST_F(ModuleChooser, ListsTheModulesOfferingTheFunctionAndAnswersTheChosenKind) {
  add(1, "Web Logs", offers_edit, as_proc(help_for_web));
  add(3, "Proxy Logs", offers_nothing);
  add(4, "Links && Sites", offers_edit, as_proc(help_for_links));
  add(5, "Alerting", offers_edit);

  // The watcher has to be running before the next call, which blocks until the dialog is answered.
  auto watcher = std::async(std::launch::async, [] { return drive(IDOK); });
  EXPECT_EQ(vxh::ChooseModuleForFunction(nullptr, FN_VXM_EditProfile), 4);
  Seen s = watcher.get();
  EXPECT_EQ(s.title, "Choose a Module");
  EXPECT_EQ(s.prompt, "Which kind of profile do you want to create?");
  // Kind 3 offers nothing and is missing, so the second button is kind 4. Window text keeps the
  // doubled ampersand that draws as one.
  EXPECT_EQ(s.radios, (std::vector<std::string>{"Web Logs", "Links && Sites", "Alerting"}));
  EXPECT_FALSE(s.overlap);
  EXPECT_EQ(s.help_first, "Analyses web-server logs.");
  EXPECT_EQ(s.help_after_click, "Checks the links of a site.");
  EXPECT_EQ(vxh::ChosenModuleKind(), 4);

  // The chosen kind is selected first next time; Cancel answers -1.
  auto cancel = std::async(std::launch::async, [] { return drive(IDCANCEL); });
  EXPECT_EQ(vxh::ChooseModuleForFunction(nullptr, 7), -1);
  s = cancel.get();
  EXPECT_EQ(s.prompt, "Which kind of scheduled event do you want to create?");
  EXPECT_EQ(s.help_first, "Checks the links of a site.");
  EXPECT_EQ(vxh::ChosenModuleKind(), 4);
}

// No watcher runs here, so a dialog would leave the test hanging; with one candidate the call
// answers and remembers its kind directly.
TEST_F(ModuleChooser, OneOrNoModuleNeedsNoDialog) {
  EXPECT_EQ(vxh::ChooseModuleForFunction(nullptr, FN_VXM_EditProfile), -1);
  add(3, "Proxy Logs", offers_nothing);
  add(5, "Alerting", offers_edit);
  EXPECT_EQ(vxh::ChooseModuleForFunction(nullptr, FN_VXM_EditProfile), 5);
  EXPECT_EQ(vxh::ChosenModuleKind(), 5);
}

}  // namespace
