#include "prefs/validate/audioeditordetect.h"

#include <shlwapi.h>

#include <cwchar>

#include "framework/appprefs.h"

namespace {

constexpr int kEditorPathChars = 260;
constexpr DWORD kServerBytes = 520;  // the longest class registration value read

// The editor's releases as they register their local servers, newest first.
constexpr const wchar_t* kClassIds[] = {
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A01}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A02}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A03}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A04}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A05}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A06}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A07}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A08}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A09}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A0A}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A0B}", L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A0C}",
    L"{5B1E8A61-3C2D-4E7F-9A10-7D2E61C40A0D}",
};

struct NamedKind {
  const wchar_t* fileName;
  int kind;
  int recent;
};
constexpr NamedKind kNames[] = {
    {L"TONMELD32.EXE", kAudioEditorOwn, 0},    {L"TONMXP32.EXE", kAudioEditorOwnNoDirect, 0},
    {L"TONMELD.EXE", kAudioEditorOwn, 1},      {L"TONMELD60.EXE", kAudioEditorOwn, 1},
    {L"TONMELD70.EXE", kAudioEditorOwn, 1},    {L"Wavecrest80.EXE", kAudioEditorOwn, 1},
    {L"TONMELD80.EXE", kAudioEditorOwn, 1},    {L"Wavecrest90.EXE", kAudioEditorOwn, 1},
    {L"TONMELD90.EXE", kAudioEditorOwn, 1},    {L"TONMELD100.EXE", kAudioEditorOwn, 1},
};

bool EditorFileExists(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The registered local server of `classId` into `path` (empty when there is none).
void ReadLocalServer(const wchar_t* classId, wchar_t* path) {
  path[0] = L'\0';
  wchar_t subkey[96] = {};
  if (swprintf(subkey, 96, L"CLSID\\%ls\\LocalServer32", classId) < 0) return;
  DWORD bytes = kServerBytes;
  if (RegGetValueW(HKEY_CLASSES_ROOT, subkey, nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) != ERROR_SUCCESS) {
    path[0] = L'\0';
  }
  path[kEditorPathChars - 1] = L'\0';
}

}  // namespace

const wchar_t* const* AudioEditor_ClassIds(int* count) {
  if (count) *count = static_cast<int>(sizeof(kClassIds) / sizeof(kClassIds[0]));
  return kClassIds;
}

int AudioEditor_KindOfPath(const wchar_t* path, int* recent) {
  if (recent) *recent = 0;
  if (!path || !path[0]) return kAudioEditorOther;
  const wchar_t* name = PathFindFileNameW(path);
  for (const NamedKind& named : kNames) {
    if (lstrcmpiW(name, named.fileName) == 0) {
      if (recent) *recent = named.recent;
      return named.kind;
    }
  }
  return kAudioEditorOther;
}

int AudioEditor_Detect(AppPrefs* block) {
  if (!block) return kAudioEditorOther;
  wchar_t* path = block->startup.soundEditor;
  path[kEditorPathChars - 1] = L'\0';
  if (!path[0] || !EditorFileExists(path)) {
    path[0] = L'\0';
    for (const wchar_t* classId : kClassIds) {
      ReadLocalServer(classId, path);
      if (path[0] && EditorFileExists(path)) break;
      path[0] = L'\0';
    }
    // None found: the field is empty as a fresh block's is.
    if (!path[0]) wmemset(path, L'\0', kEditorPathChars);
  }
  int recent = 0;
  const int kind = AudioEditor_KindOfPath(path, &recent);
  if (path[0]) {
    wchar_t longForm[kEditorPathChars] = {};
    const DWORD length = GetLongPathNameW(path, longForm, kEditorPathChars);
    if (length > 0 && length < kEditorPathChars) lstrcpynW(path, longForm, kEditorPathChars);
  }
  block->startup.audioEditorKind = kind;
  block->startup.audioEditorRecent = path[0] ? recent : 0;
  return kind;
}
