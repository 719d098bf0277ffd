/* Export decoration of the web-log engine's interface. */
#ifndef QUILLAN_API_H
#define QUILLAN_API_H

#include <windows.h>

#ifdef QUILLAN_BUILDING
#define QUILLAN_API __declspec(dllexport)
#else
#define QUILLAN_API __declspec(dllimport)
#endif

#endif
