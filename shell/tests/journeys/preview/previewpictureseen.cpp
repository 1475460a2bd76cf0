/*
 * Splits a preview record into its header and two equally large pixel blocks, and reduces pictures
 * to small grids of average colour for comparison. The record readers both go through
 * SplitPreviewPicture, so they accept the same records. DecodedFrameCells packs ffmpeg's bytes
 * like the record's pixels, so both kinds of picture pass through CellsOfPicture before CellsPsnr
 * scores them.
 */
#include "shell/tests/journeys/preview/previewpictureseen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {

bool SplitPreviewPicture(const std::vector<uint8_t>& data, PreviewPictureHeader* head, std::vector<uint32_t>* shown,
                         std::vector<uint32_t>* engine, bool fromScreen) {
  if (data.size() < sizeof(PreviewPictureHeader)) return false;
  std::memcpy(head, data.data(), sizeof(*head));
  // A negative size is clamped to 0 before the cast, which would otherwise turn it into a huge
  // count; the next line then refuses it.
  const size_t pixels = size_t(std::max(head->width, 0)) * size_t(std::max(head->height, 0));
  // The length must match exactly: 320 x 240 is 76800 pixels, so 614400 bytes must follow the
  // header.
  if (pixels == 0 || data.size() != sizeof(*head) + 2 * pixels * sizeof(uint32_t)) return false;
  shown->resize(pixels);
  engine->resize(pixels);
  std::memcpy(shown->data(), data.data() + sizeof(*head), pixels * sizeof(uint32_t));
  std::memcpy(engine->data(), data.data() + sizeof(*head) + pixels * sizeof(uint32_t), pixels * sizeof(uint32_t));
  if (fromScreen && OnADisplay()) {
    *shown = ScreenPixels(head->screenLeft, head->screenTop, head->width, head->height);
    // The caller's vector already holds the screen's pixels here, even when their count is wrong.
    if (shown->size() != pixels) return false;
  }
  return true;
}

PreviewHeaderSeen PreviewHeaderOf(const std::vector<uint8_t>& record) {
  PreviewHeaderSeen seen;
  std::vector<uint32_t> shown, engine;
  // The header can be filled while `ok` is false, when only the pixel length is wrong.
  seen.ok = SplitPreviewPicture(record, &seen.head, &shown, &engine);
  return seen;
}

bool ReadCursorFramePicture(const std::vector<uint8_t>& record, CursorFramePicture* out) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(record, &head, &shown, &engine)) return false;
  if (head.engineResult != S_OK || head.shownPosition != head.cursor) return false;
  out->width = head.width, out->height = head.height;
  out->shown = std::move(shown);
  out->engine = std::move(engine);
  return true;
}

PictureCells CellsOfPicture(const std::vector<uint32_t>& pixels, int w, int h) {
  constexpr int g = kPictureCellGrid;
  PictureCells cells(g * g * 3, 0.0);
  std::vector<int> counts(g * g, 0);
  if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h)) return cells;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(y) * w + x];
      // Multiplying before dividing keeps both indices within 0 to 7. In a 320 x 240 picture,
      // pixel (100, 50) falls in column 2, row 1: cell 10, values 30 to 32.
      const int c = (y * g / h) * g + x * g / w;
      cells[c * 3] += (p >> 16) & 0xFF;
      cells[c * 3 + 1] += (p >> 8) & 0xFF;
      cells[c * 3 + 2] += p & 0xFF;
      ++counts[c];
    }
  // A picture narrower or lower than 8 pixels leaves some cells without a pixel; dividing those by
  // 1 keeps them 0.
  for (int c = 0; c < g * g; ++c)
    for (int k = 0; k < 3; ++k) cells[c * 3 + k] /= counts[c] ? counts[c] : 1;
  return cells;
}

double CellsPsnr(const PictureCells& a, const PictureCells& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = sum / double(a.size());
  // Equal cells would divide by zero, hence the fixed 100. Averages that all differ by 10 give an
  // error of 100 and about 28.1 dB.
  return mse <= 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

PictureCells DecodedFrameCells(const std::wstring& file, int frame, int w, int h, const std::wstring& work) {
  const std::vector<uint8_t> rgb = DecodedRgbFrame(file, frame, work);
  if (rgb.size() != size_t(w) * size_t(h) * 3) return {};
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  return CellsOfPicture(pixels, w, h);
}

std::wstring MakeTwoColourClip(const std::wstring& work) {
  // The concat filter needs both inputs at one size. At 25 fps, 1.5 s is 37.5 frames, so frame 100
  // lies well inside the second colour.
  static constexpr char kFirstColour[] = "color=c=0x2040C0:s=320x240:r=25:d=1.5";
  static constexpr char kLaterColour[] = "color=c=0x30C060:s=320x240:r=25:d=40";
  const std::wstring clip = work + L"\\twocolours.mp4";
  const DWORD exit = RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                               "-i", kFirstColour, "-f", "lavfi", "-i", kLaterColour, "-filter_complex",
                                               "[0][1]concat=n=2:v=1:a=0", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                               UnixPath(clip)},
                                    work);
  return exit == 0 ? clip : L"";
}

}  // namespace journey
