// The track menu's "Set Default Track Properties": what each tick copies from
// a track into the preferences, the restore of one type's built-in defaults,
// and the dialog as the user clicks it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/storage/trackstream.h"
#include "shell/files/trackdefaults.h"
#include "timeline/headers/trackdefaultsdialog.h"

namespace {

constexpr wchar_t kZeroAudioFx[] = L"{00000000-0000-0000-0000-000000000000}";

// Gives each test one project with an audio and a video track. Their heights, volume, pan type,
// compositing and automation are set to marked values such as 91, 123 and 0.5, so a copied
// property can be told from one left alone.
class TrackDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog tests write to the global preferences, so the whole block is kept here and put
    // back in TearDown.
    saved_ = new AppPrefs(g_appPrefs);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio_, project_, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project_, QZTRACK_VIDEO, -1, L"Camera", FALSE)));
    audio_->audio.volume = 0.5f;
    audio_->audio.panType = 2;
    audio_->height = 91;
    // Works out to 15: the mode sits above the two low flag bits, so 3 becomes 12 and the flags
    // add 3. The input monitor case expects the mode back as 3 and monitoring as 1.
    audio_->audio.monitorPhase = (3u << 2) | 0x2u | 0x1u;  // mode 3, monitor on, phase inverted
    audio_->flags |= QZTRACK_F_AUTOMATION_CTRLS;
    Track_SetAutomationModes(audio_, 1, 1, 1);
    video_->height = 123;
    video_->video.blocks[0].mode = -1;
    // Each part of the GUID differs, so a swapped or unpadded part would show in the text expected
    // below: the bytes 1 and 2 become the group 0102, and the other six become 030405060708.
    video_->video.blocks[0].compositor = GUID{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    Track_SetAutomationModes(video_, 0, 1, 0);
  }
  // Runs even when an ASSERT ends SetUp early, which is why the project is tested for null first.
  void TearDown() override {
    if (project_) Project_Destroy(project_, TRUE, FALSE);
    g_appPrefs = *saved_;
    delete saved_;
  }
  AppPrefs* saved_ = nullptr;
  QZPROJECT* project_ = nullptr;
  QZTRACK* audio_ = nullptr;
  QZTRACK* video_ = nullptr;
};

TEST_F(TrackDefaultsTest, EachTickCopiesItsPropertyOfTheTrackAndNothingElse) {
  const AppPrefs built{};
  // Pairs one choice bit with a check that holds only once that property has been copied. A check
  // must fail on the built-in preferences, because the inner loop also runs it against blocks
  // where its own bit was not asked for.
  struct Case {
    const char* name;
    uint32_t choice;
    std::function<bool(const AppPrefs&)> copied;
  };
  const Case cases[] = {
      {"volume", kTrackDefaultsAudioVolume, [](const AppPrefs& p) { return p.defaultTrackVolume == 0.5f; }},
      {"pan type", kTrackDefaultsAudioPanType, [](const AppPrefs& p) { return p.defaultTrackPanType == 2; }},
      {"audio height", kTrackDefaultsAudioHeight, [](const AppPrefs& p) { return p.defaultAudioTrackHeight == 91; }},
      {"input monitor", kTrackDefaultsAudioInputMonitor,
       [](const AppPrefs& p) { return p.inputMonitoringOnNewTracks == 1 && p.audioTrackDefaultMonitorMode == 3; }},
      {"audio automation", kTrackDefaultsAudioAutomation,
       [](const AppPrefs& p) {
         return p.audioShowAutomationCtrls == 1 && p.audioAutomationState == 1 && p.audioAutomationWriteMode == 1 &&
                p.audioAutomationAdjustment == 1;
       }},
      {"compositing", kTrackDefaultsVideoCompositing,
       [](const AppPrefs& p) {
         return p.defaultCompositingMode == -1 &&
                std::wstring(p.defaultCompositorGuid) == L"{12345678-9ABC-DEF0-0102-030405060708}";
       }},
      {"video height", kTrackDefaultsVideoHeight, [](const AppPrefs& p) { return p.defaultVideoTrackHeight == 123; }},
      {"video automation", kTrackDefaultsVideoAutomation,
       [](const AppPrefs& p) {
         // The track was given 0, 1, 0, so the state is expected as 0 and the write mode as 1.
         return p.videoShowAutomationCtrls == 0 && p.videoAutomationState == 0 && p.videoAutomationWriteMode == 1;
       }},
  };
  for (const Case& c : cases) {
    // A fresh block for each case keeps an earlier copy from counting as this one's.
    AppPrefs prefs{};
    // Relies on the order of the constants: the video choices in the table are numerically at or
    // above the compositing one, the audio choices below it.
    QZTRACK* track = c.choice >= kTrackDefaultsVideoCompositing ? video_ : audio_;
    ASSERT_EQ(TrackDefaults_Copy(track, c.choice, &prefs), S_OK) << c.name;
    EXPECT_TRUE(c.copied(prefs)) << c.name;
    // Every other case's property is still the built-in one.
    for (const Case& other : cases)
      if (other.choice != c.choice) EXPECT_FALSE(other.copied(prefs)) << c.name << " also copied " << other.name;
  }
  // The boxes of the other type do nothing on a track.
  AppPrefs prefs{};
  ASSERT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsVideoHeight | kTrackDefaultsVideoCompositing, &prefs), S_OK);
  // Comparing the bytes covers the whole block without naming fields. Choices of the other type
  // still return S_OK.
  EXPECT_EQ(std::memcmp(&prefs, &built, sizeof prefs), 0);
}

TEST_F(TrackDefaultsTest, EffectsOfATrackWithoutPlugInsAreFourEmptyPlaces) {
  AppPrefs prefs{};
  ASSERT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsAudioFx, &prefs), S_OK);
  // The audio places hold the GUID text with braces and the video places without, so the two lists
  // need different expected strings.
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(prefs.insertEffect[i], kZeroAudioFx) << i;
  ASSERT_EQ(TrackDefaults_Copy(video_, kTrackDefaultsVideoFx, &prefs), S_OK);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(prefs.defaultVideoTrackFx[i], L"00000000-0000-0000-0000-000000000000") << i;
}

TEST_F(TrackDefaultsTest, RestoringOnAVideoTrackPutsBackOnlyTheVideoDefaults) {
  const AppPrefs built{};
  AppPrefs prefs{};
  ASSERT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsAudioHeight | kTrackDefaultsAudioVolume, &prefs), S_OK);
  ASSERT_EQ(TrackDefaults_Copy(video_, kTrackDefaultsVideoHeight | kTrackDefaultsVideoCompositing, &prefs), S_OK);
  // Restore wins over the height tick sent with it: the height ends as the built-in one, not the
  // track's 123. Compositing goes back too, though its bit is not set.
  ASSERT_EQ(TrackDefaults_Copy(video_, kTrackDefaultsRestore | kTrackDefaultsVideoHeight, &prefs), S_OK);
  EXPECT_EQ(prefs.defaultVideoTrackHeight, built.defaultVideoTrackHeight);
  EXPECT_EQ(prefs.defaultCompositingMode, built.defaultCompositingMode);
  EXPECT_STREQ(prefs.defaultCompositorGuid, built.defaultCompositorGuid);
  EXPECT_EQ(prefs.defaultAudioTrackHeight, 91) << "the audio defaults stay";
  EXPECT_EQ(prefs.defaultTrackVolume, 0.5f);
  // Only the audio values still differ at this point, so restoring them must bring back the whole
  // block.
  ASSERT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsRestore, &prefs), S_OK);
  EXPECT_EQ(std::memcmp(&prefs, &built, sizeof prefs), 0) << "both types restored: the built-in block";
}

TEST_F(TrackDefaultsTest, BadArgumentsAreRefused) {
  AppPrefs prefs{};
  EXPECT_EQ(TrackDefaults_Copy(nullptr, kTrackDefaultsAudioVolume, &prefs), E_POINTER);
  EXPECT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsAudioVolume, nullptr), E_POINTER);
  const int type = audio_->type;
  audio_->type = 4;  // a MIDI track
  EXPECT_EQ(TrackDefaults_Copy(audio_, kTrackDefaultsAudioVolume, &prefs), E_INVALIDARG);
  // The track is still part of the project that TearDown destroys, so it gets its real type back.
  audio_->type = type;
}

// The dialog as the user meets it: the boxes of the track's type, the last
// choice ticked, clicks on the boxes and then OK or Cancel.
struct DialogUser {
  // Has to end by clicking OK or Cancel, because Run waits for the dialog to close.
  std::function<void(HWND)> act;
  bool seen = false;
  bool otherTypeDisabled = false;
  bool lastChoiceShown = false;
  uint32_t lastChoice = 0;
  int trackType = 0;
};
// A timer callback has no parameter for the test's own data, so this carries the user to
// ActInDialog. It is set only while Run waits.
DialogUser* g_user = nullptr;

// Presses and releases at the middle of the button. The release must fall inside the button for
// Windows to count a click, and the dialog then gets its usual notification.
void TrackDefaultsClick(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(button, WM_LBUTTONUP, 0, at);
}

// Returning TRUE goes on to the next window and FALSE ends the search. The result is written only
// on a match, so the caller's null means that no visible dialog has this title yet.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (std::wstring(title) != L"Set Default Track Properties" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Called from the message loop that runs while the dialog is open. Until the dialog is visible it
// returns with the timer still alive, and so tries again at the next tick.
void CALLBACK ActInDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_user) return;
  // Stopped before acting, so a later tick cannot click a second time.
  KillTimer(nullptr, timer);
  g_user->seen = true;
  const bool audio = g_user->trackType == QZTRACK_AUDIO;
  g_user->otherTypeDisabled = !IsWindowEnabled(GetDlgItem(dialog, audio ? IDC_DEFAULTS_VIDEO_HEIGHT : IDC_DEFAULTS_AUDIO_HEIGHT)) &&
                              IsWindowEnabled(GetDlgItem(dialog, audio ? IDC_DEFAULTS_AUDIO_HEIGHT : IDC_DEFAULTS_VIDEO_HEIGHT));
  // Compares two truth values, so it fails both when the volume box lacks a tick it should have
  // and when it has one it should not.
  g_user->lastChoiceShown = (IsDlgButtonChecked(dialog, IDC_DEFAULTS_AUDIO_VOLUME) == BST_CHECKED) ==
                            ((g_user->lastChoice & kTrackDefaultsAudioVolume) != 0);
  g_user->act(dialog);
}

class TrackDefaultsDialogTest : public TrackDefaultsTest {
 protected:
  // Starts the timer before opening the dialog, since the call returns only after the dialog has
  // closed. The last choice is noted first because OK overwrites it.
  HRESULT Run(QZTRACK* track, std::function<void(HWND)> act) {
    user_.act = std::move(act);
    user_.trackType = track->type;
    user_.lastChoice = g_appPrefs.trackDefaultsChoice;
    g_user = &user_;
    SetTimer(nullptr, 0, 30, &ActInDialog);
    const HRESULT hr = TrackDefaults_SetFromTrack(nullptr, track);
    g_user = nullptr;
    return hr;
  }
  DialogUser user_;
};

TEST_F(TrackDefaultsDialogTest, TickedHeightAndOkBecomeTheDefaultAndTheLastChoice) {
  // The volume box therefore opens ticked, and the first click clears it. Only the height is left
  // to copy and to remember.
  g_appPrefs.trackDefaultsChoice = kTrackDefaultsAudioVolume;
  const float volume = g_appPrefs.defaultTrackVolume;
  EXPECT_EQ(Run(audio_,
                [](HWND dialog) {
                  TrackDefaultsClick(GetDlgItem(dialog, IDC_DEFAULTS_AUDIO_VOLUME));  // off again
                  TrackDefaultsClick(GetDlgItem(dialog, IDC_DEFAULTS_AUDIO_HEIGHT));
                  TrackDefaultsClick(GetDlgItem(dialog, IDOK));
                }),
            1);
  ASSERT_TRUE(user_.seen);
  EXPECT_TRUE(user_.otherTypeDisabled);
  EXPECT_TRUE(user_.lastChoiceShown);
  EXPECT_EQ(g_appPrefs.defaultAudioTrackHeight, 91);
  EXPECT_EQ(g_appPrefs.defaultTrackVolume, volume) << "volume was unticked";
  EXPECT_EQ(g_appPrefs.trackDefaultsChoice, static_cast<uint32_t>(kTrackDefaultsAudioHeight));
  // A new audio track starts as high as the track the defaults came from.
  QZTRACK* fresh = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&fresh, project_, QZTRACK_AUDIO, -1, L"New", FALSE)));
  EXPECT_EQ(fresh->height, 91);
}

TEST_F(TrackDefaultsDialogTest, CancelChangesNoPreference) {
  const AppPrefs before = g_appPrefs;
  // The result is 1 for Cancel as well as for OK, so it does not tell whether anything was
  // changed.
  EXPECT_EQ(Run(video_,
                [](HWND dialog) {
                  TrackDefaultsClick(GetDlgItem(dialog, IDC_DEFAULTS_VIDEO_HEIGHT));
                  TrackDefaultsClick(GetDlgItem(dialog, IDCANCEL));
                }),
            1);
  ASSERT_TRUE(user_.seen);
  EXPECT_TRUE(user_.otherTypeDisabled);
  // The whole block is compared, so the remembered choice must not have taken up the height tick
  // either.
  EXPECT_EQ(std::memcmp(&before, &g_appPrefs, sizeof before), 0);
}

TEST_F(TrackDefaultsDialogTest, RestoreGreysTheTypesBoxesAndPutsItsDefaultsBack) {
  // Both heights are set by hand: afterwards the video one must be the built-in value and the
  // audio one must still read 150.
  g_appPrefs.defaultVideoTrackHeight = 200;
  g_appPrefs.defaultAudioTrackHeight = 150;
  bool greyed = false;
  EXPECT_EQ(Run(video_,
                [&](HWND dialog) {
                  TrackDefaultsClick(GetDlgItem(dialog, IDC_DEFAULTS_RESTORE));
                  // Read inside the callback, because the box no longer exists once the dialog has
                  // closed.
                  greyed = !IsWindowEnabled(GetDlgItem(dialog, IDC_DEFAULTS_VIDEO_HEIGHT));
                  TrackDefaultsClick(GetDlgItem(dialog, IDOK));
                }),
            1);
  EXPECT_TRUE(greyed);
  EXPECT_EQ(g_appPrefs.defaultVideoTrackHeight, AppPrefs{}.defaultVideoTrackHeight);
  EXPECT_EQ(g_appPrefs.defaultAudioTrackHeight, 150);
  EXPECT_EQ(g_appPrefs.trackDefaultsChoice & kTrackDefaultsRestore, 0u) << "the restore tick is not kept";
}

TEST_F(TrackDefaultsDialogTest, TheProgramInstallsTheDialogBehindTheTrackMenu) {
  TrackDefaults_Install(true);
  EXPECT_NE(TrackCommands_DefaultsDialog(), nullptr);
  // Taking the dialog out again also leaves none installed for the tests that follow.
  TrackDefaults_Install(false);
  EXPECT_EQ(TrackCommands_DefaultsDialog(), nullptr);
}

}  // namespace
