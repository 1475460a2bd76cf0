/*
 * Keeps a simulated CD drive in a folder, where a small text file describes the disc and the image
 * files beside it are its content. Nothing is held in memory between calls: each state read opens
 * the file anew, so a written state reaches the next reader. The reading side takes the tracks
 * from the cue sheet and the disc's length from the size of the image. Folder names are trimmed
 * both for the list and when a file's path is built, so either spelling leads to the same files.
 */
#include "disc/drivelib/imagerecorder.h"

#include <shlobj.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "disc/drivelib/cdtoc.h"
#include "disc/drivelib/cuesheet.h"

namespace {

constexpr wchar_t kRecordersVariable[] = L"TAVRO_IMAGE_RECORDER";
constexpr wchar_t kDefaultFolder[] = L"\\Tavro\\Image Recorder";
constexpr int64_t kImageSectorBytes = 2352;

std::wstring Trimmed(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/' || folder.back() == L' ')) folder.pop_back();
  return folder;
}

ImageRecorder Named(const std::wstring& folder, size_t number) {
  ImageRecorder recorder{Trimmed(folder), L""};
  wchar_t name[64];
  _snwprintf(name, 64, L"Image Recorder %u", static_cast<unsigned>(number));
  // _snwprintf writes no terminator when the text fills the buffer.
  name[63] = 0;
  recorder.name = name;
  // Relies on the trimming above, as a trailing separator would leave the last part empty.
  // Recorder 2 in D:\Discs\One is named "Image Recorder 2 (One)".
  const size_t slash = recorder.folder.find_last_of(L"\\/");
  if (slash != std::wstring::npos) recorder.name += L" (" + recorder.folder.substr(slash + 1) + L")";
  return recorder;
}


}  // namespace

std::vector<ImageRecorder> ImageRecorder_List() {
  std::vector<ImageRecorder> recorders;
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(kRecordersVariable, value, 4096);
  // Zero means unset or empty, and 4096 or more means that the value did not fit; both lead to the
  // default folder.
  if (n > 0 && n < 4096) {
    std::wstring all(value);
    size_t from = 0;
    // The start may equal the length after a closing semicolon; the empty part is then skipped.
    // "A;;B;" gives recorders 1 and 2.
    while (from <= all.size()) {
      const size_t semi = all.find(L';', from);
      const std::wstring folder = Trimmed(all.substr(from, semi == std::wstring::npos ? std::wstring::npos : semi - from));
      if (!folder.empty()) recorders.push_back(Named(folder, recorders.size() + 1));
      if (semi == std::wstring::npos) break;
      from = semi + 1;
    }
    // A variable holding only separators gives an empty list, not the default folder.
    return recorders;
  }
  wchar_t local[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) {
    std::wstring folder = std::wstring(local) + kDefaultFolder;
    // A folder that already exists is reported as an error code here, which makes no difference to
    // the list.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    recorders.push_back(Named(folder, 1));
  }
  return recorders;
}

std::wstring ImageRecorder_DiscFile(const std::wstring& folder, const wchar_t* name) {
  return Trimmed(folder) + L"\\" + name;
}

ImageRecorderState ImageRecorder_ReadState(const std::wstring& folder) {
  ImageRecorderState state;
  HANDLE file = CreateFileW(ImageRecorder_DiscFile(folder, kImageRecorderStateFile).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return state;
  char buffer[4096];
  DWORD read = 0;
  // One byte is kept back for the terminating zero, so at most 4,095 bytes of the file count.
  const BOOL ok = ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
  CloseHandle(file);
  if (!ok) return state;
  buffer[read] = 0;
  std::istringstream lines(buffer);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t eq = line.find('=');
    // Lines without an equals sign are skipped, and keys that do not appear keep the defaults of
    // the structure.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), v = line.substr(eq + 1);
    if (key == "media") {
      // A word other than "none" and "cd-rw" counts as a CD-R.
      state.disc = v == "none" ? ImageDisc::kNone : v == "cd-rw" ? ImageDisc::kCdRw : ImageDisc::kCdR;
    } else if (key == "blank") {
      state.blank = v != "0";
    } else if (key == "sectors") {
      // Text that is no number becomes 0, which ImageRecorder_CheckDisc takes as no limit.
      state.sectors = v == "unknown" ? kImageRecorderUnknownSectors : std::strtoll(v.c_str(), nullptr, 10);
    } else if (key == "fail-at") {
      state.failAtPercent = std::atoi(v.c_str());
    } else if (key == "test-write") {
      state.canTestWrite = v != "0";
    }
  }
  return state;
}

HRESULT ImageRecorder_WriteState(const std::wstring& folder, const ImageRecorderState& state) {
  std::ostringstream out;
  out << "media=" << (state.disc == ImageDisc::kNone ? "none" : state.disc == ImageDisc::kCdRw ? "cd-rw" : "cd-r")
      << "\nblank=" << (state.blank ? 1 : 0) << "\nsectors="
      << (state.sectors < 0 ? std::string("unknown") : std::to_string(state.sectors)) << "\nfail-at=" << state.failAtPercent
      << "\ntest-write=" << (state.canTestWrite ? 1 : 0) << "\n";
  const std::string text = out.str();
  HANDLE file = CreateFileW(ImageRecorder_DiscFile(folder, kImageRecorderStateFile).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  // A write that stores only part of the text counts as failed too.
  return ok && written == text.size() ? S_OK : kDiscE_WriteFailed;
}

HRESULT ImageRecorder_CheckDisc(const ImageRecorderState& state, int64_t sectors) {
  if (state.disc == ImageDisc::kNone) return kDiscE_NoMedium;
  // A used CD-RW passes this test, so a burn that needs it erased must check for that itself.
  if (!state.blank && state.disc == ImageDisc::kCdR) return kDiscE_MediumUnusable;
  const int64_t capacity = state.sectors < 0 ? kCapacityWhenUnknownSectors : state.sectors;
  // With an unknown capacity 359,998 sectors pass and 359,999 give E_ABORT.
  if (capacity > 0 && sectors > capacity) return E_ABORT;
  return S_OK;
}

HRESULT ImageRecorder_ReadToc(const std::wstring& folder, CdToc* toc) {
  if (!toc) return E_POINTER;
  const ImageRecorderState state = ImageRecorder_ReadState(folder);
  if (state.disc == ImageDisc::kNone || state.blank) return kDiscE_NoMedium;
  WIN32_FILE_ATTRIBUTE_DATA bin{};
  // A disc that holds only disc.iso has no table of contents to give and ends here.
  if (!GetFileAttributesExW(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str(), GetFileExInfoStandard, &bin))
    return kDiscE_NoMedium;
  const int64_t bytes = int64_t(bin.nFileSizeHigh) << 32 | bin.nFileSizeLow;
  std::ifstream cue(ImageRecorder_DiscFile(folder, kImageRecorderCue).c_str(), std::ios::binary);
  if (!cue) return kDiscE_NoMedium;
  constexpr std::streamsize kMostCueBytes = 1 << 20;
  std::string text(static_cast<size_t>(kMostCueBytes), '\0');
  cue.read(text.data(), kMostCueBytes);
  // Cuts the text to what was really read; a cue sheet longer than 1 MiB is parsed from its first
  // 1 MiB.
  text.resize(static_cast<size_t>(cue.gcount()));
  std::vector<CueTrack> tracks;
  HRESULT hr = CueSheet_Parse(text, &tracks);
  if (FAILED(hr)) return hr;
  // The division drops an incomplete last sector: 2,352,100 bytes count as 1,000 sectors.
  return CdToc_FromCue(tracks, bytes / kImageSectorBytes, toc);
}

HRESULT ImageRecorder_ReadSectors(const std::wstring& folder, int64_t firstSector, int64_t count, uint8_t* buffer) {
  if (!buffer && count > 0) return E_POINTER;
  if (firstSector < 0 || count < 0) return E_INVALIDARG;
  HANDLE file = CreateFileW(ImageRecorder_DiscFile(folder, kImageRecorderBin).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kDiscE_NoMedium;
  LARGE_INTEGER at;
  at.QuadPart = firstSector * kImageSectorBytes;
  // Seeking past the end succeeds; it is the read of zero bytes below that reports such a range as
  // a bad image.
  HRESULT hr = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ? S_OK : QZ_E_DISC_BADIMAGE;
  int64_t left = count * kImageSectorBytes;
  uint8_t* to = buffer;
  while (SUCCEEDED(hr) && left > 0) {
    // Pieces of 1 MiB need not end on a sector, because the position advances by the bytes read.
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(left, 1 << 20));
    DWORD read = 0;
    if (!ReadFile(file, to, want, &read, nullptr) || read == 0) hr = QZ_E_DISC_BADIMAGE;
    to += read;
    left -= read;
  }
  CloseHandle(file);
  return hr;
}
