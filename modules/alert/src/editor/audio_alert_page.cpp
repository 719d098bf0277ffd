// The Audio Alert page: the profile's audio alert on or off, beep or wave
// file, and how long it sounds; its Test button plays it at once.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "alert_page_ids.h"
#include "alert_pages.h"
#include "alert_windows.h"
#include "editor_page.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

constexpr int kHelpContext = 8037;
// The spins and the check share these limits. The refusal texts repeat the numbers, so a change
// here must be made there as well.
constexpr int kLoopMin = 1, kLoopMax = 30;
constexpr int kSecondsMin = 1, kSecondsMax = 120;
// Limits typing only: EM_LIMITTEXT does not shorten a text set by the program, so a path picked in
// Browse may be longer.
constexpr int kFileLimit = 80;

// One state for the page procedure, filled by BeginPage when the page is created and then used by
// the notifications and the Test button. Two copies of the page open at once would share it.
PageState g_page;

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

// Without an audio alert only the check box is set. Any PlayMode but 0 shows as a wave file, and
// any TimeMode but 1 shows as a duration in seconds.
void Load(HWND page, AlertConfig* config) {
  const AudioAlert* audio = config->GetAudioAlert();
  CheckDlgButton(page, IDC_AUDIO_ENABLE, config->IsAudioEnabled() ? BST_CHECKED : BST_UNCHECKED);
  if (!audio) return;
  CheckRadioButton(page, IDC_AUDIO_BEEP, IDC_AUDIO_WAVE, audio->PlayMode != 0 ? IDC_AUDIO_WAVE : IDC_AUDIO_BEEP);
  // An empty stored file stays empty in the edit: the sender falls back to
  // the module's alarm.wav.
  if (audio->GetFile() && *audio->GetFile()) SetDlgItemTextA(page, IDC_AUDIO_FILE, audio->GetFile());
  SetDlgItemInt(page, IDC_AUDIO_LOOPS, static_cast<UINT>(audio->LoopTime), FALSE);
  SetDlgItemInt(page, IDC_AUDIO_SECONDS, static_cast<UINT>(audio->SecondsTime), FALSE);
  CheckRadioButton(page, IDC_AUDIO_REPEAT, IDC_AUDIO_SOUND_FOR,
                   audio->TimeMode == 1 ? IDC_AUDIO_REPEAT : IDC_AUDIO_SOUND_FOR);
}

// The sheet's PageSpec works with whole profiles, while the test run and the exported functions
// work with an AlertConfig. This function and the next one bridge the two.
void SaveProfile(HWND page, AlertProfile* profile) { AudioAlertPage_Save(page, profile->GetAlertConfig()); }
bool ValidateProfile(HWND page, AlertProfile* profile) {
  return AudioAlertPage_Validate(page, profile->GetAlertConfig(), profile->GetEditMode());
}
int NextPage(const AlertProfile*) { return kWizEmail; }
// Back leads to the monitor page that fits the profile's monitor type, so it is looked up each
// time.
int BackPage(const AlertProfile* profile) { return GetPageIndex(profile->GetMonitorConfig()->GetMonitorType()); }

const PageSpec kSpec = AlertPageSpec(kShownAudio, kHelpContext, &SaveProfile, &ValidateProfile, &NextPage, &BackPage);

// Starts the file dialog from what the edit holds. "C:\sounds\bell.wav" opens C:\sounds with
// bell.wav preset; a bare name is looked for in vxm_alrt under the base folder; an empty edit
// presets default.wav there.
void Browse(HWND page) {
  char text[2048] = "";
  GetItemText(page, IDC_AUDIO_FILE, text, sizeof text);
  char folder[MAX_PATH * 2] = "";
  VXUI_ConstructFullFilename(Context().base_folder, "vxm_alrt\\", folder);
  char file[2048] = "default.wav";
  if (*text) {
    // Ending the text at its last backslash leaves the folder in text and the file name right
    // after the cut.
    if (char* slash = strrchr(text, '\\')) {
      *slash = '\0';
      lstrcpynA(folder, text, sizeof folder);
      lstrcpynA(file, slash + 1, sizeof file);
    } else {
      lstrcpynA(file, text, sizeof file);
    }
  }
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = page;
  ofn.hInstance = Context().instance;
  // The filter list must end with two nulls: the one written here and the terminator of the
  // literal.
  ofn.lpstrFilter = "Wave Files (*.wav)\0*.WAV\0";
  ofn.nFilterIndex = 1;
  // Used both ways: it presets the name, and on OK it receives the full path. That is why it is
  // copied out of text instead of pointing into it.
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = "Select a WAV file";
  ofn.lpstrDefExt = "WAV";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancel returns zero and leaves the edit as it was.
  if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(page, IDC_AUDIO_FILE, file);
}

// The label is put on the copy that RunPageTest makes, so the profile's own alert keeps its name.
void Test(HWND page) {
  RunPageTest(page, g_page.profile, kAudioKind, &AudioAlertPage_Save, &AudioAlertPage_Validate,
              [](AlertConfig* copy) {
                if (AudioAlert* audio = copy->GetAudioAlert()) audio->SetProfileName("Test Audio");
              });
}

}  // namespace

// Must run after every change of a check or radio button on this page. IDC_AUDIO_ENABLE is not in
// the list, since a disabled check box could not turn the alert on again.
void AudioAlertPage_EnableControls(HWND page) {
  const bool on = Checked(page, IDC_AUDIO_ENABLE);
  for (int id : {IDC_AUDIO_BEEP, IDC_AUDIO_WAVE, IDC_AUDIO_EXAMPLE, IDC_AUDIO_SOUND_NOTE, IDC_AUDIO_DURATION_NOTE,
                 IDC_ALERT_GROUP2, IDC_AUDIO_DURATION_GROUP, IDC_AUDIO_SECONDS_LABEL, IDC_AUDIO_LOOPS_LABEL,
                 IDC_AUDIO_SOUND_FOR, IDC_AUDIO_REPEAT, IDC_ALERT_TEST})
    Enable(page, id, on);
  // The file controls need both the alert switched on and the wave option chosen. The count and
  // seconds controls below follow the same pattern.
  const bool wave = on && Checked(page, IDC_AUDIO_WAVE);
  Enable(page, IDC_AUDIO_FILE, wave);
  Enable(page, IDC_AUDIO_BROWSE, wave);
  const bool repeat = on && Checked(page, IDC_AUDIO_REPEAT);
  Enable(page, IDC_AUDIO_LOOPS, repeat);
  Enable(page, IDC_AUDIO_LOOPS_SPIN, repeat);
  const bool seconds = on && Checked(page, IDC_AUDIO_SOUND_FOR);
  Enable(page, IDC_AUDIO_SECONDS, seconds);
  Enable(page, IDC_AUDIO_SECONDS_SPIN, seconds);
}

// Both numbers are stored whichever time option is chosen, so switching the option later brings
// the other value back.
void AudioAlertPage_Save(HWND page, AlertConfig* config) {
  config->SetAudioEnabled(Checked(page, IDC_AUDIO_ENABLE));
  AudioAlert* audio = config->GetAudioAlert();
  if (!audio) return;
  audio->PlayMode = Checked(page, IDC_AUDIO_BEEP) ? 0 : 1;
  char file[2048] = "";
  GetItemText(page, IDC_AUDIO_FILE, file, sizeof file);
  audio->SetFile(file);
  audio->TimeMode = Checked(page, IDC_AUDIO_REPEAT) ? 1 : 0;
  // Text without leading digits reads as 0, which the check refuses when this count is the one in
  // use.
  audio->LoopTime = static_cast<int32_t>(GetItemNumber(page, IDC_AUDIO_LOOPS));
  audio->SecondsTime = static_cast<int32_t>(GetItemNumber(page, IDC_AUDIO_SECONDS));
}

// Reads the settings and not the controls, so a save has to come first. An alert that is off or
// absent passes whatever its values are.
bool AudioAlertPage_Validate(HWND page, AlertConfig* config, uint32_t edit_mode) {
  const AudioAlert* audio = config->GetAudioAlert();
  if (!config->IsAudioEnabled() || !audio) return true;
  // The page has a different index in the wizard than in the edit sheet, and FailCheck needs the
  // one for the sheet that is open.
  const int index = SheetIndex(edit_mode, kEditAudio, kWizAudio);
  if (audio->PlayMode == 1 && (!audio->GetFile() || !*audio->GetFile()))
    return FailCheck(page, index, IDC_AUDIO_FILE, "You must enter a wave file name.");
  // Only the number in use is checked. With Repeat chosen a count of 31 is refused, while a
  // seconds value of 500 passes until that option is selected.
  if (audio->TimeMode != 0) {
    if (audio->LoopTime < kLoopMin || audio->LoopTime > kLoopMax)
      return FailCheck(page, index, IDC_AUDIO_LOOPS, "You must enter a valid loop count (1 - 30).");
  } else if (audio->SecondsTime < kSecondsMin || audio->SecondsTime > kSecondsMax) {
    return FailCheck(page, index, IDC_AUDIO_SECONDS, "You must enter a valid duration (1 - 120).");
  }
  return true;
}

INT_PTR CALLBACK AudioAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      AlertProfile* profile = BeginPage(page, g_page, lparam);
      DecoratePage(page, {IDC_ALERT_GROUP, IDC_ALERT_GROUP2, IDC_AUDIO_DURATION_GROUP});
      SendDlgItemMessageA(page, IDC_AUDIO_FILE, EM_LIMITTEXT, kFileLimit, 0);
      // Four characters allow up to 9999; the real range is kept by the spin and the check.
      SendDlgItemMessageA(page, IDC_AUDIO_LOOPS, EM_LIMITTEXT, 4, 0);
      SendDlgItemMessageA(page, IDC_AUDIO_SECONDS, EM_LIMITTEXT, 4, 0);
      if (profile && profile->GetAlertConfig()) Load(page, profile->GetAlertConfig());
      AudioAlertPage_EnableControls(page);
      return TRUE;
    }
    case WM_DESTROY:
      UndecoratePage(page);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // These two spins are handled before HandlePageNotify, which knows only the poll and
      // downtime spins of the monitor pages.
      if (header->code == UDN_DELTAPOS &&
          (header->idFrom == IDC_AUDIO_LOOPS_SPIN || header->idFrom == IDC_AUDIO_SECONDS_SPIN)) {
        // Only the sign is used, so a spin that speeds up while held down still moves by one each
        // time.
        const int delta = reinterpret_cast<const NMUPDOWN*>(lparam)->iDelta;
        // A delta of 0 or less adds one.
        if (header->idFrom == IDC_AUDIO_LOOPS_SPIN)
          StepEditNumber(page, IDC_AUDIO_LOOPS, delta <= 0 ? -1 : 1, kLoopMin, kLoopMax);
        else
          StepEditNumber(page, IDC_AUDIO_SECONDS, delta <= 0 ? -1 : 1, kSecondsMin, kSecondsMax);
        // A nonzero answer stops the up-down control from moving its own position; the edit
        // already holds the new number.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_AUDIO_ENABLE:
          // Switching the alert on with neither sound chosen selects the beep, since a save with
          // no choice would store a wave file.
          if (!Checked(page, IDC_AUDIO_BEEP) && !Checked(page, IDC_AUDIO_WAVE))
            CheckDlgButton(page, IDC_AUDIO_BEEP, BST_CHECKED);
          AudioAlertPage_EnableControls(page);
          return TRUE;
        case IDC_AUDIO_BEEP:
        case IDC_AUDIO_WAVE:
          // Sets one button and clears the others between the two ids, so the ids of the pair must
          // stay next to each other.
          CheckRadioButton(page, IDC_AUDIO_BEEP, IDC_AUDIO_WAVE, LOWORD(wparam));
          AudioAlertPage_EnableControls(page);
          return TRUE;
        case IDC_AUDIO_SOUND_FOR:
        case IDC_AUDIO_REPEAT:
          CheckRadioButton(page, IDC_AUDIO_REPEAT, IDC_AUDIO_SOUND_FOR, LOWORD(wparam));
          AudioAlertPage_EnableControls(page);
          return TRUE;
        case IDC_AUDIO_BROWSE:
          Browse(page);
          AudioAlertPage_EnableControls(page);
          return TRUE;
        case IDC_ALERT_TEST:
          Test(page);
          AudioAlertPage_EnableControls(page);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxalrt::editor
