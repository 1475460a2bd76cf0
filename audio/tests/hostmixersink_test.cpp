// The kernel mixer calling the host mixer: the host's sink is opened with the
// kernel mixer at activation, and what the kernel tells it (ports that come
// and go, graph and device changes, the values it sets and asks) reaches the
// host's port lists, the current project and the kernel's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixerlive.h"
#include "audio/hostmixermodelservice.h"
#include "audio/hostmixersink.h"
#include "audio/mixerhold.h"
#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/mixer/audioproperties.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

struct Feed final : IModelControlSurfaceFeed {
  std::vector<ControlSurfaceChangeEvent> heard;
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void*) override {
    heard.push_back(change);
    return S_OK;
  }
  int IsActive() override { return -1; }
  void RefreshChannelList() override {}
};

// The mixer window hears every rebuild of the project's channels with its code.
struct MixerWindow final : IModelMixerWindow {
  std::vector<int32_t> codes;
  SProjBusContext* CreateStripContext(QZPROJECT*, IStream*, MixerChannel*, int32_t) override { return nullptr; }
  HRESULT NotifyChannelsChanged(int32_t changeCode) override {
    codes.push_back(changeCode);
    return S_OK;
  }
  void ReleaseSurroundPannerTrack(QZTRACK*) override {}
};

std::wstring NameOf(IQzMidiPort* port) {
  wchar_t name[kMidiPortNameChars] = {};
  if (port) port->GetName(name, kMidiPortNameChars);
  return name;
}

class HostMixerSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs;
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project_);
    savedProject_ = App_CurrentProject;
    App_CurrentProject = project_;
    ModelServices_SetControlSurfaceFeed(&feed_);
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(&mixerWindow_);
  }
  void TearDown() override {
    ModelServices_SetMixerWindow(nullptr);
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetControlSurfaceFeed(nullptr);
    HostMixer_Deactivate(nullptr);
    HostMixer_Shutdown();
    App_CurrentProject = savedProject_;
    Project_Destroy(project_, TRUE, TRUE);
    engine_->Release();
    g_appPrefs = saved_;
  }
  // The host activated and its engine running, as after the program's initialisation.
  void Run() {
    ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
    ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
  }
  LONG Changed() const { return project_->changeWordPtr ? *project_->changeWordPtr : 0; }
  void ClearChanged() {
    if (project_->changeWordPtr) *project_->changeWordPtr = 0;
  }

  AppPrefs saved_;
  QzMixerEngine* engine_ = nullptr;
  QZPROJECT* project_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
  Feed feed_;
  MixerWindow mixerWindow_;
};

// The kernel mixer opens in the channel mode of the master-bus preference;
// a stored value that is neither stereo nor 5.1 is repaired to stereo.
TEST_F(HostMixerSinkTest, TheMixerOpensInThePreferencesChannelMode) {
  struct Case {
    int32_t stored;
    int32_t mode;
    uint32_t channels;
  };
  for (const Case c : {Case{2, 2, 6}, Case{1, 1, 2}, Case{0, 1, 2}, Case{7, 1, 2}}) {
    SCOPED_TRACE(c.stored);
    g_appPrefs.defaultMasterBusMode = c.stored;
    ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
    EXPECT_EQ(c.mode, engine_->GetMasterMode());
    EXPECT_EQ(c.channels, engine_->GetOutputChannelCount());
    EXPECT_EQ(c.mode, g_appPrefs.defaultMasterBusMode);
    HostMixer_Deactivate(nullptr);
  }
}

// What arrives at the loopback inputs.
struct HeardMidi final : IQzMidiInputListener {
  std::vector<std::vector<BYTE>> messages;
  void MidiInput(const GUID&, const BYTE* data, DWORD size) override { messages.emplace_back(data, data + size); }
};

// The all-notes-off controller on each of the sixteen channels, in order.
std::vector<std::vector<BYTE>> AllNotesOff() {
  std::vector<std::vector<BYTE>> expected;
  for (BYTE channel = 0; channel < 16; ++channel) expected.push_back({BYTE(0xB0 | channel), 123, 0});
  return expected;
}

// Taking the live graph down closes the kernel mixer for the host, and the
// MIDI outputs hear all-notes-off first; bringing it up opens it again, and
// the kernel's calls reach the host as before. Deactivating closes it the
// same way.
TEST_F(HostMixerSinkTest, TheMixerClosesWithTheLiveGraphAndOpensWithIt) {
  ASSERT_NO_FATAL_FAILURE(Run());
  IMIDIOut* cable = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable Q", &cable));
  ASSERT_EQ(1, HostMixerEngine_CountMIDIOutPorts(TRUE));
  HeardMidi heard;
  IQzMidiInputListener* previous = QzMidiInput_InstallListener(&heard);
  ASSERT_TRUE(QzMixer_IsOpen(engine_));
  ASSERT_EQ(S_OK, HostMixer_TakeLiveDown());
  EXPECT_FALSE(QzMixer_IsOpen(engine_));
  EXPECT_EQ(AllNotesOff(), heard.messages);
  heard.messages.clear();
  ASSERT_EQ(S_OK, HostMixer_BringLiveUp());
  EXPECT_TRUE(QzMixer_IsOpen(engine_));
  EXPECT_TRUE(engine_->IsRunning());
  EXPECT_TRUE(heard.messages.empty());
  ClearChanged();
  EXPECT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_DEVICE_CONFIG_CHANGED, 0, 0, nullptr));
  EXPECT_NE(0, Changed() & kProjectChangeMixerGraph) << "the reopened mixer's notices reach the host";
  EXPECT_EQ(S_OK, HostMixer_Deactivate(nullptr));
  EXPECT_EQ(AllNotesOff(), heard.messages) << "closed at the end";
  QzMidiInput_InstallListener(previous);
  QzMidiLoopback_Remove(cable);
  cable->Release();
}

TEST_F(HostMixerSinkTest, TheSinkAnswersOnlyItsInterfaceAndTheKernelOnlyWhileTheEngineRuns) {
  IMixerHostSink* sink = nullptr;
  ASSERT_EQ(S_OK, HostMixerSink_Create(&sink));
  for (const IID* iid : {&IID_IUnknown, &IID_IMixerHostSink}) {
    void* out = nullptr;
    EXPECT_EQ(S_OK, sink->QueryInterface(*iid, &out));
    EXPECT_EQ(static_cast<void*>(sink), out);
    sink->Release();
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, sink->QueryInterface(IID_IMIDIOut, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(0u, sink->Release());

  uint32_t stopped = 0;
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr)) << "not opened yet";
  ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
  EXPECT_TRUE(QzMixer_IsOpen(engine_));
  EXPECT_TRUE(Mixer_IsActive(engine_));
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr)) << "before the initialisation";
  EXPECT_EQ(S_FALSE, QzMixerHost_SetProperty(QZPROP_PLAY_STATE, 3, 4, kQzPlayStateSize, &stopped));
  ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
  EXPECT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr));
  EXPECT_EQ(S_OK, QzMixerHost_SetProperty(QZPROP_PLAY_STATE, 3, 4, kQzPlayStateSize, &stopped));
  uint32_t a = 0, b = 0;
  HostMixer_GetPlayState(&a, &b);
  EXPECT_EQ(3u, a);
  EXPECT_EQ(4u, b);
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(GUID_NULL, 0, 0, nullptr)) << "a notice it does not know";
  HostMixer_SetEngineHold(1);
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr)) << "held";
  HostMixer_SetEngineHold(0);
  EXPECT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr));
  EXPECT_EQ(S_OK, HostMixer_Deactivate(nullptr));
  EXPECT_FALSE(QzMixer_IsOpen(engine_));
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr)) << "closed";
}

// Loopback ports made and taken away in the kernel reach the host's port
// lists (also before the engine runs) and the control surfaces.
TEST_F(HostMixerSinkTest, PortsThatComeAndGoInTheKernelJoinAndLeaveTheHostsLists) {
  IMIDIOut* early = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Before the host", &early));
  EXPECT_EQ(0, HostMixerEngine_CountMIDIOutPorts(TRUE)) << "the kernel tells no host it was not opened by";
  ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));

  IMIDIOut* first = nullptr;
  IMIDIOut* second = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable A", &first));
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable B", &second));
  ASSERT_EQ(2, HostMixerEngine_CountMIDIOutPorts(TRUE));
  ASSERT_EQ(2, HostMixerEngine_CountMIDIInPorts(TRUE));
  EXPECT_EQ(L"Cable A", NameOf(HostMixerEngine_GetMIDIOutPort(0)));
  EXPECT_EQ(L"Cable B", NameOf(HostMixerEngine_GetMIDIOutPort(1)));
  EXPECT_EQ(L"Cable B", NameOf(HostMixerEngine_GetMIDIInPort(1)));
  EXPECT_EQ(HostMixerEngine_GetMIDIOutPort(1), HostMixer_FindMIDIOutPortByName(L"Cable B"));
  EXPECT_EQ(nullptr, HostMixer_FindMIDIOutPortByName(L"cable b")) << "names compare exactly";
  ASSERT_EQ(4u, feed_.heard.size());
  const uint32_t masks[] = {kChangeObjectMidiOutput, kChangeObjectMidiInput, kChangeObjectMidiOutput,
                            kChangeObjectMidiInput};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kChangeKindObject, feed_.heard[i].type) << i;
    EXPECT_EQ(kChangeScopeAdded, feed_.heard[i].scope) << i;
    EXPECT_EQ(masks[i], feed_.heard[i].mask) << i;
  }

  EXPECT_EQ(S_OK, QzMidiLoopback_Remove(first));
  ASSERT_EQ(1, HostMixerEngine_CountMIDIOutPorts(TRUE));
  ASSERT_EQ(1, HostMixerEngine_CountMIDIInPorts(TRUE));
  EXPECT_EQ(L"Cable B", NameOf(HostMixerEngine_GetMIDIOutPort(0)));
  EXPECT_EQ(L"Cable B", NameOf(HostMixerEngine_GetMIDIInPort(0)));

  // Without a current project the graph-change notice is not handled.
  App_CurrentProject = nullptr;
  EXPECT_EQ(S_OK, QzMidiLoopback_Remove(second));
  EXPECT_EQ(1, HostMixerEngine_CountMIDIOutPorts(TRUE));
  App_CurrentProject = project_;
  first->Release();
  second->Release();
  early->Release();
}

// Graph and device changes: each is answered, and while the engine runs the
// project's channels are rebuilt from the kernel mixer with the notice's code
// (the mixer window hears it), a device change marks the project.
TEST_F(HostMixerSinkTest, GraphAndDeviceChangesRebuildTheProjectsChannelsWithTheirCode) {
  constexpr int32_t kNoRebuild = -1;
  struct Case {
    const char* name;
    GUID id;
    int32_t kind;
    uint32_t flags;
    HRESULT whileRunning;
    int32_t code;  // the code of the channel rebuild while running
    bool marks;    // the project's mixer graph change bit while running
    HRESULT whileNotRunning;
    bool marksNotRunning;
  } cases[] = {
      {"a channel added", QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeAdded, S_OK, 17, false, S_FALSE, false},
      {"a port added", QZNOTICE_GRAPH_CHANGED, kQzNoticeKindPort, kQzNoticeAdded, S_OK, 19, false, S_FALSE, false},
      {"a channel removed", QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeRemoved, S_OK, 18, false, S_FALSE, false},
      {"a port removed", QZNOTICE_GRAPH_CHANGED, kQzNoticeKindPort, kQzNoticeRemoved, S_OK, 20, false, S_FALSE,
       false},
      {"an object that is no port", QZNOTICE_GRAPH_CHANGED, kQzNoticeKindPort, kQzNoticeObject, S_OK, 0, false,
       S_FALSE, false},
      {"a layout change marked", QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeLayout | kQzNoticeMarkChanged, S_FALSE,
       kNoRebuild, true, S_FALSE, true},
      {"a layout change", QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeLayout, S_FALSE, kNoRebuild, false, S_FALSE, false},
      {"any other graph change", QZNOTICE_GRAPH_CHANGED, 3, 0, S_OK, 0, false, S_FALSE, false},
      {"device configuration", QZNOTICE_DEVICE_CONFIG_CHANGED, 0, 0, S_OK, kNoRebuild, true, S_FALSE, false},
      {"device configuration, re-read", QZNOTICE_DEVICE_CONFIG_CHANGED, 0, kQzNoticeReadChannels, S_OK, 1, true,
       S_FALSE, false},
  };
  IUnknown* notAPort = engine_;
  ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
  for (bool running : {false, true}) {
    if (running) {
      ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
    }
    for (const Case& c : cases) {
      ClearChanged();
      mixerWindow_.codes.clear();
      IUnknown* object = (c.flags & kQzNoticeObject) ? notAPort : nullptr;
      EXPECT_EQ(running ? c.whileRunning : c.whileNotRunning, QzMixerHost_Notify(c.id, c.kind, c.flags, object))
          << c.name << (running ? " (running)" : "");
      EXPECT_EQ(running ? c.marks : c.marksNotRunning, (Changed() & kProjectChangeMixerGraph) != 0)
          << c.name << (running ? " (running)" : "");
      const std::vector<int32_t> rebuilt =
          running && c.code != kNoRebuild ? std::vector<int32_t>{c.code} : std::vector<int32_t>{};
      EXPECT_EQ(rebuilt, mixerWindow_.codes) << c.name << (running ? " (running)" : "");
    }
  }
  // The kernel's own device change: a driver model offered to the active mixer.
  ClearChanged();
  mixerWindow_.codes.clear();
  ASSERT_EQ(S_OK, engine_->AddDriver(7, L"A new model"));
  EXPECT_NE(0, Changed() & kProjectChangeMixerGraph);
  EXPECT_EQ(std::vector<int32_t>{1}, mixerWindow_.codes);
  // Without a current project a graph change is not handled.
  App_CurrentProject = nullptr;
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeAdded, nullptr));
  App_CurrentProject = project_;
  // The rebuild's failure is the answer: without the model's way to the host mixer there is nothing to read.
  ModelServices_SetHostMixer(nullptr);
  EXPECT_TRUE(FAILED(QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeAdded, nullptr)));
}

// What the rebuild reads: a channel the kernel mixer gained is in the
// project's lists after the notice; the device change's re-read also takes
// the master's pair outputs (out of range ones fall back to the default
// ports) and the buses' routing, which a plain graph change leaves.
TEST_F(HostMixerSinkTest, TheRebuildReadsTheKernelMixersChannelsAndOnADeviceChangeItsRouting) {
  Run();
  QzMixer* set = engine_->GetChannelSet();
  MixerChannel* bus = nullptr;
  ASSERT_EQ(S_OK, set->AddChannel(kMixerBus, 1, &bus));
  ASSERT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeAdded, nullptr));
  ASSERT_EQ(1, project_->audioProps->busCount);
  EXPECT_EQ(bus, Project_GetBus(project_, 0)) << "the kernel mixer's own channel";

  MixerChannel* master = nullptr;
  ASSERT_EQ(S_OK, engine_->GetChannel(kMixerMaster, 0, &master));
  const int32_t ports = set->CountOfKind(kMixerOutputPort);
  ASSERT_GE(ports, 2);
  g_appPrefs.defaultMasterPort = 0;
  master->SetOutput(ports, 3);  // no such port
  master->SetOutput(1, 12);
  bus->SetOutput(1, 3);
  project_->audioProps->masterOutputs[0] = 5;
  project_->audioProps->masterOutputs[1] = 5;
  project_->audioProps->busOutputs[0] = 5;
  ASSERT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeAdded, nullptr));
  EXPECT_EQ(5, project_->audioProps->masterOutputs[0]) << "a graph change reads no routing";
  EXPECT_EQ(5u, project_->audioProps->busOutputs[0]);
  ASSERT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_DEVICE_CONFIG_CHANGED, 0, kQzNoticeReadChannels, nullptr));
  EXPECT_EQ(0, project_->audioProps->masterOutputs[0]) << "out of range: the default master port";
  EXPECT_EQ(1, project_->audioProps->masterOutputs[1]);
  EXPECT_EQ(1u, project_->audioProps->busOutputs[0]);
  master->Release();

  // The channel goes: after the notice the project lists no bus.
  ASSERT_EQ(S_OK, set->RemoveChannel(bus));
  bus->Release();
  ASSERT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_GRAPH_CHANGED, 0, kQzNoticeRemoved, nullptr));
  EXPECT_EQ(0, project_->audioProps->busCount);
}

TEST_F(HostMixerSinkTest, TheCloseRequestClosesTheFrameOnlyWhileTheEngineRuns) {
  HWND frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, frame);
  TransportClient_SetFrameWindow(frame);
  ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
  auto closes = [&] {
    int n = 0;
    MSG m;
    while (PeekMessageW(&m, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++n;
    return n;
  };
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_CLOSE_REQUEST, 0, 0, nullptr));
  EXPECT_EQ(0, closes());
  ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
  EXPECT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_CLOSE_REQUEST, 0, 0, nullptr));
  EXPECT_EQ(1, closes());
  TransportClient_SetFrameWindow(nullptr);
  DestroyWindow(frame);
}

// The values the kernel sets are kept only in their own sizes (and with a
// main frame); what it asks comes from the current project, its edit cursor
// and the mixer's rate.
TEST_F(HostMixerSinkTest, TheKernelsValuesAreKeptAndAnsweredInTheirOwnSizes) {
  HWND frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, frame);
  Run();
  uint8_t bytes[32] = {};
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i + 1);
  struct Case {
    const char* name;
    const GUID* id;
    uint32_t size;
    bool withFrame;
    HRESULT set;
  } sets[] = {
      {"tempo without a frame", &QZPROP_TEMPO, kQzTempoSize, false, S_FALSE},
      {"tempo", &QZPROP_TEMPO, kQzTempoSize, true, S_OK},
      {"tempo of another size", &QZPROP_TEMPO, 8, true, S_FALSE},
      {"host block", &QZPROP_HOST_BLOCK, kQzHostBlockSize, true, S_OK},
      {"host block of another size", &QZPROP_HOST_BLOCK, 16, true, S_FALSE},
      {"position", &QZPROP_POSITION, kQzPositionSize, true, S_OK},
      {"play state of another size", &QZPROP_PLAY_STATE, 8, true, S_FALSE},
      {"an unknown value", &GUID_NULL, 4, true, S_FALSE},
  };
  for (const Case& c : sets) {
    TransportClient_SetFrameWindow(c.withFrame ? frame : nullptr);
    EXPECT_EQ(c.set, QzMixerHost_SetProperty(*c.id, 0, 0, c.size, bytes)) << c.name;
  }
  TransportClient_SetFrameWindow(frame);
  EXPECT_EQ(S_FALSE, QzMixerHost_SetProperty(QZPROP_TEMPO, 0, 0, kQzTempoSize, nullptr)) << "no value";
  QzHostTempo tempo = {};
  HostMixerSink_GetTempoValue(&tempo);
  EXPECT_EQ(0, std::memcmp(&tempo, bytes, kQzTempoSize));
  int64_t position = 0;
  std::memcpy(&position, bytes, sizeof position);
  EXPECT_EQ(position, HostMixerSink_GetPositionValue());

  // The loop: formats 1 and 2 build the record, others clear it and are not handled.
  QzHostLoop loop = {30000000, 20000000, 1, kQzLoopFormatTime};
  EXPECT_EQ(S_OK, QzMixerHost_SetProperty(QZPROP_LOOP, 0, 0, kQzLoopSize, &loop));
  QzTransportLoop record = {};
  HostMixerSink_GetLoopRecord(&record);
  EXPECT_EQ(30000000, record.loopStart);
  EXPECT_EQ(20000000, record.loopLength);
  EXPECT_EQ(1, record.active);
  loop.format = 3;
  EXPECT_EQ(S_FALSE, QzMixerHost_SetProperty(QZPROP_LOOP, 0, 0, kQzLoopSize, &loop));
  HostMixerSink_GetLoopRecord(&record);
  EXPECT_EQ(0, record.loopLength) << "cleared";
  TransportClient_SetFrameWindow(nullptr);
  EXPECT_EQ(S_FALSE, QzMixerHost_SetProperty(QZPROP_LOOP, 0, 0, kQzLoopSize, &loop)) << "no frame";

  // Asked: the tempo in force at a tick in thousandths of a beat per minute.
  constexpr int64_t kBar = 4 * 24576;
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, 0, 666667, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, kBar, 461538, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, 2 * kBar, 1000000, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, TRUE));
  struct TempoCase {
    int64_t tick;
    uint32_t milliBpm;
  } tempos[] = {{0, 90000}, {kBar - 1, 90000}, {kBar, 130000}, {2 * kBar + 5, 60000}};
  for (const TempoCase& t : tempos) {
    uint32_t milliBpm = 0;
    EXPECT_EQ(S_OK, QzMixerHost_GetTempoAt(t.tick, &milliBpm)) << t.tick;
    EXPECT_EQ(t.milliBpm, milliBpm) << t.tick;
  }
  // The edit cursor as time and as samples at the mixer's rate.
  WAVEFORMATEX mix = {WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 384000, 8, 32, 0};
  WAVEFORMATEX file = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  ASSERT_EQ(S_OK, engine_->SetSampleFormats(&mix, &file));
  TransportClient_SetCursor(15000000);
  int64_t cursor = 0;
  EXPECT_EQ(S_OK, QzMixerHost_GetCursor(kQzPositionTime, &cursor));
  EXPECT_EQ(15000000, cursor);
  EXPECT_EQ(S_OK, QzMixerHost_GetCursor(kQzPositionSamples, &cursor));
  EXPECT_EQ(72000, cursor);
  EXPECT_EQ(S_OK, QzMixerHost_GetCursor(2, &cursor)) << "another kind is left as it was";
  EXPECT_EQ(-1, cursor);
  uint32_t playState = 9;
  EXPECT_EQ(S_OK, QzMixerHost_GetProperty(QZPROP_PLAY_STATE, 0, 0, kQzPlayStateSize, &playState));
  EXPECT_EQ(0u, playState);
  QzHostLoop asked = {};
  EXPECT_EQ(S_OK, QzMixerHost_GetLoop(&asked));
  EXPECT_EQ(kQzLoopFormatTime, asked.format);
  App_CurrentProject = nullptr;
  uint32_t milliBpm = 0;
  EXPECT_EQ(S_FALSE, QzMixerHost_GetTempoAt(0, &milliBpm)) << "no project";
  EXPECT_EQ(S_FALSE, QzMixerHost_GetLoop(&asked)) << "no project";
  App_CurrentProject = project_;
  TransportClient_SetCursor(0);
  DestroyWindow(frame);
}

}  // namespace
