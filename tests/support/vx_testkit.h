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
// A file beside the running test executable (test-only libraries and
// fixtures built there).
std::string test_bin_file(const std::string& rel);

// Pumps this thread's messages for up to ms milliseconds or until done().
void pump_messages(int ms, const std::function<bool()>& done = {});

}  // namespace vxtest

namespace vxtest {

// ---- Windows of this or another process on the test display ---------------

// Which top-level window to look for; empty fields match anything, a process
// id of 0 any process.
struct WindowQuery {
  std::string class_name;
  std::string title;
  DWORD process_id = 0;
  bool visible_only = false;
};

HWND find_window(const WindowQuery& query);
// Polls until such a window exists or timeout_ms passes (null then).
HWND wait_for_window(const WindowQuery& query, int timeout_ms);
// Polls until the window is gone; false when it outlives timeout_ms.
bool wait_window_gone(HWND window, int timeout_ms);
std::string window_text(HWND window);
std::string window_class(HWND window);
// The message text of a standard message box.
std::string message_box_text(HWND box);
// Wine calls a thread's activation hook for windows of other programs on the
// same display too (tests running beside this one): only ours count.
bool window_of_this_process(HWND window);
// The texts of a window's child controls, in child order (nested children
// included).
std::vector<std::string> control_texts(HWND window);
// Posts WM_COMMAND with the command id, as a menu or button would.
bool post_command(HWND window, WORD command);

// Saves a picture of the whole display into the build folder's
// "screenshots" folder as <name>.png and returns its path, "" on failure.
// Each visible top-level window (menus and dialogs of other processes
// included) is captured from its own X window and laid where it stands, so
// windows opened after the first do not come out black; a BMP file of the
// screen through GDI when the picture tools are missing.
std::string take_screenshot(const std::string& name);

// ---- Input as a user gives it ------------------------------------------------

// A key pressed and released, with the modifiers held around it.
struct Key {
  WORD vk;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};
// Makes the window the foreground window, so that keys go to it; false when
// it did not become the foreground window.
bool bring_to_front(HWND window);
// Sends the keys through the system's input queue (SendInput), one after
// another, to whichever window has the keyboard focus.
void press_keys(const std::vector<Key>& keys);
// A click of the button (VK_LBUTTON or VK_RBUTTON) at a screen point.
void click_at(POINT screen, WORD button = VK_LBUTTON);

// The text of a cell of a list view, in this or another process (read
// through memory of the list's process).
std::string list_view_text(HWND list, int row, int column);
// The screen rectangle of a list view row, in this or another process.
RECT list_view_row_rect(HWND list, int row);

// Catches message boxes of one other process, the program under test, while
// it lives: records caption and text and presses the chosen button. Boxes of
// any other process are never touched (tests run side by side on one
// display), and an id of 0 (a program that did not start) catches nothing.
// It watches from a thread of its own, so the process under test never
// waits on a box, and also from pump_messages in the thread that made it:
// late in a long run Wine may give a new thread no desktop, and a thread
// without one sees no windows.
class ForeignBoxCatcher {
 public:
  explicit ForeignBoxCatcher(DWORD process_id, int answer = IDOK);
  ~ForeignBoxCatcher();
  ForeignBoxCatcher(const ForeignBoxCatcher&) = delete;
  ForeignBoxCatcher& operator=(const ForeignBoxCatcher&) = delete;

  std::vector<MessageBoxCatcher::Box> boxes() const;
  // The boxes, then what the catcher last saw of the process (its windows)
  // and of its own desktops: the text a failed wait prints.
  std::string describe() const;

  // One look from the calling thread; pump_messages calls it for the
  // catchers its thread made.
  void poll();

 private:
  void run(HDESK desktop);
  void scan(const char* from);
  const DWORD process_id_;
  int answer_;
  DWORD owner_thread_;
  std::atomic<bool> stop_{false};
  mutable CRITICAL_SECTION lock_;
  std::vector<MessageBoxCatcher::Box> boxes_;
  std::vector<HWND> seen_;
  std::vector<DWORD> clicked_;  // tick of each seen box's last click
  std::string last_look_;       // the process's windows at the last scan
  std::string desktops_;        // the watching thread's desktop, for failures
  std::thread thread_;
};

// Lets the catchers of the calling thread look for boxes (pump_messages).
void poll_foreign_box_catchers();

// A program started by a test, killed if it still runs when the object dies.
class Program {
 public:
  // Starts `exe` with the command-line tail `args`, in the exe's folder.
  Program(const std::string& exe, const std::string& args = "");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  // Waits for the end; false when it still runs after timeout_ms.
  bool wait(int timeout_ms);
  DWORD exit_code() const;

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace vxtest
