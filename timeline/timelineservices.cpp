#include "timeline/timelineservices.h"

HRESULT TimelineClipboard_Release(HWND timeline) {
  if (!timeline) return S_FALSE;
  if (GetClipboardOwner() == timeline && OpenClipboard(timeline)) {
    EmptyClipboard();
    CloseClipboard();
  }
  return S_OK;
}

BOOL TrackGroups_IsInGroup(void* view, QZTRACK* /*track*/, int /*index*/, int* first, int* last) {
  if (first) *first = -1;
  if (last) *last = -1;
  return view ? FALSE : FALSE;  // groups live in the view; none without one
}

HRESULT TrackGroups_Recreate(void* view, int /*first*/, int /*last*/) { return view ? S_OK : S_FALSE; }
