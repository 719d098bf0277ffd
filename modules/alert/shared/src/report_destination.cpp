// Destination texts, their controls and their delivery.
#include "report_destination.h"

#include <cstring>

#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_folders.h"
#include "vx_ui.h"
#include "vx_url_text.h"

namespace vxrep {
namespace {

// Turns what the user enters as a report destination into a single URL, and later sends the
// finished files there. InitReportDestination spreads a stored URL over the dialog's controls,
// OnReportDestinationType resets them when the type changes, and ValidateReportDestination checks
// them and joins them into a URL again. DeliverReportFiles works from that URL alone: file
// destinations need no sending, the others go out by FTP or mail. A mail URL carries address and
// file name as address/file, so the mail code cuts it at a slash.
const char* const kTypePrefixes[] = {"file:///", "ftp://", "mailto:"};

// The index follows the order of kTypePrefixes: 0 file, 1 FTP, 2 mail. Anything else, CB_ERR
// included, becomes file, so a new prefix needs a change in both functions.
int TypeOfIndex(LRESULT index) { return index == 2 ? kUrlMail : index == 1 ? kUrlFtp : kUrlFile; }
int IndexOfType(int type) { return type == kUrlMail ? 2 : type == kUrlFtp ? 1 : 0; }

std::string ItemText(HWND dialog, int id) {
  char text[1024];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
}

void ShowMailControls(HWND dialog, const DestinationControls& c, bool show) {
  int cmd = show ? SW_SHOW : SW_HIDE;
  for (int id : {c.mail, c.mail_label1, c.mail_label2}) ShowWindow(GetDlgItem(dialog, id), cmd);
}

// Refuses with a message, turns to the page and focuses the field.
bool Refuse(const ReportModule& module, HWND dialog, HWND tab, int page_index, int field, const char* text) {
  ShowReportMessage(module, dialog, text, MB_OK | MB_ICONEXCLAMATION);
  // With a null page ShowInvalidPage only turns the tab and sets no kPageInvalid answer; the
  // caller learns of the refusal from the false result.
  if (tab) ShowInvalidPage(nullptr, tab, page_index);
  SetFocus(GetDlgItem(dialog, field));
  return false;
}

}  // namespace

// Goes by the prefix and ignores case. Text without a known prefix counts as HTTP, and so does a
// plain path such as c:\out\r.htm.
int GetUrlType(const char* text) {
  if (StartsWithNoCase(text, "http://")) return kUrlHttp;
  if (StartsWithNoCase(text, "ftp://")) return kUrlFtp;
  if (StartsWithNoCase(text, "mailto:")) return kUrlMail;
  if (StartsWithNoCase(text, "file:///")) return kUrlFile;
  return kUrlHttp;
}

bool MakeDestinationUrl(int type, const std::string& text, std::string* url) {
  return vxh::MakeUrl(type, text, url) == 1;
}

// Accepts a name only if it stays a file in the folder it is joined to: no separators, colon,
// wildcards or control characters, and no reserved device name.
bool IsPlainBaseName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  // The cast matters where char is signed: characters above 127 would be negative and be taken for
  // control characters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32) return false;
  // Device names stay devices whatever their extension.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kDevices)
    if (lstrcmpiA(stem.c_str(), d) == 0) return false;
  // COM or LPT with one digit: "com1.htm" has the stem "com1" and is refused, while the stem
  // "com10" has five characters and passes.
  if (stem.size() == 4 && (_strnicmp(stem.c_str(), "COM", 3) == 0 || _strnicmp(stem.c_str(), "LPT", 3) == 0) &&
      stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

void InitReportDestination(const ReportModule& module, HWND dialog, const DestinationControls& c,
                           const char* destination, int* type) {
  HWND combo = GetDlgItem(dialog, c.type_combo);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const char* prefix : kTypePrefixes) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(prefix));
  SendDlgItemMessageA(dialog, c.destination, EM_LIMITTEXT, 260, 0);
  SendDlgItemMessageA(dialog, c.mail, EM_LIMITTEXT, 64, 0);
  std::string text;
  if (!destination || !destination[0]) {
    *type = kUrlFile;
    text = ReportFolder(module) + module.empty_destination_file;
  } else {
    *type = vxh::SplitUrl(&text, destination);
  }
  SendMessageA(combo, CB_SETCURSEL, IndexOfType(*type), 0);
  // Has to run before the texts are set, since it clears both fields and puts in the type's
  // defaults. It also takes *type anew from the combo, so a URL of a type the combo does not offer
  // goes on as file.
  OnReportDestinationType(module, dialog, c, type);
  if (*type != kUrlMail) {
    SetDlgItemTextA(dialog, c.destination, text.c_str());
    SetDlgItemTextA(dialog, c.mail, "");
    return;
  }
  // "address/report.htm" puts "address" in the mail field and "report.htm" in the destination
  // field. A backslash is tried only when there is no slash, and text with neither is all address.
  size_t cut = text.find('/');
  if (cut == std::string::npos) cut = text.find('\\');
  if (cut == std::string::npos) {
    SetDlgItemTextA(dialog, c.destination, "");
    SetDlgItemTextA(dialog, c.mail, text.c_str());
  } else {
    SetDlgItemTextA(dialog, c.destination, text.substr(cut + 1).c_str());
    SetDlgItemTextA(dialog, c.mail, text.substr(0, cut).c_str());
  }
}

// Drops what was entered for the previous type. File gets a full default path and mail a bare file
// name, while the FTP field stays empty.
void OnReportDestinationType(const ReportModule& module, HWND dialog, const DestinationControls& c, int* type) {
  SetDlgItemTextA(dialog, c.destination, "");
  SetDlgItemTextA(dialog, c.mail, "");
  *type = TypeOfIndex(SendDlgItemMessageA(dialog, c.type_combo, CB_GETCURSEL, 0, 0));
  // One button serves two types, as Login for FTP and Browse for files, so its caption has to be
  // set again with each change.
  HWND browse = GetDlgItem(dialog, c.browse);
  switch (*type) {
    case kUrlFtp:
      ShowWindow(browse, SW_SHOW);
      SetWindowTextA(browse, "&Login");
      SetDlgItemTextA(dialog, c.example, module.ftp_example);
      ShowMailControls(dialog, c, false);
      break;
    case kUrlMail:
      ShowWindow(browse, SW_HIDE);
      SetDlgItemTextA(dialog, c.example, "report.htm");
      ShowMailControls(dialog, c, true);
      SetDlgItemTextA(dialog, c.destination, module.default_report_file);
      break;
    default:
      ShowWindow(browse, SW_SHOW);
      SetWindowTextA(browse, "&Browse");
      SetDlgItemTextA(dialog, c.example, "c:\\websrvr\\report.htm");
      ShowMailControls(dialog, c, false);
      SetDlgItemTextA(dialog, c.destination, (ReportFolder(module) + module.default_report_file).c_str());
      break;
  }
}

// A refusal shows its message, turns to the page, focuses the field concerned and returns false.
// *url is handed on only after the checks for the type have passed.
bool ValidateReportDestination(const ReportModule& module, HWND dialog, HWND tab, int page_index,
                               const DestinationControls& c, int type, std::string* url) {
  std::string text = ItemText(dialog, c.destination);
  if (text.empty())
    return Refuse(module, dialog, tab, page_index, c.destination, "Please enter a \"save to\" address.");
  if (type == kUrlFile) {
    // A bare name, or one that begins with a dot or a single backslash, is taken as lying below
    // the report folder. Two leading backslashes mark a network path, which is left as entered.
    bool relative = (text[0] == '.' || text[0] == '\\') && text.compare(0, 2, "\\\\") != 0;
    bool bare = text.find_first_of("\\/:") == std::string::npos;
    if (relative || bare) {
      if (text.compare(0, 2, ".\\") == 0) text.erase(0, 2);
      while (!text.empty() && text[0] == '\\') text.erase(0, 1);
      text = ReportFolder(module) + text;
      // Shows the user the full path that is really going to be used.
      SetDlgItemTextA(dialog, c.destination, text.c_str());
    }
  } else if (type == kUrlMail) {
    std::string address = ItemText(dialog, c.mail);
    if (address.empty())
      return Refuse(module, dialog, tab, page_index, c.mail, "Please enter an e-Mail address.");
    std::string file = text;
    if (file.compare(0, 2, ".\\") == 0) file.erase(0, 2);
    if (!file.empty() && file[0] == '/') file.erase(0, 1);
    // The name travels with the report files: it may not lead elsewhere.
    if (!IsPlainBaseName(file))
      return Refuse(module, dialog, tab, page_index, c.destination,
                    "The report file name must be a plain file name, without a folder.");
    // Drops the address's trailing slash, so that joining does not produce two.
    if (!address.empty() && address.back() == '/') address.pop_back();
    text = address + "/" + file;
    // The tests run left to right: the settings dialog opens only if the module asks for it and
    // the stored settings are incomplete.
    if (module.ask_mail_settings && !MailSettingsConfigured() && RunEmailDeliveryDialog(module, dialog) != 1)
      return Refuse(module, dialog, tab, page_index, c.mail,
                    "Invalid E-mail configuration. You must configure your email settings.");
  } else if (type == kUrlFtp) {
    std::string plain = text;
    if (StartsWithNoCase(plain.c_str(), "ftp://")) plain.erase(0, 6);
    size_t slash = plain.rfind('/');
    std::string name = slash == std::string::npos ? "" : plain.substr(slash + 1);
    // An address that ends in a slash names just a folder; its empty file name is accepted.
    if (!name.empty() && !IsPlainBaseName(name))
      return Refuse(module, dialog, tab, page_index, c.destination,
                    "The report file name must be a plain file name, without a folder.");
  }
  if (!MakeDestinationUrl(type, text, url))
    return Refuse(module, dialog, tab, page_index, c.destination, "Invalid URL specified for the \"save as\" path.");
  return true;
}

// Offers the file name from *path, or the module's default when it has none, in the report folder.
// *path is left alone when VXUI_GetFilename returns false.
bool BrowseReportFileName(const ReportModule& module, HWND dialog, std::string* path) {
  char chosen[VXUI_PATH_LEN];
  char name[VXUI_PATH_LEN];
  VXUI_IsolateFilename(path->c_str(), name);
  if (!name[0]) lstrcpynA(name, module.default_report_file, sizeof name);
  chosen[0] = 0;
  std::string folder = ReportFolder(module);
  if (!VXUI_GetFilename(dialog, module.instance, chosen, folder.c_str(), name, "Hyper Text Markup|*.HTM",
                        "Report Filename", FALSE))
    return false;
  *path = chosen;
  return true;
}

// Everything after the last backslash is cut off, so both "c:\out\" and "c:\out\r.htm" stand for
// c:\out. A folder passed without its trailing backslash would lose its last level. With quiet
// set, the directory is created without asking and a failure shows no message.
bool EnsureReportDirectory(const ReportModule& module, HWND owner, const std::string& folder, bool quiet) {
  size_t cut = folder.rfind('\\');
  std::string dir = cut == std::string::npos ? folder : folder.substr(0, cut);
  // A bare drive such as "c:" cannot be created, so there is nothing to do.
  if (dir.size() == 2 && dir[1] == ':') return true;
  DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!quiet) {
    std::string question = "The report directory\r\n" + dir + "\r\ndoes not exist.\r\nDo you want to create it?";
    if (ShowReportMessage(module, owner, question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  // CreateDirectoryA makes one level at a time, so parents come first. Starting at 3 skips the
  // root: for c:\a\b the loop makes c:\a and the call below it c:\a\b. Results are ignored because
  // existing levels fail too; the attributes read afterwards decide.
  for (size_t at = dir.find('\\', 3); at != std::string::npos; at = dir.find('\\', at + 1))
    CreateDirectoryA(dir.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  attributes = GetFileAttributesA(dir.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!quiet) {
    std::string text = "The report directory " + dir + " could not be created!";
    ShowReportMessage(module, owner, text.c_str(), MB_OK | MB_ICONSTOP);
  }
  return false;
}

// Each false return leaves a message for the user in *error, and a true one does not touch it.
bool DeliverReportFiles(HWND progress, const std::string& url, const char* user, const char* password,
                        const std::vector<std::string>& files, std::string* error) {
  int type = GetUrlType(url.c_str());
  // A plain path has no "://" and GetUrlType calls it HTTP, so it is recognised here as a file
  // that is already in place. "mailto:" has no "://" either, hence the inner test.
  if (StartsWithNoCase(url.c_str(), "file:///") || url.find("://") == std::string::npos) {
    if (type != kUrlMail) return true;
  }
  if (files.empty()) {
    *error = "There is no report file to send.";
    return false;
  }
  std::vector<const char*> list;
  // The pointers borrow the strings of files, which has to stay unchanged until the sending is
  // done.
  for (const std::string& f : files) list.push_back(f.c_str());
  int count = static_cast<int>(list.size());
  if (type == kUrlFtp) {
    std::string target = url.substr(6);
    size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash == 0) {
      *error = "Invalid URL specified for the \"save as\" path.";
      return false;
    }
    std::string name = target.substr(slash + 1);
    if (!name.empty() && !IsPlainBaseName(name)) {
      *error = "The report file name must be a plain file name, without a folder.";
      return false;
    }
    if (!VXUI_FTPSendFiles(progress, target.c_str(), count, list.data(), user, password)) {
      *error = "The report could not be sent to the FTP server.";
      return false;
    }
    return true;
  }
  if (type == kUrlMail) {
    std::string rest = url.substr(7);
    size_t slash = rest.find('/');
    // Without a slash, find gives npos and substr takes everything, so the whole rest is the
    // address.
    std::string address = rest.substr(0, slash);
    if (address.empty()) {
      *error = "Please enter an e-Mail address.";
      return false;
    }
    // Zero means success here, the reverse of the FTP call above.
    if (VXUI_SendMail(progress, address.c_str(), count, list.data(), 0) != 0) {
      *error = "The report could not be mailed.";
      return false;
    }
    return true;
  }
  *error = "Invalid URL specified for the \"save as\" path.";
  return false;
}

}  // namespace vxrep
