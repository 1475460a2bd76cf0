/*
 * Builds the type list of a file dialog from the program's own types and the installed readers,
 * flattens it to the null-separated text such dialogs take, and finds an extension's entry in that
 * text. The readers are enumerated first, and their positions in that vector are what the built
 * types refer back to. Entry numbers count from 1, both in the suggested index and in the lookup,
 * so 0 is free to mean none.
 */
#include "interchange/open/openfilter.h"

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"

namespace {

// The names of the program's own types and of the combined ones.
constexpr UINT IDS_FILTER_CD_AUDIO = 17804;
constexpr UINT IDS_FILTER_EDL_TEXT = 17552;
constexpr UINT IDS_FILTER_AAF = 18206;
constexpr UINT IDS_FILTER_ARCHIVE = 17556;
constexpr UINT IDS_FILTER_PROJECT = 17550;
constexpr UINT IDS_FILTER_ALL_PROJECTS_AND_MEDIA = 17405;
constexpr UINT IDS_FILTER_ALL_PROJECTS = 2018;
constexpr UINT IDS_FILTER_ALL_MEDIA = 17507;
constexpr UINT IDS_FILTER_ALL_FILES = 17558;

// The types the program opens without a reader, in the order they are listed.
struct OwnType {
  UINT nameId;
  const wchar_t* patterns;
  bool project;  // counted among the project files
};
constexpr OwnType kOwnTypes[] = {
    {IDS_FILTER_PROJECT, L"*.tav", true},
    {IDS_FILTER_EDL_TEXT, L"*.txt;*.edl", false},
    {IDS_FILTER_AAF, L"*.aaf", false},
    {IDS_FILTER_ARCHIVE, L"*.tav_archive", true},  // the projects it holds open
};
constexpr wchar_t kCdAudioPatterns[] = L"*.cda";
constexpr wchar_t kAllFilesPattern[] = L"*.*";
constexpr int32_t kExtensionsCapacity = 1024;
constexpr int32_t kNameCapacity = 256;

// The type's name with its patterns in brackets when `shown`; without the
// string the patterns name it (an empty name would end the dialog's list).
std::wstring Named(UINT id, const std::wstring& patterns, bool shown = true) {
  const std::wstring name = QzGetString(nullptr, id);
  if (name.empty()) return patterns;
  return shown ? name + L" (" + patterns + L")" : name;
}

// ".wav;.bwf" as "*.wav;*.bwf"; parts without a dot left out.
std::wstring PatternsOf(const std::wstring& extensions) {
  std::wstring patterns;
  size_t at = 0;
  // The bound includes the size itself: there the last part is empty, is dropped, and the next
  // start lies past the end. An empty text therefore makes one harmless pass.
  while (at <= extensions.size()) {
    const size_t end = std::min(extensions.find(L';', at), extensions.size());
    std::wstring part = extensions.substr(at, end - at);
    while (!part.empty() && part.front() == L' ') part.erase(0, 1);
    while (!part.empty() && part.back() == L' ') part.pop_back();
    // A part that lacks its leading dot is given one, so "wav" also becomes "*.wav"; a lone "." is
    // dropped by the length test below.
    if (!part.empty() && part.front() != L'.') part.insert(0, L".");
    if (part.size() > 1) {
      const std::wstring pattern = L"*" + part;
      // Both sides are wrapped in semicolons so that only whole patterns match: "*.mp" is not
      // taken as present in "*.mp4". The comparison is case-sensitive, so "*.WAV" and "*.wav" both
      // stay.
      if ((L";" + patterns + L";").find(L";" + pattern + L";") == std::wstring::npos)
        patterns += (patterns.empty() ? L"" : L";") + pattern;
    }
    at = end + 1;
  }
  return patterns;
}

// Joins without looking for duplicates, so a pattern that two types share appears twice in the
// combined list.
void AddPatterns(std::wstring* list, const std::wstring& patterns) {
  if (patterns.empty()) return;
  if (!list->empty()) *list += L";";
  *list += patterns;
}

}  // namespace

std::vector<OpenFilterReader> OpenFilter_Readers(IQzFileIOMgrForApp* manager) {
  std::vector<OpenFilterReader> readers;
  if (!manager) return readers;
  int32_t cursor = 0;
  IQzReadFileClass* fileClass = nullptr;
  while (manager->EnumFileClasses(&cursor, &fileClass) == S_OK && fileClass) {
    OpenFilterReader reader;
    wchar_t text[kExtensionsCapacity] = {};
    if (SUCCEEDED(fileClass->GetName(text, kNameCapacity))) reader.name = text;
    // Cleared so that the name cannot be read as extensions if the next call leaves the buffer
    // untouched.
    text[0] = 0;
    if (SUCCEEDED(fileClass->GetExtensions(text, kExtensionsCapacity))) reader.extensions = text;
    fileClass->GetClassId(&reader.classId);
    // A reader that is not accessible is left out here, so positions in the result count
    // accessible readers only.
    if (SUCCEEDED(fileClass->CheckAccessible())) readers.push_back(reader);
    fileClass->Release();
    fileClass = nullptr;
  }
  return readers;
}

OpenFilter OpenFilter_Build(const std::vector<OpenFilterReader>& readers, uint32_t flags) {
  const bool mediaOnly = (flags & OPENFILTER_MEDIA_ONLY) != 0;
  // Media-only wins when both flags are set.
  const bool projectsOnly = (flags & OPENFILTER_PROJECTS_ONLY) != 0 && !mediaOnly;
  const bool cdAudio = !(flags & OPENFILTER_NO_CD_AUDIO) && !projectsOnly;
  std::vector<OpenFilterType> own;
  std::wstring combined;
  if (!mediaOnly) {
    for (const OwnType& t : kOwnTypes) {
      if (projectsOnly && !t.project) continue;
      own.push_back(OpenFilterType{Named(t.nameId, t.patterns), t.patterns, -1});
      AddPatterns(&combined, t.patterns);
    }
  }
  if (cdAudio) {
    own.push_back(OpenFilterType{Named(IDS_FILTER_CD_AUDIO, kCdAudioPatterns), kCdAudioPatterns, -1});
    AddPatterns(&combined, kCdAudioPatterns);
  }
  std::vector<OpenFilterType> readerTypes;
  if (!projectsOnly) {
    for (size_t i = 0; i < readers.size(); ++i) {
      const std::wstring patterns = PatternsOf(readers[i].extensions);
      if (patterns.empty() || readers[i].name.empty()) continue;
      // The number is the position in `readers`, not in the finished list. A skipped reader still
      // counts: if reader 0 has no patterns, the next one keeps 1.
      readerTypes.push_back(OpenFilterType{readers[i].name + L" (" + patterns + L")", patterns, static_cast<int>(i)});
      AddPatterns(&combined, patterns);
    }
  }
  OpenFilter filter;
  if (!(flags & OPENFILTER_NO_ALL_FILES))
    filter.types.push_back(OpenFilterType{Named(IDS_FILTER_ALL_FILES, kAllFilesPattern), kAllFilesPattern, -1});
  // Nothing is combined only for media-only without CD audio when no reader offers patterns; the
  // suggested index then keeps its default.
  if (!combined.empty()) {
    const UINT combinedId = mediaOnly      ? IDS_FILTER_ALL_MEDIA
                            : projectsOnly ? IDS_FILTER_ALL_PROJECTS
                                           : IDS_FILTER_ALL_PROJECTS_AND_MEDIA;
    filter.types.push_back(OpenFilterType{Named(combinedId, combined, false), combined, -1});
    // Taken right after the push, the size is the entry's number counted from 1: 2 behind the
    // all-files entry, 1 without it.
    filter.suggestedIndex = static_cast<int>(filter.types.size());
  }
  filter.types.insert(filter.types.end(), own.begin(), own.end());
  filter.types.insert(filter.types.end(), readerTypes.begin(), readerTypes.end());
  return filter;
}

std::wstring OpenFilter_Text(const OpenFilter& filter) {
  std::wstring text;
  for (const OpenFilterType& t : filter.types) {
    text += t.name;
    // Pushed as a character, because appending the literal L"\0" would add nothing.
    text.push_back(L'\0');
    text += t.patterns;
    text.push_back(L'\0');
  }
  // The extra null ends the list: one CD entry reads name, null, "*.cda", null, null.
  text.push_back(L'\0');
  return text;
}

// Returns the number of the first entry that has the extension, compared without case and with or
// without its leading dot, or 0. With `wholeRemainder` everything after a dot must match, so in
// "*.txt;*.edl" the wanted "txt" meets "txt;*.edl" and fails, while "edl" matches. That lets a
// lookup pass over a combined entry unless the extension stands last in it.
int OpenFilter_FindIndex(const wchar_t* extension, const std::wstring& text, bool wholeRemainder) {
  if (!extension) return 0;
  if (*extension == L'.') ++extension;
  if (!*extension) return 0;
  const std::wstring wanted = extension;
  int index = 0;
  size_t at = 0;
  // An empty name marks the end of the list, as the final null does.
  while (at < text.size() && text[at]) {
    const size_t nameEnd = text.find(L'\0', at);
    if (nameEnd == std::wstring::npos) break;
    const size_t patternsEnd = text.find(L'\0', nameEnd + 1);
    if (patternsEnd == std::wstring::npos) break;
    ++index;
    const std::wstring patterns = text.substr(nameEnd + 1, patternsEnd - nameEnd - 1);
    // Each dot is tried, so "*.tar.gz" answers to both "tar.gz" and "gz".
    for (size_t dot = patterns.find(L'.'); dot != std::wstring::npos; dot = patterns.find(L'.', dot + 1)) {
      const size_t end = wholeRemainder ? patterns.size() : std::min(patterns.find(L';', dot), patterns.size());
      const std::wstring after = patterns.substr(dot + 1, end - dot - 1);
      if (after.size() == wanted.size() && _wcsicmp(after.c_str(), wanted.c_str()) == 0) return index;
    }
    at = patternsEnd + 1;
  }
  return 0;
}
