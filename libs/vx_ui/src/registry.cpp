// Registry look-ups.
#include "vx_ui.h"
#include "vx_win_barrier.h"

extern "C" BOOL WINAPI VXUI_FindRegistryStringData(HKEY root, const char* key, const char* value_name,
                                                   char* buffer, DWORD size) try {
  if (!buffer || size == 0) return FALSE;
  buffer[0] = '\0';
  HKEY h;
  if (RegOpenKeyExA(root, key ? key : "", 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return FALSE;
  DWORD type = 0, got = size;
  LONG r = RegQueryValueExA(h, value_name && *value_name ? value_name : nullptr, nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &got);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = '\0';
    return FALSE;
  }
  // A stored value need not carry its terminator; one that fills the buffer
  // without it did not fit.
  if (got > 0 && buffer[got - 1] == '\0') return TRUE;
  if (got >= size) {
    buffer[0] = '\0';
    return FALSE;
  }
  buffer[got] = '\0';
  return TRUE;
} VXW_BARRIER(0)
