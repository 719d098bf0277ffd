// Plays the product's alarm sound for real through Wine's wave device.
// sound_play_test.sh runs this program with ALSA's default device writing
// to a file, and measures what arrived there.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include "audio_alert.h"
#include "monitor_state.h"
#include "status_recorder.h"

TEST(RealSound, TheAlarmPlaysTwiceThroughTheWaveDevice) {
  ASSERT_GT(waveOutGetNumDevs(), 0u) << "no wave device: is ALSA's default device set?";
  vxalrt::MonitorRunning = 1;
  alerttest::StatusRecorder window;
  vxalrt::TestStatusWindow = window.window();
  vxalrt::AudioAlert alarm;
  alarm.PlayMode = 1;
  alarm.TimeMode = 1;
  alarm.LoopTime = 2;
  alarm.SetFile(VX_PRODUCT_DIR "\\vxm_alrt\\alarm.wav");
  alarm.SetTestMode(true);
  EXPECT_FALSE(alarm.Generate());
  EXPECT_EQ((std::vector<std::string>{"<open 2>", "Generating audio alert...", "Audio alert generated successfully",
                                      "Audio alert done.", "<close 2>"}),
            window.texts());
  vxalrt::TestStatusWindow = nullptr;
  vxalrt::MonitorRunning = 0;
}
