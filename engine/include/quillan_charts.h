/*
 * Quillan.dll: the chart server the report charts are drawn with. The
 * module starts it with mode 1 when it loads and stops it with mode 1 when
 * it deregisters; a report run calls mode 0, which acts only on systems
 * whose server must be started per report.
 */
#ifndef QUILLAN_CHARTS_H
#define QUILLAN_CHARTS_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the chart server under the logon token (may be null). A failed
   start is shown through the module's error display; charts then fail. */
QUILLAN_API void WINAPI InitGSWLibrary(int mode, HANDLE logonToken);
/* Stops it again when the matching start succeeded. */
QUILLAN_API void WINAPI FreeGSWLibrary(int mode);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_CHARTS_H */
