/*
 * Loads and stores a pager alert's settings in the [Pager] section of an INI file, and can also
 * read an older key layout, which is never written. Construction from a path reads the file and
 * then replaces missing or empty modem strings and pager codes with defaults; calling Read or
 * ReadOlderLayout directly does not. Passwords are scrambled and messages escaped in the file but
 * plain in memory, so each conversion on reading has its opposite in WriteTo. Reading and writing
 * first settle the path through TakePath, then use GetFilePath.
 */
#include "pager_alert.h"

#include <windows.h>

namespace vxalrt {

namespace {
const char kSection[] = "Pager";

// A missing key stays without a value; only text that was really found is unscrambled.
OptString ReadPassword(const char* key, const char* file) {
  OptString v = ReadAlertString(kSection, key, file);
  if (v) v = UnscramblePassword(*v);
  return v;
}

// Undoes the escaping that WriteTo applies, so the message gets its line breaks back.
OptString ReadMessage(const char* file) {
  OptString v = ReadAlertString(kSection, "Message", file);
  if (v) v = UnescapeMessage(*v);
  return v;
}

// Missing and empty are treated alike, so an empty InitString in the file becomes "ATZ" on
// construction.
void DefaultText(OptString& field, const char* text) {
  if (!field || field->empty()) field = text;
}
}  // namespace

// Without a path the member initialisers stand. The result of Read is not looked at: the defaults
// are filled in even when it fails.
PagerAlert::PagerAlert(const char* path) {
  if (!path) return;
  Read(path);
  DefaultText(PortName, "COM1");
  DefaultText(InitString, "ATZ");
  DefaultText(DialString, "ATDT");
  DefaultText(ActiveID, "9999");
  DefaultText(DownID, "0000");
}

// The string keys both layouts share, with the test flag and the mode.
void PagerAlert::ReadCommonKeys(const char* f) {
  PreDial = ReadAlertString(kSection, "PreDial", f);
  PostDial = ReadAlertString(kSection, "PostDial", f);
  InitString = ReadAlertString(kSection, "InitString", f);
  DialString = ReadAlertString(kSection, "DialString", f);
  PagerID = ReadAlertString(kSection, "PagerID", f);
  ActiveID = ReadAlertString(kSection, "ActiveID", f);
  DownID = ReadAlertString(kSection, "DownID", f);
  AlphaPassword = ReadPassword("AlphaPassword", f);
  WebPassword = ReadPassword("WebPassword", f);
  UserName = ReadAlertString(kSection, "Username", f);
  PIN = ReadAlertString(kSection, "PIN", f);
  PortName = ReadAlertString(kSection, "PortName", f);
  Description = ReadAlertString(kSection, "Description", f);
  Message = ReadMessage(f);
  ProfileName = ReadAlertString(kSection, "ProfileName", f);
  // Both targets are fixed arrays, and lstrcpynA cuts the text to fit with its NUL: at most 511
  // characters of the URL and 99 of the pager id.
  lstrcpynA(WebPageUrl, ReadProfileString(kSection, "WebPageUrl", "", f, 2047).c_str(), sizeof WebPageUrl);
  lstrcpynA(WebPagerId, ReadProfileString(kSection, "WebPagerId", "", f, 2047).c_str(), sizeof WebPagerId);
  TestMode = ReadAlertInt(kSection, "TestMode", 0, f) == 1;
  Mode = ReadAlertInt(kSection, "Mode", 0, f);
  Priority = ReadAlertInt(kSection, "Priority", 1, f);
  // The fallbacks here are what a file without the keys gives, 40 and 8; an alert built without a
  // path has 60 and 15 instead.
  DialDelay = ReadAlertInt(kSection, "DialDelay", 40, f);
  PINDelay = ReadAlertInt(kSection, "PINDelay", 8, f);
  BaudRate = ReadAlertInt(kSection, "BaudRate", 300, f);
  DataBits = ReadAlertInt(kSection, "DataBits", 7, f);
  StopBits = ReadAlertInt(kSection, "StopBits", 2, f);
  Parity = ReadAlertInt(kSection, "Parity", 2, f);
}

// When TakePath refuses the path, the method returns before any setting is changed.
bool PagerAlert::Read(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  ReadCommonKeys(f);
  Number = ReadAlertString(kSection, "Number", f);
  DeliveryMode = ReadAlertInt(kSection, "DeliveryMode", 0, f);
  ConnectDelay = ReadAlertInt(kSection, "ConnectDelay", 15, f);
  // Starts from a fresh range, so hours from an earlier load cannot linger in a reused object.
  Range = TimeRange();
  Range.Read(f, kSection);
  return true;
}

// Translates the older layout into the current fields. The number sits under a key that depends on
// the mode, so ReadCommonKeys must have set Mode first; any mode other than 0, 1 or 2 is kept,
// with modem delivery and no number.
bool PagerAlert::ReadOlderLayout(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  ReadCommonKeys(f);
  DeliveryMode = 1;
  Number.reset();
  if (Mode == 0) {
    Number = ReadAlertString(kSection, "AlphaNumber", f);
  } else if (Mode == 1) {
    Number = ReadAlertString(kSection, "NumNumber", f);
  } else if (Mode == 2) {
    // The old web pager: an alphanumeric pager reached through the web.
    Mode = 0;
    // Mode 2 thus ends as Mode 0 with DeliveryMode 0, no number, and the web pager id as its
    // PagerID.
    DeliveryMode = 0;
    PagerID = std::string(WebPagerId);
  }
  // Connect delay and hours are not read from this layout; setting them here keeps values of an
  // earlier load out.
  ConnectDelay = 15;
  Range = TimeRange();
  return true;
}

// Carries on after a failed key, so the remaining settings are still attempted; the outcome is
// gathered in out.ok.
bool PagerAlert::WriteTo(IniWriter& out) const {
  const char* s = kSection;
  WriteAlertString(out, s, "PreDial", PreDial);
  WriteAlertString(out, s, "PostDial", PostDial);
  WriteAlertString(out, s, "InitString", InitString);
  WriteAlertString(out, s, "DialString", DialString);
  WriteAlertString(out, s, "Number", Number);
  WriteAlertString(out, s, "PagerID", PagerID);
  WriteAlertString(out, s, "ActiveID", ActiveID);
  WriteAlertString(out, s, "DownID", DownID);
  // An empty password is passed on as no value rather than as scrambled empty text.
  WriteAlertString(out, s, "AlphaPassword",
                   AlphaPassword && !AlphaPassword->empty() ? OptString(ScramblePassword(*AlphaPassword)) : std::nullopt);
  WriteAlertString(out, s, "WebPassword",
                   WebPassword && !WebPassword->empty() ? OptString(ScramblePassword(*WebPassword)) : std::nullopt);
  WriteAlertString(out, s, "UserName", UserName);
  WriteAlertString(out, s, "PIN", PIN);
  WriteAlertString(out, s, "PortName", PortName);
  WriteAlertString(out, s, "Description", Description);
  // Event, log and trap texts carry line breaks that would break the file.
  WriteAlertString(out, s, "Message", Message ? OptString(EscapeMessage(*Message)) : std::nullopt);
  WriteAlertString(out, s, "ProfileName", ProfileName);
  out.Str(s, "WebPageUrl", WebPageUrl);
  out.Str(s, "WebPagerId", WebPagerId);
  // With &= the range is written even if an earlier key failed, which && would skip.
  out.ok &= Range.Write(out.file, s);
  out.Int(s, "TestMode", TestMode ? 1 : 0);
  out.Int(s, "Mode", static_cast<uint32_t>(Mode));
  out.Int(s, "DeliveryMode", static_cast<uint32_t>(DeliveryMode));
  out.Int(s, "BaudRate", static_cast<uint32_t>(BaudRate));
  out.Int(s, "DataBits", static_cast<uint32_t>(DataBits));
  out.Int(s, "DialDelay", static_cast<uint32_t>(DialDelay));
  out.Int(s, "StopBits", static_cast<uint32_t>(StopBits));
  out.Int(s, "Parity", static_cast<uint32_t>(Parity));
  out.Int(s, "Priority", static_cast<uint32_t>(Priority));
  out.Int(s, "PINDelay", static_cast<uint32_t>(PINDelay));
  out.Int(s, "ConnectDelay", static_cast<uint32_t>(ConnectDelay));
  return out.ok;
}

bool PagerAlert::Write(const char* path) {
  if (!TakePath(path)) return false;
  IniWriter out{GetFilePath()};
  return WriteTo(out);
}

bool PagerAlert::IsFileComplete(const char* path) {
  static const char* const kStrings[] = {"ProfileName", "Number",   "PreDial",       "PostDial",    "PagerID",
                                         "ActiveID",    "DownID",   "AlphaPassword", "WebPassword", "Username",
                                         "PIN",         "PortName", "InitString",    "DialString",  "Description",
                                         "Message"};
  static const char* const kInts[] = {"Mode",     "DeliveryMode", "TestMode", "Priority", "DialDelay",
                                      "PINDelay", "BaudRate",     "DataBits", "StopBits", "Parity"};
  // The counts must match the arrays above. ConnectDelay, WebPageUrl and WebPagerId are not
  // listed, so a file lacking them can still pass, and Read supplies 15 and empty texts.
  return HasAllKeys(path, kSection, kStrings, 16, kInts, 10);
}

}  // namespace vxalrt
