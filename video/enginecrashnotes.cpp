#include "video/enginecrashnotes.h"

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace {

constexpr size_t kNoteChars = 512;
std::atomic<VideoCrashNoteSink> g_sink{nullptr};

}  // namespace

VideoCrashNoteSink VideoEngine_SetCrashNoteSink(VideoCrashNoteSink sink) { return g_sink.exchange(sink); }

void VideoEngine_CrashNote(const wchar_t* format, ...) {
  const VideoCrashNoteSink sink = g_sink.load();
  if (!sink || !format) return;
  wchar_t text[kNoteChars];
  va_list args;
  va_start(args, format);
  const int written = vswprintf(text, kNoteChars, format, args);
  va_end(args);
  if (written < 0) text[kNoteChars - 1] = L'\0';
  sink(text);
}
