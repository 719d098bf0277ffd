// The one FTP session of the process, shared by the exports and the worker
// thread of an asynchronous transfer.
//
// While `busy` is set the worker owns the control connection; the exports
// then only read the flags, ask for an abort, or wait for the worker.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "control.h"

namespace ftp4w {

struct Session {
  Session() { control.set_default_cancel(&cancel_sync); }
  // A transfer still running when the process ends needs no join: its
  // thread is gone already. FtpRelease joins it on an orderly unload.
  ~Session() {
    if (worker.joinable()) worker.detach();
  }

  std::recursive_mutex api;  // one export at a time
  bool initialized = false;
  int port = 21;
  int timeout_ms = 30000;
  bool asynchronous = false;
  bool passive = false;

  Control control;
  bool logged_in = false;
  sockaddr_in server{};  // the control connection's peer: data goes only there

  std::thread worker;
  std::atomic<bool> busy{false};
  std::atomic<bool> abort{false};
  std::atomic<bool> quiet_abort{false};  // abort without a word to the server
  // Raised by FtpAbort while no transfer runs: the blocking command in
  // progress (login, listing) and every later one fail at once, until the
  // connection is closed.
  std::atomic<bool> cancel_sync{false};
  std::atomic<long long> to_transfer{0};
};

Session& session();

// Waits for a finished or aborted worker to end.
void join_worker(Session& s);

}  // namespace ftp4w
