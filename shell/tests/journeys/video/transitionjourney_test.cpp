// A crossfade made at a cut, end to end: two DV clips made by ffmpeg go onto
// the timeline of a new project one after the other (so their events touch),
// the program is started on it and, with keys typed as a user types them,
// the edit cursor goes to the cut and Insert.Transition1 (the "Insert
// Crossfade" item of the event menu's transition submenu) makes the events
// overlap there by the default transition size. Ctrl+S shows the overlap in
// the saved project, Ctrl+Z gives the cut back, and the crossfade made again
// is rendered from the command line into an uncompressed AVI whose frames
// are checked against the crossfade mixed in the test from ffmpeg's decode
// of the two clips (PSNR >= 30 dB per frame, and the frames before and after
// the overlap against the clips themselves).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kWidth = 720, kHeight = 480;
constexpr int64_t kSegmentLookAhead = 30;  // the render engine looks this far ahead into a segment (100-ns units)
constexpr double kMinimumPsnr = 30.0;
constexpr wchar_t kTransitionJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr WPARAM kFileProperties = 32141;  // File > Properties...
constexpr int kVideoTemplate = 1228;       // the Video page's template list


std::wstring TransitionJourneyCopy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

ULONGLONG TransitionJourneyWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::vector<uint8_t> TransitionJourneyReadAll(const std::wstring& path) {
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

// The project as the program saved it after `before` (a save moves a new
// file over the old one and holds it a moment: read once it was replaced).
bool TransitionJourneySavedSince(RunningProgram& program, const std::wstring& path, ULONGLONG before, ProjectSeen* seen) {
  if (!program.WaitUntil([&] { return TransitionJourneyWriteTime(path) != before; })) return false;
  program.WaitUntil([&] {
    *seen = ReadProject(path);
    return seen->opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return SUCCEEDED(seen->opened);
}

// The video events of the saved project, in time order.
std::vector<EventSeen> VideoEvents(const ProjectSeen& project) {
  std::vector<EventSeen> out;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_VIDEO) out.push_back(e);
  std::sort(out.begin(), out.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return out;
}

std::string Describe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [" + std::to_string(e.start) + " + " + std::to_string(e.length) + ", fades " + std::to_string(e.fadeIn) +
            " / " + std::to_string(e.fadeOut) + ", media from " + std::to_string(e.mediaOffset) + "]";
  return text.empty() ? " none" : text;
}

// Saves with Ctrl+S and reads the video events back. An edit typed just
// before may still be on its way (an unchanged project is not saved): the
// user presses Ctrl+S again until the file is written, a bounded number of times.
std::vector<EventSeen> SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  constexpr int kTries = 10;
  constexpr DWORD kTryMs = 3000;
  const ULONGLONG before = TransitionJourneyWriteTime(saved);
  for (int i = 0; i < kTries && TransitionJourneyWriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return TransitionJourneyWriteTime(saved) != before; }, kTryMs);
  }
  ProjectSeen project;
  EXPECT_TRUE(TransitionJourneySavedSince(program, saved, before, &project)) << Narrow(saved) << ": " << program.Failure();
  return VideoEvents(project);
}

// The edit cursor to the cut (the first edit right of the start) and the
// first transition slot there: the plain crossfade.
void InsertCrossfadeAtTheCut(RunningProgram& program) {
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
  program.PressKeys({VK_DIVIDE});
}

// The 24-bit frames of an uncompressed AVI, each top row first.
struct AviFrames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;  // RGB
};

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24)
                            : 0;
}
bool IsTag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
  return at + 4 <= b.size() && memcmp(&b[at], tag, 4) == 0;
}

// Walks the chunks in [from, to): the stream format's size and the frames of
// stream 0 (in 'movi', also inside 'rec ' lists and further RIFF 'AVIX' parts).
void WalkChunks(const std::vector<uint8_t>& b, size_t from, size_t to, AviFrames* out) {
  size_t at = from;
  while (at + 8 <= to) {
    const uint32_t size = Word(b, at + 4);
    const size_t body = at + 8;
    if (body + size > b.size()) break;
    if (IsTag(b, at, "LIST") || IsTag(b, at, "RIFF")) {
      WalkChunks(b, body + 4, body + size, out);
    } else if (IsTag(b, at, "strf") && out->width == 0 && size >= 40) {
      out->width = static_cast<int>(Word(b, body + 4));
      out->height = static_cast<int>(Word(b, body + 8));
    } else if ((IsTag(b, at, "00db") || IsTag(b, at, "00dc")) && out->width > 0) {
      const int w = out->width, h = std::abs(out->height);
      const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
      if (size >= stride * h) {
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
          const uint8_t* row = &b[body + stride * (out->height > 0 ? h - 1 - y : y)];  // bottom-up unless negative
          for (int x = 0; x < w; ++x) {
            rgb[(static_cast<size_t>(y) * w + x) * 3 + 0] = row[x * 3 + 2];
            rgb[(static_cast<size_t>(y) * w + x) * 3 + 1] = row[x * 3 + 1];
            rgb[(static_cast<size_t>(y) * w + x) * 3 + 2] = row[x * 3 + 0];
          }
        }
        out->frames.push_back(std::move(rgb));
      }
    }
    at = body + size + (size & 1);
  }
}

AviFrames ReadAvi(const std::wstring& path) {
  AviFrames out;
  const std::vector<uint8_t> bytes = TransitionJourneyReadAll(path);
  WalkChunks(bytes, 0, bytes.size(), &out);
  out.height = std::abs(out.height);
  return out;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  return mse <= 1e-10 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double MeanLevel(const std::vector<uint8_t>& a) {
  double sum = 0;
  for (uint8_t v : a) sum += v;
  return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

// The crossfade's weight of the incoming clip at the fraction h of the overlap:
// the fades' default curve (smooth: 3h^2 - 2h^3), the outgoing clip fading
// by its mirror image.
double IncomingWeight(double h) {
  h = std::clamp(h, 0.0, 1.0);
  return h * h * (3.0 - 2.0 * h);
}

TEST(TransitionJourney, ACrossfadeInsertedAtACutIsSavedUndoneAndRendered) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring media = MediaFolder();
  const std::wstring work = WorkFolder(L"CrossfadeAtACut");
  const std::wstring bars = TransitionJourneyCopy(media + L"bars.dv", work, L"bars.dv");
  const std::wstring brighter = TransitionJourneyCopy(media + L"brighter.dv", work, L"brighter.dv");
  const std::vector<uint8_t> outgoing = TransitionJourneyReadAll(media + L"bars.rgb"), incoming = TransitionJourneyReadAll(media + L"brighter.rgb");
  ASSERT_EQ(outgoing.size(), static_cast<size_t>(kWidth) * kHeight * 3) << "the fixture's decode of bars.dv";
  ASSERT_EQ(incoming.size(), outgoing.size()) << "the fixture's decode of brighter.dv";

  // The two clips on the command line go one after the other onto the timeline.
  const std::wstring saved = work + L"cut.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(bars) + L" " + Quoted(brighter) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen made = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(made.opened)) << Narrow(saved);
  const std::vector<EventSeen> cut = VideoEvents(made);
  ASSERT_EQ(cut.size(), 2u) << Describe(cut);
  const int64_t cutAt = cut[0].start + cut[0].length;
  // Placed at the project's frames, the second may start a hair (less than a frame) after the first ends.
  ASSERT_GE(cut[1].start, cutAt) << "the events touch:" << Describe(cut);
  ASSERT_LT(cut[1].start - cutAt, kSecond / 30) << "the events touch:" << Describe(cut);
  EXPECT_EQ(made.CountEvents(QZTRACK_VIDEO, bars), 1);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTransitionJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  // Alt+0 gives the timeline the keys.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);

  InsertCrossfadeAtTheCut(program);
  std::vector<EventSeen> faded = SaveAndRead(program, saved);
  ASSERT_EQ(faded.size(), 2u) << Describe(faded);
  const int64_t overlapStart = faded[1].start, overlapEnd = faded[0].start + faded[0].length;
  EXPECT_LT(overlapStart, overlapEnd) << "the events overlap:" << Describe(faded);
  // The default transition size, on the project's frames.
  EXPECT_LE(overlapEnd - overlapStart, kSecond + kSecond / 29) << "the default transition size:" << Describe(faded);
  EXPECT_GE(overlapEnd - overlapStart, kSecond - kSecond / 29) << "the default transition size:" << Describe(faded);
  EXPECT_EQ(faded[1].fadeIn, overlapEnd - overlapStart) << Describe(faded);
  EXPECT_EQ(faded[0].fadeOut, overlapEnd - overlapStart) << Describe(faded);
  EXPECT_LE(overlapStart, cutAt);
  EXPECT_GE(overlapEnd, cutAt);

  // One undo step gives the cut back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const std::vector<EventSeen> undone = SaveAndRead(program, saved);
  ASSERT_EQ(undone.size(), 2u) << Describe(undone);
  EXPECT_EQ(undone[0].start + undone[0].length, cutAt) << Describe(undone);
  EXPECT_EQ(undone[1].start, cut[1].start) << Describe(undone);
  EXPECT_EQ(undone[0].fadeOut, 0) << Describe(undone);
  EXPECT_EQ(undone[1].fadeIn, 0) << Describe(undone);

  InsertCrossfadeAtTheCut(program);
  faded = SaveAndRead(program, saved);
  ASSERT_EQ(faded.size(), 2u);
  ASSERT_EQ(faded[1].start, overlapStart) << Describe(faded);
  ASSERT_EQ(faded[0].start + faded[0].length, overlapEnd) << Describe(faded);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // Rendered from the command line into an uncompressed AVI.
  const std::wstring rendered = work + L"crossfade.avi";
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    // A question about saving the project (there are no changes) is answered No.
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -RENDERAS " + Quoted(rendered + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    EXPECT_NE(renderer.WaitForExit(), 0xDEADu) << "the headless render did not end: " << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const AviFrames avi = ReadAvi(rendered);
  ASSERT_EQ(avi.width, kWidth);
  ASSERT_EQ(avi.height, kHeight);
  // The render's frames fall at the project's rate, NTSC's 30000/1001, as
  // the clips' do.
  const double frameRate = 30000.0 / 1001.0;
  const int64_t end = faded[1].start + faded[1].length;
  ASSERT_GE(static_cast<double>(avi.frames.size()), std::floor(end * 1e-7 * frameRate) - 1) << "frames rendered";

  std::vector<double> expected(outgoing.size());
  int overlapFrames = 0, badFrames = 0, blackFrames = 0, checked = 0;
  std::string firstBad;
  for (size_t n = 0; n < avi.frames.size(); ++n) {
    const int64_t t = static_cast<int64_t>(std::floor(static_cast<double>(n) * 1e7 / frameRate + 0.5));
    if (t >= end) break;
    const bool inOverlap = t >= overlapStart && t < overlapEnd;
    double w = t < overlapStart ? 0.0 : 1.0;  // before the overlap the outgoing clip, after it the incoming one
    if (inOverlap) {
      w = IncomingWeight(static_cast<double>(t + kSegmentLookAhead - overlapStart) /
                         static_cast<double>(overlapEnd - overlapStart));
      ++overlapFrames;
    }
    for (size_t i = 0; i < expected.size(); ++i)
      expected[i] = outgoing[i] * (1.0 - w) + incoming[i] * w;  // the writer stores computer RGB, as ffmpeg decodes
    const double psnr = Psnr(avi.frames[n], expected);
    ++checked;
    if (MeanLevel(avi.frames[n]) < 1.0) ++blackFrames;
    if (psnr < kMinimumPsnr) {
      if (++badFrames <= 5)
        firstBad += " frame " + std::to_string(n) + (inOverlap ? " (crossfade, incoming weight " + std::to_string(w) + ")" : "") +
                    ": " + std::to_string(psnr) + " dB, mean level " + std::to_string(MeanLevel(avi.frames[n])) + ";";
    }
  }
  EXPECT_EQ(badFrames, 0) << badFrames << " of " << checked << " frames below " << kMinimumPsnr << " dB ("
                          << blackFrames << " black):" << firstBad;
  EXPECT_GT(overlapFrames, 5) << "the crossfade's frames";
}

// Seconds of timeline units, as ffmpeg's options take them.
std::string Seconds(int64_t units) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.7f", static_cast<double>(units) / kSecond);
  return text;
}

// A filter chain's own labels ("[f...]") given another first letter, so that
// one graph may hold the chain more than once.
std::string WithLabels(std::string chain, char letter) {
  for (size_t at = chain.find("[f"); at != std::string::npos; at = chain.find("[f", at + 2)) chain[at + 1] = letter;
  return chain;
}

constexpr int64_t kPalFrame = kSecond / 25;       // the clips' and the render's frames
constexpr int64_t kXfadeClipLength = 3 * kSecond;  // each clip's media (make_transition_media.sh)

// The media frame an event shows at a render time: its media time (a
// look-ahead after the instant, from the take's offset, the media repeated
// past its end) falls in it.
int64_t MediaFrameAt(const EventSeen& e, int64_t time) {
  const int64_t m = time - e.start + kSegmentLookAhead + e.mediaOffset;
  return ((m % kXfadeClipLength) + kXfadeClipLength) % kXfadeClipLength / kPalFrame;
}

// ffmpeg's chain of what an event shows from render time `from` on, one
// picture a render frame, labelled [label], its media read from two inputs
// (`input` and `input` + 1, the same clip). PAL DV: each picture read with
// its chroma per field, and each field of a frame taken at its own time as
// the lower-field-first render takes it (the lower field at the frame's
// time, the upper half a frame later). Progressive 1080p: kept at its shape
// between bars (720 x 442 of the 59:54 pixels from row 67), both fields from
// one picture (the event's media lie on the frame grid, which the caller
// checks), repeated in the file's own time base: the repeat adds each
// picture's duration, which is in that base (the MP4's 1/12800), so a
// repeat after the change to 1/25 would start 512 frames late.
enum class Pictures { kPalDv, kProgressiveHd };

std::string EventPictures(int input, const EventSeen& e, int64_t from, char label, Pictures pictures) {
  const std::string loop = "loop=loop=3:size=" + std::to_string(kXfadeClipLength / kPalFrame);
  const std::string l(1, label);
  if (pictures == Pictures::kProgressiveHd)
    return "[" + std::to_string(input) + ":v]scale=720:442,pad=720:576:0:67,format=yuv444p," + loop +
           ",settb=1/25,trim=start_frame=" + std::to_string(MediaFrameAt(e, from)) + ",setpts=PTS-STARTPTS[" + l + "]";
  const auto field = [&](int in, char letter, int64_t at, const char* crop, const std::string& out) {
    return "[" + std::to_string(in) + ":v]" + WithLabels(kDvFieldChain, letter) + "," + loop +
           ",trim=start_frame=" + std::to_string(MediaFrameAt(e, at)) + ",setpts=PTS-STARTPTS,il=l=d:c=d,crop=" +
           crop + "[" + out + "]";
  };
  return field(input, char(label + 1), from, "iw:ih/2:0:ih/2", l + "lower") + ";" +
         field(input + 1, char(label + 2), from + kPalFrame / 2, "iw:ih/2:0:0", l + "upper") + ";[" + l + "upper][" +
         l + "lower]vstack,il=l=i:c=i[" + l + "]";
}

// The crossfade of two moving clips against ffmpeg's xfade of the same
// clips at the same offset and length: the clips go onto the timeline from
// the command line, the project is given the PAL DV template in its
// properties, the crossfade is inserted at their cut with the keys, and
// the saved project is rendered from the command line with the "PAL
// Uncompressed" template. xfade mixes the two clips with our fades' default
// (smooth) curve as its custom expression (P is xfade's progress, 1 at the
// overlap's start; the outgoing clip fades by the curve's mirror image);
// every frame of the overlap and frames either side of it are compared. The
// project's template is set in its properties before the crossfade is made,
// so that the crossfade lies on its frames. Each clip is PAL DV or 1080p
// H.264 (kept at its shape between bars).
struct XfadeCase {
  const wchar_t* outgoing;  // in the journey media (make_transition_media.sh)
  Pictures pictures;        // how its pictures are read
  const wchar_t* incoming;
  Pictures incomingPictures;
  double minimumPsnr;
  // The preference "Default Transition Alignment" (-1 the crossfade ends at
  // the cut, 0 centred on it, 1 starts at it), as the Editing page stores it.
  int alignment;
  // The outgoing clip's project of its own format (Match Media Settings)
  // made first and the incoming clip added to it, so that it starts at the
  // first one's end exactly (added to the default project, it starts at the
  // 525/60 frame after the end, a hairline gap that the crossfade closes).
  bool inOwnProject = false;
};

// A preference stored for the program's next runs while the object lives.
class StoredPreference {
 public:
  StoredPreference(const wchar_t* metric, int value) : metric_(metric) { StoreNumber(metric, static_cast<DWORD>(value)); }
  ~StoredPreference() { DeleteStored(metric_); }
  StoredPreference(const StoredPreference&) = delete;
  StoredPreference& operator=(const StoredPreference&) = delete;

 private:
  const wchar_t* metric_;
};
constexpr wchar_t kTransitionAlignmentMetric[] = L"11235";

void CrossfadeAgainstXfade(const XfadeCase& c) {
  const double kXfadeMinimumPsnr = c.minimumPsnr;
  const StoredPreference alignment(kTransitionAlignmentMetric, c.alignment);
  const std::wstring media = MediaFolder();
  const std::wstring work = WorkFolder(std::wstring(L"CrossfadeAgainstXfade ") + c.outgoing + L" " + c.incoming);
  const std::wstring first = TransitionJourneyCopy(media + c.outgoing, work, c.outgoing);
  const std::wstring second = TransitionJourneyCopy(media + c.incoming, work, c.incoming);
  const std::wstring saved = work + L"xfade.tav";
  if (c.inOwnProject) {
    // The matched project opened, the cursor to its end (End) and the
    // incoming clip opened there by a second instance's hand-over.
    std::string failure;
    const std::wstring matched = MatchedProject(first, 720, 576, &failure);
    ASSERT_FALSE(matched.empty()) << "the matched project: " << failure;
    RunningProgram maker;
    ASSERT_TRUE(maker.StartIdle(Quoted(matched))) << maker.Failure();
    HWND strip = maker.FindChild(kTransitionJourneyTrackViewClass);
    ASSERT_NE(strip, nullptr);
    maker.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(maker.WaitUntil([&] { return maker.FocusWindow() == strip; }), maker);
    // The cursor to the clip's end: the next edit from the start.
    maker.PressKeys({VK_HOME});
    maker.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
    ASSERT_STEP(maker.WaitUntil([&] {
                  const std::vector<uint8_t> record = maker.AskPreviewPicture();
                  PreviewPictureHeader head{};
                  if (record.size() >= sizeof head) std::memcpy(&head, record.data(), sizeof head);
                  return record.size() >= sizeof head && head.cursor == kXfadeClipLength;
                }),
                maker);
    ASSERT_STEP(maker.HandOverAndWait(Quoted(second)), maker);
    EXPECT_EQ(maker.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
  } else {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(first) + L" " + Quoted(second) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  std::vector<EventSeen> faded;
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kTransitionJourneyTrackViewClass);
    ASSERT_NE(strip, nullptr);
    // The project made PAL DV as the clips are: File > Properties, the Video
    // page's template, OK.
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, kFileProperties, 0);
    HWND sheet = nullptr, page = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
                  sheet = program.OpenBox();
                  page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
                  return page && GetDlgItem(page, kVideoTemplate);
                }),
                program);
    std::string seen;
    ASSERT_TRUE(ChooseItem(page, kVideoTemplate, L"PAL DV", &seen)) << seen;
    program.ClickBoxButton(sheet, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    InsertCrossfadeAtTheCut(program);
    faded = SaveAndRead(program, saved);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(faded.size(), 2u) << Describe(faded);
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
    const int active = Project_GetActiveVideoContext(project, FALSE);
    double rate = 0;
    int height = 0;
    if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
      rate = context->settings.format.frameRate;
      height = context->settings.height;
      Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
    }
    const double rulerRate = project->time.frameRate;
    Project_Destroy(project, TRUE, FALSE);
    EXPECT_EQ(height, 576);
    EXPECT_EQ(rate, 25.0);
    EXPECT_EQ(rulerRate, 25.0);
  }
  const EventSeen& outgoing = faded[0];
  const EventSeen& incoming = faded[1];
  const int64_t overlapStart = incoming.start, overlapEnd = outgoing.start + outgoing.length;
  ASSERT_LT(overlapStart, overlapEnd) << "the events overlap:" << Describe(faded);
  ASSERT_EQ(outgoing.start, 0) << Describe(faded);
  ASSERT_EQ(outgoing.mediaOffset, 0) << Describe(faded);
  // The overlap where the preference puts it: ending at the cut (the outgoing
  // event keeps its end) or centred on it.
  if (c.alignment < 0) EXPECT_EQ(overlapEnd, kXfadeClipLength) << "ends at the cut:" << Describe(faded);
  if (c.alignment == 0)
    EXPECT_NEAR(double(overlapStart + overlapEnd) / 2, double(kXfadeClipLength), double(kPalFrame))
        << "centred:" << Describe(faded);
  if (c.alignment > 0) EXPECT_EQ(overlapStart, kXfadeClipLength) << "starts at the cut:" << Describe(faded);
  // An event the crossfade does not change (the outgoing one when it ends at
  // the cut) is left as it was: the incoming event fades in over it.
  EXPECT_EQ(outgoing.fadeOut, c.alignment < 0 ? 0 : overlapEnd - overlapStart) << Describe(faded);
  EXPECT_EQ(incoming.fadeIn, overlapEnd - overlapStart) << Describe(faded);

  const std::wstring rendered = work + L"xfade.avi";
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -RENDERAS " + Quoted(rendered + L"|PAL Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);

  // xfade starts its transition at the first frame at or after its offset,
  // with the incoming input's first picture: the one the incoming event
  // shows there.
  const int64_t firstFadedTime = (overlapStart + kPalFrame - 1) / kPalFrame * kPalFrame;
  const std::string smooth = "st(0\\,1-P);st(1\\,ld(0)*ld(0)*(3-2*ld(0)));A*(1-ld(1))+B*ld(1)";
  if (c.pictures == Pictures::kProgressiveHd)
    ASSERT_EQ((outgoing.mediaOffset - outgoing.start) % kPalFrame, 0) << "on the frame grid:" << Describe(faded);
  if (c.incomingPictures == Pictures::kProgressiveHd)
    ASSERT_EQ((incoming.mediaOffset - incoming.start) % kPalFrame, 0) << "on the frame grid:" << Describe(faded);
  const std::string graph = EventPictures(0, outgoing, 0, 'a', c.pictures) + ";" +
                            EventPictures(2, incoming, firstFadedTime, 'p', c.incomingPictures) + ";[a]trim=end_frame=" +
                            std::to_string(overlapEnd / kPalFrame + 1) + ",setsar=1[at];[p]setsar=1[ps];[at][ps]xfade=" +
                            "transition=custom:duration=" + Seconds(overlapEnd - overlapStart) +
                            ":offset=" + Seconds(overlapStart) + ":expr='" + smooth + "'";
  const std::wstring reference = work + L"xfade_reference.nut";
  const DWORD made = RunHostProgram("ffmpeg",
                                    {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(first), "-i",
                                     UnixPath(first), "-i", UnixPath(second), "-i", UnixPath(second),
                                     "-filter_complex", graph, "-an", "-fps_mode", "passthrough",
                                     "-c:v", "ffv1", UnixPath(reference)},
                                    work);
  const std::vector<uint8_t> log = TransitionJourneyReadAll(work + L"peer.log");
  ASSERT_EQ(made, 0u) << std::string(log.begin(), log.begin() + std::min<size_t>(log.size(), 600));

  const int firstFaded = static_cast<int>(firstFadedTime / kPalFrame);
  const int lastFaded = static_cast<int>((overlapEnd - 1) / kPalFrame);
  ASSERT_GT(lastFaded - firstFaded, 10) << Describe(faded);
  std::vector<int> frames;
  for (int n = std::max(0, firstFaded - 3); n <= lastFaded + 3; ++n) frames.push_back(n);
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(rendered, reference, "", frames, work, &why);
  ASSERT_EQ(measured.size(), frames.size()) << why;
  int below = 0;
  std::string bad;
  for (const FramePsnr& m : measured) {
    const bool inside = m.frame >= firstFaded && m.frame <= lastFaded;
    std::printf("crossfade frame %d%s: %.2f dB\n", m.frame, inside ? " (faded)" : "", m.psnr);
    if (m.psnr < kXfadeMinimumPsnr && ++below <= 5)
      bad += " frame " + std::to_string(m.frame) + ": " + std::to_string(m.psnr) + " dB;";
  }
  EXPECT_EQ(below, 0) << below << " of " << measured.size() << " frames below " << kXfadeMinimumPsnr << " dB:" << bad
                      << Describe(faded);
}

// Measured 42.1-44.0 dB in every frame; the same overlap mixed along a
// straight line measures 38.0-42 dB in its first and last thirds, below.
TEST(TransitionJourney, ACrossfadeOfMovingClipsMatchesFfmpegsXfade) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CrossfadeAgainstXfade({L"xfade_a.dv", Pictures::kPalDv, L"xfade_b.dv", Pictures::kPalDv, 41.0, 0});
}

// From a 1080p H.264 clip into a PAL DV clip in the PAL project, with the
// crossfade set to end at the cut in the preferences: the H.264 event keeps
// its end, and the DV event starts a second earlier.
TEST(TransitionJourney, ACrossfadeFromH264IntoDvEndingAtTheCutMatchesFfmpegsXfade) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CrossfadeAgainstXfade({L"xfade_hd.mp4", Pictures::kProgressiveHd, L"xfade_b.dv", Pictures::kPalDv, 30.0, -1});
}

// The same H.264 clip with the crossfade centred on the cut: the H.264
// event grows past its media's end by half the crossfade and repeats its
// media from the start there, as every looping event does (and the DV
// event, made to start earlier, shows its media's end first). Measured
// 43.5-45.4 dB in every frame, those past the media's end among them.
TEST(TransitionJourney, ACrossfadeCentredAfterAnH264ClipRepeatsItsMediaPastTheEnd) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CrossfadeAgainstXfade({L"xfade_hd.mp4", Pictures::kProgressiveHd, L"xfade_b.dv", Pictures::kPalDv, 41.0, 0});
}

// From a PAL DV clip into a 1080p H.264 clip, with the crossfade set to
// start at the cut: the H.264 event keeps its start and its media from their
// first picture, and the DV event grows past its media's end, repeating them.
// Measured 42.1-46 dB in every frame.
TEST(TransitionJourney, ACrossfadeFromDvIntoH264StartingAtTheCutMatchesFfmpegsXfade) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  CrossfadeAgainstXfade({L"xfade_a.dv", Pictures::kPalDv, L"xfade_hd.mp4", Pictures::kProgressiveHd, 41.0, 1, true});
}

}  // namespace
}  // namespace journey
