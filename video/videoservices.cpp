/*
 * Rejects null events and, for type 3, drops the cached source's reference, clearing the pointer
 * so that a repeated call releases nothing.
 */
#include "video/videoservices.h"

#include <unknwn.h>

#include "model/core/event.h"

HRESULT VideoEngine_EventMediaChanged(QZEVENT* event) { return event ? S_OK : E_POINTER; }

HRESULT VideoEngine_ReleaseEventSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  if (event->type == 3 && event->video.cachedSource) {
    event->video.cachedSource->Release();
    event->video.cachedSource = nullptr;
  }
  return S_OK;
}
