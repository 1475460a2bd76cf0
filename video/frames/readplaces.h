// Where a queued frame's layers are read: by the thread that renders the
// frame, or handed ahead to a prefetch reader. A lent picture costs nothing
// to read, so a hand-off (a request queued, a reader woken through the
// system, the renderer woken again) is all a prefetch would add; a frame that
// decodes on its own (DV) gains nothing from a reader while the render
// threads keep every processor busy. Streams that decode from key frames
// keep their readers, which read each stream's frames in the order queued.
// Each stream is asked once while anything else holds it: its answers take
// its file's lock, which a reader holds through a whole decode, and the
// thread that queues frames would otherwise wait for decodes at every frame.
#pragma once

#include <windows.h>

#include <vector>

#include "video/sources/mediareadstate.h"

class CReadPlaces {
 public:
  CReadPlaces() = default;
  ~CReadPlaces();
  CReadPlaces(const CReadPlaces&) = delete;
  CReadPlaces& operator=(const CReadPlaces&) = delete;

  // True when the thread that renders the frame reads this layer itself.
  bool OnRenderThread(const MediaReadState& state, bool threadsFillProcessors);
  // Lets go the streams asked so far that nothing else holds any more.
  void ForgetUnused();
  // Lets all the streams asked so far go (the references kept on them).
  void Forget();

 private:
  struct Answers {
    IQzReadVideoStream* stream;  // a reference of ours
    bool lends;                  // lends the frames the layer reads
    bool intraOnly;              // every frame decodes on its own
  };
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<Answers> streams_;
};
