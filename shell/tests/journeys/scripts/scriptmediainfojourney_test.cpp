// A script reads what the project's media records say about themselves, as
// a user runs it from the command line: a tone's display name, its pseudo
// kind (a plain file), its uses beyond the first as events come to play it,
// and its time code's format, set to EBU time code (a code scripts have no
// format for refused); it keeps a text item on the media under a key of its
// own. The saved project keeps the format and the item. Another script
// pairs two video files as a stereoscopic 3-D sub-clip and reads that it is
// one, the media it plays and the span. A third adds numbered images that
// ffmpeg wrote as one image sequence playing at a rate of its choosing. A
// fourth reads what the reader says of a WAV file ffmpeg wrote with a title
// chunk before its data: where the samples start and the bytes per second.
// A fifth reads the UMID a project keeps for a medium whose file is gone.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/metadataitems.h"
#include "media/readers/metamediapath.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/mediaadd.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/offlinestart.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/timerulertext.h"

namespace journey {
namespace {

constexpr int kMediaInfoToneRate = 44100;
constexpr int kMediaInfoToneSeconds = 3;

// What the script reads is saved as the project's title ("failed: ..." when
// a call fails), for the journey to compare with what it knows of the file.
constexpr const char* kToneInfoScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "try {\r\n"
    "  var m = M.Add(args[0]), seen = [M.DisplayName(m), M.PseudoKind(m), M.Flags(m) & 0x20, M.ExtraUseCount(m)];\r\n"
    "  var t = P.AddTrack(2);\r\n"
    "  for (var i = 0; i < 2; ++i) E.AddTake(t, T.AddEvent(t, i * S, S), args[0]);\r\n"
    "  seen.push(M.ExtraUseCount(m));\r\n"
    "  var source = 0; try { M.SourceMedia(m); } catch (x) { source = x.number; }\r\n"
    "  M.TimeCodeFormat(m) = 11;\r\n"
    "  M.Metadata(m, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'scene 4, take 2';\r\n"
    "  var refused = 0; try { M.TimeCodeFormat(m) = 99; } catch (x) { refused = x.number; }\r\n"
    "  seen.push(source, M.TimeCodeFormat(m), refused);\r\n"
    "  P.Summary(0) = seen.join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(args[1]);\r\n";

// The number as JScript joins a negative HRESULT.
std::wstring Code(HRESULT hr) { return std::to_wstring(static_cast<long>(hr)); }

TEST(ScriptMediaInfoJourney, AScriptReadsAToneMediasNameKindUsesAndSetsItsTimeCodeFormat) {
  const std::wstring work = WorkFolder(L"script media info");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", saved = work + L"read.tav";
  DeleteFileW(saved.c_str());
  WriteToneWav(tone, kMediaInfoToneRate, kMediaInfoToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"info.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kToneInfoScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, tone + L"|" + saved, saved));

  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  // Name, kind, offline bit, the uses beyond the first before and after the
  // two events, a plain file's source refused, the format read back, the
  // unknown format refused.
  const std::wstring wanted = tone + L"|0|0|0|2|" + Code(E_UNEXPECTED) + L"|11|" + Code(E_INVALIDARG);
  EXPECT_EQ(seen.title, wanted) << Narrow(seen.title);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, tone), 2);

  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &opened, FALSE)) && opened);
  QZMEDIA* media = nullptr;
  const bool listed = SUCCEEDED(opened->mediaList.FindByPath(tone.c_str(), &media)) && media;
  const int32_t format = listed ? media->timeCodeFormat : -1;
  GUID key{};
  IIDFromString(L"{6B29FC40-CA47-1067-B31D-00DD010662DA}", &key);
  const MetadataItem* item = listed ? media->FindItem(key) : nullptr;
  const std::wstring note =
      item ? std::wstring(reinterpret_cast<const wchar_t*>(item->data), item->size / sizeof(wchar_t)) : L"";
  Project_Destroy(opened, TRUE, FALSE);
  ASSERT_TRUE(listed);
  EXPECT_EQ(format, kTimeFormatSmpteEbu);
  EXPECT_EQ(note, L"scene 4, take 2") << "the media's text item";
}

constexpr const char* kPairInfoScript =
    "var P = Tavro.Project, M = Tavro.Media;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "try {\r\n"
    "  var l = M.Add(args[0]), r = M.Add(args[1]);\r\n"
    "  P.StereoscopicMode = 2;\r\n"
    "  var pair = M.PairAsStereoscopic3DSubclip(l, r);\r\n"
    "  P.Summary(0) = [M.PseudoKind(l), M.PseudoKind(pair), M.SourceMedia(pair) == l, M.SourceStart(pair),\r\n"
    "                  M.SourceLength(pair) == M.Length(pair), M.SourceReversed(pair)].join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(args[2]);\r\n";

TEST(ScriptMediaInfoJourney, AScriptReadsAStereoscopicSubclipsKindSourceAndSpan) {
  if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  const std::wstring work = WorkFolder(L"script media info pair");
  const std::wstring left = MediaFolder() + L"clip.mp4", right = MediaFolder() + L"ramp.mp4";
  const std::wstring empty = work + L"empty.tav", saved = work + L"paired.tav";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"pairinfo.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kPairInfoScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, left + L"|" + right + L"|" + saved, saved));
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  // A plain file, a sub-clip of the left file from its start, all of its
  // length, forwards.
  EXPECT_EQ(seen.title, L"0|3|true|0|true|false") << Narrow(seen.title);
}

constexpr int kSequenceImages = 12;
constexpr double kSequenceRate = 6.0;

constexpr const char* kSequenceScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function code(f) { try { f(); return 0; } catch (x) { return x.number; } }\r\n"
    "try {\r\n"
    "  var s = M.AddImageSequence(args[0], 1, 6);\r\n"
    "  var t = P.AddTrack(3);\r\n"
    "  E.AddTake(t, T.AddEvent(t, 0, M.Length(s)), M.Path(s));\r\n"
    "  P.Summary(0) = [M.PseudoKind(s), M.Length(s), M.FrameRate(s, 0),\r\n"
    "                  code(function () { M.AddImageSequence(args[0], 1, 0); }),\r\n"
    "                  code(function () { M.AddImageSequence(args[1], 1, 6); })].join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(args[2]);\r\n";

// Run on the reopened project: the sequence's length and rate as stored.
constexpr const char* kSequenceReadBackScript =
    "var P = Tavro.Project, M = Tavro.Media;\r\n"
    "try {\r\n"
    "  var s = M.IdAt(0);\r\n"
    "  P.Summary(0) = [M.Count, M.PseudoKind(s), M.Length(s), M.FrameRate(s, 0)].join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(Tavro.Arguments);\r\n";

TEST(ScriptMediaInfoJourney, AScriptAddsNumberedImagesAsOneSequenceAtItsRate) {
  const std::wstring work = WorkFolder(L"script image sequence");
  const std::wstring empty = work + L"empty.tav", saved = work + L"sequence.tav";
  DeleteFileW(saved.c_str());
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=6",
                                      "-frames:v", std::to_string(kSequenceImages), UnixPath(work + L"frame%04d.png")},
                           work),
            0);
  const std::wstring middle = work + L"frame0005.png", plain = work + L"empty.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"sequence.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSequenceScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, middle + L"|" + plain + L"|" + saved, saved));
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  // An image sequence, twelve images at six a second, a rate of 0 and a
  // name without a number refused.
  EXPECT_EQ(seen.title, L"2|20000000|6|" + Code(E_INVALIDARG) + L"|" + Code(E_INVALIDARG)) << Narrow(seen.title);
  ASSERT_EQ(seen.events.size(), 1u);

  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &opened, FALSE)) && opened);
  std::vector<QZMEDIA*> listed;
  opened->mediaList.ForEach([](QZMEDIA* m, void* all) { static_cast<std::vector<QZMEDIA*>*>(all)->push_back(m); },
                            &listed);
  MetaMediaDescriptor d{};
  const bool sequence = listed.size() == 1 && MetaMediaPath_Parse(listed[0]->path, &d) == S_OK;
  Project_Destroy(opened, TRUE, FALSE);
  ASSERT_TRUE(sequence) << listed.size() << " media";
  EXPECT_EQ(d.kind, kMetaMediaImageSequence);
  EXPECT_EQ(d.number, 1) << "from the first image, not the one named";
  EXPECT_EQ(d.imageCount, kSequenceImages);
  EXPECT_EQ(std::wstring(d.name), work + L"frame0001.png");

  // The saved project opened again by the program plays the sequence at the
  // rate it was added at: twelve images still last two seconds.
  const std::wstring readBack = work + L"readback.js", again = work + L"again.tav";
  DeleteFileW(again.c_str());
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(readBack, kSequenceReadBackScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(saved, readBack, again, again));
  const ProjectSeen reread = ReadProject(again);
  ASSERT_TRUE(SUCCEEDED(reread.opened));
  const auto seconds = static_cast<int64_t>(kSequenceImages / kSequenceRate);
  EXPECT_EQ(reread.title, L"1|2|" + std::to_wstring(seconds * 10000000) + L"|" +
                              std::to_wstring(static_cast<int>(kSequenceRate)))
      << Narrow(reread.title);
}

constexpr const char* kReaderItemsScript =
    "var P = Tavro.Project, M = Tavro.Media;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "try {\r\n"
    "  var m = M.Add(args[0]);\r\n"
    "  P.Summary(0) = [M.StreamCount(m), M.StreamType(m, 0), M.StreamDataOffset(m, 0), M.FileBytesPerSecond(m)].join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(args[1]);\r\n";

// Where a RIFF file's "data" chunk's bytes start (0 when it has none).
int64_t WavDataOffset(const std::vector<char>& bytes) {
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((word(at + 4) + 1) & ~1u))
    if (std::string(&bytes[at], 4) == "data") return static_cast<int64_t>(at + 8);
  return 0;
}

TEST(ScriptMediaInfoJourney, AScriptReadsWhereAWavFilesSamplesStartAndItsBytesPerSecond) {
  const std::wstring work = WorkFolder(L"script reader items");
  const std::wstring wav = work + L"titled.wav", empty = work + L"empty.tav", saved = work + L"items.tav";
  DeleteFileW(saved.c_str());
  constexpr int kSeconds = 2;
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(kSeconds),
                                      "-ac", "2", "-c:a", "pcm_s16le", "-metadata", "title=Take 4", UnixPath(wav)},
                           work),
            0);
  std::ifstream in(wav.c_str(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int64_t offset = WavDataOffset(bytes);
  ASSERT_GT(offset, 44) << "ffmpeg's title chunk comes before the samples";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"items.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kReaderItemsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, wav + L"|" + saved, saved));
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  // One audio stream; its samples where the file's data chunk starts; the
  // file's size over its two seconds.
  EXPECT_EQ(seen.title, L"1|2|" + std::to_wstring(offset) + L"|" +
                            std::to_wstring(static_cast<int64_t>(bytes.size()) / kSeconds))
      << Narrow(seen.title);
}

constexpr const char* kUmidScript =
    "var P = Tavro.Project, M = Tavro.Media;\r\n"
    "try {\r\n"
    "  var m = M.IdAt(0);\r\n"
    "  P.Summary(0) = [M.IsOffline(m), M.Umid(m)].join('|');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(Tavro.Arguments);\r\n";

TEST(ScriptMediaInfoJourney, AScriptReadsTheUmidAProjectKeepsForAMediumWhoseFileIsGone) {
  const std::wstring work = WorkFolder(L"script umid");
  const std::wstring empty = work + L"empty.tav", kept = work + L"kept.tav", saved = work + L"umid.tav";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  // The project, saved here, lists a tape's capture whose file is not there,
  // with its extended UMID.
  QzUMID umid{};
  umid.kind = kUmidExtended;
  std::wstring hex;
  for (int i = 0; i < 64; ++i) {
    umid.bytes[i] = static_cast<uint8_t>(0x60 + 3 * i);
    hex += L"0123456789ABCDEF"[umid.bytes[i] >> 4];
    hex += L"0123456789ABCDEF"[umid.bytes[i] & 0xF];
  }
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(empty.c_str(), &project, FALSE)) && project);
    QZMEDIA* media = nullptr;
    const HRESULT added = Media_AddFileToList((work + L"gone\\capture 12.avi").c_str(), project, &media, MEDIALIST_KEEPFAILED);
    const HRESULT set = media ? media->SetUMID(&umid) : E_FAIL;
    const HRESULT stored = Project_SaveToPath(project, kept.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(project, TRUE, FALSE);
    ASSERT_TRUE(SUCCEEDED(added)) << std::hex << added;
    ASSERT_EQ(set, S_OK);
    ASSERT_EQ(stored, S_OK);
  }
  const std::wstring script = work + L"umid.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kUmidScript));
  {
    // The user leaves the missing file offline; the script runs on.
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartLeavingMediaOffline(program, Quoted(kept) + L" -SCRIPTARGS:" +
                                                                  Quoted(saved) + L" -SCRIPT:" +
                                                                  Quoted(script)));
    ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.title, L"true|" + hex) << Narrow(seen.title);
}

}  // namespace
}  // namespace journey
