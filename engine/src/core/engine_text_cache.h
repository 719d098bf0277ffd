// Engine texts, taken by id from the client's language resources (string
// table and "TEXT" resources) and kept until deregistration.
#pragma once

#include <windows.h>

// The module whose resources hold the texts (set at registration).
void Engine_SetResourceInstance(HINSTANCE instance);
HINSTANCE Engine_ResourceInstance();

// The text of a string resource, or "String Not Found!" (asked again once
// the resources change or the cache is cleared). The result lives until
// Engine_ClearTextCache.
const char* LoadEngineString(UINT id);
// The bytes of a "TEXT" resource followed by two zero bytes, or
// "String Not Found!". The result lives until Engine_ClearTextCache.
const char* LoadEngineTextResource(UINT id);
// The client's text, or fallback when its resources lack the id: a missing
// text must not put "String Not Found!" into records and tables.
const char* EngineTextOr(UINT id, const char* fallback);
// The client's text, or the engine's own English text for the ids that
// have one, else "String Not Found!".
const char* EngineText(UINT id);
// The engine's own English text of an id, or "" when it has none.
const char* EngineBuiltInText(UINT id);
// Frees every kept text.
void Engine_ClearTextCache();
// Changes whenever the texts handed out may change (new resources, the
// cache cleared): what was worked out from texts of another generation is
// stale.
unsigned Engine_TextGeneration();
