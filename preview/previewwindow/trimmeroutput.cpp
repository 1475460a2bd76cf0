/*
 * Keeps a static stack of reader and stream pairs, with a loop region, that the interface and the
 * free functions at the end share. A push adds a reader reference, a pop releases it, and a
 * take-over moves it to the caller with its count unchanged. The loop region is stored and read
 * back without affecting the stack.
 */
#include "preview/previewwindow/trimmeroutput.h"

#include "kernel/fileio/qzreadinterfaces.h"

namespace {

struct Source {
  IQzReadVideoStream* reader;
  // Borrowed: no reference is taken or released for it here.
  MediaStream* stream;
};

class Outputs final : public IPreviewVideoOutputs {
 public:
  HRESULT PushTrimmerSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t) override {
    if (!reader) return E_POINTER;
    // Tested before AddRef, so a refused push leaves the reader's count as it was.
    if (count_ >= kTrimmerOutputMaxSources) return E_UNEXPECTED;
    reader->AddRef();
    sources_[count_++] = {reader, stream};
    return kTrimmerSourceShown;
  }
  int32_t PopTrimmerSource(BOOL clearAll) override {
    // With three sources, FALSE pops one and returns 2; TRUE goes on to the break and returns 0.
    do {
      if (count_ == 0) break;
      Source& top = sources_[--count_];
      top.reader->Release();
      top = {};
    } while (clearAll);
    return count_;
  }
  void SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) override {
    loopStart_ = start;
    loopLength_ = length;
    loopOn_ = loopOn;
  }

  void TimelinePlaybackStarted() override {}
  void TimelinePlaybackStopped() override {}

  int32_t Take(IQzReadVideoStream** readers, MediaStream** streams, int32_t capacity) {
    int32_t taken = 0;
    for (int32_t i = 0; i < count_; ++i) {
      // Filling runs bottom first, so with three sources and a capacity of 2 the top one is
      // released. Null arrays release every source.
      if (taken < capacity && readers && streams) {
        readers[taken] = sources_[i].reader;
        streams[taken] = sources_[i].stream;
        ++taken;
      } else {
        sources_[i].reader->Release();
      }
      sources_[i] = {};
    }
    count_ = 0;
    return taken;
  }

  // The pointer carries no reference of its own; a pop may end its life.
  IQzReadVideoStream* Shown() const { return count_ ? sources_[count_ - 1].reader : nullptr; }
  int32_t Count() const { return count_; }
  void LoopRegion(int64_t* start, int64_t* length, BOOL* loopOn) const {
    if (start) *start = loopStart_;
    if (length) *length = loopLength_;
    if (loopOn) *loopOn = loopOn_;
  }

 private:
  Source sources_[kTrimmerOutputMaxSources] = {};
  int32_t count_ = 0;
  int64_t loopStart_ = -1, loopLength_ = -1;
  BOOL loopOn_ = FALSE;
};

Outputs g_outputs;

}  // namespace

IPreviewVideoOutputs* PreviewVideo_Outputs() { return &g_outputs; }
IQzReadVideoStream* TrimmerOutput_GetShown() { return g_outputs.Shown(); }
int32_t TrimmerOutput_CountSources() { return g_outputs.Count(); }
int32_t TrimmerOutput_TakeSources(IQzReadVideoStream** readers, MediaStream** streams, int32_t capacity) {
  return g_outputs.Take(readers, streams, capacity);
}
void VideoPreview_GetLoopRegion(int64_t* start, int64_t* length, BOOL* loopOn) {
  g_outputs.LoopRegion(start, length, loopOn);
}
