/*
 * Builds the names shown for media records and proposes numbered names for new sub-clips.
 * QZMEDIA::GetName parses a pseudo path into a descriptor and hands it to PseudoName, while a
 * plain path goes through the file name helpers. A sub-clip's name is put together from its
 * source's name, and that source may itself be a pseudo record in the program-wide list, so the
 * path can lead back into GetName. SubClip_DefaultName joins its sources with "|" and takes the
 * number from SubClip_NextNumber, which scans a list for the highest number in use on the same
 * joined text.
 */
#include "media/medianames.h"

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"

namespace {

constexpr wchar_t kSubClipNameFormat[] = L"%s - subclip %I64d";
constexpr wchar_t kReversedText[] = L" (reversed)";
constexpr wchar_t kStabilizedText[] = L" (stabilized)";

// A missing or empty string resource falls back to the built-in text.
const wchar_t* Text(UINT id, const wchar_t* builtIn) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : builtIn;
}

// Returns a pointer into `path`, not a copy: LastImagePath subtracts the two pointers to get the
// name's offset. A path ending in a separator gives an empty string.
const wchar_t* FileNamePart(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return name;
}

std::wstring WithoutExtension(const wchar_t* path) {
  std::wstring name = FileNamePart(path);
  const size_t dot = name.find_last_of(L'.');
  // A dot that begins the name is no extension: ".scc" stays whole, while "a.b.avi" becomes "a.b".
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

// The file's name in the form of the name type: 4 the path, 6 the file name
// without extension, else the file name part.
std::wstring FileName(const wchar_t* path, int type) {
  if (type == kMediaNameFull) return path;
  if (type == kMediaNameShortNoExtension) return WithoutExtension(path);
  return FileNamePart(path);
}

// The last image of a numbered sequence: the last run of digits in the file
// name raised by count - 1 with its width kept; empty when none can be derived.
std::wstring LastImagePath(const wchar_t* first, int32_t count) {
  // For "shot007.png" and a count of 5 the run "007" gives 7 + 5 - 1 = 11, padded to "011", so the
  // result is "shot011.png". A number that outgrows the width is kept whole: "998" with 5 images
  // ends at "1002".
  if (count <= 1) return {};
  std::wstring path = first;
  const size_t nameStart = static_cast<size_t>(FileNamePart(first) - first);
  size_t end = path.size();
  const size_t dot = path.find_last_of(L'.');
  // A dot in a folder name must not cut the search short, so it counts only behind the start of
  // the file name.
  if (dot != std::wstring::npos && dot > nameStart) end = dot;
  size_t digitsEnd = end;
  while (digitsEnd > nameStart && !(path[digitsEnd - 1] >= L'0' && path[digitsEnd - 1] <= L'9')) --digitsEnd;
  size_t digitsStart = digitsEnd;
  while (digitsStart > nameStart && path[digitsStart - 1] >= L'0' && path[digitsStart - 1] <= L'9') --digitsStart;
  // Eighteen digits still fit a 64-bit number, so stoll cannot throw for range below.
  if (digitsStart == digitsEnd || digitsEnd - digitsStart > 18) return {};
  const long long firstNumber = std::stoll(path.substr(digitsStart, digitsEnd - digitsStart));
  std::wstring number = std::to_wstring(firstNumber + count - 1);
  const size_t width = digitsEnd - digitsStart;
  if (number.size() < width) number.insert(0, width - number.size(), L'0');
  return path.substr(0, digitsStart) + number + path.substr(digitsEnd);
}

// The source path at the index of a "|"-joined source text; empty past the end.
std::wstring SourceAt(const wchar_t* sources, int index) {
  // For "a|b|c" and index 1 the loop moves `begin` from 0 to 2, and the text up to the next bar,
  // "b", is returned.
  std::wstring text = sources;
  size_t begin = 0;
  for (int i = 0; i < index; ++i) {
    const size_t bar = text.find(L'|', begin);
    if (bar == std::wstring::npos) return {};
    begin = bar + 1;
  }
  const size_t bar = text.find(L'|', begin);
  return text.substr(begin, bar == std::wstring::npos ? std::wstring::npos : bar - begin);
}

// The program-wide record of a pseudo source path, or null.
QZMEDIA* ListedSource(const std::wstring& path) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* found = nullptr;
  if (global && SUCCEEDED(global->FindByPath(path.c_str(), &found))) return found;
  return nullptr;
}

std::wstring NameOf(const QZMEDIA* media, int type, int sourceIndex) {
  wchar_t text[kMediaPathChars];
  media->GetName(text, ARRAYSIZE(text), type, sourceIndex);
  return text;
}

// A named source: for a pseudo source its listed record's name of `pseudoType`
// (its path when not listed), else the file name of the name type.
std::wstring SourceName(const std::wstring& source, int type, int pseudoType) {
  if (IsMetaMediaPath(source.c_str())) {
    if (QZMEDIA* listed = ListedSource(source)) return NameOf(listed, pseudoType, 0);
    return source;
  }
  return FileName(source.c_str(), type);
}

std::wstring PseudoName(const QZMEDIA* media, const MetaMediaDescriptor& d, int type, int sourceIndex) {
  const bool userNamed = media->name && *media->name;
  switch (d.kind) {
    case kMetaMediaGenerator:
      // Types up to the side-file base ask about a source file, so generated media answer them
      // with an empty name, even when the user has named them.
      if (type <= kMediaNameSideFileBase) return {};
      if (userNamed) return media->name;
      return QzFormat(L"%s %I64d", d.name, d.number);
    case kMetaMediaImageSequence: {
      if (type == kMediaNameSource || type == kMediaNameSourcePath) return d.name;
      if (type == kMediaNameSideFileBase) return {};
      if (userNamed) return media->name;
      const std::wstring first = FileName(d.name, type);
      const std::wstring last = LastImagePath(d.name, d.imageCount);
      // A single image, or a name without a usable number, shows just the first file. Otherwise
      // both ends appear, as in "shot007.png - shot011.png".
      if (last.empty()) return first;
      return first + L" - " + FileName(last.c_str(), type);
    }
    default: {
      const std::wstring source = SourceAt(d.name, sourceIndex);
      if (type == kMediaNameSource) return SourceName(source, kMediaNameFull, kMediaNameSource);
      if (type == kMediaNameSourcePath) return source;
      if (type == kMediaNameSideFileBase) {
        std::wstring base = SourceAt(d.name, 0);
        // Starts, length and direction go into the base so that different ranges of one file get
        // different side files. One range at 100 with length 500, not reversed, adds "-100-500-0"
        // to the source path.
        for (int i = 0; i < d.rangeCount && i < kMetaMediaMaxStarts; ++i) base += QzFormat(L"-%I64d", d.starts[i]);
        return base + QzFormat(L"-%I64d-%d", d.length, d.reversed);
      }
      if (userNamed) return media->name;
      std::wstring name = QzFormat(Text(IDS_SUBCLIP_DEFAULT_NAME, kSubClipNameFormat),
                                   SourceName(source, type, kMediaNameShort).c_str(), d.number);
      if (d.reversed) name += Text(IDS_SUBCLIP_REVERSED, kReversedText);
      return name;
    }
  }
}

}  // namespace

void QZMEDIA::GetName(wchar_t* buffer, int size, int type, int sourceIndex) const {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  // The buffer was emptied above, so a type out of range still leaves a valid string.
  if (type < kMediaNameStored || type > kMediaNameShortNoExtension) return;
  if (type == kMediaNameStored) {
    lstrcpynW(buffer, path, size);
    return;
  }
  std::wstring text;
  MetaMediaDescriptor d;
  // A pseudo path that fails to parse goes on to the branches below, where a user's name still
  // wins for the display types.
  if (IsPseudo() && SUCCEEDED(MetaMediaPath_Parse(path, &d))) {
    text = PseudoName(this, d, type, sourceIndex < 0 ? 0 : sourceIndex);
  } else if (name && *name && type >= kMediaNameFull && IsPseudo()) {
    text = name;
  } else {
    text = type <= kMediaNameFull ? std::wstring(path) : FileName(path, type);
  }
  lstrcpynW(buffer, text.c_str(), size);
}

int64_t SubClip_NextNumber(const wchar_t* sourceText, const MediaList* list) {
  if (!sourceText || !list) return 1;
  struct Scan {
    const wchar_t* source;
    int64_t largest;
  } scan{sourceText, 0};
  list->ForEach(
      [](QZMEDIA* media, void* context) {
        auto* s = static_cast<Scan*>(context);
        if (!(media->flags & QZMEDIA_F_SUBCLIP) && !IsMetaMediaPath(media->path)) return;
        MetaMediaDescriptor d;
        if (FAILED(MetaMediaPath_Parse(media->path, &d)) || d.kind != kMetaMediaSubClip) return;
        if (lstrcmpiW(d.name, s->source) == 0 && d.number > s->largest) s->largest = d.number;
      },
      &scan);
  // Gaps are not filled: with 1 and 4 in use the next number is 5. Without a match `largest` is
  // still 0, which gives 1.
  return scan.largest + 1;
}

HRESULT SubClip_DefaultName(wchar_t* text, int capacity, int mediaCount, QZMEDIA* const* media, BOOL reversed,
                            BOOL stabilized) {
  if (!text || !media) return E_POINTER;
  if (capacity <= 0 || mediaCount <= 0) return E_INVALIDARG;
  text[0] = 0;
  std::wstring names, paths;
  for (int i = 0; i < mediaCount; ++i) {
    if (!media[i]) return E_POINTER;
    if (media[i]->flags & QZMEDIA_F_SUBCLIP) return E_UNEXPECTED;
    MetaMediaDescriptor d;
    if (IsMetaMediaPath(media[i]->path) && SUCCEEDED(MetaMediaPath_Parse(media[i]->path, &d)) &&
        d.kind == kMetaMediaSubClip)
      return E_UNEXPECTED;
    if (i) {
      names += L'|';
      paths += L'|';
    }
    names += media[i]->IsPseudo() ? NameOf(media[i], kMediaNameShort, 0) : std::wstring(FileNamePart(media[i]->path));
    paths += media[i]->path;
  }
  // The number is looked up by the joined paths, not the joined names, because the scan compares
  // with the source text inside each sub-clip's path. Files of one name in two folders are
  // therefore numbered apart.
  const int64_t number = SubClip_NextNumber(paths.c_str(), MediaList_GetGlobal());
  std::wstring name = QzFormat(Text(IDS_SUBCLIP_DEFAULT_NAME, kSubClipNameFormat), names.c_str(), number);
  if (stabilized) name += Text(IDS_SUBCLIP_STABILIZED, kStabilizedText);
  if (reversed) name += Text(IDS_SUBCLIP_REVERSED, kReversedText);
  lstrcpynW(text, name.c_str(), capacity);
  // The terminating null needs a place too, so a name exactly as long as the capacity is already
  // cut. `text` then holds its beginning.
  return static_cast<int>(name.size()) < capacity ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT SubClip_DefaultName(wchar_t* text, int capacity, QZMEDIA* media, BOOL reversed, BOOL stabilized) {
  QZMEDIA* one[1] = {media};
  return SubClip_DefaultName(text, capacity, 1, one, reversed, stabilized);
}
