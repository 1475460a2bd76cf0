/*
 * Formats printf-style lines into a fixed buffer and hands them to the installed sink; with none
 * installed, a line is dropped before any formatting.
 */
#include "video/enginecrashnotes.h"

#include <cstdarg>
#include <cwchar>

#include "kernel/base/qzservice.h"

namespace {

constexpr size_t kNoteChars = 512;

// Without a crash report installed: the lines go nowhere.
struct QuietCrashNotes final : IVideoCrashNotes {
  void Add(const wchar_t*) override {}
};
QzService<IVideoCrashNotes, QuietCrashNotes> g_sink;

}  // namespace

IVideoCrashNotes* VideoEngine_InstallCrashNotes(IVideoCrashNotes* sink) { return g_sink.Install(sink); }

void VideoEngine_CrashNote(const wchar_t* format, ...) {
  if (!format || !g_sink.Installed()) return;
  wchar_t text[kNoteChars];
  va_list args;
  va_start(args, format);
  const int written = vswprintf(text, kNoteChars, format, args);
  va_end(args);
  // A line over 511 characters makes vswprintf answer negative, so the last slot is terminated by
  // hand.
  if (written < 0) text[kNoteChars - 1] = L'\0';
  g_sink->Add(text);
}
