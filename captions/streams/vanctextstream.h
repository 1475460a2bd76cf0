// The VANC caption text stream: the capture-side caption stream. Each frame's
// vertical ancillary lines (10-bit v210 or 8-bit UYVY) are searched for
// caption distribution packets (vanccaptions.h); the frame's caption records
// are kept for the capture writer, which reads them back a frame at a time
// through the kernel's text-stream interface, and their CEA-608 pairs go
// through the segmenter into a caption side file beside the captured file,
// put in place when the stream is released (or another side file opened).
// The capture thread adds frames while the writer reads them: the kept
// frames are touched only under the stream's lock; the side file only by
// the capture thread.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "captions/files/captionsidefile.h"
#include "captions/vanc/vanccaptions.h"
#include "kernel/fileio/qztextstreamface.h"

namespace CCLib {

class CQzReadVANCTextStream final : public QzTextStreamFace {
 public:
  CQzReadVANCTextStream() = default;
  CQzReadVANCTextStream(const CQzReadVANCTextStream&) = delete;
  CQzReadVANCTextStream& operator=(const CQzReadVANCTextStream&) = delete;

  // Finishes a side file opened before (put in place when it holds a
  // caption), forgets the kept frames and starts counting frames at 0; with
  // a path, opens the side file there (SCC, or XCC for ".xcc") at the rate
  // (30000/1001 unless above 0.0001). E_FAIL when the file cannot be made;
  // the earlier file's failure to be put in place.
  HRESULT OpenSideFile(const wchar_t* path, double frameRate);
  // One captured frame's VANC lines: their caption records kept under the
  // frame's number and their pairs sent to the side file; the frame count
  // then grows by one. The finder's failure (the frame is still counted);
  // the side file's failure to take the pairs, after which the side file is
  // given up (removed, any file there before kept) and the frames' records
  // are still kept.
  HRESULT AddFrameVanc(const uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride, uint32_t lineCount,
                       bool tenBit);
  // The frames counted since the side file was opened.
  int64_t FramesAdded() const { return frame_; }

  // IUnknown: IUnknown, IQzReadStream and IQzReadTextStream; not IStream,
  // whose operations this object does not have.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // The frame's kept records ("6081", "6082", "708h", "708d", two bytes
  // each) from the start of `out`; none for a frame without caption packets.
  // E_INVALIDARG for a null stream.
  HRESULT STDMETHODCALLTYPE ReadCaptionBytes(IStream* out, int64_t frame, uint32_t budget, int64_t* frameOut,
                                             QzCaptionReadInfo* info) override;

 private:
  ~CQzReadVANCTextStream() override;
  HRESULT CloseSideFile();

  LONG references_ = 1;
  std::unique_ptr<CaptionSideFile> file_;  // capture thread only
  int64_t frame_ = 0;
  std::mutex lock_;  // guards frames_
  std::map<int64_t, std::unique_ptr<TaggedPairList>> frames_;
};

}  // namespace CCLib
