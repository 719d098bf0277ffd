// The steps of a report run that do not depend on the engine: the output
// folder, the send target of an FTP or e-mail destination, and the hand-off
// of the written report.
#include "report_steps.h"

#include <direct.h>

#include <cstdio>

#include "module_state.h"
#include "output_names.h"
#include "progress_dialog.h"
#include "report_handoff.h"

namespace vxlog {
namespace {

std::string Format(const char* pattern, const char* argument) {
  char text[1200];
  snprintf(text, sizeof text, pattern, argument ? argument : "");
  return text;
}

}  // namespace

namespace {

bool IsDirectory(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates every folder along the path, then the folder itself.
bool CreateFolderPath(const std::string& folder) {
  size_t first = folder.find_first_of("\\/");
  if (first == std::string::npos) return false;
  for (size_t at = folder.find_first_of("\\/", first + 1); at != std::string::npos;
       at = folder.find_first_of("\\/", at + 1))
    _mkdir(folder.substr(0, at).c_str());
  return _mkdir(folder.c_str()) == 0 || IsDirectory(folder);
}

}  // namespace

// The output folder exists, or was made: false ends the run.
bool EnsureOutputFolder(HWND owner, const std::string& output, const ReportRunContext* context) {
  const size_t slash = output.find_last_of('\\');
  if (slash == std::string::npos) return true;  // the current folder
  const std::string folder = output.substr(0, slash);
  if (folder.size() == 2 && folder[1] == ':') return true;  // a drive root
  if (IsDirectory(folder)) return true;
  if (!identity().report_dialog->unattended() && !identity().run_is_realtime(context)) {
    const std::string question = Format("Directory %s does not exist, do you want to create it?", folder.c_str());
    if (MessageBoxA(owner, question.c_str(), "Creating Report", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  if (CreateFolderPath(folder)) return true;
  identity().display_error(owner, "Creating Report", Format("Directory %s cannot be created!", folder.c_str()).c_str(), 0,
                     0, FALSE);
  return false;
}

// The output name of an FTP or e-mail destination split into the target
// (the FTP folder with its closing separator, or the address) and the local
// report file the engine writes before it is sent.
std::string SplitSendTarget(WORD kind, const std::string& output, std::string* target) {
  std::string name;
  if (kind == kDestMail) {
    const size_t at = output.find_first_of("\\/:");
    *target = output.substr(0, at);
    while (!target->empty() && (target->back() == '/' || target->back() == '\\')) target->pop_back();
    name = at == std::string::npos ? std::string() : output.substr(at + 1);
  } else {
    const size_t at = output.find_last_of("\\/:");
    *target = at == std::string::npos ? std::string() : output.substr(0, at + 1);
    name = at == std::string::npos ? output : output.substr(at + 1);
  }
  return ResolveReportOutputPath(name, ".HTM", identity().reports_folder);
}

// Hands the written report on; false when sending it failed.
bool HandOffReport(HWND owner, const ReportRequest& request, const std::string& output, const std::string& target,
                   ReportRunContext* context, bool end_dialog) {
  std::string path = output;
  int view = identity().run_is_scheduled(context) || request.destination != kDestFile ? 0 : 1;
  view = OpenReportByDocumentType(&path, ProgressWindow(), view, request.destination, ".TXT");
  bool sent = true;
  if (request.destination == kDestMail) {
    sent = SendReportByMail(owner, ProgressWindow(), path.c_str(), target.c_str(), &report_loop().output_files, context) == 1;
    view = 0;
  } else if (request.destination == kDestFtp) {
    sent = UploadReportByFtp(owner, ProgressWindow(), &report_loop().output_files, path.c_str(), target.c_str(), context,
                             request.ftp_user.c_str(), request.ftp_password.c_str()) == 1;
    view = 0;
  }
  if (end_dialog) {
    EndProgressDialog();
    PeekMessageCallback();
  }
  if (view == 1) ShowReportInBrowser(owner, 0, path.c_str(), "", context);
  return sent;
}

}  // namespace vxlog
