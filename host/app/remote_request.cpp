/*
 * Turns the received head and body text into the variables, parameters and file path that pages
 * and modules read. ParseRemoteRequest checks the request line and Host first, then stores the
 * query and form body, resolves a session from the User parameter or a leading path segment, and
 * maps the path to a file last. Modules reach the same data through a table of C functions, which
 * find the owning Request by the host_data pointer its constructor sets. Variables live in an
 * ordered list and can be overwritten, while Parameter searches the stored query and body texts on
 * each call.
 */
#include "remote_request.h"

#include <cstdio>
#include <cstring>

#include "remote_paths.h"
#include "remote_text.h"
#include "vx_win_text.h"

namespace vxh::remote {

namespace {

Request* Owner(RemoteRequestVars* vars) { return static_cast<Request*>(vars->host_data); }

// A null buffer or a size of zero or less writes nothing. The size is tested before the cast,
// since a negative one would become a huge size_t.
void CopyOut(const std::string& value, char* out, INT32 size) {
  if (out && size > 0) vxw::CopyBounded(out, static_cast<size_t>(size), value.c_str());
}

void VX_PROTOCOL_CALL OpGetQueryParameter(RemoteRequestVars* vars, const char* name, char* out, INT32 size) {
  CopyOut(name ? Owner(vars)->Parameter(name) : std::string(), out, size);
}

INT32 VX_PROTOCOL_CALL OpGetIntVariable(RemoteRequestVars* vars, const char* name) {
  // A missing variable reads as empty text, which strtol turns into 0, the same answer as for a
  // null name.
  return name ? static_cast<INT32>(std::strtol(Owner(vars)->Variable(name).c_str(), nullptr, 10)) : 0;
}

void VX_PROTOCOL_CALL OpGetStringVariable(RemoteRequestVars* vars, const char* name, char* out, INT32 size) {
  CopyOut(name ? Owner(vars)->Variable(name) : std::string(), out, size);
}

void VX_PROTOCOL_CALL OpSetIntVariable(RemoteRequestVars* vars, const char* name, UINT32 value) {
  if (name) Owner(vars)->SetVariable(name, std::to_string(value));
}

void VX_PROTOCOL_CALL OpSetStringVariable(RemoteRequestVars* vars, const char* name, const char* value) {
  if (name) Owner(vars)->SetVariable(name, value ? value : "");
}

// The entries are positional, so their order must match the fields of RemoteRequestOps.
const RemoteRequestOps kOps = {OpGetQueryParameter, OpGetIntVariable, OpGetStringVariable, OpSetIntVariable,
                               OpSetStringVariable};

// Appends every "name=value" pair of an encoded parameter text as a variable.
void AddParameters(Request& request, const std::string& params) {
  // Pairs are split before they are decoded, so an encoded "&" inside a value does not end it.
  // From "a=1&=2&b;c=3" only a and c are stored: "=2" has no name, and the next "=" after b lies
  // beyond its separator.
  size_t pos = 0;
  while (pos < params.size()) {
    size_t end = params.find_first_of("&;", pos);
    if (end == std::string::npos) end = params.size();
    size_t eq = params.find('=', pos);
    if (eq != std::string::npos && eq < end && eq > pos) {
      std::string name = UrlDecode(std::string_view(params).substr(pos, eq - pos));
      std::string value = UrlDecode(std::string_view(params).substr(eq + 1, end - eq - 1));
      request.data().variables.emplace_back(name.substr(0, 99), value.substr(0, 199));
    }
    pos = end + 1;
  }
}

std::string HeaderValue(const std::string& head, std::string_view name) {
  // Starting at the first CR LF skips the request line. The first matching header wins, and the
  // colon must follow the name directly, so "Host" does not match "Hostname:".
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t start = pos + 2;
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    std::string_view line(head.data() + start, end - start);
    if (StartsWithNoCase(line, name) && line.size() > name.size() && line[name.size()] == ':') {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return std::string(value);
    }
    pos = end;
  }
  return {};
}

bool IsToken(const std::string& text) {
  if (text.size() != VX_REMOTE_TOKEN_DIGITS) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Characters a Host value may hold: a name or address and a port.
bool IsHostValue(const std::string& host) {
  if (host.empty() || host.size() > 99) return false;
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
      return false;
  }
  return true;
}

}  // namespace

Request::Request(RemoteServerSettings* settings, UINT_PTR socket) {
  vars_.ops = &kOps;
  vars_.socket = socket;
  vars_.settings = settings;
  // A copied Request would carry a pointer to the original here, hence the deleted copy
  // operations.
  vars_.host_data = this;
}

std::string Request::Variable(const std::string& name) const {
  for (const auto& [key, value] : data_.variables) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

void Request::SetVariable(const std::string& name, const std::string& value) {
  for (auto& [key, old] : data_.variables) {
    if (EqualsNoCase(key, name)) {
      old = value;
      return;
    }
  }
  data_.variables.emplace_back(name, value);
}

std::string Request::Parameter(const std::string& name) const {
  std::string value;
  if (FindParameter(data_.query, name, &value)) return value;
  if (FindParameter(data_.body, name, &value)) return value;
  return {};
}

void ParseRemoteRequest(Request& request, const std::string& head, const std::string& body,
                        const SessionLookup& lookup) {
  RemoteRequestVars* vars = request.vars();
  RequestData& data = request.data();
  size_t line_end = head.find("\r\n");
  std::string line = head.substr(0, line_end);
  // "<method> <path> HTTP/1.x", single spaces as the protocol writes them.
  size_t s1 = line.find(' ');
  size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
  // "GET /a?b=1 HTTP/1.0" gives s1 = 3 and s2 = 10. A missing second space or a third one ends the
  // parsing before anything is stored.
  if (s2 == std::string::npos || line.find(' ', s2 + 1) != std::string::npos) return;
  std::string method = line.substr(0, s1);
  std::string target = line.substr(s1 + 1, s2 - s1 - 1);
  std::string version = line.substr(s2 + 1);
  bool post = EqualsNoCase(method, "POST");
  if (!EqualsNoCase(method, "GET") && !post) return;
  if (version.size() != 8 || !StartsWithNoCase(version, "http/1.")) return;
  if (target.empty() || target[0] != '/') return;
  for (char c : line) {
    // The unsigned cast keeps bytes from 0x80 up, negative in a signed char, from counting as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20) return;
  }
  std::string host = HeaderValue(head, "Host");
  if (!IsHostValue(host)) return;
  vxw::CopyBounded(vars->host, host.c_str());

  std::string path = target;
  size_t mark = target.find('?');
  if (mark != std::string::npos) {
    path = target.substr(0, mark);
    data.query = target.substr(mark + 1);
  }
  if (post && StartsWithNoCase(HeaderValue(head, "Content-Type"), "application/x-www-form-urlencoded")) {
    data.body = body;
  }
  // The query goes in first, and Variable returns the first match, so a query value hides a body
  // value of the same name, as it does in Parameter.
  AddParameters(request, data.query);
  AddParameters(request, data.body);

  std::string user;
  if (FindParameter(data.query, "User", &user) || FindParameter(data.body, "User", &user)) {
    // The name stays "unknown" when the User parameter is present but its token has the wrong form
    // or finds no session.
    vxw::CopyBounded(vars->user_name, "unknown");
    if (IsToken(user) && lookup && lookup(user.c_str(), &data.session_copy)) {
      vxw::CopyBounded(vars->user_token, data.session_copy.token);
      vxw::CopyBounded(vars->user_name, data.session_copy.name);
      vars->session = &data.session_copy;
    }
  }
  std::string item = request.Parameter("Item");
  vxw::CopyBounded(vars->item, item.c_str());
  // Set after the request's own parameters, so a "qItem" sent by the client is replaced by the
  // bounded item text.
  request.SetVariable("qItem", vars->item);

  // A first segment of digits names a session: "/<token>/<path>".
  bool token_segment = path.size() > 2 && path[1] >= '0' && path[1] <= '9' && path.find('/', 1) != std::string::npos;
  const RemoteUserSession* path_session = nullptr;
  if (token_segment) {
    std::string token = path.substr(1, path.find('/', 1) - 1);
    vxw::CopyBounded(vars->user_name, "unknown");
    // A separate local receives this lookup, so a failed one leaves a session found through the
    // User parameter in session_copy untouched.
    RemoteUserSession found = {};
    if (IsToken(token) && lookup && lookup(token.c_str(), &found)) {
      data.session_copy = found;
      vars->session = &data.session_copy;
      vxw::CopyBounded(vars->user_token, found.token);
      vxw::CopyBounded(vars->user_name, found.name);
      path_session = vars->session;
    }
  }
  PathRoots roots;
  if (vars->settings) {
    roots.wwwroot = vars->settings->wwwroot;
    roots.users_root = vars->settings->users_root;
  }
  // Both token_segment and path_session are passed, so the mapping can tell a path with an unknown
  // token from one without a token.
  std::string file = MapUrlToFile(path, roots, token_segment, path_session);
  vxw::CopyBounded(vars->file_path, file.c_str());
}

}  // namespace vxh::remote
