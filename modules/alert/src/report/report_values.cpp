// The report script's callbacks: token values of one profile's run or of the
// summary of all devices, progress, and the report's files.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "alert_report.h"
#include "vx_ui.h"

using namespace vxalrt::report;

namespace {

constexpr char kOk[] = "TOKEN RETREIVED SUCCESSFULLY";
constexpr char kUnknown[] = "TOKEN WAS UNKNOWN";
constexpr char kRange[] = "TOKEN RETRIEVAL ERROR";
// SetStatus fills this many bytes however short the text is, because strncpy pads with zeros, so
// the script's status buffer must hold at least 64 bytes.
constexpr size_t kStatusSize = 64;

struct Token {
  const char* name;
  int number;
};
// The numbers are the case labels of ProfileValue and DeviceValue, so a number changed here must
// change there too. A listed token without a case in the switch in use gives an empty value and
// still the status kOk: 32, for example, has a case in DeviceValue alone.
const Token kTokens[] = {
    {"Var_Alert_Report_Title", 1},         {"Var_Alert_Profile_Name", 2},
    {"Var_Alert_Date_And_Time", 3},        {"Var_Alert_Timeframe", 4},
    {"Var_Alert_Downtime", 5},             {"Var_Alert_Downtime_in_Percent", 6},
    {"Var_Alert_Min_Downtime", 7},         {"Var_Alert_Max_Downtime", 8},
    {"Var_Alert_Average_Downtime", 9},     {"Var_Alert_Min_Uptime", 10},
    {"Var_Alert_Max_Uptime", 11},          {"Var_Alert_Average_Uptime", 12},
    {"Var_Alert_Total_Alerts", 13},        {"Var_Alert_Total_Events", 14},
    {"Var_Alert_Event_Index", 15},         {"Var_Alert_Event_Type", 16},
    {"Var_Alert_Extended_Error_Code", 17}, {"Var_Alert_Action_Taken_Type", 18},
    {"Var_Alert_Action_Taken_Value", 19},  {"Var_Alert_Event_Date", 20},
    {"Var_Alert_Event_Time", 21},          {"Var_Alert_Num_Actions_Taken", 22},
    {"Var_Alert_Device_Name", 23},         {"Var_Alert_Device_Type", 24},
    {"Var_Alert_Start_Date", 25},          {"Var_Alert_Start_Time", 26},
    {"Var_Alert_End_Date", 27},            {"Var_Alert_End_Time", 28},
    {"Var_Alert_Host_Name", 29},           {"Var_Alert_Profile_Type", 30},
    {"Var_Alert_Host_Device", 31},         {"Var_Alert_Status", 32},
    {"Var_Alert_Last_Changed", 33},        {"Var_Alert_Num_Profiles", 34},
    {"Var_Alert_Extended_Error_Desc", 35}, {"Var_Alert_Login_ID", 36},
    {"Var_Alert_Action_Details", 37},      {"Var_Alert_Profile_Name", 2},
    {"Var_Alert_Previous_State", 38},      {"Var_Alert_Status_Description", 39},
    {"Var_Alert_Auto_Frequency", 40},      {"Var_Alert_Extended_Status_Code", 41},
    {"Var_Alert_Extended_Status_Desc", 42}, {"Var_Alert_Current_State", 43},
    {"Var_Alert_Uptime", 44},              {"Var_Alert_Uptime_In_Percent", 45},
    {"Var_Alert_Recovery_Text", 46},       {"Default_Report_Language", 47},
};

// Indexed by tm_wday, where 0 is Sunday, as kMonths is by tm_mon, where 0 is January. The order of
// both tables is therefore fixed, and the names stay English whatever the locale.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The cast to unsigned char matters for bytes above 127: as a negative char they would be outside
// the range tolower accepts.
std::string Lower(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

// A null status is allowed and skipped. The last byte is set by hand because strncpy leaves no
// terminating zero when the text fills the space.
void SetStatus(char* status, const char* text) {
  if (!status) return;
  strncpy(status, text, kStatusSize - 1);
  status[kStatusSize - 1] = '\0';
}

// Longer results are cut to 511 characters, which is ample for the short dates, times and numbers
// made here.
std::string Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Zero stands for "no time known" and gives "n/a", as does a value that localtime_s refuses.
// DeviceValue compares with that exact text. tm_year counts from 1900, so 99 prints as 1999.
std::string DateOf(int64_t t) {
  tm local{};
  time_t tt = static_cast<time_t>(t);
  if (!t || localtime_s(&local, &tt) != 0) return "n/a";
  return Printf("%s, %s %d, %d", kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900);
}

std::string TimeOf(int64_t t) {
  tm local{};
  time_t tt = static_cast<time_t>(t);
  if (!t || localtime_s(&local, &tt) != 0) return "n/a";
  return Printf("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string Now(time_t now) {
  tm local{};
  if (localtime_s(&local, &now) != 0) return "";
  return Printf("%s, %s %hu, %u at %02hu:%02hu:%02hu", kDays[local.tm_wday], kMonths[local.tm_mon],
                static_cast<unsigned short>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900),
                static_cast<unsigned short>(local.tm_hour), static_cast<unsigned short>(local.tm_min),
                static_cast<unsigned short>(local.tm_sec));
}

// A zero whole would divide by zero, so it becomes NAN and then "0", the same text as for a zero
// part. Other values carry six decimals: 900 of 3600 gives "25.000000".
std::string Percent(int64_t part, int64_t whole) {
  float v = whole ? static_cast<float>(part) / static_cast<float>(whole) * 100.0f : NAN;
  if (v == 0.0f || std::isnan(v)) return "0";
  return Printf("%f", v);
}

// The division drops the fraction: 100 seconds over 3 periods is 33, shown as "33 seconds". A
// count of zero is caught before the division.
std::string Average(int64_t total, int count) {
  if (!total || !count) return "0";
  return FormatDuration(total / count);
}

// Empty when there is no INI path or the key is missing; a longer value is cut to 255 characters.
std::string ReportLanguageKey(const std::string& ini) {
  char text[256] = "";
  if (!ini.empty()) GetPrivateProfileStringA("Language", "Report", "", text, sizeof text, ini.c_str());
  return text;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The n-th field with the id: whole, its first word, or what follows it.
enum class Part { kWhole, kFirstWord, kRest };
std::string FieldText(const AlertReportEvent& e, int32_t id, int n, Part part) {
  for (int i = 0; i < e.count; ++i) {
    // The short circuit makes n count down on matching fields alone. With n = 1 the first match is
    // passed over (1 > 0) and the second is taken (0 > 0 fails).
    if (e.fields[i].id != id || n-- > 0) continue;
    // strnlen stops at the end of the array, so a text that fills its field without a terminating
    // zero is still read within bounds.
    std::string text(e.fields[i].text, strnlen(e.fields[i].text, sizeof e.fields[i].text));
    size_t blank = text.find(' ');
    // A blank ends the first word, but a tab or line break does not: those are skipped just in
    // front of the rest. "12  Door open" splits into "12" and "Door open".
    if (part == Part::kFirstWord) return blank == std::string::npos ? text : text.substr(0, blank);
    if (part == Part::kRest && blank != std::string::npos) {
      size_t rest = blank;
      while (rest < text.size() && IsSeparator(text[rest])) ++rest;
      if (rest < text.size()) return text.substr(rest);
    }
    // Reached for the whole text, and for the rest when nothing follows the first word: a field of
    // one word gives that word for both parts.
    return text;
  }
  return "";
}

// Values of a one-profile run; sets *range_error for an event index beyond
// the run.
std::string ProfileValue(AlertReportRun& run, int token, int index, bool* range_error) {
  const AlertReportTotals& s = run.totals;
  int events = s.script_events;
  // The event chosen by the last token 16 is kept in the run between calls. It is checked against
  // the event count again here, and without a valid one the event tokens give empty values.
  const AlertReportEvent* current =
      run.current_event >= 0 && run.current_event < events ? &run.events[run.current_event] : nullptr;
  // Captures current by reference, which token 16 relies on: it moves current to the new event and
  // then reads through this same lambda.
  auto field = [&](int32_t id, int n, Part part) { return current ? FieldText(*current, id, n, part) : ""; };
  switch (token) {
    case 1: return run.settings ? run.settings->title : "";
    case 2: return run.profile_name;
    case 3: return Now(run.clock());
    case 4: {
      int r = run.settings ? run.settings->time_range : 0;
      // A range outside 0 to 5 takes the first name, so a damaged settings value cannot index past
      // the table.
      return kTimeRangeNames[r >= 0 && r <= 5 ? r : 0];
    }
    case 5: return FormatDuration(s.down_time);
    // The whole is downtime plus uptime, as for token 45, so with 900 seconds down and 2700 up the
    // two tokens give 25 and 75 percent.
    case 6: return Percent(s.down_time, s.down_time + s.up_time);
    case 7: return FormatDuration(s.min_down);
    case 8: return FormatDuration(s.max_down);
    case 9: return Average(s.down_time, s.downs);
    case 10: return FormatDuration(s.min_up);
    case 11: return FormatDuration(s.max_up);
    case 12: return Average(s.up_time, s.ups);
    case 14: return std::to_string(events);
    case 15: return std::to_string(index);
    // This token selects the event. Tokens 17 to 22, 35 to 37, 41 to 43 and 46 read from the event
    // chosen here, so the script has to ask for 16 first in each row. An index out of range leaves
    // the earlier choice in place.
    case 16:
      if (index < 0 || index >= events) {
        *range_error = true;
        return "";
      }
      run.current_event = index;
      current = &run.events[index];
      return field(4, 0, Part::kFirstWord);
    case 17: return field(5, 0, Part::kFirstWord);
    // For tokens 18 and 19 the index counts the actions within the current event, not the events:
    // index 1 is the second field with id 6.
    case 18: return field(6, index, Part::kFirstWord);
    case 19: return field(6, index, Part::kRest);
    // The event's date and time come from its first field, whatever id that field has.
    case 20: return current ? DateOf(current->fields[0].time) : "";
    case 21: return current ? TimeOf(current->fields[0].time) : "";
    case 22: return current ? std::to_string(current->actions) : "";
    case 23: return s.device_name;
    case 24: return s.device_type;
    case 25: return DateOf(s.start_time);
    case 26: return TimeOf(s.start_time);
    case 27: return DateOf(s.end_time);
    case 28: return TimeOf(s.end_time);
    case 29: return s.host_name;
    case 35: return field(5, 0, Part::kRest);
    case 36: return field(9, 0, Part::kFirstWord);
    case 37: return field(6, 0, Part::kFirstWord);
    // The state comes from the event before the index, so the row for event 3 reads events[2]. Row
    // 0 has no earlier event and stays empty. The bound is index > events because index - 1 is
    // what gets read, and current_event is left alone.
    case 38: {
      if (index <= 0 || index > events) return "";
      std::string word = FieldText(run.events[index - 1], 4, 0, Part::kFirstWord);
      // These three event words are not states a device can have been in, so they are shown as
      // nothing.
      if (word == "HELLO" || word == "GOODBYE" || word == "CARTRIDGE_CRASH") return "";
      return word;
    }
    case 41: return field(11, 0, Part::kFirstWord);
    case 42: return field(11, 0, Part::kRest);
    case 43: return field(10, 0, Part::kFirstWord);
    case 44: return FormatDuration(s.up_time);
    case 45: return Percent(s.up_time, s.down_time + s.up_time);
    case 46: return field(12, 0, Part::kFirstWord);
    case 47: return ReportLanguageKey(run.module_ini);
    default: return "";
  }
}

std::string DeviceValue(AlertReportRun& run, int token, const DeviceRow& row) {
  // Both tables are indexed by row.state and must keep the same order, with four entries to match
  // the state < 4 checks.
  static const char* const kStates[] = {"UP", "INDETERMINATE", "DOWN", "DISABLED"};
  static const char* const kTesting[] = {"Up", "Down / Verifying", "Down", "Disabled"};
  switch (token) {
    case 1: return run.settings ? run.settings->title : "";
    case 2: return row.description;
    case 3: return Now(run.clock());
    case 30: return row.type_name;
    case 31: return row.device;
    case 32: return row.state < 4 ? kStates[row.state] : "INDETERMINATE";
    case 33: {
      // An unknown time gives a single "n/a" instead of "n/a, n/a".
      std::string date = DateOf(row.last_change);
      return date == "n/a" ? date : date + ", " + TimeOf(row.last_change);
    }
    case 34: return std::to_string(run.devices.size());
    case 39:
      // A status that begins with "Testing", in upper or lower case, is replaced by a plain word
      // for the row's state: state 1 reads "Down / Verifying". Other statuses are passed on as
      // they are.
      if (_strnicmp(row.status.c_str(), "Testing", 7) == 0 && row.state < 4) return kTesting[row.state];
      return row.status;
    case 40: {
      if (!run.background || run.module_ini.empty()) return "";
      int every = GetPrivateProfileIntA("AutoReport", "SaveEvery", 0, run.module_ini.c_str());
      // Each step of the INI value counts 30, so 1 gives "30" and 4 gives "120". Multiplying
      // before dividing keeps odd values exact. Zero or a missing key gives an empty text.
      return every ? std::to_string(every * 60 / 2) : "";
    }
    case 47: return ReportLanguageKey(run.module_ini);
    default: return "";
  }
}

}  // namespace

namespace vxalrt::report {

// Gives -1 for a null or unlisted name. The listed numbers start at 1, so the callbacks can take a
// negative result as unknown.
int FindSummaryToken(const char* name) {
  // The script asks a dozen tokens per table row: the table is looked up by
  // lower-case name, the first of a repeated name winning as in a scan.
  static const std::unordered_map<std::string, int> kByName = [] {
    std::unordered_map<std::string, int> map;
    for (const Token& t : kTokens) map.emplace(Lower(t.name), t.number);
    return map;
  }();
  if (!name) return -1;
  auto it = kByName.find(Lower(name));
  return it == kByName.end() ? -1 : it->second;
}

// Parts that are zero are left out: 3725 gives "1 hours 2 minutes 5 seconds", and 7200 gives "2
// hours " with its trailing blank. Zero and negative durations give "0".
std::string FormatDuration(int64_t seconds) {
  if (seconds <= 0) return "0";
  int64_t h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
  std::string out;
  if (h) out += Printf("%d hours ", static_cast<int>(h));
  if (m) out += Printf("%d minutes ", static_cast<int>(m));
  if (s) out += Printf("%d seconds", static_cast<int>(s));
  return out;
}

// Code 0 is success and leaves the message untouched; a code other than 0, 1 or 2 is reported as a
// general error.
bool ReportScriptResult(INT_PTR code, const std::string& report_file, std::string* message) {
  if (code == 0) return true;
  const char* reason = code == 1 ? "Problems with the template file." : code == 2 ? "Report was canceled."
                                                                                   : "General error.";
  *message = "Could not create the report file\r\n" + report_file + ".\r\n" + reason;
  return false;
}

}  // namespace vxalrt::report

extern "C" {

// The returned pointer leads into run.value, so it holds until the next value call on the same
// run; the script must use or copy the text before then. The context must be the AlertReportRun,
// as it is used unchecked.
const char* WINAPI GetSummaryValue(void* context, const char* token, int index, int, const char*, char* status) {
  auto& run = *static_cast<AlertReportRun*>(context);
  run.value.clear();
  int number = FindSummaryToken(token);
  if (number < 0) {
    SetStatus(status, kUnknown);
    return run.value.c_str();
  }
  bool range_error = false;
  run.value = ProfileValue(run, number, index, &range_error);
  SetStatus(status, range_error ? kRange : kOk);
  return run.value.c_str();
}

// Here the index is a device row and is checked before any token is answered. Even the title or
// the device count therefore needs a valid row, and a run without devices answers listed tokens
// with the range status.
const char* WINAPI GetSummaryValueBackground(void* context, const char* token, int index, int, const char*,
                                             char* status) {
  auto& run = *static_cast<AlertReportRun*>(context);
  run.value.clear();
  int number = FindSummaryToken(token);
  if (number < 0) {
    SetStatus(status, "BAD");
    return run.value.c_str();
  }
  if (index < 0 || static_cast<size_t>(index) >= run.devices.size()) {
    SetStatus(status, kRange);
    return run.value.c_str();
  }
  run.value = DeviceValue(run, number, run.devices[index]);
  SetStatus(status, kOk);
  return run.value.c_str();
}

// Returns 1 to go on and 0 to stop. The closing call, with done set, still reaches run.status, but
// its answer is ignored and 0 is returned. A run without a status function carries on until done.
int WINAPI TakeStatus(void* context, int position, int range, const char* text, int done) {
  auto& run = *static_cast<AlertReportRun*>(context);
  if (!run.status) return done ? 0 : 1;
  bool go_on = run.status(position, range, text ? text : "", done != 0);
  return done ? 0 : go_on ? 1 : 0;
}

int WINAPI FileActions(void* context, int action, const char* file) {
  auto& run = *static_cast<AlertReportRun*>(context);
  if (!file) return 0;
  if (action == 0) {
    const char* name = strrchr(file, '\\');
    // Just the part after the last backslash is kept, so the copy lands directly in output_folder.
    // That folder must end with a backslash, since the name is simply appended.
    name = name ? name + 1 : file;
    std::string to = run.output_folder + name;
    // FALSE lets the copy replace a file of the same name left by an earlier report.
    CopyFileA(file, to.c_str(), FALSE);
    return 1;
  }
  if (action == 1) {
    // With url_type 0 nothing is queued for delivery. Otherwise the file is listed under
    // output_folder, so the script must pass a name relative to that folder.
    if (run.settings && run.settings->url_type == 0) return 1;
    run.delivery.push_back(run.output_folder + file);
    return 1;
  }
  return 1;
}

}  // extern "C"
