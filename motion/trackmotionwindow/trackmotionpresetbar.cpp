/*
 * Fills the preset combo box for the shown row and carries out choosing, saving and deleting a
 * preset. The item data of a stored preset's entry is its number in the settings store, while
 * entry 0 is the built-in default and has no record there. The window's presetBase remembers which
 * list the combo holds, and FillPresets rebuilds the combo when the set or row asks for another
 * list. Choosing a preset writes a keyframe at the cursor inside one undo step.
 */
#include <cstring>

#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/projectlock.h"
#include "motion/presets/keyframepresets.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionwindow/trackmotionpresets.h"
#include "motion/trackmotionwindow/trackmotionwindowparts.h"

namespace {

constexpr UINT kDefaultItem = 17464;
constexpr UINT kUntitled = 17538;
constexpr UINT kCannotSave = 16092;
constexpr UINT kCannotDelete = 16093;

// An empty string counts as missing, so the fallback stands in for it as well as for null.
const wchar_t* TrackMotionPresetBarText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

HQZMETRIC Store() { return TrackMotionWindow_Settings(); }

// Refills the combo from the store. A negative select leaves no entry chosen and shows the
// untitled text instead.
void Rebuild(TrackMotionWindow* w, int select) {
  HWND combo = w->presetCombo;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  TrackMotionData* set = tmwindow::Resolve(w);
  if (!set) return;
  w->presetBase = TrackMotionPresets_Base(set, w->row);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TrackMotionPresetBarText(kDefaultItem, L"(Default)")));
  const int count = KeyframePresets_Count(Store(), w->presetBase);
  for (int n = 1; n <= count; ++n) {
    wchar_t name[kKeyframePresetNameCharacters] = L"";
    KeyframePresets_GetName(Store(), w->presetBase, n, name, kKeyframePresetNameCharacters);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The item data ties the entry to its preset number. A negative result is a combo error, and
    // then there is no entry to mark.
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), n);
  }
  if (select >= 0) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  } else {
    // Clearing the selection also empties the edit field, so the text has to be set after it.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(combo, TrackMotionPresetBarText(kUntitled, L"(Untitled)"));
  }
}

void Complain(TrackMotionWindow* w, UINT id, const wchar_t* fallback, const wchar_t* name) {
  wchar_t text[512];
  swprintf(text, 512, L"%ls\n\n%ls", TrackMotionPresetBarText(id, fallback), name);
  QzErrorHandler_ShowText(w->window, nullptr, text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

namespace tmwindow {

void FillPresets(TrackMotionWindow* w) {
  if (!w || !w->presetCombo) return;
  TrackMotionData* set = Resolve(w);
  if (!set) {
    SendMessageW(w->presetCombo, CB_RESETCONTENT, 0, 0);
    w->presetBase = 0;
    return;
  }
  // A rebuild drops the selection and whatever name is typed in, so it is done only when the row's
  // list is another one.
  if (TrackMotionPresets_Base(set, w->row) != w->presetBase) Rebuild(w, -1);
}

HRESULT SelectPreset(TrackMotionWindow* w, int item) {
  TrackMotionData* set = Resolve(w);
  if (!set || item < 0) return E_UNEXPECTED;
  const int n = item == 0 ? 0 : static_cast<int>(SendMessageW(w->presetCombo, CB_GETITEMDATA, item, 0));
  TrackMotionAnyKeyframe preset;
  HRESULT hr = TrackMotionPresets_Recall(Store(), set, w->row, n, w->cursor, &preset);
  // A failed recall does not stop the edit: the keyframe then holds the record defaults, it is
  // still stored, and the failure code is returned at the end.
  if (!BeginStep(w, kTmUndoKeyframeOp)) return E_FAIL;
  {
    ProjectLockGuard lock(ProjectOf(w), QZLOCK_MODIFY);
    const int index = TrackMotion_InsertKeyframe(set, w->row, w->cursor, FALSE);
    if (index >= 0) {
      auto* k = QzList_Item<TrackMotionKeyframeHead>(TrackMotion_RowList(set, w->row), index);
      // The copy below overwrites the whole item, so the flags and script id of the keyframe in
      // the row are kept aside and put back.
      const uint32_t flags = k->flags;
      const int32_t scriptId = k->scriptId;
      std::memcpy(k, &preset, static_cast<size_t>(TrackMotion_RowItemSize(w->row)));
      k->time = w->cursor;
      k->flags = flags;
      k->scriptId = scriptId;
    } else {
      hr = E_OUTOFMEMORY;
    }
  }
  EndStep(w, true);
  AfterStore(w);
  return hr;
}

HRESULT SavePreset(TrackMotionWindow* w) {
  TrackMotionData* set = Resolve(w);
  if (!set) return E_UNEXPECTED;
  wchar_t name[kKeyframePresetNameCharacters] = L"";
  GetWindowTextW(w->presetCombo, name, kKeyframePresetNameCharacters);
  HWND combo = w->presetCombo;
  int item = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  if (item < 0 && name[0])
    item = static_cast<int>(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)));
  const int count = KeyframePresets_Count(Store(), w->presetBase);
  // Entry 0 gives 0 and is refused below. An unknown name gets the next number: with 3 stored
  // presets it becomes preset 4, refused only beyond kKeyframePresetMax.
  int n = item > 0 ? static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, item, 0)) : (item == 0 ? 0 : count + 1);
  if (n <= 0 || n > kKeyframePresetMax) {
    Complain(w, kCannotSave, L"A built-in preset cannot be saved or replaced. Please choose a unique name.", name);
    return E_ACCESSDENIED;
  }
  const HRESULT hr = TrackMotionPresets_Store(Store(), set, w->row, n, w->cursor, name);
  if (FAILED(hr)) return hr;
  Rebuild(w, n);
  return S_OK;
}

HRESULT DeletePreset(TrackMotionWindow* w) {
  if (!Resolve(w)) return E_UNEXPECTED;
  HWND combo = w->presetCombo;
  const int item = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // No selection and the default entry both give 0, which the range check turns away.
  const int n = item > 0 ? static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, item, 0)) : 0;
  if (n <= 0 || n > kKeyframePresetMax) {
    wchar_t name[kKeyframePresetNameCharacters] = L"";
    GetWindowTextW(combo, name, kKeyframePresetNameCharacters);
    Complain(w, kCannotDelete, L"A built-in preset cannot be deleted.", name);
    return E_ACCESSDENIED;
  }
  const HRESULT hr = KeyframePresets_Delete(Store(), w->presetBase, n);
  if (FAILED(hr)) return hr;
  Rebuild(w, -1);
  return S_OK;
}

}  // namespace tmwindow
