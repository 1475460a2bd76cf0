// Raw DV files: DIF frames one after another, with the sound they carry.
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/formats/dvaudiostreams.h"
#include "kernel/fileio/formats/dvframes.h"
#include "kernel/fileio/readers/mediafile.h"
#include "kernel/vocabulary/results.h"

namespace {

// Only the first frame's opening blocks are examined. Its system fixes the frame size, and the
// remaining frames are placed by multiplication.
HRESULT ParseDV(const QzFileAccess& file, QzParsedMedia* media) {
  uint8_t head[kQzDVProbeBytes];
  if (file.Size() < int64_t(sizeof(head))) return QZ_E_MALFORMED;
  HRESULT hr = file.ReadAt(0, head, sizeof(head));
  if (FAILED(hr)) return hr;
  bool is625 = false;
  if (!QzDV_LooksLikeFrame(head, sizeof(head), &is625)) return QZ_E_NOREADER;
  const uint32_t frameBytes = is625 ? kQzDVFrameBytes625 : kQzDVFrameBytes525;
  // A 525 file of 300000 bytes gives 2 frames, and its last 60000 bytes are ignored.
  const int64_t frames = file.Size() / frameBytes;  // a cut-off last frame is left out
  if (frames <= 0 || frames > kQzMaxFrames) return QZ_E_MALFORMED;
  QzParsedStream stream;
  stream.type = QZSTREAM_VIDEO;
  QzDV_DescribeVideo(is625, &stream.video);
  // Must follow QzDV_DescribeVideo, which resets the field order to lower first.
  stream.video.fieldWord = QzDV_FieldWord(head, sizeof(head));
  stream.video.frames.reserve(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) stream.video.frames.push_back({i * frameBytes, frameBytes});
  hr = QzParsed_FinishVideo(file, &stream.video);
  if (FAILED(hr)) return hr;
  media->formatName = L"DV";
  media->streams.push_back(std::move(stream));
  return QzDV_AddAudioStreams(file, media->streams.front().video, media);
}

int32_t ProbeDV(const BYTE* head, uint32_t bytes, int64_t fileSize) {
  bool is625 = false;
  if (!QzDV_LooksLikeFrame(head, bytes, &is625)) return QZPROBE_NO;
  // A recognisable head in a file shorter than one frame is only likely DV; ParseDV would count 0
  // frames and refuse it.
  return fileSize >= (is625 ? kQzDVFrameBytes625 : kQzDVFrameBytes525) ? QZPROBE_CERTAIN : QZPROBE_LIKELY;
}

HRESULT CreateDVReader(IQzReadFile** reader) { return QzMediaFile::Create(ParseDV, reader); }

// Tells whether DV can be decoded at all. Parsing does not depend on this: without the service,
// ParseDV can still list the video, and just adds no sound.
HRESULT DVCodecAccessible() { return QzFio_GetDVCodecService() ? S_OK : QZ_E_NOCODEC; }

}  // namespace

const QzFileFormat kQzDVFormat = {&CLSID_QzDVFileClass, L"DV", L".dv;.dif", ProbeDV, CreateDVReader,
                                  DVCodecAccessible};
