/*
 * Decides a path's open type: a shortcut is swapped for its target, pseudo-media paths leave
 * early, and the rest are opened for reading and probed in a fixed order. The first probe that
 * recognizes the content wins, so moving one can change the answer for a file that fits several.
 * What no probe claims gets the fallback, worked out from the extension before the file is opened.
 */
#include "interchange/open/openfiletype.h"

#include "framework/shortcut.h"
#include "interchange/open/aafprobe.h"
#include "interchange/open/fileprobes.h"
#include "interchange/open/selfregister.h"
#include "kernel/fileio/formats/qzquicksignature.h"
#include "kernel/vocabulary/opentypes.h"
#include "media/readers/metamediapath.h"
#include "persistence/projectfile.h"

namespace {

constexpr int kOpenFileTypePathChars = 520;
constexpr wchar_t kShortcutExtension[] = L".lnk";
constexpr wchar_t kPeakFileExtension[] = L".qzk";
constexpr const wchar_t* kScriptExtensions[] = {L".js", L".cs", L".vb", L".vbs"};

bool IsScriptPath(const wchar_t* path) {
  for (const wchar_t* extension : kScriptExtensions)
    if (Path_HasExtension(path, extension)) return true;
  return false;
}

// Stands in for the device explorer, which does not exist yet: no path is a device's.
bool DeviceExplorer_RecognizesPath(const wchar_t* path) {
  (void)path;
  return false;
}

// Owns the read handle, so it is closed on whichever return the caller takes. Opening fails while
// another handle has the file open for writing, because only reading is shared.
class OpenHandle {
 public:
  explicit OpenHandle(const wchar_t* path)
      : file_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OpenHandle() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  HANDLE get() const { return file_; }
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
};

int ClassifyOpenFile(HANDLE file, const wchar_t* path, int fallback) {
  if (FileProbe_IsZip(file)) return OPENTYPE_ARCHIVE;
  if (ProjectFile_GetIdClass(file, nullptr, nullptr)) return OPENTYPE_PROJECT;
  if (Path_IsCDAudioTrack(path)) return OPENTYPE_CDTRACK;
  if (FileProbe_IsCDProject(file)) return OPENTYPE_CDPROJECT;
  if (!FileProbe_IsExecutable(file)) {
    // The text and AAF tests share the quick signature test's one reading.
    const QzQuickFormat quick = QzIsQuicklyIdentifiableMediaFileFormat(file, path, 0);
    // Content with a media signature skips the text branch even if its bytes would pass as text.
    if (!QzQuickSignature_IsMedia(quick) && FileProbe_IsTextBody(file)) {
      if (IsScriptPath(path)) return OPENTYPE_SCRIPT;
      const int edl = FileProbe_DetectTextEDL(file);
      // Zero means that no EDL was recognized.
      return edl ? edl : OPENTYPE_TEXT;
    }
    if (AAF_IsAAFFileOfSignature(path, quick)) return OPENTYPE_AAF;
    const int edl = FileProbe_DetectTextEDL(file);
    return edl ? edl : fallback;
  }
  return SUCCEEDED(QzSelfRegister_IsSupported(path)) ? OPENTYPE_PLUGIN : fallback;
}

}  // namespace

int GetFileOpenType(const wchar_t* path) {
  if (!path || !path[0]) return OPENTYPE_FILE;
  wchar_t resolved[kOpenFileTypePathChars] = {};
  lstrcpynW(resolved, path, kOpenFileTypePathChars);
  if (Path_HasExtension(resolved, kShortcutExtension)) {
    wchar_t target[kOpenFileTypePathChars] = {};
    // Only S_OK replaces the path; otherwise the shortcut file itself is classified.
    if (QzResolveShortcut(resolved, target, kOpenFileTypePathChars) == S_OK) lstrcpynW(resolved, target, kOpenFileTypePathChars);
  }
  if (IsMetaMediaPath(resolved)) return OPENTYPE_FILE;
  // Tests the resolved path, so a shortcut to a ".qzk" file can fall back to a peak file too.
  const int fallback = Path_HasExtension(resolved, kPeakFileExtension) ? OPENTYPE_PEAKFILE : OPENTYPE_FILE;
  OpenHandle file(resolved);
  if (!file.IsOpen()) return DeviceExplorer_RecognizesPath(resolved) ? OPENTYPE_DEVICEPATH : fallback;
  const int type = ClassifyOpenFile(file.get(), resolved, fallback);
  return type;
}
