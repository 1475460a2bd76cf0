/*
 * Tells kinds of file apart from a small part of their bytes, or from the path's extension. The
 * probes that read a handle seek to the place they need and rewind afterwards, because callers go
 * on to use the same handle. The text test rules out executables and media signatures before it
 * judges the bytes. The edit-list test converts its bytes to wide characters and walks them for
 * known headings, some of which settle the type at once while others count only when the walk
 * ends.
 */
#include "interchange/open/fileprobes.h"

#include <cstdint>
#include <cstring>

#include "kernel/fileio/formats/qzquicksignature.h"
#include "kernel/vocabulary/opentypes.h"

namespace {

// The offset field at byte 60 is four bytes long, so 64 bytes just cover it.
constexpr DWORD kExecutableHeadBytes = 64;
constexpr DWORD kPeOffsetAt = 60;
constexpr uint32_t kZipLocalHeader = 0x04034B50;
constexpr uint32_t kZipSpanned = 0x30304B50;
constexpr DWORD kTextProbeBytes = 1024;
constexpr DWORD kEdlProbeBytes = 1022;
constexpr int kEdlTextChars = 1024;
// Start positions are walked while j < b - kEdlTail (b: twice the characters):
// the longest header, 78 characters, must fit after the start.
constexpr int kEdlTail = 156;

void Rewind(HANDLE file) {
  LARGE_INTEGER zero{};
  SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
}

DWORD ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  // A failed seek or read counts as zero bytes, so callers need only compare the count.
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, buffer, bytes, &got, nullptr)) got = 0;
  return got;
}

bool Matches(const wchar_t* text, int length, int at, const wchar_t* word) {
  const int n = lstrlenW(word);
  // The length is tested first, so a word that would run past the end of the text is never
  // compared. Case matters.
  return at + n <= length && std::memcmp(text + at, word, n * sizeof(wchar_t)) == 0;
}

constexpr wchar_t kCsvId[] = L"\"ID\"";
constexpr wchar_t kReelUnd[] = L"REEL UND";
constexpr wchar_t kTitle[] = L"TITLE";
constexpr wchar_t kOtherEditor[] = L"ADOBE PREMIERE";
constexpr wchar_t kController[] = L"KQX-4400";
constexpr wchar_t kWideHeader[] =
    L"EDT   REL   MODE  TYP P S  T     P-VTR IN    P-VTR OUT   R-VTR IN    R-VTR OUT";
constexpr wchar_t kNarrowHeader[] =
    L"EDT REL MODE  TYP P S   T     P-VTR IN     P-VTR OUT    R-VTR IN     R-VTR OUT";

// A UTF-16 code unit (low, high byte; a byte of ANSI text has high 0) below
// the space that is no tab, line or page end, end-of-file mark or escape. A
// zero low byte with a zero high byte is the zero pair the walk ends on.
bool IsBinaryControl(uint8_t low, uint8_t high) {
  if (high != 0 || low >= 0x20) return false;
  return low != 0 && low != '\t' && low != '\n' && low != '\v' && low != '\f' && low != '\r' && low != 0x1A &&
         low != 0x1B;
}

}  // namespace

bool FileProbe_IsExecutable(HANDLE file) {
  uint8_t head[kExecutableHeadBytes] = {};
  const DWORD got = ReadAt(file, 0, head, sizeof(head));
  bool executable = false;
  if (got >= kExecutableHeadBytes && head[0] == 'M' && head[1] == 'Z') {
    uint32_t peOffset = 0;
    std::memcpy(&peOffset, head + kPeOffsetAt, sizeof(peOffset));
    uint8_t pe[kExecutableHeadBytes] = {};
    // An offset past the end of the file reads nothing and so fails the count test.
    executable = ReadAt(file, peOffset, pe, sizeof(pe)) >= 2 && pe[0] == 'P' && pe[1] == 'E';
  }
  Rewind(file);
  return executable;
}

bool FileProbe_IsZip(HANDLE file) {
  uint8_t head[4] = {};
  const DWORD got = ReadAt(file, 0, head, sizeof(head));
  Rewind(file);
  if (got < sizeof(head)) return false;
  // The bytes are joined low byte first: 50 4B 03 04 gives 0x04034B50. The last one is cast before
  // its shift because it can reach the sign bit of an int.
  const uint32_t word = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
  return word == kZipLocalHeader || word == kZipSpanned;
}

bool FileProbe_IsText(HANDLE file, const wchar_t* path) {
  if (FileProbe_IsExecutable(file)) return false;
  if (QzQuickSignature_IsMedia(QzIsQuicklyIdentifiableMediaFileFormat(file, path, 0))) return false;
  return FileProbe_IsTextBody(file);
}

bool FileProbe_IsTextBody(HANDLE file) {
  uint8_t data[kTextProbeBytes] = {};
  DWORD got = ReadAt(file, 0, data, sizeof(data));
  Rewind(file);
  // The walk takes bytes in pairs, so a short file of odd length loses its last byte: 7 bytes are
  // judged as 6. A file of one byte has no pair and is not text.
  if (got < kTextProbeBytes) got &= ~1u;
  if (got >= 4 && std::memcmp(data, "RIFF", 4) == 0) return false;
  const bool wide = got >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  const bool bigEndian = wide && data[0] == 0xFE;
  bool text = false;
  for (DWORD i = 0; i + 1 < got; i += 2) {
    const uint8_t a = data[i], b = data[i + 1];
    // A single zero byte passes, as half of a UTF-16 unit does; only a pair of them ends the test.
    if (a == 0 && b == 0) return false;
    if (a == ' ' || a == '\n' || a == '\r' || b == ' ' || b == '\n' || b == '\r') text = true;
    // Control codes no text holds make the file binary (random bytes would
    // otherwise pass: a space or line end among a thousand bytes is near certain).
    if (wide) {
      // Big-endian text has its high byte first, so the two are swapped: 00 07 is seen as low 07,
      // high 00, and makes the file binary.
      if (IsBinaryControl(bigEndian ? b : a, bigEndian ? a : b)) return false;
    } else if ((a != 0 && IsBinaryControl(a, 0)) || (b != 0 && IsBinaryControl(b, 0))) {
      return false;
    }
  }
  return text;
}

int FileProbe_DetectTextEDLInBytes(const unsigned char* data, unsigned count) {
  if (!data) return 0;
  if (count > kEdlProbeBytes) count = kEdlProbeBytes;
  unsigned zeros = 0;
  while (zeros < count && data[zeros] == 0) ++zeros;
  const int b = 2 * static_cast<int>(count - zeros);
  // 78 characters give b = 156 and are turned away; 79 give 158, which leaves the walk one start
  // position.
  if (b <= 2 * (kEdlTail / 2) + 1) return 0;  // fewer than 79 characters
  wchar_t text[kEdlTextChars + 1] = {};
  const int converted = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, reinterpret_cast<const char*>(data + zeros),
                                            static_cast<int>(count - zeros), text, kEdlTextChars);
  // A failed conversion leaves an empty text, and the walk then stops at its first step.
  text[converted > 0 ? converted : 0] = 0;
  // The conversion stops at the first zero byte: that is where the text ends.
  const int length = lstrlenW(text);
  int result = 0;
  bool otherEditor = false, controller = false;
  for (int j = 0; j < b - kEdlTail; j += 2) {
    const int at = j / 2;
    // b counts bytes, but the text can be shorter, after a zero byte or where two bytes make one
    // character.
    if (at >= length) break;
    if (Matches(text, length, at, kCsvId)) return OPENTYPE_EDL_CSV;
    if (Matches(text, length, at, kReelUnd)) return OPENTYPE_EDL_REEL;
    // A title is provisional: the walk goes on, and a later "ID", reel mark or column header
    // returns its own type instead.
    if (Matches(text, length, at, kTitle)) result = OPENTYPE_EDL_TITLE;
    if (Matches(text, length, at, kOtherEditor)) otherEditor = true;
    if (Matches(text, length, at, kController)) controller = true;
    if (Matches(text, length, at, kWideHeader)) return OPENTYPE_EDL_KQX;
    // The other editor's name changes the answer only if it stands before this header, since the
    // walk returns here.
    if (Matches(text, length, at, kNarrowHeader)) return otherEditor ? OPENTYPE_EDL_KQX : OPENTYPE_EDL_KQX_NARROW;
  }
  if (result) return result;
  // Without any header or title, both names must have been seen.
  return otherEditor && controller ? OPENTYPE_EDL_KQX : 0;
}

int FileProbe_DetectTextEDL(HANDLE file) {
  unsigned char data[kEdlProbeBytes] = {};
  const DWORD got = ReadAt(file, 0, data, sizeof(data));
  Rewind(file);
  return FileProbe_DetectTextEDLInBytes(data, got);
}

bool FileProbe_IsCDProject(HANDLE file) {
  (void)file;
  return false;
}

bool Path_HasExtension(const wchar_t* path, const wchar_t* extension) {
  if (!path || !extension) return false;
  const int length = lstrlenW(path), ext = lstrlenW(extension);
  // The path must be longer than the extension: ".cda" alone is no match, "a.cda" is. The test
  // also keeps the pointer from starting before the path.
  return length > ext && CompareStringOrdinal(path + length - ext, ext, extension, ext, TRUE) == CSTR_EQUAL;
}

bool Path_IsCDAudioTrack(const wchar_t* path) { return Path_HasExtension(path, L".cda"); }
