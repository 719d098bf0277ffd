// The report hand-off: document types, the Office registry look-ups, the
// Word and Excel launch and wait, the viewing choice, the browser, and the
// e-mail and FTP senders.
#include "report_handoff.h"

#include <cstdio>
#include <cstring>

#include "language.h"
#include "shared_ids.h"
#include "module_state.h"
#include "output_names.h"
#include "progress_dialog.h"
#include "quillan_url.h"
#include "report_excel_tables.h"
#include "report_loop.h"
#include "vx_file_blocks.h"
#include "vx_messages.h"
#include "vx_paths.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

#pragma pack(push, 1)
// Packed so that one entry is exactly 12 bytes, which the assertion below holds fast. The
// extension field takes the dot and the terminating zero too, so an extension can have at most
// eight characters after its dot.
struct DocumentTypeEntry {
  char extension[10];
  uint16_t name_id;
};
#pragma pack(pop)
static_assert(sizeof(DocumentTypeEntry) == 12, "document type entry");

// The position in this table is the document type: GetDocumentType returns the index it matched,
// so the rows must stay in the order of kDocHtml to kDocText (0 to 4). A row put in between would
// shift the types after it.
constexpr DocumentTypeEntry kDocumentTypes[] = {
    {".HTM", IDS_DOCTYPE_HTML},  {".DOC", IDS_DOCTYPE_WORD}, {".XLS", IDS_DOCTYPE_EXCEL},
    {".CMA", IDS_DOCTYPE_COMMA}, {".TXT", IDS_DOCTYPE_TEXT},
};

constexpr char kWord97Key[] = "SOFTWARE\\Microsoft\\Office\\8.0";
constexpr char kWord97RootKey[] = "SOFTWARE\\Microsoft\\Office\\8.0\\Word\\InstallRoot";
constexpr char kOffice95RootKey[] = "SOFTWARE\\Microsoft\\Microsoft Office\\95\\InstallRoot";
constexpr char kWord97TemplatesKey[] = "SOFTWARE\\Microsoft\\Office\\8.0\\Common\\FileNew\\LocalTemplates";
constexpr char kWord95TemplatesKey[] = "SOFTWARE\\Microsoft\\Microsoft Office\\95\\FileNew\\LocalTemplates";
constexpr char kExcelAppPathKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EXCEL.EXE";

// VXUI_SendMail's answers besides 0 (sent) and -1 (failed).
constexpr int kMailCancelled = -2;
constexpr int kMailNoProgram = -3;

// The hand-off waits this long after Word finished before it opens the
// document for viewing, so Word has let go of the file.
constexpr DWORD kWordViewDelayMs = 7000;

// A folder of that name, or a path whose attributes cannot be read, counts as no file.
bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The callers append a file name straight to the result and use its length to cut the name off a
// path, so they count on the trailing backslash being part of it.
std::string FolderOf(const std::string& path) { return vxh::GetPathFolder(path); }

// The path is taken by value, so the caller's own string keeps its extension.
std::string WithExtension(std::string path, const char* extension) {
  vxh::ReplaceExtension(path, extension);
  return path;
}

// Takes off one pair of quotes, and only when both are there. The length test keeps a lone quote
// character from being taken for a pair.
std::string Unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::string TemplateFile(const char* name) { return module().program_folder + "Base\\Template\\" + name; }

bool Scheduled(const ReportRunContext* context) { return identity().run_is_scheduled(context); }

// The language text is itself the format string, so it may hold no more than two string
// placeholders; one that uses only the first ignores b. Results are cut at 1199 characters.
std::string Formatted(WORD id, const char* a, const char* b = "") {
  char text[1200];
  snprintf(text, sizeof text, LoadLngString(id, 2), a, b);
  return text;
}

// Starts a command line whose program path is quoted; false when it did
// not start.
bool StartProgram(const std::string& command_line, WORD show) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = show;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable command line, hence the copy of the constant argument.
  std::string line = command_line;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  // Closing the handles does not end the program. Nothing waits on the process itself; Word and
  // Excel report back through the progress result word instead.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Pumps until `done` holds, sleeping on the queue between rounds.
template <class Done>
void PumpWhile(Done keep_going) {
  // The condition is tested twice a round, because the messages just handled may have ended it and
  // the sleep would then be wasted. The 100 ms limit on the sleep lets conditions that change
  // without a message, such as a passed time, be noticed too.
  while (keep_going()) {
    vxh::PumpMessages();
    if (!keep_going()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
}

// The 64-bit tick count does not wrap after 49 days as the 32-bit one does, so the plain
// comparison with the end time holds.
void PumpFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  PumpWhile([&] { return GetTickCount64() < end; });
}

// The Office program runs while the result word is 1; a progress dialog
// that is gone can no longer answer, which counts as cancelled.
int WaitForOffice(HWND progress) {
  PumpWhile([&] {
    // A null handle is no window either, so a wait without a dialog ends at the first test with 3.
    if (ProgressResult() == 1 && !IsWindow(progress)) SetProgressResult(3);
    return ProgressResult() == 1;
  });
  const int result = ProgressResult();
  // The word goes back to 0 after it is read, so that this answer is not taken for that of a later
  // run.
  SetProgressResult(0);
  return result;
}

void ShowError(HWND owner, const std::string& text) {
  identity().display_error(owner, kMessageCaption, text.c_str(), 0, 0, FALSE);
}

// A message as one scheduler-log line.
std::string OneLine(std::string text) {
  // Each line break becomes one blank, so the blank line that WithReportPath puts in ("\r\n\r\n")
  // ends up as two blanks. The replacement holds no line break, which lets the search come to an
  // end.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

// A reason the report was not shown, followed by where it is.
std::string WithReportPath(const std::string& reason, const std::string& path) {
  return reason + "\r\n\r\n" + Formatted(IDS_REPORT_WRITTEN_TO, path.c_str());
}

// The Word hand-off: the engine wrote the report's text under the .DOC
// name; Word's macro builds the document from it.
int OpenInWord(std::string path, HWND progress, int view) {
  // The text moves to a free name in the program folder, a copy of VEXLANE.DOC takes its place
  // under the .DOC name, and the Word macro is given both paths. The steps must keep this order,
  // as the text and the document share one name.
  HWND owner = progress;
  std::string temp;
  // Takes the first unused name from TEMP0000.TXT to TEMP9999.TXT. When all are in use temp stays
  // empty, and the test below gives up before anything has been moved.
  for (int n = 0; n <= 9999; ++n) {
    char name[16];
    snprintf(name, sizeof name, "TEMP%04d.TXT", n);
    if (!FileExists(module().program_folder + name)) {
      temp = module().program_folder + name;
      break;
    }
  }
  if (temp.empty() || !MoveFileA(path.c_str(), temp.c_str())) {
    ShowError(owner, Formatted(IDS_CREATE_FAILED, temp.c_str()));
    return 0;
  }
  // Every failure from here puts the report's text back under its name.
  auto restore = [&] {
    // A copy of the empty document may already stand under the report's name, and MoveFileA does
    // not replace an existing file, so it has to go first.
    DeleteFileA(path.c_str());
    MoveFileA(temp.c_str(), path.c_str());
  };
  const std::string document = TemplateFile("VEXLANE.DOC");
  if (!vxh::CopyFileBlockwise(document.c_str(), path.c_str())) {
    ShowError(owner, Formatted(IDS_COPY_DOCUMENT_FAILED, document.c_str(), path.c_str()));
    restore();
    return 0;
  }
  char word[MAX_PATH];
  int word97 = 0;
  if (!FindWordProgram(word, &word97)) {
    // Put back before the message, because the message tells the user that the report is at this
    // path.
    restore();
    ShowError(owner, WithReportPath(LoadLngString(IDS_WORD_NOT_FOUND, 2), path));
    return 0;
  }
  char folder[MAX_PATH];
  // Without a templates folder in the registry the macros go beside WINWORD.EXE. FindWordProgram
  // returns the path in quotes, which must come off before the folder is taken.
  if (!FindWordTemplatesFolder(folder, &word97)) lstrcpynA(folder, FolderOf(Unquoted(word)).c_str(), MAX_PATH);
  std::string target = folder;
  // A folder from the registry may lack the closing backslash that FolderOf gives.
  if (!target.empty() && target.back() != '\\') target += '\\';
  target += "VEXLANE.DOT";
  // Each Word version has its own macro file, but both are installed under the one name
  // VEXLANE.DOT.
  const std::string macros = TemplateFile(word97 ? "VX80.DOT" : "VX70.DOT");
  if (!vxh::CopyFileBlockwise(macros.c_str(), target.c_str())) {
    ShowError(owner, Formatted(IDS_COPY_TEMPLATE_FAILED, macros.c_str(), target.c_str()));
    restore();
    return 0;
  }
  // The program is already quoted by FindWordProgram; the text file comes first and the document
  // to build second. The /m switch names the macro that Word runs at its start.
  const std::string line =
      std::string(word) + " \"" + temp + "\"  \"" + path + "\" " + " /mVXCreateVexlanesReport" + " /a";
  // Set before Word starts: set afterwards, it could overwrite the answer of a Word that finished
  // quickly, and the wait would go on.
  SetProgressResult(1);
  if (progress) SendMessageA(progress, kMsgWordWait, 0, 0);
  if (!StartProgram(line, SW_SHOWMINIMIZED)) {
    // No program is running that could answer, so the word must not stay at 1.
    SetProgressResult(0);
    restore();
    ShowError(owner, WithReportPath(LoadLngString(IDS_WORD_NOT_FOUND, 2), path));
    return 0;
  }
  if (WaitForOffice(progress) != 2) return 0;
  // Word was started minimized to build the document; for viewing it is started again in a normal
  // window with the page layout macro.
  if (view == 1) {
    PumpFor(kWordViewDelayMs);
    StartProgram(std::string(word) + " \"" + path + "\" " + " /mVXPageLayoutView" + " /a", SW_SHOWNORMAL);
    return 1;
  }
  return 0;
}

// The Excel hand-off on the tables that the extraction wrote. Excel's own
// settings are left as the user has them: the macro workbook asks what
// Excel asks.
int OpenInExcel(HWND progress, const std::string& tables) {
  SetStatusDialogCaption(LoadLngString(IDS_EXCEL_REPORT, 2));
  char excel[MAX_PATH];
  // The tables are already written at this point, so a missing Excel loses nothing and the message
  // only has to say where the report is.
  if (!FindExcelProgram(excel)) {
    ShowError(progress, WithReportPath(LoadLngString(IDS_EXCEL_NOT_FOUND, 2), tables));
    return 0;
  }
  // No report path is passed: the workbook learns of the tables from VX_EXCEL.INI, so the
  // extraction must have run before. FindExcelProgram returns the path unquoted, so the quotes are
  // added here. /r opens the workbook read-only and /e starts Excel without an empty one.
  const std::string line =
      "\"" + std::string(excel) + "\" /r \"" + TemplateFile("VX_XL95.XLS") + "\" /e";
  // As with Word, the word must be 1 before the program starts, so that a quick answer is not
  // overwritten.
  SetProgressResult(1);
  if (progress) {
    SendMessageA(progress, kMsgWordWait, 0, 0);
    SendMessageA(progress, kMsgWordPercent, 0, 0);
  }
  SetStatusDialogText(LoadLngString(IDS_LAUNCHING_EXCEL, 2));
  vxh::PumpMessages();
  if (!StartProgram(line, SW_SHOWMINIMIZED)) {
    SetProgressResult(0);
    ShowError(progress, WithReportPath(LoadLngString(IDS_EXCEL_NOT_FOUND, 2), tables));
    return 0;
  }
  return WaitForOffice(progress) == 2 ? 1 : 0;
}

// The dialog's result is a document type: kDocHtml or kDocText for the version to open, and
// kDocOther for no viewing, whether by button, Escape or the close box.
INT_PTR CALLBACK ReportStyleDlg(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The windows behind stay in view, without taking the focus.
      for (HWND w = GetParent(dialog); w; w = GetParent(w))
        if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOWNA);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDB_REPORT_STYLE_HTML: EndDialog(dialog, kDocHtml); return TRUE;
        case IDB_REPORT_STYLE_ASCII: EndDialog(dialog, kDocText); return TRUE;
        case IDB_REPORT_STYLE_NONE:
        case IDCANCEL: EndDialog(dialog, kDocOther); return TRUE;
      }
      break;
    case WM_CLOSE:
      EndDialog(dialog, kDocOther);
      return TRUE;
  }
  return FALSE;
}

// Notepad from the system folder, the text file quoted.
bool StartNotepad(const std::string& text_file) {
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  // Both paths may contain blanks, so each gets its own quotes.
  return StartProgram("\"" + std::string(system) + "\\NOTEPAD.EXE\" \"" + text_file + "\"", SW_SHOWNORMAL);
}

void ViewingChoice(const std::string& path, HWND progress) {
  // Without the dialog template the choice falls to kDocOther and nothing is opened.
  LPCDLGTEMPLATEA tpl = GetDialogTemplate(IDD_REPORT_STYLE);
  const INT_PTR choice =
      tpl ? DialogBoxIndirectParamA(module().language, tpl, progress, ReportStyleDlg, 0) : INT_PTR{kDocOther};
  if (choice == kDocHtml) {
    // The version to open is found by extension and not by the report's own name: for SALES.CMA
    // the page is SALES.HTM and the text SALES.TXT, both left by the extraction.
    const std::string page = WithExtension(path, ".HTM");
    if (!VXUI_ShowHTMDocument(progress, page.c_str()))
      MessageBoxA(progress, WithReportPath(LoadLngString(IDS_REPORT_NOT_SHOWN, 0), page).c_str(), kMessageCaption,
                  MB_OK | MB_ICONEXCLAMATION);
  } else if (choice == kDocText && !StartNotepad(WithExtension(path, ".TXT"))) {
    MessageBoxA(progress, WithReportPath(LoadLngString(IDS_NOTEPAD_FAILED, 0), WithExtension(path, ".TXT")).c_str(),
                kMessageCaption, MB_OK | MB_ICONERROR);
  }
}

// The local files of the output list, the HTML pages first.
std::vector<std::string> OutputFiles(const std::string& folder, const std::vector<std::string>& list) {
  // Two lists keep the order within each group: "+A.GIF", "+R.HTM", "-B.GIF" gives R.HTM, A.GIF,
  // B.GIF. The sign in front only says whether the file is temporary and is dropped here.
  std::vector<std::string> pages, others;
  for (const std::string& entry : list) {
    // A sign alone names no file; without this test the folder itself would be listed.
    if (entry.size() < 2) continue;
    const std::string name = entry.substr(1);
    // The uppercase copy serves only the search, which finds .HTML as well; the file keeps its
    // name as written.
    std::string upper = name;
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    (upper.find(".HTM") != std::string::npos ? pages : others).push_back(folder + name);
  }
  pages.insert(pages.end(), others.begin(), others.end());
  return pages;
}

// A send that failed: the reason, and where the report stays.
void ShowSendFailure(HWND owner, const ReportRunContext* context, WORD caption, const std::string& reason,
                     const std::string& path) {
  const std::string text = Formatted(IDS_REPORT_KEPT, reason.c_str(), FolderOf(path).c_str());
  if (Scheduled(context)) WriteSchedulerLog("\t" + text);
  else MessageBoxA(owner, text.c_str(), LoadLngString(caption, 1), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Goes by the last extension, without regard to case: "R.Doc" gives 1, "R.HTML" gives 0 like
// "R.HTM", and "R.PDF" gives kDocOther. A null name is kDocOther too.
WORD GetDocumentType(const char* name) {
  if (!name) return kDocOther;
  const size_t length = strlen(name);
  // The last dot may belong to a folder: "C:\A.B\REPORT" yields ".B\REPORT", which matches no
  // entry and ends as kDocOther.
  const char* dot = strrchr(name, '.');
  if (length < 4 || !dot) return kDocOther;
  if (_stricmp(dot, ".HTML") == 0) return kDocHtml;
  for (WORD type = 0; type < sizeof kDocumentTypes / sizeof kDocumentTypes[0]; ++type)
    if (_stricmp(dot, kDocumentTypes[type].extension) == 0) return type;
  return kDocOther;
}

int ReadRegistryString(HKEY root, const char* sub_key, const char* value, char* out, DWORD size) {
  if (!out || !size) return 0;
  out[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, sub_key, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // One byte is held back for the terminator, since a registry string may be stored without one.
  // With MAX_PATH (260) up to 259 bytes fit; a longer value makes the query fail, and the caller
  // gets 0 and an empty string.
  DWORD type = 0, got = size - 1;
  const LONG status = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &got);
  RegCloseKey(key);
  // An expandable string is accepted but returned as stored, with its %NAME% parts not replaced.
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out[0] = '\0';
    return 0;
  }
  out[got < size ? got : size - 1] = '\0';
  return 1;
}

int FindWordProgram(char* out, int* is_word97) {
  char value[MAX_PATH];
  struct Try {
    std::string path;
    int word97;
  };
  // The candidates are collected in order of preference and the first whose file exists wins, so
  // Word 97 goes before Word 95 when both are installed, and a registry key left behind by a
  // removed Word does no harm.
  std::vector<Try> tries;
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kWord97Key, "BinDirPath", value, MAX_PATH))
    tries.push_back({Unquoted(value) + "\\WINWORD.EXE", 1});
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kWord97RootKey, "Path", value, MAX_PATH) && strlen(value) >= 2)
    tries.push_back({std::string(value + 1, strlen(value) - 2) + "\\WINWORD.EXE", 1});
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kOffice95RootKey, nullptr, value, MAX_PATH))
    tries.push_back({Unquoted(value) + "\\WINWORD\\WINWORD.EXE", 0});
  for (const Try& t : tries) {
    // The 3 stands for the two quotes and the terminating zero: a path of up to 257 characters
    // fits the caller's 260 bytes, and a longer one is passed over rather than cut.
    if (!FileExists(t.path) || t.path.size() + 3 > MAX_PATH) continue;
    lstrcpynA(out, ("\"" + t.path + "\"").c_str(), MAX_PATH);
    *is_word97 = t.word97;
    return 1;
  }
  out[0] = '\0';
  return 0;
}

// Needs the version that FindWordProgram has set, so it must be called after it. The folder is the
// key's default value, and an empty one counts as none.
int FindWordTemplatesFolder(char* out, const int* is_word97) {
  return ReadRegistryString(HKEY_CURRENT_USER, *is_word97 ? kWord97TemplatesKey : kWord95TemplatesKey, nullptr, out,
                            MAX_PATH) &&
         out[0];
}

int FindExcelProgram(char* out) {
  char value[MAX_PATH];
  // The Office 95 folder is tried first, then the App Paths entry, whose default value is the full
  // path of the program. A candidate counts only when its file exists.
  std::vector<std::string> tries;
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kOffice95RootKey, nullptr, value, MAX_PATH))
    tries.push_back(Unquoted(value) + "\\EXCEL\\EXCEL.EXE");
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kExcelAppPathKey, nullptr, value, MAX_PATH)) tries.push_back(Unquoted(value));
  for (const std::string& t : tries) {
    if (!FileExists(t)) continue;
    lstrcpynA(out, t.c_str(), MAX_PATH);
    return 1;
  }
  out[0] = '\0';
  return 0;
}

// Word, Excel, comma-delimited and text reports are shown from here, if at all, so 0 comes back
// for them. Other types return the view flag unchanged and leave the showing to the caller.
int OpenReportByDocumentType(std::string* path, HWND progress, int view, WORD dest_kind, const char* text_extension) {
  const WORD type = GetDocumentType(path->c_str());
  if (type == kDocWord) {
    OpenInWord(*path, progress, view);
    return 0;
  }
  // HTML (0) and kDocOther (6) lie outside the range 2 to 4 and need no table extraction.
  if (type < kDocExcel || type > kDocText) return view;
  char ini[MAX_PATH] = "";
  // The result equals the type only when every table and image was done. Otherwise it is 6, which
  // matches no branch below, so no program is started and *path stays as it is.
  const WORD r = ExtractReportTables(progress, path->c_str(), type, static_cast<WORD>(view), ini);
  if (r == kDocExcel) {
    OpenInExcel(progress, WithExtension(*path, ".HTM"));
  } else {
    if (view && (r == kDocComma || r == kDocText)) ViewingChoice(*path, progress);
    // The changed path is what makes the later mail step send the text version, as
    // SendReportByMail takes its one file from the path.
    if (r == kDocComma && dest_kind == kDestMail) *path = WithExtension(*path, text_extension);
  }
  return 0;
}

int ShowReportInBrowser(HWND owner, WORD is_ftp, const char* path, const char* ftp_target,
                        const ReportRunContext* context) {
  const std::string document = is_ftp ? "ftp://" + ExpandDateMacros(ftp_target ? ftp_target : "") : path;
  if (VXUI_ShowHTMDocument(nullptr, document.c_str())) return 1;
  // The user still learns where the report went.
  const std::string text = WithReportPath(LoadLngString(IDS_REPORT_NOT_SHOWN, 2), document);
  if (Scheduled(context)) WriteSchedulerLog("\t" + OneLine(text));
  else MessageBoxA(owner, text.c_str(), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

bool CheckHandOffBeforeRun(HWND owner, const std::string& output, const ReportRunContext* context) {
  const WORD type = GetDocumentType(output.c_str());
  if (type == kDocExcel) {
    char excel[MAX_PATH];
    // Asked before the engine runs, so that the user does not wait for a report that cannot be
    // handed on.
    if (!FindExcelProgram(excel)) {
      ShowError(owner, std::string(LoadLngString(IDS_EXCEL_NOT_FOUND, 2)) + "\r\n\r\n" +
                           LoadLngString(IDS_REPORT_NOT_WRITTEN, 3));
      return false;
    }
  }
  // Only the types that go through the table extraction write files under other names.
  if (type < kDocExcel || type > kDocText) return true;
  // The table extraction keeps the HTML under ".HTM", writes the text
  // version under ".TXT" and each table as "<six letters>NN.CMA" beside it.
  std::vector<std::string> taken;
  for (const char* extension : {".HTM", ".TXT"}) {
    const std::string side = WithExtension(output, extension);
    // The report's own name is left out: for R.TXT only R.HTM is looked for.
    if (lstrcmpiA(side.c_str(), output.c_str()) != 0 && FileExists(side)) taken.push_back(side);
  }
  const std::string folder = FolderOf(output);
  // The folder is cut off first, so that a dot in a folder name is not taken for the start of the
  // extension.
  std::string stem = output.substr(folder.size());
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + stem.substr(0, 6) + "??.CMA").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) taken.push_back(folder + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  if (taken.empty()) return true;
  std::string names;
  // At most six names are listed, with "..." for the rest, which keeps the message box and the log
  // line short.
  for (size_t k = 0; k < taken.size() && k < 6; ++k) names += taken[k] + "\r\n";
  if (taken.size() > 6) names += "...\r\n";
  const std::string question = Formatted(IDS_REPLACE_FILES, names.c_str());
  if (Scheduled(context) || identity().run_is_realtime(context)) {
    // Nobody to ask: the schedule's own name and kind made these files at
    // its last run.
    WriteSchedulerLog("\t" + OneLine(Formatted(IDS_REPLACED_FILES, names.c_str())));
    return true;
  }
  // No is the default button, and any answer other than Yes stops the run, so existing files are
  // not lost by a hasty Enter.
  return MessageBoxA(owner, question.c_str(), "Creating Report", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

int SendReportByMail(HWND owner, HWND progress, const char* path, const char* address,
                     std::vector<std::string>* output_list, const ReportRunContext* context) {
  const WORD type = GetDocumentType(path);
  std::vector<std::string> files;
  // An HTML report consists of several files and goes out with its whole output list. The other
  // report types are one file, and kDocOther adds none, which ends below as success without a
  // mail.
  if (type == kDocHtml) files = OutputFiles(FolderOf(path), *output_list);
  else if (type <= kDocText) files.push_back(path);
  if (files.empty()) return 1;  // nothing of a report to send
  // The pointers refer to the strings in files, which must not change or go away until the mail
  // call returns.
  std::vector<const char*> names;
  for (const std::string& f : files) names.push_back(f.c_str());
  const int failed = VXUI_SendMail(progress, address, static_cast<int>(names.size()), names.data(),
                                   Scheduled(context) ? 0 : 1);
  // Nothing is deleted when the mail did not go: the user still has every
  // file of the report.
  if (failed == kMailCancelled) return 0;
  if (failed) {
    const WORD reason = failed == kMailNoProgram ? IDS_NO_MAIL_SYSTEM : IDS_MAIL_FAILED;
    ShowSendFailure(owner, context, IDS_MAIL_FAILED_CAPTION, LoadLngString(reason, 3), path);
    return 0;
  }
  // The temporary files are attachments, so they may be deleted only after the mail has gone. For
  // the other types the list is left as it is.
  if (type == kDocHtml) SettleOutputList(path, output_list);
  return 1;
}

int UploadReportByFtp(HWND owner, HWND progress, std::vector<std::string>* output_list, const char* path,
                      const char* target, const ReportRunContext* context, const char* user, const char* password) {
  const std::string folder = FolderOf(path);
  bool failed = false;
  char error[URL_ERROR_TEXT_LEN] = "";
  for (const std::string& entry : *output_list) {
    if (entry.size() < 2) continue;
    const std::string name = entry.substr(1);
    const std::string local = folder + name;
    // Entries whose file was not written are passed over and do not make the upload fail.
    if (!FileExists(local)) continue;
    UpdateReportProgress(0);
    HGLOBAL handle = nullptr;
    // The name is appended directly, so the target must end with a slash.
    const std::string url = "ftp://" + std::string(target) + name;
    if (RIR_Cre8URL(progress, url.c_str(), user, password, local.c_str(), &handle) != 0) {
      RIR_GetURLErrMsg(error);
      failed = true;
      break;
    }
    // A value that is no percentage, so the first round reports the progress even when it is 0.
    WORD shown = 0xFFFF;
    PumpWhile([&] {
      if (RIR_PeekURL() != 0) return false;
      const WORD percent = RIR_GetURLDonePercent(handle);
      if (percent != shown) UpdateReportProgress(shown = percent);
      return true;
    });
    // The wait says only that the transfer has ended, not how. The error text is fetched before
    // the handle is closed, and an empty text means success.
    RIR_GetURLErrMsg(error);
    RIR_CloseFTP(progress, handle, nullptr);
    if (error[0]) {
      failed = true;
      break;
    }
  }
  if (failed) {
    // When the transfer left no text of its own, a general one is shown. Files uploaded before the
    // failure stay on the server, and the local ones are all kept.
    ShowSendFailure(owner, context, IDS_FTP_FAILED_CAPTION, error[0] ? error : LoadLngString(IDS_FTP_FAILED, 3), path);
    return 0;
  }
  // Reached only when no upload failed; an earlier call would delete temporary files still to be
  // sent.
  SettleOutputList(path, output_list);
  return 1;
}

// Deletes only the "-" entries; files marked "+" stay on disk and merely leave the list. As the
// list ends empty, a second call does nothing.
void SettleOutputList(const char* path, std::vector<std::string>* output_list) {
  const std::string folder = FolderOf(path);
  for (const std::string& entry : *output_list)
    if (entry.size() > 1 && entry[0] == '-') DeleteFileA((folder + entry.substr(1)).c_str());
  output_list->clear();
}

void SplitDestinationFields(const std::string& destination, WORD kind, std::string* file, std::string* address) {
  // Splits a mail destination at its first slash or backslash, so later ones stay in the file
  // part: "ADDR\C:\OUT\R.HTM" gives "ADDR" and "C:\OUT\R.HTM". Without a separator the whole text
  // is the address and the file is empty; for the other kinds it is all file.
  const size_t separator = kind == kDestMail ? destination.find_first_of("\\/") : std::string::npos;
  if (kind != kDestMail) {
    *file = destination;
    address->clear();
  } else if (separator == std::string::npos) {
    *address = destination;
    file->clear();
  } else {
    *address = destination.substr(0, separator);
    *file = destination.substr(separator + 1);
  }
}

void SetDestinationFields(HWND dialog, int file_item, int address_item, const char* destination, WORD kind) {
  std::string file, address;
  SplitDestinationFields(destination ? destination : "", kind, &file, &address);
  // Setting an edit field's text notifies the dialog at once, so the order decides what a handler
  // sees: the file is filled before the address, but for e-mail the address comes first.
  if (kind != kDestMail) SetDlgItemTextA(dialog, file_item, file.c_str());
  SetDlgItemTextA(dialog, address_item, address.c_str());
  if (kind == kDestMail) SetDlgItemTextA(dialog, file_item, file.c_str());
}

}  // namespace vxlog
