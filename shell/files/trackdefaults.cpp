/*
 * Copies chosen settings of an audio or video track into the preferences for new tracks, or puts
 * the built-in defaults back. TrackDefaults_SetFromTrack runs the dialog, which collects the
 * choice as a set of flag bits, then hands it to TrackDefaults_Copy and remembers it for the next
 * time. TrackDefaults_Copy does the work without any window and can write to any AppPrefs given to
 * it. The timeline reaches the dialog through the static object that TrackDefaults_Install
 * registers.
 */
#include "shell/files/trackdefaults.h"

#include <objbase.h>

#include <cwchar>

#include "framework/appprefs.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/mixer/trackfx.h"
#include "model/storage/trackstream.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/headers/trackdefaultsdialog.h"

namespace {

constexpr int kDefaultFxSlots = 4;
// A braced id takes 38 characters and its terminator, so 40 is enough.
constexpr int kFxIdChars = 40;
constexpr wchar_t kNoAudioFx[] = L"{00000000-0000-0000-0000-000000000000}";
// Written without braces, unlike the audio one; the two lists keep their ids in different forms.
constexpr wchar_t kNoVideoFx[] = L"00000000-0000-0000-0000-000000000000";
// These cut up monitorPhase: bit 1 is the switch and bits 2 to 4 hold the mode. A value of 0x0E
// has the switch on and mode 0x0C >> 2 = 3.
constexpr uint32_t kMonitorSwitchBit = 0x2;
constexpr uint32_t kMonitorModeMask = 0x1C;
constexpr int kMonitorModeShift = 2;

// Ties a check box to its bit in the choice and to the track type it applies to. The dialog fills,
// enables and reads its boxes by walking the table, so a new box needs a row there; the restore
// box has none and is handled by itself.
struct ChoiceBox {
  WORD id;
  uint32_t flag;
  int type;  // the track type whose box it is
};
constexpr ChoiceBox kBoxes[] = {
    {IDC_DEFAULTS_AUDIO_VOLUME, kTrackDefaultsAudioVolume, QZTRACK_AUDIO},
    {IDC_DEFAULTS_AUDIO_PAN_TYPE, kTrackDefaultsAudioPanType, QZTRACK_AUDIO},
    {IDC_DEFAULTS_AUDIO_HEIGHT, kTrackDefaultsAudioHeight, QZTRACK_AUDIO},
    {IDC_DEFAULTS_AUDIO_FX, kTrackDefaultsAudioFx, QZTRACK_AUDIO},
    {IDC_DEFAULTS_AUDIO_INPUT_MONITOR, kTrackDefaultsAudioInputMonitor, QZTRACK_AUDIO},
    {IDC_DEFAULTS_AUDIO_AUTOMATION, kTrackDefaultsAudioAutomation, QZTRACK_AUDIO},
    {IDC_DEFAULTS_VIDEO_COMPOSITING, kTrackDefaultsVideoCompositing, QZTRACK_VIDEO},
    {IDC_DEFAULTS_VIDEO_HEIGHT, kTrackDefaultsVideoHeight, QZTRACK_VIDEO},
    {IDC_DEFAULTS_VIDEO_FX, kTrackDefaultsVideoFx, QZTRACK_VIDEO},
    {IDC_DEFAULTS_VIDEO_AUTOMATION, kTrackDefaultsVideoAutomation, QZTRACK_VIDEO},
};

void CopyText(wchar_t (&to)[kFxIdChars], const wchar_t* from) {
  wcsncpy(to, from, kFxIdChars - 1);
  // wcsncpy writes no terminator when the source fills the whole count, so the last place is set
  // by hand; longer text is cut at 39 characters.
  to[kFxIdChars - 1] = 0;
}

// Resets the same fields that CopyAudio can write and leaves the video ones alone. A field added
// to one of the two belongs in the other as well.
void RestoreAudio(AppPrefs* prefs, const AppPrefs& built) {
  prefs->defaultTrackVolume = built.defaultTrackVolume;
  prefs->defaultTrackPanType = built.defaultTrackPanType;
  prefs->defaultAudioTrackHeight = built.defaultAudioTrackHeight;
  for (int i = 0; i < kDefaultFxSlots; ++i) CopyText(prefs->insertEffect[i], built.insertEffect[i]);
  prefs->inputMonitoringOnNewTracks = built.inputMonitoringOnNewTracks;
  prefs->audioTrackDefaultMonitorMode = built.audioTrackDefaultMonitorMode;
  prefs->audioShowAutomationCtrls = built.audioShowAutomationCtrls;
  prefs->audioAutomationWriteMode = built.audioAutomationWriteMode;
  prefs->audioAutomationAdjustment = built.audioAutomationAdjustment;
  prefs->audioAutomationState = built.audioAutomationState;
}

// The video counterpart, matching the fields of CopyVideo.
void RestoreVideo(AppPrefs* prefs, const AppPrefs& built) {
  prefs->defaultCompositingMode = built.defaultCompositingMode;
  CopyText(prefs->defaultCompositorGuid, built.defaultCompositorGuid);
  prefs->defaultVideoTrackHeight = built.defaultVideoTrackHeight;
  for (int i = 0; i < kDefaultFxSlots; ++i) CopyText(prefs->defaultVideoTrackFx[i], built.defaultVideoTrackFx[i]);
  prefs->videoShowAutomationCtrls = built.videoShowAutomationCtrls;
  prefs->videoAutomationWriteMode = built.videoAutomationWriteMode;
  prefs->videoAutomationAdjustment = built.videoAutomationAdjustment;
  prefs->videoAutomationState = built.videoAutomationState;
}

// The class ids of the first four plug-ins of the track's chain, braced; the
// zero id where the chain has fewer.
void CopyAudioFx(QZTRACK* track, AppPrefs* prefs) {
  const int count = Track_GetAudioFxCount(track);
  for (int i = 0; i < kDefaultFxSlots; ++i) {
    CLSID id{};
    wchar_t text[kFxIdChars] = {};
    // Whatever goes wrong, the slot is still written, so no plug-in of the former defaults stays
    // behind. A chain of two fills slots 0 and 1 and puts the zero id in slots 2 and 3.
    if (i < count && SUCCEEDED(Track_GetAudioFxClassId(track, i, &id)) && StringFromGUID2(id, text, kFxIdChars) > 0)
      CopyText(prefs->insertEffect[i], text);
    else
      CopyText(prefs->insertEffect[i], kNoAudioFx);
  }
}

// The id strings of the first four effects of the track's chain.
void CopyVideoFx(QZTRACK* track, AppPrefs* prefs) {
  const CVideoEffectChain* chain = track->video.fxChain;
  // A track without a chain counts as one with no effects, which clears the four slots.
  const int count = chain ? chain->Count() : 0;
  for (int i = 0; i < kDefaultFxSlots; ++i) {
    wchar_t text[kFxIdChars] = {};
    const CVideoPluginInstance* instance = i < count ? chain->GetAt(i) : nullptr;
    // An instance without a descriptor or with an empty id string gets the zero id, like a missing
    // one.
    if (instance && instance->descriptor && SUCCEEDED(instance->descriptor->GetIdString(text, kFxIdChars)) && text[0])
      CopyText(prefs->defaultVideoTrackFx[i], text);
    else
      CopyText(prefs->defaultVideoTrackFx[i], kNoVideoFx);
  }
}

void CopyAutomation(QZTRACK* track, int32_t* shown, int32_t* writeMode, int32_t* adjustment, int32_t* state) {
  *shown = (track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? 1 : 0;
  // The state comes first here but last in this function's own parameters. All are int32_t
  // pointers, so the compiler would not notice a swap.
  Track_GetAutomationModes(track, state, writeMode, adjustment);
}

void CopyAudio(QZTRACK* track, uint32_t choice, AppPrefs* prefs) {
  const QZAUDIOTRACKSETTINGS& a = track->audio;
  if (choice & kTrackDefaultsAudioVolume) prefs->defaultTrackVolume = a.volume;
  if (choice & kTrackDefaultsAudioPanType) prefs->defaultTrackPanType = a.panType;
  if (choice & kTrackDefaultsAudioHeight) prefs->defaultAudioTrackHeight = track->height;
  if (choice & kTrackDefaultsAudioFx) CopyAudioFx(track, prefs);
  if (choice & kTrackDefaultsAudioInputMonitor) {
    prefs->inputMonitoringOnNewTracks = (a.monitorPhase & kMonitorSwitchBit) ? 1 : 0;
    prefs->audioTrackDefaultMonitorMode = static_cast<int32_t>((a.monitorPhase & kMonitorModeMask) >> kMonitorModeShift);
  }
  if (choice & kTrackDefaultsAudioAutomation)
    CopyAutomation(track, &prefs->audioShowAutomationCtrls, &prefs->audioAutomationWriteMode,
                   &prefs->audioAutomationAdjustment, &prefs->audioAutomationState);
}

void CopyVideo(QZTRACK* track, uint32_t choice, AppPrefs* prefs) {
  if (choice & kTrackDefaultsVideoCompositing) {
    const QZCOMPOSITINGBLOCK& block = track->video.blocks[0];
    prefs->defaultCompositingMode = block.mode;
    // The compositor's id matters only for mode -1; with another mode the stored id stays as it
    // was.
    if (block.mode == -1) StringFromGUID2(block.compositor, prefs->defaultCompositorGuid, kFxIdChars);
  }
  if (choice & kTrackDefaultsVideoHeight) prefs->defaultVideoTrackHeight = track->height;
  if (choice & kTrackDefaultsVideoFx) CopyVideoFx(track, prefs);
  if (choice & kTrackDefaultsVideoAutomation)
    CopyAutomation(track, &prefs->videoShowAutomationCtrls, &prefs->videoAutomationWriteMode,
                   &prefs->videoAutomationAdjustment, &prefs->videoAutomationState);
}

// Lives on the stack of TrackDefaults_SetFromTrack while the modal dialog runs. Clicks change the
// choice directly, and after Cancel it is simply dropped.
struct DialogState {
  int type;
  uint32_t choice;
};

void EnableType(HWND dialog, int type, bool enable) {
  for (const ChoiceBox& box : kBoxes)
    if (box.type == type) EnableWindow(GetDlgItem(dialog, box.id), enable);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the test
  // before the clicks are handled.
  DialogState* s = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const int other = s->type == QZTRACK_AUDIO ? QZTRACK_VIDEO : QZTRACK_AUDIO;
      // Boxes of the other track type stay visible but greyed, since their settings cannot come
      // from this track.
      EnableType(dialog, other, false);
      for (const ChoiceBox& box : kBoxes)
        if (box.type == s->type) CheckDlgButton(dialog, box.id, (s->choice & box.flag) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      if (!s || HIWORD(wParam) != BN_CLICKED) return FALSE;
      const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
      if (id == IDC_DEFAULTS_RESTORE) {
        s->choice = on ? s->choice | kTrackDefaultsRestore : s->choice & ~kTrackDefaultsRestore;
        // Restoring ignores the single choices, so their boxes are greyed. Their bits are kept and
        // apply again when the restore box is cleared.
        EnableType(dialog, s->type, !on);
        return TRUE;
      }
      for (const ChoiceBox& box : kBoxes)
        if (box.id == id) s->choice = on ? s->choice | box.flag : s->choice & ~box.flag;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

struct DefaultsDialog final : ITrackDefaultsDialog {
  HRESULT SetFromTrack(HWND owner, QZTRACK* track) override { return TrackDefaults_SetFromTrack(owner, track); }
};
DefaultsDialog g_dialog;

}  // namespace

HRESULT TrackDefaults_Copy(QZTRACK* track, uint32_t choice, AppPrefs* prefs) {
  if (!track || !prefs) return E_POINTER;
  if (track->type != QZTRACK_AUDIO && track->type != QZTRACK_VIDEO) return E_INVALIDARG;
  const bool audio = track->type == QZTRACK_AUDIO;
  // Restore wins over the other bits and resets the whole set for the track's type, whichever
  // boxes were ticked.
  if (choice & kTrackDefaultsRestore) {
    // A value-initialized AppPrefs supplies the built-in defaults; it is made once and only read.
    static const AppPrefs built{};
    if (audio) RestoreAudio(prefs, built);
    else RestoreVideo(prefs, built);
    return S_OK;
  }
  if (audio) CopyAudio(track, choice, prefs);
  else CopyVideo(track, choice, prefs);
  return S_OK;
}

HRESULT TrackDefaults_SetFromTrack(HWND owner, QZTRACK* track) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO && track->type != QZTRACK_VIDEO) return E_INVALIDARG;
  // Starts from the boxes ticked last time, with the restore bit masked out so that the dialog
  // never opens with a reset already chosen.
  DialogState state{track->type, g_appPrefs.trackDefaultsChoice & ~kTrackDefaultsRestore};
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const INT_PTR answer = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TRACK_DEFAULTS), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  // DialogBoxParamW gives -1 when the dialog could not be created; GetLastError has to be read
  // before another call can change it.
  if (answer == -1) return HRESULT_FROM_WIN32(GetLastError());
  // Cancel returns 1 (S_FALSE), the same value as a completed change, and leaves the preferences
  // and the remembered choice alone.
  if (answer != IDOK) return 1;
  const HRESULT hr = TrackDefaults_Copy(track, state.choice, &g_appPrefs);
  if (FAILED(hr)) return hr;
  // Reached only after a successful copy. The restore bit is a one-time request and is not
  // remembered, but the other ticks are.
  g_appPrefs.trackDefaultsChoice = state.choice & ~kTrackDefaultsRestore;
  return 1;
}

// Passing false registers null in place of the static dialog object.
void TrackDefaults_Install(bool install) { TrackCommands_InstallDefaultsDialog(install ? &g_dialog : nullptr); }
