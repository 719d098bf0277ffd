// Delivery of an audio alert: system beeps or a wave file, a number of
// times or for a number of seconds, on the monitoring machine.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "audio_alert.h"
#include "monitor_state.h"
#include "status_message.h"

namespace vxalrt {

namespace {

// Matches the signature the call table expects, so Generate reaches the system sound calls through
// pointers that SetSoundSystem can replace.
BOOL WINAPI SystemPlay(const char* file, UINT flags) { return sndPlaySoundA(file, flags); }
DWORD WINAPI SystemNow() { return timeGetTime(); }
void WINAPI SystemSleep(DWORD ms) { Sleep(ms); }

const SoundSystem kSystem{&MessageBeep, &SystemPlay, &SystemNow, &SystemSleep};
// Never null, because SetSoundSystem turns a null argument back into kSystem. Only the pointer is
// stored, so a table passed in must stay alive as long as it is in use.
std::atomic<const SoundSystem*> g_calls{&kSystem};

constexpr DWORD kBeepPauseMs = 500;
// A looping wave plays by itself; the wait only watches the clock and the
// two flags, and a short sleep keeps it from taking a whole processor.
constexpr DWORD kWaveCheckMs = 50;

bool Stopped() { return TestAlertAbort != 0 || !MonitorRunning.load(); }

}  // namespace

const SoundSystem& CurrentSoundSystem() { return *g_calls.load(); }
void SetSoundSystem(const SoundSystem* calls) { g_calls = calls ? calls : &kSystem; }

// True comes back only when a test run had a failure. Outside a test, errors go to
// AlertErrorsWindow and the result stays false.
bool AudioAlert::Generate() {
  const SoundSystem& sys = CurrentSoundSystem();
  StatusMessage info(1, kAudioStatusMessage, GetProfileName());
  StatusMessage error(3, kAudioStatusMessage, GetProfileName());
  const bool test = TestMode;
  bool failed = false;
  auto report = [&](const char* text) {
    lstrcpynA(error.Text, text, sizeof error.Text);
    if (test) {
      error.Send(TestStatusWindow.load());
      failed = true;
    } else {
      error.Send(AlertErrorsWindow.load());
    }
  };
  auto say = [&](const char* text) {
    lstrcpynA(info.Text, text, sizeof info.Text);
    info.Send(TestStatusWindow.load());
  };
  // From here duration is a count when TimeMode is 1 and a number of seconds otherwise. Each loop
  // below reads it in its own unit.
  duration = TimeMode == 1 ? LoopTime : SecondsTime;
  if (test) {
    SendTestBracket(kTestOpenMessage, kAudioKind);
    say("Generating audio alert...");
  }
  const char* file = File ? File->c_str() : "";
  if (PlayMode == 0 && TimeMode == 1) {
    // Only a beep that worked is counted, so a duration of 3 with one failed beep takes four
    // passes.
    for (int32_t count = 0; count < duration && !Stopped();) {
      if (sys.beep(static_cast<UINT>(SoundID))) ++count;
      else report("Error executing message beep!");
      sys.sleep(kBeepPauseMs);
    }
  } else if (PlayMode == 0) {
    const DWORD start = sys.now();
    // The unsigned difference stays right when the millisecond clock wraps to zero. Whole seconds
    // are compared: with a duration of 2, 1999 ms gives 1 and goes on, 2000 ms gives 2 and ends.
    while ((sys.now() - start) / 1000 < static_cast<DWORD>(duration) && !Stopped()) {
      if (!sys.beep(static_cast<UINT>(SoundID))) report("Error executing message beep!");
      sys.sleep(kBeepPauseMs);
    }
  } else if (TimeMode == 1) {
    for (int32_t count = 0; count < duration && !Stopped(); ++count) {
      // Flags of 0 play synchronously, so the call returns when the wave has ended and a stop
      // request is noticed only between two plays.
      if (!sys.play(file, 0)) report("Error starting wave file!");
      sys.sleep(0);
    }
  } else {
    // SND_ASYNC returns at once while the wave loops on, which leaves the timing to the wait
    // below.
    if (!sys.play(file, SND_ASYNC | SND_LOOP)) report("Error starting wave file!");
    const DWORD start = sys.now();
    while ((sys.now() - start) / 1000 < static_cast<DWORD>(duration) && !Stopped()) sys.sleep(kWaveCheckMs);
    // A null name stops the looping wave. This is reached after an early stop too, otherwise the
    // sound would go on after the alert.
    if (!sys.play(nullptr, SND_ASYNC)) report("Error stopping wave file!");
  }
  if (test) {
    if (TestAlertAbort != 0 && MonitorRunning.load()) {
      say("Test audio alert cancelled by User");
    } else {
      say(failed ? "Error generating audio alert" : "Audio alert generated successfully");
      say("Audio alert done.");
    }
    SendTestBracket(kTestCloseMessage, kAudioKind);
  }
  return failed;
}

}  // namespace vxalrt
