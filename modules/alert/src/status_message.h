// The record an alert sender hands to a status window, by a sent message.
#pragma once
#include <windows.h>

#include <cstdint>

namespace vxalrt {

struct StatusMessage {
  uint32_t code;
  uint32_t window_message;
  char Text[2048];
  char Title[2048];

  StatusMessage(uint32_t code, uint32_t window_message, const char* title);
  // Sends the record synchronously: the receiver reads it during the call.
  void Send(HWND window);
};

}  // namespace vxalrt
