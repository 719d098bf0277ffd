/*
 * Reads and writes the audio alert's settings. Both readers fill the same fields and then derive
 * duration from them, while WriteTo stores only the source values. IsFileComplete checks for the
 * keys that WriteTo produces.
 */
#include "audio_alert.h"

namespace vxalrt {

namespace {
const char kSection[] = "Audio";
}

AudioAlert::AudioAlert(const char* path) {
  // Without a path the header's defaults stay, and they differ from Read's: PlayMode is 0 here,
  // but 1 when its key is missing.
  if (path) Read(path);
}

bool AudioAlert::Read(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  TestMode = ReadAlertInt(kSection, "TestMode", 0, f) == 1;
  PlayMode = ReadAlertInt(kSection, "PlayMode", 1, f);
  SoundID = ReadAlertInt(kSection, "SoundID", 1, f);
  TimeMode = ReadAlertInt(kSection, "TimeMode", 1, f);
  LoopTime = ReadAlertInt(kSection, "LoopTime", 10, f);
  SecondsTime = ReadAlertInt(kSection, "SecondsTime", 20, f);
  File = ReadAlertString(kSection, "File", f);
  ProfileName = ReadAlertString(kSection, "ProfileName", f);
  // TimeMode 1 takes the loop count, any other value the seconds. With no keys stored this gives
  // 10; with TimeMode 2 and no times, 20. SetTimeMode does not recompute it.
  duration = TimeMode == 1 ? LoopTime : SecondsTime;
  return true;
}

bool AudioAlert::ReadOlderLayout(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  TestMode = ReadAlertInt(kSection, "TestMode", 0, f) == 1;
  PlayMode = ReadAlertInt(kSection, "PlayMode", 1, f);
  SoundID = ReadAlertInt(kSection, "SoundID", 1, f);
  TimeMode = ReadAlertInt(kSection, "TimeMode", 1, f);
  // The older layout has one Time for both modes, so Time=5 gives a duration of 5 whatever
  // TimeMode says.
  LoopTime = SecondsTime = ReadAlertInt(kSection, "Time", 1, f);
  File = ReadAlertString(kSection, "File", f);
  ProfileName = ReadAlertString(kSection, "ProfileName", f);
  duration = TimeMode == 1 ? LoopTime : SecondsTime;
  return true;
}

bool AudioAlert::WriteTo(IniWriter& out) const {
  out.Int(kSection, "TestMode", TestMode ? 1 : 0);
  out.Int(kSection, "PlayMode", static_cast<uint32_t>(PlayMode));
  out.Int(kSection, "SoundID", static_cast<uint32_t>(SoundID));
  out.Int(kSection, "TimeMode", static_cast<uint32_t>(TimeMode));
  out.Int(kSection, "LoopTime", static_cast<uint32_t>(LoopTime));
  out.Int(kSection, "SecondsTime", static_cast<uint32_t>(SecondsTime));
  WriteAlertString(out, kSection, "File", File);
  WriteAlertString(out, kSection, "ProfileName", ProfileName);
  return out.ok;
}

bool AudioAlert::Write(const char* path) {
  if (!TakePath(path)) return false;
  IniWriter out{GetFilePath()};
  return WriteTo(out);
}

bool AudioAlert::IsFileComplete(const char* path) {
  // These lists and the counts below must follow WriteTo: a key missing here would go unchecked,
  // and one that WriteTo never writes would make every file look incomplete.
  static const char* const kStrings[] = {"ProfileName", "File"};
  static const char* const kInts[] = {"TestMode", "PlayMode", "SoundID", "TimeMode", "LoopTime", "SecondsTime"};
  return HasAllKeys(path, kSection, kStrings, 2, kInts, 6);
}

}  // namespace vxalrt
