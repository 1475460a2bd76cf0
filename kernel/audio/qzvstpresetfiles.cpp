/*
 * Turns program and bank records into big-endian file bytes and back, and moves whole files
 * between disk and memory. Writing appends words to a growing vector, and a bank embeds the same
 * bytes a single program file has. Reading runs a bounds-checked cursor over bytes already in
 * memory, with one routine parsing a program for both kinds of file. The caller's record is filled
 * only once the whole input has been accounted for, so a refused file leaves it as it was.
 */
#include "kernel/audio/qzvstpresetfiles.h"

#include <cstring>

#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"

namespace {

// The first character goes to the top byte, so Put writes the letters in reading order: "CcnK" is
// 0x43636E4B and goes out as 43 63 6E 4B.
constexpr uint32_t Tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}
constexpr uint32_t kChunkTag = Tag("CcnK");
constexpr uint32_t kProgramTag = Tag("FxCk");
constexpr uint32_t kBankTag = Tag("FxBk");
constexpr uint32_t kProgramChunkTag = Tag("FPCh");
constexpr uint32_t kBankChunkTag = Tag("FBCh");
// Seven words and the name: 7 * 4 + 28 = 56. A chunk's size leaves out its first two words, hence
// the - 8 where one is computed.
constexpr uint32_t kProgramHeadBytes = 56;  // up to the first value
// Seven words and the reserved block: 28 + 128 = 156.
constexpr uint32_t kBankHeadBytes = 156;    // up to the first program
constexpr uint32_t kBankReservedBytes = 128;
// Well above a full bank without slack, 156 + 1024 * (56 + 4 * 4096) = 16,834,716 bytes, and small
// enough for the DWORD length ReadFile takes.
constexpr uint32_t kMostFileBytes = 64u << 20;

void Put(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}
void PutFloat(std::vector<uint8_t>* out, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  Put(out, bits);
}
// A longer name is cut to 27 bytes and a shorter one padded with zeros, so the field keeps its
// width and ends in a zero.
void PutName(std::vector<uint8_t>* out, const std::string& name) {
  char text[kQzVstFileNameBytes] = {};
  std::memcpy(text, name.data(), name.size() < kQzVstFileNameBytes - 1 ? name.size() : kQzVstFileNameBytes - 1);
  out->insert(out->end(), text, text + kQzVstFileNameBytes);
}

// A cursor over bytes it does not own. A step that asks for more than is left returns false and
// moves nothing.
struct Reader {
  const uint8_t* at;
  size_t left;
  bool Word(uint32_t* v) {
    if (left < 4) return false;
    *v = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
    at += 4;
    left -= 4;
    return true;
  }
  bool Skip(size_t n) {
    if (left < n) return false;
    at += n;
    left -= n;
    return true;
  }
};

// Leaves the cursor just past the chunk, so that a bank can read its programs in a row.
HRESULT ReadProgram(Reader* r, const QzVstFileOwner& owner, QzVstProgramData* program) {
  uint32_t chunk = 0, size = 0, magic = 0, version = 0, id = 0, fxVersion = 0, count = 0;
  if (!r->Word(&chunk) || !r->Word(&size) || !r->Word(&magic)) return QZ_E_MALFORMED;
  if (chunk != kChunkTag) return QZ_E_MALFORMED;
  if (magic == kProgramChunkTag || magic == kBankChunkTag) return E_NOTIMPL;
  if (magic != kProgramTag) return QZ_E_MALFORMED;
  if (!r->Word(&version) || !r->Word(&id) || !r->Word(&fxVersion) || !r->Word(&count)) return QZ_E_MALFORMED;
  (void)version;
  (void)fxVersion;
  // The count is capped first, so 4 * count cannot wrap. With 3 parameters the size must be at
  // least 48 + 12 = 60 and 28 + 12 = 40 bytes must be left; the unchecked Skip and Word calls
  // below rely on this.
  if (count > kQzVstFileMostParams || size < kProgramHeadBytes - 8 + 4 * count || r->left < kQzVstFileNameBytes + 4 * size_t(count))
    return QZ_E_MALFORMED;
  if (int32_t(id) != owner.uniqueId || int32_t(count) != owner.paramCount) return E_INVALIDARG;
  char name[kQzVstFileNameBytes + 1] = {};
  std::memcpy(name, r->at, kQzVstFileNameBytes);
  r->Skip(kQzVstFileNameBytes);
  // The field's last byte is not taken as text, so a name without a terminator comes out as 27
  // bytes.
  program->name.assign(name, strnlen(name, kQzVstFileNameBytes - 1));
  program->values.assign(count, 0.0f);
  for (uint32_t p = 0; p < count; ++p) {
    uint32_t bits = 0;
    r->Word(&bits);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    if (!(v >= 0.0f && v <= 1.0f)) return QZ_E_MALFORMED;  // NaN and values out of range too
    program->values[p] = v;
  }
  // A chunk may be longer than what we read (room a writer left): skip to its end.
  const size_t rest = size_t(size) - (kProgramHeadBytes - 8 + 4 * size_t(count));
  // A size of 68 with 3 parameters leaves a rest of 8 to skip; a rest that reaches past the data
  // is refused.
  return r->Skip(rest) ? S_OK : QZ_E_MALFORMED;
}

}  // namespace

std::vector<uint8_t> QzVstFxp_Write(const QzVstFileOwner& owner, const QzVstProgramData& program) {
  std::vector<uint8_t> out;
  const uint32_t count = uint32_t(owner.paramCount);
  Put(&out, kChunkTag);
  Put(&out, kProgramHeadBytes - 8 + 4 * count);
  Put(&out, kProgramTag);
  Put(&out, 1);
  Put(&out, uint32_t(owner.uniqueId));
  Put(&out, uint32_t(owner.version));
  Put(&out, count);
  PutName(&out, program.name);
  // Exactly count values go out, to agree with the size written above: missing ones become 0,
  // surplus ones are dropped.
  for (uint32_t p = 0; p < count; ++p) PutFloat(&out, p < program.values.size() ? program.values[p] : 0.0f);
  return out;
}

HRESULT QzVstFxp_Read(const uint8_t* bytes, size_t size, const QzVstFileOwner& owner, QzVstProgramData* program) {
  if (!program || (!bytes && size)) return E_POINTER;
  static const uint8_t kNone = 0;
  // An empty vector may hand over null with size 0; kNone then gives the cursor a real address,
  // and the first Word fails.
  Reader r{bytes ? bytes : &kNone, size};
  QzVstProgramData read;
  const HRESULT hr = ReadProgram(&r, owner, &read);
  if (FAILED(hr)) return hr;
  if (r.left) return QZ_E_MALFORMED;
  *program = std::move(read);
  return S_OK;
}

std::vector<uint8_t> QzVstFxb_Write(const QzVstFileOwner& owner, const QzVstBankData& bank) {
  std::vector<std::uint8_t> programs;
  for (const QzVstProgramData& p : bank.programs) {
    const std::vector<uint8_t> one = QzVstFxp_Write(owner, p);
    programs.insert(programs.end(), one.begin(), one.end());
  }
  std::vector<uint8_t> out;
  Put(&out, kChunkTag);
  // The programs are built first because their total is needed here: two programs of 3 parameters
  // take 2 * 68 bytes, so the size is 148 + 136 = 284 in a file of 292.
  Put(&out, uint32_t(kBankHeadBytes - 8 + programs.size()));
  Put(&out, kBankTag);
  Put(&out, 2);
  Put(&out, uint32_t(owner.uniqueId));
  Put(&out, uint32_t(owner.version));
  Put(&out, uint32_t(bank.programs.size()));
  Put(&out, uint32_t(bank.current));
  out.insert(out.end(), kBankReservedBytes - 4, 0);
  out.insert(out.end(), programs.begin(), programs.end());
  return out;
}

HRESULT QzVstFxb_Read(const uint8_t* bytes, size_t size, const QzVstFileOwner& owner, QzVstBankData* bank) {
  if (!bank || (!bytes && size)) return E_POINTER;
  static const uint8_t kNone = 0;
  Reader r{bytes ? bytes : &kNone, size};
  uint32_t chunk = 0, length = 0, magic = 0, version = 0, id = 0, fxVersion = 0, count = 0, current = 0;
  if (!r.Word(&chunk) || !r.Word(&length) || !r.Word(&magic)) return QZ_E_MALFORMED;
  if (chunk != kChunkTag) return QZ_E_MALFORMED;
  if (magic == kBankChunkTag || magic == kProgramChunkTag) return E_NOTIMPL;
  if (magic != kBankTag) return QZ_E_MALFORMED;
  if (!r.Word(&version) || !r.Word(&id) || !r.Word(&fxVersion) || !r.Word(&count) || !r.Word(&current))
    return QZ_E_MALFORMED;
  (void)fxVersion;
  // The count is bounded before it sizes the program list below.
  if (size_t(length) + 8 != size || count == 0 || count > kQzVstFileMostPrograms || (version != 1 && version != 2))
    return QZ_E_MALFORMED;
  if (int32_t(id) != owner.uniqueId) return E_INVALIDARG;
  if (!r.Skip(kBankReservedBytes - 4)) return QZ_E_MALFORMED;
  QzVstBankData read;
  // An index past the last program falls back to 0 instead of failing the file.
  read.current = version >= 2 && current < count ? int32_t(current) : 0;
  read.programs.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const HRESULT hr = ReadProgram(&r, owner, &read.programs[i]);
    if (FAILED(hr)) return hr;
  }
  if (r.left) return QZ_E_MALFORMED;
  *bank = std::move(read);
  return S_OK;
}

HRESULT QzVstFile_ReadAll(const wchar_t* path, std::vector<uint8_t>* bytes) {
  if (!path || !bytes) return E_POINTER;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = S_OK;
  LARGE_INTEGER size = {};
  DWORD read = 0;
  if (!GetFileSizeEx(file, &size)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (size.QuadPart > kMostFileBytes) {
    hr = QZ_E_MALFORMED;
  } else {
    bytes->resize(size_t(size.QuadPart));
    if (!bytes->empty() && (!ReadFile(file, bytes->data(), DWORD(bytes->size()), &read, nullptr) || read != bytes->size()))
      hr = QZ_E_SHORTRECORD;
  }
  // The error codes are taken before this call, which may change the thread's last error.
  CloseHandle(file);
  return hr;
}

HRESULT QzVstFile_WriteAll(const wchar_t* path, const std::vector<uint8_t>& bytes) {
  if (!path) return E_POINTER;
  return QzFile_WriteWhole(path, bytes.data(), bytes.size());
}
