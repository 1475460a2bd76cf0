/*
 * Runs the preset combo of the pan/crop window: listing, applying, saving and deleting presets for
 * the current row. The combo holds the built-in presets first and the stored ones after them, and
 * the functions translate between combo index and stored record by that order. Filling ends by
 * syncing the selection with the keyframe at the cursor, and saving and deleting both end by
 * filling again. Applying a preset writes a keyframe at the cursor as one undo step.
 */
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/event.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/presets/keyframepresets.h"

namespace {

// Entry 0, "(Default)", also serves as the single built-in of the mask row, so it has to stay
// first.
constexpr UINT kBuiltInNames[kPanCropBuiltInPositions] = {17464, 17465, 17466, 17467, 17468};
const wchar_t* const kBuiltInFallbacks[kPanCropBuiltInPositions] = {L"(Default)", L"1:1 Square", L"4:3 Standard TV",
                                                                    L"16:9 Widescreen TV", L"1.85:1 Academy"};
constexpr UINT kUntitled = 17538;
constexpr UINT kCannotSave = 16092;
constexpr UINT kCannotDelete = 16093;

// Uses the fallback when the string is missing or empty.
const wchar_t* PanCropPresetBarText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

bool MaskRow(const EventPanCropWindow* w) { return w->data && w->data->currentRow == kRowMask; }
// The first combo index of a stored preset. Record numbers start at 1, so record = index -
// BuiltIns + 1: on the mask row index 1 is record 1, and with five built-in positions index 5 is.
// The sum holds as long as the combo keeps its items in the order added.
int BuiltIns(const EventPanCropWindow* w) { return MaskRow(w) ? 1 : kPanCropBuiltInPositions; }
int Base(const EventPanCropWindow* w) { return MaskRow(w) ? kPanCropMaskPresets : kPanCropPositionPresets; }

void Complain(EventPanCropWindow* w, UINT id, const wchar_t* fallback, const wchar_t* name) {
  wchar_t text[512];
  swprintf(text, 512, L"%ls\n\n%ls", PanCropPresetBarText(id, fallback), name);
  QzErrorHandler_ShowText(w->main, nullptr, text, MB_OK | MB_ICONEXCLAMATION);
}

void SetUntitled(EventPanCropWindow* w) {
  // The selection is cleared before the text is set, so that the combo shows the text without any
  // item being selected.
  SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(w->presetCombo, PanCropPresetBarText(kUntitled, L"(Untitled)"));
}

}  // namespace

void EventPanCropWnd_FillPresets(EventPanCropWindow* w) {
  if (!w || !w->presetCombo) return;
  HWND combo = w->presetCombo;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!w->data) return;
  for (int i = 0; i < BuiltIns(w); ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PanCropPresetBarText(kBuiltInNames[i], kBuiltInFallbacks[i])));
  HQZMETRIC store = MotionSettings_Store();
  // Stored presets are capped so that built-in and stored items together do not exceed
  // kKeyframePresetMax, the same limit that saving and deleting check.
  const int stored = std::min(KeyframePresets_Count(store, Base(w)), kKeyframePresetMax - BuiltIns(w));
  for (int n = 1; n <= stored; ++n) {
    wchar_t name[kKeyframePresetNameCharacters] = L"";
    KeyframePresets_GetName(store, Base(w), n, name, kKeyframePresetNameCharacters);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // Selecting a built-in first lets the sync work: a keyframe that is not the default then turns
  // the selection into "(Untitled)". Without a selection the sync would leave the combo as it is.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EventPanCropWnd_SyncPresetCombo(w);
}

void EventPanCropWnd_SyncPresetCombo(EventPanCropWindow* w) {
  if (!w || !w->presetCombo) return;
  if (!w->data) {
    SetUntitled(w);
    return;
  }
  bool isDefault = false;
  if (MaskRow(w)) {
    PanCropMaskKeyframe k;
    EventPanCropWnd_GetCurrentMaskKeyframe(w, &k);
    // A mask keyframe counts as default when it has no mask or a mask without paths.
    isDefault = !k.mask || k.mask->PathCount() == 0;
  } else {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    isDefault = PanCropKeyframe_IsDefault(&k, w->data->sourceWidth, w->data->sourceHeight);
  }
  const int selected = static_cast<int>(SendMessageW(w->presetCombo, CB_GETCURSEL, 0, 0));
  // A changed keyframe drops a built-in name, while the name of a stored preset stays selected,
  // which lets the user save the change back to it.
  if (isDefault) SendMessageW(w->presetCombo, CB_SETCURSEL, 0, 0);
  else if (selected >= 0 && selected < BuiltIns(w)) SetUntitled(w);
}

HRESULT EventPanCropWnd_ApplyPreset(EventPanCropWindow* w, int item) {
  if (!w || !w->data || !w->event) return E_POINTER;
  const int row = w->data->currentRow;
  const int64_t at = w->data->cursor;
  PanCropPositionKeyframe position{};
  PanCropMaskKeyframe mask{};
  HRESULT hr = S_OK;
  if (item < BuiltIns(w)) {
    if (row == kRowMask) PanCropMaskKeyframe_InitEmpty(&mask, at);
    else PanCropPreset_BuiltInPosition(item, w->data, &position);
  } else {
    std::vector<uint8_t> bytes;
    // The preset is read and decoded before the undo step opens, so a failure here returns with
    // the data and the undo untouched.
    hr = KeyframePresets_Read(MotionSettings_Store(), Base(w), item - BuiltIns(w) + 1, &bytes);
    if (SUCCEEDED(hr))
      hr = row == kRowMask ? PanCropPreset_MaskFromBytes(bytes.data(), bytes.size(), w->data, &mask)
                           : PanCropPreset_PositionFromBytes(bytes.data(), bytes.size(), w->data->sourceWidth,
                                                             w->data->sourceHeight, &position);
    if (FAILED(hr)) return hr;
  }
  hr = EventPanCropWnd_BeginUndo(w, kUndoOpPanCropKeyframe);
  if (FAILED(hr)) {
    // The mask is still owned here, so it is freed on this path and when storing fails below;
    // after a successful store it belongs to the data. On the position row the pointer is null and
    // the delete does nothing.
    delete mask.mask;
    return hr;
  }
  EventPanCropWnd_RecordUndo(w);
  if (row == kRowMask) {
    // The preset's own time and flags are replaced, so the keyframe lands at the cursor.
    mask.header.time = at, mask.header.flags = 0;
    hr = PanCropData_StoreKeyframe(w->data, row, at, &mask, nullptr);
    if (FAILED(hr)) delete mask.mask;
  } else {
    position.header.time = at, position.header.flags = 0;
    hr = PanCropData_StoreKeyframe(w->data, row, at, &position, nullptr);
  }
  EventPanCropWnd_EndUndo(w, SUCCEEDED(hr));
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  EventPanCropWnd_Refresh(w, FALSE);
  // Done after the refresh, so the chosen name stays visible even if a sync has switched the combo
  // to "(Untitled)". CB_SETCURSEL sends no selection notification, so the preset is not applied a
  // second time.
  SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  return hr;
}

HRESULT EventPanCropWnd_SavePreset(EventPanCropWindow* w) {
  if (!w || !w->data) return E_POINTER;
  HWND combo = w->presetCombo;
  wchar_t name[kKeyframePresetNameCharacters] = L"";
  GetWindowTextW(combo, name, kKeyframePresetNameCharacters);
  int index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // The target is found in three steps: the selected item, then an item whose name matches the
  // typed text (ignoring case), then a new item at the end. On the mask row with two stored
  // presets the count is 3, so a new name gets index 3 and record 3. The "(Untitled)" text is not
  // taken as a new name; the index stays negative and the save is refused below.
  if (index < 0 && name[0])
    index = static_cast<int>(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)));
  if (index < 0 && lstrcmpW(name, PanCropPresetBarText(kUntitled, L"(Untitled)")) != 0)
    index = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  if (index < BuiltIns(w) || index >= kKeyframePresetMax) {
    Complain(w, kCannotSave, L"A built-in preset cannot be saved or replaced. Please choose a unique name.", name);
    return E_ACCESSDENIED;
  }
  std::vector<uint8_t> bytes;
  HRESULT hr;
  if (MaskRow(w)) {
    PanCropMaskKeyframe k;
    EventPanCropWnd_GetCurrentMaskKeyframe(w, &k);
    hr = PanCropPreset_MaskBytes(&k, w->data->sourceWidth, w->data->sourceHeight, &bytes);
  } else {
    PanCropPositionKeyframe k;
    EventPanCropWnd_GetCurrentPositionKeyframe(w, &k);
    hr = PanCropPreset_PositionBytes(&k, w->data->sourceWidth, w->data->sourceHeight, &bytes);
  }
  if (SUCCEEDED(hr))
    hr = KeyframePresets_Write(MotionSettings_Store(), Base(w), index - BuiltIns(w) + 1, name, bytes.data(),
                               static_cast<uint32_t>(bytes.size()));
  if (FAILED(hr)) return hr;
  EventPanCropWnd_FillPresets(w);
  // Filling has reset the selection, so the saved preset is selected again by its index.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return S_OK;
}

HRESULT EventPanCropWnd_DeletePreset(EventPanCropWindow* w) {
  if (!w || !w->data) return E_POINTER;
  HWND combo = w->presetCombo;
  const int index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  wchar_t name[kKeyframePresetNameCharacters] = L"";
  GetWindowTextW(combo, name, kKeyframePresetNameCharacters);
  // A typed name that is not a selected item deletes nothing and returns S_FALSE without a
  // message. "(Untitled)" and the built-ins go on to the refusal below.
  if (index < 0 && lstrcmpW(name, PanCropPresetBarText(kUntitled, L"(Untitled)")) != 0) return S_FALSE;
  if (index < BuiltIns(w) || index >= kKeyframePresetMax) {
    Complain(w, kCannotDelete, L"A built-in preset cannot be deleted.", name);
    return E_ACCESSDENIED;
  }
  const HRESULT hr = KeyframePresets_Delete(MotionSettings_Store(), Base(w), index - BuiltIns(w) + 1);
  // The list is rebuilt whether or not the delete succeeded, so the indices match the store again.
  EventPanCropWnd_FillPresets(w);
  return hr;
}
