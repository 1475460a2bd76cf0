// The plug-in chain window on a bus's chain, and the assignable FX sends
// listed and removed through the list chooser: real mouse messages on the
// strip and the list, then the mixer channels and the undo steps.
#include <algorithm>
#include <functional>
#include <string>

#include "audio/hostmixer.h"
#include "audio/mixer/busmenus.h"
#include "effectsui/chainwindow/fxview.h"
#include "audio/hostmixermodelservice.h"
#include "model/services/hostmixer.h"
#include "controlsurface/controlsurface.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/listchooser.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/fxchainfixture.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/videofx/tests/packagefolder.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channellist.h"
#include "model/mixer/fxenvelopes.h"
#include "model/tests/fakecontrolsurface.h"
#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "model/core/envelope.h"
#include "model/services/fxwindows.h"
#include "plumeengine/fxpackages.h"
#include "ui/plugindragformat.h"

namespace fx_test {
namespace {

class BusFxTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    if (!project->audioProps) ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    ASSERT_EQ(QzMixerEngine::Create(&engine_, 4, 3), S_OK);
    ASSERT_EQ(HostMixer_Create(engine_, FALSE), S_OK);
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ControlSurface_InstallManager(&surfaces_);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  void TearDown() override {
    FxView_Close();
    Pump();
    ListChooser_InstallWatcher(nullptr);
    ControlSurface_InstallManager(nullptr);
    Project_ReleaseChannelLists(project, 0, TRUE);
    ModelServices_SetHostMixer(nullptr);
    HostMixer_Shutdown();
    engine_->Release();
    FxChainTest::TearDown();
  }
  // A graph of the classes, referenced.
  static CQzAudioGraph* Graph(std::initializer_list<const CLSID*> ids) {
    CQzAudioGraph* graph = nullptr;
    EXPECT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    graph->Init();
    for (const CLSID* id : ids) EXPECT_EQ(graph->AddByClassId(*id, QzPlugIn_FindNode(*id)->name, -1), S_OK);
    return graph;
  }
  static std::vector<std::wstring> SendNames(QZPROJECT* p) {
    std::vector<std::wstring> names;
    for (int32_t i = 0; i < Project_GetFxSendCount(p); ++i) names.push_back(Project_GetFxSendBus(p, i)->GetName());
    return names;
  }

  QzMixerEngine* engine_ = nullptr;
  FakeControlSurfaceManager surfaces_{[](const ControlSurfaceChangeEvent&, void*) {}};
};

TEST_F(BusFxTest, ABusChainIsEditedInTheWindowAndUndoRestoresItsBytes) {
  CQzAudioGraph* graph = Graph({&kGain, &kEcho});
  ASSERT_EQ(Project_AddBus(project, kMixerBus, graph, FALSE), S_OK);
  graph->Release();
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(FxChainWindows_ShowBus(bus, nullptr, 0, 1, 1, 0), S_OK);
  Pump();
  EXPECT_EQ(State().kind, kFxTargetBus);
  EXPECT_EQ(State().entries, 2);
  const std::string before = ChainBytes(Bus_GetFxChain(bus));
  const int32_t steps = Steps();
  RightClickStrip(EntryPoint(1), kCmdFxRemove);
  EXPECT_EQ(Names(Bus_GetFxChain(bus)), (std::vector<std::wstring>{L"Ulvo Gain"}));
  EXPECT_EQ(Steps(), steps + 1);
  // The step is named for the bus's own chain (its letter's operation), not the master's.
  EXPECT_EQ(NewestStepOf().first, Channel_FxChainOpCode(bus));
  EXPECT_NE(NewestStepOf().first, kUndoOpBusFxChain) << "the step names the master's chain";
  const std::string after = ChainBytes(Bus_GetFxChain(bus));
  Undo();
  bus = Project_GetBus(project, 0);
  EXPECT_EQ(ChainBytes(Bus_GetFxChain(bus)), before);
  Redo();
  bus = Project_GetBus(project, 0);
  EXPECT_EQ(ChainBytes(Bus_GetFxChain(bus)), after);
}

TEST_F(BusFxTest, TheChosenFxSendsAreRemovedHighestFirstAndTheListNamesTheirPlugIns) {
  for (const CLSID* id : {&kGain, &kEcho, &kChorus, &kEcho}) {
    CQzAudioGraph* graph = Graph({id});
    ASSERT_EQ(Project_AddBus(project, kMixerFxSend, graph, FALSE), S_OK);
    graph->Release();
  }
  const std::vector<std::wstring> names = SendNames(project);
  ASSERT_EQ(names.size(), 4u);
  wchar_t described[64];
  FxSend_DescribePlugIns(2, described, 64);
  EXPECT_STREQ(described, L":  Chorus");
  FxSend_DescribePlugIns(0, described, 5);  // never past the buffer
  EXPECT_STREQ(described, L":  G");

  std::vector<std::wstring> rows;
  QzWindowWatcherCall<HWND> readRows([&rows](HWND dialog) {
        auto* texts = &rows;
        HWND list = GetDlgItem(dialog, kListChooserIdList);
        for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
          wchar_t text[300] = {};
          SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          texts->push_back(text);
        }
        for (int row : {1, 3}) {
          RECT r{};
          SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
          PostClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, MK_CONTROL);
        }
        PressButton(GetDlgItem(dialog, IDOK));
      });
  ListChooser_InstallWatcher(&readRows);
  EXPECT_TRUE(FxView_RemoveAssignableFxDialog(frame_));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], names[1] + L":  Echo");
  EXPECT_EQ(SendNames(project), (std::vector<std::wstring>{names[0], names[2]}));
}

// An assignable FX send is there for its effects: removing the last plug-in
// in the chain window removes the send itself (one undo step, which brings
// the send back) and the window shows nothing; a send with a plug-in left
// keeps its place.
TEST_F(BusFxTest, RemovingTheLastPlugInOfAnFxSendRemovesTheSendAndUndoBringsItBack) {
  for (std::initializer_list<const CLSID*> ids : {std::initializer_list<const CLSID*>{&kGain, &kEcho},
                                                  std::initializer_list<const CLSID*>{&kChorus}}) {
    CQzAudioGraph* graph = Graph(ids);
    ASSERT_EQ(Project_AddBus(project, kMixerFxSend, graph, FALSE), S_OK);
    graph->Release();
  }
  const std::vector<std::wstring> names = SendNames(project);
  ASSERT_EQ(names.size(), 2u);

  ASSERT_EQ(FxChainWindows_ShowBus(Project_GetFxSendBus(project, 0), nullptr, 0, 1, 1, 0), S_OK);
  Pump();
  RightClickStrip(EntryPoint(1), kCmdFxRemove);
  EXPECT_EQ(SendNames(project), names) << "a send with a plug-in left stays";
  EXPECT_EQ(Names(Bus_GetFxChain(Project_GetFxSendBus(project, 0))), (std::vector<std::wstring>{L"Ulvo Gain"}));

  ASSERT_EQ(FxChainWindows_ShowBus(Project_GetFxSendBus(project, 1), nullptr, 0, 1, 1, 0), S_OK);
  Pump();
  ASSERT_EQ(State().entries, 1);
  const int32_t steps = Steps();
  RightClickStrip(EntryPoint(0), kCmdFxRemove);
  EXPECT_EQ(SendNames(project), (std::vector<std::wstring>{names[0]}));
  EXPECT_EQ(State().kind, kFxTargetNone) << "the window let go of the removed send";
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(SendNames(project), names);
}

// A removed bus or FX send comes back with its effects: the undo of each way
// of removing it gives the channel its plug-ins again in their order, with
// their own states and bypass, the redo removes it again and a second undo
// brings it back the same. The other send keeps its chain as it was.
TEST_F(BusFxTest, AnUndoneRemovalBringsTheChannelBackWithItsPlugInsStatesOrderAndBypass) {
  struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<const CLSID*> ids;
    std::function<void(MixerChannel*)> remove;
  };
  const Case cases[] = {
      {"the chain window's emptied send", kMixerFxSend, {&kChorus},
       [this](MixerChannel* send) {
         ASSERT_EQ(FxChainWindows_ShowBus(send, nullptr, 0, 1, 1, 0), S_OK);
         Pump();
         RightClickStrip(EntryPoint(0), kCmdFxRemove);
       }},
      {"Remove Assignable FX", kMixerFxSend, {&kEcho, &kGain},
       [this](MixerChannel* send) {
         const int row = send->GetIndex();
         QzWindowWatcherCall<HWND> pick([row](HWND dialog) {
           HWND list = GetDlgItem(dialog, kListChooserIdList);
           RECT r{};
           SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
           PostClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0);
           PressButton(GetDlgItem(dialog, IDOK));
         });
         ListChooser_InstallWatcher(&pick);
         EXPECT_TRUE(FxView_RemoveAssignableFxDialog(frame_));
         ListChooser_InstallWatcher(nullptr);
       }},
      {"a bus removed", kMixerBus, {&kGain, &kEcho, &kChorus},
       [this](MixerChannel* bus) {
         ASSERT_EQ(Project_RemoveBus(project, bus->GetIndex(), kMixerBus, TRUE), S_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Another channel of the kind first: the removed one is not the only one.
    CQzAudioGraph* other = Graph({&kGain});
    ASSERT_EQ(Project_AddBus(project, c.kind, other, FALSE), S_OK);
    other->Release();
    CQzAudioGraph* graph = Graph(c.ids);
    ASSERT_EQ(Project_AddBus(project, c.kind, graph, FALSE), S_OK);
    graph->Release();
    auto channel = [&]() -> MixerChannel* {
      return c.kind == kMixerFxSend ? Project_GetFxSendBus(project, 1) : Project_GetBus(project, 1);
    };
    auto count = [&] { return c.kind == kMixerFxSend ? Project_GetFxSendCount(project) : project->audioProps->busCount; };
    ASSERT_NE(channel(), nullptr);
    // Each plug-in its own state; the last one bypassed.
    CQzAudioGraph* chain = Bus_GetFxChain(channel());
    for (int i = 0; i < chain->Count(); ++i) {
      IQzAudioFilter* node = nullptr;
      ASSERT_EQ(Graph_GetPlugIn(chain, &node, i), S_OK);
      const std::string state = std::string(c.name) + " #" + std::to_string(i);
      ASSERT_EQ(node->SetUserData(state.data(), static_cast<DWORD>(state.size())), S_OK);
      if (i + 1 == chain->Count()) ASSERT_EQ(node->SetBypass(TRUE), S_OK);
      node->Release();
    }
    const std::string before = ChainBytes(Bus_GetFxChain(channel()));
    const std::vector<std::wstring> names = Names(Bus_GetFxChain(channel()));
    const std::string otherBefore = ChainBytes(Bus_GetFxChain(c.kind == kMixerFxSend ? Project_GetFxSendBus(project, 0)
                                                                                       : Project_GetBus(project, 0)));
    UndoBuffer_ClearHistory(project);

    c.remove(channel());
    ASSERT_EQ(count(), 1) << "removed";
    ASSERT_EQ(Steps(), 1);
    for (int round = 0; round < 2; ++round) {
      Undo();
      ASSERT_EQ(count(), 2) << "round " << round;
      ASSERT_NE(channel(), nullptr);
      EXPECT_EQ(Names(Bus_GetFxChain(channel())), names) << "round " << round;
      EXPECT_TRUE(ChainBytes(Bus_GetFxChain(channel())) == before) << "states, order and bypass, round " << round;
      EXPECT_TRUE(ChainBytes(Bus_GetFxChain(c.kind == kMixerFxSend ? Project_GetFxSendBus(project, 0)
                                                                   : Project_GetBus(project, 0))) == otherBefore);
      Redo();
      EXPECT_EQ(count(), 1) << "redone, round " << round;
    }
    FxView_Close();
    Pump();
    while (count() > 0)
      Project_RemoveBus(project, c.kind == kMixerFxSend ? 0 : 1, c.kind, FALSE);
    UndoBuffer_ClearHistory(project);
  }
}

// Insert Assignable FX: a chooser left empty makes no send and shows no
// mixer; the plug-ins chosen make a new send, the mixer is shown first and
// the chain window then shows the send (the window not activated).
int g_mixerShown = 0;
bool g_chainWindowBeforeMixer = false;
HRESULT RecordMixerShown() {
  ++g_mixerShown;
  g_chainWindowBeforeMixer = FxView_Window() != nullptr;
  return S_OK;
}

TEST_F(BusFxTest, InsertAssignableFxMakesASendOfTheChosenPlugInsAndShowsTheMixerThenItsChain) {
  g_mixerShown = 0;
  chooser.picks = {};
  EXPECT_EQ(FxView_InsertAssignableFx(&RecordMixerShown), S_FALSE);
  EXPECT_EQ(Project_GetFxSendCount(project), 0);
  EXPECT_EQ(g_mixerShown, 0);
  EXPECT_EQ(FxView_Window(), nullptr);

  chooser.picks = {kEcho, kChorus};
  EXPECT_EQ(FxView_InsertAssignableFx(&RecordMixerShown), S_OK);
  ASSERT_EQ(Project_GetFxSendCount(project), 1);
  EXPECT_EQ(Names(Bus_GetFxChain(Project_GetFxSendBus(project, 0))), (std::vector<std::wstring>{L"Echo", L"Chorus"}));
  EXPECT_EQ(g_mixerShown, 1);
  EXPECT_FALSE(g_chainWindowBeforeMixer) << "the chain window opens after the mixer";
  ASSERT_NE(FxView_Window(), nullptr);
  EXPECT_EQ(State().kind, kFxTargetFxSend);
  EXPECT_EQ(State().entries, 2);
  EXPECT_GE(State().current, 0);
}

// An FX send's chain window has the send's mute and solo in its header:
// clicked, the send is muted and soloed (other channels stay as they are;
// soloing unmutes) and the buttons show it; a bus's window has no such buttons.
TEST_F(BusFxTest, TheFxSendsMuteAndSoloButtonsSwitchTheSend) {
  for (int32_t kind : {kMixerFxSend, kMixerFxSend, kMixerBus}) {
    CQzAudioGraph* graph = Graph({&kGain});
    ASSERT_EQ(Project_AddBus(project, kind, graph, FALSE), S_OK);
    graph->Release();
  }
  MixerChannel* send = Project_GetFxSendBus(project, 1);
  MixerChannel* other = Project_GetFxSendBus(project, 0);
  ASSERT_EQ(FxChainWindows_ShowBus(send, nullptr, 0, 0, 1, 0), S_OK);
  Pump();
  HWND mute = GetDlgItem(State().client, kFxIdSendMute), solo = GetDlgItem(State().client, kFxIdSendSolo);
  ASSERT_TRUE(mute && solo);
  ASSERT_TRUE(IsWindowVisible(mute) && IsWindowVisible(solo));
  PressButton(mute);
  EXPECT_TRUE(Bus_IsMuted(project, send, TRUE));
  EXPECT_EQ(SendMessageW(mute, BM_GETCHECK, 0, 0), BST_CHECKED);
  PressButton(solo);
  EXPECT_TRUE(send->GetSolo());
  EXPECT_FALSE(other->GetSolo());
  EXPECT_EQ(SendMessageW(solo, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(Bus_IsMuted(project, send, TRUE)) << "soloing unmutes";
  EXPECT_EQ(SendMessageW(mute, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "and the mute button shows it";
  PressButton(solo);
  EXPECT_FALSE(send->GetSolo());
  EXPECT_EQ(SendMessageW(solo, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  ASSERT_EQ(FxChainWindows_ShowBus(Project_GetBus(project, 0), nullptr, 0, 0, 1, 0), S_OK);
  Pump();
  EXPECT_FALSE(IsWindowVisible(mute)) << "a bus's chain has no send switches";
}

// The FX automation chooser a bus row opens: the bus's plug-ins as tabs over
// the row's envelope list, OK giving a checked parameter an envelope in one
// undo step; a bus without plug-ins still gets the chooser (with no tabs).
TEST_F(BusFxTest, TheBusAutomationChooserGivesTheRowsListEnvelopes) {
  CQzAudioGraph* graph = Graph({&kGain});
  ASSERT_EQ(Project_AddBus(project, kMixerBus, graph, FALSE), S_OK);
  graph->Release();
  ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
  MixerChannel* withFx = Project_GetBus(project, 0);
  MixerChannel* plain = Project_GetBus(project, 1);
  ASSERT_NE(plain, nullptr);
  EnvelopeList list{};
  ASSERT_EQ(EnvelopeList_Init(&list, nullptr), S_OK);
  static int s_tabs = -1;
  static bool s_ok = false;
  QzWindowWatcherCall<HWND> answer([](HWND w) {
        HWND tabs = GetDlgItem(w, kFxAutoIdTabs);
        RECT tab{};
        s_tabs = 0;
        while (SendMessageW(tabs, kFxStripEntryRect, static_cast<WPARAM>(s_tabs), reinterpret_cast<LPARAM>(&tab))) ++s_tabs;
        HWND rows = GetDlgItem(w, kFxAutoIdList);
        if (s_ok && ListView_GetItemCount(rows) > 0) {
          RECT r{};
          ListView_GetItemRect(rows, 0, &r, LVIR_LABEL);
          PostClick(rows, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
        PressButton(GetDlgItem(w, s_ok ? kFxAutoIdOk : kFxAutoIdCancel));
      });
  FxAutomationChooser_InstallWatcher(&answer);
  IModelFxWindows* service = FxWindows_ModelService();
  const int32_t steps = Steps();
  s_ok = true;
  EXPECT_EQ(service->ShowBusFxAutomationChooser(frame_, withFx, &list, 0), 0);
  EXPECT_EQ(s_tabs, 1);
  Envelope* e = EnvelopeList_Find(&list, 301);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->effectSlot, 0);
  EXPECT_EQ(e->paramIndex, 0);
  EXPECT_EQ(Steps(), steps + 1);
  s_ok = false;
  s_tabs = -1;
  EXPECT_EQ(service->ShowBusFxAutomationChooser(frame_, plain, &list, 0), 1);
  EXPECT_EQ(s_tabs, 0);
  EXPECT_EQ(Steps(), steps + 1);
  FxAutomationChooser_InstallWatcher(nullptr);
  EnvelopeList_Clear(&list);
}

// A plug-in not installed here, only while a package of it is saved.
inline const CLSID kGone = {0x7c1000fe, 0xe, 0xe, {1, 2, 3, 4, 5, 6, 7, 8}};

// The drag the Plug-In Manager makes of an audio FX package: the id the
// store gave it (a damaged or missing one's made from its name).
IDataObject* PackageDrag(const wchar_t* name) {
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPackage;
  QZFXPACKAGE stored{};
  lstrcpynW(stored.name, name, kQzFxPackagePathChars);
  QZFXPACKAGEINFO info{};
  item.record.classId = SUCCEEDED(FXPackage_GetPackageInfo(&info, &stored)) ? info.id : FxPackage_IdForName(name);
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, name, kPlugInDragTextChars);
  drag.items.push_back(item);
  return PlugInDrag_CreateDataObject(drag);
}

// While an FX package is dragged over a bus's chain window a frame round the
// strip shows that the package takes the whole chain; leaving the window or
// dragging a plug-in instead takes the frame away, as does the drop.
TEST_F(BusFxTest, ADraggedPackageFramesTheStripUntilTheDragLeavesOrDrops) {
  PackageFolder folder;
  ASSERT_EQ(FXPackageManager_Startup(FXPackageManager_Global()), S_OK);
  struct Shutdown {
    ~Shutdown() { FXPackageManager_Shutdown(FXPackageManager_Global()); }
  } shutdown;
  {
    CQzAudioGraph* pair = Graph({&kEcho, &kChorus});
    IPersistStream* persist = FxPackage_GraphPersist(pair);
    QZFXPACKAGE saved{};
    lstrcpynW(saved.name, L"Pair", kQzFxPackagePathChars);
    ASSERT_EQ((*FXPackageManager_Global())->SavePackage(persist, &saved), S_OK);
    persist->Release();
    pair->Release();
  }
  CQzAudioGraph* graph = Graph({&kGain});
  ASSERT_EQ(Project_AddBus(project, kMixerBus, graph, FALSE), S_OK);
  graph->Release();
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_EQ(FxChainWindows_ShowBus(bus, nullptr, 0, 1, 1, 0), S_OK);
  Pump();
  const HWND strip = State().strip, client = GetParent(strip);
  RECT r{};
  GetWindowRect(strip, &r);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
  // Points of the frame on each side of the strip, and one clear of it.
  const std::vector<POINT> frame = {{r.left - 2, (r.top + r.bottom) / 2}, {r.right + 1, (r.top + r.bottom) / 2},
                                    {(r.left + r.right) / 2, r.top - 3}, {(r.left + r.right) / 2, r.bottom + 2}};
  const POINT clear{(r.left + r.right) / 2, r.top - 5};
  auto pixels = [&] {
    HDC dc = GetDC(client);
    std::vector<COLORREF> out;
    for (const POINT& p : frame) out.push_back(GetPixel(dc, p.x, p.y));
    out.push_back(GetPixel(dc, clear.x, clear.y));
    ReleaseDC(client, dc);
    return out;
  };
  const std::vector<COLORREF> plain = pixels();
  // A side of the frame the client's edge cuts off reads as no colour.
  ASSERT_GE(std::count_if(plain.begin(), plain.end() - 1, [](COLORREF c) { return c != CLR_INVALID; }), 2);
  ASSERT_NE(plain.back(), CLR_INVALID);
  auto framed = [&](const std::vector<COLORREF>& now) {
    for (size_t i = 0; i < frame.size(); ++i)
      if (plain[i] != CLR_INVALID && now[i] != (plain[i] ^ 0xFFFFFFu)) return false;
    return now.back() == plain.back();
  };
  IDataObject* package = PackageDrag(L"Pair");
  PlugInDrag echo;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPlugIn;
  item.record.classId = kEcho;
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, L"Echo", kPlugInDragTextChars);
  echo.items.push_back(item);
  IDataObject* plugIn = PlugInDrag_CreateDataObject(echo);
  ASSERT_NE(plugIn, nullptr);
  IDropTarget* target = FxView_GetDropTarget();
  ASSERT_NE(target, nullptr);
  POINT at = EntryPoint(0);
  ClientToScreen(strip, &at);
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(package, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  EXPECT_TRUE(framed(pixels())) << "the package frames the strip";
  effect = DROPEFFECT_COPY;
  target->DragOver(MK_LBUTTON, POINTL{at.x, at.y + 1}, &effect);
  EXPECT_TRUE(framed(pixels())) << "moving over the window keeps the one frame";
  target->DragLeave();
  EXPECT_EQ(pixels(), plain) << "leaving takes the frame away";
  effect = DROPEFFECT_COPY;
  target->DragEnter(plugIn, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  EXPECT_EQ(pixels(), plain) << "a plug-in goes in at the insertion mark, with no frame";
  target->DragLeave();
  effect = DROPEFFECT_COPY;
  target->DragEnter(package, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  target->Drop(package, 0, POINTL{at.x, at.y}, &effect);
  Pump();
  EXPECT_FALSE(framed(pixels())) << "the drop takes the frame away";
  target->Release();
  package->Release();
  plugIn->Release();
}

// An audio FX package dropped on a bus's or an FX send's chain window is
// applied over the chain: its plug-ins replace the chain's as one undo step.
// One that does not load whole asks (the package error box): Yes takes what
// loads (an FX send left with none is removed, and a box says so; a damaged
// package says that none could be loaded), No removes the package from the
// store, Cancel changes nothing.
TEST_F(BusFxTest, AnFxPackageDroppedOnABusOrSendReplacesItsChainOrAsksWhenItDoesNotLoadWhole) {
  PackageFolder folder;
  ASSERT_EQ(FXPackageManager_Startup(FXPackageManager_Global()), S_OK);
  struct Shutdown {
    ~Shutdown() { FXPackageManager_Shutdown(FXPackageManager_Global()); }
  } shutdown;
  auto save = [](const wchar_t* name, std::initializer_list<const CLSID*> ids) {
    CQzAudioGraph* graph = Graph(ids);
    IPersistStream* persist = FxPackage_GraphPersist(graph);
    QZFXPACKAGE package{};
    lstrcpynW(package.name, name, kQzFxPackagePathChars);
    EXPECT_EQ((*FXPackageManager_Global())->SavePackage(persist, &package), S_OK);
    persist->Release();
    graph->Release();
  };
  save(L"Pair", {&kEcho, &kChorus});
  QzPlugIn_RegisterClass(kGone, L"Gone", 1);
  save(L"Lost", {&kGone});
  QzPlugIn_UnregisterClass(kGone);
  save(L"Broken", {&kEcho});
  {
    // The stored chain cut short after its header: the package cannot be read.
    const std::wstring path = folder.FileOf(L"Broken");
    std::vector<uint8_t> bytes = folder.Bytes(L"Broken");
    ASSERT_GT(bytes.size(), 48u);
    bytes.resize(bytes.size() - 24);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  for (int32_t kind : {kMixerBus, kMixerFxSend, kMixerFxSend}) {
    CQzAudioGraph* graph = Graph({&kGain});
    ASSERT_EQ(Project_AddBus(project, kind, graph, FALSE), S_OK);
    graph->Release();
  }
  struct Case {
    const char* name;
    int32_t kind;
    const wchar_t* package;
    int answer;
    std::vector<std::wstring> chain;  // the chain after the drop
    int boxes;
    bool sendRemoved, packageKept;
  };
  const std::vector<Case> cases = {
      {"a package over a bus", kMixerBus, L"Pair", IDOK, {L"Echo", L"Chorus"}, 0, false, true},
      {"a package of a missing plug-in, Cancel", kMixerFxSend, L"Lost", IDCANCEL, {L"Ulvo Gain"}, 1, false, true},
      {"a damaged package, Yes", kMixerBus, L"Broken", IDYES, {L"Echo", L"Chorus"}, 2, false, true},
      {"a package of a missing plug-in, Yes", kMixerFxSend, L"Lost", IDYES, {}, 2, true, true},
      {"a package of a missing plug-in, No", kMixerFxSend, L"Lost", IDNO, {L"Ulvo Gain"}, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixerChannel* bus = c.kind == kMixerFxSend ? Project_GetFxSendBus(project, 0) : Project_GetBus(project, 0);
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(FxChainWindows_ShowBus(bus, nullptr, 0, 1, 1, 0), S_OK);
    Pump();
    const std::string before = ChainBytes(Bus_GetFxChain(bus));
    const int32_t steps = Steps();
    const int32_t sends = Project_GetFxSendCount(project);
    BoxCounter boxes;
    boxes.answer = c.answer;
    IDataObject* data = PackageDrag(c.package);
    IDropTarget* target = FxView_GetDropTarget();
    ASSERT_NE(target, nullptr);
    POINT at = EntryPoint(0);
    ClientToScreen(State().strip, &at);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << "the window takes the package";
    target->Drop(data, 0, POINTL{at.x, at.y}, &effect);
    target->Release();
    data->Release();
    Pump();
    EXPECT_EQ(boxes.boxes, c.boxes) << std::string(boxes.text.begin(), boxes.text.end());
    QZFXPACKAGE package{};
    lstrcpynW(package.name, c.package, kQzFxPackagePathChars);
    QZFXPACKAGEINFO info{};
    EXPECT_EQ(SUCCEEDED(FXPackage_GetPackageInfo(&info, &package)) || c.package == std::wstring(L"Broken"),
              c.packageKept);
    if (c.sendRemoved) {
      EXPECT_EQ(Project_GetFxSendCount(project), sends - 1);
      EXPECT_EQ(State().kind, kFxTargetNone) << "the window let go of the removed send";
      continue;
    }
    EXPECT_EQ(Project_GetFxSendCount(project), sends);
    EXPECT_EQ(Names(Bus_GetFxChain(bus)), c.chain);
    if (c.boxes == 0) {
      EXPECT_EQ(Steps(), steps + 1);
      EXPECT_EQ(NewestStepOf().first, Channel_FxChainOpCode(bus)) << "the step names the bus it changed";
      EXPECT_EQ(State().entries, 2) << "the strip shows the package's plug-ins";
      Undo();
      EXPECT_EQ(ChainBytes(Bus_GetFxChain(Project_GetBus(project, 0))), before);
      Redo();
    } else {
      EXPECT_EQ(Steps(), steps) << "nothing to undo";
      EXPECT_EQ(ChainBytes(Bus_GetFxChain(bus)), before);
    }
  }
}

}  // namespace
}  // namespace fx_test
