// The video reader's timing over a program stream: its first and end
// times from the stream's index, and seeking to the I-picture a frame
// decodes from.
#include <algorithm>

#include "disc/mpeg/demuxbuffer.h"
#include "disc/mpeg/videostreamreader.h"

namespace {

// Later than any real stamp, so the lookup lands on the last stamped packet.
constexpr int64_t kLastTime = INT64_MAX;
constexpr int64_t kSeekLead = 8;     // frames before the target the first probe lies
constexpr int64_t kSeekRetreat = 16;  // frames each further probe steps back

}  // namespace

HRESULT CQzMpegVideoStreamReader::LoadTimes() {
  CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer());
  if (!demux) return S_OK;
  CQzMpegFileReader* file = demux->FileReader();
  MPEG_PES_HEADER first, last;
  HRESULT hr = file->LookupTime(&first, 0, demux->Code(), demux->SubStream());
  if (SUCCEEDED(hr)) hr = file->LookupTime(&last, kLastTime, demux->Code(), demux->SubStream());
  if (FAILED(hr)) return hr;
  const int64_t firstPts = first.pts, firstDts = first.DecodeTime();
  int64_t end = last.DecodeTime();
  // The pictures from the last stamped packet on: the first of them is the stamped one.
  demux->StartAt(last.startPosition);
  // Taken from the sequence header as parsed before the walk, so the headers must have been read
  // by then.
  const int64_t field = int64_t(FieldPeriod());
  MpegPictureFound picture;
  while (SUCCEEDED(hr = NextPicture(&picture))) end += int64_t(picture.fields) * field;
  // Rewinds before the result is checked, so a failed walk also leaves the buffer at the start.
  // The times are stored only after a walk that reached the end of the data.
  demux->StartAt(0);
  if (hr != MPEG_E_END_OF_DATA) return hr;
  firstPts_ = firstPts;
  firstDts_ = firstDts;
  endTime_ = end;
  timesKnown_ = true;
  return S_OK;
}

uint64_t CQzMpegVideoStreamReader::DurationFrames() const {
  const double rate = FrameRate();
  if (!timesKnown_ || rate <= 0) return 0;
  // At 25 frames a second this is 1080000 ticks, so a span of 30240000 gives 28 frames.
  const int64_t frame = int64_t(27000000.0 / rate);
  return endTime_ > firstDts_ && frame > 0 ? uint64_t((endTime_ - firstDts_) / frame) : 0;
}

HRESULT CQzMpegVideoStreamReader::SeekToFrame(uint32_t frame, uint32_t* found) {
  if (!found) return E_INVALIDARG;
  *found = 0;
  CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer());
  if (!demux) return E_FAIL;
  HRESULT hr = timesKnown_ ? S_OK : LoadTimes();
  if (FAILED(hr)) return hr;
  const int64_t field = int64_t(FieldPeriod());
  if (field <= 0) return MPEG_E_BAD_SYNTAX;
  CQzMpegFileReader* file = demux->FileReader();
  // Counts two fields a frame: at 540000 ticks a field, frame 100 lies 108000000 ticks after the
  // first.
  int64_t target = firstDts_ + int64_t(frame) * 2 * field;
  // For frame 100 the probes start at 92, 76, 60 and so on. Frames below 8 get the single probe 0.
  for (int64_t probe = std::max<int64_t>(int64_t(frame) - kSeekLead, 0); probe >= 0; probe -= kSeekRetreat) {
    const int64_t probeTime = firstDts_ + probe * 2 * field;
    MPEG_PES_HEADER packet;
    hr = file->LookupTime(&packet, probeTime, demux->Code(), demux->SubStream());
    if (FAILED(hr)) break;
    demux->StartAt(packet.startPosition);
    int64_t t = packet.DecodeTime();
    bool haveIntra = false;
    uint64_t intraPosition = 0;
    int64_t intraTime = 0;
    MpegPictureFound picture;
    // Testing the time first includes a picture that decodes exactly at the target. Later
    // I-pictures replace earlier ones, so the last one stays.
    while (t <= target && SUCCEEDED(hr = NextPicture(&picture))) {
      if (picture.codingType == 1) {
        haveIntra = true;
        intraPosition = picture.position;
        intraTime = t;
      }
      t += int64_t(picture.fields) * field;
    }
    if (FAILED(hr) && hr != MPEG_E_END_OF_DATA) break;
    // Reaching the end of the data is a normal way to stop and must not become the result.
    hr = S_OK;
    if (haveIntra) {
      Buffer()->SetBitPosition(intraPosition, false);
      *found = uint32_t(std::max<int64_t>(intraTime - firstDts_, 0) / (2 * field));
      return S_OK;
    }
    // The stretch from this probe on held no I-picture, so the next walk can stop where this one
    // began.
    target = probeTime;
  }
  // Without an I-picture, *found is still 0 and the result S_OK, unless a lookup or the parsing
  // failed.
  demux->StartAt(0);
  return hr;
}
