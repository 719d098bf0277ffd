/*
 * Drives another process's main panel from outside and prepares the files and registry values it
 * works with. Windows are found by process id, and their controls are then read and worked through
 * messages and real input. Registry changes are undone by destructors, so the objects that make
 * them must outlive the program that depends on them.
 */
#include "program_panel.h"

#include <commctrl.h>

#include <ctime>

#include "schedule_test_support.h"

namespace vxtest {

// Deletes the other files matching vxm_*.dll in the folder. If module_dll is not among them, none
// is left.
void keep_only_module(const TempFolder& folder, const std::string& module_dll) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(folder.file("vxm_*.dll").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do
    if (lstrcmpiA(found.cFileName, module_dll.c_str()) != 0) DeleteFileA(folder.file(found.cFileName).c_str());
  while (FindNextFileA(find, &found));
  FindClose(find);
}

HWND find_panel(DWORD pid) {
  std::pair<DWORD, HWND> search = {pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->first || !IsWindowVisible(w) || window_class(w) != "#32770") return TRUE;
        // Other dialogs of the process have the same class, so the panel is told by its list
        // control.
        if (GetDlgItem(w, kPanelListId)) s->second = w;
        return s->second ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

std::string control_text(HWND control) {
  char text[300] = {};
  DWORD_PTR ignored = 0;
  // WM_GETTEXT asks the control itself and works across processes, unlike window_text. The timeout
  // keeps a hung program from blocking the test; the text is then empty.
  SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                      &ignored);
  return text;
}

// A missing file, section or key gives an empty string, the same as an empty value.
std::string state_text(const char* state_file, const char* section, const char* key) {
  char text[MAX_PATH] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, state_file);
  return text;
}

// Returns the caught boxes whose caption is not exactly one of the given dialogs, one per line;
// empty means there was no surprise.
std::string unexpected_boxes(const ForeignBoxCatcher& boxes, std::initializer_list<const char*> dialogs) {
  std::string found;
  for (const auto& b : boxes.boxes()) {
    bool known = false;
    for (const char* d : dialogs) known = known || b.caption == d;
    if (!known) found += "[" + b.caption + "] " + b.text + "\n";
  }
  return found;
}

RegistryValue::RegistryValue(HKEY root, const char* key, const std::string& value) {
  RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
  char old[1024] = {};
  // One byte is held back so that old stays terminated even if the stored value is not.
  DWORD size = sizeof old - 1;
  // A null name means the key's default value. Whether it existed is kept, so that the destructor
  // can choose between restoring and deleting it.
  had_ = RegQueryValueExA(handle_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
  old_ = old;
  set(value);
}

RegistryValue::~RegistryValue() {
  if (had_) set(old_);
  else RegDeleteValueA(handle_, nullptr);
  RegCloseKey(handle_);
}

void RegistryValue::set(const std::string& v) {
  RegSetValueExA(handle_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>(v.size() + 1));
}

BrowserRecorder::BrowserRecorder(TempFolder& folder) : log_(folder.file("Browser\\url_recorder.txt")) {
  const std::string browser = folder.file("Browser\\browse.exe");
  // Writing the empty file first makes the Browser folder, which CopyFileA would not create; the
  // copy then replaces the file.
  folder.write("Browser\\browse.exe", "");
  ready_ = CopyFileA(test_bin_file("url_recorder.exe").c_str(), browser.c_str(), FALSE) != FALSE;
  // The command is registered as the http handler for as long as this object lives. %1 stands for
  // the address to open, quoted so that it stays one argument.
  handler_ = std::make_unique<RegistryValue>(HKEY_LOCAL_MACHINE, "Software\\Classes\\http\\shell\\open\\command",
                                             "\"" + browser + "\" \"%1\"");
}

std::string BrowserRecorder::recorded() const { return read_whole_file(log_); }

// Each wait has its own bound_ms, so the whole call can take several times that. Null means that
// the panel did not appear, did not come to the front or opened no window with the title.
HWND open_report_on_first_profile(DWORD pid, int rows, const char* title, int settle_ms, int bound_ms) {
  constexpr WORD kReportCommand = 5000;
  HWND panel = nullptr;
  pump_messages(bound_ms, [&] { return (panel = find_panel(pid)) != nullptr; });
  if (!panel) return nullptr;
  HWND list = GetDlgItem(panel, kPanelListId);
  // Clicking before the list is filled could miss the row, so the expected count is awaited first.
  pump_messages(bound_ms, [&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows; });
  if (!bring_to_front(panel)) return nullptr;
  RECT r = list_view_row_rect(list, 0);
  // Clicks 30 pixels inside the row at half its height: a top of 100 and a bottom of 117 give 108.
  click_at({r.left + 30, (r.top + r.bottom) / 2});
  // A search from -1 for a selected item returns 0 once the first row is selected.
  pump_messages(bound_ms, [&] { return SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == 0; });
  pump_messages(settle_ms);
  post_command(panel, kReportCommand);
  return wait_for_window({"", title, pid}, bound_ms);
}

void write_due_event(const std::string& path, const DueEvent& e) {
  // Due 15 seconds from now, in seconds since 1970, so the program must be running and have read
  // the event by then.
  const std::string due = std::to_string(static_cast<long long>(time(nullptr)) + 15);
  const char* file = path.c_str();
  WritePrivateProfileStringA("Main", "StartTime", due.c_str(), file);
  WritePrivateProfileStringA("Main", "RepeatType", "2", file);
  WritePrivateProfileStringA("Main", "RepeatFrequency", "1", file);
  WritePrivateProfileStringA("Main", "SaveAsFilename", e.save_as.c_str(), file);
  WritePrivateProfileStringA("Main", "AssociatedProfileFilename", e.profile.c_str(), file);
  // An empty user or password writes no key at all, rather than a key with an empty value.
  if (!e.user.empty()) WritePrivateProfileStringA("Main", "Username", e.user.c_str(), file);
  if (!e.sealed_password.empty()) WritePrivateProfileStringA("Main", "Password", e.sealed_password.c_str(), file);
  WritePrivateProfileStringA("Main", "MemorizedReportFilename", e.memorized.c_str(), file);
  // A call with all names null flushes cached profile data to the file, so that another process
  // can read it.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
}

}  // namespace vxtest
