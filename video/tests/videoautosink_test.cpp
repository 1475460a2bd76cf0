// The automation sink: a reported change becomes a keyframe of the effect at
// the cursor (replacing one there with its curve and flags kept, else a new
// one of curve 7), in one undo step named for the effect; an unbound sink does nothing; undo and
// redo reports post the edit commands to the main frame.
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "framework/appprefs.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "video/output/videoautosink.h"

namespace {

// Drives the automation sink against a real project, undo buffer and keyframe list, with a
// one-word filter state whose value shows which moment a keyframe was taken from. A test sets the
// word, moves the cursor, reports a change to the sink and then reads the keyframes and undo
// steps. The fixture's state and cache are plain members that the filter instance points to, so
// they must outlive the project. Project, cursor time, undo recorder and undo folder are
// process-wide settings, which TearDown puts back.
constexpr int64_t kVideoAutoSinkSecond = 10000000;

// A filter's persistable state: one word.
class WordState final : public IPersistStreamInit {
 public:
  // Hands the pointer out without counting a reference, in line with the fixed counts below.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersistStreamInit)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The state is a member of the fixture and dies with it, so the counts are constants and a
  // surplus Release cannot delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = CLSID_NULL;
    return S_OK;
  }
  // S_OK means changed since the last save, so a caller that asks first will still save the word.
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    ULONG read = 0;
    return stream->Read(&word, 4, &read);
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override {
    ULONG written = 0;
    return stream->Write(&word, 4, &written);
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    size->QuadPart = 4;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
  uint32_t word = 0;
};

class FilterInstance final : public CVideoPluginInstance {
 public:
  // The cache is borrowed and may be null, which makes an instance that cannot be keyed.
  explicit FilterInstance(tQZVIDEOFILTERCACHE* cache) : cache_(cache) {}
  tQZVIDEOFILTERCACHE* GetFilterCache() const override { return cache_; }
  HRESULT Persist(IStream*, DWORD) override { return S_OK; }
  int GetName(wchar_t* buffer, int size) const override {
    wcsncpy(buffer, L"Wipe", size);
    return 1;
  }
  // As a transform instance keys its filter's state (the sink asks the
  // instance, which guards the filter's code).
  HRESULT InsertKeyframe(int64_t time) override {
    // A negative result is the failure; any other value counts as success.
    return QzVideoKeyframe_InsertSmart(cache_, time, -1, -1) < 0 ? E_OUTOFMEMORY : S_OK;
  }
  // Saves the current word into a memory stream and inserts that as a keyframe at the given time,
  // with a linear curve and no flags. The stream is released whether or not saving and inserting
  // worked.
  HRESULT KeyParamAtTime(int, int64_t time) override {
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr)) return hr;
    hr = cache_->state->Save(stream, FALSE);
    if (SUCCEEDED(hr)) hr = QzVideoKeyframe_Insert(cache_, time, kQzKeyCurveLinear, 0, stream, nullptr, 0, nullptr, TRUE);
    stream->Release();
    return hr;
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = E_NOTIMPL;
    return nullptr;
  }

 private:
  tQZVIDEOFILTERCACHE* cache_;
};

struct FrameWindows final : IModelToolWindows {
  HWND GetMainFrame() override { return frame; }
  void CloseProjectToolWindows() override {}
  void NotifyEventChanged(QZEVENT*) override {}
  HWND frame = nullptr;
};

// Reads the word back from a keyframe's saved state. A missing or too short state gives 0, so the
// tests save words other than 0 to tell the two apart.
uint32_t StateWord(const QZVIDEOKEYFRAME* k) {
  uint32_t word = 0;
  if (k->state && k->stateLength >= 4) {
    std::memcpy(&word, GlobalLock(k->state), 4);
    GlobalUnlock(k->state);
  }
  return word;
}

class VideoAutoSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs running side by side out of one another's undo files.
    folder_ = std::wstring(temp) + L"tavro-autosink-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    UndoFiles_SetFolder(folder_.c_str());
    // Folder and recorder are in place before the project exists, so the edits below are made with
    // undo available.
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    project = Project_Create(FALSE, 0);
    ASSERT_NE(project, nullptr);
    VideoAutoSink_SetProject(project);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kVideoAutoSinkSecond), S_OK);
    cache.state = &state;
    // The list starts empty, so a keyframe seen right after Bind was put there by Bind.
    ASSERT_EQ(QzVideoKeyframe_CreateList(&cache.keyframes), S_OK);
    event->video.fxChain = new CVideoEffectChain();
    instance = new FilterInstance(&cache);
    ASSERT_EQ(event->video.fxChain->InsertInstance(instance), S_OK);
  }
  void TearDown() override {
    // The sink refers to the instance and the event, so it goes while the project still holds
    // them.
    if (sink) sink->Release();
    Project_Destroy(project, TRUE, TRUE);
    // Freed after the project, because the filter instance in the event's chain points to this
    // cache.
    QzVideoKeyframe_FreeList(cache.keyframes);
    VideoAutoSink_SetProject(nullptr);
    VideoAutoSink_SetCursorTime(0);
    ModelServices_SetUndoRecorder(nullptr);
    UndoFiles_SetFolder(nullptr);
    WIN32_FIND_DATAW found;
    // RemoveDirectoryW fails on a folder with files in it, so the undo files are deleted first.
    // The attribute test also skips the entries for the folder itself and its parent.
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  QZVIDEOKEYFRAME* Key(int i) { return QzList_Item<QZVIDEOKEYFRAME>(cache.keyframes, i); }

  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
  QZEVENT* event = nullptr;
  WordState state;
  tQZVIDEOFILTERCACHE cache{};
  FilterInstance* instance = nullptr;
  CQzVideoAutoSink* sink = nullptr;

 private:
  std::wstring folder_;
};

TEST_F(VideoAutoSinkTest, AChangeAtAKeyframeReplacesItKeepingCurveAndFlagsAndANewTimeAddsCurveSeven) {
  state.word = 11;
  ASSERT_EQ(CQzVideoAutoSink::Bind(instance, event, kVideoFxOwnerEvent, &sink), 0);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->OwnerKind(), kVideoFxOwnerEvent);
  EXPECT_EQ(sink->ChainId(), instance->chainId);
  // Binding alone keys the current state at time 0, before any change is reported.
  ASSERT_EQ(cache.keyframes->count, 1);  // the first keyframe at 0
  EXPECT_EQ(StateWord(Key(0)), 11u);
  // Values other than the linear curve and zero flags that KeyParamAtTime writes, so keeping them
  // cannot be confused with keying afresh.
  Key(0)->curve = kQzKeyCurveSmooth;
  Key(0)->flags = kQzKeyFlagSelected;

  state.word = 22;
  // The count is taken after Bind, so the difference checked below belongs to the one reported
  // change.
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  // Cleared so that the bit tested further down must come from this change and not from the setup.
  RefreshFlags[REFRESH_WORD_UI] = 0;
  EXPECT_EQ(sink->OnSettingsChanged(), 0);
  ASSERT_EQ(cache.keyframes->count, 1);
  EXPECT_EQ(Key(0)->time, 0);
  EXPECT_EQ(Key(0)->curve, kQzKeyCurveSmooth);
  EXPECT_EQ(Key(0)->flags, kQzKeyFlagSelected);
  EXPECT_EQ(StateWord(Key(0)), 22u);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  wchar_t step[64] = L"";
  ASSERT_EQ(Undo_GetHistoryText(project, kCmdEditUndo, 0, step, 64), S_OK);
  // The step's text is the effect's name, which the operation's row puts into
  // its words ("%s Change"); this program has no string table, so it stands alone.
  EXPECT_STREQ(step, L"Wipe") << "the step is not named for the effect";
  EXPECT_TRUE(RefreshFlags[REFRESH_WORD_UI] & 0x10000);

  state.word = 33;
  // The cursor is now one second into the four-second event, where no keyframe exists, so this
  // change adds one and the keyframe at 0 keeps 22.
  VideoAutoSink_SetCursorTime(kVideoAutoSinkSecond);
  EXPECT_EQ(sink->OnSettingsChangedEx(5), 0);
  ASSERT_EQ(cache.keyframes->count, 2);
  EXPECT_EQ(Key(1)->time, kVideoAutoSinkSecond);
  EXPECT_EQ(Key(1)->curve, kVideoAutoSinkNewCurve);
  EXPECT_EQ(Key(1)->flags, kVideoAutoSinkNewFlags);
  EXPECT_EQ(StateWord(Key(1)), 33u);
  EXPECT_EQ(StateWord(Key(0)), 22u);
}

TEST_F(VideoAutoSinkTest, ASinkBoundOutsideTheOwnerKindsDoesNothing) {
  // 12 is not an owner kind: Bind still succeeds and returns a sink, but one whose owner kind is
  // 0.
  ASSERT_EQ(CQzVideoAutoSink::Bind(instance, event, 12, &sink), 0);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->OwnerKind(), 0);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  state.word = 9;
  VideoAutoSink_SetCursorTime(kVideoAutoSinkSecond);
  EXPECT_EQ(sink->OnSettingsChanged(), 0);
  // The one keyframe is from Bind. The cursor was moved away from it, so a working sink would have
  // made a second.
  EXPECT_EQ(cache.keyframes->count, 1);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps);
  // An instance without a filter cache gets no sink.
  FilterInstance bare(nullptr);
  // Starts as a non-null value so that the check proves Bind wrote null, and did not just leave
  // the variable alone.
  CQzVideoAutoSink* none = reinterpret_cast<CQzVideoAutoSink*>(1);
  EXPECT_EQ(CQzVideoAutoSink::Bind(&bare, event, kVideoFxOwnerEvent, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(VideoAutoSinkTest, TheSinkAnswersItsInterfacesAndPostsUndoAndRedoToTheMainFrame) {
  ASSERT_EQ(CQzVideoAutoSink::Bind(instance, nullptr, kVideoFxOwnerProject, &sink), 0);
  EXPECT_EQ(sink->OwnerKind(), kVideoFxOwnerProject);
  EXPECT_EQ(sink->Owner(), nullptr);
  void* out = nullptr;
  ASSERT_EQ(sink->QueryInterface(IID_IDXTQzAutomationCallback, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  ASSERT_EQ(sink->QueryInterface(IID_IDXTQzAutomationCallbackEx, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(sink->QueryInterface(IID_IPersistStreamInit, &out), E_NOINTERFACE);
  // A refused interface must also clear the pointer, which still held the previous answer.
  EXPECT_EQ(out, nullptr);

  FrameWindows windows;
  // A message-only window belongs to this thread, so what is posted to it waits in the queue until
  // the test fetches it, without a visible frame or a message loop.
  windows.frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(windows.frame, nullptr);
  ModelServices_SetToolWindows(&windows);
  EXPECT_EQ(sink->OnUndo(), 0);
  EXPECT_EQ(sink->OnRedo(), 0);
  // The service holds a pointer to a local object, so it is taken back before the test ends.
  ModelServices_SetToolWindows(nullptr);
  MSG msg;
  // Posted messages come out in the order they went in, so the first fetch must give undo and the
  // second redo.
  ASSERT_TRUE(PeekMessageW(&msg, windows.frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(CMD_EDIT_UNDO));
  ASSERT_TRUE(PeekMessageW(&msg, windows.frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(CMD_EDIT_REDO));
  DestroyWindow(windows.frame);
}

}  // namespace
