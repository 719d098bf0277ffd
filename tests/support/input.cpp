// Input of the test kit as a user gives it: keys and clicks through the
// system's input queue, and reading list views of another process.
#include "vx_testkit.h"

#include <commctrl.h>

#include <vector>

namespace vxtest {
namespace {

// Fills in the scan code as well as the virtual key, for programs that read it from the key
// message.
INPUT key_input(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// Memory in the list's process that a list-view message can fill.
class RemoteBlock {
 public:
  // List-view messages carry plain pointers that Windows does not translate between processes, so
  // their buffers must lie in the memory of the list's own process.
  RemoteBlock(HWND window, size_t size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    // MEM_RELEASE requires a size of 0 and frees the whole block.
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  // The result is an address in the other process: it may be put in messages but not dereferenced
  // here.
  char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
  bool ok() const { return address_ != nullptr; }
  bool write(size_t offset, const void* data, size_t size) const {
    return WriteProcessMemory(process_, at(offset), data, size, nullptr) != 0;
  }
  bool read(size_t offset, void* data, size_t size) const {
    return ReadProcessMemory(process_, at(offset), data, size, nullptr) != 0;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

}  // namespace

// Windows may refuse or delay the change of foreground window, so the result is what was seen
// within 5 seconds, not what SetForegroundWindow returned.
bool bring_to_front(HWND window) {
  SetForegroundWindow(window);
  bool front = false;
  pump_messages(5000, [&] {
    front = GetForegroundWindow() == window;
    if (!front) Sleep(20);
    return front;
  });
  return front;
}

void press_keys(const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    // Modifiers go down before the key and come up after it in reverse order. Ctrl+S becomes Ctrl
    // down, S down, S up, Ctrl up, sent in one call so that no other input falls between them.
    std::vector<INPUT> inputs;
    if (k.ctrl) inputs.push_back(key_input(VK_CONTROL, false));
    if (k.shift) inputs.push_back(key_input(VK_SHIFT, false));
    if (k.alt) inputs.push_back(key_input(VK_MENU, false));
    inputs.push_back(key_input(k.vk, false));
    inputs.push_back(key_input(k.vk, true));
    if (k.alt) inputs.push_back(key_input(VK_MENU, true));
    if (k.shift) inputs.push_back(key_input(VK_SHIFT, true));
    if (k.ctrl) inputs.push_back(key_input(VK_CONTROL, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Each key is taken by the loop the one before opened (a menu's).
    pump_messages(150);
  }
}

void click_at(POINT screen, WORD button) {
  // Absolute mouse positions run from 0 to 65535 across the primary screen. On a screen 1024 wide,
  // w is 1023 and x 511 becomes 511 * 65535 / 1023 = 32735.
  const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = w > 0 ? screen.x * 65535 / w : 0;
    i.mi.dy = h > 0 ? screen.y * 65535 / h : 0;
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  const bool right = button == VK_RBUTTON;
  in[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | (right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  in[2].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | (right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
  SendInput(3, in, sizeof(INPUT));
  pump_messages(150);
}

std::string list_view_text(HWND list, int row, int column) {
  constexpr size_t kText = 512;
  // One block holds the LVITEMA and, right behind it, the text buffer that pszText points to. The
  // other process reads the structure as laid out here, so both must have the same pointer size.
  RemoteBlock block(list, sizeof(LVITEMA) + kText);
  if (!block.ok()) return {};
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = block.at(sizeof item);
  item.cchTextMax = static_cast<int>(kText);
  char empty = 0;
  // The buffer starts as an empty string, so a message that writes nothing yields "".
  if (!block.write(0, &item, sizeof item) || !block.write(sizeof item, &empty, 1)) return {};
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(block.at(0)));
  char text[kText] = {};
  // One byte less than the buffer is read, so the local text stays terminated.
  block.read(sizeof item, text, kText - 1);
  return text;
}

RECT list_view_row_rect(HWND list, int row) {
  RECT r = {};
  RemoteBlock block(list, sizeof r);
  if (!block.ok()) return r;
  // LVM_GETITEMRECT takes the wanted part of the row from the left field, so it is set before the
  // block is written.
  r.left = LVIR_BOUNDS;
  if (!block.write(0, &r, sizeof r) || !SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(block.at(0))) ||
      !block.read(0, &r, sizeof r))
    return RECT{};
  // The list answers in its client coordinates; click_at needs screen coordinates. An empty
  // rectangle is returned earlier on failure.
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace vxtest
