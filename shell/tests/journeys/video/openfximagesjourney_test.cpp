// OpenFX filters as a user meets them: the tests' probe (written only
// against the published interface) is found through OFX_PLUGIN_PATH and
// reads the host's label and version the program set at start-up (and
// finds its clips by their exact names and its image memory kept), a
// script puts it on a still's event in a 525/60 project of lower field first
// at the video quality "Preview" (a picture whose two fields show the same
// instant is rendered as one interlaced frame, and a plug-in that extracts
// fields is asked for each) or "Good" (each field rendered at its own
// instant, the plug-in asked for that field), and tavro.exe renders the
// project with and without it. The probe reports the images it is handed: each field on its
// own when its clips extract fields (half height for a single field, its
// rows doubled for a doubled one), floats when it takes floats only or asks
// for them in its clip preferences, in the project of 8-bit pictures. The rendered pictures are its effect over both
// fields of every frame: against ffmpeg applying the same effect to the
// render without it, frame by frame. A frame it fetches a frame earlier comes
// as the field its own time falls on, the field being rendered. A probe that declares itself not
// fully thread-safe is never rendered by two threads at once. A probe that
// answers each field with its source clip as the identity is not rendered,
// its source passing unchanged. Every render finds the project's frame,
// pixel aspect and rate and the effect's length in frames in the instance's
// property set. In a stereoscopic project an effect bypassed for one view
// (as the project file keeps it) renders in the other view only.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr int kComparedFrames = 6;
// What every instance reads of the host the program sets up at start-up: its
// label and its version words (the major version and the build). A clip
// looked up by a name of another case is a bad value (11), by an empty name
// a bad handle (9); image memory keeps one zeroed block from its first lock
// to its free, a record of no bytes locks to null, and a record freed twice
// is a bad handle (9) the second time.
constexpr const char* kHostReports[] = {"create.label=Tavro Raz;", "create.version=10 469;", "create.lookup=11 9;",
                                        "create.memory=1 1 1 9;"};
// What every render (an identity has none) finds in the instance's own property set: the 525/60
// project's frame (size, offset, extent), its pixel aspect, its rate and the
// one-second event's length in frames; never interactive.
// And of its images: render scale 1, the frame's pixel aspect, each image an
// identifier of its own.
constexpr const char* kRenderReports[] = {"render.project=720 480 / 0 0 / 720 480;", "render.aspect=0.909091;",
                                          "render.rate=29.97;", "render.duration=29.97;", "render.interactive=0;",
                                          "source.image=1 1 0.909091;", "images.distinct=1;"};
constexpr const char* kRenderNeverReported[] = {"render.interactive=1;", "render.duration=0;", "render.rate=0;",
                                                "images.distinct=0;"};
// The source clip with its image fetched: unmapped depth and components, connected, rate, pixel aspect.
constexpr char kByteSourceClip[] = "source.clip=OfxBitDepthByte OfxImageComponentRGBA 1 29.97 0.909091;";
constexpr char kFloatSourceClip[] = "source.clip=OfxBitDepthFloat OfxImageComponentRGBA 1 29.97 0.909091;";
constexpr unsigned kSeed = 87u;
// The probe keeps red, makes green half the red and blue 0, in the engine's
// studio RGB; through the writer's expansion to computer RGB that is green
// = red / 2 - 16 x 255 / 219 / 2 (clipped) and blue 0. A frame whose fields
// were not both filtered, or not each in its own rows, is far below.
constexpr char kProbeChain[] = "format=gbrp,geq=r='r(X,Y)':g='clip(r(X,Y)/2-9.315,0,255)':b='0'";
// An identity's frames are the render without the filter.
constexpr char kIdentityChain[] = "null";
constexpr double kMinPsnr = 40.0;
// The name the program gives its render pool's threads.
constexpr char kRenderPoolThread[] = "VideoRenderPool";
constexpr int32_t kLowerFieldFirst = 2;  // the video format's field word
constexpr int64_t kRenderedLength = 10000000;  // a second
// The project's video quality "Preview": below "Good", frames are not split
// into field passes, so a plug-in that extracts fields is handed each field.
constexpr int32_t kPreviewQuality = 2;

struct ImageCase {
  const char* name;
  const wchar_t* extraction;  // what the probe's clips ask for (null: the default)
  const wchar_t* depth;       // the one depth the probe declares (null: both)
  const wchar_t* asked;       // the depth its clip preferences ask for (null: none)
  bool previewQuality;        // the project at "Preview" (else at its own, "Good")
  const char* reported[5];    // reports there must be (null ends)
  const char* absent;         // a report there must not be (null: none)
  const wchar_t* safety = nullptr;  // the render thread safety the probe declares (null: fully safe, not held)
  bool programThreadsOnly = false;  // never rendered on the render pool (else, with a safety, rendered there)
  bool fetchesFields = false;  // a frame of another time comes as the field of its time, as the field at hand does
  bool identity = false;       // every frame the probe's identity of its source (the render without it, unchanged)
};

// The distinct values of a key's reports.
std::set<std::string> ReportedValues(const std::string& text, const std::string& key) {
  std::set<std::string> values;
  const std::string entry = key + "=";
  for (size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1)) {
    if (at > 0 && text[at - 1] != ';') continue;
    const size_t start = at + entry.size(), end = text.find(';', start);
    if (end != std::string::npos) values.insert(text.substr(start, end - start));
  }
  return values;
}
const ImageCase kCases[] = {
    {"SingleFields", L"OfxFieldSingle", nullptr, nullptr, true,
     {"render.field=OfxFieldLower;", "render.field=OfxFieldUpper;", "source.bounds=0 0 720 240;", "source.pairs=0;",
      "earlier.bounds=0 0 720 240;"},
     "source.field=OfxFieldBoth;", nullptr, false, true},
    {"DoubledFields", L"OfxFieldDoubled", nullptr, nullptr, true,
     {"render.field=OfxFieldLower;", "render.field=OfxFieldUpper;", "source.bounds=0 0 720 480;", "source.pairs=1;",
      "earlier.pairs=1;"},
     "source.field=OfxFieldBoth;", nullptr, false, true},
    // Clips that say nothing of fields extract doubled ones, as the standard's default is.
    {"DefaultFields", nullptr, nullptr, nullptr, true,
     {"render.field=OfxFieldLower;", "render.field=OfxFieldUpper;", "source.bounds=0 0 720 480;", "source.pairs=1;",
      kByteSourceClip},
     "source.field=OfxFieldBoth;"},
    {"FloatsOnly", nullptr, L"OfxBitDepthFloat", nullptr, true, {"source.depth=OfxBitDepthFloat;", kFloatSourceClip},
     "source.depth=OfxBitDepthByte;"},
    // The render copies the program renders with keep what the instance's clip preferences asked for.
    {"FloatsAskedFor", nullptr, nullptr, L"OfxBitDepthFloat", true,
     {"source.depth=OfxBitDepthFloat;", "output.premultiplication=OfxImageAlphaUnPremultiplied;"},
     "source.depth=OfxBitDepthByte;"},
    // At "Good" the engine renders each field at its own instant and keeps its
    // rows: the plug-in renders that field alone.
    {"FieldPasses", nullptr, nullptr, nullptr, false,
     {"render.field=OfxFieldLower;", "render.field=OfxFieldUpper;", "source.pairs=1;", "begin.step=0.5;"},
     "source.field=OfxFieldBoth;"},
    // A plug-in that is not fully thread-safe is rendered by one thread at a
    // time (the program's own, never its render pool); one that is fully
    // safe has frames rendered at once, ahead of the one being written.
    {"UnsafeRendersAlone", nullptr, nullptr, nullptr, false, {"render.field=OfxFieldLower;"}, "render.overlap=",
     L"OfxImageEffectRenderUnsafe", true},
    {"InstanceSafeRendersAlone", nullptr, nullptr, nullptr, false, {"render.field=OfxFieldLower;"}, "render.overlap=",
     L"OfxImageEffectRenderInstanceSafe", true},
    {"FullySafeRendersAtOnce", nullptr, nullptr, nullptr, false, {"render.overlap=1;"}, nullptr,
     L"OfxImageEffectRenderFullySafe"},
    // A filter that names its source clip as the identity of a frame (the
    // time left as it is; asked of both fields of the interlaced frame) is
    // never asked to render it: the frame is its source's, copied.
    {"IdentityIsTheSourceUnrendered", nullptr, nullptr, nullptr, false, {"seq=identity;", "identity.field=OfxFieldBoth;"},
     "seq=render;", nullptr, false, false, true},
};

// The probe where the program looks for OpenFX plug-ins, as a module changed
// since the last scan (so that what it declares now is read).
std::wstring ProbeFolder(const std::wstring& work) {
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring probe = folder + L"\\probe.ofx";
  CopyFileW((programFolder + L"..\\plumeengine\\OFX Probe\\probe.ofx").c_str(), probe.c_str(), FALSE);
  HANDLE file = CreateFileW(probe.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file, nullptr, nullptr, &now);
    CloseHandle(file);
  }
  return FileExists(probe) ? folder : std::wstring();
}

std::string OpenFxImagesJourneyScript() {
  return "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event;\r\n"
         "function check(c, what) { if (!c) throw new Error(what); }\r\n"
         "var video = -1;\r\n"
         "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
         "check(video != -1 && T.EventCount(video) == 1, 'the video event');\r\n"
         "var probe = Tavro.PlugIns(9).FindByIdString('{Plume:net.tavro.test.probe}');\r\n"
         "check(probe != null, 'the probe in the plug-in tree');\r\n"
         "E.Effects(video, T.EventId(video, 0)).Add(probe);\r\n"
         "check(Tavro.SaveProjectAs(Tavro.Arguments), 'the project with the filter');\r\n";
}

// The project of the command line made interlaced, lower field first (as
// Project Properties' field order sets it), at the video quality "Preview"
// when asked, in the stereoscopic 3D mode given (0: one view), its still's
// event a second long, saved as `path`.
void MakeInterlaced(const std::wstring& made, const std::wstring& path, bool previewQuality, int32_t stereoMode = 0) {
  QZPROJECT* project = nullptr;
  // This process reads no media: the open succeeds with its media offline.
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  const int context = Project_GetActiveVideoContext(project, FALSE);
  int32_t pixelFormat = 0;
  tQZVIDEOEXTENSION format{};
  Project_GetVideoFormat(project, context, &pixelFormat, &format, nullptr, nullptr, nullptr, nullptr);
  format.fieldWord = kLowerFieldFirst;
  QZTRACK* video = nullptr;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO) video = track;
  }
  ASSERT_TRUE(video && video->events && video->events->count == 1) << "the still's event";
  QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 0);
  ASSERT_GT(event->length, kRenderedLength);
  event->length = kRenderedLength;
  EXPECT_EQ(Project_SetVideoFormat(project, context, pixelFormat, &format, nullptr, nullptr,
                                   stereoMode != 0 ? &stereoMode : nullptr, nullptr, 0.0),
            S_OK);
  for (BOOL idle : {TRUE, FALSE}) {
    if (previewQuality) EXPECT_TRUE(SUCCEEDED(Project_SetPreviewQuality(project, context, kPreviewQuality, idle)));
  }
  EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

class OpenFxImagesJourney : public ::testing::TestWithParam<ImageCase> {};

TEST_P(OpenFxImagesJourney, TheFilterGetsTheImagesItAsksForAndFiltersEveryRow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ImageCase& c = GetParam();
  const std::wstring work = WorkFolder(L"openfx images " + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring still = MediaFolder() + L"render_still.png";
  const std::wstring folder = ProbeFolder(work);
  ASSERT_FALSE(folder.empty());
  const std::wstring reports = work + L"ofx reports.txt";
  DeleteFileW(reports.c_str());
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FIELDS", c.extraction);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_DEPTH", c.depth);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_PREFER_DEPTH", c.asked);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FILE", reports.c_str());
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_SAFETY", c.safety);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_IDENTITY", c.identity ? L"1" : nullptr);
  struct ClearEnvironment {
    ~ClearEnvironment() {
      for (const wchar_t* name : {L"OFX_PLUGIN_PATH", L"TAVRO_TEST_OFX_PROBE_FIELDS", L"TAVRO_TEST_OFX_PROBE_DEPTH",
                                  L"TAVRO_TEST_OFX_PROBE_PREFER_DEPTH", L"TAVRO_TEST_OFX_PROBE_FILE",
                                  L"TAVRO_TEST_OFX_PROBE_SAFETY", L"TAVRO_TEST_OFX_PROBE_IDENTITY"})
        SetEnvironmentVariableW(name, nullptr);
    }
  } clearEnvironment;

  const std::wstring made = work + L"made.tav", plain = work + L"plain.tav", filtered = work + L"filtered.tav", script = work + L"add probe.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(still), made));
  ASSERT_NO_FATAL_FAILURE(MakeInterlaced(made, plain, c.previewQuality));
  WriteScriptFile(script, OpenFxImagesJourneyScript());
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(plain, script, filtered, filtered));
  DeleteFileW(reports.c_str());
  const std::wstring out = work + L"filtered.avi", plainOut = work + L"plain.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, out));

  bool found = false;
  const std::string text = ReadBytes(reports, &found);
  ASSERT_TRUE(found) << "the probe reported nothing";
  for (const char* report : kHostReports) EXPECT_NE(text.find(report), std::string::npos) << report << " in " << text.substr(0, 2000);
  for (const char* report : kRenderReports) {
    if (!c.identity) EXPECT_NE(text.find(report), std::string::npos) << report << " in " << text.substr(0, 2000);
  }
  for (const char* report : kRenderNeverReported) EXPECT_EQ(text.find(report), std::string::npos) << report;
  for (const char* report : c.reported) {
    if (report) EXPECT_NE(text.find(report), std::string::npos) << report << " in " << text.substr(0, 2000);
  }
  if (c.absent) EXPECT_EQ(text.find(c.absent), std::string::npos) << c.absent;
  if (c.safety) {
    // The render pool's threads carry the name the program gives them.
    const std::set<std::string> threads = ReportedValues(text, "render.thread");
    ASSERT_FALSE(threads.empty()) << "the probe named no render thread";
    EXPECT_EQ(threads.count(kRenderPoolThread) == 0, c.programThreadsOnly) << "renders on the pool: " << c.name;
  }
  if (c.fetchesFields) {
    // Every frame a field earlier than the one rendered shows the same field.
    EXPECT_EQ(ReportedValues(text, "earlier.same_field"), std::set<std::string>{"1"}) << text.substr(0, 2000);
  }

  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_EQ(probed.codec, "rawvideo") << probed.Describe();
  ASSERT_EQ(probed.height, 480) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  const std::vector<int> frames = SeededFrames(kSeed, probed.frames, kComparedFrames);
  std::string why;
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  const std::vector<FramePsnr> measured =
      ComparedFrames(out, plainOut, c.identity ? kIdentityChain : kProbeChain, frames, work, &why);
  ASSERT_EQ(measured.size(), frames.size()) << why;
  for (const FramePsnr& m : measured) {
    EXPECT_GE(m.psnr, kMinPsnr) << c.name << " frame " << m.frame;
    std::printf("%s, frame %d: %.2f dB\n", c.name, m.frame, m.psnr);
  }
}

INSTANTIATE_TEST_SUITE_P(Journeys, OpenFxImagesJourney, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// An effect of a stereoscopic project bypassed for one view, as the project
// file keeps it (the instance record's flag word, bit 10 + the view): a
// side-by-side render shows the effect in the other view's half only, the
// bypassed view's half its source unchanged; in a project of one view the
// view bits are not consulted and the effect covers the whole frame.
constexpr int32_t kSideBySideHalf = 1;  // the project's stereoscopic 3D mode "Side by side (half)"
// Where the flag word sits after the record's GUID: kind, major and minor version words come first.
constexpr size_t kFlagWordAfterGuid = sizeof(GUID) + 3 * sizeof(uint32_t);
// The probe's effect over the left half or the right half of the frame only.
constexpr char kProbeLeftOnly[] =
    "split[l][r];[l]crop=iw/2:ih:0:0,format=gbrp,geq=r='r(X,Y)':g='clip(r(X,Y)/2-9.315,0,255)':b='0'[a];"
    "[r]crop=iw/2:ih:iw/2:0,format=gbrp[b];[a][b]hstack";
constexpr char kProbeRightOnly[] =
    "split[l][r];[l]crop=iw/2:ih:0:0,format=gbrp[a];"
    "[r]crop=iw/2:ih:iw/2:0,format=gbrp,geq=r='r(X,Y)':g='clip(r(X,Y)/2-9.315,0,255)':b='0'[b];[a][b]hstack";
// A half left unfiltered (or filtered that should not be) is far below this:
// the probe's whole-frame effect against a render of one half filtered.
constexpr double kWrongHalfBelowDb = 30.0;

struct ViewBypassCase {
  const char* name;
  int32_t stereoMode;
  int bypassedView;
  const char* reference;  // the ffmpeg chain over the render without the probe
  const char* wrong;      // a chain the render must be far from
};

const ViewBypassCase kViewBypassCases[] = {
    {"right view bypassed", kSideBySideHalf, 1, kProbeLeftOnly, kProbeChain},
    {"left view bypassed", kSideBySideHalf, 0, kProbeRightOnly, kProbeChain},
    {"one view, view bits kept", 0, 0, kProbeChain, kIdentityChain},
};

// The saved project's one Plume effect record given the bypass bit of `view`.
bool BypassStoredEffectFor(const std::wstring& path, int view) {
  bool found = false;
  std::string bytes = ReadBytes(path, &found);
  if (!found) return false;
  uint32_t size = kPlumeInstanceRecordSize;
  std::string record(reinterpret_cast<const char*>(&size), sizeof(size));
  record.append(reinterpret_cast<const char*>(&kPlumeInstanceRecordGuid), sizeof(GUID));
  const size_t at = bytes.find(record);
  if (at == std::string::npos || bytes.find(record, at + 1) != std::string::npos) return false;
  const size_t flagsAt = at + sizeof(size) + kFlagWordAfterGuid;
  if (flagsAt + sizeof(uint32_t) > bytes.size()) return false;
  uint32_t flags = 0;
  memcpy(&flags, &bytes[flagsAt], sizeof(flags));
  flags |= 1u << (kVideoFxViewBypassShift + view);
  memcpy(&bytes[flagsAt], &flags, sizeof(flags));
  return WriteBytes(path, bytes);
}

TEST(OpenFxViewBypassJourney, AnEffectBypassedForOneViewRendersInTheOtherViewOnly) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"openfx view bypass");
  const std::wstring folder = ProbeFolder(work);
  ASSERT_FALSE(folder.empty());
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  struct ClearEnvironment {
    ~ClearEnvironment() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  } clearEnvironment;
  const std::wstring still = MediaFolder() + L"render_still.png", made = work + L"made.tav";
  const std::wstring script = work + L"add probe.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(still), made));
  WriteScriptFile(script, OpenFxImagesJourneyScript());
  for (const ViewBypassCase& c : kViewBypassCases) {
    const std::wstring stem = work + std::to_wstring(c.stereoMode) + L" " + std::to_wstring(c.bypassedView);
    const std::wstring plain = stem + L" plain.tav", filtered = stem + L" filtered.tav";
    const std::wstring out = stem + L" filtered.avi", plainOut = stem + L" plain.avi";
    ASSERT_NO_FATAL_FAILURE(MakeInterlaced(made, plain, false, c.stereoMode)) << c.name;
    ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(plain, script, filtered, filtered)) << c.name;
    ASSERT_TRUE(BypassStoredEffectFor(filtered, c.bypassedView)) << c.name << ": one Plume record in the project";
    ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, out)) << c.name;
    ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut)) << c.name;
    const ProbedVideo probed = ProbeVideo(out, work);
    ASSERT_EQ(probed.height, 480) << c.name << ": " << probed.Describe();
    ASSERT_GT(probed.frames, kComparedFrames) << c.name << ": " << probed.Describe();
    const std::vector<int> frames = SeededFrames(kSeed, probed.frames, kComparedFrames);
    std::string why;
    const std::vector<FramePsnr> right = ComparedFrames(out, plainOut, c.reference, frames, work, &why);
    ASSERT_EQ(right.size(), frames.size()) << c.name << ": " << why;
    const std::vector<FramePsnr> wrong = ComparedFrames(out, plainOut, c.wrong, frames, work, &why);
    ASSERT_EQ(wrong.size(), frames.size()) << c.name << ": " << why;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_GE(right[i].psnr, kMinPsnr) << c.name << " frame " << right[i].frame;
      EXPECT_LT(wrong[i].psnr, kWrongHalfBelowDb) << c.name << " frame " << wrong[i].frame;
      std::printf("%s, frame %d: %.2f dB (%.2f dB from the wrong picture)\n", c.name, right[i].frame, right[i].psnr,
                  wrong[i].psnr);
    }
  }
}

}  // namespace
}  // namespace journey
