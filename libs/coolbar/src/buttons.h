// The buttons the coolbar knows: command id, picture in the common
// controls' large image lists, and default text and tip.
#pragma once

#include <windows.h>

namespace coolbar {

struct ButtonInfo {
  UINT command;
  int image_list;  // 0 standard pictures, 1 view pictures
  int image;       // STD_* or VIEW_* index
  const char* text;
  const char* tip;
};

// Every button, in the order of the default bar (separators included, with
// command COOLBAR_SEPARATOR).
const ButtonInfo* default_buttons(size_t* count);
// The button of a command, or null.
const ButtonInfo* find_button(UINT command);

}  // namespace coolbar
