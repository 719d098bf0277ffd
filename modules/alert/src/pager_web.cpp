// Web paging: the pager settings' request template becomes one HTTP/1.0
// request to the paging service's form, directly or through the program's
// proxy, judged by the answer's status line.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base64.h"
#include "monitor_state.h"
#include "pager_alert.h"
#include "pager_status.h"
#include "vx_program_folder.h"
#include "vx_ui.h"

namespace vxalrt {

namespace {

WebPagingTimeouts g_timeouts;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return _strnicmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// Only the first occurrence is replaced, and a name that is absent leaves the text as it is.
void ReplaceFirst(std::string& text, const char* name, const std::string& value) {
  size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, strlen(name), value);
}

// Each "%arg:label=value%" item stands for its value alone. False when an
// item has no closing "%".
bool ReplaceArgumentItems(std::string& t) {
  // "%arg:Pin=12%&x" becomes "12&x": the closing "%" is at 11, "=" at 8, and the characters
  // between them remain. An "=" beyond the closing "%" belongs to later text, so such an item
  // becomes empty.
  for (size_t start = t.find("%arg:"); start != std::string::npos; start = t.find("%arg:", start)) {
    size_t close = t.find('%', start + 1);
    if (close == std::string::npos) return false;
    size_t eq = t.find('=', start);
    std::string value = eq != std::string::npos && eq < close ? t.substr(eq + 1, close - eq - 1) : std::string();
    t.replace(start, close - start + 1, value);
    // Stepping over the inserted value keeps it from being scanned as a new item.
    start += value.size();
  }
  return true;
}

// Host and port of "name[:port]"; false for a port that is no number of 0 to 65535.
bool SplitHostPort(const std::string& text, std::string* host, unsigned* port, unsigned default_port) {
  size_t colon = text.find(':');
  *host = text.substr(0, colon);
  *port = default_port;
  if (colon == std::string::npos) return true;
  std::string digits = text.substr(colon + 1);
  // Five digits at most keep strtoul from overflowing; the range check then refuses 65536 to
  // 99999. "name:" with nothing after the colon is refused too. The host is already set by then,
  // so callers have to go by the result.
  if (digits.empty() || digits.size() > 5) return false;
  for (char c : digits)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  unsigned long v = strtoul(digits.c_str(), nullptr, 10);
  if (v > 65535) return false;
  *port = static_cast<unsigned>(v);
  return true;
}

struct ProxySettings {
  bool enabled = false;
  std::string host;
  unsigned port = 80;
  std::string credentials;  // Base64 of "user:password"; empty when none
};

// Reads the ini file anew for each page, so a changed setting applies from the next one.
ProxySettings ReadProxySettings() {
  ProxySettings p;
  std::string ini = vxh::GetProgramFolderPath() + "vexlane.ini";
  char value[200] = "";
  GetPrivateProfileStringA("Defaults", "ProxyEnable", "", value, 100, ini.c_str());
  // Only the first character counts: "true" and "1" both switch the proxy on, and a missing key
  // leaves it off.
  p.enabled = value[0] == 't' || value[0] == 'T' || value[0] == '1';
  if (!p.enabled) return p;
  GetPrivateProfileStringA("Defaults", "HttpProxy", "", value, sizeof value, ini.c_str());
  // An unusable port empties the host, and SendWebPage then connects directly.
  if (!SplitHostPort(value, &p.host, &p.port, 80)) p.host.clear();
  // Stored in vx_ui's password form; a clear value of an older file
  // passes through the decryption unchanged.
  char stored[400] = "", plain[400] = "";
  GetPrivateProfileStringA("Defaults", "HttpProxyAuth", "", stored, sizeof stored, ini.c_str());
  if (stored[0] && VXUI_DecryptPassword(stored, plain, sizeof plain) && plain[0]) {
    // Base64 turns each started group of three bytes into four characters. For 400 bytes this
    // gives 4 * 402 / 3 + 1 = 537, enough for 399 characters and the terminating zero.
    char encoded[4 * (sizeof plain + 2) / 3 + 1];
    Base64Encode(plain, encoded);
    p.credentials = encoded;
    SecureZeroMemory(encoded, sizeof encoded);
  }
  // SecureZeroMemory is not optimised away, as a memset on a buffer about to go out of scope may
  // be.
  SecureZeroMemory(plain, sizeof plain);
  return p;
}

// Owns one socket handle and closes it on every way out of the sender. Close resets the handle, so
// an explicit call followed by the destructor closes it once; a copy of the object would close it
// twice.
class Socket {
 public:
  ~Socket() { Close(); }
  SOCKET s = INVALID_SOCKET;
  void Close() {
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
  }
};

// Waits until the socket can be read (or written) or the time is up.
bool WaitReady(SOCKET s, bool write, DWORD ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // The time is split into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
  timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  int n = select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &tv);
  // A timeout gives 0 and a failure SOCKET_ERROR, so both count as not ready.
  return n == 1;
}

bool ConnectWithin(SOCKET s, const sockaddr_in& to, DWORD ms) {
  // The socket stays non-blocking after this, and the send and receive loops rely on that to keep
  // their time limits.
  u_long nonblocking = 1;
  ioctlsocket(s, FIONBIO, &nonblocking);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
    return false;
  if (!WaitReady(s, true, ms)) return false;
  int error = 0;
  int len = sizeof error;
  // The connect finished in the background, so its outcome has to be fetched from the socket; only
  // 0 means connected.
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
  return error == 0;
}

bool SendAllWithin(SOCKET s, const std::string& data, DWORD ms) {
  // One deadline covers the whole transfer, so a peer that takes the data in small pieces cannot
  // stretch it.
  ULONGLONG deadline = GetTickCount64() + ms;
  size_t sent = 0;
  while (sent < data.size()) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline || !WaitReady(s, true, static_cast<DWORD>(deadline - now))) return false;
    // send may take only part of the data; `sent` marks where the next round goes on.
    int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the server closes, 2047 bytes are held, an error or the time
// is up; false for the last two.
bool ReceiveWithin(SOCKET s, std::string* answer, DWORD ms) {
  ULONGLONG deadline = GetTickCount64() + ms;
  char buffer[2048];
  size_t held = 0;
  while (held < sizeof buffer - 1) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline || !WaitReady(s, false, static_cast<DWORD>(deadline - now))) return false;
    int n = recv(s, buffer + held, static_cast<int>(sizeof buffer - 1 - held), 0);
    // A server that closes without sending anything still gives true with an empty answer, which
    // SendWebPage then refuses by its length.
    if (n == 0) break;
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return false;
    }
    held += static_cast<size_t>(n);
  }
  answer->assign(buffer, held);
  return true;
}

}  // namespace

void SetWebPagingTimeouts(const WebPagingTimeouts& timeouts) { g_timeouts = timeouts; }

// Form-encodes one value: "A&B 5%" becomes "A%26B+5%25". Line breaks are dropped without a
// replacement, so words on either side of one run together.
std::string EncodeWebValue(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  // The bytes are taken as unsigned, so `c >> 4` stays within 0 to 15 and isalnum gets a valid
  // argument.
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n') continue;
    if (c == ' ') {
      out += '+';
    } else if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool PagerAlert::SendWebPage() {
  PagerStatus status(*this, PagerStatus::kWebRoute);
  Socket sock;
  // Only a test can be aborted here, and only between steps: a wait already under way runs to its
  // end or its timeout first.
  auto aborted = [&]() {
    if (!TestMode || TestAlertAbort == 0) return false;
    sock.Close();
    status.Error("Aborted");
    return true;
  };

  std::string t = WebPageUrl;
  size_t slash = t.find('/');
  if (slash != std::string::npos) t.erase(0, slash + 1);
  bool items_closed = ReplaceArgumentItems(t);

  status.Progress("Initializing");
  std::string host, path;
  unsigned port = 80;
  bool valid = items_closed && StartsWithNoCase(t, "http://");
  if (valid) {
    std::string rest = t.substr(7);
    size_t p = rest.find('/');
    // "host:8080/send" splits into host, port 8080 and path "/send"; an address without a slash
    // after the host is invalid.
    valid = p != std::string::npos && SplitHostPort(rest.substr(0, p), &host, &port, 80);
    if (valid) path = rest.substr(p);
    valid = valid && !host.empty() && !path.empty();
  }
  if (!valid) {
    status.Error("Invalid Address");
    return false;
  }
  if (aborted()) return false;

  // Pager texts carry log lines, traps and event records: they go in
  // encoded, so none can end the request line or add a field.
  const OptString& id = IsNumeric() ? PIN : PagerID;
  // The values go in after host and port were split off, so they cannot change where the request
  // goes. A "%" in a value is encoded as "%25", so no value can bring in a placeholder for the
  // next replacement.
  ReplaceFirst(path, "%id%", EncodeWebValue(id ? *id : std::string()));
  ReplaceFirst(path, "%num%", EncodeWebValue(Number ? *Number : std::string()));
  ReplaceFirst(path, "%msg%", EncodeWebValue(Message ? *Message : std::string()));
  // Spaces left at this point come from the template itself; a raw one would end the target in the
  // request line.
  for (char& c : path)
    if (c == ' ') c = '+';

  ProxySettings proxy = ReadProxySettings();
  bool via_proxy = proxy.enabled && !proxy.host.empty();

  status.Progress("Resolving Host Address");
  // With a proxy only the proxy's name is resolved here; the service's host travels in the
  // request.
  const std::string& target = via_proxy ? proxy.host : host;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(via_proxy ? proxy.port : port));
  to.sin_addr.s_addr = inet_addr(target.c_str());
  if (to.sin_addr.s_addr == INADDR_NONE) {
    hostent* he = gethostbyname(target.c_str());
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0]) {
      status.Error("Cannot Resolve Address");
      return false;
    }
    // The hostent belongs to Winsock and a later lookup may overwrite it, so the address is
    // copied.
    memcpy(&to.sin_addr, he->h_addr_list[0], sizeof to.sin_addr);
  }
  if (aborted()) return false;

  status.Progress("Connecting to Host");
  sock.s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock.s == INVALID_SOCKET || !ConnectWithin(sock.s, to, g_timeouts.connect_ms)) {
    sock.Close();
    status.Error("Cannot Connect to Host");
    return false;
  }
  if (aborted()) return false;

  status.Progress("Sending Request to Host");
  std::string body;
  bool post = false;
  size_t q = path.find("??");
  if (q != std::string::npos) {
    post = true;
    size_t first = path.find('?');
    body = path.substr(first + 2);
    path.erase(first);
  }
  std::string request = post ? "POST " : "GET ";
  // A proxy needs the full address in the request line, while the service itself gets only the
  // path.
  if (via_proxy) request += "http://" + host + ":" + std::to_string(port);
  // With HTTP/1.0 the server normally closes after its answer, which ends the loop in
  // ReceiveWithin before its time is up.
  request += path + " HTTP/1.0\r\n";
  request += "Host: " + host + "\r\n";
  // The proxy's credentials go only to the proxy, never to the service.
  if (via_proxy && !proxy.credentials.empty()) request += "Proxy-Authorization: Basic " + proxy.credentials + "\r\n";
  request += "User-Agent: Vexlanes Alerting and Monitoring\r\n";
  if (post) {
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "Accept: */*\r\n\r\n";
  if (post) request += body + "\r\n";
  bool sent = SendAllWithin(sock.s, request, g_timeouts.send_ms);
  // The request may hold the proxy credentials, and Base64 hides nothing, so both copies are wiped
  // before the result is looked at, on success and failure alike.
  SecureZeroMemory(&request[0], request.size());
  SecureZeroMemory(&proxy.credentials[0], proxy.credentials.size());
  if (!sent) {
    sock.Close();
    status.Error("Failed to send HTTP Request");
    return false;
  }
  if (aborted()) return false;

  status.Progress("Waiting for Response from Host");
  std::string answer;
  if (!ReceiveWithin(sock.s, &answer, g_timeouts.receive_ms)) {
    sock.Close();
    status.Error("Host did not answer");
    return false;
  }
  if (aborted()) return false;

  // In "HTTP/1.0 200" the dot is at index 6 and the first digit of the status at 9, hence the
  // minimum of 10 characters. Any 2xx or 3xx counts as sent; a redirect is not followed.
  bool good = answer.size() >= 10 && StartsWithNoCase(answer, "HTTP/") && answer[6] == '.' &&
              (answer[9] == '2' || answer[9] == '3');
  sock.Close();
  if (!good) {
    status.Error("Unknown response from Host");
    return false;
  }
  status.Progress("Web Page successfully sent.");
  return true;
}

}  // namespace vxalrt
