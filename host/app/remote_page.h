// The page-template interpreter of the remote-administration server: copies
// a template's text to the client and acts on its "%keyword%"s, checking in
// code the right that each keyword needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "remote_request.h"

namespace vxh::remote {

inline constexpr size_t kMaxTemplateSize = 20480;
inline constexpr char kScriptMarker[] = "<!-- Vexlanes Script -->\r\n";

struct ProfileEntry {
  std::string path;   // the profile's path text (its item id)
  std::string name;
  std::string owner;  // LogOwner: "u<user>", "g<group>" or empty
  unsigned kind = 0;
};

struct ModuleEntry {
  unsigned kind = 0;
  std::string name;
};

// What a page reaches outside its request: the connection, the program's
// strings, sessions, the profile list and the modules. The server supplies
// the real one; tests supply their own.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual void Send(const char* data, size_t size) = 0;
  virtual std::string String(unsigned id) = 0;
  // Checks Username and Password; on success the request carries the session.
  virtual bool Logon(Request& request) = 0;
  // Refreshes the request's session; false when it has none or it ended.
  virtual bool RefreshSession(Request& request) = 0;
  virtual bool UserInGroup(const std::string& user, const std::string& group) = 0;
  virtual std::vector<ProfileEntry> Profiles() = 0;
  virtual std::vector<ModuleEntry> Modules() = 0;
  // Offers an unknown keyword to the modules; the count they consumed.
  virtual size_t OfferToModules(const char* text, Request& request) = 0;
  virtual void RemoveReportEvent(const std::string& item) = 0;
  virtual void SettingsChanged() = 0;
  virtual std::string Language() = 0;
  virtual unsigned long Tick() = 0;
  virtual std::string DateText() = 0;
};

// Sends the status line and headers that belong to the request's status.
void SendResponseHeader(Request& request, PageHost& host);

// Interprets page (a whole template) for the request.
void InterpretPage(Request& request, const std::string& page, PageHost& host);

// Serves the request's file: 404 when it is missing or the URL was refused,
// a template when its first line is the marker, else the file as it is.
void RunRemotePage(Request& request, PageHost& host);

// Replaces %host% %username% %qitem% %user% %tick% %language% %module% in a
// redirect target and drops any other %name%.
std::string ExpandPageVariables(Request& request, const std::string& text, PageHost& host);

// True when owner ("u<user>", "g<group>", empty) admits the user.
bool OwnerAdmits(const std::string& owner, const std::string& user, PageHost& host);

}  // namespace vxh::remote
