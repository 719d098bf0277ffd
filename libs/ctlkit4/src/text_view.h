// Registration of the text-view control's class.
#pragma once

#include <windows.h>

// Registers "TextViewerControl" as a class for the whole process, owned by
// the library's own instance; true when it is (or already was) registered.
bool RegisterTextViewClass(HINSTANCE instance);
// Unregisters it when the last caller released the library.
void UnregisterTextViewClass(HINSTANCE instance);
