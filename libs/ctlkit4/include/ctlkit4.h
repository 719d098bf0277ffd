/*
 * ctlkit4: the custom-control library. A program or module initialises it
 * with its instance when it starts (ordinal 66) and releases it when it ends
 * (ordinal 67); callers bind both by ordinal.
 */
#ifndef CTLKIT4_H
#define CTLKIT4_H

#include <windows.h>

#define CTLKIT4_ORDINAL_INITIALIZE 66
#define CTLKIT4_ORDINAL_RELEASE 67

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the control classes for the caller; nonzero on success. Calls
   nest: each needs its release. */
typedef BOOL(WINAPI* CtlKitInitializeProc)(HINSTANCE instance);
/* Nonzero when the instance had an initialisation to release. */
typedef BOOL(WINAPI* CtlKitReleaseProc)(HINSTANCE instance);

#ifdef __cplusplus
}
#endif

#endif /* CTLKIT4_H */
