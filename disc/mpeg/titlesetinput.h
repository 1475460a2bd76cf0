// A DVD-Video title set as one program stream: the names of its VOB files
// in order (CQzMpegEnumVTSFiles), the files read as one contiguous source
// within a byte range (CQzMpegReadVOBStreamBuffer), and the plain byte
// reader over it. Not built: the name list that maps the files to other
// paths, and the navigation scans (cell and VOBU times) of a title set.
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/readstreambuffer.h"
#include "disc/mpeg/videostreamreader.h"

struct MpegTitleSetDescription {
  static constexpr uint64_t kToTheEnd = ~uint64_t(0);
  wchar_t folder[MAX_PATH] = {};  // the VIDEO_TS folder
  uint64_t rangeStart = 0, rangeEnd = kToTheEnd;  // bytes within the concatenated files
  uint32_t titleSetMode = 1;   // non-zero: the title VOBs
  uint32_t titleSetNumber = 1;  // 1 to 99 (0 with menu mode: VIDEO_TS.VOB)
  uint32_t menuMode = 0;        // non-zero: the menu VOB instead
};

class CQzMpegEnumVTSFiles {
 public:
  static constexpr uint32_t kMostTitleFiles = 9;
  virtual ~CQzMpegEnumVTSFiles() = default;
  void Begin(const MpegTitleSetDescription& description, bool checkExistence);
  // 0 with the next path (cut to `capacity` characters), 1 when there are
  // no more, E_FAIL when neither menu nor title-set mode is set.
  HRESULT Next(wchar_t* path, size_t capacity);

 private:
  MpegTitleSetDescription description_;
  bool checkExistence_ = false;
  uint32_t produced_ = 0;
};

class CQzMpegReadVOBStreamBuffer final : public CQzMpegReadStreamBuffer {
 public:
  CQzMpegReadVOBStreamBuffer() = default;
  ~CQzMpegReadVOBStreamBuffer() override;

  // Opens the title set's files in order; QZ_E_FILEMISSING when one cannot
  // be opened or there is none.
  HRESULT OpenTitleSet(const MpegTitleSetDescription& description);
  // `position` counts from the range's start; reads stop at its end.
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override;
  // The cursor's share of the range; E_FAIL for an empty range.
  HRESULT Progress(uint32_t* percent) override;
  HRESULT SourceSize(uint64_t* bytes) override;
  int FileCount() const { return files_; }

 private:
  void CloseFiles();
  uint64_t TotalBytes() const;
  uint64_t RangeBytes() const;

  MpegTitleSetDescription description_;
  HANDLE handles_[CQzMpegEnumVTSFiles::kMostTitleFiles] = {};
  uint64_t sizes_[CQzMpegEnumVTSFiles::kMostTitleFiles] = {};
  int files_ = 0;
};

// The plain byte reader over a title set (stream id 0).
class CQzMpegVOBStreamReader final : public CQzMpegStreamReader {
 public:
  explicit CQzMpegVOBStreamReader(CQzMpegReadStreamBuffer* buffer) : CQzMpegStreamReader(buffer, 0, -1, kNoEnd) {}
};

// A byte reader over a new VOB buffer of the title set.
HRESULT Mpeg_OpenVob(const MpegTitleSetDescription& description, CQzMpegVOBStreamReader** reader);
