// E-mail of report files with the program's [eMail] settings in
// VEXLANE.INI: SMTP to the configured server, the files as base64 MIME
// attachments of one message.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "simple_mapi.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "whole_file.h"

namespace {

// Sends report files or a plain text by e-mail, over SMTP or through the simple MAPI helpers, as
// the INI settings say. Each public call reads the settings afresh, so a change takes effect with
// the next message. For SMTP the settings and addresses are checked first, then connect_to opens a
// socket and an Smtp object exchanges one command and one reply at a time. The message goes out
// only after the server has accepted the sender, the recipient and DATA, in that order.
constexpr int kFieldSize = 200;
constexpr DWORD kReplyTimeoutMs = 30000;

struct MailSettings {
  std::string type, server, from, reply_to, profile, subject;
};

std::string read_key(const char* ini, const char* key, const char* fallback) {
  char value[kFieldSize] = "";
  // Windows cuts a value that does not fit, so at most 199 characters of a setting are used.
  GetPrivateProfileStringA("eMail", key, fallback, value, sizeof value, ini);
  return value;
}

MailSettings read_settings() {
  char ini[VXUI_PATH_LEN];
  // The full path matters: with a bare file name the profile functions would look in the Windows
  // folder.
  VXUI_ConstructFullFilename(VXUI_GetLocalDirectory(nullptr, ini), "VEXLANE.INI", ini);
  MailSettings s;
  s.type = read_key(ini, "eMailType", "SMTP");
  s.server = read_key(ini, "SMTPServer", "");
  s.from = read_key(ini, "From", "");
  s.reply_to = read_key(ini, "ReplyTo", "");
  s.profile = read_key(ini, "MAPIProfile", "");
  s.subject = read_key(ini, "Subject", "Vexlanes Reports");
  return s;
}

// Only the first letter decides, in either case; an empty type means SMTP.
bool is_mapi(const MailSettings& s) { return !s.type.empty() && (s.type[0] == 'M' || s.type[0] == 'm'); }

// An address goes into SMTP commands and headers: one line, no brackets.
bool plain_address(const std::string& a) {
  // This tests the form alone: some text with an @ in it and none of the characters that could end
  // the line or the angle brackets around it.
  return !a.empty() && a.find_first_of("\r\n<>\t ") == std::string::npos && a.find('@') != std::string::npos;
}

std::vector<std::string> split_addresses(const char* text) {
  std::vector<std::string> out;
  std::string current;
  for (const char* p = text ? text : "";; ++p) {
    // The closing zero acts as one more separator, so the last address is stored as well. "a@x;
    // b@y,," gives "a@x" and "b@y": spaces around an address are trimmed and empty entries
    // dropped.
    if (!*p || *p == ';' || *p == ',') {
      size_t b = current.find_first_not_of(' '), e = current.find_last_not_of(' ');
      if (b != std::string::npos) out.push_back(current.substr(b, e - b + 1));
      current.clear();
      if (!*p) break;
    } else {
      current += *p;
    }
  }
  return out;
}

std::string base64(const std::string& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Room for four characters per three bytes and a line end per 57 bytes, which is 19 groups of
  // three, with a little to spare.
  out.reserve(data.size() * 4 / 3 + data.size() / 57 * 2 + 8);
  size_t line = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    const unsigned b0 = static_cast<unsigned char>(data[i]);
    // Bytes past the end count as zero here, and '=' takes the place of their digits below. The
    // single byte 0x41 gives 16 and 16, so "QQ==".
    const unsigned b1 = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
    const unsigned b2 = i + 2 < data.size() ? static_cast<unsigned char>(data[i + 2]) : 0;
    out += kDigits[b0 >> 2];
    out += kDigits[((b0 & 3) << 4) | (b1 >> 4)];
    out += i + 1 < data.size() ? kDigits[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    out += i + 2 < data.size() ? kDigits[b2 & 63] : '=';
    // The line end falls between whole groups, so a group is not split; a last line that is not
    // full gets its own line end after the loop.
    if (++line == 19) {  // 76 characters a line
      out += "\r\n";
      line = 0;
    }
  }
  if (line) out += "\r\n";
  return out;
}


// One SMTP conversation over a connected socket. A nonzero abort flag ends
// any wait for the server within a quarter of a second.
class Smtp {
 public:
  explicit Smtp(SOCKET s, volatile LONG* abort = nullptr) : s_(s), abort_(abort) {}
  // The reply's code (the last line of a multi-line reply); 0 when the
  // connection failed, timed out or was aborted.
  int reply() {
    for (;;) {
      size_t end;
      // Bytes beyond the first line stay in the buffer, since one recv may bring several lines,
      // and the next pass or the next call takes them from there.
      while ((end = buffer_.find("\r\n")) == std::string::npos) {
        if (buffer_.size() > 64 * 1024 || !readable()) return 0;  // no endless line
        char chunk[512];
        const int got = recv(s_, chunk, sizeof chunk, 0);
        if (got <= 0) return 0;
        buffer_.append(chunk, got);
      }
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      if (line.size() < 3) return 0;
      // A dash after the code marks a line with more to follow: "250-SIZE" is skipped and "250
      // HELP" ends the reply with 250.
      if (line.size() > 3 && line[3] == '-') continue;
      return atoi(line.substr(0, 3).c_str());
    }
  }
  bool send_text(const std::string& text) {
    // send may take only part of the text, so the loop goes on from where it stopped, with a look
    // at the abort flag before each part.
    for (size_t at = 0; at < text.size();) {
      if (aborted()) return false;
      const int sent = send(s_, text.data() + at, static_cast<int>(text.size() - at), 0);
      if (sent <= 0) return false;
      at += sent;
    }
    return true;
  }
  // A failed send gives 0, as a failed reply does; no SMTP code is 0, so callers only compare with
  // the code they need.
  int command(const std::string& line) { return send_text(line + "\r\n") ? reply() : 0; }
  bool aborted() const { return abort_ && *abort_; }

 private:
  bool readable() {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero. The limit applies to
    // each wait for data, not to the whole reply.
    while (GetTickCount() - start < kReplyTimeoutMs) {
      if (aborted()) return false;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s_, &set);
      // A quarter of a second per wait, so the abort flag is looked at between slices.
      timeval slice = {0, 250000};
      const int r = select(0, &set, nullptr, nullptr, &slice);
      // Zero means only that the slice ran out; a positive result is data or a closed connection,
      // which recv tells apart, and a negative one is an error.
      if (r != 0) return r > 0;
    }
    return false;
  }

  SOCKET s_;
  volatile LONG* abort_;
  std::string buffer_;
};

SOCKET connect_to(const std::string& server) {
  std::string host = server, port = "25";
  const size_t colon = server.rfind(':');
  // "mail.example:587" gives the host "mail.example" and port 587; without a colon port 25 is
  // used.
  if (colon != std::string::npos) {
    host = server.substr(0, colon);
    port = server.substr(colon + 1);
  }
  addrinfo hints = {}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return INVALID_SOCKET;
  SOCKET s = INVALID_SOCKET;
  // The addresses are tried in turn until one connects; a socket that fails is closed before the
  // next is made, so at most one is open.
  for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) {
    s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    DWORD timeout = kReplyTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      closesocket(s);
      s = INVALID_SOCKET;
    }
  }
  freeaddrinfo(found);
  return s;
}

std::string file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string out;
  // The name goes inside quotes in a header, where a quote would end it and a line break would end
  // the header.
  for (const char* p = name; *p; ++p) out += (*p == '"' || *p == '\r' || *p == '\n') ? '_' : *p;
  return out;
}

// A line break in a subject would start a new header line, so each CR or LF becomes a space.
std::string one_line(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string message_text(const MailSettings& s, const std::vector<std::string>& to, int count,
                         const char* const* files, const std::vector<std::string>& bodies) {
  char date[64];
  const time_t now = time(nullptr);
  strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", gmtime(&now));
  // The boundary cannot turn up inside an attachment, because base64 uses neither the dash nor the
  // underscore.
  const std::string boundary = "----=_VexlaneReport_" + std::to_string(static_cast<unsigned long>(now));
  std::string m = "From: <" + s.from + ">\r\nTo: ";
  for (size_t i = 0; i < to.size(); ++i) m += (i ? ", <" : "<") + to[i] + ">";
  m += "\r\n";
  // A reply address that is empty or malformed is left out and does not stop the message.
  if (plain_address(s.reply_to)) m += "Reply-To: <" + s.reply_to + ">\r\n";
  m += "Subject: " + one_line(s.subject) + "\r\nDate: " + date + "\r\nMIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
  m += "The report files are attached.\r\n";
  for (int i = 0; i < count; ++i) {
    m += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + file_name_of(files[i]) +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
         file_name_of(files[i]) + "\"\r\n\r\n" + base64(bodies[i]);
  }
  // The two dashes after the boundary close the last part, and the line with a single dot ends the
  // SMTP data, so the caller must send nothing more before reading the reply.
  m += "--" + boundary + "--\r\n.\r\n";
  return m;
}

int send_smtp(const MailSettings& s, const std::vector<std::string>& to, int count, const char* const* files) {
  std::vector<std::string> bodies(count);
  // All files are read before the connection is made, so an unreadable one, or one above 256 MB,
  // fails without contacting the server and no partial set is sent.
  for (int i = 0; i < count; ++i)
    if (!files[i] || !vxui::read_whole_file(files[i], &bodies[i], 256LL << 20)) return -1;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return -1;
  int result = -1;
  SOCKET sock = connect_to(s.server);
  if (sock != INVALID_SOCKET) {
    Smtp smtp(sock);
    bool ok = smtp.reply() == 220;
    // A server that does not know EHLO gets the older HELO.
    if (ok && smtp.command("EHLO vexlane") != 250) ok = smtp.command("HELO vexlane") == 250;
    ok = ok && smtp.command("MAIL FROM:<" + s.from + ">") == 250;
    // Any code from 250 to 259 is accepted, such as 251 for a forwarded address (251 / 10 = 25).
    // After one refusal the remaining recipients are not tried and the message is not sent.
    for (const std::string& a : to) ok = ok && (smtp.command("RCPT TO:<" + a + ">") / 10 == 25);
    ok = ok && smtp.command("DATA") == 354;
    // Base64 lines and the fixed text never start with a dot, so the body
    // needs no dot-stuffing.
    ok = ok && smtp.send_text(message_text(s, to, count, files, bodies)) && smtp.reply() == 250;
    if (ok) result = 0;
    // QUIT is sent after a failure too, and its reply does not change the result.
    smtp.command("QUIT");
    closesocket(sock);
  }
  WSACleanup();
  return result;
}

// The body as SMTP carries it: CR LF line ends, and a dot doubled at the
// start of a line so that no line of the text ends the message.
std::string smtp_body(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 8);
  bool line_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, and a lone CR or LF also becomes CR LF. ".a\n\nb" turns into
      // "..a", an empty line and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      line_start = true;
      continue;
    }
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = false;
  }
  // The text must end with a line end, because the dot that closes the message has to stand on a
  // line of its own.
  if (!line_start) out += "\r\n";
  return out;
}

void progress_line(HWND status, const std::string& text) {
  // SendMessageA returns only when the window has handled the text, so the pointer into this
  // string stays valid for it; a posted message would outlive the string.
  if (status) SendMessageA(status, VXUI_MAIL_PROGRESS, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int send_body_smtp(const MailSettings& s, HWND status, const std::string& to, const std::string& subject,
                   const std::string& body, volatile LONG* abort) {
  WSADATA wsa;
  // The results are 0 for sent, 2 for no Winsock or no connection, 3 for a refusal and 4 for a
  // cancel; VXUI_SendMailBody adds 1 for unusable settings and 5 for a MAPI failure.
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
  progress_line(status, "Connecting to mail server " + s.server);
  int result = 2;
  SOCKET sock = connect_to(s.server);
  if (sock == INVALID_SOCKET) {
    progress_line(status, "Cannot connect to mail server " + s.server);
  } else {
    Smtp smtp(sock, abort);
    // Each step: the command, the reply it needs, and what a refusal means.
    bool ok = smtp.reply() == 220;
    if (ok && smtp.command("EHLO vexlane") != 250) ok = smtp.command("HELO vexlane") == 250;
    if (ok) progress_line(status, "Sending message to " + to);
    ok = ok && smtp.command("MAIL FROM:<" + s.from + ">") == 250;
    ok = ok && smtp.command("RCPT TO:<" + to + ">") / 10 == 25;
    ok = ok && smtp.command("DATA") == 354;
    if (ok) {
      char date[64];
      const time_t now = time(nullptr);
      strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", gmtime(&now));
      std::string m = "From: <" + s.from + ">\r\nTo: <" + to + ">\r\n";
      if (plain_address(s.reply_to)) m += "Reply-To: <" + s.reply_to + ">\r\n";
      m += "Subject: " + one_line(subject) + "\r\nDate: " + date + "\r\nMIME-Version: 1.0\r\n";
      m += "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
      // Only the text passes through smtp_body; the closing dot is added afterwards, or it would
      // be doubled and the server would go on waiting.
      m += smtp_body(body) + ".\r\n";
      ok = smtp.send_text(m) && smtp.reply() == 250;
    }
    // The abort flag is tested first, because a cancel makes the current step fail and would
    // otherwise be reported as a refusal.
    if (smtp.aborted()) {
      result = 4;
      progress_line(status, "Mail to " + to + " cancelled");
    } else if (ok) {
      result = 0;
      progress_line(status, "Message sent to " + to);
    } else {
      result = 3;
      progress_line(status, "Mail server did not accept the message to " + to);
    }
    // After a cancel nothing is sent here, since send_text stops on the same flag, so the socket
    // closes without a further wait.
    smtp.command("QUIT");
    closesocket(sock);
  }
  WSACleanup();
  return result;
}

}  // namespace

int WINAPI VXUI_SendMailBody(HWND status, const char* address, const char* subject, const char* /*reserved*/,
                             const char* body, volatile LONG* abort, int /*mode*/) try {
  const MailSettings s = read_settings();
  const std::string to = address ? address : "";
  // Only a null subject falls back to the configured one; an empty subject stays empty.
  const std::string title = subject ? subject : s.subject;
  // Checked before the MAPI path as well, which is not given the flag and so cannot be cancelled
  // once begun.
  if (abort && *abort) return 4;
  if (is_mapi(s)) return vxui::send_simple_mapi_body(to.c_str(), title.c_str(), body) == 0 ? 0 : 5;
  if (s.server.empty() || !plain_address(s.from) || !plain_address(to)) {
    progress_line(status, "Mail settings or the address " + one_line(to) + " are not usable");
    return 1;
  }
  return send_body_smtp(s, status, to, title, body ? body : "", abort);
} VXW_BARRIER(1)

BOOL WINAPI VXUI_IsMailOptionsValid(void) {
  // MAPI needs a profile name; SMTP needs a server, a sender and a reply address. Only their
  // presence is tested here, not their form.
  const MailSettings s = read_settings();
  if (is_mapi(s)) return !s.profile.empty();
  return !s.server.empty() && !s.from.empty() && !s.reply_to.empty();
}

int WINAPI VXUI_SendMail(HWND progress, const char* address, int count, const char* const* files, int mode) {
  // -2 means there was nothing to send; the SMTP path gives -1 for unusable settings, a bad
  // address or a failed transfer, and 0 for success.
  if (count <= 0 || !files) return -2;
  const MailSettings s = read_settings();
  if (is_mapi(s)) return vxui::send_simple_mapi(progress, address, count, files, mode == 1);
  if (s.server.empty() || !plain_address(s.from)) return -1;
  const std::vector<std::string> to = split_addresses(address);
  if (to.empty()) return -1;
  // Every address is checked before connecting, so one bad entry stops the mail for all
  // recipients.
  for (const std::string& a : to)
    if (!plain_address(a)) return -1;
  return send_smtp(s, to, count, files);
}

int WINAPI VXUI_SendMapiMessage(HWND owner, const char* subject, const char* address, const char* name,
                                const char* note, const char* attachment) try {
  // This goes straight to MAPI without reading the INI settings, so the configured mail type has
  // no effect on it.
  return vxui::send_mapi_message(owner, subject, address, name, note, attachment);
} VXW_BARRIER(1)
