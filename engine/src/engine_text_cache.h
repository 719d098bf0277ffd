// Engine texts, taken by id from the client's language resources (string
// table and "TEXT" resources) and kept until deregistration.
#pragma once

#include <windows.h>

// The module whose resources hold the texts (set at registration).
void Engine_SetResourceInstance(HINSTANCE instance);
HINSTANCE Engine_ResourceInstance();

// The text of a string resource, or "String Not Found!" (not kept, so the
// next call tries again). The result lives until Engine_ClearTextCache.
const char* LoadEngineString(UINT id);
// The bytes of a "TEXT" resource followed by two zero bytes, or
// "String Not Found!". The result lives until Engine_ClearTextCache.
const char* LoadEngineTextResource(UINT id);
// Frees every kept text.
void Engine_ClearTextCache();
