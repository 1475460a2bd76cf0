/*
 * Finds the files kept beside a media file and pairs them with their paths after a rename, without
 * renaming anything itself. One helper builds the candidate paths in a fixed order; the rename
 * list builds them for both names and matches them by index, while the plain query keeps those
 * that exist.
 */
#include "kernel/audio/qzsidefiles.h"

#include <cwchar>
#include <string>

#include "kernel/audio/qzaudiopeak.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr int kProxySlots = 10;
constexpr wchar_t kProjectLink[] = L".qzl";
// None: no caption side files.
class NoCaptionSuffixes final : public IQzCaptionSideSuffixes {
 public:
  std::vector<std::wstring> Suffixes() override { return {}; }
};
QzService<IQzCaptionSideSuffixes, NoCaptionSuffixes> g_captionSuffixes;

// A directory of that name counts as well; a failed query counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every side path of a media path, whether the file exists or not.
std::vector<std::wstring> SidePaths(const wchar_t* path) {
  std::vector<std::wstring> out;
  wchar_t peak[MAX_PATH * 2] = {};
  // A peak path equal to the media path is left out, so the media file is not taken for its own
  // peak file.
  if (SUCCEEDED(QzAudioPeak_PeakFilePath(path, peak, MAX_PATH * 2)) && lstrcmpiW(peak, path) != 0) out.push_back(peak);
  for (int i = 0; i < kProxySlots; ++i) out.push_back(std::wstring(path) + L".qzap" + std::to_wstring(i));
  out.push_back(std::wstring(path) + kProjectLink);
  for (const std::wstring& suffix : g_captionSuffixes->Suffixes()) out.push_back(std::wstring(path) + suffix);
  return out;
}

}  // namespace

IQzCaptionSideSuffixes* QzSideFiles_InstallCaptionSuffixes(IQzCaptionSideSuffixes* suffixes) {
  return g_captionSuffixes.Install(suffixes);
}

HRESULT QzFillRenameFilenamesList(std::vector<QzRenamePair>* list, const wchar_t* oldPath, const wchar_t* newPath) {
  if (!list || !oldPath || !newPath) return E_POINTER;
  list->clear();
  const std::vector<std::wstring> from = SidePaths(oldPath), to = SidePaths(newPath);
  // Matching by index needs equal lengths, which fails when just one of the two names yields a
  // peak path.
  if (from.size() != to.size()) return E_UNEXPECTED;
  for (size_t i = 0; i < from.size(); ++i) {
    if (!Exists(from[i]) || lstrcmpiW(from[i].c_str(), to[i].c_str()) == 0) continue;  // stays where it is
    // The limit includes the terminator: 259 characters fit, 260 do not. One path too long drops
    // the pairs already collected.
    if (from[i].size() >= MAX_PATH || to[i].size() >= MAX_PATH) {
      list->clear();
      return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    QzRenamePair pair{};
    lstrcpynW(pair.from, from[i].c_str(), MAX_PATH);
    lstrcpynW(pair.to, to[i].c_str(), MAX_PATH);
    list->push_back(pair);
  }
  return S_OK;
}

std::vector<std::wstring> QzSideFilesOf(const wchar_t* path) {
  std::vector<std::wstring> out;
  if (!path) return out;
  for (const std::wstring& p : SidePaths(path))
    if (Exists(p)) out.push_back(p);
  return out;
}
