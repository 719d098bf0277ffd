// Data connections: passive or active set-up, file transfers (blocking or on
// a worker thread) and directory listings.
#include "transfer.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ftp4w32.h"
#include "listing.h"
#include "vx_win_handle.h"

namespace ftp4w {

namespace {

// Moves files and listings over a data connection while commands and replies run on the control
// connection. Both entry points refuse to start beside a busy worker, join a finished one, set the
// transfer type, open the data connection and send the command. open_data leaves a connected
// socket or a listener, which accept_data later turns into a socket. A file then goes through
// run_job, on the caller's thread or on a worker that owns the Job; a listing is read and filtered
// in place. Replies must stay in step with commands, hence the care taken when a transfer breaks
// off.
constexpr size_t kChunk = 1024 * 1024;
constexpr size_t kMaxListing = 64u << 20;  // a longer listing is refused
constexpr ULONGLONG kProgressEveryMs = 100;

using vxw::FileHandle;

// Opens the data connection as the session's mode says: connected (passive)
// or a listener the server will connect to (active).
int open_data(Session& s, Socket& data, Socket& listener) {
  Reply r;
  if (s.passive) {
    int rc = s.control.exchange("PASV", r, s.timeout_ms);
    if (rc != FTP4W_OK) return rc;
    if (r.code != 227) return FTP4W_DATA_CONNECT_ERROR;
    // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)"; some servers leave out
    // the brackets, so the numbers start at the first digit after the code.
    size_t first = r.text.find_first_of("0123456789", 4);
    if (first == std::string::npos) return FTP4W_UNEXPECTED_ANSWER;
    unsigned h[4], p[2];
    const char* nums = r.text.c_str() + first;
    // All six numbers must be present, although only the last two are used.
    if (sscanf(nums, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6 || p[0] > 255 ||
        p[1] > 255)
      return FTP4W_UNEXPECTED_ANSWER;
    // The address in the answer is ignored: data goes only to the host the
    // control connection reached.
    sockaddr_in to = s.server;
    // The port comes as two numbers, the high byte first: 19,137 gives 19 * 256 + 137 = 5001.
    to.sin_port = htons(static_cast<u_short>(p[0] * 256 + p[1]));
    data = make_socket();
    if (!data.valid()) return FTP4W_NO_SOCKET;
    // The flag here is cancel_sync, for file transfers too: start_transfer clears s.abort only
    // after this set-up.
    rc = connect_timed(data, to, s.timeout_ms, &s.cancel_sync);
    return rc == FTP4W_OK || rc == FTP4W_ABORTED ? rc : FTP4W_DATA_CONNECT_ERROR;
  }
  sockaddr_in local{};
  int len = sizeof local;
  // The listener takes the local address of the control connection. Port 0 lets the system choose
  // a free port, which the second getsockname reads back.
  if (getsockname(s.control.socket(), reinterpret_cast<sockaddr*>(&local), &len) != 0) return FTP4W_BIND_ERROR;
  local.sin_port = 0;
  listener = make_socket();
  if (!listener.valid()) return FTP4W_NO_SOCKET;
  len = sizeof local;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
    return FTP4W_BIND_ERROR;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(&local.sin_addr);
  unsigned port = ntohs(local.sin_port);
  char cmd[64];
  // The listener is already open, since the server may connect as soon as it has this command.
  // Port 5001 goes out as 19,137.
  snprintf(cmd, sizeof cmd, "PORT %u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], port >> 8, port & 255);
  int rc = s.control.exchange(cmd, r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  return r.code / 100 == 2 ? FTP4W_OK : FTP4W_DATA_CONNECT_ERROR;
}

// Active mode: takes the server's data connection. Only the control
// connection's host may connect; anyone else is turned away.
int accept_data(Session& s, Socket& listener, Socket& data, const std::atomic<bool>* cancel) {
  // In passive mode the listener is invalid and data is connected already.
  if (!listener.valid()) return FTP4W_OK;
  // One deadline covers all attempts, so connections that are turned away do not prolong the wait.
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(s.timeout_ms);
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return FTP4W_TIMEOUT;
    Wait w = wait_socket(listener.get(), false, static_cast<int>(deadline - now), cancel);
    if (w == Wait::cancelled) return FTP4W_ABORTED;
    if (w == Wait::timeout) return FTP4W_TIMEOUT;
    if (w == Wait::error) return FTP4W_DATA_CONNECT_ERROR;
    sockaddr_in peer{};
    int len = sizeof peer;
    Socket in(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &len));
    if (!in.valid()) continue;
    // Leaving the round destroys `in`, which closes the unwanted connection.
    if (peer.sin_addr.s_addr != s.server.sin_addr.s_addr) continue;
    u_long on = 1;
    ioctlsocket(in.get(), FIONBIO, &on);
    data = std::move(in);
    listener.close();
    return FTP4W_OK;
  }
}

// Serves both the first answer to a data command and the final one after the data. 550 becomes
// FTP4W_SERVER_CANT_OPEN, 425 a data connection error, and a code not listed, such as 500,
// FTP4W_TRANSFER_REFUSED.
int map_refusal(int code) {
  switch (code) {
    case 450:
    case 451:
    case 452:
    case 550:
    case 553:
      return FTP4W_SERVER_CANT_OPEN;
    case 425:
    case 426:
      return FTP4W_DATA_CONNECT_ERROR;
    default:
      return FTP4W_TRANSFER_REFUSED;
  }
}

// Sends a data command and reads its first answer: 0 when the server opens
// the transfer (1xx).
int start_data_command(Session& s, const std::string& cmd) {
  int rc = s.control.send_command(cmd, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  Reply r;
  rc = s.control.read_reply(r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  return r.code / 100 == 1 ? FTP4W_OK : map_refusal(r.code);
}

// After ABOR the server answers 426 then 226, or 225 alone; a transfer that
// had already finished shows its own 226 first. Reads until the answers
// settle so the next command gets its own reply.
void abort_dialogue(Session& s) {
  int bound = s.timeout_ms < 3000 ? s.timeout_ms : 3000;
  if (s.control.send_command("ABOR", bound) != FTP4W_OK) {
    s.control.close();
    return;
  }
  bool saw_426 = false, saw_226 = false;
  // With 426 then 226 the second answer ends the loop. After an early 226 it reads on, waiting up
  // to 1 s per answer, until a closing answer or silence. Silence before any 226 closes the
  // control connection, because a late answer would be taken for the reply to the next command.
  // Eight replies are the limit.
  for (int n = 0; n < 8; ++n) {
    Reply r;
    if (s.control.read_reply(r, saw_226 ? 1000 : bound) != FTP4W_OK) {
      if (!saw_226) s.control.close();
      return;
    }
    if (r.code == 225 || (r.code == 226 && saw_426)) return;
    if (r.code == 426) saw_426 = true;
    if (r.code == 226) saw_226 = true;
  }
}

// Holds what a transfer needs after its set-up, so that all of it can move to the worker in one
// piece. listener is valid only in active mode until the server has connected, and post stays
// false for a blocking transfer.
struct Job {
  bool upload = false;
  FileHandle file;
  Socket data;
  Socket listener;
  Notify notify;
  bool post = false;
};

// wParam 0 marks progress, and lParam is the running total of bytes. The first call posts at once
// because last is 0; after a post at 1000 ms, a call at 1050 is dropped and one at 1100 goes out.
// The last bytes may therefore go unreported, and only the completion message tells the end.
void post_progress(const Job& job, long long done, ULONGLONG& last) {
  if (!job.post) return;
  ULONGLONG now = GetTickCount64();
  if (last != 0 && now - last < kProgressEveryMs) return;
  last = now;
  PostMessageA(job.notify.window, job.notify.message, 0, static_cast<LPARAM>(done));
}

int pump_download(Session& s, Job& job) {
  std::vector<char> buf(kChunk);
  long long done = 0;
  ULONGLONG last = 0;
  for (;;) {
    // Checked on each round because recv_some looks at the flag only when no data is waiting; a
    // fast server would otherwise hide an abort.
    if (s.abort.load()) return FTP4W_ABORTED;
    int got = 0;
    int rc = recv_some(job.data.get(), buf.data(), buf.size(), s.timeout_ms, &s.abort, got);
    if (rc != FTP4W_OK) return rc == FTP4W_CONNECT_ERROR ? FTP4W_DATA_CONNECT_ERROR : rc;
    // The server's close marks the end of the data but does not prove the file whole; run_job
    // judges that by the final reply.
    if (got == 0) return FTP4W_OK;
    DWORD written = 0;
    if (!WriteFile(job.file.get(), buf.data(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got))
      return FTP4W_CANT_WRITE;
    done += got;
    post_progress(job, done, last);
  }
}

int pump_upload(Session& s, Job& job) {
  std::vector<char> buf(kChunk);
  long long done = 0;
  ULONGLONG last = 0;
  for (;;) {
    if (s.abort.load()) return FTP4W_ABORTED;
    DWORD got = 0;
    if (!ReadFile(job.file.get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr))
      return FTP4W_CANT_OPEN_FILE;
    // A short read is sent as it is, and the next read of 0 bytes ends the loop: a file of 1 MiB +
    // 3 bytes goes out as 1048576 and then 3.
    if (got == 0) return FTP4W_OK;
    int rc = send_all(job.data.get(), buf.data(), got, s.timeout_ms, &s.abort);
    if (rc != FTP4W_OK) return rc == FTP4W_SEND_ERROR ? FTP4W_DATA_CONNECT_ERROR : rc;
    done += got;
    post_progress(job, done, last);
  }
}

int run_job(Session& s, Job& job) {
  int rc = accept_data(s, job.listener, job.data, &s.abort);
  if (rc == FTP4W_OK) rc = job.upload ? pump_upload(s, job) : pump_download(s, job);
  if (rc == FTP4W_OK) {
    // Closing our end tells the server an upload is complete.
    if (job.upload) shutdown(job.data.get(), SD_SEND);
    job.data.close();
    Reply r;
    // This wait heeds quiet_abort, not abort: all data has passed by now, so an ordinary abort
    // still lets the server's verdict come in.
    rc = s.control.read_reply(r, s.timeout_ms, &s.quiet_abort);
    if (rc == FTP4W_OK && r.code / 100 != 2) rc = map_refusal(r.code);
    return rc;
  }
  job.data.close();
  job.listener.close();
  // Any failure, a full disk as much as an abort, leaves answers of the server outstanding, which
  // are read here. A quiet abort skips this.
  if (!s.quiet_abort.load()) abort_dialogue(s);
  return rc;
}

int open_local(bool upload, const std::string& local, FileHandle& file) {
  // Others may read and write the file while it arrives (the caller opens
  // the first copy itself) or remove it.
  HANDLE h = upload ? CreateFileA(local.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                    : CreateFileA(local.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // For a download OPEN_ALWAYS keeps the old contents, so a refused RETR leaves them intact;
  // start_transfer cuts the file once the server has agreed.
  if (h == INVALID_HANDLE_VALUE) return FTP4W_CANT_OPEN_FILE;
  file.reset(h);
  return FTP4W_OK;
}

}  // namespace

int start_transfer(Session& s, bool upload, const std::string& remote, const std::string& local, char type,
                   const Notify& notify) {
  if (s.busy.load()) return FTP4W_CMD_IN_PROGRESS;
  // The worker clears busy before its thread ends. Without the join, assigning a new thread to
  // s.worker while the old one is still joinable would terminate the process.
  join_worker(s);
  if (!s.control.is_open() || !s.logged_in) return FTP4W_NOT_CONNECTED;
  type = static_cast<char>(toupper(static_cast<unsigned char>(type)));
  if (remote.empty() || local.empty() || (type != 'I' && type != 'A')) return FTP4W_BAD_PARAMETERS;

  auto job = std::make_unique<Job>();
  job->upload = upload;
  // The local file comes first, so a missing upload file is reported before any command is sent.
  int rc = open_local(upload, local, job->file);
  if (rc != FTP4W_OK) return rc;

  Reply r;
  rc = s.control.exchange(std::string("TYPE ") + type, r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  if (r.code / 100 != 2) return FTP4W_TYPE_REFUSED;

  s.to_transfer = 0;
  if (upload) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(job->file.get(), &size)) s.to_transfer = size.QuadPart;
  } else {
    rc = s.control.exchange("SIZE " + remote, r, s.timeout_ms);
    if (rc != FTP4W_OK) return rc;
    long long size = 0;
    // "213 3145745" gives 3145745. A server that refuses SIZE does not stop the download;
    // to_transfer then stays 0.
    if (r.code == 213 && sscanf(r.text.c_str() + 3, "%lld", &size) == 1 && size > 0) s.to_transfer = size;
  }

  rc = open_data(s, job->data, job->listener);
  if (rc != FTP4W_OK) return rc;
  rc = start_data_command(s, (upload ? "STOR " : "RETR ") + remote);
  if (rc != FTP4W_OK) return rc;
  if (!upload) {
    // Only now that the server sends the file is an older local copy lost.
    if (!SetEndOfFile(job->file.get())) return FTP4W_CANT_WRITE;
  }

  // Both flags are cleared before busy is set; later, this could wipe out an abort meant for the
  // new transfer.
  s.abort = false;
  s.quiet_abort = false;
  job->notify = notify;
  if (!s.asynchronous) return run_job(s, *job);

  job->post = notify.window != nullptr;
  // Set before the thread exists, or a quick worker could clear the flag first and leave it raised
  // for good.
  s.busy = true;
  s.worker = std::thread([&s, job = std::move(job)]() {
    int result = run_job(s, *job);
    job->file.reset();  // the file is complete on disk before anyone hears so
    // Cleared before the completion is posted, so that its receiver can start the next transfer
    // from the message handler.
    s.busy = false;
    if (job->post) PostMessageA(job->notify.window, job->notify.message, 1, static_cast<LPARAM>(result));
  });
  return FTP4W_OK;
}

int list_files(Session& s, const std::string& pattern, const std::string& local_file, bool long_form) {
  if (s.busy.load()) return FTP4W_CMD_IN_PROGRESS;
  join_worker(s);
  if (!s.control.is_open() || !s.logged_in) return FTP4W_NOT_CONNECTED;
  if (local_file.empty()) return FTP4W_BAD_PARAMETERS;
  // CREATE_ALWAYS empties the file before the server is asked, and lines are written only at the
  // end, so a failed listing leaves an empty file.
  FileHandle out(CreateFileA(local_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out.get() == INVALID_HANDLE_VALUE) return FTP4W_CANT_OPEN_FILE;

  // Servers do not agree on wildcards, so a pattern lists its folder and the
  // names are matched here.
  std::string argument = pattern, filter;
  std::string_view name = base_name(pattern);
  if (has_wildcards(name)) {
    filter = std::string(name);
    argument = pattern.substr(0, pattern.size() - name.size());
    if (argument.size() > 1 && (argument.back() == '/' || argument.back() == '\\')) argument.pop_back();
  }

  Reply r;
  int rc = s.control.exchange("TYPE A", r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  if (r.code / 100 != 2) return FTP4W_TYPE_REFUSED;
  Socket data, listener;
  rc = open_data(s, data, listener);
  if (rc != FTP4W_OK) return rc;
  rc = start_data_command(s, std::string(long_form ? "LIST" : "NLST") + (argument.empty() ? "" : " " + argument));
  if (rc != FTP4W_OK) return rc;
  rc = accept_data(s, listener, data, &s.cancel_sync);
  std::string text;
  char buf[8192];
  while (rc == FTP4W_OK) {
    int got = 0;
    rc = recv_some(data.get(), buf, sizeof buf, s.timeout_ms, &s.cancel_sync, got);
    if (rc != FTP4W_OK || got == 0) break;
    // The code set here ends the loop, and the abort dialogue below then stops the server.
    if (text.size() + static_cast<size_t>(got) > kMaxListing) rc = FTP4W_NO_MEMORY;
    else text.append(buf, static_cast<size_t>(got));
  }
  data.close();
  if (rc == FTP4W_ABORTED) {
    // Stopped from outside: nobody waits for the server's last word.
    s.control.close();
    return rc;
  }
  if (rc != FTP4W_OK) {
    abort_dialogue(s);
    return rc;
  }
  rc = s.control.read_reply(r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  if (r.code / 100 != 2) return map_refusal(r.code);

  std::string lines;
  size_t start = 0;
  // The last line may lack its newline: eol becomes the text's end and start passes it, which ends
  // the loop.
  while (start < text.size()) {
    size_t eol = text.find('\n', start);
    if (eol == std::string::npos) eol = text.size();
    std::string_view line(text.data() + start, eol - start);
    start = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::string file = long_form ? name_of_listing_line(line) : std::string(base_name(line));
    // The same filter serves both forms, applied to the name alone; the long form then writes the
    // server's whole line, the short form just the name.
    if (file.empty() || (!filter.empty() && !name_matches(filter, file))) continue;
    lines.append(long_form ? std::string(line) : file).append("\r\n");
  }
  DWORD written = 0;
  if (!WriteFile(out.get(), lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) ||
      written != lines.size())
    return FTP4W_CANT_WRITE;
  return FTP4W_OK;
}

}  // namespace ftp4w
