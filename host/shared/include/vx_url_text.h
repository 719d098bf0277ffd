// Small texts the program and the modules share: URL prefixes by kind, the
// HTTP user-agent text, and the check of a short (8.3) file name.
#pragma once

#include <string>

namespace vxh {

// URL kinds and their prefixes.
enum UrlKind { kUrlFile = 0, kUrlFtp = 1, kUrlHttp = 2, kUrlMail = 3, kUrlOdbc = 4 };

// Puts the kind's prefix before text. A text that already carries one of
// the prefixes comes back unchanged. FTP and HTTP texts need a '/', mail
// texts an '@', and none may hold '\' or start with '/': 0 then, with out
// holding only the prefix. 1 when out holds a URL.
int MakeUrl(int kind, const std::string& text, std::string* out);

// The kind of a URL and its part behind the prefix (prefixes compared
// without regard to case). A file URL's "c|" becomes "c:" and its '/'
// become '\'. Anything else is a file path, kind 0, unchanged.
int SplitUrl(std::string* out, const std::string& url);

// "Vexlanes/3.0 (WinNT;)" on Windows NT, else "Vexlanes/3.0 (Windows 95;)".
const char* GetUserAgent();

// 1 when the file name (after the last '\' or ':') is at most 12
// characters and its extension with the dot at most 4; a name without an
// extension gets '.' and default_extension appended first (0 when there
// is none to give).
int CheckShortFileName(std::string* name, const char* default_extension);

}  // namespace vxh
