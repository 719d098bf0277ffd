// Reading the engine settings from the module INI, the base INI and WIN.INI.
// Each reader fills the given block; absent keys take the defaults.
#pragma once

#include "engine_settings.h"
#include "ini_sections.h"

// Most slots the DNS queue may have; larger settings are cut to it.
constexpr uint32_t kMaxDnsQueueSize = 100000;

// One reading of the module INI; a registration hands the same reading to
// both readers below rather than have each open the file.
IniSections ModuleIniReading();

// Look-up, log-reading and DNS settings read at every registration.
void ReadRegistrationSettings(EngineSettings& s);
void ReadRegistrationSettings(EngineSettings& s, IniSections& module);
// System and engine date order and separators, read at the first
// registration.
void ReadIntlSettings(EngineSettings& s);
void ReadIntlSettings(EngineSettings& s, IniSections& module);
// Settings the module's option pages change while the program runs.
void ReadOptionSettings(EngineSettings& s);
