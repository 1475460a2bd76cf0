// A script run from the command line takes snapshots of the video preview:
// on a project of ffmpeg's test clip (320 x 240, square pixels, 25 frames a
// second, set by the script), it saves the frame at one time as a PNG, the
// frame at another as a JPEG, and copies the frame at the cursor to the
// clipboard. Each picture is ffmpeg's decode of the clip's frame at that
// time by PSNR (and much less like a frame of another time); each status is
// "done" (4). A snapshot into a folder that is not there answers "failed"
// (6) and writes nothing; a path of 260 characters is refused
// (E_INVALIDARG) before anything is shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kSnapshotWidth = 320, kSnapshotHeight = 240, kSnapshotClipFrames = 50;
// The frames the script shows: the PNG's, the JPEG's and the cursor's.
constexpr int kPngFrame = 17, kJpegFrame = 31, kCursorFrame = 44;
// A frame of the clip far from each of them, whose picture must be less alike.
constexpr int kOtherFrame = 3;
// The preview's frame passes the engine's studio levels and back: a step of
// rounding on each code. The JPEG is lossy besides.
constexpr double kLosslessPsnr = 38.0, kJpegPsnr = 30.0;
// A frame of the moving pattern at another time is this much less alike at least.
constexpr double kOtherFrameMargin = 6.0;

// The script: the project's format that of the clip, the clip on a video
// track, then the snapshots; it stops with an error naming what went wrong,
// else saves the project (the journey's sign that it ran to its end).
constexpr const char* kSnapshotScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), frame = S / 25;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "P.Width = 320; P.Height = 240; P.PixelAspect = 1; P.FrameRate = 25;\r\n"
    "M.Add(args[0]);\r\n"
    "var t = P.AddTrack(3), e = T.AddEvent(t, 0, 2 * S);\r\n"
    "E.AddTake(t, e, args[0]);\r\n"
    "var at = function (n) { return n * frame + frame / 2; };\r\n"
    "var st = Tavro.SaveSnapshot(args[1], 1, at(17));\r\n"
    "check(st == 4, 'png status ' + st);\r\n"
    "check(Tavro.Cursor == at(17), 'the cursor went to the time: ' + Tavro.Cursor);\r\n"
    "st = Tavro.SaveSnapshot(args[2], 2, at(31));\r\n"
    "check(st == 4, 'jpeg status ' + st);\r\n"
    "st = Tavro.SaveSnapshot(args[3], 1, at(5));\r\n"
    "check(st == 6, 'a folder that is not there: status ' + st);\r\n"
    "var refused = 0;\r\n"
    "try { Tavro.SaveSnapshot(args[4], 1, at(5)); } catch (x) { refused = x.number; }\r\n"
    "check(refused == -2147024809, 'a 260-character path: ' + refused);\r\n"
    "Tavro.Cursor = at(44);\r\n"
    "st = Tavro.SaveSnapshot('', 0, -1);\r\n"
    "check(st == 4, 'clipboard status ' + st);\r\n"
    "check(Tavro.SaveProjectAs(args[5]), 'saved');\r\n";

// R, G, B bytes, top row first.
using Rgb = std::vector<uint8_t>;

double RgbPsnr(const Rgb& a, const Rgb& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The clipboard's CF_DIB (24 or 32 bits, either row order) as R, G, B.
Rgb ClipboardPicture(int* width, int* height) {
  Rgb out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data))) {
      *width = header->biWidth;
      *height = std::abs(header->biHeight);
      const int bytes = header->biBitCount / 8;
      const int stride = ((*width * header->biBitCount + 31) / 32) * 4;
      const BYTE* pixels = reinterpret_cast<const BYTE*>(header) + header->biSize +
                           (header->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0);
      if (bytes == 3 || bytes == 4) {
        for (int y = 0; y < *height; ++y) {
          const int row = header->biHeight > 0 ? *height - 1 - y : y;
          const BYTE* p = pixels + static_cast<size_t>(row) * stride;
          for (int x = 0; x < *width; ++x, p += bytes) out.insert(out.end(), {p[2], p[1], p[0]});
        }
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

bool StartsWith(const std::wstring& path, const std::vector<uint8_t>& magic) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::vector<uint8_t> head(magic.size());
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  return in.good() && head == magic;
}

TEST(ScriptSnapshotJourney, AScriptSavesTheFramesAtTwoTimesAsPngAndJpegAndCopiesTheCursorsFrame) {
  const std::wstring work = WorkFolder(L"script snapshot");
  const std::wstring clip = work + L"pattern.avi", empty = work + L"empty.tav", saved = work + L"snapped.tav";
  const std::wstring png = work + L"frame 17.png", jpeg = work + L"frame 31.jpg";
  const std::wstring nowhere = work + L"no such folder\\frame.png";
  const std::wstring tooLong = work + std::wstring(260 - work.size() - 4, L'x') + L".png";
  for (const std::wstring& path : {png, jpeg, saved, clip}) DeleteFileW(path.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                            UnixPath(clip)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"snapshots.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSnapshotScript));
  // The clipboard starts with something else, so that a copy that did not happen shows.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(
      empty, script, clip + L"|" + png + L"|" + jpeg + L"|" + nowhere + L"|" + tooLong + L"|" + saved, saved));

  EXPECT_FALSE(FileExists(nowhere));
  EXPECT_FALSE(FileExists(tooLong));
  ASSERT_TRUE(StartsWith(png, {0x89, 'P', 'N', 'G'})) << "no PNG at " << Narrow(png);
  ASSERT_TRUE(StartsWith(jpeg, {0xFF, 0xD8, 0xFF})) << "no JPEG at " << Narrow(jpeg);
  int clipWidth = 0, clipHeight = 0;
  const Rgb copied = ClipboardPicture(&clipWidth, &clipHeight);
  ASSERT_FALSE(copied.empty()) << "nothing on the clipboard";
  EXPECT_EQ(clipWidth, kSnapshotWidth);
  EXPECT_EQ(clipHeight, kSnapshotHeight);

  const Rgb other = DecodedRgbFrame(clip, kOtherFrame, work);
  ASSERT_EQ(other.size(), size_t(kSnapshotWidth) * kSnapshotHeight * 3);
  struct Shot {
    const char* what;
    Rgb picture;
    int frame;
    double minPsnr;
  };
  const Shot shots[] = {
      {"the PNG", DecodedRgbFrame(png, 0, work), kPngFrame, kLosslessPsnr},
      {"the JPEG", DecodedRgbFrame(jpeg, 0, work), kJpegFrame, kJpegPsnr},
      {"the clipboard's", copied, kCursorFrame, kLosslessPsnr},
  };
  static_assert(kCursorFrame < kSnapshotClipFrames, "the cursor's frame lies in the clip");
  for (const Shot& shot : shots) {
    ASSERT_EQ(shot.picture.size(), size_t(kSnapshotWidth) * kSnapshotHeight * 3) << shot.what;
    const Rgb source = DecodedRgbFrame(clip, shot.frame, work);
    const double psnr = RgbPsnr(shot.picture, source), against = RgbPsnr(shot.picture, other);
    EXPECT_GE(psnr, shot.minPsnr) << shot.what << " against frame " << shot.frame;
    EXPECT_GE(psnr - against, kOtherFrameMargin) << shot.what << " is as like frame " << kOtherFrame;
    std::printf("%s: %.1f dB against frame %d, %.1f dB against frame %d\n", shot.what, psnr, shot.frame, against,
                kOtherFrame);
  }
}

}  // namespace
}  // namespace journey
