// Test helpers shared by every test executable: a catcher for message boxes,
// a temporary program folder, a loopback server and access to the installed
// product tree.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vxtest {

// Catches every message box created in the constructing thread while it
// lives: records caption and text and answers with the chosen button, so no
// test ever blocks on a modal box.
class MessageBoxCatcher {
 public:
  struct Box {
    std::string caption;
    std::string text;
  };

  explicit MessageBoxCatcher(int answer = IDOK);
  ~MessageBoxCatcher();
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

  void set_answer(int id) { answer_ = id; }
  const std::vector<Box>& boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }

 private:
  static LRESULT CALLBACK hook_proc(int code, WPARAM wp, LPARAM lp);
  void on_activate(HWND box);

  HHOOK hook_ = nullptr;
  MessageBoxCatcher* previous_ = nullptr;
  int answer_;
  std::vector<Box> boxes_;
};

// A fresh empty folder under the temporary directory, deleted with its
// contents when the object dies.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "\\" + rel
  std::string file(const std::string& rel) const;
  // Writes bytes to rel (creating subfolders); returns the full path.
  std::string write(const std::string& rel, const std::string& bytes) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  // Copies the installed product tree into this folder, so a test can run
  // the program and modules from a folder it may change.
  void copy_product();

 private:
  std::string path_;
};

// A TCP server on 127.0.0.1 with an ephemeral port. Every accepted
// connection is handed to the handler in the server's thread. It stops after
// max_connections connections, or when destroyed; accept waits are bounded.
class LoopbackServer {
 public:
  using Handler = std::function<void(SOCKET)>;
  LoopbackServer(Handler handler, int max_connections = 16);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  unsigned short port() const { return port_; }
  int connections() const { return accepted_.load(); }

  // Reads from s until the peer closes, `terminator` appears, max bytes
  // arrive or timeout_ms passes.
  static std::string receive(SOCKET s, const std::string& terminator = "\r\n\r\n",
                             size_t max = 1 << 20, int timeout_ms = 5000);
  static bool send_all(SOCKET s, const std::string& bytes);

 private:
  void run(int max_connections);

  Handler handler_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// Windows path of the installed product tree and of a file inside it.
std::string product_dir();
std::string product_file(const std::string& rel);

// Pumps this thread's messages for up to ms milliseconds or until done().
void pump_messages(int ms, const std::function<bool()>& done = {});

}  // namespace vxtest
