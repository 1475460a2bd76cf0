// Plug-ins and FX packages dragged out of the Plug-In Manager with real mouse
// messages and dropped on the plug-in chain window, the video FX window and
// the video effects pane: each drop is one undo step, a package arrives with
// its plug-ins' states, a pane takes only packages of its owner's chain type
// and changes its chain with the preview outputs held.
// The drag's data object is the one the explorer made; the targets are the
// windows' own OLE drop targets.
#include <shellapi.h>

#include <algorithm>
#include <functional>

#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/plugintreefixture.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/videofx/videofxwindow.h"
#include "effectsui/videofxpanes/videofxoutputhold.h"
#include "effectsui/videofxpanes/videofxpanedrop.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/track.h"
#include "model/media/generatedmedia.h"
#include "model/core/videoeffectchain.h"
#include "model/mixer/trackfx.h"
#include "model/services/fxwindows.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace fx_test {
namespace {

std::function<void(IDataObject*)> g_drop;
HRESULT PluginDragRunDrag(IDataObject* data, IDropSource*, DWORD, DWORD* effect) {
  if (g_drop) g_drop(data);
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}
struct PluginDragTestDragRunner final : IPlugInDragRunner {
  HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) override {
    return PluginDragRunDrag(data, source, allowed, effect);
  }
} g_pluginDragTestDragRunner;

class PlugInDragTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    PlugInExplorer_InstallDragRunner(&g_pluginDragTestDragRunner);
    ModelServices_SetFxWindows(FxWindows_ModelService());
    host_ = CreateWindowExW(0, TestWindowClass(), L"Plug-In Manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 420, 700, 360,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    explorer_ = PlugInExplorer_CreateManager(host_, 0);
    ASSERT_NE(explorer_, nullptr);
    PumpMessages();
  }
  void TearDown() override {
    VideoFxView_Close();
    if (PlugInExplorer* w = PlugInExplorer_Manager()) PlugInExplorer_Destroy(w);
    if (host_) DestroyWindow(host_);
    g_drop = nullptr;
    PlugInExplorer_InstallDragRunner(nullptr);
    ModelServices_SetFxWindows(nullptr);
    for (QZTRACK* t : {video_})
      if (t && t->video.fxChain) {
        delete t->video.fxChain;
        t->video.fxChain = nullptr;
      }
    if (event_ && event_->video.fxChain) {
      delete event_->video.fxChain;
      event_->video.fxChain = nullptr;
    }
    PlugInTreeTest::TearDown();
  }

  void Browse(std::initializer_list<const wchar_t*> folders) {
    for (const wchar_t* f : folders) {
      std::wstring shown;
      for (const std::wstring& t : ItemTexts(explorer_)) shown += t + L"|";
      ASSERT_TRUE(OpenFolder(explorer_, f)) << std::string(f, f + wcslen(f)) << " among "
                                            << std::string(shown.begin(), shown.end());
    }
  }
  // Presses on the item, moves away with the button held: the explorer's drag starts and runs.
  void DragItem(const std::wstring& name, std::function<void(IDataObject*)> drop) {
    g_drop = std::move(drop);
    const POINT p = ItemPoint(explorer_, name);
    ASSERT_GE(p.x, 0);
    HWND list = ExplorerList(explorer_);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpMessages();
    PostMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 20, p.y + 20));
    PumpMessages();
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 20, p.y + 20));
    PumpMessages();
  }
  static DWORD DropAt(IDropTarget* target, IDataObject* data, POINT screen) {
    DWORD effect = DROPEFFECT_COPY;
    const POINTL at{screen.x, screen.y};
    target->DragEnter(data, MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, at, &effect);
    const DWORD over = effect;
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, at, &effect);
    return over == DROPEFFECT_NONE ? DROPEFFECT_NONE : effect;
  }
  // The screen point of a strip entry's middle.
  static POINT EntryScreen(HWND strip, int index) {
    RECT r{};
    SendMessageW(strip, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(strip, &p);
    return p;
  }

  HWND host_ = nullptr;
  PlugInExplorer* explorer_ = nullptr;
  QZTRACK* video_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(PlugInDragTest, APlugInDroppedOnTheChainWindowGoesBeforeTheEntryUnderThePointerInOneStep) {
  Chain({&kGain, &kChorus});
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  const int32_t steps = Steps();
  const std::string before = TrackChainBytes();
  Browse({L"Audio", L"All"});
  DWORD effect = DROPEFFECT_NONE;
  DragItem(L"Echo", [&](IDataObject* data) {
    IDropTarget* target = FxView_GetDropTarget();
    ASSERT_NE(target, nullptr);
    effect = DropAt(target, data, EntryScreen(State().strip, 1));
    target->Release();
  });
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Ulvo Gain", L"Echo", L"Chorus"}));
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), L"Add Echo");
  Undo();
  EXPECT_EQ(TrackChainBytes(), before);
}

// A track's chain window takes a dragged plug-in as the timeline's track
// drop does: one fit to be a track effect (Echo), any other (Gain) only
// while "Allow any FX as track insert" is on, and none once the track's
// chain is full. A refused drop changes nothing and records no step.
TEST_F(PlugInDragTest, ATracksChainWindowTakesOnlyPlugInsMeantForTracksUnlessThePreferenceAllowsAny) {
  struct Case {
    const char* name;
    const wchar_t* dragged;
    int32_t allowAny;
    int chainLength;  // Echoes on the track before the drop
    bool taken;
  };
  const Case cases[] = {
      {"a track effect", L"Echo", 0, 1, true},
      {"not a track effect", L"Gain", 0, 1, false},
      {"not a track effect, any allowed", L"Gain", 1, 1, true},
      {"a track effect on a full chain", L"Echo", 1, QZTRACK_MAX_AUDIO_FX, false},
  };
  struct RestorePreference {
    int32_t kept = g_appPrefs.editing.allowAnyFxAsTrackInsert;
    ~RestorePreference() { g_appPrefs.editing.allowAnyFxAsTrackInsert = kept; }
  } restore;
  Browse({L"Audio", L"All"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.allowAnyFxAsTrackInsert = c.allowAny;
    QZTRACK* target = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&target, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    for (int i = 0; i < c.chainLength; ++i)
      ASSERT_EQ(Track_AddAudioFxByClassId(project, target, kEcho, FALSE, FALSE), S_OK);
    ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, target, nullptr, 0, 0, 1, 1, 0), S_OK);
    Pump();
    const int32_t steps = Steps();
    DWORD effect = DROPEFFECT_NONE;
    DragItem(c.dragged, [&](IDataObject* data) {
      IDropTarget* drop = FxView_GetDropTarget();
      ASSERT_NE(drop, nullptr);
      effect = DropAt(drop, data, EntryScreen(State().strip, 0));
      drop->Release();
    });
    EXPECT_EQ(effect, static_cast<DWORD>(c.taken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    EXPECT_EQ(Track_GetAudioFxCount(target), c.chainLength + (c.taken ? 1 : 0));
    EXPECT_EQ(Steps(), steps + (c.taken ? 1 : 0));
  }
}

// An audio FX package dragged from the Plug-In Manager onto a track's chain
// window is applied over the chain: the package's plug-ins, state for state,
// take the place of the track's own, as one undo step that brings the
// track's chain back.
TEST_F(PlugInDragTest, AnAudioPackageDroppedOnATracksChainWindowReplacesTheChainInOneStep) {
  // The package is saved from a chain whose plug-ins carry states of their own.
  Chain({&kEcho, &kChorus});
  for (int i = 0; i < 2; ++i) {
    IQzAudioFilter* plugin = nullptr;
    ASSERT_EQ(Track_GetAudioFx(track, &plugin, i), S_OK);
    const char state[2] = {static_cast<char>('a' + i), '!'};
    plugin->SetUserData(state, 2);
    plugin->Release();
  }
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  IPersistStream* persist = FxPackage_GraphPersist(graph);
  QZFXPACKAGE package{};
  lstrcpynW(package.name, L"Pair", kQzFxPackagePathChars);
  ASSERT_EQ((*FXPackageManager_Global())->SavePackage(persist, &package), S_OK);
  persist->Release();
  const std::string source = ChainBytes(graph);
  graph->Release();
  PlugInExplorer_Refresh(explorer_);

  BoxCounter boxes;
  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  ASSERT_EQ(Track_AddAudioFxByClassId(project, other, kGain, FALSE, FALSE), S_OK);
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, other, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  CQzAudioGraph* otherGraph = Track_GetAudioFxChain(other);
  const std::string otherBefore = ChainBytes(otherGraph);
  otherGraph->Release();
  const int32_t steps = Steps();
  Browse({L"Audio", L"FX Packages"});
  DragItem(L"Pair", [&](IDataObject* data) {
    IDropTarget* target = FxView_GetDropTarget();
    ASSERT_NE(target, nullptr);
    DropAt(target, data, EntryScreen(State().strip, 0));
    target->Release();
  });
  EXPECT_EQ(boxes.boxes, 0) << std::string(boxes.text.begin(), boxes.text.end());
  graph = Track_GetAudioFxChain(other);
  ASSERT_EQ(graph->Count(), 2) << "the package's two plug-ins in place of the track's";
  // The package's plug-ins, state for state as the package's chain had them.
  for (int i = 0; i < 2; ++i) {
    IQzAudioFilter* plugin = nullptr;
    ASSERT_EQ(Graph_GetPlugIn(graph, &plugin, i), S_OK);
    char state[2] = {};
    EXPECT_EQ(plugin->GetUserData(state, 2), 2u) << i;
    EXPECT_EQ(std::string(state, 2), std::string(1, static_cast<char>('a' + i)) + "!") << i;
    plugin->Release();
  }
  graph->Release();
  EXPECT_EQ(TrackNames().size(), 2u);  // the first track kept its chain
  EXPECT_EQ(State().entries, 2) << "the strip shows the package's plug-ins";
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), L"Apply FX Package Pair");
  Undo();
  graph = Track_GetAudioFxChain(other);
  EXPECT_EQ(ChainBytes(graph), otherBefore) << "undo brings the track's own chain back";
  graph->Release();
}

// A package whose plug-ins cannot be read asks with the package box, whose text
// says what each answer does; no drag starts. Cancel and Yes keep the package
// (Yes finds nothing to load and says so), only No removes it.
TEST_F(PlugInDragTest, APackageThatCannotBeReadAsksWhatToDoAndOnlyNoRemovesIt) {
  struct Case {
    const char* name;
    int answer;
    int boxes;
    bool kept;
  } cases[] = {
      {"Cancel", IDCANCEL, 1, true},
      {"Yes", IDYES, 2, true},
      {"No", IDNO, 1, false},
  };
  // A video package whose stored chain is damaged past its header: the store
  // lists it, but its plug-ins cannot be read.
  const std::vector<uint8_t> damaged = {9, 0, 0, 0, 200, 0, 0, 0, 1, 2, 3};
  QZFXPACKAGE package{};
  lstrcpynW(package.name, L"Broken", kQzFxPackagePathChars);
  ASSERT_EQ((*FXPackageManager_Global())->SavePackageData(damaged.data(), static_cast<uint32_t>(damaged.size()),
                                                          &package, kFxPackageVideoFilter),
            S_OK);
  PlugInExplorer_Refresh(explorer_);
  for (const Case& c : cases) {  // the one removing it last
    SCOPED_TRACE(c.name);
    ToViewRoot(explorer_);
    Browse({L"Video", L"FX", L"Filter Packages"});
    BoxCounter boxes;
    boxes.answer = c.answer;
    bool dragged = false;
    DragItem(L"Broken", [&](IDataObject*) { dragged = true; });
    EXPECT_FALSE(dragged) << "nothing of the package travels";
    EXPECT_EQ(boxes.boxes, c.boxes) << std::string(boxes.text.begin(), boxes.text.end());
    if (c.answer != IDYES)
      EXPECT_NE(boxes.text.find(L"No: remove the package"), std::wstring::npos)
          << "the box says what its answers do: " << std::string(boxes.text.begin(), boxes.text.end());
    EXPECT_EQ(GetFileAttributesW(packages.FileOf(L"Broken").c_str()) != INVALID_FILE_ATTRIBUTES, c.kept);
    const std::vector<std::wstring> shown = ItemTexts(explorer_);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), L"Broken") != shown.end(), c.kept);
  }
}

TEST_F(PlugInDragTest, AVideoPlugInDroppedOnTheVideoFxWindowIsInsertedInOneStep) {
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  ASSERT_EQ(Track_AddEvent(&event_, project, video_, 0, 50000000), S_OK);
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, 2);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, invert, nullptr, event_, kVideoFxEventChain,
                                              event_->length, -1, -1),
            S_OK);
  const VideoFxTarget target{kVideoFxEventChain, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  const int32_t steps = Steps();
  Browse({L"Video", L"FX"});
  VideoFxViewState view{};
  ASSERT_TRUE(VideoFxView_GetState(&view));
  DragItem(InvertName(), [&](IDataObject* data) {
    IDropTarget* t = VideoFxView_GetDropTarget();
    ASSERT_NE(t, nullptr);
    DropAt(t, data, EntryScreen(view.tabStrip, 0));
    t->Release();
  });
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fxChain), 2);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fxChain), 1);
}

const wchar_t kWipeIdString[] = L"{Plume:net.tavro.test.wipe}";

// The plug-in explorer's drag of one video plug-in of the class.
IDataObject* VideoPlugInDrag(const wchar_t* id, int32_t plugInClass) {
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPlugIn;
  item.record.flags = kPlugInDragVideo;
  item.record.plugInClass = plugInClass;
  item.record.memberOf = -1;
  lstrcpynW(item.record.idString, id, kPlugInDragTextChars);
  drag.items.push_back(item);
  return PlugInDrag_CreateDataObject(drag);
}

// A transition dragged over the window of an event's in-transition frames the
// tab row (the transition replaces the one there is); leaving takes the frame
// away. An effect dragged over the event's own chain shows the insertion mark
// between the tabs and no frame.
// A media generator package dragged out of the explorer travels as a new
// generated medium (its path, as files travel) that draws with the package's
// settings, 10 seconds long (the test generator's colour takes no keyframes,
// so the length of a generator with keyframes is not reached here).
TEST_F(PlugInDragTest, AGeneratorPackageDragsAsAGeneratedMediumWithItsSettings) {
  constexpr int64_t kUnit = 10000000;  // time units a second
  const wchar_t kColour[] = L"{Plume:net.tavro.test.colour}";
  struct Case {
    const wchar_t* name;
    double green;  // the colour the package keeps: (0, green, 1 - green)
    int64_t length;
  } cases[] = {
      {L"Green Field", 1.0, 10 * kUnit},
      {L"Teal Field", 0.5, 10 * kUnit},
  };
  const VideoPlugInDescriptor* colour = VideoPlugInList_Get()->FindById(kColour, kVideoPlugInKindGenerator);
  ASSERT_NE(colour, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    CVideoEffectChain source;
    CVideoPluginInstance* instance = source.Insert(colour, -1, -1);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetPlumePlugIn()->FindParameter(L"colour")->SetRgba(0, c.green, 1 - c.green, 1), S_OK);
    ChooserChain* chain = PlugInChooser_ChainFromVideo(&source, -1, 50000000);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(PlugInPackage_WriteChainStream(chain, &bytes), S_OK);
    PlugInChooser_FreeChain(chain, TRUE);
    QZFXPACKAGE package{};
    lstrcpynW(package.name, c.name, kQzFxPackagePathChars);
    ASSERT_EQ((*FXPackageManager_Global())->SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &package,
                                                            kFxPackageGenerator),
              S_OK);
    PlugInExplorer_Refresh(explorer_);
    Browse({L"Video", L"Media Generators", L"Media Generator Packages"});
    const int mediaBefore = project->mediaList.GetCount();
    std::vector<std::wstring> paths;
    DragItem(c.name, [&](IDataObject* data) {
      FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM medium{};
      ASSERT_EQ(data->GetData(&format, &medium), S_OK);
      auto drop = static_cast<HDROP>(medium.hGlobal);
      for (UINT i = 0, n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop, i, path, MAX_PATH);
        paths.push_back(path);
      }
      ReleaseStgMedium(&medium);
    });
    ToViewRoot(explorer_);
    EXPECT_EQ(project->mediaList.GetCount(), mediaBefore + 1);
    ASSERT_EQ(paths.size(), 1u) << "one medium, no loose plug-ins";
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(paths[0].c_str(), &media), S_OK);
    ASSERT_NE(media, nullptr);
    ASSERT_GT(media->streamCount, 0);
    EXPECT_EQ(media->streams[0].length, c.length);
    IQzVideoGeneratorPrivate* generator = nullptr;
    ASSERT_EQ(GeneratedMedia_GetPrivate(media, &generator), S_OK);
    IVideoFxChainHolder* holder = nullptr;
    ASSERT_EQ(generator->QueryInterface(IID_IVideoFxChainHolder, reinterpret_cast<void**>(&holder)), S_OK);
    CVideoEffectChain* drawn = holder->GetEffectChain();
    ASSERT_EQ(VideoEffectChain_Count(drawn), 1);
    double r = -1, g = -1, b = -1, a = -1;
    ASSERT_EQ(drawn->GetAt(0)->GetPlumePlugIn()->FindParameter(L"colour")->GetRgba(&r, &g, &b, &a), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, c.green);
    EXPECT_EQ(b, 1 - c.green);
    holder->Release();
    generator->Release();
    ASSERT_EQ((*FXPackageManager_Global())->DeletePackage(&package), S_OK);
  }
}

TEST_F(PlugInDragTest, ATransitionDraggedOverItsWindowFramesTheTabsAndAnEffectDoesNot) {
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  ASSERT_EQ(Track_AddEvent(&event_, project, video_, 0, 50000000), S_OK);
  // The windows show chains that hold something: a wipe in, an invert on the event.
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(kWipeIdString, kVideoPlugInKindTransition);
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, 2);
  ASSERT_NE(wipe, nullptr);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fadeInChain, wipe, nullptr, event_, kVideoFxTransitionIn,
                                              event_->length, -1, -1),
            S_OK);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, invert, nullptr, event_, kVideoFxEventChain,
                                              event_->length, -1, -1),
            S_OK);
  auto pixels = [](HWND client, const std::vector<POINT>& at) {
    HDC dc = GetDC(client);
    std::vector<COLORREF> out;
    for (const POINT& p : at) out.push_back(GetPixel(dc, p.x, p.y));
    ReleaseDC(client, dc);
    return out;
  };
  struct Case {
    const char* name;
    int32_t kind;
    const wchar_t* id;
    int32_t plugInClass;
    bool framed;
  };
  const Case cases[] = {{"a transition over the in-transition", kVideoFxTransitionIn, kWipeIdString, kVideoPlugInKindTransition, true},
                        {"an effect over the event's chain", kVideoFxEventChain, kInvertIdString, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoFxTarget target{c.kind, event_, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    Pump();
    VideoFxViewState view{};
    ASSERT_TRUE(VideoFxView_GetState(&view));
    ASSERT_EQ(view.kind, c.kind);
    RECT r{};
    GetWindowRect(view.tabStrip, &r);
    MapWindowPoints(nullptr, view.client, reinterpret_cast<POINT*>(&r), 2);
    const std::vector<POINT> frame = {{(r.left + r.right) / 2, r.top - 2}, {(r.left + r.right) / 2, r.bottom + 1},
                                      {r.left - 2, (r.top + r.bottom) / 2}, {r.right + 1, (r.top + r.bottom) / 2}};
    const std::vector<COLORREF> plain = pixels(view.client, frame);
    ASSERT_GE(std::count_if(plain.begin(), plain.end(), [](COLORREF p) { return p != CLR_INVALID; }), 2);
    auto framed = [&] {
      const std::vector<COLORREF> now = pixels(view.client, frame);
      for (size_t i = 0; i < now.size(); ++i)
        if (plain[i] != CLR_INVALID && now[i] != (plain[i] ^ 0xFFFFFFu)) return false;
      return true;
    };
    IDataObject* data = VideoPlugInDrag(c.id, c.plugInClass);
    IDropTarget* t = VideoFxView_GetDropTarget();
    ASSERT_NE(t, nullptr);
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(view.client, &at);
    DWORD effect = DROPEFFECT_COPY;
    t->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    EXPECT_NE(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the window takes the plug-in";
    EXPECT_EQ(framed(), c.framed);
    if (!c.framed) EXPECT_EQ(pixels(view.client, frame), plain);
    t->DragLeave();
    EXPECT_EQ(pixels(view.client, frame), plain) << "leaving takes the frame away";
    t->Release();
    data->Release();
  }
}

// Watches the preview output holds: their depth, and the owner chain's size
// when the first hold was taken and when the last was given back.
struct HoldWatch {
  int depth = 0, holds = 0;
  const CVideoEffectChain* const* chain = nullptr;
  int countAtHold = -1, countAtRelease = -1;
};
HoldWatch g_holds;
void WatchHold(BOOL hold) {
  const int count = g_holds.chain ? VideoEffectChain_Count(*g_holds.chain) : -1;
  if (hold) {
    if (g_holds.depth++ == 0) g_holds.countAtHold = count;
    ++g_holds.holds;
  } else if (--g_holds.depth == 0) {
    g_holds.countAtRelease = count;
  }
}
struct WatchingHold final : IVideoFxOutputHold {
  void Hold(BOOL hold) override { WatchHold(hold); }
} g_watchingHold;

class PaneDropTest : public PlugInDragTest {
 protected:
  void SetUp() override {
    PlugInDragTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, video_, 0, 50000000), S_OK);
    paneHost_ = CreateWindowExW(0, TestWindowClass(), L"Video FX", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 740, 20, 500, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    pane_ = VideoFxUIPane_Create(paneHost_, RECT{0, 0, 480, 360});
    ASSERT_NE(pane_, nullptr);
    previousHold_ = VideoFxPanes_InstallOutputHold(&g_watchingHold);
    g_holds = HoldWatch{};
  }
  void TearDown() override {
    VideoFxPanes_InstallOutputHold(previousHold_);
    if (paneHost_) DestroyWindow(paneHost_);
    if (event_) {
      for (CVideoEffectChain** chain : {&event_->video.fadeInChain, &event_->video.fadeOutChain}) {
        delete *chain;
        *chain = nullptr;
      }
    }
    PlugInDragTest::TearDown();
  }
  // A video package of one instance per value (the invert filter's mix; a
  // negative value keeps the default), saved as the chooser's Save As saves one.
  static void SaveVideoPackage(const wchar_t* name, int32_t kind, const wchar_t* id, int32_t plugInClass,
                               std::initializer_list<double> mixes, const wchar_t* parameter = L"mix") {
    CVideoEffectChain source;
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, plugInClass);
    ASSERT_NE(descriptor, nullptr);
    for (double mix : mixes) {
      CVideoPluginInstance* instance = source.Insert(descriptor, -1, -1);
      ASSERT_NE(instance, nullptr);
      if (mix >= 0) instance->GetPlumePlugIn()->FindParameter(parameter)->SetDouble(mix);
    }
    ChooserChain* chain = PlugInChooser_ChainFromVideo(&source, -1, 50000000);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(PlugInPackage_WriteChainStream(chain, &bytes), S_OK);
    PlugInChooser_FreeChain(chain, TRUE);
    QZFXPACKAGE package{};
    lstrcpynW(package.name, name, kQzFxPackagePathChars);
    ASSERT_EQ((*FXPackageManager_Global())->SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &package,
                                                            kind),
              S_OK);
  }
  static double Mix(const CVideoEffectChain* chain, int index, const wchar_t* parameter = L"mix") {
    double mix = -1;
    chain->GetAt(index)->GetPlumePlugIn()->FindParameter(parameter)->GetDouble(&mix);
    return mix;
  }
  // Drags the item out of the explorer's folder onto the classic video FX
  // window's tab row; the drop's effect.
  DWORD DropOnWindow(std::initializer_list<const wchar_t*> folders, const wchar_t* name) {
    Browse(folders);
    VideoFxViewState view{};
    DWORD effect = DROPEFFECT_NONE;
    if (VideoFxView_GetState(&view)) {
      DragItem(name, [&](IDataObject* data) {
        IDropTarget* target = VideoFxView_GetDropTarget();
        ASSERT_NE(target, nullptr);
        effect = DropAt(target, data, EntryScreen(view.tabStrip, 0));
        target->Release();
      });
    }
    ToViewRoot(explorer_);
    return effect;
  }
  // Drags the package out of the explorer's folder onto the middle of the pane; the drop's effect.
  DWORD DropPackage(const wchar_t* folder, const wchar_t* packages, const wchar_t* name) {
    Browse({L"Video", folder, packages});
    DWORD effect = DROPEFFECT_NONE;
    DragItem(name, [&](IDataObject* data) {
      IDropTarget* target = VideoFxUIPane_GetDropTarget(pane_);
      ASSERT_NE(target, nullptr);
      POINT middle{240, 180};
      ClientToScreen(pane_->window, &middle);
      effect = DropAt(target, data, middle);
      target->Release();
    });
    ToViewRoot(explorer_);
    return effect;
  }

  HWND paneHost_ = nullptr;
  VideoFxUIPane* pane_ = nullptr;
  IVideoFxOutputHold* previousHold_ = nullptr;
};

TEST_F(PaneDropTest, AFilterPackageJoinsAnEffectChainWithItsStatesAndOnlyThere) {
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, invert, nullptr, event_, kVideoFxEventChain,
                                              event_->length, -1, -1),
            S_OK);
  SaveVideoPackage(L"Two Inverts", kFxPackageVideoFilter, kInvertIdString, kVideoPlugInKindEffect, {0.25, 0.75});
  PlugInExplorer_Refresh(explorer_);
  // On a transition slot a filter package is refused: nothing changes, no step.
  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxTransitionIn, event_});
  int32_t steps = Steps();
  EXPECT_EQ(DropPackage(L"FX", L"Filter Packages", L"Two Inverts"), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fadeInChain), 0);
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(g_holds.holds, 0);

  // On the event's effects both come after the one there, state for state, in one step.
  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxEventChain, event_});
  g_holds.chain = &event_->video.fxChain;
  EXPECT_EQ(DropPackage(L"FX", L"Filter Packages", L"Two Inverts"), static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(VideoEffectChain_Count(event_->video.fxChain), 3);
  EXPECT_DOUBLE_EQ(Mix(event_->video.fxChain, 1), 0.25);
  EXPECT_DOUBLE_EQ(Mix(event_->video.fxChain, 2), 0.75);
  EXPECT_EQ(Steps(), steps + 1);
  // The chain changed inside one hold of the preview outputs.
  EXPECT_EQ(g_holds.depth, 0);
  EXPECT_EQ(g_holds.holds, 1);
  EXPECT_EQ(g_holds.countAtHold, 1);
  EXPECT_EQ(g_holds.countAtRelease, 3);
  Undo();
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fxChain), 1);
}

TEST_F(PaneDropTest, ATransitionPackageTakesThePlaceOfTheSlotsTransition) {
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(kWipeIdString, kVideoPlugInKindTransition);
  ASSERT_NE(wipe, nullptr);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fadeInChain, wipe, nullptr, event_, kVideoFxTransitionIn,
                                              event_->length, -1, -1),
            S_OK);
  const int32_t before = event_->video.fadeInChain->GetAt(0)->globalId;
  SaveVideoPackage(L"A Wipe", kFxPackageTransition, kWipeIdString, kVideoPlugInKindTransition, {-1});
  PlugInExplorer_Refresh(explorer_);
  // The event's effects take no transition package.
  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxEventChain, event_});
  int32_t steps = Steps();
  EXPECT_EQ(DropPackage(L"Transitions", L"Transition Packages", L"A Wipe"), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(VideoEffectChain_Count(event_->video.fxChain), 0);
  EXPECT_EQ(Steps(), steps);

  VideoFxUIPane_ShowOwner(pane_, VideoFxOwner{kVideoFxTransitionIn, event_});
  g_holds.chain = &event_->video.fadeInChain;
  EXPECT_EQ(DropPackage(L"Transitions", L"Transition Packages", L"A Wipe"), static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(VideoEffectChain_Count(event_->video.fadeInChain), 1) << "the slot keeps one transition";
  EXPECT_NE(event_->video.fadeInChain->GetAt(0)->globalId, before) << "the package's wipe replaced the one there";
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(g_holds.depth, 0);
  EXPECT_EQ(g_holds.holds, 1);
}

// The classic window showing an event's in-transition takes a transition
// dragged out of the explorer, or a transition package: the wipe, at its
// default or at the package's settings, takes the place of the one there in
// one undo step (the drop frame round the tabs promised that). A filter
// package is refused there and changes nothing.
TEST_F(PaneDropTest, ATransitionOrTransitionPackageDroppedOnTheVideoFxWindowReplacesTheEdgesTransition) {
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(kWipeIdString, kVideoPlugInKindTransition);
  ASSERT_NE(wipe, nullptr);
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fadeInChain, wipe, nullptr, event_, kVideoFxTransitionIn,
                                              event_->length, -1, -1),
            S_OK);
  constexpr double kEdgeSoftness = 0.625, kPackageSoftness = 0.375;
  event_->video.fadeInChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"softness")->SetDouble(kEdgeSoftness);
  const double kDefaultSoftness = 0.0;
  SaveVideoPackage(L"Wipe Package", kFxPackageTransition, kWipeIdString, kVideoPlugInKindTransition, {kPackageSoftness},
                   L"softness");
  SaveVideoPackage(L"Two Inverts", kFxPackageVideoFilter, kInvertIdString, kVideoPlugInKindEffect, {0.25, 0.75});
  PlugInExplorer_Refresh(explorer_);
  const VideoFxTarget target{kVideoFxTransitionIn, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  struct Case {
    const char* name;
    std::initializer_list<const wchar_t*> folders;
    const wchar_t* item;
    bool taken;
    double softness;
  };
  const Case cases[] = {
      {"a filter package", {L"Video", L"FX", L"Filter Packages"}, L"Two Inverts", false, kEdgeSoftness},
      {"the transition", {L"Video", L"Transitions"}, L"Soft Wipe", true, kDefaultSoftness},
      {"a transition package", {L"Video", L"Transitions", L"Transition Packages"}, L"Wipe Package", true, kPackageSoftness},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = event_->video.fadeInChain->GetAt(0)->globalId;
    const int32_t steps = Steps();
    EXPECT_EQ(DropOnWindow(c.folders, c.item), static_cast<DWORD>(c.taken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    ASSERT_EQ(VideoEffectChain_Count(event_->video.fadeInChain), 1) << "the edge keeps one transition";
    EXPECT_EQ(event_->video.fadeInChain->GetAt(0)->globalId != before, c.taken);
    EXPECT_DOUBLE_EQ(Mix(event_->video.fadeInChain, 0, L"softness"), c.softness);
    EXPECT_EQ(Steps(), steps + (c.taken ? 1 : 0));
    if (!c.taken) continue;
    Undo();
    ASSERT_EQ(VideoEffectChain_Count(event_->video.fadeInChain), 1);
    EXPECT_DOUBLE_EQ(Mix(event_->video.fadeInChain, 0, L"softness"), kEdgeSoftness) << "undo brings the edge's own back";
  }
}

}  // namespace
}  // namespace fx_test
