// What the mixer changes is heard: a fader moved by the mouse changes the
// rendered mixdown by the fader's dB (the same, sample for sample, as a
// mixdown with that level set in the project), an output chosen in a strip's
// menu carries the signal through the chosen bus, and an effect dropped on a
// strip (through the drop target or the chooser) joins the bus's chain and
// shapes what it plays.
#include "audio/mixer/tests/mixerfixture.h"

#include <cmath>

#include "audio/mixer/outputrouting.h"
#include "audio/mixer/stripdrops.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/trackfx.h"
#include "ui/plugindragformat.h"
#include "timeline/view/paint/gainlevels.h"

namespace mixer_test {
namespace {

constexpr int64_t kFrames = 6000;
constexpr int64_t kEventFrames = 5000;

int16_t Sample(int64_t frame, int channel) {
  return channel == 0 ? int16_t((frame * 37) % 20011 - 10005) : int16_t((frame * 53) % 16001 - 8000);
}

// A plug-in that halves its input: what a dropped effect does to the mix.
const CLSID kHalfClass = {0x6b1a2f31, 0x7c1d, 0x4a77, {0x9a, 0x21, 0x3d, 0x55, 0x0e, 0x8b, 0x41, 0x02}};
void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

class MixerMixdownTest : public MixerWindowTest {
 protected:
  void SetUp() override {
    MixerWindowTest::SetUp();
    if (HasFatalFailure()) return;
    QZMEDIA* media = Open(WriteFile(L"mixer", ProjectMixdown_Wav(kMixRate, 2, kEventFrames, &Sample)));
    ASSERT_NE(nullptr, media);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"source", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track, 0, Time(kEventFrames), media));
    track->audio.panType = 0;  // add channels: unity at the centre
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfClass, L"Ulvo Half", 0, FALSE, &Half));
  }
  void TearDown() override {
    MixerWindowTest::TearDown();
    QzPlugIn_UnregisterClass(kHalfClass);
  }
  static float MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
  }
  static double Energy(const std::vector<float>& a) {
    double e = 0;
    for (float v : a) e += double(v) * v;
    return e;
  }
  QZTRACK* track = nullptr;
};

TEST_F(MixerMixdownTest, AMasterFaderMovedByTheMouseIsTheMixdownOfThatLevel) {
  const std::vector<float> unity = Mixdown(kFrames, 1);
  ASSERT_GT(Energy(unity), 1.0);
  HWND fader = Master()->fader.thumbs[0];
  ASSERT_NE(nullptr, fader);
  DragFader(fader, 60);
  const int32_t tenths = FaderValue(fader);
  ASSERT_LT(tenths, -30);
  const std::vector<float> moved = Mixdown(kFrames, 1);
  // The same level set in the project gives the same mixdown, sample for sample.
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_EQ(S_OK, master->SetLevel(TenthsDbToGain(tenths, kFaderFloor), 0));
  const std::vector<float> set = Mixdown(kFrames, 1);
  EXPECT_EQ(0.0f, MaxDifference(moved, set));
  // And it is the unity mixdown scaled by the fader's dB.
  const double gain = std::pow(10.0, tenths / 200.0);
  for (size_t i = 0; i < unity.size(); i += 97) EXPECT_NEAR(unity[i] * gain, moved[i], 1e-5) << i;
}

TEST_F(MixerMixdownTest, TheOutputMenuRoutesABusThroughTheChosenBus) {
  // The track plays into bus A; bus B is at -6 dB, so a mix through it is quieter by that.
  track->audio.outputSelection = 1;
  ASSERT_EQ(S_OK, Bus(2)->SetLevel(TenthsDbToGain(-60, kFaderFloor), 0));
  const std::vector<float> direct = Mixdown(kFrames, 1);
  MixerStrip* strip = BusStrip(1);
  ASSERT_FALSE(IsRectEmpty(&strip->output));
  // The menu lists the master, then the buses this one may feed (B, C, D), then the ports.
  {
    MenuChooser choose("DDE");
    Click(window, Centre(strip->output));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(int32_t(kMixerRouteToBus | 2), Project_GetBusOutputAssignment(project, Bus(1)));
  const std::vector<float> routed = Mixdown(kFrames, 1);
  const double gain = TenthsDbToGain(-60, kFaderFloor);
  for (size_t i = 0; i < direct.size(); i += 89) EXPECT_NEAR(direct[i] * gain, routed[i], 1e-5) << i;
  // One undo step takes it back.
  UndoOnce();
  EXPECT_EQ(int32_t(kMixerRouteToBus), Project_GetBusOutputAssignment(project, Bus(1)));
}

// A port whose device cannot take the project's file format is grayed in the
// output menus (a bus's, the 5.1 master's pairs) and cannot be chosen there.
TEST_F(MixerMixdownTest, TheOutputMenusGrayThePortsThatCannotTakeTheProjectsFormat) {
  ASSERT_EQ(4, Project_GetOutputPortCount(project));
  Project_GetOutputPort(project, 3)->SetPortFormats(QzMixerPortFormats{48000, 24, 2});
  const int32_t rate = project->audioProps->sampleRate;
  struct Restore {
    QZPROJECT* p;
    int32_t rate;
    ~Restore() {
      p->audioProps->sampleRate = rate;
      Project_GetOutputPort(p, 3)->SetPortFormats(QzMixerPortFormats{});
    }
  } const restore{project, rate};
  const auto grayed = [](HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  for (const int32_t projectRate : {44100, 96000}) {
    SCOPED_TRACE(projectRate);
    project->audioProps->sampleRate = projectRate;
    HMENU menu = ChannelOutputMenu_Create(project, Bus(2), 0x3);
    ASSERT_NE(nullptr, menu);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(p == 3 && projectRate > 48000, grayed(menu, CMD_OUTPUT_TARGET_FIRST + UINT(p))) << "port " << p;
    DestroyMenu(menu);
  }
  // The 5.1 master: every pair's submenu grays the port.
  project->audioProps->masterBusMode = kMasterModeSurround;
  const int32_t model = g_appPrefs.mixerDriverModel;
  g_appPrefs.mixerDriverModel = 1;
  HMENU surround = ChannelOutputMenu_Create(project, Project_GetMasterBus(project), 0x3F);
  g_appPrefs.mixerDriverModel = model;
  project->audioProps->masterBusMode = kMasterModeStereo;
  ASSERT_NE(nullptr, surround);
  for (int pair = 0; pair < 3; ++pair)
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(p == 3, grayed(surround, CMD_OUTPUT_TARGET_FIRST + UINT(pair * 4 + p))) << pair << " " << p;
  DestroyMenu(surround);

  // Through the strip's menu: Output is the eighth item; its last entry is port 4.
  const int32_t before = Project_GetBusOutputAssignment(project, Bus(2));
  {
    MenuChooser choose(Down(8) + "RUEXX");
    RightClick(window, Centre(BusStrip(2)->nameRect));
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  EXPECT_EQ(before, Project_GetBusOutputAssignment(project, Bus(2))) << "a grayed port is not taken";
  {
    MenuChooser choose(Down(8) + "RUUE");
    RightClick(window, Centre(BusStrip(2)->nameRect));
  }
  Pump();
  EXPECT_EQ(2, Project_GetBusOutputAssignment(project, Bus(2))) << "the port above it is";
}

TEST_F(MixerMixdownTest, PlugInsDroppedOnAStripJoinItsChainAndOnTheEmptyPaneMakeAnAssignableEffect) {
  track->audio.outputSelection = 1;
  const std::vector<float> before = Mixdown(kFrames, 1);
  MixerStrip* strip = BusStrip(1);
  // A drag of the plug-in list format over the strip, then the drop.
  IDropTarget* target = MixerDrop_Target(pane);
  ASSERT_NE(nullptr, target);
  struct Data final : IDataObject {
    HGLOBAL block;
    explicit Data(HGLOBAL b) : block(b) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
      if (f->cfFormat != MixerDrop_PlugInFormat()) return DV_E_FORMATETC;
      const SIZE_T size = GlobalSize(block);
      HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
      memcpy(GlobalLock(copy), GlobalLock(block), size);
      GlobalUnlock(copy);
      GlobalUnlock(block);
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = copy;
      m->pUnkForRelease = nullptr;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  };
  HGLOBAL block = MixerDrop_MakePlugInData(&kHalfClass, 1);
  ASSERT_NE(nullptr, block);
  Data data(block);
  POINT at = Centre(strip->meterRect);
  ClientToScreen(window, &at);
  DWORD effect = DROPEFFECT_COPY;
  const int steps = UndoSteps();
  ASSERT_EQ(S_OK, target->DragEnter(&data, 0, POINTL{at.x, at.y}, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  ASSERT_EQ(S_OK, target->Drop(&data, 0, POINTL{at.x, at.y}, &effect));
  auto* chain = static_cast<CQzAudioGraph*>(Bus(1)->GetFxChain());
  ASSERT_NE(nullptr, chain);
  EXPECT_EQ(1, chain->Count());
  EXPECT_EQ(steps + 1, UndoSteps());
  const std::vector<float> halved = Mixdown(kFrames, 1);
  for (size_t i = 0; i < before.size(); i += 83) EXPECT_NEAR(before[i] * 0.5f, halved[i], 1e-5) << i;
  // Right of the last strip: a new assignable effect holding the plug-in.
  const int fxSends = Project_GetFxSendCount(project);
  POINT empty = {pane->content.right - 2, (pane->content.top + pane->content.bottom) / 2};
  ASSERT_LT(pane->StripIndexAtX(empty.x), 0);
  ClientToScreen(window, &empty);
  ASSERT_EQ(S_OK, target->Drop(&data, 0, POINTL{empty.x, empty.y}, &effect));
  ASSERT_EQ(fxSends + 1, Project_GetFxSendCount(project));
  auto* sendChain = static_cast<CQzAudioGraph*>(Project_GetFxSendBus(project, fxSends)->GetFxChain());
  ASSERT_NE(nullptr, sendChain);
  EXPECT_EQ(1, sendChain->Count());
  // The new strip is named after its plug-in, without the maker's prefix.
  MixerStrip* send = StripOf(Project_GetFxSendBus(project, fxSends));
  ASSERT_NE(nullptr, send);
  EXPECT_STREQ(L"Half", send->name);
  target->Release();
  GlobalFree(block);
}

// A drag out of the plug-in explorer: its audio plug-in joins the strip's
// chain with the state it was dragged with (here bypassed, so the mix stays
// as it was), in one undo step; its video plug-ins are not the mixer's.
TEST_F(MixerMixdownTest, AnExplorerDragOnAStripAddsItsAudioPlugInWithItsState) {
  track->audio.outputSelection = 1;
  const std::vector<float> before = Mixdown(kFrames, 1);
  // The state of a bypassed instance, as the explorer carries it.
  CQzAudioGraph* scratch = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&scratch));
  ASSERT_EQ(S_OK, scratch->AddByClassId(kHalfClass, L"Ulvo Half", 0));
  IQzAudioFilter* instance = nullptr;
  ASSERT_EQ(S_OK, Graph_GetPlugIn(scratch, &instance, 0));
  ASSERT_EQ(S_OK, instance->SetBypass(TRUE));
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  ASSERT_EQ(S_OK, AudioFx_SaveState(instance, stream));
  instance->Release();
  scratch->Release();
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  PlugInDrag drag;
  PlugInDragItem audio{};
  audio.record.kind = kPlugInDragPlugIn;
  audio.record.classId = kHalfClass;
  audio.record.memberOf = -1;
  lstrcpyW(audio.record.name, L"Ulvo Half");
  audio.state.resize(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(audio.state.data(), ULONG(audio.state.size()), &read);
  stream->Release();
  PlugInDragItem video{};
  video.record.kind = kPlugInDragPlugIn;
  video.record.flags = kPlugInDragVideo;
  video.record.memberOf = -1;
  lstrcpyW(video.record.idString, L"com.example.video");
  drag.items = {audio, video};
  IDataObject* data = PlugInDrag_CreateDataObject(drag);
  ASSERT_NE(nullptr, data);
  IDropTarget* target = MixerDrop_Target(pane);
  ASSERT_NE(nullptr, target);
  POINT at = Centre(BusStrip(1)->meterRect);
  ClientToScreen(window, &at);
  DWORD effect = DROPEFFECT_COPY;
  const int steps = UndoSteps();
  ASSERT_EQ(S_OK, target->DragEnter(data, 0, POINTL{at.x, at.y}, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  ASSERT_EQ(S_OK, target->Drop(data, 0, POINTL{at.x, at.y}, &effect));
  target->Release();
  data->Release();
  auto* chain = static_cast<CQzAudioGraph*>(Bus(1)->GetFxChain());
  ASSERT_NE(nullptr, chain);
  ASSERT_EQ(1, chain->Count()) << "the video plug-in is left out";
  IQzAudioFilter* added = nullptr;
  ASSERT_EQ(S_OK, Graph_GetPlugIn(chain, &added, 0));
  EXPECT_TRUE(added->GetBypass()) << "the dragged state is applied";
  added->Release();
  EXPECT_EQ(steps + 1, UndoSteps());
  EXPECT_LT(MaxDifference(before, Mixdown(kFrames, 1)), 1e-6f);
}

// Until the plug-in explorer drags onto the strips, the FX button runs the chooser.
class OneHalfChooser final : public IMixerPlugInChooser {
 public:
  HRESULT Choose(HWND, const MixerChannel* target, CLSID* classes, std::vector<uint8_t>* states, int capacity,
                 int* count) override {
    chosenFor = target;
    if (capacity < 1) return S_FALSE;
    classes[0] = kHalfClass;
    if (states) states[0] = state;
    *count = 1;
    return S_OK;
  }
  const MixerChannel* chosenFor = nullptr;
  std::vector<uint8_t> state;  // what the user set up in the chooser
};

// The saved state of a bypassed instance of the half-gain plug-in.
std::vector<uint8_t> BypassedHalfState() {
  std::vector<uint8_t> bytes;
  CQzAudioGraph* scratch = nullptr;
  if (FAILED(QzAudio_CreateGraphObject(&scratch))) return bytes;
  IQzAudioFilter* instance = nullptr;
  IStream* stream = nullptr;
  if (SUCCEEDED(scratch->AddByClassId(kHalfClass, L"Ulvo Half", 0)) && SUCCEEDED(Graph_GetPlugIn(scratch, &instance, 0)) &&
      SUCCEEDED(instance->SetBypass(TRUE)) && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
      SUCCEEDED(AudioFx_SaveState(instance, stream))) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes.resize(size_t(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  }
  if (stream) stream->Release();
  if (instance) instance->Release();
  scratch->Release();
  return bytes;
}

TEST_F(MixerMixdownTest, TheEffectsButtonAddsTheChoosersPlugInsToTheChain) {
  OneHalfChooser chooser;
  MixerWindow_InstallChooser(&chooser);
  Click(window, Centre(Master()->fx));
  MixerWindow_InstallChooser(nullptr);
  EXPECT_EQ(Project_GetMasterBus(project), chooser.chosenFor);
  auto* chain = static_cast<CQzAudioGraph*>(Project_GetMasterBus(project)->GetFxChain());
  ASSERT_NE(nullptr, chain);
  EXPECT_EQ(1, chain->Count());
}

// What the user set up in the chooser goes into the chain with the plug-in:
// here a bypassed half-gain, so the bus's mix stays as it was.
TEST_F(MixerMixdownTest, TheChoosersSettingsGoWithItsPlugInsIntoTheChain) {
  track->audio.outputSelection = 1;
  const std::vector<float> before = Mixdown(kFrames, 1);
  OneHalfChooser chooser;
  chooser.state = BypassedHalfState();
  ASSERT_FALSE(chooser.state.empty());
  MixerWindow_InstallChooser(&chooser);
  Click(window, Centre(BusStrip(1)->fx));
  MixerWindow_InstallChooser(nullptr);
  auto* chain = static_cast<CQzAudioGraph*>(Bus(1)->GetFxChain());
  ASSERT_NE(nullptr, chain);
  ASSERT_EQ(1, chain->Count());
  IQzAudioFilter* added = nullptr;
  ASSERT_EQ(S_OK, Graph_GetPlugIn(chain, &added, 0));
  EXPECT_TRUE(added->GetBypass());
  added->Release();
  EXPECT_LT(MaxDifference(before, Mixdown(kFrames, 1)), 1e-6f) << "the bypassed plug-in leaves the mix";
}

}  // namespace
}  // namespace mixer_test
