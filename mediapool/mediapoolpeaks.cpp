// The picture of an audio media in the pool's thumbnail view: its peaks.
#include <algorithm>
#include <vector>

#include "media/audiopeaks.h"
#include "media/mediapeaks.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"
#include "mediapool/mediapoolwindow.h"

namespace {

constexpr COLORREF kBack = RGB(24, 40, 56), kWave = RGB(96, 200, 255);
constexpr int kInset = 4;
constexpr double kUnitsPerSecond = 10000000.0;

}  // namespace

// Draws one vertical line per pixel column, from the lowest to the highest peak over all channels.
// Returns true when the picture is final and false while more peaks may still come, so that it is
// worth drawing again.
bool MediaPool_DrawAudioPicture(HDC dc, const RECT& box, QZMEDIA* media, int streamSlot) {
  HBRUSH back = CreateSolidBrush(kBack);
  FillRect(dc, &box, back);
  DeleteObject(back);
  HPEN pen = CreatePen(PS_SOLID, 1, kWave);
  HGDIOBJ old = SelectObject(dc, pen);
  // kInset is taken off at both ends: a box 100 high gives half = 46, one 100 wide gives 92
  // columns.
  const int mid = (box.top + box.bottom) / 2, half = (box.bottom - box.top) / 2 - kInset;
  const int left = box.left + kInset, columns = static_cast<int>(box.right - box.left) - 2 * kInset;
  MediaStream* stream = media && streamSlot >= 0 && streamSlot < media->streamCount ? &media->streams[streamSlot]
                                                                                      : nullptr;
  bool drawn = false, final = true;
  if (stream && columns > 0 && stream->type == kMediaStreamAudio && stream->channels > 0) {
    if (!stream->peakReader) {
      // The reader is tested again after this call, so peaks that are ready by then are drawn in
      // the same pass.
      media->EnsureAudioPeaks();
      const MediaStreamAudioSide* side = MediaStream_AudioSide(stream, false);
      // Nothing more comes when no job builds them (none could be queued, or building failed).
      final = (media->flags & QZMEDIA_F_OFFLINE) || (side && side->peaksTried) || !MediaStream_PeakJobRunning(stream) ||
              (stream->flags & (MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED));
    }
    // Stream length is in units of 100 ns: 50000000 units at 48000 Hz are about 240000 frames.
    const int64_t frames = static_cast<int64_t>(stream->length * (stream->sampleRate / kUnitsPerSecond));
    if (stream->peakReader && frames > 0) {
      const int channels = stream->channels;
      // Each column holds a low and high pair per channel. In stereo, column 2 of channel 1 has
      // its low at index 10 and its high at 11.
      std::vector<int16_t> values(static_cast<size_t>(columns) * channels * 2, 0);
      const HRESULT filled = stream->peakReader->ReadPeaks(0, frames, columns, values.data());
      for (int x = 0; SUCCEEDED(filled) && x < static_cast<int>(filled); ++x) {
        int low = 0, high = 0;
        for (int c = 0; c < channels; ++c) {
          low = std::min<int>(low, values[(static_cast<size_t>(x) * channels + c) * 2]);
          high = std::max<int>(high, values[(static_cast<size_t>(x) * channels + c) * 2 + 1]);
        }
        // Full scale reaches half: with half = 46 a high of 16384 goes 23 pixels above mid, a low
        // of -32768 goes 46 below.
        const int top = mid - high * half / 32768, bottom = mid - low * half / 32768;
        MoveToEx(dc, left + x, top, nullptr);
        // LineTo leaves out its end point, so the extra pixel keeps silent columns visible.
        LineTo(dc, left + x, bottom + 1);
      }
      drawn = SUCCEEDED(filled) && filled >= columns;
      if (!drawn) final = false;  // still being built: more comes
    }
  }
  if (!drawn) {
    MoveToEx(dc, left, mid, nullptr);
    LineTo(dc, left + std::max(0, columns), mid);
  }
  // The pen has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  return drawn || final;
}
