/* Export decoration of the proxy engine's own interface. Where Brokkan
   shares an export with the web engine, it is declared in the web engine's
   headers (engine/include) under the same name. */
#ifndef BROKKAN_API_H
#define BROKKAN_API_H

#include <windows.h>

#ifdef BROKKAN_BUILDING
#define BROKKAN_API __declspec(dllexport)
#else
#define BROKKAN_API __declspec(dllimport)
#endif

#endif
