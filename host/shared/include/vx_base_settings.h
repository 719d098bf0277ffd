// The base settings file VEXLANE.INI in the program folder, and the shared
// accessors of its keys. Every accessor opens the file by path each time
// (the web server's threads read it too); a missing file or key gives the
// default, a text longer than its limit is cut, and writing creates the file.
#pragma once

#include <climits>
#include <string>

namespace vxh {

// A text key: the limit counts the terminating NUL, as the readers' buffers do.
struct IniTextKey {
  const char* section;
  const char* key;
  const char* fallback;
  int limit;
};

// An integer key, read with GetPrivateProfileInt (a non-numeric value gives
// the default); values above `maximum` count as the maximum.
struct IniIntKey {
  const char* section;
  const char* key;
  int fallback;
  int maximum;
};

namespace keys {
inline constexpr IniTextKey Username{"Defaults", "Username", "", 100};
inline constexpr IniTextKey Password{"Defaults", "Password", "", 100};
inline constexpr IniIntKey CPUUsage{"Defaults", "CPUUsage", 100, 100};
inline constexpr IniIntKey Timeout{"Defaults", "Timeout", 60, INT_MAX};
inline constexpr IniIntKey NoPictures{"Defaults", "NoPictures", 0, INT_MAX};
inline constexpr IniIntKey ListStart{"Defaults", "ListStart", 0, INT_MAX};
inline constexpr IniIntKey ListOffset{"Defaults", "ListOffset", 0, INT_MAX};
inline constexpr IniIntKey ListRefreshRate{"Defaults", "ListRefreshRate", 30, INT_MAX};
inline constexpr IniTextKey Author{"Main", "Author", "", 256};
inline constexpr IniTextKey Company{"Main", "Company", "", 256};
inline constexpr IniTextKey ProgramLanguage{"Language", "Program", "ENGLISH", 30};
inline constexpr IniTextKey ReportLanguage{"Language", "Report", "ENGLISH", 30};
inline constexpr IniTextKey LanguageCountry{"Language", "Country", "US", 30};
inline constexpr IniTextKey BrowserPath{"Browser", "Path", "", 80};
inline constexpr IniTextKey LastSummary{"Report", "Last Summary", "", 40};
inline constexpr IniTextKey LastView{"Report", "Last View", "", 40};
inline constexpr IniTextKey DefaultTemplate{"Summary Report", "Default Template", "EXECUTIV.TPL", 80};

// Proxy servers: "address:port" each; HTTPProxyAuth "user:password" in
// vx_ui's password form (clear values of older files still read), which is
// longer than the text it holds.
inline constexpr IniTextKey ProxyEnable{"Defaults", "ProxyEnable", "", 200};
inline constexpr IniTextKey HTTPProxy{"Defaults", "HTTPProxy", "", 200};
inline constexpr IniTextKey HTTPProxyAuth{"Defaults", "HTTPProxyAuth", "", 600};
inline constexpr IniTextKey FTPProxy{"Defaults", "FTPProxy", "", 200};

// E-mail, read by vx_ui's mail too; MAPIPassword in the form of vx_mail_password.h.
inline constexpr IniTextKey MailType{"eMail", "eMailType", "SMTP", 200};
inline constexpr IniTextKey MailSubject{"eMail", "Subject", "Vexlanes Reports", 200};
inline constexpr IniTextKey MailSMTPServer{"eMail", "SMTPServer", "", 200};
inline constexpr IniTextKey MailFrom{"eMail", "From", "", 200};
inline constexpr IniTextKey MailReplyTo{"eMail", "ReplyTo", "", 200};
inline constexpr IniTextKey MailMAPIProfile{"eMail", "MAPIProfile", "", 200};
inline constexpr IniTextKey MailMAPIPassword{"eMail", "MAPIPassword", "", 200};

// The remote web server. The two counts are negative while their check box
// is clear, so the number is kept.
inline constexpr IniTextKey WebEnable{"Defaults", "WebEnable", "FALSE", 10};
inline constexpr IniTextKey WebAddress{"Defaults", "WebAddress", "", 100};
inline constexpr IniTextKey WebAdmin{"Defaults", "WebAdmin", "", 100};
inline constexpr IniIntKey WebNoDays{"Defaults", "WebNoDays", 7, INT_MAX};
inline constexpr IniIntKey WebNoReports{"Defaults", "WebNoReports", 10, INT_MAX};
inline constexpr IniIntKey WebLogging{"Defaults", "WebLogging", 0, INT_MAX};
// The option page shows a missing WebAllowReport as set.
inline constexpr IniIntKey WebAllowReport{"Defaults", "WebAllowReport", 1, INT_MAX};

inline constexpr IniTextKey SnmpRoot{"Defaults", "SNMP_Root", "", 200};
inline constexpr IniIntKey DontDisplayImportDlg{"Defaults", "DontDisplayImportDlg", 0, INT_MAX};

// The text viewer's font and last window rectangle.
inline constexpr IniTextKey ViewerFontFace{"Report", "FontFace", "Arial", 31};
inline constexpr IniIntKey ViewerFontSize{"Report", "FontSize", 8, INT_MAX};
inline constexpr IniIntKey ViewerWindowLeft{"Report", "WindowLeft", 0, INT_MAX};
inline constexpr IniIntKey ViewerWindowTop{"Report", "WindowTop", 0, INT_MAX};
inline constexpr IniIntKey ViewerWindowWidth{"Report", "WindowWidth", 0, INT_MAX};
inline constexpr IniIntKey ViewerWindowHeight{"Report", "WindowHeight", 0, INT_MAX};
// Printing (read before every page count and print job).
inline constexpr IniIntKey PrintQuality{"Printing", "Quality", 0, INT_MAX};
inline constexpr IniIntKey PrintLeftMargin{"Printing", "LeftMargin", 34, 65535};
inline constexpr IniIntKey PrintRightMargin{"Printing", "RightMargin", 34, 65535};
inline constexpr IniIntKey PrintTopMargin{"Printing", "TopMargin", 12, 65535};
inline constexpr IniIntKey PrintBottomMargin{"Printing", "BottomMargin", 12, 65535};
}  // namespace keys

// The program folder followed by "VEXLANE.INI".
std::string GetIniFilePath();

std::string read_ini_text(const IniTextKey& key);
bool write_ini_text(const IniTextKey& key, const std::string& value);
int read_ini_int(const IniIntKey& key);
bool write_ini_int(const IniIntKey& key, int value);
// Writes any key of any INI file as "%lu".
bool WriteIniULong(const char* section, const char* key, unsigned long value, const char* file);

// The named accessors that the host and the modules share.
int ReadTimeout();
int ReadShowPictures();  // 1 when [Defaults] NoPictures is 0
int ReadListRefreshRate();
int ReadCPUUsage();
void ReadListPosition(short* start, short* offset);
bool WriteListPosition(short start, short offset);
std::string ReadProgramLanguage();
bool WriteProgramLanguage(const std::string& value);
std::string ReadReportLanguage();
bool WriteReportLanguage(const std::string& value);
std::string ReadLanguageCountry();
bool WriteLanguageCountry(const std::string& value);
std::string ReadLastSummary();
bool WriteLastSummary(const std::string& value);
std::string ReadLastView();
bool WriteLastView(const std::string& value);
std::string ReadDefaultTemplate();
bool WriteDefaultTemplate(const std::string& value);
// [Browser] Path; the writer also notes the browser kind (BrowserKind).
std::string ReadBrowserPath();
bool WriteBrowserPath(const std::string& value);
// 1 when the path last written names IEXPLORE.EXE, 0 when NETSCAPE.EXE;
// -1 until one of them was written.
int BrowserKind();

// [Main] Author and Company; an empty one is taken from the registered owner
// and organisation of Windows and written back. Each result is cut to its
// buffer's size.
void ReadAuthorAndCompany(char* author, int author_size, char* company, int company_size);

}  // namespace vxh
