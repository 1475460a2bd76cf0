// The keyframes of an event's pan/crop as a keyframe strip reaches them: the
// keyframe source descriptor (kind 1, the event) with its callbacks over the
// position row (0) and the mask row (1). Copied keyframes carry their
// geometry divided by the source size and are scaled back by the size of the
// event they are pasted into; the two rows have their own clipboard formats.
// The Event Pan/Crop window hands one to its keyframe strip.
#pragma once

#include <windows.h>

#include "timeline/edit/keyframestrip/keyframesource.h"

struct QZEVENT;

constexpr uint32_t kKeyframeSourcePanCrop = 1;
constexpr wchar_t kPanCropPositionClipFormat[] = L"Ulvo Tavro Event Pan/Crop Position Keyframes";
constexpr wchar_t kPanCropMaskClipFormat[] = L"Ulvo Tavro Event Pan/Crop Mask Keyframes";
constexpr wchar_t kPanCropAnyClipFormat[] = L"Ulvo Tavro Event Pan/Crop Keyframes";

void PanCrop_MakeKeyframeSource(KeyframeSourceDesc* desc, QZEVENT* event);

// What the source tells the window showing the event: its cursor moved, its
// row changed, or its keyframes changed.
struct IPanCropSourceOwner {
  virtual void OnSourceCursor(QZEVENT* event, int64_t time, BOOL quick) = 0;
  virtual void OnSourceRow(QZEVENT* event, int row) = 0;
  virtual void OnSourceChanged(QZEVENT* event) = 0;
  // The undo step of an edit from the strip (open, record, close); E_UNEXPECTED
  // when the window does not show the event.
  virtual HRESULT BeginEdit(QZEVENT* event) = 0;
  virtual HRESULT RecordEdit(QZEVENT* event) = 0;
  virtual HRESULT EndEdit(QZEVENT* event, BOOL changed) = 0;

 protected:
  ~IPanCropSourceOwner() = default;
};
void PanCropSource_SetOwner(IPanCropSourceOwner* owner);
