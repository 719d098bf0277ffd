// The end of a remote request's run as the web server sees it: its status
// file ("status.rep" beside the request's output) gets the outcome and the
// last error text, and a failed run's message may replace the output file,
// but only inside the web server's report folder. GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace vxlog {

// The web server's report folder (program folder + "Reports\Remote
// Reports\users"), without a trailing backslash.
std::string RemoteReportsRoot();

// True when `path` names a file strictly inside the web server's report
// folder, as written (no "..", no other spelling that resolves elsewhere).
bool InsideRemoteReports(const std::string& path);

// Replaces the file `target` with `message`, "\r\n" and a terminating zero:
// a failed run's message in place of its output. False when it cannot be
// written.
bool WriteMessageFile(const std::string& target, const std::string& message);

// Replaces the request's output `target` with the run's message, "\r\n" and
// a terminating zero. False, with nothing written, when the target lies
// outside the web server's report folder or cannot be written: the
// requester chose the path.
bool WriteRemoteErrorFile(const std::string& target, const std::string& message);

// Ends the status file of the request whose output is `target` (lower-cased
// here): 100 when the run succeeded (and `mail`, called with the address
// the request gave, if any, sent it), 110 otherwise; the message field gets
// `last_error` cut to its 299 characters and terminator; the password field
// is zeroed. A missing or short file is left alone.
void FinishRemoteStatus(std::string target, bool success, const std::string& last_error,
                        const std::function<bool(const std::string& address)>& mail);

}  // namespace vxlog
