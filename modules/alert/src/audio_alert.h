// Settings of a profile's audio alert, section [Audio].
#pragma once
#include <windows.h>

#include "alert_text.h"

namespace vxalrt {

// The system calls a delivery makes, replaceable so that tests count beeps
// and plays and run the clock themselves.
struct SoundSystem {
  BOOL(WINAPI* beep)(UINT sound);
  BOOL(WINAPI* play)(const char* file, UINT flags);  // sndPlaySoundA
  DWORD(WINAPI* now)();                             // milliseconds
  void(WINAPI* sleep)(DWORD ms);
};
// The calls in use; SetSoundSystem(nullptr) goes back to the system's.
const SoundSystem& CurrentSoundSystem();
void SetSoundSystem(const SoundSystem* calls);

class AudioAlert : public AlertBase {
 public:
  explicit AudioAlert(const char* path = nullptr);
  AudioAlert(const AudioAlert& other) = default;

  bool Read(const char* path = nullptr);
  bool ReadOlderLayout(const char* path = nullptr);
  bool Write(const char* path = nullptr);
  bool WriteTo(IniWriter& out) const;
  static bool IsFileComplete(const char* path);

  // Plays the alert on the calling thread until its count or time is up,
  // a test is cancelled or monitoring stops. True when a test delivery met
  // an error; the queue ignores the answer.
  bool Generate();

  int32_t GetPlayMode() const { return PlayMode; }
  void SetPlayMode(int32_t v) { PlayMode = v; }
  int32_t GetTimeMode() const { return TimeMode; }
  void SetTimeMode(int32_t v) { TimeMode = v; }
  const char* GetFile() const { return CStr(File); }
  void SetFile(const char* text) { File = Opt(text); }
  int32_t GetSoundID() const { return SoundID; }
  int32_t GetLoopTime() const { return LoopTime; }
  int32_t GetSecondsTime() const { return SecondsTime; }
  int32_t GetDuration() const { return duration; }

  int32_t PlayMode = 0;
  OptString File;
  int32_t SoundID = 0;
  int32_t LoopTime = 10;
  int32_t SecondsTime = 20;
  int32_t TimeMode = 0;
  int32_t duration = 20;
};

}  // namespace vxalrt
