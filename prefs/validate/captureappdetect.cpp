#include "prefs/validate/captureappdetect.h"

#include <shlwapi.h>

#include "framework/appprefs.h"

namespace {

// The file names of the own capture program's releases.
constexpr const wchar_t* kOwnCaptureNames[] = {L"Grabbo60.EXE", L"Grabbo70.EXE"};
constexpr int kPathChars = 260;

bool FileExists(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int CaptureApp_KindOfPath(const wchar_t* path) {
  if (!path || !*path) return kCaptureAppOther;
  const wchar_t* name = PathFindFileNameW(path);
  for (const wchar_t* own : kOwnCaptureNames)
    if (lstrcmpiW(name, own) == 0) return kCaptureAppOwn;
  return kCaptureAppOther;
}

int CaptureApp_Detect(AppPrefs* block) {
  if (!block) return kCaptureAppOther;
  wchar_t* path = block->video.captureApp;
  const int named = CaptureApp_KindOfPath(path);
  if (path[0] && FileExists(path)) return named;
  wchar_t own[kPathChars] = {};
  const DWORD length = GetModuleFileNameW(nullptr, own, kPathChars);
  if (length == 0 || length >= kPathChars || !PathRemoveFileSpecW(own)) return named;
  if (!PathAppendW(own, kOwnCaptureNames[0]) || !FileExists(own)) return named;
  lstrcpynW(path, own, kPathChars);
  return kCaptureAppOwn;
}
