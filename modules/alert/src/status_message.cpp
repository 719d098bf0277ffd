/*
 * Builds the record with an empty text and a title cut to fit, then sends its own address as the
 * message's lParam.
 */
#include "status_message.h"

namespace vxalrt {

StatusMessage::StatusMessage(uint32_t c, uint32_t message, const char* title) : code(c), window_message(message) {
  Text[0] = '\0';
  lstrcpynA(Title, title ? title : "", sizeof Title);
}

void StatusMessage::Send(HWND window) {
  if (window) SendMessageA(window, window_message, 0, reinterpret_cast<LPARAM>(this));
}

}  // namespace vxalrt
