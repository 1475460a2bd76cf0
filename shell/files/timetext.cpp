/*
 * Converts typed text to 100-ns units, with the time format code choosing how the number is read.
 * A text must be used up to its last character, so trailing letters or spaces make it fail, and on
 * failure the caller's time is left unchanged. Samples and frames also need a project that
 * supplies a usable rate.
 */
#include "shell/files/timetext.h"

#include <cwchar>

#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // 100-ns units

}  // namespace

bool TimeText_Parse(const wchar_t* text, int code, QZPROJECT* project, int64_t* time) {
  if (!text || !time) return false;
  const wchar_t* p = text;
  wchar_t* end = nullptr;
  switch (code) {
    case 0: {  // samples
      WAVEFORMATEX mix{}, file{};
      if (!project || FAILED(Project_GetAudioFormats(project, &mix, &file)) || !mix.nSamplesPerSec) return false;
      const long long samples = wcstoll(p, &end, 10);
      if (end == p || *end) return false;
      *time = samples * kTicksPerSecond / int64_t(mix.nSamplesPerSec);
      return true;
    }
    case 1: {  // h:m:s.fff, the leading parts optional
      double parts[3] = {0, 0, 0};
      int count = 0;
      while (count < 3) {
        parts[count++] = wcstod(p, &end);
        // An empty part fails, so neither "1:" nor ":30" is accepted.
        if (end == p) return false;
        if (*end != L':') break;
        p = end + 1;
      }
      // Also rejects a fourth part: after three the loop ends with end still on the colon.
      if (*end) return false;
      double seconds = 0;
      // Each further part moves the earlier ones up by sixty: "1:30.5" gives 1, then 1 * 60 + 30.5
      // = 90.5 seconds, stored as 905000000.
      for (int i = 0; i < count; ++i) seconds = seconds * 60 + parts[i];
      *time = int64_t(seconds * kTicksPerSecond + (seconds < 0 ? -0.5 : 0.5));
      return true;
    }
    case 2: {  // seconds
      const double seconds = wcstod(p, &end);
      if (end == p || *end) return false;
      *time = int64_t(seconds * kTicksPerSecond + (seconds < 0 ? -0.5 : 0.5));
      return true;
    }
    case 4: {  // frames
      int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
      tQZVIDEOEXTENSION ext{};
      if (!project) return false;
      Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelFormat, &ext, size,
                             &rotation, &stereo, nullptr);
      // Guards the division below; at 25 frames per second, 30 frames become 12000000.
      if (ext.frameRate <= 0) return false;
      const long long frames = wcstoll(p, &end, 10);
      if (end == p || *end) return false;
      *time = int64_t(double(frames) * kTicksPerSecond / ext.frameRate + 0.5);
      return true;
    }
    case 11:
    case 12: {  // 100-ns units, microseconds
      const long long value = wcstoll(p, &end, 10);
      if (end == p || *end) return false;
      *time = code == 11 ? value : value * 10;
      return true;
    }
    default:
      return false;
  }
}

