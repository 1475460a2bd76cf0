// Closed captions in rendered frames: command markers whose command names a
// caption channel ("608CC1" to "608CC4") are encoded by the program's 608
// codec into byte pairs, one pair per frame; a frame's pairs are written as
// caption data records ("6081" field 1, "6082" field 2: tag, size, pair)
// and drawn as line-21 waveforms into the frame's caption row in its own
// pixel layout (the caption library builds them into VANC caption packets,
// captions/vanc/).
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/dib/qzvideoextension.h"
#include "captions/streams/captiontags.h"
#include "captions/cc608/cc608codec.h"
#include "captions/streams/cctextstream.h"

constexpr uint32_t kCaptionRecordMaxPayload = 4000;
// The frame rows from which line 21 of an NTSC frame is counted (d = height - 485 + ...).
constexpr int32_t kLine21FrameRows = 485;

// 1 and the channel index (0 to 3) for "608CC1" to "608CC4", else 0.
int CaptionChannel_Parse(const wchar_t* command, int32_t* channel);

// The command markers a caption source reads (a list of _qzmarker pointers).
struct CaptionSourceContext {
  const tQZLIST* markers;
  int64_t startTime;  // 100 ns
  double frameRate;
};

// The caption data of marker `index`: S_OK and a record (free with free),
// S_FALSE when the marker does not exist, is no caption command or lies
// before the start time; the codec's failure.
HRESULT CommandMarkerCaption_Get(int index, const CaptionSourceContext* context, CCLib::CaptionData** out);

// The byte pairs of the caption markers, frame by frame as the caption
// library's caption text stream sends them (CC1, else CC2, on field 1; CC3,
// else CC4, on field 2; the first frame clears the screens). The stream is
// read in frame order once; the frames read are kept, so that render
// threads may ask for any frame in any order.
class CaptionFrameSource {
 public:
  CaptionFrameSource() = default;
  ~CaptionFrameSource();
  CaptionFrameSource(const CaptionFrameSource&) = delete;
  CaptionFrameSource& operator=(const CaptionFrameSource&) = delete;
  // Reads every marker of the context.
  HRESULT Setup(const CaptionSourceContext& context);
  // Appends the records of the frame at `time` (at most one pair per field).
  HRESULT WriteFrame(int64_t time, std::vector<uint8_t>* records) const;

 private:
  static CCLib::CaptionData* Item(int32_t index, void* user);
  HRESULT ReadTo(int64_t frame) const;
  void Clear();

  std::vector<CCLib::CaptionData*> captions_;
  double frameRate_ = 0.0;
  CCLib::CQzReadCCTextStream* stream_ = nullptr;
  IStream* out_ = nullptr;
  mutable std::mutex lock_;
  // Four bytes a frame read: its field-1 pair and its field-2 pair (0 0: none).
  mutable std::vector<uint8_t> frames_;
};

// Draws the pair for the record's field into the frame's line-21 row
// (frames below 486 rows are left alone): UYVY, YUYV and v210 rows and the
// Y plane of I420 frames (with the chroma row that holds it) directly, 24- and
// 32-bit RGB rows (BI_RGB, BI_BITFIELDS; rows bottom-up) through the YUV
// conversion. Other tags or layouts change nothing. `waveform` null: the
// built-in generator.
typedef HRESULT (*Line21Waveform)(uint8_t first, uint8_t second, int width, uint8_t* row);
HRESULT Line21_EncodePair(uint8_t second, uint8_t first, const BITMAPINFOHEADER* header, uint32_t tag, void* pixels,
                          const tQZVIDEOEXTENSION* extension, int32_t stride, Line21Waveform waveform);
// The captions of one frame time into its line-21 rows: the pairs the source
// gives, the null pair on field 1 when it gave none, and on field 2 when an
// earlier frame carried field-2 data (*field2 remembers it).
HRESULT Line21_InsertCaptions(const CaptionFrameSource* source, int64_t time, const BITMAPINFOHEADER* header,
                              void* pixels, int32_t stride, const tQZVIDEOEXTENSION* extension,
                              Line21Waveform waveform, BOOL* field2);

