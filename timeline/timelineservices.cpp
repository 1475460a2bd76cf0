#include "timeline/timelineservices.h"

HRESULT TimelineClipboard_Release(HWND timeline) {
  if (!timeline) return S_FALSE;
  if (GetClipboardOwner() == timeline && OpenClipboard(timeline)) {
    EmptyClipboard();
    CloseClipboard();
  }
  return S_OK;
}

// The group questions are answered by the track list (timeline/headers/trackgroup.cpp).
