// The open dialogs' file types made from the readers: which types each kind
// of dialog lists and in what order, the suggested type, and the search for
// the type of an extension.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interchange/open/openfilter.h"

namespace {

const std::vector<OpenFilterReader> kReaders = {
    {L"Wave (Microsoft)", L".wav;.bwf;.wav", {}},  // a repeated extension is listed once
    {L"Still Image", L"png; .JPG ;jpeg", {}},       // blanks and missing dots
    {L"No Extensions", L"", {}},                    // lists no type of its own
    {L"AVI", L".avi", {}},
};

std::vector<std::wstring> Patterns(const OpenFilter& filter) {
  std::vector<std::wstring> patterns;
  for (const OpenFilterType& t : filter.types) patterns.push_back(t.patterns);
  return patterns;
}

TEST(OpenFilter, EachKindOfDialogListsItsTypesInOrderWithTheCombinedOneSuggested) {
  const std::wstring own = L"*.tav;*.txt;*.edl;*.aaf;*.tav_archive";
  const std::wstring media = L"*.wav;*.bwf;*.png;*.JPG;*.jpeg;*.avi";
  const struct {
    uint32_t flags;
    std::vector<std::wstring> patterns;
    int suggested;
  } kCases[] = {
      {0,
       {L"*.*", own + L";*.cda;" + media, L"*.tav", L"*.txt;*.edl", L"*.aaf", L"*.tav_archive", L"*.cda", L"*.wav;*.bwf",
        L"*.png;*.JPG;*.jpeg", L"*.avi"},
       2},
      {OPENFILTER_MEDIA_ONLY | OPENFILTER_NO_CD_AUDIO,
       {L"*.*", media, L"*.wav;*.bwf", L"*.png;*.JPG;*.jpeg", L"*.avi"},
       2},
      {OPENFILTER_PROJECTS_ONLY, {L"*.*", L"*.tav;*.tav_archive", L"*.tav", L"*.tav_archive"}, 2},
      {OPENFILTER_PROJECTS_ONLY | OPENFILTER_NO_ALL_FILES, {L"*.tav;*.tav_archive", L"*.tav", L"*.tav_archive"}, 1},
      {OPENFILTER_MEDIA_ONLY | OPENFILTER_NO_CD_AUDIO | OPENFILTER_NO_ALL_FILES,
       {media, L"*.wav;*.bwf", L"*.png;*.JPG;*.jpeg", L"*.avi"},
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags);
    const OpenFilter filter = OpenFilter_Build(kReaders, c.flags);
    EXPECT_EQ(Patterns(filter), c.patterns);
    EXPECT_EQ(filter.suggestedIndex, c.suggested);
    for (const OpenFilterType& t : filter.types) {
      if (t.reader < 0) continue;
      EXPECT_EQ(t.name, kReaders[t.reader].name + L" (" + t.patterns + L")");
    }
  }
  // No readers and media only: all files alone.
  const OpenFilter bare = OpenFilter_Build({}, OPENFILTER_MEDIA_ONLY | OPENFILTER_NO_CD_AUDIO);
  EXPECT_EQ(Patterns(bare), std::vector<std::wstring>{L"*.*"});
  EXPECT_EQ(bare.suggestedIndex, 1);
}

TEST(OpenFilter, TheTypeOfAnExtensionIsTheFirstThatNamesIt) {
  const std::wstring text = OpenFilter_Text(OpenFilter_Build(kReaders, 0));
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), std::wstring(2, L'\0')) << "ends in two zeros";
  const struct {
    const wchar_t* extension;
    bool whole;
    int index;
  } kCases[] = {
      {L"tav", false, 2},  {L".TAV", false, 2}, {L"jpg", false, 2}, {L"edl", false, 2},
      {L"*", false, 1},    {L"mp3", false, 0},  {L"", false, 0},    {L"ta", false, 0},
      {L"avi", true, 2},   {L"wav", true, 0},   {L"wav;*.bwf", true, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.extension << (c.whole ? " whole" : ""));
    EXPECT_EQ(OpenFilter_FindIndex(c.extension, text, c.whole), c.index);
  }
  EXPECT_EQ(OpenFilter_FindIndex(nullptr, text, false), 0);
  const std::wstring projects = OpenFilter_Text(OpenFilter_Build(kReaders, OPENFILTER_PROJECTS_ONLY));
  // The combined type's list goes on after "*.tav": the project type's own is the one.
  EXPECT_EQ(OpenFilter_FindIndex(L"tav", projects, true), 3);
  EXPECT_EQ(OpenFilter_FindIndex(L"tav_archive", projects, true), 2);
  // A text cut short (no closing zeros) is read as far as it goes.
  EXPECT_EQ(OpenFilter_FindIndex(L"tav", std::wstring(L"Projects\0*.tav", 14), false), 0);
}

// Damaged filter texts (bytes flipped to zeros, dots, semicolons or anything,
// cut anywhere): the search never reads past the text and answers an index
// of a type it walked, or 0.
TEST(OpenFilter, SeededDamageOfTheFilterTextNeverLeadsTheSearchAstray) {
  const std::wstring text = OpenFilter_Text(OpenFilter_Build(kReaders, 0));
  const wchar_t kBytes[] = {L'\0', L'.', L';', L'*', L'a'};
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::wstring damaged = text.substr(0, random() % (text.size() + 1));
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips && !damaged.empty(); ++i) {
      wchar_t& c = damaged[random() % damaged.size()];
      c = random() % 2 ? kBytes[random() % 5] : static_cast<wchar_t>(random() % 0x10000);
    }
    int types = 0;
    for (size_t at = 0; at < damaged.size() && damaged[at];) {
      const size_t a = damaged.find(L'\0', at);
      const size_t b = a == std::wstring::npos ? a : damaged.find(L'\0', a + 1);
      if (b == std::wstring::npos) break;
      ++types;
      at = b + 1;
    }
    for (const wchar_t* extension : {L"tav", L"wav", L"a", L"*"}) {
      const int index = OpenFilter_FindIndex(extension, damaged, random() % 2 == 0);
      EXPECT_GE(index, 0);
      EXPECT_LE(index, types);
    }
  }
}

}  // namespace
