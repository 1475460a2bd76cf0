// The plug-in chooser driven with real mouse messages: what Add takes and
// refuses by the chain's limit, removing, reordering by dragging tabs (the
// envelopes of an audio chain following their plug-ins), OK and Cancel; FX
// packages saved from the chooser and loaded back equal.
#include <functional>
#include <vector>

#include "effectsui/controls/fxviewstrip.h"
#include "audio/mixer/mixerwindow.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/mixerchooser.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/plugintreefixture.h"
#include "effectsui/tests/questionanswerer.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzmsgboxcheck.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/trackfx.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "plumeengine/plumeparameter.h"
#include "model/core/envelope.h"
#include "model/mixer/fxenvelopes.h"
#include "plumeengine/plumeplugin.h"

namespace fx_test {
namespace {

// Runs the modal chooser while a ChooserDriver calls back into it, so a test's lambda clicks
// inside the open dialog and the test checks the chain once the open call has returned. Video
// tests build a ChooserChain and pass it through RunVideo; audio tests show a track's chain
// window, press its chooser button and read the track, its envelopes and the undo steps. The
// result tells whether the chain changed: S_OK if it did, 1 if not. Chains belong to the test,
// which frees them. What a lambda sees has to be copied out before the dialog closes.
ChooserEntry* AddVideoEntry(ChooserChain* chain, const wchar_t* idString, const wchar_t* name) {
  ChooserEntry* e = PlugInChooser_AddEntry(chain, -1);
  lstrcpynW(e->idString, idString, kChooserNameChars);
  lstrcpynW(e->name, name, kChooserNameChars);
  return e;
}

class PlugInChooserTest : public PlugInTreeTest {
 protected:
  void TearDown() override {
    // The package tests install a watcher that lives on their own stack. Clearing it here also
    // covers a test that an ASSERT ended early, so no later name dialog reaches a dead object.
    PlugInPackage_InstallNameWatcher(nullptr);
    PlugInTreeTest::TearDown();
  }
  // A video chooser (the video FX view) over the chain; its result.
  HRESULT RunVideo(ChooserChain* chain, std::function<void(PlugInExplorer*)> act) {
    // The driver has to exist before the chooser opens and outlive it, because PlugInChooser_Open
    // returns only after the dialog has closed and act has run.
    ChooserDriver driver;
    driver.extra = std::move(act);
    return PlugInChooser_Open(frame_, L"Plug-In Chooser", kViewVideoFx, chain, nullptr, 1, nullptr, nullptr, TRUE);
  }
  static void ClickTab(PlugInExplorer* w, int index) {
    RECT r{};
    // A failed ASSERT leaves only this helper; the calling lambda goes on with its next step, so
    // the failure shows up again in the test's later checks.
    ASSERT_TRUE(SendMessageW(w->strip, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    PostClick(w->strip, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // Drags one tab to just before another. The drop point lies 3 pixels inside the target's left
  // edge, which puts the dragged tab in front of it. With the dragged tab at 200 to 300 and the
  // target at 0 to 100, the press is at x 250, the first move at 126 and the release at 3. Both
  // rectangles are read before the press, while the tabs still stand in their old order.
  static void DragTab(PlugInExplorer* w, int from, int to) {
    RECT a{}, b{};
    SendMessageW(w->strip, kFxStripEntryRect, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&a));
    SendMessageW(w->strip, kFxStripEntryRect, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&b));
    const POINT p{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, q{b.left + 3, (b.top + b.bottom) / 2};
    // The mouse messages are posted, so nothing happens until the pump below takes them from the
    // queue in this order.
    PostMessageW(w->strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(w->strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((p.x + q.x) / 2, p.y));
    PostMessageW(w->strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(q.x, q.y));
    PostMessageW(w->strip, WM_LBUTTONUP, 0, MAKELPARAM(q.x, q.y));
    PumpMessages();
  }
};

TEST_F(PlugInChooserTest, WithoutAMainFrameTheChooserDoesNotOpen) {
  // With the service gone and a null parent passed as well, the chooser has no window to open
  // over.
  ModelServices_SetToolWindows(nullptr);
  ChooserChain* chain = PlugInChooser_CreateChain(-1);
  EXPECT_EQ(PlugInChooser_Open(nullptr, L"", kViewVideoFx, chain, nullptr, 1, nullptr, nullptr, TRUE), QZ_E_NOWINDOW);
  PlugInChooser_FreeChain(chain, TRUE);
  // The fixture's own service goes back for whatever runs next. The check above is an EXPECT, so
  // this line is reached even when it fails.
  ModelServices_SetToolWindows(&frameService_);
}

// The chooser opens centred on the frame and on the screen whole: moved in
// from an edge the frame hangs over, and cut down to the work area when the
// size it kept comes from a larger screen.
TEST_F(PlugInChooserTest, TheChooserOpensWhollyOnTheScreen) {
  // GetMonitorInfoW needs the structure's size filled in beforehand.
  MONITORINFO monitor{sizeof monitor};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(frame_, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT work = monitor.rcWork;
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  int32_t kept[2] = {};
  DWORD keptSize = sizeof kept;
  // A kept size counts only if it reads as exactly two 32-bit numbers; anything else is treated as
  // no size at all.
  const bool hadSize =
      SUCCEEDED(QzGetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricChooserSize, kept, &keptSize)) &&
      keptSize == sizeof kept;
  struct Case {
    const char* name;
    POINT frameAt;  // relative to the work area's corner nearest it
    bool fromRight;
    int32_t width, height;  // the size kept from the last run; 0: none
    int wantWidth, wantHeight;  // -1: the work area's
  };
  // Take a work area of 1920 by 1040 at the origin. In the first case the 400 by 300 frame starts
  // at 1720, 890, so its centre is the corner itself; a chooser 600 wide centred there would span
  // 1620 to 2220 and has to move to 1320 to 1920. In the second the centre is at -200, -150 and
  // the chooser moves to 0, 0. The last case shows that width and height are cut separately: 20000
  // shrinks to the work area while 300 stays.
  const Case cases[] = {
      {"frame over the bottom right corner", {-200, -150}, true, 600, 400, 600, 400},
      {"frame over the top left corner", {-400, -300}, false, 600, 400, 600, 400},
      {"size kept from a larger screen", {100, 100}, false, 20000, 15000, -1, -1},
      {"too wide only", {100, 100}, false, 20000, 300, -1, 300},
  };
  // One chain serves all the cases, since the lambda only measures the window and leaves the chain
  // alone.
  ChooserChain* chain = PlugInChooser_CreateChain(-1);
  for (const Case& c : cases) {
    const POINT at = c.fromRight ? POINT{work.right + c.frameAt.x, work.bottom + c.frameAt.y}
                                 : POINT{work.left + c.frameAt.x, work.top + c.frameAt.y};
    // Both the frame's place and the kept size are set before the chooser opens, as its position
    // and size are worked out from them. Writing the size for each case also keeps one case's size
    // from carrying over into the next.
    SetWindowPos(frame_, nullptr, at.x, at.y, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    const int32_t size[2] = {c.width, c.height};
    QzSetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricChooserSize, size, sizeof size);
    RECT shown{};
    // The rectangle is taken while the window still exists. If the lambda never ran, it would stay
    // empty and the size checks would fail.
    RunVideo(chain, [&shown](PlugInExplorer* w) { GetWindowRect(w->host, &shown); });
    EXPECT_GE(shown.left, work.left) << c.name;
    EXPECT_GE(shown.top, work.top) << c.name;
    EXPECT_LE(shown.right, work.right) << c.name;
    EXPECT_LE(shown.bottom, work.bottom) << c.name;
    EXPECT_EQ(shown.right - shown.left, c.wantWidth < 0 ? workWidth : c.wantWidth) << c.name;
    EXPECT_EQ(shown.bottom - shown.top, c.wantHeight < 0 ? workHeight : c.wantHeight) << c.name;
  }
  PlugInChooser_FreeChain(chain, TRUE);
  // The size that was kept before the test is the chooser's again.
  const int32_t none[2] = {0, 0};
  // Two zeros stand for no kept size, so a missing value is not deleted again but written as
  // zeros.
  QzSetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricChooserSize, hadSize ? kept : none, sizeof kept);
}

// With a limit of one the chain is already full, yet Add stays enabled and swaps the entry, where
// a longer chain refuses what does not fit.
TEST_F(PlugInChooserTest, AChooserOfOnePlugInReplacesItsEntry) {
  ChooserChain* chain = PlugInChooser_CreateChain(1);
  AddVideoEntry(chain, L"{7C200001-0001-0001-0102-030405060709}", L"Soft Blur");
  const HRESULT hr = RunVideo(chain, [](PlugInExplorer* w) {
    ASSERT_TRUE(ClickItem(w, InvertName()));
    EXPECT_TRUE(IsWindowEnabled(w->add));
    PressButton(w->add);
  });
  EXPECT_EQ(hr, S_OK);
  ASSERT_EQ(chain->count, 1);
  EXPECT_STREQ(PlugInChooser_Entry(chain, 0)->idString, kInvertIdString);
  PlugInChooser_FreeChain(chain, TRUE);
}

TEST_F(PlugInChooserTest, AddTakesOnlyWhatFitsTheChainAndRemoveLeavesTheEmptyText) {
  // Two of three places are taken: two more plug-ins would make four and are refused, one more
  // makes exactly three and is allowed.
  ChooserChain* chain = PlugInChooser_CreateChain(3);
  AddVideoEntry(chain, kInvertIdString, L"Invert");
  AddVideoEntry(chain, kInvertIdString, L"Invert");
  bool twoRefused = false, oneTaken = false, emptyShown = false;
  const HRESULT hr = RunVideo(chain, [&](PlugInExplorer* w) {
    ClickItem(w, InvertName());
    ClickItem(w, L"Soft Blur", MK_CONTROL);  // two selected, room for one
    twoRefused = !IsWindowEnabled(w->add);
    // A click without Control drops the earlier selection, leaving one plug-in selected.
    ClickItem(w, L"Soft Blur");
    oneTaken = IsWindowEnabled(w->add) != FALSE;
    // Tab 0 is clicked both times because the second entry moves up to index 0 once the first is
    // gone.
    for (int i = 0; i < 2; ++i) {
      ClickTab(w, 0);
      PressButton(w->remove);
    }
    emptyShown = IsWindowVisible(w->emptyText) && !IsWindowVisible(w->strip) && !IsWindowEnabled(w->remove);
  });
  EXPECT_TRUE(twoRefused);
  EXPECT_TRUE(oneTaken);
  EXPECT_TRUE(emptyShown);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(chain->count, 0);
  PlugInChooser_FreeChain(chain, TRUE);
}

TEST_F(PlugInChooserTest, OkWithTheChainUnchangedEndsAsCancelled) {
  ChooserChain* chain = PlugInChooser_CreateChain(-1);
  AddVideoEntry(chain, kInvertIdString, L"Invert");
  EXPECT_EQ(RunVideo(chain, [](PlugInExplorer*) {}), 1);
  // Adding and removing it again is no change either.
  EXPECT_EQ(RunVideo(chain, [](PlugInExplorer* w) {
              // The chain is judged by how it ends up, not by the buttons pressed: one Invert
              // becomes two and then one again, so the result is still 1.
              ClickItem(w, InvertName());
              PressButton(w->add);
              PressButton(w->remove);
            }),
            1);
  EXPECT_EQ(chain->count, 1);
  PlugInChooser_FreeChain(chain, TRUE);
}

TEST_F(PlugInChooserTest, DraggingATabReordersAnAudioChainAndItsEnvelopesFollow) {
  Chain({&kGain, &kEcho, &kChorus, &kVstDelay});
  // One envelope per plug-in, keyed by its first slot.
  const CLSID* classes[] = {&kGain, &kEcho, &kChorus, &kVstDelay};
  // Keys 301 to 304 belong to slots 0 to 3, with values 0.1 to 0.4. Slot, parameter and class are
  // filled in after the add, on the entry found by its key, and tie each envelope to its plug-in.
  for (int32_t slot = 0; slot < 4; ++slot) {
    tQZENVELOPE_PT point{};
    point.value = 0.1f * static_cast<float>(slot + 1);
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, 301 + slot, 1, &point), S_OK);
    Envelope* e = EnvelopeList_Find(&track->envelopes, 301 + slot);
    e->effectSlot = slot;
    e->paramIndex = 0;
    e->classId = *classes[slot];
  }
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  // Counted after the window is up, so only what the chooser does is measured.
  const int32_t steps = Steps();
  // With no folder, no names and no picks the driver adds nothing itself, and the drag is the only
  // change.
  chooser.driver().folder.clear();
  chooser.driver().namesOf = nullptr;
  // Tab 2 goes before tab 0, so Chorus moves from slot 2 to 0, Gain from 0 to 1 and Echo from 1 to
  // 2, while Delay stays at 3.
  chooser.driver().extra = [](PlugInExplorer* w) { DragTab(w, 2, 0); };
  chooser.picks = {};
  ASSERT_EQ(EnvelopeList_Count(&track->envelopes), 4);
  ClickButton(kFxIdChooser);
  EXPECT_EQ(EnvelopeList_Count(&track->envelopes), 4);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Chorus", L"Ulvo Gain", L"Echo", L"Delay VST"}));
  auto slotOf = [&](int32_t key) {
    Envelope* e = EnvelopeList_Find(&track->envelopes, key);
    // A missing envelope answers -99, which is no slot used here, so a lost one cannot pass for
    // one that moved.
    return e ? e->effectSlot : -99;
  };
  EXPECT_EQ(slotOf(303), 0);  // Chorus's envelope went to the front with it
  EXPECT_EQ(slotOf(301), 1);
  EXPECT_EQ(slotOf(302), 2);
  EXPECT_EQ(slotOf(304), 3);
  // The new order and the envelopes' new slots share one step, so a single Undo has to bring both
  // back.
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), L"Move Chorus");
  Undo();
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Ulvo Gain", L"Echo", L"Chorus", L"Delay VST"}));
  EXPECT_EQ(slotOf(303), 2);
}

TEST_F(PlugInChooserTest, RemovingAPlugInWithEnvelopesAsksUntilTheBoxIsTickedThenGoesAheadForTheRun) {
  // An ASSERT inside the helper returns only from the helper; this wrapper ends the test too if
  // the chain could not be set up.
  ASSERT_NO_FATAL_FAILURE(ChainWithEnvelopes({&kGain, &kEcho, &kChorus}, 301));
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  // The accepted answer outlives a single chooser, so it is cleared here and again at the end, to
  // keep this test and later ones independent of each other.
  PlugInChooser_SetEnvelopeLossAccepted(FALSE);
  IQzErrorBox* installed = QzErrorHandler_InstallBox(nullptr);  // the real box, answered by clicks
  g_question = QuestionAnswerer{};
  // A timer without a window is delivered by whichever message loop is running, so it still fires
  // while the box blocks this code. Windows picks its id, which KillTimer needs later.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &AnswerQuestion);  // inside the box's own loop
  std::vector<int> counts;
  auto removeFirst = [&](PlugInExplorer* w) {
    ClickTab(w, 0);
    PressButton(w->remove);
    counts.push_back(w->chain->count);
  };
  chooser.driver().folder.clear();
  chooser.driver().namesOf = nullptr;
  chooser.picks = {};
  chooser.driver().extra = [&](PlugInExplorer* w) {
    g_question.press = IDNO;  // asked: No keeps the plug-in
    removeFirst(w);
    // The answer is still No from the step before; only the tick is new. A tick together with No
    // must not count as consent.
    g_question.tick = true;   // ticked, No: kept this time, asked again
    removeFirst(w);
    g_question.press = IDYES;  // ticked, Yes: removed, and no more questions
    removeFirst(w);
  };
  ClickButton(kFxIdChooser);
  // The two No answers leave three plug-ins, and the Yes leaves two. Each of the three tries
  // showed a box.
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 2}));
  EXPECT_EQ(g_question.boxes, 3);
  EXPECT_EQ(g_question.checkText, L"Do not show this message again");
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Echo", L"Chorus"}));
  // The next chooser removes without asking: the answer lasts for the run.
  counts.clear();
  chooser.driver().extra = removeFirst;
  ClickButton(kFxIdChooser);
  EXPECT_EQ(counts, (std::vector<int>{1}));
  EXPECT_EQ(g_question.boxes, 3);
  EXPECT_EQ(TrackNames(), (std::vector<std::wstring>{L"Chorus"}));
  KillTimer(nullptr, timer);
  QzErrorHandler_InstallBox(installed);
  PlugInChooser_SetEnvelopeLossAccepted(FALSE);
}

// The mixer's chooser answers with the classes picked, in their order, and
// with S_FALSE when the user picks nothing.
TEST_F(PlugInChooserTest, TheMixersChooserAnswersWithThePickedClasses) {
  chooser.driver().extra = nullptr;
  chooser.picks = {kEcho, kGain};
  CLSID classes[8] = {};
  std::vector<uint8_t> states[8];
  int count = 0;
  // A setting made in the chooser: the echo bypassed before OK.
  chooser.driver().extra = [](PlugInExplorer* w) {
    IQzAudioFilter* first = nullptr;
    if (w->chainOwner && w->chainOwner->Graph() && SUCCEEDED(Graph_GetPlugIn(w->chainOwner->Graph(), &first, 0)) && first) {
      first->SetBypass(TRUE);
      first->Release();
    }
  };
  ASSERT_EQ(MixerChooser_Get()->Choose(frame_, nullptr, classes, states, 8, &count), S_OK);
  chooser.driver().extra = nullptr;
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(IsEqualCLSID(classes[0], kEcho));
  EXPECT_TRUE(IsEqualCLSID(classes[1], kGain));
  EXPECT_NE(chooser.lastTitle.find(L"FX "), std::wstring::npos) << "a new assignable effect's name";
  // The states come back: loaded into new instances, the echo is bypassed and the gain not.
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(states[i].empty()) << i;
    CQzAudioGraph* scratch = nullptr;
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&scratch));
    ASSERT_EQ(S_OK, scratch->AddByClassId(classes[i], L"loaded", 0));
    IQzAudioFilter* loaded = nullptr;
    ASSERT_EQ(S_OK, Graph_GetPlugIn(scratch, &loaded, 0));
    IStream* stream = nullptr;
    // TRUE makes the stream own its memory, which goes with the last Release.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    stream->Write(states[i].data(), ULONG(states[i].size()), nullptr);
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end; without going back to the start the load would find
    // nothing to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(S_OK, AudioFx_LoadState(loaded, stream));
    EXPECT_EQ(i == 0, loaded->GetBypass() != FALSE) << i;
    stream->Release();
    loaded->Release();
    scratch->Release();
  }
  chooser.picks = {};
  EXPECT_EQ(MixerChooser_Get()->Choose(frame_, nullptr, classes, nullptr, 8, &count), S_FALSE);
  // The count still held 2 from the first call, so this shows that choosing nothing resets it.
  EXPECT_EQ(count, 0);
}

TEST_F(PlugInChooserTest, AVideoChainSavedAsAPackageLoadsBackEqual) {
  // Two instances of the test filter with their own states.
  CVideoEffectChain source;
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, 2);
  ASSERT_NE(source.Insert(invert, -1, -1), nullptr);
  ASSERT_NE(source.Insert(invert, -1, -1), nullptr);
  // Only the second instance is changed, so the two states differ and a swapped or doubled entry
  // would show.
  source.GetAt(1)->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(0.25);
  ChooserChain* chain = PlugInChooser_ChainFromVideo(&source, -1, 100000000);
  ASSERT_EQ(chain->count, 2);
  std::vector<int> hidden;  // controls of the name dialog the user could not see
  QzWindowWatcherCall<HWND> name([&hidden](HWND dialog) {
    // Visibility is recorded before the name is typed and OK is clicked, because the dialog is
    // gone afterwards.
    for (int id : {1216, IDOK, IDCANCEL})
      if (!IsWindowVisible(GetDlgItem(dialog, id))) hidden.push_back(id);
    SetDlgItemTextW(dialog, 1216, L"Two Inverts");
    PostClick(GetDlgItem(dialog, IDOK), POINT{4, 4});
  });
  PlugInPackage_InstallNameWatcher(&name);
  const HRESULT hr = RunVideo(chain, [](PlugInExplorer* w) { PressButton(w->saveAs); });
  EXPECT_EQ(hr, 1);  // saved, the chain itself unchanged
  EXPECT_TRUE(hidden.empty()) << "hidden controls of the name dialog, the first: " << (hidden.empty() ? 0 : hidden[0]);
  std::vector<uint8_t> stored;
  FxPackageInfo info{};
  ASSERT_TRUE(FxPackage_FindByName(L"Two Inverts", &info));
  EXPECT_TRUE(FxPackage_FindById(info.id, nullptr)) << "the package is found by the id the store gave it";
  EXPECT_EQ(info.kind, kFxPackageVideoFilter);
  ASSERT_EQ(FxPackage_ReadData(info, &stored), S_OK);
  // The id's length in bytes with its terminating null, two bytes a character: an id of 10
  // characters takes 22.
  const uint32_t L = static_cast<uint32_t>(2 * (wcslen(kInvertIdString) + 1));
  const uint32_t D0 = PlugInChooser_Entry(chain, 0)->data1Size, D1 = PlugInChooser_Entry(chain, 1)->data1Size;
  EXPECT_GT(D0, 0u);
  // Eight bytes at the front, two entries, eight bytes at the end. With an id of 22 bytes and
  // states of 100 bytes each, an entry is 16 + 4 + 22 + 4 + 100 = 146 and the stream 308.
  EXPECT_EQ(stored.size(), 8 + (16 + 4 + L + 4 + D0) + (16 + 4 + L + 4 + D1) + 8);

  // A new chooser loads it from the filter packages folder: the same entries, state for state.
  ChooserChain* loaded = PlugInChooser_CreateChain(-1);
  EXPECT_EQ(RunVideo(loaded, [](PlugInExplorer* w) {
              ASSERT_TRUE(OpenFolder(w, L"Filter Packages"));
              ASSERT_TRUE(ClickItem(w, L"Two Inverts"));
              PressButton(w->add);
            }),
            S_OK);
  ASSERT_EQ(loaded->count, 2);
  for (int i = 0; i < 2; ++i) {
    const ChooserEntry* a = PlugInChooser_Entry(chain, i);
    const ChooserEntry* b = PlugInChooser_Entry(loaded, i);
    EXPECT_STREQ(b->idString, kInvertIdString);
    // Equal sizes have to be certain before memcmp, which would otherwise read past the shorter
    // state.
    ASSERT_EQ(a->data1Size, b->data1Size) << i;
    EXPECT_EQ(memcmp(a->data1, b->data1, a->data1Size), 0) << i;
  }
  PlugInChooser_FreeChain(chain, TRUE);
  PlugInChooser_FreeChain(loaded, TRUE);
}

// A video package whose stream is cut inside its second plug-in's state:
// loading it in the chooser shows the package box. Cancel keeps the chain
// as it was; Yes (load what can be loaded) takes the plug-in read before the
// damage.
TEST_F(PlugInChooserTest, ADamagedVideoPackageAsksAndKeepsTheChainOrLoadsWhatReads) {
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
  ASSERT_NE(invert, nullptr);
  auto chainOf = [&](std::initializer_list<double> mixes) {
    CVideoEffectChain source;
    for (double mix : mixes) source.Insert(invert, -1, -1)->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(mix);
    // The chooser chain is used after source is gone, so it cannot depend on the video chain it
    // was made from.
    return PlugInChooser_ChainFromVideo(&source, -1, 0);
  };
  ChooserChain* package = chainOf({0.25, 0.75});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(PlugInPackage_WriteChainStream(package, &bytes), S_OK);
  // Takes off the closing 8 bytes and half of the second state. With a state of 100 bytes that is
  // 58 bytes, which leaves the first entry whole and the second cut in its middle.
  bytes.resize(bytes.size() - 8 - PlugInChooser_Entry(package, 1)->data1Size / 2);
  QZFXPACKAGE stored{};
  lstrcpynW(stored.name, L"Cut Inverts", kQzFxPackagePathChars);
  ASSERT_EQ((*FXPackageManager_Global())->SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &stored,
                                                          kFxPackageVideoFilter),
            S_OK);
  // The damaged package stays in the store for both rounds, but each round gets a fresh user's
  // chain, so the first answer cannot influence the second.
  for (const int answer : {IDCANCEL, IDYES}) {
    SCOPED_TRACE(answer);
    ChooserChain* users = chainOf({0.5});
    std::vector<uint8_t> before;
    ASSERT_EQ(PlugInPackage_WriteChainStream(users, &before), S_OK);
    BoxCounter boxes;
    boxes.answer = answer;
    RunVideo(users, [](PlugInExplorer* w) {
      // The chooser opens where it was left.
      if (ItemPoint(w, L"Cut Inverts").x < 0) ASSERT_TRUE(OpenFolder(w, L"Filter Packages"));
      ASSERT_TRUE(ClickItem(w, L"Cut Inverts"));
      PressButton(w->add);
    });
    EXPECT_EQ(boxes.boxes, 1);
    ASSERT_EQ(users->count, 1);
    const ChooserEntry* kept = PlugInChooser_Entry(users, 0);
    ChooserChain* original = chainOf({0.5});
    // The count is one after either answer, so only the state tells them apart. Cancel keeps the
    // user's mix of 0.5; Yes puts the package's first plug-in, 0.25, in its place instead of
    // adding it behind.
    const ChooserEntry* want = PlugInChooser_Entry(answer == IDCANCEL ? original : package, 0);
    ASSERT_EQ(kept->data1Size, want->data1Size);
    EXPECT_EQ(memcmp(kept->data1, want->data1, kept->data1Size), 0);
    if (answer == IDCANCEL) {
      std::vector<uint8_t> after;
      ASSERT_EQ(PlugInPackage_WriteChainStream(users, &after), S_OK);
      EXPECT_EQ(after, before);
    }
    PlugInChooser_FreeChain(original, TRUE);
    PlugInChooser_FreeChain(users, TRUE);
  }
  PlugInChooser_FreeChain(package, TRUE);
}

TEST_F(PlugInChooserTest, AnAudioChainSavedFromTheChainWindowLoadsIntoAnotherTrackEqual) {
  Chain({&kGain, &kEcho});
  IQzAudioFilter* gain = nullptr;
  ASSERT_EQ(Track_GetAudioFx(track, &gain, 0), S_OK);
  // The plug-in gets bytes of its own, so a chain rebuilt from class ids alone would not compare
  // equal at the end.
  gain->SetUserData("\x01\x02\x03", 3);
  gain->Release();
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
  Pump();
  QzWindowWatcherCall<HWND> name([](HWND dialog) {
    SetDlgItemTextW(dialog, 1216, L"Duo");
    PostClick(GetDlgItem(dialog, IDOK), POINT{4, 4});
  });
  PlugInPackage_InstallNameWatcher(&name);
  chooser.picks = {};
  bool enabled = false;
  chooser.driver().extra = [&](PlugInExplorer* w) {
    enabled = IsWindowEnabled(w->saveAs) != FALSE;
    PressButton(w->saveAs);
  };
  BoxCounter boxes;
  ClickButton(kFxIdChooser);
  // The lambda would press Save As again in the second chooser below, which is only meant to load.
  chooser.driver().extra = nullptr;
  EXPECT_TRUE(enabled);
  EXPECT_EQ(boxes.boxes, 0) << std::string(boxes.text.begin(), boxes.text.end());
  EXPECT_GT(packages.Bytes(L"Duo").size(), 0u);
  ASSERT_EQ(FxPackage_Enumerate().size(), 1u);
  const std::string saved = TrackChainBytes();

  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  chooser.driver().folder = L"FX Packages";
  chooser.driver().namesOf = [] { return std::vector<std::wstring>{L"Duo"}; };
  // The chooser button is not clicked this time: the new track's chain is empty, and showing it
  // brings up the chooser by itself, where the driver opens the folder and adds Duo.
  ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, other, nullptr, 0, 0, 1, 1, -1), S_OK);
  CQzAudioGraph* graph = Track_GetAudioFxChain(other);
  EXPECT_EQ(ChainBytes(graph), saved);
  // Track_GetAudioFxChain hands out a reference that the caller has to release.
  graph->Release();
}

}  // namespace
}  // namespace fx_test
