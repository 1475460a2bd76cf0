/*
 * Reference-counted wide strings with copy on write: m_psz points at the text, and a header with
 * count, length and capacity sits right before it in the same global memory block. Copying an
 * object shares its block and raises the count; a method that writes in place first makes sure the
 * block is its own. Strings without a block point at one static empty text, so m_psz is not null.
 * Replacing, formatting and appends that do not fit build a second string and move it in, so a
 * source inside the old text stays readable until it has been copied.
 */
#include "framework/strings.h"

#include <cstdint>
#include <cwctype>
#include <new>

#include "kernel/text/qzprintf.h"

namespace {

struct SharedEmpty {
  CQzString::BufferHeader header;
  wchar_t text[1];
};

// Never written: its count is negative, so nothing shares or frees it.
SharedEmpty g_empty = {{-1, 0, 0}, {0}};

wchar_t* EmptyText() { return g_empty.text; }

// The largest capacity whose whole block, header and terminator included, still has a byte size
// that fits a positive 32-bit int.
constexpr int kMaxCapacity = (0x7FFFFFFF - static_cast<int>(sizeof(CQzString::BufferHeader)) - 2) / 2;

// Null and other values below 0x10000 count as empty text: Win32 passes integer resource ids in
// that range, and reading them as addresses would fault.
int SafeLength(const wchar_t* text) {
  return (reinterpret_cast<uintptr_t>(text) < 0x10000) ? 0 : lstrlenW(text);
}

// The block comes zero-filled, so the character at [capacity] is already the terminator and
// callers copy only their own characters. The length starts equal to the capacity; a caller that
// fills less must set it afterwards, as GetBuffer does.
CQzString::BufferHeader* NewBlock(int capacity) {
  if (capacity < 0 || capacity > kMaxCapacity) throw std::bad_alloc();
  const SIZE_T bytes = sizeof(CQzString::BufferHeader) + 2 * (static_cast<SIZE_T>(capacity) + 1);
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, bytes);
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    throw std::bad_alloc();
  }
  auto* header = static_cast<CQzString::BufferHeader*>(p);
  header->refs = 1;
  header->length = capacity;
  header->capacity = capacity;
  return header;
}

// Takes the header, the address GlobalLock gave out, since GlobalHandle finds the block from that
// address.
void FreeBlock(CQzString::BufferHeader* header) {
  HGLOBAL block = GlobalHandle(header);
  GlobalUnlock(block);
  GlobalFree(block);
}

wchar_t* TextOf(CQzString::BufferHeader* header) { return reinterpret_cast<wchar_t*>(header + 1); }

// Characters of `text` inside [begin, end)?
bool Overlaps(const wchar_t* text, const wchar_t* begin, const wchar_t* end) {
  return text >= begin && text <= end;
}

}  // namespace

bool CQzString::IsSharedEmpty() const { return m_psz == g_empty.text; }

// Gives up this string's share and leaves it on the static empty text, so a second call does
// nothing. The count changes with interlocked operations because copies on other threads may hold
// the same block; the string object itself has no lock.
void CQzString::Release() {
  if (IsSharedEmpty()) return;
  BufferHeader* header = Header();
  if (InterlockedDecrement(&header->refs) <= 0) FreeBlock(header);
  m_psz = EmptyText();
}

// Overwrites m_psz without releasing it: the string must hold the static empty text on entry, or
// its old block leaks.
void CQzString::AllocateBuffer(int count) {
  if (count <= 0) {
    m_psz = EmptyText();
    return;
  }
  m_psz = TextOf(NewBlock(count));
}

// Does not check the capacity; callers pass a length that fits. The static empty text is skipped
// because it must not be written.
void CQzString::SetLength(int length) {
  if (IsSharedEmpty()) return;
  Header()->length = length;
  m_psz[length] = 0;
}

// The static empty text, with its negative count, also passes the first test and stays as it is.
// The copy is allocated before the old block is released, so a failed allocation leaves the string
// unchanged. The copy is only as large as the text; spare capacity is not carried over.
void CQzString::MakeUnique() {
  BufferHeader* header = Header();
  if (header->refs <= 1) return;
  const int length = header->length;
  BufferHeader* copy = NewBlock(length);
  wmemcpy(TextOf(copy), m_psz, length + 1);
  Release();
  m_psz = TextOf(copy);
}

// Makes room for count characters without keeping the old text. A reused block still shows its old
// length, so the caller must call SetLength. If the new allocation throws, the string is already
// empty.
void CQzString::PrepareOverwrite(int count) {
  BufferHeader* header = Header();
  if (header->refs <= 1 && header->capacity >= count) return;
  Release();
  AllocateBuffer(count);
}

void CQzString::AssignChars(int count, const wchar_t* chars) {
  // A source inside our own buffer survives the reallocation through a copy.
  if (count > 0 && !IsSharedEmpty() && Overlaps(chars, m_psz, m_psz + Header()->capacity)) {
    CQzString copy(chars, count);
    *this = static_cast<CQzString&&>(copy);
    return;
  }
  PrepareOverwrite(count);
  if (count > 0) wmemcpy(m_psz, chars, count);
  SetLength(count);
}

// Only for a freshly made string, since AllocateBuffer drops the pointer it finds. NewBlock has
// already set the length and the terminator.
void CQzString::JoinInto(int firstCount, const wchar_t* first, int secondCount, const wchar_t* second) {
  if (firstCount + secondCount <= 0) return;
  if (secondCount > kMaxCapacity - firstCount) throw std::bad_alloc();
  AllocateBuffer(firstCount + secondCount);
  if (firstCount > 0) wmemcpy(m_psz, first, firstCount);
  if (secondCount > 0) wmemcpy(m_psz + firstCount, second, secondCount);
}

void CQzString::AppendChars(int count, const wchar_t* chars) {
  if (count <= 0) return;
  BufferHeader* header = Header();
  const int length = header->length;
  // With length 7 and capacity 10, three characters go in place, while four build a new block of
  // exactly 11. The static empty text has capacity 0 and so takes the second way.
  if (header->refs <= 1 && count <= header->capacity - length) {
    // memmove: the appended run may be this string's own text.
    wmemmove(m_psz + length, chars, count);
    SetLength(length + count);
    return;
  }
  CQzString joined;
  joined.JoinInto(length, m_psz, count, chars);
  *this = static_cast<CQzString&&>(joined);
}

// An empty text in an unshared block keeps that block: the move from an empty string only sets the
// length to 0.
void CQzString::ShrinkToFit() {
  BufferHeader* header = Header();
  if (header->length == header->capacity) return;
  CQzString exact(m_psz, header->length);
  *this = static_cast<CQzString&&>(exact);
}

// Construction --------------------------------------------------------------

CQzString::CQzString() : m_psz(EmptyText()) {}

CQzString::CQzString(const wchar_t* text) : m_psz(EmptyText()) {
  const int length = SafeLength(text);
  AllocateBuffer(length);
  if (length > 0) wmemcpy(m_psz, text, length);
}

CQzString::CQzString(wchar_t ch, int count) : m_psz(EmptyText()) {
  if (count <= 0) return;
  AllocateBuffer(count);
  wmemset(m_psz, ch, count);
}

// Copies exactly count characters, embedded zeros included; the source needs no terminator but
// must hold that many.
CQzString::CQzString(const wchar_t* chars, int count) : m_psz(EmptyText()) {
  if (count <= 0 || !chars) return;
  AllocateBuffer(count);
  wmemcpy(m_psz, chars, count);
}

CQzString::CQzString(const char* ansi) : m_psz(EmptyText()) { *this = ansi; }

CQzString::CQzString(const CQzString& other) : m_psz(EmptyText()) {
  BufferHeader* header = other.Header();
  // A negative count marks text that must not be counted or shared, so it is copied instead; for
  // the static empty text that is nothing at all.
  if (header->refs < 0) {
    AllocateBuffer(header->length);
    if (header->length > 0) wmemcpy(m_psz, other.m_psz, header->length);
    return;
  }
  InterlockedIncrement(&header->refs);
  m_psz = other.m_psz;
}

CQzString::CQzString(CQzString&& other) noexcept : m_psz(other.m_psz) { other.m_psz = EmptyText(); }

CQzString::~CQzString() { Release(); }

// Assignment ----------------------------------------------------------------

CQzString& CQzString::operator=(const CQzString& other) {
  // The same pointer means self-assignment or an already shared block, and the count is right as
  // it stands.
  if (m_psz == other.m_psz) return *this;
  BufferHeader* header = other.Header();
  if (header->refs < 0) {
    AssignChars(header->length, other.m_psz);
    return *this;
  }
  InterlockedIncrement(&header->refs);
  Release();
  m_psz = other.m_psz;
  return *this;
}

CQzString& CQzString::operator=(CQzString&& other) noexcept {
  if (other.IsSharedEmpty()) {
    // As a copy from the empty text: an unshared buffer keeps its capacity.
    if (Header()->refs <= 1) {
      SetLength(0);
    } else {
      Release();
    }
  } else if (this != &other) {
    Release();
    m_psz = other.m_psz;
    other.m_psz = EmptyText();
  }
  return *this;
}

CQzString& CQzString::operator=(const wchar_t* text) {
  AssignChars(SafeLength(text), text);
  return *this;
}

CQzString& CQzString::operator=(const char* ansi) {
  const int bytes = (reinterpret_cast<uintptr_t>(ansi) < 0x10000) ? 0 : lstrlenA(ansi);
  if (bytes == 0) {
    PrepareOverwrite(0);
    SetLength(0);
    return *this;
  }
  // One wide character per byte is the upper limit, so the byte count is enough room.
  PrepareOverwrite(bytes);
  // Converts with its terminator; a DBCS text gives fewer characters than bytes.
  const int converted = MultiByteToWideChar(CP_ACP, 0, ansi, -1, m_psz, Header()->capacity + 1);
  if (converted <= 0) {
    SetLength(0);
    return *this;
  }
  m_psz[Header()->capacity] = 0;
  // The length still holds the byte count or an older value here, so it is measured anew. Three
  // bytes forming one double-byte and one single-byte character give length 2.
  SetLength(lstrlenW(m_psz));
  return *this;
}

// Gives the block back, whereas assigning an empty text keeps an unshared block for reuse.
void CQzString::Empty() { Release(); }

// Concatenation -------------------------------------------------------------

CQzString& CQzString::operator+=(const CQzString& other) {
  AppendChars(other.GetLength(), other.m_psz);
  return *this;
}

CQzString& CQzString::operator+=(const wchar_t* text) {
  AppendChars(SafeLength(text), text);
  return *this;
}

CQzString& CQzString::operator+=(wchar_t ch) {
  AppendChars(1, &ch);
  return *this;
}

CQzString operator+(const CQzString& a, const CQzString& b) {
  CQzString result;
  result.JoinInto(a.GetLength(), a.m_psz, b.GetLength(), b.m_psz);
  return result;
}

CQzString operator+(const CQzString& a, const wchar_t* b) {
  CQzString result;
  result.JoinInto(a.GetLength(), a.m_psz, SafeLength(b), b);
  return result;
}

CQzString operator+(const CQzString& a, wchar_t b) {
  CQzString result;
  result.JoinInto(a.GetLength(), a.m_psz, 1, &b);
  return result;
}

bool operator==(const CQzString& a, const CQzString& b) {
  if (a.m_psz == b.m_psz) return true;
  const int length = a.GetLength();
  return length == b.GetLength() && wmemcmp(a.m_psz, b.m_psz, length) == 0;
}

// A null pointer equals an empty string; the test for length 0 keeps wmemcmp away from it.
bool operator==(const CQzString& a, const wchar_t* b) {
  const int length = SafeLength(b);
  return length == a.GetLength() && (length == 0 || wmemcmp(a.m_psz, b, length) == 0);
}

// Direct buffer access -------------------------------------------------------

wchar_t* CQzString::GetBuffer(int minCapacity) {
  BufferHeader* header = Header();
  // The result may be the static empty text when minCapacity is 0 or less, so nothing may be
  // written then. A copy of the string made before ReleaseBuffer shares the block and sees what is
  // written through the pointer.
  if (header->refs <= 1 && header->capacity >= minCapacity) return m_psz;
  const int length = header->length;
  const int capacity = minCapacity > length ? minCapacity : length;
  if (capacity <= 0) {
    Release();
    return m_psz;
  }
  BufferHeader* grown = NewBlock(capacity);
  wmemcpy(TextOf(grown), m_psz, length + 1);
  // NewBlock set the length to the full capacity; the text is still only as long as before.
  grown->length = length;
  Release();
  m_psz = TextOf(grown);
  return m_psz;
}

// A negative newLength asks for a scan up to the first zero, bounded by the capacity; a larger one
// than the capacity is cut to it.
void CQzString::ReleaseBuffer(int newLength) {
  MakeUnique();
  if (IsSharedEmpty()) return;
  const int capacity = Header()->capacity;
  if (newLength < 0) {
    newLength = 0;
    while (newLength < capacity && m_psz[newLength] != 0) ++newLength;
  } else if (newLength > capacity) {
    newLength = capacity;
  }
  SetLength(newLength);
}

// Search --------------------------------------------------------------------

int CQzString::Find(wchar_t ch, int start) const {
  const int length = GetLength();
  if (start < 0 || start >= length) return -1;
  const wchar_t* hit = wmemchr(m_psz + start, ch, length - start);
  return hit ? static_cast<int>(hit - m_psz) : -1;
}

int CQzString::Find(const wchar_t* text, int start) const {
  const int length = GetLength();
  if (start < 0 || start > length) return -1;
  const int needle = SafeLength(text);
  // An empty search text is found at start, a null one nowhere.
  if (needle == 0) return (reinterpret_cast<uintptr_t>(text) < 0x10000) ? -1 : start;
  const wchar_t first = text[0];
  // The last index where a match can begin; it is below start when the search text is too long,
  // and the loop does not run. For "abd" in "abcabd" it is 3: the hit at 0 fails on the rest, the
  // next "a" is at 3 and matches.
  const int last = length - needle;
  for (int i = start; i <= last; ++i) {
    const wchar_t* hit = wmemchr(m_psz + i, first, last - i + 1);
    if (!hit) return -1;
    i = static_cast<int>(hit - m_psz);
    if (wmemcmp(hit + 1, text + 1, needle - 1) == 0) return i;
  }
  return -1;
}

int CQzString::ReverseFind(wchar_t ch) const {
  for (int i = GetLength() - 1; i >= 0; --i) {
    if (m_psz[i] == ch) return i;
  }
  return -1;
}

// Extraction ------------------------------------------------------------------

CQzString CQzString::Mid(int first, int count) const {
  const int length = GetLength();
  // A negative first becomes 0 without shortening count: on "abcdef", Mid(-2, 3) gives "abc" and
  // Mid(4, 5) gives "ef". The result has a block of its own, even for the whole text.
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first >= length) return CQzString();
  if (count > length - first) count = length - first;
  return CQzString(m_psz + first, count);
}

// A first beyond the end makes the count negative, which the other overload turns into an empty
// result.
CQzString CQzString::Mid(int first) const { return Mid(first, GetLength() - first); }

CQzString CQzString::Left(int count) const {
  const int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return CQzString(m_psz, count);
}

CQzString CQzString::Right(int count) const {
  const int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return CQzString(m_psz + length - count, count);
}

// Modification ------------------------------------------------------------------

void CQzString::MakeLower() {
  MakeUnique();
  if (GetLength() > 0) CharLowerBuffW(m_psz, GetLength());
}

void CQzString::SetAt(int index, wchar_t ch) {
  MakeUnique();
  // The index of the terminator is refused too, so the text stays terminated.
  if (index < 0 || index >= GetLength()) return;
  m_psz[index] = ch;
}

void CQzString::TrimLeft() {
  MakeUnique();
  const int length = GetLength();
  int skip = 0;
  while (skip < length && iswspace(m_psz[skip])) ++skip;
  // The static empty text leaves here, before its header could be written.
  if (skip == 0) return;
  // The extra character moves the terminator along, so only the length remains to be set.
  wmemmove(m_psz, m_psz + skip, length - skip + 1);
  Header()->length = length - skip;
}

void CQzString::TrimRight() {
  MakeUnique();
  int length = GetLength();
  const int before = length;
  while (length > 0 && iswspace(m_psz[length - 1])) --length;
  if (length != before) SetLength(length);
}

// Matches are taken from left to right without overlap, and inserted text is not searched again.
// Replacing "aa" by "b" in "aaa" counts one match, reserves 3 + 1 * (1 - 2) = 2 characters and
// gives "ba". Both arguments may point into this string, since it is replaced only at the end.
int CQzString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  const int oldLength = SafeLength(oldText);
  if (oldLength == 0) return 0;
  const int newLength = SafeLength(newText);
  const int length = GetLength();

  // Count first, so the result is allocated once at its exact size.
  int count = 0;
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, at + oldLength)) ++count;
  // Computed in 64 bits, because count times the growth can pass the range of int before the limit
  // is checked.
  const long long resultLength = length + static_cast<long long>(count) * (newLength - oldLength);
  if (resultLength > kMaxCapacity) throw std::bad_alloc();

  CQzString result;
  result.AllocateBuffer(static_cast<int>(resultLength));
  wchar_t* out = result.m_psz;
  int from = 0;
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, from)) {
    wmemcpy(out, m_psz + from, at - from);
    out += at - from;
    if (newLength > 0) {
      wmemcpy(out, newText, newLength);
      out += newLength;
    }
    from = at + oldLength;
  }
  wmemcpy(out, m_psz + from, length - from);
  *this = static_cast<CQzString&&>(result);
  return count;
}

// Loading and formatting -----------------------------------------------------

bool CQzString::LoadString(HQZLANG language, UINT id) {
  wchar_t local[256];
  int loaded = QzLoadString(language, id, local, 256);
  // 255 or 256 means the local buffer was filled, so the text may have been cut. A string of
  // exactly 255 characters cannot be told apart and is loaded again below.
  if (loaded != 255 && loaded != 256) {
    *this = local;
    return loaded > 0;
  }
  int size = 512;
  loaded = QzLoadString(language, id, GetBuffer(size - 1), size);
  // Grows until at least two places are left over: 511 characters in a buffer of 512 may be a cut
  // text, so 768 is tried next.
  while (size - loaded <= 1) {
    size += 256;
    loaded = QzLoadString(language, id, GetBuffer(size - 1), size);
  }
  ReleaseBuffer(-1);
  return loaded > 0;
}

// maxLength counts characters without the terminator; the buffer has one place more for it.
void CQzString::FormatV(int maxLength, const wchar_t* format, va_list args) {
  if (maxLength <= 0) {
    Empty();
    return;
  }
  // A private buffer, so arguments that point into this string stay intact.
  CQzString formatted;
  wchar_t* buffer = formatted.GetBuffer(maxLength);
  int written = 0;
  va_list copy;
  va_copy(copy, args);
  QzNVPrintF(buffer, maxLength + 1, &written, format, copy);
  va_end(copy);
  // A negative value would make ReleaseBuffer scan for the end, so it is turned into 0, an empty
  // result.
  formatted.ReleaseBuffer(written < 0 ? 0 : written);
  formatted.ShrinkToFit();
  *this = static_cast<CQzString&&>(formatted);
}

void CQzString::Format(int maxLength, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(maxLength, format, args);
  va_end(args);
}

void CQzString::FormatResource(int maxLength, HQZLANG language, UINT formatId, ...) {
  // The format is loaded into a string of its own, because the arguments may point into this one.
  CQzString format;
  format.LoadString(language, formatId);
  va_list args;
  va_start(args, formatId);
  FormatV(maxLength, format, args);
  va_end(args);
}

void CQzString::FormatMessage(const wchar_t* source, ...) {
  va_list args;
  va_start(args, source);
  wchar_t* produced = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the buffer argument, hence the cast of a pointer to a pointer. Inserts are written %1,
  // %2 in source. This string changes only after the call, so source and arguments may point into
  // it.
  const DWORD count = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, source, 0, 0,
                                     reinterpret_cast<wchar_t*>(&produced), 0, &args);
  va_end(args);
  if (count > 0 && produced) {
    *this = produced;
  } else {
    Empty();
  }
  // The assignment above made its own copy; the system's buffer must go back through LocalFree.
  if (produced) LocalFree(produced);
}
