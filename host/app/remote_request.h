// The request object of one connection: its variables and parameters, the
// five operations that pages and modules call, and the parsing of a received
// request into it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vx_remote_request.h"

namespace vxh::remote {

// What a request owns beside its C fields (reached through host_data).
struct RequestData {
  std::vector<std::pair<std::string, std::string>> variables;  // in order; names match without case
  std::string query;  // the URL's query, still encoded
  std::string body;   // a form body, still encoded
  RemoteUserSession session_copy = {};
};

// Looks a session up by its token and copies it out; false when none has it.
using SessionLookup = std::function<bool(const char* token, RemoteUserSession* copy)>;

class Request {
 public:
  explicit Request(RemoteServerSettings* settings, UINT_PTR socket = 0);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  RemoteRequestVars* vars() { return &vars_; }
  RequestData& data() { return data_; }

  std::string Variable(const std::string& name) const;
  void SetVariable(const std::string& name, const std::string& value);
  // A parameter of the query, else of the form body, decoded once.
  std::string Parameter(const std::string& name) const;

 private:
  RemoteRequestVars vars_ = {};
  RequestData data_;
};

// Fills the request from a received head (request line and headers, CR LF
// ended) and body. A malformed request leaves the file path empty.
void ParseRemoteRequest(Request& request, const std::string& head, const std::string& body,
                        const SessionLookup& lookup);

}  // namespace vxh::remote
