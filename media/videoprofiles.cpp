/*
 * Stores video profiles as numbered pairs of text values, such as Key3 and Attributes3, in one INI
 * section and matches video against them. Functions that touch the files get their path from Path,
 * which works out both paths under the lock and merges the update file on first use and again
 * after a folder change. Reading runs from ReadValue through FieldScanner to the two line parsers.
 * Saving runs through KeyLine and AttributesLine, which must write the fields in the order the
 * parsers read them. Entry numbers start at 1 and must have no gaps, because counting stops at the
 * first missing key.
 */
#include "media/videoprofiles.h"

#include <objbase.h>
#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

constexpr wchar_t kSection[] = L"Video Media Profiles";
constexpr wchar_t kMainFileName[] = L"Tavro Profiles.INI";
constexpr wchar_t kUpdateFileName[] = L"Tavro Profiles update.INI";
constexpr wchar_t kProductFolder[] = L"Tavro Raz\\10.0\\";
constexpr int kValueChars = 500;
// A GUID in braces takes 38 characters, plus the terminator.
constexpr int kGuidChars = 39;
constexpr size_t kAlphaDataBytes = 16;

// Both name tables are ordered by stored value plus one, since "Undefined" stands for -1; a name
// added or moved shifts the values that LookUp returns.
constexpr const wchar_t* kFieldOrderNames[] = {L"Undefined", L"Progressive", L"Upper First", L"Lower First",
                                               L"One Field", L"One Field Doubled"};
constexpr const wchar_t* kAlphaNames[] = {L"Undefined", L"None", L"Straight", L"Premultiplied",
                                          L"Premultiplied Dirty"};

// Wide enough for a rounded rate: 29.97 matches 30000/1001 (about 29.97003), but not 30.
constexpr double kMatchRateTolerance = 0.005;
constexpr double kSameAspectTolerance = 0.0001;
constexpr double kSameGammaTolerance = 0.001;

// Guards g_profiles only; the INI reads and writes outside Path run without it.
std::mutex g_lock;
// Where the video profiles live: the folder set (empty: the machine-wide
// one) and the two files' paths, worked out from it on first use.
struct VideoProfilePaths {
  bool ready = false;
  std::wstring folder;
  std::wstring paths[2];
};
VideoProfilePaths g_profiles;  // under g_lock

// Returns an empty string when the common data folder cannot be found. The result ends in a
// backslash because Path appends the file names directly.
std::wstring MachineFolder() {
  wchar_t base[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base))) return L"";
  std::wstring folder = base;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += kProductFolder;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

// An empty value counts as absent, and `value` is then left untouched. Text beyond 499 characters
// is cut by the buffer.
bool ReadValue(const std::wstring& file, const wchar_t* prefix, int n, std::wstring* value) {
  wchar_t key[32];
  swprintf(key, 32, L"%ls%d", prefix, n);
  wchar_t text[kValueChars] = {};
  GetPrivateProfileStringW(kSection, key, L"", text, kValueChars, file.c_str());
  if (!text[0]) return false;
  *value = text;
  return true;
}

// A null `value` deletes the entry, which the merge and the rollback in VideoProfile_Save rely on.
bool WriteValue(const std::wstring& file, const wchar_t* prefix, int n, const wchar_t* value) {
  wchar_t key[32];
  swprintf(key, 32, L"%ls%d", prefix, n);
  return WritePrivateProfileStringW(kSection, key, value, file.c_str()) != 0;
}

// The loop stops at the first missing number, so with Key1, Key2 and Key4 present the result is 2
// and Key4 is not seen.
int CountIn(const std::wstring& file) {
  int n = 1;
  std::wstring value;
  while (ReadValue(file, L"Key", n, &value)) ++n;
  return n - 1;
}

// Runs with g_lock held, so it takes the paths straight from g_profiles; calling Path here would
// lock the non-recursive mutex a second time. Entries go after the last one in the main file: with
// 3 there and 2 in the update, these become 4 and 5.
void MergeUpdateFile() {
  const std::wstring& main = g_profiles.paths[VIDEO_PROFILES_MAIN];
  const std::wstring& update = g_profiles.paths[VIDEO_PROFILES_UPDATE];
  int a = CountIn(main);
  for (int b = 1;; ++b) {
    std::wstring key, attributes;
    if (!ReadValue(update, L"Key", b, &key)) break;
    ++a;
    WriteValue(main, L"Key", a, key.c_str());
    if (!ReadValue(update, L"Attributes", b, &attributes)) break;
    WriteValue(main, L"Attributes", a, attributes.c_str());
    // Removed from the update file once copied, or the next merge would append the same entry
    // again.
    WriteValue(update, L"Key", b, nullptr);
    WriteValue(update, L"Attributes", b, nullptr);
  }
  // A call with all three strings null makes Windows flush its cached copy of the INI file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, main.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, update.c_str());
}

// Any value of `which` other than the update one selects the main file. The reference points into
// g_profiles, so its text changes when the paths are rebuilt after VideoProfiles_SetFolder.
const std::wstring& Path(int which) {
  std::lock_guard guard(g_lock);
  if (!g_profiles.ready) {
    const std::wstring folder = g_profiles.folder.empty() ? MachineFolder() : g_profiles.folder;
    g_profiles.paths[VIDEO_PROFILES_MAIN] = folder + kMainFileName;
    g_profiles.paths[VIDEO_PROFILES_UPDATE] = folder + kUpdateFileName;
    MergeUpdateFile();
    g_profiles.ready = true;
  }
  return g_profiles.paths[which == VIDEO_PROFILES_UPDATE ? VIDEO_PROFILES_UPDATE : VIDEO_PROFILES_MAIN];
}

// One parse's field scanner: separators are tab, line feed, carriage return,
// space and comma; a quoted field runs to the next quote.
class FieldScanner {
 public:
  explicit FieldScanner(const wchar_t* text) : p_(text) {}
  // Runs of separators count as one, so `0, "HD Cam", 1920` yields 0, HD Cam and 1920. Only a
  // quoted field can be empty or hold separators. The end of the text and a missing closing quote
  // both fail.
  HRESULT Next(std::wstring* field) {
    while (*p_ && IsSeparator(*p_)) ++p_;
    if (!*p_) return E_FAIL;
    if (*p_ == L'"') {
      const wchar_t* end = wcschr(p_ + 1, L'"');
      if (!end) return E_FAIL;
      field->assign(p_ + 1, end);
      p_ = end + 1;
      return S_OK;
    }
    const wchar_t* start = p_;
    while (*p_ && !IsSeparator(*p_)) ++p_;
    field->assign(start, p_);
    return S_OK;
  }

 private:
  static bool IsSeparator(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' || c == L','; }
  // Borrowed: the scanned text must outlive the scanner.
  const wchar_t* p_;
};

// Whole-field numbers in invariant form; anything else is malformed.
HRESULT ParseInt(const std::wstring& text, int32_t* value) {
  if (text.empty()) return E_FAIL;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long v = wcstoll(text.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return E_FAIL;
  *value = static_cast<int32_t>(v);
  return S_OK;
}

HRESULT ParseReal(const std::wstring& text, double* value) {
  if (text.empty()) return E_FAIL;
  // Keeps out forms that wcstod itself accepts, such as "inf", "nan", hexadecimal and leading
  // spaces.
  for (wchar_t c : text) {
    if (!(iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return E_FAIL;
  }
  wchar_t* end = nullptr;
  const double v = wcstod(text.c_str(), &end);
  if (*end || !std::isfinite(v)) return E_FAIL;
  *value = v;
  return S_OK;
}

// Compares without regard to case and returns the table index less one: "Upper First" at index 2
// gives 1, "Undefined" gives -1.
HRESULT LookUp(const std::wstring& text, const wchar_t* const* names, int count, int32_t* value) {
  for (int i = 0; i < count; ++i) {
    if (lstrcmpiW(text.c_str(), names[i]) == 0) {
      *value = i - 1;
      return S_OK;
    }
  }
  return E_FAIL;
}

bool InRange(double v, double low, double high) { return v >= low && v <= high; }

// Fields come in fixed order: class, name, width, height, rate, depth. A class of "0" leaves
// formatClass as it was, so callers that want "any" must pass a zeroed profile. A failure partway
// leaves the earlier fields already written.
HRESULT ParseKey(const wchar_t* line, VideoMediaProfile* p) {
  FieldScanner scan(line);
  std::wstring field;
  if (FAILED(scan.Next(&field))) return E_FAIL;
  if (field != L"0") {
    HRESULT hr = CLSIDFromString(field.c_str(), &p->formatClass);
    if (FAILED(hr)) return hr;
  }
  if (FAILED(scan.Next(&field))) return E_FAIL;
  if (lstrcmpiW(field.c_str(), L"None") == 0) {
    p->name[0] = 0;
  } else {
    // The limit includes the terminator, so 259 characters is the longest name; longer ones are
    // refused rather than cut.
    if (field.size() >= kVideoProfileNameChars) return E_FAIL;
    lstrcpynW(p->name, field.c_str(), kVideoProfileNameChars);
  }
  for (int32_t* size : {&p->width, &p->height}) {
    if (FAILED(scan.Next(&field)) || FAILED(ParseInt(field, size))) return E_FAIL;
    if (*size != 0 && !InRange(*size, 8, 8192)) return E_FAIL;
  }
  if (FAILED(scan.Next(&field)) || FAILED(ParseReal(field, &p->frameRate))) return E_FAIL;
  if (p->frameRate != 0 && !InRange(p->frameRate, 0.05, 120)) return E_FAIL;
  if (FAILED(scan.Next(&field)) || FAILED(ParseInt(field, &p->bitDepth))) return E_FAIL;
  if (!InRange(p->bitDepth, 0, 32)) return E_FAIL;
  return S_OK;
}

HRESULT ParseAttributes(const wchar_t* line, VideoMediaProfile* p) {
  FieldScanner scan(line);
  std::wstring field;
  if (FAILED(scan.Next(&field)) || FAILED(LookUp(field, kFieldOrderNames, 6, &p->fieldOrder))) return E_FAIL;
  if (FAILED(scan.Next(&field)) || FAILED(ParseReal(field, &p->pixelAspect))) return E_FAIL;
  if (!InRange(p->pixelAspect, 0.25, 4)) return E_FAIL;
  if (FAILED(scan.Next(&field)) || FAILED(LookUp(field, kAlphaNames, 5, &p->alphaType))) return E_FAIL;
  if (FAILED(scan.Next(&field)) || FAILED(ParseReal(field, &p->gamma))) return E_FAIL;
  if (!InRange(p->gamma, 0, 4)) return E_FAIL;
  return S_OK;
}

// `p` is the stored profile and `q` the video asked about. Only the stored side has wildcards: a
// query with bit depth 0 does not match a stored depth of 32. Size is a wildcard only when both
// width and height are 0.
bool Matches(const VideoMediaProfile& p, const VideoMediaProfile& q) {
  if (p.formatClass != GUID{} && p.formatClass != q.formatClass) return false;
  if (p.name[0] && wcscmp(p.name, q.name) != 0) return false;
  if (!(p.width == 0 && p.height == 0) && !(p.width == q.width && p.height == q.height)) return false;
  if (p.frameRate != 0 && !(q.frameRate - kMatchRateTolerance <= p.frameRate && p.frameRate <= q.frameRate + kMatchRateTolerance))
    return false;
  if (p.bitDepth != 0 && p.bitDepth != q.bitDepth) return false;
  return true;
}

// Six decimals, so 29.97 becomes 29.970000. Values read back are therefore rounded, which the
// tolerances in VideoProfile_Save allow for.
std::wstring Real(double v) {
  char text[64];
  snprintf(text, sizeof(text), "%f", v);
  wchar_t wide[64] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
  return wide;
}

// Gives, for example, `0, "None", 1920, 1080, 29.970000, 32`. The name is quoted so that spaces
// and commas in it do not split the field.
std::wstring KeyLine(const VideoMediaProfile& p) {
  wchar_t guid[kGuidChars + 1] = L"0";
  if (p.formatClass != GUID{}) StringFromGUID2(p.formatClass, guid, kGuidChars + 1);
  wchar_t line[kValueChars + kVideoProfileNameChars];
  swprintf(line, kValueChars + kVideoProfileNameChars, L"%ls, \"%ls\", %d, %d, %ls, %d", guid,
           p.name[0] ? p.name : L"None", p.width, p.height, Real(p.frameRate).c_str(), p.bitDepth);
  return line;
}

std::wstring AttributesLine(const VideoMediaProfile& p) {
  // Undoes the shift made by LookUp; the checks below keep an out-of-range value from indexing
  // past the tables and write "Undefined" instead.
  const int field = p.fieldOrder + 1, alpha = p.alphaType + 1;
  wchar_t line[kValueChars];
  swprintf(line, kValueChars, L"\"%ls\", %ls, \"%ls\", %ls", field >= 0 && field < 6 ? kFieldOrderNames[field] : L"Undefined",
           Real(p.pixelAspect).c_str(), alpha >= 0 && alpha < 5 ? kAlphaNames[alpha] : L"Undefined",
           Real(p.gamma).c_str());
  return line;
}

}  // namespace

const wchar_t* VideoProfiles_GetFilePath(int which) { return Path(which).c_str(); }

// Only marks the paths stale; the next call to Path rebuilds them and merges again.
void VideoProfiles_SetFolder(const wchar_t* folder) {
  std::lock_guard guard(g_lock);
  g_profiles.folder = folder ? folder : L"";
  g_profiles.ready = false;
}

int VideoProfiles_Count() { return CountIn(Path(VIDEO_PROFILES_MAIN)); }

HRESULT VideoProfile_Parse(const wchar_t* keyLine, const wchar_t* attributesLine, VideoMediaProfile* profile) {
  if (!profile) return E_POINTER;
  if (keyLine) {
    HRESULT hr = ParseKey(keyLine, profile);
    if (FAILED(hr)) return hr;
  }
  return attributesLine ? ParseAttributes(attributesLine, profile) : S_OK;
}

// A missing half of the pair gives QZ_E_PROFILEABSENT with `profile` untouched. Otherwise it is
// zeroed before parsing, because ParseKey does not reset every field.
HRESULT VideoProfile_Read(int n, VideoMediaProfile* profile) {
  if (!profile) return E_POINTER;
  const std::wstring& file = Path(VIDEO_PROFILES_MAIN);
  std::wstring key, attributes;
  if (!ReadValue(file, L"Key", n, &key) || !ReadValue(file, L"Attributes", n, &attributes)) return QZ_E_PROFILEABSENT;
  *profile = VideoMediaProfile{};
  return VideoProfile_Parse(key.c_str(), attributes.c_str(), profile);
}

HRESULT VideoProfile_FindMatch(const VideoMediaProfile* query, int* n) {
  if (!query || !n) return E_POINTER;
  const std::wstring& file = Path(VIDEO_PROFILES_MAIN);
  // Counts down so that a later entry overrides an earlier one, even when the earlier one is more
  // specific. Entries whose key line does not parse are skipped, and attributes are not looked at
  // here.
  for (int i = CountIn(file); i >= 1; --i) {
    std::wstring key;
    if (!ReadValue(file, L"Key", i, &key)) return S_FALSE;
    VideoMediaProfile p{};
    if (FAILED(VideoProfile_Parse(key.c_str(), nullptr, &p))) continue;
    if (Matches(p, *query)) {
      *n = i;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT VideoProfile_Save(const VideoMediaProfile* profile, int* n) {
  if (!profile) return E_POINTER;
  int unused = -1;
  if (!n) n = &unused;  // the caller does not ask which entry holds it
  *n = -1;
  int found = 0;
  if (VideoProfile_FindMatch(profile, &found) == S_OK) {
    // Only the winning match is compared. If entry 2 has the same attributes but entry 5 overrides
    // it with others, a new entry 6 is added so that the saved values take effect.
    VideoMediaProfile stored{};
    if (SUCCEEDED(VideoProfile_Read(found, &stored)) && stored.alphaType == profile->alphaType &&
        stored.fieldOrder == profile->fieldOrder && std::fabs(stored.pixelAspect - profile->pixelAspect) <= kSameAspectTolerance &&
        std::fabs(stored.gamma - profile->gamma) <= kSameGammaTolerance) {
      *n = found;
      return S_OK;
    }
  }
  const std::wstring& file = Path(VIDEO_PROFILES_MAIN);
  const int next = CountIn(file) + 1;
  if (!WriteValue(file, L"Key", next, KeyLine(*profile).c_str())) return QZ_E_PROFILEWRITE;
  if (!WriteValue(file, L"Attributes", next, AttributesLine(*profile).c_str())) {
    // Without this a key with no attributes would stay behind, be counted, and be picked by
    // VideoProfile_FindMatch only for VideoProfile_Read to fail on it.
    WriteValue(file, L"Key", next, nullptr);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
    return QZ_E_PROFILEWRITE;
  }
  *n = next;
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  return S_OK;
}

HRESULT VideoProfile_ApplyToFormat(tQZVIDEOEXTENSION* extension, const GUID* formatClass, const wchar_t* name,
                                   int32_t width, int32_t height, double frameRate, int32_t bitDepth) {
  if (!extension) return E_POINTER;
  VideoMediaProfile query{};
  if (formatClass) query.formatClass = *formatClass;
  if (name) lstrcpynW(query.name, name, kVideoProfileNameChars);
  query.width = width;
  query.height = height;
  query.frameRate = frameRate;
  query.bitDepth = bitDepth;
  int n = 0;
  HRESULT hr = VideoProfile_FindMatch(&query, &n);
  // Also passes on S_FALSE, leaving the extension unchanged when nothing matches.
  if (hr != S_OK) return hr;
  VideoMediaProfile p{};
  hr = VideoProfile_Read(n, &p);
  if (FAILED(hr)) return hr;
  if (extension->fieldWord == -1) extension->fieldWord = p.fieldOrder;
  // An aspect of 0 or 1 is treated as not set: 1 gives way to a stored 0.9091, while 1.2 is kept.
  if (p.pixelAspect != 0 && (extension->pixelAspect == 0 || extension->pixelAspect == 1)) extension->pixelAspect = p.pixelAspect;
  if (extension->pixelAspect == 0) extension->pixelAspect = 1;
  if (extension->reserved1 == -1) {
    extension->reserved1 = p.alphaType;
    // Clears the alpha data together with the type, so bytes from before do not stay beside the
    // new type.
    memset(extension->reserved, 0, kAlphaDataBytes);
  }
  // Unlike the fields above, gamma is replaced whatever the extension held.
  extension->reserved3 = p.gamma;
  return S_OK;
}
