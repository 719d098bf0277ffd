// Command 5770: the user picks a saved report, which opens in the program
// for its kind (Word, Excel, the browser, or the text viewer).
#include <cstring>
#include <string>

#include "browser.h"
#include "host_state.h"
#include "panel_state.h"
#include "text_viewer.h"
#include "vx_language_resources.h"
#include "vx_messages.h"
#include "vx_paths.h"
#include "vx_program_folder.h"
#include "vx_shell_lookups.h"
#include "vx_ui.h"

namespace vxh {
namespace {

// Starts a program by its quoted path with the rest of the command line.
bool start_program(const std::string& program, const std::string& arguments) {
  // The quotes keep a path with spaces together as the program's first argument. CreateProcessA
  // may write to the command line, so it gets the string's own buffer.
  std::string line = "\"" + program + "\" " + arguments;
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  // Without this flag wShowWindow is ignored.
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return false;
  // Closing the handles does not end the program; it runs on by itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool existing(const std::string& path) { return !path.empty() && FileExists(path.c_str()); }

}  // namespace

// Returns 0 for .HTM and .HTML, 1 for .DOC, 2 for .XLS, 3 for .CMA, 4 for .TXT and 6 for all else,
// including null, names under four characters and names without a dot. Case does not matter.
int GetDocumentKind(const char* file_name) {
  size_t n = file_name ? std::strlen(file_name) : 0;
  const char* dot = file_name ? std::strrchr(file_name, '.') : nullptr;
  if (n < 4 || !dot) return 6;
  static const char* const kExtensions[] = {".HTM", ".DOC", ".XLS", ".CMA", ".TXT"};
  for (int kind = 0; kind < 5; ++kind)
    if (_stricmp(dot, kExtensions[kind]) == 0) return kind;
  return _stricmp(dot, ".HTML") == 0 ? 0 : 6;
}

// Tries two registry places of Office 8.0, then that of Office 95, and takes the first whose
// WINWORD.EXE is really there, since an entry can outlive the program. Returns 1 when found; on 0
// neither path nor office97 is changed.
int LocateWordProgram(std::string* path, bool* office97) {
  char value[MAX_PATH] = {};
  if (VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\8.0", "BinDirPath", value,
                                  sizeof value) &&
      existing(std::string(value) + "\\WINWORD.EXE")) {
    *path = std::string(value) + "\\WINWORD.EXE";
    *office97 = true;
    return 1;
  }
  // Cleared so that text from the look-up before cannot be taken for this one's.
  value[0] = 0;
  if (VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\8.0\\Word\\InstallRoot", "Path",
                                  value, sizeof value) &&
      std::strlen(value) > 1) {
    // Takes off the first and last character, as for a path stored in quotes. The length test
    // above keeps the subtraction from going below zero.
    std::string folder(value + 1, std::strlen(value) - 2);
    if (existing(folder + "\\WINWORD.EXE")) {
      *path = folder + "\\WINWORD.EXE";
      *office97 = true;
      return 1;
    }
  }
  value[0] = 0;
  if (VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Microsoft Office\\95\\InstallRoot", "",
                                  value, sizeof value) &&
      existing(std::string(value) + "\\WINWORD\\WINWORD.EXE")) {
    *path = std::string(value) + "\\WINWORD\\WINWORD.EXE";
    *office97 = false;
    return 1;
  }
  return 0;
}

bool OpenInWord(const std::string& word, const std::string& document) {
  // Word needs a moment after the report was written before it opens it.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 7000;) {
    // The wait lasts seven seconds in steps of about 50 ms, with messages handled in between so
    // that the program's windows go on answering.
    PumpMessages();
    Sleep(50);
  }
  // /m runs the named macro once Word is up, and /a starts Word without add-ins and global
  // templates.
  return start_program(word, "\"" + document + "\"  /mVXPageLayoutView /a");
}

void ViewSavedReport(HWND panel) {
  std::string folder = GetProgramFolderPath() + "REPORTS";
  // The result does not matter here: the call also fails when the folder already exists, which is
  // the usual case.
  CreateDirectoryA(folder.c_str(), nullptr);
  char path[MAX_PATH] = "REPORT.HTM";
  char filter[kCallerTextSize] = {}, title[kCallerTextSize] = {};
  LoadTextString(9101, filter);
  MakeFilterString(filter);
  LoadTextString(9102, title);
  // Nothing is opened when no file name comes back.
  if (!VXUI_GetFilename(panel, host().instance, path, folder.c_str(), "REPORT.HTM", filter, title, 1)) return;
  switch (GetDocumentKind(path)) {
    case 1: {
      std::string word;
      bool office97 = false;
      if (LocateWordProgram(&word, &office97))
        OpenInWord(word, path);
      else
        MessageBoxA(panel, text_string(10163).c_str(), "Vexlanes", MB_OK | MB_ICONERROR);
      break;
    }
    case 2: {
      char excel[MAX_PATH] = {};
      // One message serves both cases, Excel not found and Excel not started. The quotes keep a
      // report path with spaces in one argument.
      if (!FindExcelPath(excel) || !start_program(excel, std::string("\"") + path + "\""))
        MessageBoxA(panel, text_string(10168).c_str(), "Vexlanes", MB_OK | MB_ICONERROR);
      break;
    }
    default: {
      // Web pages and all remaining kinds arrive here together, so the extension is tested again:
      // .htm and .html go to the browser, while .txt, .cma and unknown files open as text.
      const char* dot = std::strrchr(path, '.');
      if (dot && (_stricmp(dot, ".htm") == 0 || _stricmp(dot, ".html") == 0))
        OpenHTMDocument(panel, path, SW_SHOWNORMAL);
      else
        ShowTextFile(panel, path);
      break;
    }
  }
}

}  // namespace vxh
