// Two events of one H.264 file cross-faded, end to end: the same clip twice
// on the command line goes onto the timeline as two touching events of one
// file, the program is started on the project and the crossfade is inserted
// at the cut with the keys a user types; the render from the command line
// (the two events reading two places of the file at once, each with a
// decoder of its own) must be the same file, byte for byte, as the render of
// the same edit made with the second event on a copy of the clip (its
// pictures and its sound, the clip's AAC track read at two places), and the
// crossfade's frames must show the second event's pictures mixed in. The
// same holds for the clip in Matroska with noise for its sound.
// And two events of one H.264 file showing it from different places, laid
// out by a script run from the command line, render the frames ffmpeg
// decodes at those places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";


std::vector<uint8_t> SameFileJourneyReadBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) bytes.clear();
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24)
                            : 0;
}

// The payloads of the AVI's chunks of one stream (video "00db", "00dc";
// sound "01wb") in [from, to), one after the other, walking into lists and
// further RIFF parts.
void StreamChunks(const std::vector<uint8_t>& b, size_t from, size_t to, const char* id, std::vector<uint8_t>* out) {
  size_t at = from;
  while (at + 8 <= to) {
    const uint32_t size = Word(b, at + 4);
    const size_t body = at + 8;
    if (body + size > b.size()) break;
    if (!memcmp(&b[at], "LIST", 4) || !memcmp(&b[at], "RIFF", 4))
      StreamChunks(b, body + 4, body + size, id, out);
    else if (!memcmp(&b[at], id, 3))
      out->insert(out->end(), b.begin() + static_cast<ptrdiff_t>(body), b.begin() + static_cast<ptrdiff_t>(body + size));
    at = body + size + (size & 1);
  }
}
std::vector<uint8_t> VideoOf(const std::vector<uint8_t>& avi) {
  std::vector<uint8_t> out;
  StreamChunks(avi, 0, avi.size(), "00d", &out);
  return out;
}
std::vector<uint8_t> SoundOf(const std::vector<uint8_t>& avi) {
  std::vector<uint8_t> out;
  StreamChunks(avi, 0, avi.size(), "01w", &out);
  return out;
}

// The first byte at which two byte strings of one length differ, or -1.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin());
  return at.first == a.end() ? -1 : int64_t(at.first - a.begin());
}

ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::vector<EventSeen> VideoEvents(const ProjectSeen& project) {
  std::vector<EventSeen> out;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_VIDEO) out.push_back(e);
  std::sort(out.begin(), out.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return out;
}

// The two clips, one after the other on the timeline, saved as `project`;
// then the crossfade at the cut typed in the program and saved with Ctrl+S.
// The video events of the saved project.
std::vector<EventSeen> CrossfadedProject(const std::wstring& first, const std::wstring& second,
                                         const std::wstring& project) {
  {
    RunningProgram maker;
    EXPECT_TRUE(maker.Start(Quoted(first) + L" " + Quoted(second) + L" -SAVEAS:" + Quoted(project) + L" -EXIT"))
        << maker.Failure();
    EXPECT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  if (!program.Start(Quoted(project))) {
    ADD_FAILURE() << program.Failure();
    return {};
  }
  EXPECT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  EXPECT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND strip = program.FindChild(kTrackViewClass);
  EXPECT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  EXPECT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
  // The edit cursor to the cut, and the first transition slot there: the plain crossfade.
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
  program.PressKeys({VK_DIVIDE});
  // Saved; an edit typed just before may still be on its way, so Ctrl+S
  // again until the file is written, a bounded number of times.
  const ULONGLONG before = WriteTime(project);
  for (int i = 0; i < 10 && WriteTime(project) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(project) != before; }, 3000);
  }
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(project);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return VideoEvents(seen);
}

// The project rendered from the command line into an uncompressed AVI.
void Render(const std::wstring& project, const std::wstring& out, const wchar_t* templ = L"NTSC Uncompressed") {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(renderer.Start(Quoted(project) + L" -RENDERAS " + Quoted(out + L"|" + templ) + L" -EXIT"))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
}

// The clip twice, cross-faded, against the clip and its copy: the same
// render byte for byte. The clip's one-file events and their render are
// left to the caller.
struct CrossfadeSeen {
  std::wstring clip, oneOut;
  std::vector<EventSeen> one;
};

void CrossfadeOfOneFileRendersAsTwoFilesDo(const std::wstring& work, const wchar_t* name, CrossfadeSeen* seen) {
  const std::wstring extension = std::wstring(name).substr(std::wstring(name).rfind(L'.'));
  const std::wstring clip = work + name, copy = work + L"copy" + extension;
  seen->clip = clip;
  ASSERT_TRUE(CopyFileW((MediaFolder() + name).c_str(), clip.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(clip.c_str(), copy.c_str(), FALSE));

  const std::wstring oneFile = work + L"onefile.tav", twoFiles = work + L"twofiles.tav";
  const std::vector<EventSeen> one = CrossfadedProject(clip, clip, oneFile);
  if (::testing::Test::HasFatalFailure()) return;
  const std::vector<EventSeen> two = CrossfadedProject(clip, copy, twoFiles);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(one[0].mediaPath, one[1].mediaPath) << "both events play the one file";
  EXPECT_NE(two[0].mediaPath, two[1].mediaPath);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(one[i].start, two[i].start);
    EXPECT_EQ(one[i].length, two[i].length);
  }
  const int64_t overlapStart = one[1].start, overlapEnd = one[0].start + one[0].length;
  ASSERT_LT(overlapStart, overlapEnd) << "the crossfade made the events overlap";
  EXPECT_EQ(one[1].fadeIn, overlapEnd - overlapStart);

  const std::wstring oneOut = work + L"onefile.avi", twoOut = work + L"twofiles.avi";
  Render(oneFile, oneOut);
  Render(twoFiles, twoOut);
  const std::vector<uint8_t> ours = SameFileJourneyReadBytes(oneOut), reference = SameFileJourneyReadBytes(twoOut);
  ASSERT_FALSE(ours.empty()) << Narrow(oneOut);
  const ProbedVideo probed = ProbeVideo(oneOut, work);
  EXPECT_EQ(probed.codec, "rawvideo") << probed.Describe();
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 480) << probed.Describe();
  // Every frame through the end of the second event, which starts again at the clip's start.
  EXPECT_GE(probed.frames, int((overlapStart + one[1].length) * 2997 / (100 * kSecond)) - 1) << probed.Describe();
  // The pictures and the sound, byte for byte: each frame and each sample
  // of the one file's places is the one the copy's gives.
  const std::vector<uint8_t> ourVideo = VideoOf(ours), referenceVideo = VideoOf(reference);
  ASSERT_EQ(ourVideo.size(), size_t(probed.frames) * 720 * 480 * 3);
  ASSERT_EQ(ourVideo.size(), referenceVideo.size());
  const size_t frameBytes = size_t(720) * 480 * 3;
  const int64_t pictureAt = FirstDifference(ourVideo, referenceVideo);
  EXPECT_EQ(pictureAt, -1) << "the pictures of two events of one file differ from those of two files, first at frame "
                           << pictureAt / int64_t(frameBytes);
  const std::vector<uint8_t> ourSound = SoundOf(ours), referenceSound = SoundOf(reference);
  ASSERT_FALSE(ourSound.empty()) << "the render has no sound chunks";
  ASSERT_EQ(ourSound.size(), referenceSound.size());
  constexpr int64_t kSampleFrameBytes = 4;  // 16-bit stereo
  const int64_t soundAt = FirstDifference(ourSound, referenceSound);
  EXPECT_EQ(soundAt, -1) << "the sound of two events of one file differs from that of two files, first at sample "
                         << soundAt / kSampleFrameBytes;
  seen->oneOut = oneOut;
  seen->one = one;
}

TEST(SameFileJourney, TwoCrossfadedEventsOfOneH264FileRenderAsTwoFilesDo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"SameFileCrossfade");
  CrossfadeSeen seen;
  CrossfadeOfOneFileRendersAsTwoFilesDo(work, L"clip.mp4", &seen);
  if (seen.one.size() != 2) return;  // the edit or its render failed
  const std::wstring& clip = seen.clip;
  const std::wstring& oneOut = seen.oneOut;
  const std::vector<EventSeen>& one = seen.one;
  const int64_t overlapStart = one[1].start, overlapEnd = one[0].start + one[0].length;
  // The crossfade mixes two different pictures: the second event shows the
  // clip's start while the first shows its end. Against a render of the
  // first clip alone, a frame before the overlap is the same and a frame
  // late in the overlap is not.
  const std::wstring alone = work + L"alone.tav", aloneOut = work + L"alone.avi";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(alone) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  Render(alone, aloneOut);
  const int before = 5;
  const int aloneFrames = ProbeVideo(aloneOut, work).frames;
  // Two thirds into the overlap, the second event weighs most; within the
  // first clip's own frames.
  const int late = std::min(aloneFrames - 1, int((overlapStart + (overlapEnd - overlapStart) * 2 / 3) * 2997 /
                                                 (100 * kSecond)));
  ASSERT_GT(late, int(overlapStart * 2997 / (100 * kSecond))) << "alone: " << aloneFrames << " frames";
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(oneOut, aloneOut, "", {before, late}, work, &why);
  ASSERT_EQ(measured.size(), 2u) << why;
  // Identical frames measure 100 dB; another picture mixed in lies below
  // (the clips' test pattern moves in small parts of the picture only).
  EXPECT_GE(measured[0].psnr, 99.0) << "frame " << before << ", before the crossfade";
  EXPECT_LT(measured[1].psnr, 80.0) << "frame " << late << ", late in the crossfade, shows the first clip alone";
  std::printf("same-file crossfade: overlap %lld to %lld; against the first clip alone frame %d %.2f dB, frame %d "
              "%.2f dB\n",
              static_cast<long long>(overlapStart), static_cast<long long>(overlapEnd), before, measured[0].psnr, late,
              measured[1].psnr);
}

// The same with the clip in Matroska and noise for its sound, which the AAC
// encoder codes as noise of a level that each decoder draws: the two places
// of the one file's AAC track decode the samples the two files' do.
TEST(SameFileJourney, TwoCrossfadedEventsOfOneMatroskaFileWithNoiseForSoundRenderAsTwoFilesDo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CrossfadeSeen seen;
  CrossfadeOfOneFileRendersAsTwoFilesDo(WorkFolder(L"SameFileCrossfadeMkv"), L"clip_noise.mkv", &seen);
}

// render_hd.mp4: 1920x1080 at 25 frames a second, 25 frames, one key frame.
// The first event shows frames 10 to 24 of it, the second, at the cut,
// frames 0 to 14: each read goes to a decoder of its own place.
constexpr int kFirstFrom = 10, kEventFrames = 15;
constexpr double kOffsetsMinPsnr = 38.0;  // as the H.264 render journeys ask
constexpr const char* kTwoPlacesScript =
    "var M = Tavro.Media, P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, K = Tavro.Take;\r\n"
    "var S = 10000000, frame = S / 25;\r\n"
    "var args = Tavro.Arguments.split('|'), clip = args[0], saveAs = args[1];\r\n"
    "M.Add(clip);\r\n"
    "var t = P.AddTrack(3);\r\n"
    "var first = T.AddEvent(t, 0, 15 * frame);\r\n"
    "E.AddTake(t, first, clip);\r\n"
    "K.Offset(t, first, -1) = 10 * frame;\r\n"
    "var second = T.AddEvent(t, 15 * frame, 15 * frame);\r\n"
    "E.AddTake(t, second, clip);\r\n"
    "if (!Tavro.SaveProjectAs(saveAs)) throw new Error('not saved');\r\n";

TEST(SameFileJourney, TwoEventsShowingOneH264FileFromTwoPlacesRenderFfmpegsFramesOfThosePlaces) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"SameFileTwoPlaces");
  const std::wstring clip = work + L"render_hd.mp4";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_hd.mp4").c_str(), clip.c_str(), FALSE));
  const std::wstring empty = work + L"empty.tav", script = work + L"two places.js", project = work + L"two.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kTwoPlacesScript));
  {
    RunningProgram program;
    // The clip's compressed sound gets its audio proxy: its notice answered as a user does.
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(clip + L"|" + project) +
                              L" -SCRIPT:" + Quoted(script)))
        << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(project); }), program);
    program.AnswerBoxes([](const std::wstring& text) {
      if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
      return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
    });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const std::vector<EventSeen> events = VideoEvents(ReadProject(project));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].mediaPath, events[1].mediaPath) << "both events play the one file";
  EXPECT_EQ(events[0].mediaOffset, kFirstFrom * kSecond / 25);
  EXPECT_EQ(events[1].mediaOffset, 0);

  const std::wstring out = work + L"two.avi";
  Render(project, out, L"HD 1080-25p Uncompressed");
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_EQ(probed.width, 1920) << probed.Describe();
  ASSERT_GE(probed.frames, 2 * kEventFrames) << probed.Describe();
  // ffmpeg's decode of the clip at the two places, one after the other.
  const std::string places = "split[a][b];[a]trim=start_frame=" + std::to_string(kFirstFrom) + ":end_frame=" +
                             std::to_string(kFirstFrom + kEventFrames) + ",setpts=PTS-STARTPTS[a1];[b]trim=end_frame=" +
                             std::to_string(kEventFrames) + ",setpts=PTS-STARTPTS[b1];[a1][b1]concat=n=2:v=1:a=0";
  // Each event's first and last frames, the frames either side of the cut and a seeded few.
  std::vector<int> frames = {0, kEventFrames - 1, kEventFrames, kEventFrames + 1, 2 * kEventFrames - 1};
  for (int f : SeededFrames(89, 2 * kEventFrames, 4)) frames.push_back(f);
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  ExpectFramesMatch(out, clip, {FrameSpan{frames, places, "two places of one file"}}, kOffsetsMinPsnr, work);
  // And not merely the file's first frames: the first event's opening frame
  // is not the clip's frame 0 (the clip's test pattern moves).
  std::string why;
  const std::vector<FramePsnr> start = ComparedFrames(out, clip, "", {0}, work, &why);
  ASSERT_EQ(start.size(), 1u) << why;
  EXPECT_LT(start[0].psnr, kOffsetsMinPsnr) << "the first event shows the clip from its start";
}

}  // namespace
}  // namespace journey
