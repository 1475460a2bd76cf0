// A video stream that can make a place of itself ready before it is read:
// what the engine asks of a stream ahead of an event that starts playing it
// at a frame no decoder stands near. Asked for by QueryInterface; streams
// that read any frame at once do not offer it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// {6B1F0C52-3E7A-4D19-9C4B-2A8E5D71F0A3}
struct IQzReadVideoPlaces : public IUnknown {
  // Starts making frame `frame` quick to read for a read about `dueIn` 100-ns
  // units from now, and returns at once: S_OK when work was started, S_FALSE
  // when none was needed, a failure otherwise. What is read afterwards is
  // the same as without it.
  virtual HRESULT STDMETHODCALLTYPE PrepareFrame(int64_t frame, int64_t dueIn) = 0;
};

extern const IID IID_IQzReadVideoPlaces;
