// The fuzz driver's remote mode (see remote_fuzz.h).
#include "remote_fuzz.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine_register.h"
#include "engine_settings.h"
#include "quillan.h"
#include "quillan_profile_file.h"
#include "quillan_url.h"
#include "url_transfer.h"

namespace {

// Fetches a log over HTTP through the engine from a local server that answers wrongly on purpose,
// then checks the local copy. RemoteFuzz_Start opens the listener, starts the Serve thread and
// makes a profile that points at its port. Each RemoteFuzz_Case changes the served content and
// queues two behaviours under the mutex, then opens, polls and closes the fetch on its own thread.
// Serve handles one connection at a time: it copies the content and takes the next behaviour under
// the same mutex, then replies through Answer with the mutex released. RemoteFuzz_Stop sets the
// stop flag before it joins the thread.
enum Behaviour {
  kNormal,
  kNoLength,         // the body ends when the server closes
  kChunked,
  kSplitHead,        // the head in one-byte pieces: fine, only slow
  kCutBody,
  kStall,            // says nothing until the client goes
  kTrickleBody,      // a byte now and then, whole in the end or cut
  kRangePastEnd,     // a range beyond the file it names
  kRangeElsewhere,   // a range that starts where nobody asked
  kCompleteTooLong,  // a complete size the body never reaches
  kLengthTooLong,    // a Content-Length the body never reaches
  kPartialUnasked,   // 206 to a request without a range
  kNotFound,
  kCloseAtOnce,
  kGarbage,
  kHugeHead,
  kBehaviours
};

struct Server {
  SOCKET listener = INVALID_SOCKET;
  unsigned short port = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  // Serve and RemoteFuzz_Case hold it while they touch content, plan, seed and requests.
  std::mutex mutex;
  std::string content;
  std::deque<int> plan;  // behaviours of the next requests; normal after
  uint64_t seed = 0;
  uint64_t requests = 0;
};
Server g_server;
RemoteFuzzTotals g_totals;
std::atomic<int> g_stage{0};  // 1 open, 2 poll, 3 close, 4 check
std::string g_planText;
// g_lastGood holds the bytes of the copy after the latest success and means something only once
// g_haveGood is set.
std::string g_profileFile, g_copy, g_folder, g_lastGood;
bool g_haveGood = false;

// Sends bytes, or gives up once the peer has taken nothing for a few
// seconds (the client's time-out is shorter). A blocking send to a
// client that went away without reading is not always woken under Wine,
// and this one thread serves every request: it must never wait unbounded.
bool SendAll(SOCKET s, const std::string& bytes) {
  u_long nonblocking = 1;
  // The socket stays non-blocking after this call. PeerGone copes, because it calls recv only once
  // select has reported something.
  ioctlsocket(s, FIONBIO, &nonblocking);
  size_t at = 0;
  DWORD progress = GetTickCount();
  while (at < bytes.size()) {
    // The five seconds run from the last bytes taken, not from the start, so a slow but living
    // peer is served to the end. The unsigned difference stays right when the tick count wraps.
    if (g_server.stop || GetTickCount() - progress > 5000) return false;
    int n = send(s, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
    if (n > 0) {
      at += static_cast<size_t>(n);
      progress = GetTickCount();
      continue;
    }
    // A full send buffer is the one error worth waiting for; others mean the connection is lost.
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable, failed;
    // select overwrites its sets, so they are filled anew on each pass. The 100 ms limit lets the
    // loop look at the stop flag.
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval tv{0, 100000};
    if (select(0, nullptr, &writable, &failed, &tv) > 0 && FD_ISSET(s, &failed)) return false;
  }
  return true;
}

// Waits up to ms for the peer to close (true) or for the server to stop.
bool PeerGone(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  char c;
  // recv gives 0 for an orderly close and a negative value for an error. A byte that does arrive
  // is dropped and means the peer is still there. A quiet peer uses up the whole wait, so callers
  // also use this as a pause.
  return select(0, &set, nullptr, nullptr, &tv) > 0 && recv(s, &c, 1, 0) <= 0;
}

std::string ReadRequest(SOCKET s) {
  std::string got;
  const DWORD start = GetTickCount();
  // Ends at the blank line after the head, at about 8 KB, after 3 seconds or when the peer closes.
  // Whatever came is returned, so the request may be incomplete.
  while (got.find("\r\n\r\n") == std::string::npos && got.size() < 8192 && GetTickCount() - start < 3000) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 100000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    char buf[2048];
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Cuts the body into chunks of 1 to 900 bytes with hexadecimal sizes: 1000 bytes with a first draw
// of 900 become "384" and "64". Some sizes are in capitals with an extension, and some bodies end
// with a trailer, all of which HTTP allows.
std::string Chunked(const std::string& body, std::mt19937_64& rng) {
  std::string out;
  size_t at = 0;
  while (at < body.size()) {
    size_t n = std::min<size_t>(1 + rng() % 900, body.size() - at);
    char head[40];
    snprintf(head, sizeof head, rng() % 4 ? "%x\r\n" : "%X;x=y\r\n", static_cast<unsigned>(n));
    out += head + body.substr(at, n) + "\r\n";
    at += n;
  }
  return out + (rng() % 2 ? "0\r\n\r\n" : "0\r\nT: 1\r\n\r\n");
}

// Sends one reply, or none, and leaves closing the socket to Serve.
void Answer(SOCKET s, const std::string& request, const std::string& content, int how, std::mt19937_64& rng) {
  const size_t range = request.find("Range: bytes=");
  uint64_t first = 0, last = content.empty() ? 0 : content.size() - 1;
  const bool ranged = range != std::string::npos && !content.empty();
  if (ranged) {
    // 13 is the length of "Range: bytes=", so p stands on the first digit.
    const char* p = request.c_str() + range + 13;
    first = strtoull(p, nullptr, 10);
    const char* dash = strchr(p, '-');
    // "1024-" has no digit after the dash and keeps last at the end of the content.
    if (dash && isdigit(static_cast<unsigned char>(dash[1]))) last = strtoull(dash + 1, nullptr, 10);
    if (last >= content.size()) last = content.size() - 1;
    // With 500 bytes served, a request from 500 has last 499 and gets 416. This comes before the
    // planned behaviour, which is then used up without effect.
    if (first > last) {
      SendAll(s, "HTTP/1.0 416 Range Not Satisfiable\r\n\r\n");
      return;
    }
  }
  const std::string body = ranged ? content.substr(first, last - first + 1) : content;
  std::string head = ranged || how == kPartialUnasked ? "HTTP/1.0 206 Partial Content\r\n" : "HTTP/1.0 200 OK\r\n";
  // The false ranges and sizes are written only into a 206 head. For a request without a range,
  // those three behaviours give a normal reply.
  if (ranged || how == kPartialUnasked) {
    uint64_t f = first, l = last, complete = content.size();
    if (how == kRangePastEnd) f = l = complete + 1 + rng() % 5000;
    // Only the header moves: it may say 1007 while the body still starts at 1000.
    if (how == kRangeElsewhere) f += 1 + rng() % 50;
    if (how == kCompleteTooLong) complete += 1 + rng() % 5000;
    head += "Content-Range: bytes " + std::to_string(f) + "-" + std::to_string(l) + "/" + std::to_string(complete) +
            "\r\n";
  }
  switch (how) {
    case kStall:
      // Holds the connection for up to 60 waits of 100 ms, and ends early when the client goes or
      // the server stops.
      for (int k = 0; k < 60 && !g_server.stop && !PeerGone(s, 100); ++k) {
      }
      return;
    case kNotFound:
      SendAll(s, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
      return;
    case kCloseAtOnce:
      return;
    case kGarbage: {
      std::string junk(1 + rng() % 3000, '\0');
      for (char& c : junk) c = static_cast<char>(rng() % 256);
      SendAll(s, junk);
      return;
    }
    case kHugeHead:
      SendAll(s, head + "X-Padding: " + std::string(1500 + rng() % 3000, 'p') + "\r\n\r\n" + body);
      return;
    case kChunked:
      SendAll(s, head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body, rng));
      return;
    case kNoLength:
      // Nothing in the head tells the length, so the shutdown in Serve marks the end of the body.
      SendAll(s, head + "\r\n" + body);
      return;
    default:
      break;
  }
  const uint64_t length = body.size() + (how == kLengthTooLong ? 1 + rng() % 500 : 0);
  const std::string whole = head + "Content-Length: " + std::to_string(length) + "\r\n\r\n" + body;
  if (how == kSplitHead) {
    // The body is the tail of whole, so this is the size of the head.
    const size_t split = whole.size() - body.size();
    for (size_t k = 0; k < split; ++k)
      if (!SendAll(s, whole.substr(k, 1))) return;
    SendAll(s, body);
    return;
  }
  if (how == kCutBody) {
    // Keeps fewer bytes than the body has, so at least one is missing. An empty body has nothing
    // to cut, and the test avoids a remainder by zero.
    SendAll(s, whole.substr(0, whole.size() - body.size() + (body.empty() ? 0 : rng() % body.size())));
    return;
  }
  if (how == kTrickleBody) {
    const size_t headSize = whole.size() - body.size();
    if (!SendAll(s, whole.substr(0, headSize))) return;
    size_t at = headSize;
    const bool cut = rng() % 2 == 0;
    // Up to eight single bytes with 400 ms after each, about 3.2 seconds in all. Then the rest
    // goes out at once, or the reply stays cut.
    for (int k = 0; k < 8 && at < whole.size(); ++k, ++at) {
      if (!SendAll(s, whole.substr(at, 1)) || PeerGone(s, 400)) return;
    }
    if (!cut) SendAll(s, whole.substr(at));
    return;
  }
  SendAll(s, whole);
}

void Serve() {
  while (!g_server.stop) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(g_server.listener, &set);
    timeval tv{0, 100000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    SOCKET s = accept(g_server.listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    const std::string request = ReadRequest(s);
    std::string content;
    int how = kNormal;
    uint64_t seed = 0;
    {
      // Held only for the copying. Answer may take seconds, and a case must be able to set up its
      // content meanwhile.
      std::lock_guard<std::mutex> lock(g_server.mutex);
      content = g_server.content;
      if (!g_server.plan.empty()) {
        how = g_server.plan.front();
        g_server.plan.pop_front();
      }
      // Each request gets its own seed, one above the last within a case, so its random choices do
      // not depend on how much the previous reply drew.
      seed = g_server.seed + ++g_server.requests;
    }
    std::mt19937_64 rng(seed);
    Answer(s, request, content, how, rng);
    // Tells the client that no more will come, then gives it up to 200 ms to close first. Closing
    // at once with unread input could reset the connection and lose the end of the reply.
    shutdown(s, SD_SEND);
    PeerGone(s, 200);
    closesocket(s);
  }
}

std::string ReadAll(const std::string& path, bool* exists) {
  std::string out;
  // Binary mode keeps line ends as they are, which the byte comparison needs. *exists tells a
  // missing file from an empty one.
  FILE* f = fopen(path.c_str(), "rb");
  *exists = f != nullptr;
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

std::string Lines(std::mt19937_64& rng, int n) {
  std::string out;
  // One line end for the whole batch, so a log that has grown can hold both kinds.
  const char* end = rng() % 3 ? "\n" : "\r\n";
  for (int i = 0; i < n; ++i) {
    char line[200];
    snprintf(line, sizeof line, "10.0.%u.%u - - [04/Mar/2024:%02u:%02u:%02u +0000] \"GET /p%u.html HTTP/1.0\" 200 %u%s",
             static_cast<unsigned>(rng() % 256), static_cast<unsigned>(rng() % 256),
             static_cast<unsigned>(rng() % 24), static_cast<unsigned>(rng() % 60), static_cast<unsigned>(rng() % 60),
             static_cast<unsigned>(rng() % 1000), static_cast<unsigned>(rng() % 100000), end);
    out += line;
  }
  return out;
}

bool TempsLeft() {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((g_folder + "*.vxpart").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

}  // namespace

bool RemoteFuzz_Start() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  // The address below leaves the port at 0, so Windows picks a free one and getsockname reads it
  // back.
  g_server.listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (g_server.listener == INVALID_SOCKET || bind(g_server.listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(g_server.listener, SOMAXCONN) != 0 || getsockname(g_server.listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return false;
  g_server.port = ntohs(a.sin_port);
  g_server.thread = std::thread(Serve);

  // A short time-out keeps stalls cheap.
  Engine_Settings().transferTimeout = 2;
  AnalysisProfile* p = AnalysisProfile_New();
  strcpy(p->Description, "Remote fuzz profile");
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_HTTP);
  const std::string url = "127.0.0.1:" + std::to_string(g_server.port) + "/logs/access.log";
  ServerList_AddServer(&p->Servers, "", url.c_str(), "", "");
  const bool made = RIR_CreateCyberEntry(p) == 0;
  // The names are copied out after RIR_CreateCyberEntry and before the profile is freed.
  g_profileFile = std::string(p->szFileName) + "." + p->szFileExt;
  g_folder = Engine_DataFolder() + p->szFileName + ".ftp\\";
  g_copy = g_folder + "access.log";
  AnalysisProfile_Free(p);
  return made;
}

void RemoteFuzz_Stop() {
  // The flag comes first, or join would wait for ever. The listener is closed after the join, when
  // Serve no longer uses it.
  g_server.stop = true;
  if (g_server.thread.joinable()) g_server.thread.join();
  if (g_server.listener != INVALID_SOCKET) closesocket(g_server.listener);
  g_server.listener = INVALID_SOCKET;
}

const RemoteFuzzTotals& RemoteFuzz_Totals() { return g_totals; }

std::string RemoteFuzz_State() {
  const UrlTransfer& t = Url();
  char text[300];
  snprintf(text, sizeof text,
           "stage=%d plan=%s running=%d open=%d status=%d second=%d compare=%d fill=%u done=%llu total=%llu "
           "served=%u requests=%llu",
           g_stage.load(), g_planText.c_str(), t.running, t.connectionOpen, t.httpStatus, t.secondPortion,
           t.compare, static_cast<unsigned>(t.fill), static_cast<unsigned long long>(t.done),
           static_cast<unsigned long long>(t.total), static_cast<unsigned>(g_server.content.size()),
           static_cast<unsigned long long>(g_server.requests));
  return text;
}

void RemoteFuzz_Case(std::mt19937_64& rng, std::vector<std::string>& findings) {
  // The served log grows, is rotated to new contents, or stays.
  std::string served;
  {
    // Released before the fetch starts; held longer, it would block Serve while this thread waits
    // for its answer.
    std::lock_guard<std::mutex> lock(g_server.mutex);
    // 0 to 5 grow the log, or rotate it once it has reached 300000 bytes; 6 and 7 rotate it; 8 and
    // 9 leave it as it is. An empty log is filled in any case.
    const unsigned change = rng() % 10;
    // Past a few hundred KB the log stops growing (it is still rotated):
    // a case stays cheap under Wine's heap checks.
    if (g_server.content.empty() || (change < 6 && g_server.content.size() < 300000)) {
      g_server.content += Lines(rng, 1 + rng() % 60);
    } else if (change < 8) {
      // Rotated to other contents, no shorter: a shorter log is refused
      // (416) until it grows past the copy, which says nothing new.
      std::string other = Lines(rng, 20 + rng() % 80);
      while (other.size() < g_server.content.size()) other += Lines(rng, 1 + rng() % 60);
      g_server.content = other;
    }
    served = g_server.content;
    // Behaviours the last fetch did not use must not leak into this one. A third request finds the
    // plan empty and gets a normal reply.
    g_server.plan.clear();
    for (int k = 0; k < 2; ++k) g_server.plan.push_back(rng() % 2 ? kNormal : static_cast<int>(rng() % kBehaviours));
    g_server.seed = rng();
    g_planText = std::to_string(g_server.plan[0]) + "," + std::to_string(g_server.plan[1]);
  }
  bool had = false;
  const std::string before = ReadAll(g_copy, &had);
  if (had && before.size() > 1023) ++g_totals.tailFetches;

  ++g_totals.fetches;
  HGLOBAL handle = nullptr;
  g_stage = 1;
  WORD result = RIR_OpenURL(nullptr, g_profileFile.c_str(), &handle);
  g_stage = 2;
  // A nonzero result means the open itself failed. Polling and closing are skipped, but the checks
  // on the copy and the error text still run.
  bool ended = result != 0;
  if (result == 0) {
    const DWORD start = GetTickCount();
    // The 60 second limit turns a fetch that does not end into a finding; it is still closed and
    // freed below.
    while (!(ended = RIR_PeekURL() != 0) && GetTickCount() - start < 60000) {
      RIR_GetURLDonePercent(handle);
      MSG m;
      // Dispatches waiting messages between polls, as a program with windows would. The wait below
      // ends after 10 ms, or sooner when input arrives.
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    AnalysisProfile* p = AnalysisProfile_New();
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s%s", Engine_DataFolder().c_str(), g_profileFile.c_str());
    ReadCyberFile(path, p);
    g_stage = 3;
    // Replaces the result of the open, so success is judged by what the close returns.
    result = RIR_CloseURL(nullptr, handle, p);
    RIR_FreeURL(p);
    AnalysisProfile_Free(p);
  }
  g_stage = 4;
  // Starts empty, so a failure that sets no text is noticed below.
  char error[URL_ERROR_TEXT_LEN] = "";
  RIR_GetURLErrMsg(error);
  bool exists = false;
  const std::string copy = ReadAll(g_copy, &exists);
  if (!ended) findings.push_back("fetch did not end within 60 s");
  if (TempsLeft()) findings.push_back("a temporary copy was left in the download folder");
  if (result == 0) {
    ++g_totals.succeeded;
    if (copy != served)
      findings.push_back("success, but the copy (" + std::to_string(copy.size()) + " bytes) is not the served file (" +
                         std::to_string(served.size()) + " bytes)");
    g_lastGood = copy;
    g_haveGood = true;
  } else {
    ++g_totals.failed;
    if (!error[0]) findings.push_back("failure without an error text");
    // A failed fetch must leave the last good copy byte for byte. Before the first success there
    // is none to compare, so the next check accepts only a missing or empty file.
    if (g_haveGood && copy != g_lastGood)
      findings.push_back("failure, and the last good copy (" + std::to_string(g_lastGood.size()) + " bytes) became " +
                         std::to_string(copy.size()) + " bytes");
    if (!g_haveGood && exists && !copy.empty()) findings.push_back("failure left a copy where there was none");
  }
  std::lock_guard<std::mutex> lock(g_server.mutex);
  // Assigned, not added: the server's count already runs over all cases. The lock is needed
  // because Serve may be counting another request.
  g_totals.requests = g_server.requests;
}
