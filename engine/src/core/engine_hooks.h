// What the code both engines share asks of the engine it is built into:
// every function here is defined once by each engine, in its own files.
#pragma once

// The module an engine serves: its folder under the program folder, its
// settings file there, and where its reports go. Folder texts end in '\'.
struct EngineIdentity {
  const char* moduleFolder;   // "vxm_log\"
  const char* moduleIni;      // "vxm_log.ini", inside moduleFolder
  const char* reportsFolder;  // "reports\Web Analysis\"
};
const EngineIdentity& EngineHook_Identity();

