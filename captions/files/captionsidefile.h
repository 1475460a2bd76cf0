// A caption side file in the making: each frame's CEA-608 byte pairs of both
// fields go through the caption segmenter, whose records the caption file
// writer writes, in the form the table of caption formats gives the path's
// extension, into a temporary file beside the target. The segmenter finishes
// each channel's records in their order, but a CC3 caption may finish after
// a CC1 caption that starts later: the records are kept until Commit, which
// writes them in the order they start, so that the file's time codes never
// go back. Commit puts the file in place; an uncommitted one is removed, so
// a failed or cancelled write leaves no side file and keeps the one that was
// there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "captions/files/captionfilewriter.h"
#include "captions/segmenter/cc608segmenter.h"

namespace CCLib {

class CaptionSideFile {
 public:
  CaptionSideFile();
  ~CaptionSideFile();
  CaptionSideFile(const CaptionSideFile&) = delete;
  CaptionSideFile& operator=(const CaptionSideFile&) = delete;

  // E_INVALIDARG for a null path or one whose extension names no side-file
  // format; the writer's failure to create the temporary file.
  HRESULT Open(const wchar_t* path, double frameRate);
  // One frame's bytes of a tag (Cc608Segmenter::EncodeAt); E_UNEXPECTED
  // before Open; a failed write is returned.
  HRESULT AddFrame(int64_t frame, uint32_t tag, const uint8_t* bytes, size_t count);
  // The segmenter the frames' bytes go to (what AddFrame feeds), for a
  // finder that feeds it itself; null before Open.
  Cc608Segmenter* FrameSegmenter() { return open_ ? &segmenter_ : nullptr; }
  // Ends every open caption and closes the file: S_OK with the file in
  // place, S_FALSE and no file when no caption was written, else the failure
  // (no file left).
  HRESULT Commit();
  // Whether a caption was finished so far (open captions count at Commit).
  bool HasCaptions() const { return !records_.empty() || writer_.RecordsWritten() > 0; }

 private:
  static HRESULT Keep(CaptionData* record, void* user);
  void Abandon();
  void FreeRecords();
  HRESULT WriteRecords();

  CaptionFileWriter writer_;
  std::vector<CaptionData*> records_;  // finished, owned, not written yet
  Cc608Segmenter segmenter_;
  std::wstring target_, temporary_;
  bool open_ = false;
};

}  // namespace CCLib
