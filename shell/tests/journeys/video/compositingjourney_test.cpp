// Track compositing modes end to end: two still DV clips (make_compositing_media.sh)
// go onto the timeline from the command line and are saved; the saved project
// is then laid out as three pairs of tracks, one pair a second, the upper
// track of each pair in the multiply, subtract or add mode over the clip on
// the track beneath, and saved again, as the track header's mode menu
// stores the mode. tavro.exe renders that project from the command line
// into an uncompressed AVI, whose frames are compared with ffmpeg's blend
// filter in the same mode over its own decode of the two clips (PSNR). The
// compositor plug-ins, a failing filter and a transition shaped by its
// progress envelope go the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/core/compositing.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventplacement.h"
#include "model/edit/eventsettings.h"
#include "model/automation/automation.h"
#include "model/storage/trackstream.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/videoeffects.h"
#include "model/video/videocontext.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/dib/qzoverlaycompositors.h"
#include "kernel/dib/qzvideolevels.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "video/edits/eventtransitions.h"

namespace journey {
namespace {

// Measured 53.8 to 59.8 dB; the upper clip laid over as source-over instead measures 7 to 23 dB.
constexpr double kMinimumPsnr = 40.0;
constexpr int kCompositingJourneyClipFrames = 30;  // each clip's second at 30000/1001


// The command line's media: the two clips `pairs` times over.
std::wstring ClipPairs(const std::wstring& below, const std::wstring& above, size_t pairs) {
  std::wstring line;
  for (size_t k = 0; k < pairs; ++k) line += Quoted(below) + L" " + Quoted(above) + L" ";
  return line;
}

std::wstring Copy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

// A copy of ffmpeg's DV chain with its own labels, so that one graph may hold it twice.
std::string DvChain(char letter) {
  std::string chain = kDvFieldChain;
  for (size_t at = chain.find("[f"); at != std::string::npos; at = chain.find("[f", at + 2)) chain[at + 1] = letter;
  return chain;
}

struct ModeCase {
  int32_t mode;
  int modeIndex;  // its row among the model's built-in modes
  const char* blend;  // ffmpeg's blend mode of the same colours
};
// In the order of the pairs on the timeline, one a second.
constexpr ModeCase kModes[] = {
    {QZCOMPMODE_MULTIPLY, 4, "multiply"},
    {QZCOMPMODE_SUBTRACT, 3, "subtract"},
    {QZCOMPMODE_ADD, 2, "addition"},
};

QZTRACK* VideoTrackAt(QZPROJECT* project, int index) {
  return project->tracks && index < project->tracks->count ? *QzList_Item<QZTRACK*>(project->tracks, index) : nullptr;
}

// The events of the made project (below, above, below, above, ...) laid out
// as pairs of tracks: pair k at k pair lengths, its upper track in the k-th
// choice of the model's mode list; each event trimmed to the pair's length
// (0: the whole clip, one second).
struct ModeChoice {
  int index;     // the row of the track's mode menu
  int32_t mode;  // the mode it gives the track
};

void LayOutPairs(const std::wstring& made, const std::wstring& saved, const std::vector<ModeChoice>& choices,
                 int pairFrames) {
  const size_t pairs = choices.size();
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  QZTRACK* first = nullptr;
  for (int i = 0; !first && project->tracks && i < project->tracks->count; ++i)
    if (VideoTrackAt(project, i)->type == QZTRACK_VIDEO) first = VideoTrackAt(project, i);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->events && first->events->count == 2 * int(pairs)) << "events on the first track";
  std::vector<QZEVENT*> events;
  for (int i = 0; i < first->events->count; ++i) events.push_back(*QzList_Item<QZEVENT*>(first->events, i));
  const int64_t second = events[1]->start;  // where the command line put the second clip
  ASSERT_GT(second, 0);
  const int64_t length = pairFrames > 0 ? second * pairFrames / kCompositingJourneyClipFrames : second;
  for (size_t k = 0; k < pairs; ++k) {
    QZTRACK* below = nullptr;
    QZTRACK* above = nullptr;
    ASSERT_EQ(Project_AddTrack(&below, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
    ASSERT_EQ(Project_AddTrack(&above, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
    const int64_t at = int64_t(k) * length;
    ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, below, events[2 * k], at, 0)));
    ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, above, events[2 * k + 1], at, 0)));
    if (pairFrames > 0) {
      ASSERT_EQ(Event_TrimEndTo(project, events[2 * k], at + length), S_OK);
      ASSERT_EQ(Event_TrimEndTo(project, events[2 * k + 1], at + length), S_OK);
    }
    ASSERT_EQ(Track_SetCompositingModeByIndex(above, QZCOMPOSITE_OWN, choices[k].index, FALSE), S_OK);
    ASSERT_EQ(above->video.blocks[QZCOMPOSITE_OWN].mode, choices[k].mode) << "pair " << k;
  }
  Project_UpdateCompositingHierarchy(project);
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

void LayOutPairs(const std::wstring& made, const std::wstring& saved) {
  std::vector<ModeChoice> choices;
  for (const ModeCase& m : kModes) choices.push_back({m.modeIndex, m.mode});
  ASSERT_NO_FATAL_FAILURE(LayOutPairs(made, saved, choices, 0));
}

// tavro.exe opens the media of its command line and saves them as `made`.
void MakeProject(const std::wstring& media, const std::wstring& made) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(media + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// tavro.exe renders the time range of `saved` into `rendered` with the NTSC uncompressed template.
void RenderFromTheCommandLine(const std::wstring& saved, const std::wstring& range, const std::wstring& rendered) {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -TIMESELECT:" + range + L" -RENDERAS " +
                             Quoted(rendered + L"|NTSC Uncompressed") + L" -EXIT"))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
}

TEST(CompositingJourney, MultiplySubtractAndAddTracksRenderAsFfmpegsBlend) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CompositingModes");
  const std::wstring below = Copy(MediaFolder() + L"blend_below.dv", work, L"blend_below.dv");
  const std::wstring above = Copy(MediaFolder() + L"blend_above.dv", work, L"blend_above.dv");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(ClipPairs(below, above, std::size(kModes)), made));
  const std::wstring saved = work + L"modes.tav";
  ASSERT_NO_FATAL_FAILURE(LayOutPairs(made, saved));

  const std::wstring rendered = work + L"modes.avi";
  ASSERT_NO_FATAL_FAILURE(RenderFromTheCommandLine(saved, L"0;3", rendered));
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);

  // The movie filter reads the media folder's clip (its path holds no ':', which the filter's options take).
  const std::string aboveForPeer = UnixPath(MediaFolder() + L"blend_above.dv");
  ASSERT_EQ(aboveForPeer.find(':'), std::string::npos) << aboveForPeer;
  const std::string loop = ",loop=loop=" + std::to_string(std::size(kModes)) + ":size=" + std::to_string(kCompositingJourneyClipFrames);
  for (size_t k = 0; k < std::size(kModes); ++k) {
    // The clip beneath is the compared source; the clip above joins it in the blend.
    const std::string chain = DvChain('f') + loop + ",format=gbrp[ca];movie=" + aboveForPeer + "," + DvChain('g') +
                              loop + ",format=gbrp[cb];[ca][cb]blend=all_mode=" + kModes[k].blend;
    const int base = int(k) * kCompositingJourneyClipFrames;
    const std::vector<int> frames = {base + 8, base + 15, base + 22};
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, chain, frames, work, &why);
    ASSERT_EQ(measured.size(), frames.size()) << kModes[k].blend << ": " << why;
    for (const FramePsnr& m : measured) {
      std::printf("%s frame %d: %.2f dB\n", kModes[k].blend, m.frame, m.psnr);
      EXPECT_GE(m.psnr, kMinimumPsnr) << kModes[k].blend << " frame " << m.frame;
    }
  }
}

// The kernel's compositors as ffmpeg's blend modes of the same colours. A
// blend whose first input is the layer (ffmpeg's dodge and burn blend their
// second input by their first) takes the clips the other way round. The dodge
// divides the picture beneath by 1 - layer: where the layer is near white it
// magnifies the one-code differences between our decode of the clips (in
// studio RGB, made computer RGB for the blend) and ffmpeg's many times over,
// and measures 34.2 dB (a source-over track instead measures 7 to 23 dB).
struct CompositorCase {
  const wchar_t* name;  // as the track's mode menu lists it
  const char* blend;
  bool layerFirst;
  double minimumPsnr = kMinimumPsnr;
};
constexpr CompositorCase kCompositorCases[] = {
    {L"Screen", "screen", false},       {L"Overlay", "overlay", false},         {L"Hard Light", "hardlight", false},
    {L"Darken", "darken", false},       {L"Lighten", "lighten", false},         {L"Difference", "difference", false},
    {L"Exclusion", "exclusion", false}, {L"Color Dodge", "dodge", true, 33.0}, {L"Color Burn", "burn", true},
};
constexpr int kCompositorPairFrames = 10;

// The overlay list of this process as tavro.exe makes it at start-up, while a test lays out its tracks.
struct KernelCompositors {
  KernelCompositors() {
    QzOverlay_Clear();
    EXPECT_EQ(QzOverlayCompositors_Register(), S_OK);
  }
  ~KernelCompositors() { QzOverlay_Clear(); }
};

// Each kernel compositor the track's mode menu offers after the built-in
// modes (mode -1, named by its id) composites the upper clip of its pair in
// the rendered file as ffmpeg's blend does.
TEST(CompositingJourney, KernelCompositorsRenderAsFfmpegsBlend) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"KernelCompositors");
  const std::wstring below = Copy(MediaFolder() + L"blend_below.dv", work, L"blend_below.dv");
  const std::wstring above = Copy(MediaFolder() + L"blend_above.dv", work, L"blend_above.dv");
  const std::wstring made = work + L"made.tav";
  const size_t pairs = std::size(kCompositorCases);
  ASSERT_NO_FATAL_FAILURE(MakeProject(ClipPairs(below, above, pairs), made));
  const std::wstring saved = work + L"compositors.tav";
  {
    KernelCompositors compositors;
    std::vector<ModeChoice> choices;
    for (const CompositorCase& c : kCompositorCases) {
      int index = -1;
      for (int i = 0; i < QzOverlay_GetCount(); ++i) {
        QzOverlayInfo info{};
        if (QzOverlay_GetInfo(i, &info) && std::wstring(info.name) == c.name) index = i;
      }
      ASSERT_GE(index, 0) << Narrow(c.name);
      choices.push_back({QZCOMPMODE_BUILTIN_COUNT + index, QZCOMPMODE_PLUGIN});
    }
    ASSERT_NO_FATAL_FAILURE(LayOutPairs(made, saved, choices, kCompositorPairFrames));
  }

  const std::wstring rendered = work + L"compositors.avi";
  const double seconds = double(pairs * kCompositorPairFrames) * 1001.0 / 30000.0;
  ASSERT_NO_FATAL_FAILURE(RenderFromTheCommandLine(saved, L"0;" + std::to_wstring(int(seconds) + 1), rendered));
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);

  const std::string aboveForPeer = UnixPath(MediaFolder() + L"blend_above.dv");
  ASSERT_EQ(aboveForPeer.find(':'), std::string::npos) << aboveForPeer;
  // The clips are still pictures: any of their frames stands for every frame of a pair.
  const std::string loop = ",loop=loop=" + std::to_string(pairs) + ":size=" + std::to_string(kCompositingJourneyClipFrames);
  for (size_t k = 0; k < pairs; ++k) {
    const CompositorCase& c = kCompositorCases[k];
    const std::string inputs = c.layerFirst ? "[cb][ca]" : "[ca][cb]";
    const std::string chain = DvChain('f') + loop + ",format=gbrp[ca];movie=" + aboveForPeer + "," + DvChain('g') +
                              loop + ",format=gbrp[cb];" + inputs + "blend=all_mode=" + c.blend;
    const int base = int(k) * kCompositorPairFrames;
    const std::vector<int> frames = {base + 2, base + 7};
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, chain, frames, work, &why);
    ASSERT_EQ(measured.size(), frames.size()) << c.blend << ": " << why;
    for (const FramePsnr& m : measured) {
      std::printf("%s frame %d: %.2f dB\n", c.blend, m.frame, m.psnr);
      EXPECT_GE(m.psnr, c.minimumPsnr) << c.blend << " frame " << m.frame;
    }
  }
}

// `from` saved as `to` with the project's pixel format made floating point
// at the gamma (0: video levels), as the Video page of its properties stores it.
void SaveAsFloat(const std::wstring& from, const std::wstring& to, double gamma) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  const int active = Project_GetActiveVideoContext(project, FALSE);
  tQZVIDEOEXTENSION format{};
  Project_GetVideoFormat(project, active, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
  VideoExtension_SetGamma(format, gamma);
  EXPECT_EQ(Project_SetVideoFormat(project, active, kQzPixelFormatFloat, &format, nullptr, nullptr, nullptr, nullptr,
                                   0.0),
            S_OK);
  int32_t pixelFormat = 0;
  Project_GetVideoFormat(project, active, &pixelFormat, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(pixelFormat, kQzPixelFormatFloat);
  EXPECT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// A project whose pixel format is 32-bit floating point (video levels), as
// the Video page of its properties stores it, renders its multiplied tracks
// as the 8-bit project does (it rendered no frame at all before).
TEST(CompositingJourney, AFloatingPointProjectRendersItsTracks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"FloatProject");
  const std::wstring below = Copy(MediaFolder() + L"blend_below.dv", work, L"blend_below.dv");
  const std::wstring above = Copy(MediaFolder() + L"blend_above.dv", work, L"blend_above.dv");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(ClipPairs(below, above, std::size(kModes)), made));
  const std::wstring laid = work + L"laid.tav";
  ASSERT_NO_FATAL_FAILURE(LayOutPairs(made, laid));
  const std::wstring saved = work + L"float.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAsFloat(laid, saved, 0.0));  // video levels: the video gamma
  const std::wstring rendered = work + L"float.avi";
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(saved) + L" -TIMESELECT:0;1 -RENDERAS " +
                               Quoted(rendered + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
    if (HWND box = renderer.OpenBox()) ADD_FAILURE() << "box: " << Narrow(renderer.BoxText(box));
  }
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const std::string aboveForPeer = UnixPath(MediaFolder() + L"blend_above.dv");
  const std::string chain = DvChain('f') + ",format=gbrp[ca];movie=" + aboveForPeer + "," + DvChain('g') +
                            ",format=gbrp[cb];[ca][cb]blend=all_mode=multiply";
  const std::vector<int> frames = {8, 15, 22};
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, chain, frames, work, &why);
  ASSERT_EQ(measured.size(), frames.size()) << why;
  for (const FramePsnr& m : measured) {
    std::printf("float project, multiply frame %d: %.2f dB\n", m.frame, m.psnr);
    EXPECT_GE(m.psnr, kMinimumPsnr) << "frame " << m.frame;
  }
}

std::vector<uint8_t> CompositingJourneyReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg's decode of frame `frame` of `file` as 24-bit RGB (720 x 480, top row
// first), through `chain` (may be empty).
std::vector<uint8_t> PeerFrame(const std::wstring& file, const std::string& chain, int frame, const std::wstring& work) {
  const std::wstring raw = work + L"frame.raw";
  DeleteFileW(raw.c_str());
  const std::string graph = (chain.empty() ? "" : chain + ",") + "select='eq(n," + std::to_string(frame) + ")'";
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf", graph,
                            "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            UnixPath(raw)},
                 work);
  return CompositingJourneyReadBytes(raw);
}

// A copy of test plug-in modules (from the plug-in host's test folders) in a
// folder of the journey's own, for OFX_PLUGIN_PATH.
std::wstring PlugInFolder(const std::wstring& work, const std::vector<std::wstring>& modules) {
  const std::wstring program = ProgramPath();
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const std::wstring& module : modules)
    CopyFileW((program.substr(0, program.find_last_of(L'\\') + 1) + L"..\\plumeengine\\" + module).c_str(),
              (folder + module.substr(module.find_last_of(L'\\'))).c_str(), FALSE);
  return folder;
}

// The plug-ins of OFX_PLUGIN_PATH listed in this process while `edit`
// changes the project file `from` (its events on its first video track)
// and the result is saved as `to`, as the program saves what its windows do.
void EditWithPlugIns(const std::wstring& from, const std::wstring& to,
                     const std::function<void(QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>&)>& edit) {
  HRESULT hr = E_FAIL;
  auto manager = std::make_unique<CPlumePlugInManager>(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(manager->ScanAll(ProgramPath().c_str()), S_OK);
  ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager.get()), S_OK);
  IModelVideoEffects* previous = ModelServices_SetVideoEffects(VideoEffects_ModelService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project) {
    QZTRACK* first = VideoTrackAt(project, 0);
    std::vector<QZEVENT*> events;
    for (int i = 0; first && first->events && i < first->events->count; ++i)
      events.push_back(*QzList_Item<QZEVENT*>(first->events, i));
    edit(project, first, events);
    EXPECT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  } else {
    ADD_FAILURE() << "the made project opens";
  }
  ModelServices_SetVideoEffects(previous);
  VideoPlugInList_Shutdown();
}

// The two still clips one after the other in a project tavro.exe makes, in a
// work folder of their own with a copy of a test plug-in module, which
// OFX_PLUGIN_PATH then names (until the journey clears it).
struct TwoClips {
  std::wstring work, below, above, made;
};
void MakeTwoClipsWithPlugIn(const wchar_t* name, const std::wstring& module, TwoClips* clips) {
  clips->work = WorkFolder(name);
  clips->below = Copy(MediaFolder() + L"blend_below.dv", clips->work, L"blend_below.dv");
  clips->above = Copy(MediaFolder() + L"blend_above.dv", clips->work, L"blend_above.dv");
  const std::wstring folder = PlugInFolder(clips->work, {module});
  ASSERT_TRUE(FileExists(folder + module.substr(module.find_last_of(L'\\'))));
  clips->made = clips->work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(clips->below) + L" " + Quoted(clips->above) + L" ", clips->made));
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
}

// A general plug-in with two inputs, found by the program's plug-in scan, is
// the compositor of the upper track in the custom mode (the project stores
// the mode and the compositor in the track's compositing block): the
// rendered frames are the plug-in's own computation (the engine's picture
// beneath minus the upper clip's, in the engine's studio RGB) of ffmpeg's
// decode of the two clips.
TEST(CompositingJourney, ACompositorPlugInCompositesATrackInTheCustomMode) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  TwoClips clips;
  ASSERT_NO_FATAL_FAILURE(MakeTwoClipsWithPlugIn(L"CompositorPlugIn", L"OFX Video Plug-Ins\\subtract.ofx", &clips));
  const std::wstring &work = clips.work, &below = clips.below, &above = clips.above, &made = clips.made;
  const std::wstring saved = work + L"compositor.tav";
  EditWithPlugIns(made, saved, [](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>& events) {
    const VideoPlugInDescriptor* compositor =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.subtract}", kVideoPlugInKindCompositor);
    ASSERT_NE(compositor, nullptr) << "the scan lists the general plug-in with two inputs as a compositor";
    ASSERT_EQ(events.size(), 2u);
    QZTRACK* top = nullptr;
    ASSERT_EQ(Project_AddTrack(&top, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
    ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, top, events[1], 0, 0)));
    CVideoPluginInstance* instance = nullptr;
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&top->video.blocks[QZCOMPOSITE_OWN].chain, compositor, &instance, top,
                                                kVideoFxOwnerCompositor, 0, -1, -1),
              S_OK);
    ASSERT_EQ(Track_SetCompositingModeByIndex(top, QZCOMPOSITE_OWN, 1, FALSE), S_OK);
    ASSERT_EQ(top->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_CUSTOM);
    Project_UpdateCompositingHierarchy(project);
  });
  const std::wstring rendered = work + L"compositor.avi";
  if (!::testing::Test::HasFailure()) RenderFromTheCommandLine(saved, L"0;1", rendered);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);

  // The reference: both clips as the engine reads them (ffmpeg's DV decode
  // in studio RGB), the plug-in's subtraction, and the writer's computer RGB.
  constexpr int kFrame = 15;
  const std::vector<uint8_t> got = PeerFrame(rendered, "", kFrame, work);
  const std::vector<uint8_t> a = PeerFrame(below, DvChain('f'), 0, work);
  const std::vector<uint8_t> b = PeerFrame(above, DvChain('f'), 0, work);
  const size_t bytes = size_t(720) * 480 * 3;
  ASSERT_EQ(got.size(), bytes);
  ASSERT_EQ(a.size(), bytes);
  ASSERT_EQ(b.size(), bytes);
  double error = 0;
  for (size_t i = 0; i < bytes; i += 3) {
    uint8_t sa[3], sb[3], diff[3], full[3];
    QzLevels_FullToStudioReference(&a[i], sa);
    QzLevels_FullToStudioReference(&b[i], sb);
    for (int c = 0; c < 3; ++c) diff[c] = static_cast<uint8_t>(sa[c] > sb[c] ? sa[c] - sb[c] : 0);
    QzLevels_StudioToFullReference(diff, full);
    for (int c = 0; c < 3; ++c) error += (double(got[i + c]) - full[c]) * (double(got[i + c]) - full[c]);
  }
  const double mse = error / double(bytes);
  const double psnr = mse == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  std::printf("compositor plug-in frame %d: %.2f dB\n", kFrame, psnr);
  EXPECT_GE(psnr, kMinimumPsnr);
}

// A transition progress envelope shapes the transition: a wipe between the
// two clips whose envelope (Insert > Envelopes > Transition Progress) is held
// at a quarter shows, over the whole overlap, the incoming clip left of a
// quarter of the width and the outgoing one right of it, as ffmpeg's overlay
// of the incoming clip's left 180 columns over the outgoing clip makes it
// (frames of the half-second overlap; its plain progress would move the edge
// from 0 to 720).
// Measured 40.9 dB; the wipe at its plain progress measures 22 to 27.
constexpr double kHeldWipePsnr = 35.0;
constexpr float kHeldProgress = 0.25f;
constexpr int kHeldEdge = 180;                 // a quarter of 720 columns
constexpr int64_t kOverlap = kSecond / 2;

TEST(CompositingJourney, ATransitionProgressEnvelopeHoldsAWipeWhereItIsPut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  TwoClips clips;
  ASSERT_NO_FATAL_FAILURE(MakeTwoClipsWithPlugIn(L"TransitionProgress", L"OFX Video Plug-Ins\\wipe.ofx", &clips));
  const std::wstring &work = clips.work, &below = clips.below, &made = clips.made;
  const std::wstring saved = work + L"progress.tav";
  EditWithPlugIns(made, saved, [](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>& events) {
    const VideoPlugInDescriptor* wipe =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.wipe}", kVideoPlugInKindTransition);
    ASSERT_NE(wipe, nullptr);
    ASSERT_EQ(events.size(), 2u);
    QZEVENT* outgoing = events[0];
    QZEVENT* incoming = events[1];
    // The outgoing clip runs on under the incoming one, which fades in through the wipe.
    const int64_t cut = incoming->start;
    const CrossfadeRecord overlap{outgoing, cut + kOverlap, incoming, cut, kOverlap};
    ASSERT_TRUE(SUCCEEDED(Transition_ApplyCrossfade(&overlap, project)));
    CVideoPluginInstance* instance = nullptr;
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&incoming->video.fadeInChain, wipe, &instance, incoming,
                                                kVideoFxOwnerFadeIn, incoming->length, -1, 0),
              S_OK);
    // The envelope as the event menu adds it, both its points moved to a quarter
    // (the fade-out side shows the same curve from the other end).
    ASSERT_EQ(Event_AddEnvelope(project, incoming, kEnvTransition), S_OK);
    const float held[2] = {kHeldProgress, 1.0f - kHeldProgress};
    for (int side = 0; side < 2; ++side) {
      Envelope* envelope = EnvelopeList_Find(&incoming->video.transitionEnvelopes[side], kEnvTransition);
      ASSERT_NE(envelope, nullptr);
      for (int i = 0; i < Envelope_PointCount(envelope); ++i)
        ASSERT_EQ(Envelope_SetPointValue(envelope, Envelope_Points(envelope)[i].time, held[side]), S_OK);
    }
  });
  const std::wstring rendered = work + L"progress.avi";
  if (!::testing::Test::HasFailure()) RenderFromTheCommandLine(saved, L"0;2", rendered);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const std::string aboveForPeer = UnixPath(MediaFolder() + L"blend_above.dv");
  ASSERT_EQ(aboveForPeer.find(':'), std::string::npos) << aboveForPeer;
  const std::string loop = ",loop=loop=1:size=" + std::to_string(kCompositingJourneyClipFrames);
  const std::string chain = DvChain('f') + loop + "[ca];movie=" + aboveForPeer + "," + DvChain('g') + loop +
                            ",crop=" + std::to_string(kHeldEdge) + ":480:0:0[cb];[ca][cb]overlay=0:0";
  // Inside the overlap, which starts at the second clip's first frame.
  const std::vector<int> frames = {kCompositingJourneyClipFrames + 1, kCompositingJourneyClipFrames + 8, kCompositingJourneyClipFrames + 13};
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, chain, frames, work, &why);
  ASSERT_EQ(measured.size(), frames.size()) << why;
  for (const FramePsnr& m : measured) {
    std::printf("wipe held at a quarter, frame %d: %.2f dB\n", m.frame, m.psnr);
    EXPECT_GE(m.psnr, kHeldWipePsnr) << "frame " << m.frame;
  }
}

// A transition on an edge with nothing beyond it: the first clip fades in
// over its first half second and out over its second, each fade holding the
// wipe with its progress envelope at a quarter. Fading in, the clip enters
// from transparent black: it shows left of a quarter of the width, black
// right of it, as ffmpeg's crop of its left 180 columns padded with black;
// fading out it leaves towards black: black left of the quarter, the clip
// right of it (ffmpeg's black box over its left 180 columns).
// Measured 49.2 dB fading in and 45.0 dB fading out; the plain fades (the
// clip's opacity ramped instead of the wipe) measure 10 to 16 dB.
constexpr double kLoneWipePsnr = 35.0;

TEST(CompositingJourney, AWipeOnAClipsFadeInAndFadeOutRevealsItFromBlackAndHidesItAgain) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  TwoClips clips;
  ASSERT_NO_FATAL_FAILURE(MakeTwoClipsWithPlugIn(L"LoneTransition", L"OFX Video Plug-Ins\\wipe.ofx", &clips));
  const std::wstring &work = clips.work, &below = clips.below, &made = clips.made;
  const std::wstring saved = work + L"lone.tav";
  EditWithPlugIns(made, saved, [](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>& events) {
    const VideoPlugInDescriptor* wipe =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.wipe}", kVideoPlugInKindTransition);
    ASSERT_NE(wipe, nullptr);
    ASSERT_EQ(events.size(), 2u);
    QZEVENT* clip = events[0];
    QZFADERECORD fade = clip->fade;
    fade.fadeIn = kOverlap;
    fade.fadeOut = kOverlap;
    ASSERT_TRUE(SUCCEEDED(Event_SetFadeRecord(clip, &fade)));
    for (CVideoEffectChain** chain : {&clip->video.fadeInChain, &clip->video.fadeOutChain}) {
      CVideoPluginInstance* instance = nullptr;
      const int32_t owner = chain == &clip->video.fadeInChain ? kVideoFxOwnerFadeIn : kVideoFxOwnerFadeOut;
      ASSERT_EQ(CVideoEffectChain::InsertCreating(chain, wipe, &instance, clip, owner, kOverlap, -1, 0), S_OK);
    }
    // Both sides' envelopes held at a quarter (the fade-out side counts from its end).
    ASSERT_EQ(Event_AddEnvelope(project, clip, kEnvTransition), S_OK);
    const float held[2] = {kHeldProgress, 1.0f - kHeldProgress};
    for (int side = 0; side < 2; ++side) {
      Envelope* envelope = EnvelopeList_Find(&clip->video.transitionEnvelopes[side], kEnvTransition);
      ASSERT_NE(envelope, nullptr);
      for (int i = 0; i < Envelope_PointCount(envelope); ++i)
        ASSERT_EQ(Envelope_SetPointValue(envelope, Envelope_Points(envelope)[i].time, held[side]), S_OK);
    }
  });
  const std::wstring rendered = work + L"lone.avi";
  if (!::testing::Test::HasFailure()) RenderFromTheCommandLine(saved, L"0;1", rendered);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const std::string edge = std::to_string(kHeldEdge);
  const struct {
    const char* name;
    std::string chain;
    std::vector<int> frames;  // of the half second's 15
  } cases[] = {
      {"fading in", DvChain('f') + ",crop=" + edge + ":480:0:0,pad=720:480:0:0:black", {2, 8, 12}},
      {"fading out", DvChain('f') + ",drawbox=x=0:y=0:w=" + edge + ":h=480:color=black:t=fill", {17, 22, 27}},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, c.chain, c.frames, work, &why);
    ASSERT_EQ(measured.size(), c.frames.size()) << c.name << ": " << why;
    for (const FramePsnr& m : measured) {
      std::printf("wipe %s, frame %d: %.2f dB\n", c.name, m.frame, m.psnr);
      EXPECT_GE(m.psnr, kLoneWipePsnr) << c.name << ", frame " << m.frame;
    }
  }
}

// A filter that fails while the program renders is left out of the frames
// (the render goes on and ends well) and named in the render log, which the
// program keeps beside its plug-in scan log.
TEST(CompositingJourney, AFailingFilterIsNamedInTheRenderLog) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"RenderLog");
  const std::wstring below = Copy(MediaFolder() + L"blend_below.dv", work, L"blend_below.dv");
  const std::wstring folder = PlugInFolder(work, {L"OFX Faulty Plug-Ins\\faulty.ofx"});
  ASSERT_TRUE(FileExists(folder + L"\\faulty.ofx"));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(below) + L" ", made));
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  wchar_t logPath[MAX_PATH] = {};
  {
    HRESULT hr = E_FAIL;
    CPlumePlugInManager paths(&hr);
    ASSERT_EQ(paths.GetRenderLogPath(logPath, MAX_PATH), S_OK);
  }
  DeleteFileW(logPath);
  const std::wstring saved = work + L"faulty.tav";
  EditWithPlugIns(made, saved, [](QZPROJECT*, QZTRACK* track, const std::vector<QZEVENT*>&) {
    const VideoPlugInDescriptor* fails =
        VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.fails}", kVideoPlugInKindEffect);
    ASSERT_NE(fails, nullptr);
    ASSERT_NE(track, nullptr);
    CVideoPluginInstance* instance = nullptr;
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&track->video.fxChain, fails, &instance, track, kVideoFxOwnerTrack, 0,
                                                -1, -1),
              S_OK);
  });
  const std::wstring rendered = work + L"faulty.avi";
  if (!::testing::Test::HasFailure()) RenderFromTheCommandLine(saved, L"0;0.2", rendered);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
  const std::vector<uint8_t> log = CompositingJourneyReadBytes(logPath);
  const std::string text(log.begin(), log.end());
  // The log is UTF-16 or 8-bit text: the plug-in's name in either.
  std::string narrow;
  for (char ch : text)
    if (ch) narrow += ch;
  EXPECT_NE(narrow.find("\"Fails\""), std::string::npos) << "the render log names the plug-in: " << narrow;
  EXPECT_NE(narrow.find("bypassed for this frame"), std::string::npos) << narrow;
}

// A layer at half level over another: in the project's 8-bit pictures the
// mix is the plain mean of the two clips' colours (within rounding of the
// levels). Then in a project of 32-bit floating point, full range
// (Project Properties' third pixel format), composited in that project's
// float pictures at its compositing gamma: at the video gamma the mix is the
// plain mean of the two clips' computer RGB; at a gamma of 1 it is the mean
// of their light (each decoded value raised to the video gamma, the mean
// taken back). ffmpeg's blend of its own decode of the two clips makes the
// same mix in the same way.
// The plain mean and the mean of light differ by 29.1 dB on these clips.
// Measured 56.5 dB in 8-bit pictures; 56.1 dB (video gamma) and 55.8 dB (linear light); mixed in 8-bit
// pictures, as before float compositing, they measured 53.9 and 50.2 dB (the
// darks of an 8-bit picture in linear light fall to a few codes).
constexpr float kHalfLevel = 0.5f;
struct FloatMixCase {
  const char* name;
  double gamma;       // the project's compositing gamma
  const char* blend;  // ffmpeg's blend expression of the same mix of computer RGB
  double minPsnr;
};
const FloatMixCase kFloatMixes[] = {
    {"video gamma", 2.222, "(A+B)/2", 40.0},
    {"linear light", 1.0, "255*pow((pow(A/255,2.222)+pow(B/255,2.222))/2,1/2.222)", 53.0},
};

TEST(CompositingJourney, HalfLevelLayersMixInEightBitAndInAFullRangeFloatProjectAtItsGamma) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"FloatMix");
  const std::wstring below = Copy(MediaFolder() + L"blend_below.dv", work, L"blend_below.dv");
  const std::wstring above = Copy(MediaFolder() + L"blend_above.dv", work, L"blend_above.dv");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(below) + L" " + Quoted(above) + L" ", made));
  // The second clip on a track of its own over the first, at half level.
  const std::wstring laid = work + L"laid.tav";
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
    QZTRACK* first = VideoTrackAt(project, 0);
    ASSERT_TRUE(first && first->events && first->events->count == 2);
    QZEVENT* upper = *QzList_Item<QZEVENT*>(first->events, 1);
    QZTRACK* top = nullptr;
    ASSERT_EQ(Project_AddTrack(&top, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
    ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, top, upper, 0, 0)));
    Track_StoreAutomationValue(top, kParamCompositeLevel, 0, kHalfLevel);
    Project_UpdateCompositingHierarchy(project);
    ASSERT_EQ(Project_SaveToPath(project, laid.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  }
  const std::string aboveForPeer = UnixPath(MediaFolder() + L"blend_above.dv");
  ASSERT_EQ(aboveForPeer.find(':'), std::string::npos) << aboveForPeer;
  const auto renderAndCompare = [&](const std::wstring& project, const char* name, const char* blend, double minPsnr) {
    const std::wstring rendered = work + L"mix.avi";
    DeleteFileW(rendered.c_str());
    ASSERT_NO_FATAL_FAILURE(RenderFromTheCommandLine(project, L"0;1", rendered));
    ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
    const std::string chain = DvChain('f') + ",format=gbrp[ca];movie=" + aboveForPeer + "," + DvChain('g') +
                              ",format=gbrp[cb];[ca][cb]blend=all_expr='" + blend + "'";
    const std::vector<int> frames = {8, 15, 22};
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, below, chain, frames, work, &why);
    ASSERT_EQ(measured.size(), frames.size()) << why;
    for (const FramePsnr& m : measured) {
      std::printf("%s, half level, frame %d: %.2f dB\n", name, m.frame, m.psnr);
      EXPECT_GE(m.psnr, minPsnr) << "frame " << m.frame;
    }
  };
  // The project's own 8-bit pictures first: the upper layer, which nothing
  // changes, is laid over straight from its source picture.
  {
    SCOPED_TRACE("8-bit");
    ASSERT_NO_FATAL_FAILURE(renderAndCompare(laid, "8-bit video levels", "(A+B)/2", 40.0));
  }
  for (const FloatMixCase& c : kFloatMixes) {
    SCOPED_TRACE(c.name);
    const std::wstring saved = work + L"float.tav";
    ASSERT_NO_FATAL_FAILURE(SaveAsFloat(laid, saved, c.gamma));
    const std::string name = std::string("float full range, ") + c.name;
    ASSERT_NO_FATAL_FAILURE(renderAndCompare(saved, name.c_str(), c.blend, c.minPsnr));
  }
}

}  // namespace
}  // namespace journey
