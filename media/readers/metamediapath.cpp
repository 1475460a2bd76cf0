#include "media/readers/metamediapath.h"

#include <climits>
#include <cstring>

#include "kernel/vocabulary/results.h"

namespace {

constexpr wchar_t kPrefix[] = L"META:\\";
constexpr int kPrefixChars = 6;

struct KindWord {
  int32_t kind;
  const wchar_t* word;
};
const KindWord kKinds[] = {
    {kMetaMediaGenerator, L"Video Generator"},
    {kMetaMediaImageSequence, L"Image Sequence"},
    {kMetaMediaSubClip, L"SubClip"},
};

struct LegacyName {
  const wchar_t* name;
  const wchar_t* classId;
};
const LegacyName kLegacyGenerators[] = {
    {L"Text Surface", L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}"},
    {L"Test Pattern Surface", L"{6D45EE23-8B30-11d2-95F5-00C04F8EDC2D}"},
};

bool MetaMediaPathIsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The kind whose word begins with the `length` characters at `word`
// (case-sensitive, first entry first); 0 for none. An empty word names no kind.
int32_t KindOfWord(const wchar_t* word, int length) {
  if (length <= 0) return kMetaMediaNone;
  for (const KindWord& entry : kKinds) {
    int i = 0;
    while (i < length && entry.word[i] && entry.word[i] == word[i]) ++i;
    if (i == length) return entry.kind;
  }
  return kMetaMediaNone;
}

// Copies [begin, end) into the name, cut at its capacity.
void TakeName(MetaMediaDescriptor* d, const wchar_t* begin, const wchar_t* end) {
  size_t chars = end > begin ? static_cast<size_t>(end - begin) : 0;
  if (chars > kMetaMediaNameChars - 1) chars = kMetaMediaNameChars - 1;
  std::memcpy(d->name, begin, chars * sizeof(wchar_t));
  d->name[chars] = 0;
}

// Reads a signed decimal up to the first non-digit, clamped to 64 bits.
// False (and nothing read) when no digit follows.
bool ReadInt64(const wchar_t*& p, int64_t* value) {
  const wchar_t* q = p;
  const bool negative = *q == L'-';
  if (negative || *q == L'+') ++q;
  if (*q < L'0' || *q > L'9') return false;
  uint64_t magnitude = 0;
  bool overflow = false;
  while (*q >= L'0' && *q <= L'9') {
    const unsigned digit = static_cast<unsigned>(*q - L'0');
    if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
    ++q;
  }
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  if (overflow || magnitude > limit) magnitude = limit;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  p = q;
  return true;
}

bool ReadInt32(const wchar_t*& p, int32_t* value) {
  int64_t wide = 0;
  if (!ReadInt64(p, &wide)) return false;
  *value = static_cast<int32_t>(wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : wide);
  return true;
}

// Moves past the next occurrence of `c`; false (at the end) when there is none.
bool SkipPast(const wchar_t*& p, wchar_t c) {
  while (*p && *p != c) ++p;
  if (!*p) return false;
  ++p;
  return true;
}

// The next bracket field: past the next "[" and the white space after it.
bool OpenBracket(const wchar_t*& p) {
  if (!SkipPast(p, L'[')) return false;
  while (MetaMediaPathIsBlank(*p)) ++p;
  return true;
}

void ReadNumber(const wchar_t*& p, MetaMediaDescriptor* d) {
  if (SkipPast(p, L'(')) ReadInt64(p, &d->number);
}

void ReadBracket32(const wchar_t*& p, int32_t* value) {
  if (OpenBracket(p)) ReadInt32(p, value);
}

void ReadBracket64(const wchar_t*& p, int64_t* value) {
  if (OpenBracket(p)) ReadInt64(p, value);
}

void ParseGenerator(const wchar_t* body, MetaMediaDescriptor* d) {
  const wchar_t* p = body;
  while (*p && *p != L'}') ++p;
  if (*p) ++p;  // the class id keeps its closing brace
  TakeName(d, body, p);
  ReadNumber(p, d);
  ReadBracket32(p, &d->variant);
}

void ParseImageSequence(const wchar_t* body, MetaMediaDescriptor* d) {
  const wchar_t* p = *body ? body + 1 : body;  // the opening brace, unchecked
  const wchar_t* start = p;
  while (*p && *p != L'}') ++p;
  TakeName(d, start, p);
  ReadNumber(p, d);
  ReadBracket32(p, &d->imageCount);
  ReadBracket32(p, &d->sequenceValue);
}

void ParseSubClip(const wchar_t* body, MetaMediaDescriptor* d) {
  // Braces are counted so that a source that is itself a pseudo path stays whole.
  const wchar_t* p = body;
  int depth = 0;
  for (; *p; ++p) {
    if (*p == L'{') {
      ++depth;
    } else if (*p == L'}') {
      if (depth <= 1) break;
      --depth;
    }
  }
  const wchar_t* start = *body ? body + 1 : body;
  TakeName(d, start, p);
  ReadNumber(p, d);
  if (OpenBracket(p)) {
    while (d->rangeCount < kMetaMediaMaxStarts && ReadInt64(p, &d->starts[d->rangeCount])) {
      ++d->rangeCount;
      if (*p != L'|') break;
      ++p;
      while (MetaMediaPathIsBlank(*p)) ++p;
    }
  }
  ReadBracket64(p, &d->length);
  ReadBracket32(p, &d->reversed);
  if (OpenBracket(p)) Stereo3DLayout::Parse(&d->layout, p);
}

}  // namespace

BOOL IsMetaMediaPath(const wchar_t* path) {
  if (!path) return FALSE;
  for (int i = 0; i < kPrefixChars; ++i)
    if (path[i] != kPrefix[i]) return FALSE;
  return TRUE;
}

HRESULT MetaMediaPath_Parse(const wchar_t* path, MetaMediaDescriptor* descriptor) {
  if (!path || !descriptor) return E_POINTER;
  std::memset(descriptor, 0, sizeof(*descriptor));
  descriptor->variant = -1;
  Stereo3DLayout::Init(&descriptor->layout, 0);
  if (!IsMetaMediaPath(path)) return E_INVALIDARG;
  const wchar_t* word = path + kPrefixChars;
  const wchar_t* slash = word;
  while (*slash && *slash != L'\\') ++slash;
  if (!*slash) return E_INVALIDARG;
  descriptor->kind = KindOfWord(word, static_cast<int>(slash - word));
  const wchar_t* body = slash + 1;
  switch (descriptor->kind) {
    case kMetaMediaGenerator: ParseGenerator(body, descriptor); break;
    case kMetaMediaImageSequence: ParseImageSequence(body, descriptor); break;
    case kMetaMediaSubClip: ParseSubClip(body, descriptor); break;
    default: return E_INVALIDARG;
  }
  return S_OK;
}

int MetaMediaPath_WritePrefix(int32_t kind, wchar_t* text, int capacity, int* remaining) {
  if (remaining) *remaining = capacity > 0 ? capacity : 0;
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  const wchar_t* word = nullptr;
  for (const KindWord& entry : kKinds)
    if (entry.kind == kind) word = entry.word;
  if (!word) return 0;
  int position = 0;
  auto put = [&](const wchar_t* piece) {
    for (; *piece && position < capacity - 1; ++piece) text[position++] = *piece;
  };
  put(kPrefix);
  put(word);
  put(L"\\");
  text[position] = 0;
  if (remaining) *remaining = capacity - position;
  return position;
}

HRESULT MetaMediaPath_SubClipPrefix(wchar_t* text, int capacity, const wchar_t* source) {
  if (!text) return E_POINTER;
  if (capacity <= 0) return E_INVALIDARG;
  int remaining = 0;
  int position = MetaMediaPath_WritePrefix(kMetaMediaSubClip, text, capacity, &remaining);
  bool cut = position < kPrefixChars + lstrlenW(L"SubClip\\");
  if (source) {
    const wchar_t* pieces[] = {L"{", source, L"}"};
    for (const wchar_t* piece : pieces)
      for (; *piece; ++piece) {
        if (position >= capacity - 1) {
          cut = true;
          break;
        }
        text[position++] = *piece;
      }
    text[position] = 0;
  }
  return cut ? S_FALSE : S_OK;
}

const wchar_t* MetaMediaPath_LegacyGeneratorId(const wchar_t* name) {
  if (!name) return nullptr;
  // The name as a path's body gives it, in its braces, or bare.
  wchar_t bare[kMetaMediaNameChars];
  lstrcpynW(bare, name[0] == L'{' ? name + 1 : name, kMetaMediaNameChars);
  const int length = lstrlenW(bare);
  if (name[0] == L'{' && length > 0 && bare[length - 1] == L'}') bare[length - 1] = 0;
  for (const LegacyName& legacy : kLegacyGenerators)
    if (lstrcmpiW(bare, legacy.name) == 0) return legacy.classId;
  return nullptr;
}

HRESULT MetaMedia_ResolveSource(const wchar_t* path, wchar_t* source, int size, int64_t range[2]) {
  if (!path || !source) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  source[0] = 0;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_Parse(path, &d);
  if (FAILED(hr)) return hr;
  if (d.kind != kMetaMediaSubClip) return E_INVALIDARG;
  if (lstrlenW(d.name) >= size) return STRSAFE_E_INSUFFICIENT_BUFFER;
  lstrcpynW(source, d.name, size);
  if (range) {
    range[0] = d.starts[0];
    range[1] = d.length;
  }
  return S_OK;
}
