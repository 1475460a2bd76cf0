// The Explorer's file services: the wildcard match, the file filter, the
// description of media files, renames that take the side files along (and
// undo themselves when they cannot), and the check before media the program
// holds are deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/audio/qzaudiopeak.h"
#include "kernel/audio/qzsidefiles.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "kernel/ui/tests/hiddenextensions.h"
#include "mediapool/explorer/explorerfiles.h"
#include "mediapool/tests/poolfixture.h"

namespace {

TEST(ExplorerWildcard, MatchesAsTheShellPatternsDo) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    BOOL match;
  };
  const Case cases[] = {
      {L"*.txt", L"notes.txt", TRUE},     {L"*.txt", L"a.b.txt", TRUE},   {L"*.txt", L"notes.txtx", FALSE},
      {L"*.txt", L"txt", FALSE},          {L"a?c", L"abc", TRUE},         {L"a?c", L"axc", TRUE},
      {L"a?c", L"ac", FALSE},             {L"a?c", L"abcd", FALSE},       {L"**", L"", FALSE},
      {L"", L"", TRUE},                   {L"", L"anything", TRUE},       {L"*", L"", TRUE},
      {L"*.*", L"x", TRUE},               {L"*a*bc", L"abxbc", FALSE},    {L"*a*bc", L"aXbc", TRUE},
      {L"A*", L"apple", FALSE},           {L"a*", L"a", FALSE},           {L"a*", L"ab", TRUE},
      {L"*a", L"a", TRUE},                {L"abc", L"abc", TRUE},         {L"abc", L"abcd", FALSE},
      {L"take*.wav", L"take12.wav", TRUE}, {L"take*.wav", L"take12.wave", FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QzIsMatchWildCard(c.pattern, c.name), c.match) << "pattern '" << testing::PrintToString(std::wstring(c.pattern))
                                                             << "' name '" << testing::PrintToString(std::wstring(c.name))
                                                             << "'";
}

TEST(ExplorerFilter, ShowsFoldersListedKindsAndShortcutsToThem) {
  test_media::FileIOManagerScope files;
  ExplorerExtensionList list;
  list.items = {L".avi", L".tav", L".wav"};
  std::sort(list.items.begin(), list.items.end(), [](const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  });
  struct Case {
    BOOL file;
    const wchar_t* path;
    int shown;
  };
  const Case cases[] = {
      {FALSE, L"C:\\media\\folder.xyz", 1}, {TRUE, L"C:\\a\\take.WAV", 1},     {TRUE, L"C:\\a\\notes.xyz", 0},
      {TRUE, L"C:\\a\\noextension", 0},     {TRUE, L"C:\\a\\take.wav.lnk", 1}, {TRUE, L"C:\\a\\clip.lnk", 1},
      {TRUE, L"C:\\a\\notes.xyz.lnk", 0},   {TRUE, L"C:\\a.b\\project.tav", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Explorer_FileFilter(&list, c.file, c.path), c.shown) << testing::PrintToString(std::wstring(c.path));
  // The program's list holds its own kinds and those of the readers.
  const ExplorerExtensionList* program = Explorer_BuildExtensionList();
  for (const wchar_t* e : {L".tav", L".edl", L".aaf", L".wav", L".WAV", L".avi", L".png"})
    EXPECT_TRUE(program->Contains(e)) << testing::PrintToString(std::wstring(e));
}

class ExplorerFilesTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Explorer_SetProject(project);
  }
  void TearDown() override {
    Explorer_SetProject(nullptr);
    PoolTest::TearDown();
  }
  void Write(const std::wstring& path, const char* text = "x") {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &put, nullptr);
    CloseHandle(h);
  }
  static bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
  int Rename(const std::wstring& from, const std::wstring& to) {
    RenameRequest r{};
    lstrcpynW(r.oldPath, from.c_str(), MAX_PATH);
    lstrcpynW(r.newPath, to.c_str(), MAX_PATH);
    return Explorer_RenameFile(&r, FALSE, FALSE);
  }
  std::wstring Dir() { return folder_.Path() + L"\\"; }
};

TEST_F(ExplorerFilesTest, MediaDescriptionsNameTheirStreams) {
  const std::wstring wav = Wav(L"voice.wav", 48000, 2, 48000);
  const std::wstring png = Png(L"still.png", 64, 48);
  ExplorerTextRecord record{};
  lstrcpynW(record.text, wav.c_str(), MAX_PATH);
  ASSERT_EQ(Explorer_GetFileInfoText(&record), S_OK);
  const std::wstring audio = record.text;
  EXPECT_NE(audio.find(L"Audio: 48000 Hz, 16 Bit, Stereo"), std::wstring::npos) << testing::PrintToString(audio);
  EXPECT_EQ(audio.find(L'\n'), std::wstring::npos);  // one stream, one line
  Explorer_ReleaseInfoRecord(&record);
  lstrcpynW(record.text, png.c_str(), MAX_PATH);
  ASSERT_EQ(Explorer_GetFileInfoText(&record), S_OK);
  const std::wstring still = record.text;
  EXPECT_EQ(still.rfind(L"Still", 0), 0u) << testing::PrintToString(still);
  EXPECT_NE(still.find(L": 64x48"), std::wstring::npos) << testing::PrintToString(still);
  EXPECT_EQ(still.find(L"fps"), std::wstring::npos);
  Explorer_ReleaseInfoRecord(&record);
  lstrcpynW(record.text, (Dir() + L"song.tav").c_str(), MAX_PATH);
  ASSERT_EQ(Explorer_GetFileInfoText(&record), S_OK);
  EXPECT_NE(std::wstring(record.text), Dir() + L"song.tav");
}

TEST_F(ExplorerFilesTest, RenameTakesTheSideFilesAlongAndReplacesTheMediaInTheProject) {
  const std::wstring wav = Wav(L"take.wav");
  Write(Dir() + L"take.qzk");
  Write(wav + L".qzap0");
  QZMEDIA* media = Import(wav);
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(Rename(wav, Dir() + L"scene.wav"), kRenameDone);
  EXPECT_FALSE(Exists(wav));
  EXPECT_TRUE(Exists(Dir() + L"scene.wav"));
  EXPECT_TRUE(Exists(Dir() + L"scene.qzk"));
  EXPECT_TRUE(Exists(Dir() + L"scene.wav.qzap0"));
  EXPECT_FALSE(Exists(Dir() + L"take.qzk"));
  QZMEDIA* renamed = nullptr;
  EXPECT_EQ(project->mediaList.FindByPath((Dir() + L"scene.wav").c_str(), &renamed), S_OK);
  EXPECT_NE(renamed, nullptr);
}

// The side files name no file: the peak file and the audio proxy are stamped
// with the source's last write, which a rename keeps, so after a rename they
// are still the renamed file's (read, not built again).
TEST_F(ExplorerFilesTest, RenamedSideFilesStillMatchTheRenamedFile) {
  const std::wstring wav = Wav(L"take.wav", 44100, 2, 44100);
  uint32_t dosLocal = 0, dosUtc = 0;
  ASSERT_EQ(QzAudioPeak_SourceStamp(wav.c_str(), &dosLocal, &dosUtc), S_OK);
  constexpr uint64_t kFrames = 44100;
  const std::vector<int16_t> entries((kFrames + kQzPeakFramesPerBlock - 1) / kQzPeakFramesPerBlock * 2 * 2, 1234);
  ASSERT_EQ(QzAudioPeak_WriteFile((Dir() + L"take.qzk").c_str(), 2, kFrames, dosLocal, dosUtc, entries.data(),
                                  entries.size()),
            S_OK);
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(GetFileAttributesExW(wav.c_str(), GetFileExInfoStandard, &before));
  Write(wav + L".qzap0");

  ASSERT_EQ(Rename(wav, Dir() + L"scene.wav"), kRenameDone);
  const std::wstring renamed = Dir() + L"scene.wav";
  uint32_t afterLocal = 0, afterUtc = 0;
  ASSERT_EQ(QzAudioPeak_SourceStamp(renamed.c_str(), &afterLocal, &afterUtc), S_OK);
  int16_t* read = nullptr;
  uint64_t count = 0;
  EXPECT_EQ(QzAudioPeak_ReadFile((Dir() + L"scene.qzk").c_str(), 2, kFrames, afterUtc, &read, &count), S_OK)
      << "the peak file is still the renamed file's";
  EXPECT_EQ(count, entries.size());
  if (read && count) EXPECT_EQ(read[0], 1234);
  delete[] read;
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExW(renamed.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0)
      << "the last write an audio proxy is stamped with still holds";
  EXPECT_TRUE(Exists(renamed + L".qzap0"));
}

TEST_F(ExplorerFilesTest, RefusedRenamesLeaveEverythingAsItWas) {
  const std::wstring wav = Wav(L"take.wav");
  Write(Dir() + L"take.qzk");
  Write(Dir() + L"busy.qzk");  // the side file the new name would take
  asked.clear();
  EXPECT_EQ(Rename(wav, Dir() + L"busy.wav"), kRenameRefused);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"busy.qzk"), std::wstring::npos);
  EXPECT_TRUE(Exists(wav));
  EXPECT_TRUE(Exists(Dir() + L"take.qzk"));
  // Another extension asks; No keeps the name, Yes renames.
  asked.clear();
  answer = IDNO;
  EXPECT_EQ(Rename(wav, Dir() + L"take.mp3"), kRenameRefused);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(Exists(wav));
  answer = IDYES;
  EXPECT_EQ(Rename(wav, Dir() + L"take.bin"), kRenameDone);
  EXPECT_TRUE(Exists(Dir() + L"take.bin"));
  // An empty name and an existing file are refused.
  EXPECT_EQ(Rename(Dir() + L"take.bin", Dir() + L"   "), kRenameRefused);
  Write(Dir() + L"other.bin");
  EXPECT_EQ(Rename(Dir() + L"take.bin", Dir() + L"other.bin"), kRenameRefused);
  EXPECT_TRUE(Exists(Dir() + L"take.bin"));
}

// With extensions hidden the Explorer's list shows "take" for take.wav: the
// name typed there keeps the file's extension, a taken name is named as the
// user typed it, and a caller that shows extensions (the pool's grid) renames
// to the name as given; the extension of a type the system does not know is
// shown, so a rename that drops it asks.
TEST_F(ExplorerFilesTest, HiddenExtensionsAreKeptByARename) {
  const std::wstring wav = Wav(L"take.wav");
  Write(Dir() + L"other.wav");
  Write(Dir() + L"notes.tvxunknown");
  const HiddenExtensionsScope hidden(1);
  ASSERT_TRUE(hidden.Redirected());
  struct Case {
    const wchar_t* from;
    const wchar_t* typed;
    BOOL showExtensions;
    int result;
    const wchar_t* after;   // the file's name afterwards
    const wchar_t* named;   // in the one box asked, or null for none
  };
  const Case cases[] = {
      {L"take.wav", L"scene", FALSE, kRenameDone, L"scene.wav", nullptr},
      {L"scene.wav", L"scene.mp3", FALSE, kRenameDone, L"scene.mp3.wav", nullptr},
      {L"scene.mp3.wav", L"other", FALSE, kRenameRefused, L"scene.mp3.wav", L"Cannot rename other:"},
      {L"scene.mp3.wav", L"final.wav", TRUE, kRenameDone, L"final.wav", nullptr},
      {L"final.wav", L"final.bin", TRUE, kRenameRefused, L"final.wav", L"extension"},
      // A type the system does not know shows its extension: one typed away is asked about.
      {L"notes.tvxunknown", L"memo", FALSE, kRenameRefused, L"notes.tvxunknown", L"extension"},
      {L"notes.tvxunknown", L"memo.tvxunknown", FALSE, kRenameDone, L"memo.tvxunknown", nullptr},
  };
  answer = IDNO;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.from) + L" -> " + c.typed));
    asked.clear();
    RenameRequest r{};
    lstrcpynW(r.oldPath, (Dir() + c.from).c_str(), MAX_PATH);
    lstrcpynW(r.newPath, (Dir() + c.typed).c_str(), MAX_PATH);
    EXPECT_EQ(Explorer_RenameFile(&r, FALSE, c.showExtensions), c.result);
    EXPECT_TRUE(Exists(Dir() + c.after));
    if (!c.named) {
      EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_NE(asked[0].find(c.named), std::wstring::npos) << testing::PrintToString(asked[0]);
    }
  }
  EXPECT_TRUE(Exists(Dir() + L"other.wav"));
  EXPECT_FALSE(Exists(wav));
}

TEST_F(ExplorerFilesTest, DeletingMediaInUseAsksAndSetsThemOffline) {
  const std::wstring wav = Wav(L"take.wav");
  const std::wstring free = Wav(L"unused.wav");
  QZMEDIA* media = Import(wav);
  ASSERT_NE(media, nullptr);
  asked.clear();
  // A file nothing holds goes without a question.
  EXPECT_EQ(Explorer_ConfirmDelete({free}, {false}, nullptr), kDeleteGoAhead);
  EXPECT_TRUE(asked.empty());
  // The folder holds the media in use: the question names it; No cancels.
  answer = IDNO;
  EXPECT_EQ(Explorer_ConfirmDelete({folder_.Path()}, {true}, nullptr), kDeleteCancelled);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"take.wav"), std::wstring::npos);
  answer = IDYES;
  EXPECT_EQ(Explorer_ConfirmDelete({wav}, {false}, nullptr), kDeleteGoAhead);
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);
  // The file is free now: it can go.
  EXPECT_TRUE(DeleteFileW(wav.c_str()));
}

}  // namespace
