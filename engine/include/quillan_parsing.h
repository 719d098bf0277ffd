/*
 * Text helpers of the log-line parsers that clients use too.
 */
#ifndef QUILLAN_PARSING_H
#define QUILLAN_PARSING_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the text is digits and exactly three dots (a dotted IPv4 form). */
QUILLAN_API int WINAPI IsItAnIPAddr(const char* text);

/* Splits a URL path into directory, base name and extension
   ("/docs/index.html" -> "/docs", "index", "html"). An output whose part
   does not fit its size is made empty; a null or empty url leaves all three
   untouched. */
QUILLAN_API void WINAPI SplitURLPath(const char* url, char* directory, int directorySize, char* baseName,
                                     int baseNameSize, char* extension, int extensionSize);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_PARSING_H */
