/*
 * Answers a web request from a file: plain files are sent as they are, while files that begin with
 * the script marker are run as templates whose %keywords% produce text, test conditions, loop over
 * lists and act on reports. RunRemotePage opens the file and hands a template to Interpreter,
 * which walks it once from the front, moving back only for jumps and loops. Keywords talk to each
 * other through the request's variables, above all result, which the check keywords set and the
 * conditionals read. A template gets no header by itself: it has to use %sendheader%, or a keyword
 * that sends one. Rights are checked here against the session for each protected keyword.
 */
#include "remote_page.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "remote_reports.h"
#include "remote_settings.h"
#include "remote_text.h"
#include "vx_win_text.h"

namespace vxh::remote {

namespace {

// Output is passed on once more than this has gathered. A template must therefore reach
// %sendheader% earlier, or its text would go out ahead of the header.
constexpr size_t kFlushAt = 1024;

// Who may use a keyword; checked here, whatever the page tests itself.
enum class Right { kAnyone, kSession, kAdmin, kOwner };

// The web-log module's keywords and the right each needs; any other module
// keyword needs a session.
struct ModuleRight {
  const char* keyword;
  Right right;
};
// Entries are compared as prefixes and the first match counts. The two without a closing "%" cover
// every keyword that starts that way.
const ModuleRight kModuleRights[] = {
    {"%logcheckclusterprofile%", Right::kOwner}, {"%LoadLogProfile%", Right::kOwner},
    {"%SubmitLogReport%", Right::kOwner},        {"%SaveLogProfile%", Right::kAdmin},
    {"%AddLogProfile%", Right::kAdmin},          {"%DeleteLogProfile%", Right::kAdmin},
    {"%LoadLogOpt", Right::kAdmin},              {"%SaveLogOpt", Right::kAdmin},
};

const char kAccessDenied[] = "Access Denied";

enum class ListKind { kNone, kUserReports, kAllReports, kProfiles, kModules };

// One pass of a list loop: item_id identifies the entry to later keywords and item is the text to
// show. Only profiles have an owner, and reports leave kind at 0.
struct ListEntry {
  std::string item_id, item, owner;
  unsigned kind = 0;
};

// Runs one template once. It keeps references to the request, the page and the host, so all three
// must outlive Run. Results written to vars_ stay with the request, while the counter, the current
// item and the list end with this object.
class Interpreter {
 public:
  Interpreter(Request& request, const std::string& page, PageHost& host)
      : request_(request), vars_(*request.vars()), page_(page), host_(host) {}

  void Run();

 private:
  // The word includes both "%" signs, so "%user%" cannot match the start of "%username%".
  // consumed_ changes only on a match, which lets callers try one keyword after another.
  bool Keyword(const char* word) {
    size_t n = std::strlen(word);
    if (pos_ + n > page_.size() || !EqualsNoCase(std::string_view(page_).substr(pos_, n), word)) return false;
    consumed_ = n;
    return true;
  }
  // "%<prefix>ARG%": the argument up to the closing "%" on the same line.
  bool KeywordArg(const char* prefix, std::string* arg) {
    size_t n = std::strlen(prefix);
    if (pos_ + n > page_.size() || !EqualsNoCase(std::string_view(page_).substr(pos_, n), prefix)) return false;
    size_t end = page_.find_first_of("%\r\n", pos_ + n);
    // An argument is at most 199 characters and may not cross a line end, so a stray "%" does not
    // swallow the text up to some later keyword.
    if (end == std::string::npos || page_[end] != '%' || end - (pos_ + n) > 199) return false;
    *arg = page_.substr(pos_ + n, end - pos_ - n);
    consumed_ = end + 1 - pos_;
    return true;
  }

  void Out(std::string_view text) { out_.append(text); }
  void OutEscaped(std::string_view text) { AppendHtmlEscaped(out_, text); }
  void OutNumber(unsigned long long n) { out_ += std::to_string(n); }
  void Flush() {
    if (!out_.empty()) host_.Send(out_.data(), out_.size());
    out_.clear();
  }

  bool HasSession() const { return vars_.session != nullptr; }
  bool IsAdmin() const { return vars_.session && vars_.session->administrator; }
  bool Step();
  bool StepKeyword();
  void SkipToEndif();
  bool CompareResult(const std::string& op, const std::string& number);
  bool CompareOperands(const std::string& expr);
  void Redirect();
  void ViewReport();
  void DeleteReport();
  void CheckReport();
  void ListKeyword(ListKind kind);
  void EndOfPass();
  std::vector<ListEntry> BuildList(ListKind kind);
  std::string ReportItem(bool from_item_id);
  bool ModuleKeyword();
  void StatusUnreadable(const std::string& item);

  Request& request_;
  RemoteRequestVars& vars_;
  const std::string& page_;
  PageHost& host_;
  size_t pos_ = 0;
  // A keyword reports its length in consumed_ and Run moves pos_ by that much. One that sets pos_
  // itself must also set jumped_, or Run would add the length on top.
  size_t consumed_ = 0;
  bool jumped_ = false;
  bool ended_ = false;
  int counter_ = 0;
  std::string item_id_, item_, owner_;
  std::string out_;
  // Anything but kNone means a list loop is active. There is one set of loop fields for the whole
  // page, so list loops cannot be nested.
  ListKind list_kind_ = ListKind::kNone;
  std::vector<ListEntry> list_;
};

void Interpreter::Run() {
  vars_.result = 0;
  vars_.loop_start = 0;
  vars_.loop_count = 0;
  out_.reserve(4096);
  while (pos_ < page_.size() && !ended_) {
    if (page_[pos_] != '%') {
      size_t next = page_.find('%', pos_);
      if (next == std::string::npos) next = page_.size();
      Out(std::string_view(page_).substr(pos_, next - pos_));
      pos_ = next;
    } else {
      jumped_ = false;
      consumed_ = 0;
      if (!StepKeyword()) {
        // Nobody took the "%", so it is ordinary text; only this one character is passed over, and
        // the text behind it is read normally.
        Out("%");
        consumed_ = 1;
      }
      if (!jumped_) pos_ += consumed_;
      // A keyword alone on its line leaves no empty line.
      if (!ended_ && pos_ >= 1 && pos_ + 1 < page_.size() + 0 && page_[pos_ - 1] == '%' && page_[pos_] == '\r' &&
          page_[pos_ + 1] == '\n') {
        // Judged by the "%" just before pos_, so it also applies after a jump to a label or past
        // an "%endif%".
        pos_ += 2;
      }
    }
    if (out_.size() > kFlushAt) Flush();
  }
  Flush();
}

// Tries the program's keywords in order, then the modules'. False when no
// one takes the "%".
bool Interpreter::StepKeyword() {
  std::string arg;
  if (KeywordArg("%?", &arg)) {
    OutEscaped(request_.Variable(arg));
  } else if (Keyword("%host%")) {
    OutEscaped(vars_.host);
  } else if (Keyword("%username%")) {
    OutEscaped(vars_.user_name);
  } else if (Keyword("%qitem%")) {
    OutEscaped(vars_.item);
  } else if (Keyword("%user%")) {
    // Without a session the token is "0", which keeps links built from it in the same form.
    Out(vars_.session ? vars_.user_token : "0");
  } else if (Keyword("%tick%")) {
    OutNumber(host_.Tick());
  } else if (Keyword("%results%")) {
    OutNumber(static_cast<unsigned>(vars_.result));
  } else if (Keyword("%language%")) {
    OutEscaped(host_.Language());
  } else if (Keyword("%loopcount%")) {
    OutNumber(vars_.loop_count);
  } else if (Keyword("%itemid%")) {
    OutEscaped(item_id_);
  } else if (Keyword("%item%")) {
    OutEscaped(item_);
  } else if (Keyword("%errormsg%")) {
    OutEscaped(vars_.error_message[0] ? std::string(vars_.error_message) : host_.String(5720));
  } else if (Keyword("%module%")) {
    if (HasSession()) {
      // Looks up the profile of the current loop entry; when none matches, the kind found earlier
      // stays and is printed.
      for (const ProfileEntry& profile : host_.Profiles()) {
        if (profile.path == item_id_) {
          vars_.module_kind = profile.kind;
          break;
        }
      }
    }
    OutNumber(vars_.module_kind);
  } else if (Keyword("%count%")) {
    Out(std::to_string(counter_));
  } else if (Keyword("%checkcount%")) {
    vars_.result = counter_;
  } else if (KeywordArg("%count=", &arg)) {
    counter_ = std::atoi(arg.c_str());
  } else if (Keyword("%count++%")) {
    ++counter_;
  } else if (Keyword("%count--%")) {
    --counter_;
  } else if (Keyword("%sendheader%")) {
    // Text the page produced so far stays pending and follows the header.
    SendResponseHeader(request_, host_);
    // Redirects and errors are complete answers, so the rest of the template must not run.
    if (vars_.status != 200) ended_ = true;
  } else if (Keyword("%redirect%")) {
    Redirect();
  } else if (Keyword("%logon%")) {
    vars_.result = 0;
    if (host_.Logon(request_)) vars_.result = 1;
  } else if (Keyword("%viewreport%")) {
    ViewReport();
  } else if (Keyword("%deletereport%")) {
    DeleteReport();
  } else if (Keyword("%exit%")) {
    ended_ = true;
  } else if (Keyword("%loadOptRemote%") || Keyword("%LoadOptEMail%") || Keyword("%LoadOptProxy%") ||
             Keyword("%saveOptRemote%") || Keyword("%SaveOptEMail%") || Keyword("%SaveOptProxy%")) {
    // Taken before the keyword runs, because both the settings code and the test for a save need
    // its text.
    std::string word = page_.substr(pos_, consumed_);
    if (!IsAdmin()) {
      vars_.result = 1;
      vxw::CopyBounded(vars_.error_message, kAccessDenied);
    } else if (!RunSettingsKeyword(word, request_, vars_.settings ? vars_.settings->settings_path : "")) {
      vars_.result = 1;
    } else if (EqualsNoCase(word, "%saveOptRemote%")) {
      // Only a successful save of the remote settings tells the host to take them up.
      host_.SettingsChanged();
    }
  } else if (Keyword("%checkuser%")) {
    vars_.result = host_.RefreshSession(request_) ? 1 : 0;
  } else if (Keyword("%checkreport%")) {
    CheckReport();
  } else if (Keyword("%checkadmin%")) {
    vars_.result = IsAdmin() ? 1 : 0;
  } else if (Keyword("%checklogowner%")) {
    // owner_ comes from the current list entry and is empty for reports and modules, which
    // OwnerAdmits lets any user with a session pass.
    vars_.result = HasSession() && OwnerAdmits(owner_, vars_.user_name, host_) ? 1 : 0;
  } else if (KeywordArg("%checkquery:", &arg)) {
    std::string value;
    // The result is the code of the value's first character: a value of "7" gives 55, and a
    // missing or empty one gives 0. The unsigned cast keeps characters above 127 positive.
    vars_.result = FindParameter(request_.data().query, arg, &value) && !value.empty()
                       ? static_cast<unsigned char>(value[0])
                       : 0;
  } else if (Keyword("%checkloopcount%")) {
    vars_.result = static_cast<int>(vars_.loop_count);
  } else if (KeywordArg("%checkmodule:", &arg)) {
    unsigned kind = static_cast<unsigned>(std::strtoul(arg.c_str(), nullptr, 10));
    vars_.result = 0;
    for (const ModuleEntry& module : host_.Modules()) {
      if (module.kind == kind) vars_.result = 1;
    }
  } else if (KeywordArg("%label:", &arg)) {
    // a jump target only
  } else if (KeywordArg("%goto:", &arg)) {
    std::string target = "%label:" + arg + "%";
    // Searched from the start of the page, so a jump may go backwards, and the first of several
    // equal labels wins. Unlike keywords, the label must match in upper and lower case.
    size_t at = page_.find(target);
    if (at == std::string::npos) {
      // Not found: the name and its "%" are ordinary text.
      Out(arg);
      Out("%");
    } else {
      pos_ = at + target.size();
      jumped_ = true;
    }
  } else if (Keyword("%iftrue%")) {
    if (vars_.result == 0) SkipToEndif();
  } else if (Keyword("%iffalse%")) {
    if (vars_.result != 0) SkipToEndif();
  } else if (KeywordArg("%if(", &arg)) {
    // The argument still ends in ")", which is cut off before the comparison; a condition without
    // it counts as false.
    if (arg.empty() || arg.back() != ')' || !CompareOperands(arg.substr(0, arg.size() - 1))) SkipToEndif();
  } else if (KeywordArg("%if==", &arg) || KeywordArg("%if!=", &arg) || KeywordArg("%if>=", &arg) ||
             KeywordArg("%if<=", &arg)) {
    // The operator starts after the three characters of "%if". The two-character forms must be
    // tried first: "%if>" would also accept "%if>=5%" and compare with "=5", which reads as 0.
    if (!CompareResult(page_.substr(pos_ + 3, 2), arg)) SkipToEndif();
  } else if (KeywordArg("%if>", &arg) || KeywordArg("%if<", &arg)) {
    if (!CompareResult(page_.substr(pos_ + 3, 1), arg)) SkipToEndif();
  } else if (Keyword("%endif%")) {
  } else if (Keyword("%listrep%")) {
    ListKeyword(ListKind::kUserReports);
  } else if (Keyword("%listallrep%")) {
    ListKeyword(ListKind::kAllReports);
  } else if (Keyword("%listlog%")) {
    ListKeyword(ListKind::kProfiles);
  } else if (Keyword("%listmodule%")) {
    ListKeyword(ListKind::kModules);
  } else if (Keyword("%end%")) {
    EndOfPass();
  } else {
    return ModuleKeyword();
  }
  return true;
}

// Moves past the "%endif%" that matches the conditional just read; nothing
// is skipped when there is none.
void Interpreter::SkipToEndif() {
  // Each "%if" met on the way raises depth and its "%endif%" lowers it, so in
  // "%iftrue%a%iffalse%b%endif%c%endif%" the first "%endif%" closes the inner block and the text
  // goes on after the second.
  size_t scan = pos_ + consumed_;
  int depth = 0;
  while ((scan = page_.find('%', scan)) != std::string::npos) {
    std::string_view rest = std::string_view(page_).substr(scan);
    if (StartsWithNoCase(rest, "%endif%")) {
      if (depth == 0) {
        pos_ = scan + 7;
        jumped_ = true;
        return;
      }
      --depth;
      scan += 7;
    } else {
      if (StartsWithNoCase(rest, "%if")) ++depth;
      ++scan;
    }
  }
}

bool Interpreter::CompareResult(const std::string& op, const std::string& number) {
  long n = std::strtol(number.c_str(), nullptr, 10);
  long r = vars_.result;
  if (op == "==") return r == n;
  if (op == "!=") return r != n;
  if (op == ">=") return r >= n;
  if (op == "<=") return r <= n;
  if (op == ">") return r > n;
  if (op == "<") return r < n;
  return false;
}

// Compares "a op b", where an operand that starts with "?" is replaced by the request variable of
// that name. "==" and "!==" compare text, the others numbers: "05==5" is false but "05=5" is true.
// The whole run of operator characters is taken as one operator, and a run not listed below, such
// as ">=", gives false.
bool Interpreter::CompareOperands(const std::string& expr) {
  size_t op_start = expr.find_first_of("=!<>");
  if (op_start == std::string::npos) return false;
  size_t op_end = expr.find_first_not_of("=!<>", op_start);
  if (op_end == std::string::npos) op_end = expr.size();
  std::string a = expr.substr(0, op_start);
  std::string op = expr.substr(op_start, op_end - op_start);
  std::string b = expr.substr(op_end);
  if (!a.empty() && a[0] == '?') a = request_.Variable(a.substr(1));
  if (!b.empty() && b[0] == '?') b = request_.Variable(b.substr(1));
  long na = std::strtol(a.c_str(), nullptr, 10), nb = std::strtol(b.c_str(), nullptr, 10);
  if (op == "==") return a == b;
  if (op == "!==") return a != b;
  if (op == "=") return na == nb;
  if (op == "!=") return na != nb;
  if (op == ">") return na > nb;
  if (op == "<") return na < nb;
  return false;
}

// Only prepares the redirect: it takes the rest of the line as target and sets status and file
// path, from which a following %sendheader% builds the Location line. With the page C:\www\a.htm,
// the target "b.htm" gives C:\www\b.htm.
void Interpreter::Redirect() {
  size_t start = pos_ + consumed_;
  size_t end = page_.find_first_of("\r\n", start);
  if (end == std::string::npos) end = page_.size();
  std::string target = page_.substr(start, end - start);
  std::string path = vars_.file_path;
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return;
  std::string kept = path.substr(0, (!target.empty() && (target[0] == '/' || target[0] == '\\')) ? cut : cut + 1);
  vars_.status = (target == "report") ? VX_REMOTE_REDIRECT_REPORT_STATUS : 301;
  std::string expanded = ExpandPageVariables(request_, target, host_);
  vxw::CopyBounded(vars_.file_path, (kept + expanded).c_str());
}

// The report the page names, checked: a plain user reaches only their own.
std::string Interpreter::ReportItem(bool from_item_id) {
  std::string named = (from_item_id && !item_id_.empty()) ? item_id_ : std::string(vars_.item);
  std::string item;
  if (!HasSession() || !IsReportItem(named, vars_.session, &item)) return {};
  return item;
}

void Interpreter::StatusUnreadable(const std::string& item) {
  // 200 marks a report that could not be read, so that a template can tell it from the status
  // numbers of the file.
  vars_.result = 200;
  // The report's name, not the server's folders.
  char text[300];
  // The host's string is the format and must take exactly one text argument; a long name is cut to
  // fit.
  std::snprintf(text, sizeof text, host_.String(5724).c_str(), item.c_str());
  vxw::CopyBounded(vars_.error_message, text);
}

// Redirects to a finished report and ends the page. Otherwise the page goes on, with the status in
// result and a message: the host's text for a report still under way, the report's own for a
// status beyond done.
void Interpreter::ViewReport() {
  std::string item = ReportItem(false);
  RemoteReportStatusFile status;
  if (item.empty() || !ReadStatusFile(vars_.settings->users_root, item, &status)) {
    StatusUnreadable(item.empty() ? std::string(vars_.item) : item);
    return;
  }
  if (status.Status == VX_REMOTE_STATUS_DONE) {
    vars_.result = 0;
    vars_.status = VX_REMOTE_REDIRECT_REPORT_STATUS;
    // The checked name replaces the one from the request, because SendResponseHeader builds the
    // address from vars_.item.
    vxw::CopyBounded(vars_.item, item.c_str());
    SendResponseHeader(request_, host_);
    ended_ = true;
  } else if (status.Status < VX_REMOTE_STATUS_DONE) {
    vars_.result = status.Status;
    vxw::CopyBounded(vars_.error_message, host_.String(5725).c_str());
  } else {
    vars_.result = status.Status;
    vxw::CopyBounded(vars_.error_message, status.Message);
  }
}

void Interpreter::DeleteReport() {
  std::string item = ReportItem(false);
  RemoteReportStatusFile status;
  if (item.empty() || !ReadStatusFile(vars_.settings->users_root, item, &status)) {
    StatusUnreadable(item.empty() ? std::string(vars_.item) : item);
    return;
  }
  vars_.result = status.Status;
  vxw::CopyBounded(vars_.error_message, status.Message);
  // A report being worked on is refused, since its folder is still in use; status 0 and anything
  // from done upwards may be deleted.
  if (status.Status >= 1 && status.Status < VX_REMOTE_STATUS_DONE) {
    vxw::CopyBounded(vars_.error_message, host_.String(5725).c_str());
    vars_.result = 1;
    return;
  }
  // The report's event goes first, then its folder; result is 0 only if the folder could be
  // deleted.
  host_.RemoveReportEvent(item);
  vars_.result = DeleteReportFolder(vars_.settings->users_root, item) ? 0 : 1;
}

void Interpreter::CheckReport() {
  // Inside a list loop this checks the current entry, elsewhere the item named by the request.
  std::string item = ReportItem(true);
  RemoteReportStatusFile status;
  if (item.empty() || !ReadStatusFile(vars_.settings->users_root, item, &status)) {
    StatusUnreadable(item.empty() ? (item_id_.empty() ? std::string(vars_.item) : item_id_) : item);
    return;
  }
  vars_.result = status.Status;
  vxw::CopyBounded(vars_.error_message, status.Message);
}

std::vector<ListEntry> Interpreter::BuildList(ListKind kind) {
  std::vector<ListEntry> entries;
  const std::string root = vars_.settings ? vars_.settings->users_root : "";
  auto add_report = [&](const std::string& id) {
    ListEntry entry;
    entry.item_id = id;
    // A user's own list drops the folder part, so "ann\r7" shows as "r7". A readable status file
    // replaces either form with the report's description.
    entry.item = kind == ListKind::kUserReports ? id.substr(id.find('\\') + 1) : id;
    RemoteReportStatusFile status;
    if (ReadStatusFile(root, id, &status)) entry.item = status.Description;
    entries.push_back(entry);
  };
  switch (kind) {
    case ListKind::kUserReports:
      if (HasSession() && !root.empty()) {
        for (const std::string& id : ListUserReports(root, vars_.session->name)) add_report(id);
      }
      break;
    case ListKind::kAllReports:
      if (IsAdmin() && !root.empty()) {
        for (const std::string& id : ListAllReports(root)) add_report(id);
      }
      break;
    case ListKind::kProfiles:
      if (HasSession()) {
        for (const ProfileEntry& profile : host_.Profiles()) {
          // A plain user sees only the profiles their owner setting admits.
          if (!IsAdmin() && !OwnerAdmits(profile.owner, vars_.session->name, host_)) continue;
          entries.push_back({profile.path, profile.name, profile.owner, profile.kind});
        }
      }
      break;
    case ListKind::kModules:
      if (HasSession()) {
        for (const ModuleEntry& module : host_.Modules()) {
          entries.push_back({std::to_string(module.kind), module.name, {}, module.kind});
        }
      }
      break;
    case ListKind::kNone:
      break;
  }
  return entries;
}

// Starts or continues a loop. The list is built on the first pass and kept for the others, so
// changes made by the loop's body do not shift the entries. With two entries, the passes run with
// loop_count 0 and 1; at 2 the page goes on after "%end%".
void Interpreter::ListKeyword(ListKind kind) {
  if (vars_.loop_count == 0 || list_kind_ != kind) {
    list_ = BuildList(kind);
    list_kind_ = kind;
    vars_.loop_count = 0;
  }
  // Points at the list keyword itself, so "%end%" brings Run back here to fetch the next entry.
  vars_.loop_start = static_cast<int>(pos_);
  if (vars_.loop_count < list_.size()) {
    const ListEntry& entry = list_[vars_.loop_count];
    item_id_ = entry.item_id;
    item_ = entry.item;
    owner_ = entry.owner;
    if (kind == ListKind::kProfiles || kind == ListKind::kModules) {
      // Also stored as request variables, so that "%?ItemId%" and conditions can use them.
      request_.SetVariable("ItemId", entry.item_id);
      request_.SetVariable("ItemDesc", entry.item);
      request_.SetVariable("ItemType", std::to_string(entry.kind));
    }
    return;
  }
  // Exhausted: continue after the loop's "%end%"; without one, nothing moves.
  size_t scan = pos_ + consumed_;
  while ((scan = page_.find('%', scan)) != std::string::npos) {
    if (StartsWithNoCase(std::string_view(page_).substr(scan), "%end%")) {
      pos_ = scan + 5;
      jumped_ = true;
      vars_.loop_count = 0;
      // Cleared so that later keywords fall back to the item named by the request instead of the
      // last entry.
      item_id_.clear();
      list_kind_ = ListKind::kNone;
      return;
    }
    ++scan;
  }
}

void Interpreter::EndOfPass() {
  // Outside a loop, or after a list keyword has ended it, "%end%" does nothing.
  if (list_kind_ == ListKind::kNone) return;
  ++vars_.loop_count;
  pos_ = static_cast<size_t>(vars_.loop_start);
  jumped_ = true;
}

// Finds the right a keyword needs, and only then offers it to the modules. Returning false makes
// the "%" plain text, as in "50% of 100%", which looks like a keyword but is normally taken by no
// module.
bool Interpreter::ModuleKeyword() {
  size_t close = page_.find_first_of("%\r\n", pos_ + 1);
  if (close == std::string::npos || page_[close] != '%' || close == pos_ + 1) return false;
  std::string word = page_.substr(pos_, close + 1 - pos_);
  Right right = Right::kSession;
  bool known = false;
  for (const ModuleRight& entry : kModuleRights) {
    if (StartsWithNoCase(word, entry.keyword)) {
      right = entry.right;
      known = true;
      break;
    }
  }
  bool allowed = HasSession();
  if (right == Right::kAdmin) {
    allowed = IsAdmin();
  } else if (right == Right::kOwner && allowed && !IsAdmin()) {
    // A plain user must pass the owner setting of the profile the request names; if no profile has
    // that path, access stays refused.
    allowed = false;
    for (const ProfileEntry& profile : host_.Profiles()) {
      if (EqualsNoCase(profile.path, vars_.item)) {
        allowed = OwnerAdmits(profile.owner, vars_.session->name, host_);
        break;
      }
    }
  }
  // The module answers from the page's own text; it must not see the rest
  // of a keyword that the check refused.
  size_t used = allowed ? host_.OfferToModules(page_.c_str() + pos_, request_) : 0;
  // A refused keyword from the table is swallowed and reported through result and the error
  // message. An unlisted one without a session is just printed as text.
  if (used == 0 && !allowed && known) {
    vars_.result = 1;
    vxw::CopyBounded(vars_.error_message, kAccessDenied);
    used = word.size();
  }
  if (used == 0) return false;
  // The module states how much it used; this keeps pos_ within the page if it claims more than is
  // left.
  consumed_ = used > page_.size() - pos_ ? page_.size() - pos_ : used;
  return true;
}

// Makes a Location value safe for one header line.
std::string LocationSafe(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Line breaks become %0D and %0A, so a value cannot start a header line of its own, and a
    // space becomes %20. An existing "%" is left alone, so text that is already encoded is not
    // encoded twice.
    if (u <= 0x20 || u >= 0x7F || c == '"' || c == '<' || c == '>') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The first letter of the owner setting chooses the rule: "uann" admits the user ann, "gSales" the
// members of the group Sales. An empty setting admits everybody, even an empty user name, so
// callers test for a session first. Any other letter admits nobody.
bool OwnerAdmits(const std::string& owner, const std::string& user, PageHost& host) {
  if (owner.empty()) return true;
  if (user.empty()) return false;
  if (owner[0] == 'u' || owner[0] == 'U') return EqualsNoCase(owner.substr(1), user);
  if (owner[0] == 'g' || owner[0] == 'G') return host.UserInGroup(user, owner.substr(1));
  return false;
}

// Replaces %name% in a redirect target with plain, unescaped values; SendResponseHeader encodes
// them later. An unknown name disappears with its signs, so "a%zz%b" becomes "ab", while a "%"
// without a partner stays, with all text after it.
std::string ExpandPageVariables(Request& request, const std::string& text, PageHost& host) {
  RemoteRequestVars& vars = *request.vars();
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    std::string name = text.substr(open + 1, close - open - 1);
    if (EqualsNoCase(name, "host")) out += vars.host;
    else if (EqualsNoCase(name, "username")) out += vars.user_name;
    else if (EqualsNoCase(name, "qitem")) out += vars.item;
    else if (EqualsNoCase(name, "user")) out += vars.session ? vars.user_token : "0";
    else if (EqualsNoCase(name, "tick")) out += std::to_string(host.Tick());
    else if (EqualsNoCase(name, "language")) out += host.Language();
    else if (EqualsNoCase(name, "module")) {
      // Reset first, so a request without a session or a matching profile gives 0 and not a kind
      // left by an earlier keyword.
      vars.module_kind = 0;
      if (vars.session) {
        for (const ProfileEntry& profile : host.Profiles()) {
          if (profile.path == vars.item) {
            vars.module_kind = profile.kind;
            break;
          }
        }
      }
      out += std::to_string(vars.module_kind);
    }
    pos = close + 1;
  }
  return out;
}

// Builds the whole header from vars.status and sends it at once; the error and redirect answers
// include their short body. A status without a branch of its own is answered as 404.
void SendResponseHeader(Request& request, PageHost& host) {
  RemoteRequestVars& vars = *request.vars();
  std::string header;
  std::string file = vars.file_path;
  if (vars.status == 200) {
    const char* type = "";
    if (file.find(".htm") != std::string::npos) type = "Content-Type: text/html\r\n";
    else if (file.find(".gif") != std::string::npos) type = "Content-Type: image/gif\r\n";
    else if (file.find(".xls") != std::string::npos) type = "Content-Type: application/msexcel\r\n";
    else if (file.find(".doc") != std::string::npos) type = "Content-Type: application/msword\r\n";
    header = std::string("HTTP/1.0 200 OK\r\nServer: Vexlanes Server\r\nAllow: GET, POST\r\n") + type +
             "Cache-Control: no-cache\r\nPragma: no-cache\r\nDate: " + host.DateText() + "\r\n\r\n";
  } else if (vars.status == 301) {
    std::string wwwroot = vars.settings ? vars.settings->wwwroot : "";
    std::string location;
    // The local folder must not appear in the address: with the root C:\www, the file
    // C:\www\sub\a.htm becomes sub/a.htm. A file outside the root is reduced to its bare name.
    if (!wwwroot.empty() && StartsWithNoCase(file, wwwroot)) {
      location = file.substr(wwwroot.size());
      if (!location.empty() && location[0] == '\\') location.erase(0, 1);
    } else {
      location = file.substr(file.rfind('\\') + 1);
    }
    size_t query = location.find('?');
    // Stops at the "?", because a backslash in the query belongs to a value, such as a report
    // name.
    for (size_t i = 0; i < location.size() && i < query; ++i) {
      if (location[i] == '\\') location[i] = '/';
    }
    header = "HTTP/1.0 301 Redirect\r\nLocation: http://" + LocationSafe(vars.host) + "/" + LocationSafe(location) +
             "\r\n\r\n<TITLE>URL Moved</TITLE>\r\nURL Moved #" + std::to_string(host.Tick()) + "\r\n";
  } else if (vars.status == VX_REMOTE_REDIRECT_REPORT_STATUS) {
    std::string item;
    const char* extension = "htm";
    RemoteReportStatusFile status;
    // The name is checked against the session again, as the status may have been set by a redirect
    // that checked nothing. If the status file cannot be read, the extension stays "htm".
    if (vars.session && IsReportItem(vars.item, vars.session, &item) && vars.settings &&
        ReadStatusFile(vars.settings->users_root, item, &status)) {
      extension = ReportExtension(status.Format);
    }
    if (item.empty()) item = "unknown";
    for (char& c : item) {
      if (c == '\\') c = '/';
    }
    header = "HTTP/1.0 301 Redirect\r\nLocation: http://" + LocationSafe(vars.host) + "/" +
             (vars.session ? vars.user_token : "0") + "/" + LocationSafe(item) + "/rep." + extension + "\r\n\r\n";
  } else if (vars.status == 400) {
    header = "HTTP/1.0 400 Bad Request\r\n\r\n<TITLE>Bad Request</TITLE>\r\nBad Request\r\n";
  } else {
    header = "HTTP/1.0 404 URL Not Found\r\n\r\n<TITLE>URL Not Found</TITLE>\r\nURL Not Found #" +
             std::to_string(host.Tick()) + "\r\n";
  }
  host.Send(header.data(), header.size());
}

void InterpretPage(Request& request, const std::string& page, PageHost& host) {
  Interpreter(request, page, host).Run();
}

void RunRemotePage(Request& request, PageHost& host) {
  RemoteRequestVars& vars = *request.vars();
  HANDLE file = vars.file_path[0] ? CreateFileA(vars.file_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                  : INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info;
  if (file != INVALID_HANDLE_VALUE &&
      (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
       GetFileType(file) != FILE_TYPE_DISK)) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) {
    vars.status = 404;
    SendResponseHeader(request, host);
    return;
  }
  // Set before the template runs, so that its %sendheader% answers 200 unless a keyword has
  // changed the status.
  vars.status = 200;
  unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Just enough bytes to compare with the marker; sizeof counts the terminating null, hence the
  // -1. A shorter file simply does not match.
  std::string first(sizeof kScriptMarker - 1, '\0');
  DWORD read = 0;
  ReadFile(file, first.data(), static_cast<DWORD>(first.size()), &read, nullptr);
  first.resize(read);
  bool script = EqualsNoCase(first, kScriptMarker);
  if (script && size > kMaxTemplateSize) {
    SendResponseHeader(request, host);
    std::string text = std::string("<HTML>\r\n<TITLE>Vexlanes Remote Server Error</TITLE>\r\n<FONT COLOR=\"#FF0000\" "
                                   "SIZE=6>\r\nFile is too big to fit in memory\r\n</FONT>\r\n<BR>\r\n(") +
                       HtmlEscape(vars.file_path) +
                       ")\r\n<P>\r\n<P>\r\nPlease contact the administrator for assistance\r\n</HTML>";
    host.Send(text.data(), text.size());
  } else if (script) {
    std::string page = first;
    page.resize(static_cast<size_t>(size));
    DWORD more = 0;
    if (size > first.size()) {
      ReadFile(file, page.data() + first.size(), static_cast<DWORD>(size - first.size()), &more, nullptr);
    }
    // Cut to what was really read, in case the file became shorter after its size was taken.
    page.resize(first.size() + more);
    // Closed before the template runs, so the file is not held open while the page does its work.
    CloseHandle(file);
    InterpretPage(request, page, host);
    return;
  } else {
    SendResponseHeader(request, host);
    // The bytes read for the marker test belong to the content and must go out before the blocks
    // that follow them.
    host.Send(first.data(), first.size());
    std::string block(kMaxTemplateSize, '\0');
    while (ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr) && read > 0) {
      host.Send(block.data(), read);
    }
  }
  CloseHandle(file);
}

}  // namespace vxh::remote
