// Resource files of the test plug-ins (copied into a folder of the test's
// own with a Resources folder beside it): the default file, the language
// file winning over it, host and locale matching of resource sets, context
// matching, choice options, and message texts looked up by the message
// suite; and the small suites' entries.
#include <gtest/gtest.h>
#include <objbase.h>
#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/services/fxwindows.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxsmallsuites.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/plumeresources.h"
#include "plumeengine/tests/ofxtestsets.h"
#include "ui/progressmeterdialog.h"

namespace {

// Cuts the module path after its last backslash and keeps the backslash, so a folder name can be
// appended directly: C:\t\a.exe gives C:\t\. The buffer starts zeroed, so a failed call yields an
// empty string.
std::wstring OfxResourcesExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path);
  return exe.substr(0, exe.find_last_of(L'\\') + 1);
}

// CREATE_ALWAYS empties a file left by an earlier run before writing. The bytes go out as they
// are, without the terminating zero, so the literal must already be in the encoding its XML header
// declares.
void WriteText(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, text, static_cast<DWORD>(strlen(text)), &put, nullptr);
  CloseHandle(h);
}

// The plug-in name is in capitals here and one context element is in lower case, yet the tests
// expect both to match: element names, their closing tags and plug-in names are compared without
// regard to case, unlike attribute names and message ids. The sets differ by host and locale, so
// the label a test reads shows which of them applied.
const char kDefaultFile[] = R"(<?xml version="1.0" encoding="utf-8"?>
<OfxImageEffectResource>
  <OfxPlugin name="NET.TAVRO.TEST.INVERT">
    <OfxResourceSet ofxHost="all">
      <OfxPropLabel>Invert (default)</OfxPropLabel>
      <OfxImageEffectPluginPropGrouping>Colour</OfxImageEffectPluginPropGrouping>
      <OfxImageEffectContext name="default">
        <OfxParamTypeDouble name="mix">
          <OfxPropLabel>Mix</OfxPropLabel>
          <OfxParamPropHint>How much of the inverse</OfxParamPropHint>
        </OfxParamTypeDouble>
        <OfxParamTypeDouble name="nosuch"><OfxPropLabel>Nothing</OfxPropLabel></OfxParamTypeDouble>
        <OfxMessage name="too.dark">The picture is too dark (%d)</OfxMessage>
        <OfxProgress name="inverting">Inverting the picture</OfxProgress>
      </OfxImageEffectContext>
      <ofximageeffectcontext name="OfxImageEffectContextGeneral">
        <OfxParamTypeDouble name="mix"><OfxPropLabel>Mix (general)</OfxPropLabel></OfxParamTypeDouble>
      </ofximageeffectcontext>
    </OfxResourceSet>
    <OfxResourceSet ofxHost="org.someone.else"><OfxPropLabel>Wrong host</OfxPropLabel></OfxResourceSet>
    <OfxResourceSet ofxLocale="fr"><OfxPropLabel>Inverser</OfxPropLabel></OfxResourceSet>
    <OfxResourceSet OFXHOST="org.someone.else"><OfxPropPluginDescription>Attribute names keep their case</OfxPropPluginDescription></OfxResourceSet>
  </OfxPlugin>
</OfxImageEffectResource>
)";

// Deliberately sparse: it has no grouping, no hint and nothing for the general context, so a
// German run shows these falling back to the default file text by text. The context called DEFAULT
// supplies the German message, which shows that context names match in any case.
const char kGermanFile[] = R"(<?xml version="1.0" encoding="utf-8"?>
<OfxImageEffectResource>
  <OfxPlugin name="net.tavro.test.invert">
    <OfxResourceSet ofxLocale="de">
      <OfxPropLabel>Umkehren</OfxPropLabel>
      <OfxImageEffectContext name="OfxImageEffectContextFilter">
        <OfxParamTypeDouble name="mix"><OfxPropLabel>Mischung</OfxPropLabel></OfxParamTypeDouble>
      </OfxImageEffectContext>
      <OfxImageEffectContext name="DEFAULT">
        <OfxMessage name="too.dark">Das Bild ist zu dunkel (%d)</OfxMessage>
      </OfxImageEffectContext>
    </OfxResourceSet>
  </OfxPlugin>
</OfxImageEffectResource>
)";

// Gives each test its own plug-in folder with a Resources folder beside it. The process id in the
// folder name keeps test programs running side by side apart; tests within one process reuse the
// name, so each must clear the folder before the next begins.
class OfxResourcesTest : public ::testing::Test {
 protected:
  // The root folder has to exist before its subfolders, because CreateDirectoryW makes one level
  // at a time. All files must be in place before a test calls Start, which scans them.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tavro-ofxres-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\Plugins").c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\Resources").c_str(), nullptr);
    // FALSE lets the copy overwrite one left by an interrupted run. If the copy fails, the
    // assertion ends the set-up and the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(CopyFileW((OfxResourcesExeFolder() + kPlumeExeFolderPlugIns + L"\\invert.ofx").c_str(),
                          (root_ + L"\\Plugins\\invert.ofx").c_str(), FALSE));
    WriteText(root_ + L"\\Resources\\invert.xml", kDefaultFile);
    WriteText(root_ + L"\\Resources\\invert.de.xml", kGermanFile);
  }
  // The manager goes first: Windows will not delete a module file while it is loaded. Files then
  // go before their folders and subfolders before the root, because RemoveDirectoryW removes empty
  // folders only. Deleting the manager is harmless when Start never ran, since the pointer is
  // still null.
  void TearDown() override {
    delete manager_;
    for (const wchar_t* file : {L"\\Plugins\\invert.ofx", L"\\Resources\\invert.xml", L"\\Resources\\invert.de.xml"}) {
      DeleteFileW((root_ + file).c_str());
    }
    RemoveDirectoryW((root_ + L"\\Plugins").c_str());
    RemoveDirectoryW((root_ + L"\\Resources").c_str());
    RemoveDirectoryW(root_.c_str());
    CoUninitialize();
  }
  // Scans the private folder with the language code set beforehand, so that the plug-ins found
  // carry their texts in that language when the test reads them. Call it once per test: TearDown
  // deletes just the manager stored last.
  void Start(const wchar_t* language) {
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    manager_->SetLanguageCode(language);
    manager_->BeginScan();
    manager_->ScanFolder((root_ + L"\\Plugins").c_str(), false);
    manager_->EndScan();
  }
  // The one test module appears in the manager once for each context it supports, so the context
  // picks the entry. The result belongs to the manager and must not be deleted; it is null when no
  // entry has that context.
  CPlumePlugIn* Get(PlumeContext context) {
    for (int i = 0; i < manager_->Count(); ++i) {
      if (manager_->At(i)->context == context) return manager_->At(i);
    }
    return nullptr;
  }
  std::wstring root_;
  CPlumePlugInManager* manager_ = nullptr;
};

// No file for English is written, so every text must come from the default file. Both contexts are
// read because they resolve the same parameter differently.
TEST_F(OfxResourcesTest, TheDefaultFileAppliesWhereTheLanguageHasNone) {
  Start(L"en");
  CPlumePlugIn* filter = Get(kPlumeContextFilter);
  CPlumePlugIn* general = Get(kPlumeContextGeneral);
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(general, nullptr);
  ASSERT_NE(filter->resources, nullptr);
  EXPECT_EQ(filter->resources->DefaultStatus(), S_OK);
  EXPECT_STREQ(filter->GetName(), L"Invert (default)");
  EXPECT_STREQ(filter->GetGrouping(), L"Colour");
  // Attribute names must match exactly: "OFXHOST" is no host attribute, so that set applies.
  EXPECT_STREQ(filter->GetDescription(), L"Attribute names keep their case");
  // The file has no filter context, so the filter entry takes "Mix" from the context named
  // default, while the general entry takes the label from its own context.
  EXPECT_STREQ(filter->FindParameter(L"mix")->label, L"Mix");
  EXPECT_STREQ(filter->FindParameter(L"mix")->hint, L"How much of the inverse");
  EXPECT_STREQ(general->FindParameter(L"mix")->label, L"Mix (general)");
  EXPECT_STREQ(filter->resources->Find(kPlumeResourceMessage, "too.dark"), L"The picture is too dark (%d)");
  // Message ids are matched exactly: the same id with capitals finds nothing.
  EXPECT_EQ(filter->resources->Find(kPlumeResourceMessage, "Too.Dark"), nullptr);
  // The host's own progress suite takes the progress text of the id from the file; an unknown id keeps the label.
  filter->user_interface_open = 1;
  // The dialog's window title shows which text was chosen. The window flag set above is needed,
  // since without it no dialog appears.
  for (const char* id : {"inverting", "no.such.id"}) {
    ASSERT_EQ(PlumeOfx_TavroProgressSuite()->progressStart(filter, "The label", id), kOfxStatOK);
    wchar_t shown[64] = {};
    GetWindowTextW(FindWindowW(kProgressMeterDialogClass, nullptr), shown, 64);
    EXPECT_STREQ(shown, strcmp(id, "inverting") == 0 ? L"Inverting the picture" : L"The label") << id;
    // Failed is the expected answer of an end. The call also closes the dialog, so the next
    // round's window search cannot find the old one.
    EXPECT_EQ(PlumeOfx_TavroProgressSuite()->progressEnd(filter), kOfxStatFailed);
  }
  filter->user_interface_open = 0;
}

// Reads texts from both files in one run to show that they are merged per text: the label of a
// parameter can be German while its hint stays that of the default file.
TEST_F(OfxResourcesTest, TheLanguageFileWinsAndLocaleSetsApplyOnlyInTheirLanguage) {
  Start(L"de");
  CPlumePlugIn* filter = Get(kPlumeContextFilter);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->resources->LanguageStatus(), S_OK);
  EXPECT_STREQ(filter->GetName(), L"Umkehren");
  EXPECT_STREQ(filter->FindParameter(L"mix")->label, L"Mischung");
  EXPECT_STREQ(filter->FindParameter(L"mix")->hint, L"How much of the inverse");  // from the default file
  CPlumePlugIn* general = Get(kPlumeContextGeneral);
  EXPECT_STREQ(general->FindParameter(L"mix")->label, L"Mix (general)");  // the filter context only
  // Instances carry the translated texts.
  HRESULT hr = E_FAIL;
  // The instance belongs to the test, unlike the entries returned by Get, and is deleted at the
  // end.
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(filter, &hr, false);
  ASSERT_EQ(hr, S_OK);
  EXPECT_STREQ(instance->FindParameter(L"mix")->label, L"Mischung");
  // The message suite takes the text of the id from the file.
  CPlumeLog log;
  log.Open(nullptr);
  // Messages of the instance go to this local log, where the test can read them back. The link is
  // cut again before the instance is deleted.
  instance->scan_log = &log;
  // The text from the file replaces the caller's format but is filled with the caller's arguments:
  // 7 goes into the %d of the German text. A translated message therefore has to keep the
  // conversions of the original in type and order.
  EXPECT_EQ(PlumeOfx_MessageSuite()->message(instance, kOfxMessageError, "too.dark", "fallback %d", 7), kOfxStatOK);
  // No file has this id, so the caller's own format is used and gives "fallback 8".
  EXPECT_EQ(PlumeOfx_MessageSuite()->message(instance, kOfxMessageLog, "no.such.id", "fallback %d", 8), kOfxStatOK);
  const std::wstring text = log.Text();
  EXPECT_NE(text.find(L"OFX Effect net.tavro.test.invert Error: Das Bild ist zu dunkel (7)"), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"OFX Effect net.tavro.test.invert Log: fallback 8"), std::wstring::npos) << text;
  instance->scan_log = nullptr;
  delete instance;
}

// There is no French file either, so the German one must stay unused and the French set inside the
// default file replaces the label. That set has no parameter texts, so "Mix" remains.
TEST_F(OfxResourcesTest, ALocaleSetOfAnotherLanguageDoesNotApply) {
  Start(L"fr");
  CPlumePlugIn* filter = Get(kPlumeContextFilter);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(filter->GetName(), L"Inverser");  // the French set, after the one for all hosts
  EXPECT_STREQ(filter->FindParameter(L"mix")->label, L"Mix");
}

// Runs the suites on a bare plug-in object made with null pointers and just a context, so no
// module file is needed. Tests set the fields a suite reads, such as the frame rate or the window
// flag, directly on it.
class SmallSuitesTest : public ofxtest::PrivateHeapTest {
 protected:
  // The base set-up comes before the plug-in is created and the base teardown after it is deleted,
  // so the object lives entirely within what the base class prepares.
  void SetUp() override {
    PrivateHeapTest::SetUp();
    HRESULT hr = S_OK;
    plugin_ = new CPlumePlugIn(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
    log_.Open(nullptr);
    plugin_->scan_log = &log_;
  }
  // A test may delete the plug-in itself if it then sets the pointer to null. The log is a member
  // of the fixture and outlives the plug-in that points to it.
  void TearDown() override {
    delete plugin_;
    PrivateHeapTest::TearDown();
  }
  CPlumePlugIn* plugin_ = nullptr;
  CPlumeLog log_;
};

// A null id means there is nothing to look up, so the format passed in is used. A question that
// cannot be asked and an unknown type both answer failed, and the unasked question leaves no line
// in the log.
TEST_F(SmallSuitesTest, MessagesByType) {
  const OfxMessageSuiteV1& s = *PlumeOfx_MessageSuite();
  EXPECT_EQ(s.message(plugin_, kOfxMessageFatal, nullptr, "bad %s", "thing"), kOfxStatOK);
  EXPECT_EQ(s.message(plugin_, kOfxMessageQuestion, nullptr, "sure?"), kOfxStatFailed);  // no window open
  EXPECT_EQ(s.message(plugin_, "OfxMessageOther", nullptr, "x"), kOfxStatFailed);
  // Longer than both limits, so the cut has to happen. The search below asks for 900 letters
  // rather than 1023 because the prefix of the log line takes up part of the same limit.
  const std::string longer(2000, 'z');
  EXPECT_EQ(s.message(plugin_, kOfxMessageLog, nullptr, "%s", longer.c_str()), kOfxStatOK);
  const std::wstring text = log_.Text();
  EXPECT_NE(text.find(L"Fatal: bad thing"), std::wstring::npos);
  EXPECT_EQ(text.find(L"sure?"), std::wstring::npos);
  // The text is cut to 1023 characters, and the log line (prefix included) to 1023 as well.
  EXPECT_NE(text.find(L"Log: " + std::wstring(900, L'z')), std::wstring::npos);
  EXPECT_EQ(text.find(std::wstring(1024, L'z')), std::wstring::npos);
}

// Records in an array of three ints how often it ran and the index and count of its latest call.
// The increments have no lock, so it suits a suite that runs the function serially.
void CountCalls(unsigned index, unsigned max, void* argument) {
  auto* calls = static_cast<int*>(argument);
  calls[0] += 1;
  calls[1] = static_cast<int>(index);
  calls[2] = static_cast<int>(max);
}

// The effect windows as the timeline suite's gotoTime reaches them.
struct CursorMoves final : IModelFxWindows {
  // These overrides exist to satisfy the interface. They record nothing, so an entry in the list
  // can come from a cursor move alone.
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_FALSE; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  // The time arrives in 100-ns units and is kept in call order, so a test sees both how many moves
  // were made and where they went.
  HRESULT MoveVideoFxCursor(int64_t time) override {
    moves.push_back(time);
    return S_OK;
  }
  std::vector<int64_t> moves;
};

// gotoTime moves the effect windows' cursor only while the plug-in's window
// is open, to the frame's time truncated to 100-ns units (a negative frame
// to the effect's start); without a frame rate it cannot say where.
TEST_F(SmallSuitesTest, GotoTimeMovesTheEffectWindowsCursorWhileTheWindowIsOpen) {
  CursorMoves windows;
  // Registers a pointer to a local object, so it must be taken back before this test returns. The
  // checks in between are EXPECTs for that reason: a fatal assertion would leave the function with
  // the pointer still registered.
  ModelServices_SetFxWindows(&windows);
  struct Case {
    bool open;
    double rate;
    double frame;
    OfxStatus status;
    int64_t moved;  // -1: nothing moved
  };
  // Frame 3 at 25 per second is 0.12 s, or 1200000 units. Frame 10 at 30000/1001 is 3336666.67
  // units, which must give 3336666, where rounding would give 3336667. Frame -2 is held at 0. A
  // rate of 0 must fail before it is used as a divisor.
  const Case cases[] = {
      {false, 25.0, 3.0, kOfxStatFailed, -1},       {true, 25.0, 3.0, kOfxStatOK, 1200000},
      {true, 30000.0 / 1001.0, 10.0, kOfxStatOK, 3336666}, {true, 25.0, -2.0, kOfxStatOK, 0},
      {true, 0.0, 3.0, kOfxStatFailed, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "open " << c.open << ", rate " << c.rate << ", frame " << c.frame);
    windows.moves.clear();
    plugin_->user_interface_open = c.open;
    plugin_->frame_rate = c.rate;
    EXPECT_EQ(PlumeOfx_TimeLineSuite()->gotoTime(plugin_, c.frame), c.status);
    // Comparing the whole list checks that exactly one move was made, not just that its time was
    // right; a refused call must leave the list empty.
    EXPECT_EQ(windows.moves, c.moved < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{c.moved});
  }
  plugin_->user_interface_open = false;
  ModelServices_SetFxWindows(nullptr);
}

TEST_F(SmallSuitesTest, MemoryTimeLineThreadsAndProgress) {
  const OfxMemorySuiteV1& memory = *PlumeOfx_MemorySuite();
  // Starts as a non-null value, so the null seen after the failed allocation proves that the suite
  // wrote it.
  void* block = reinterpret_cast<void*>(1);
  // As an unsigned size, -5 lies just below the top of the range: adding 16 bytes to it, for
  // example, would wrap round to 11. The request must be refused, not served with a tiny block.
  EXPECT_EQ(memory.memoryAlloc(plugin_, static_cast<size_t>(-5), &block), kOfxStatErrMemory);
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(memory.memoryAlloc(plugin_, 64, &block), kOfxStatOK);
  // The last byte is read to show that the block is zeroed to its end.
  EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);
  EXPECT_EQ(memory.memoryFree(block), kOfxStatOK);
  // Unlike free in C, freeing null is reported as a bad handle.
  EXPECT_EQ(memory.memoryFree(nullptr), kOfxStatErrBadHandle);

  // Times are in 100-ns units: 4 s at 25 frames per second gives 100 frames, and the current time
  // of 1 s is frame 25. The upper bound is the duration in frames, 100, and not the index of the
  // last frame, 99.
  plugin_->frame_rate = 25.0;
  plugin_->duration = 4 * 10000000LL;
  plugin_->current_time = 10000000LL;
  double first = -1, last = -1, now = -1;
  EXPECT_EQ(PlumeOfx_TimeLineSuite()->getTimeBounds(plugin_, &first, &last), kOfxStatOK);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 100.0);
  EXPECT_EQ(PlumeOfx_TimeLineSuite()->getTime(plugin_, &now), kOfxStatOK);
  EXPECT_EQ(now, 25.0);
  // The plug-in's window is closed here, so the cursor cannot be moved.
  EXPECT_EQ(PlumeOfx_TimeLineSuite()->gotoTime(plugin_, 3.0), kOfxStatFailed);

  const OfxMultiThreadSuiteV1& threads = *PlumeOfx_MultiThreadSuite();
  int calls[3] = {0, -1, -1};
  // Eight threads are asked for, but the function runs once, as index 0 of 1, and the suite
  // answers failed. The work is still done in full, because the function is told that it is the
  // sole part.
  EXPECT_EQ(threads.multiThread(CountCalls, 8, calls), kOfxStatFailed);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 0);
  EXPECT_EQ(calls[2], 1);
  unsigned cpus = 0;
  // The count is filled in although the status says failed, so the two are checked separately.
  EXPECT_EQ(threads.multiThreadNumCPUs(&cpus), kOfxStatFailed);
  EXPECT_EQ(cpus, 2u);
  EXPECT_EQ(threads.multiThreadIsSpawnedThread(), 0);
  OfxMutexHandle mutex = nullptr;
  EXPECT_EQ(threads.mutexCreate(&mutex, 0), kOfxStatFailed);

  const OfxProgressSuiteV1& progress = *PlumeOfx_ProgressSuite();
  EXPECT_EQ(progress.progressStart(plugin_, "Working"), kOfxStatFailed);  // no parameter window
  // With no dialog to show, the start fails but updates still answer OK, so a plug-in that ignores
  // the first answer can carry on.
  EXPECT_EQ(progress.progressUpdate(plugin_, 0.5), kOfxStatOK);
  EXPECT_EQ(progress.progressEnd(plugin_), kOfxStatFailed);
  EXPECT_EQ(progress.progressStart(nullptr, "Working"), kOfxStatErrBadHandle);

  OfxPropertySetHandle set = nullptr;
  EXPECT_EQ(PlumeOfx_HWndInteractSuite()->interactGetPropertySet(plugin_, &set), kOfxStatOK);
  EXPECT_NE(set, nullptr);
  OfxPropertySetHandle again = nullptr;
  // The second request must return the same handle: the property set stays with the plug-in and is
  // not made anew for each call.
  PlumeOfx_HWndInteractSuite()->interactGetPropertySet(plugin_, &again);
  EXPECT_EQ(again, set);
}

// While the parameter window is open, progress shows a dialog with the
// plug-in's label, a meter that follows the updates and a Cancel button: a
// click on it makes the next update answer no; the end closes the dialog
// (and answers failed, as every end does). A second start replaces the dialog.
TEST_F(SmallSuitesTest, ProgressShowsADialogWhileTheWindowIsOpenAndItsCancelStopsThePlugIn) {
  const OfxProgressSuiteV1& progress = *PlumeOfx_ProgressSuite();
  plugin_->user_interface_open = 1;
  // Counts top-level windows of the dialog class by continuing the search after the last one
  // found. The search covers the whole desktop, so a dialog left open by an earlier test would be
  // counted too.
  auto shownDialogs = [] {
    int n = 0;
    for (HWND w = FindWindowW(kProgressMeterDialogClass, nullptr); w; w = FindWindowExW(nullptr, w, kProgressMeterDialogClass, nullptr))
      ++n;
    return n;
  };
  ASSERT_EQ(progress.progressStart(plugin_, "Working hard"), kOfxStatOK);
  ASSERT_EQ(progress.progressStart(plugin_, "Working hard"), kOfxStatOK);
  EXPECT_EQ(shownDialogs(), 1) << "a second start left the first dialog";
  HWND dialog = FindWindowW(kProgressMeterDialogClass, nullptr);
  ASSERT_NE(dialog, nullptr);
  wchar_t label[64] = {};
  GetWindowTextW(GetDlgItem(dialog, kProgressMeterLabelId), label, 64);
  EXPECT_STREQ(label, L"Working hard");
  EXPECT_EQ(progress.progressUpdate(plugin_, 0.257), kOfxStatOK);
  // The meter shows whole percent, truncated: 0.257 is 25.7 percent and gives 25, not 26.
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kProgressMeterBarId), PBM_GETPOS, 0, 0), 25);
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  // The click is posted, not sent, so it waits in this thread's queue until the next update pumps
  // messages. A button needs both the press and the release within its area to count as clicked;
  // the point 4,4 is relative to the button.
  PostMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(progress.progressUpdate(plugin_, 0.5), kOfxStatReplyNo);  // the update reads the click
  EXPECT_EQ(progress.progressEnd(plugin_), kOfxStatFailed);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(progress.progressUpdate(plugin_, 0.75), kOfxStatOK);  // nothing shown, nothing to cancel
  EXPECT_EQ(progress.progressUpdate(nullptr, 0.75), kOfxStatErrBadHandle);
  EXPECT_EQ(progress.progressEnd(nullptr), kOfxStatErrBadHandle);
  // A dialog never ended goes with the plug-in object.
  ASSERT_EQ(PlumeOfx_TavroProgressSuite()->progressStart(plugin_, "Left open", nullptr), kOfxStatOK);
  // Clearing the flag first shows that the plug-in's destructor closes the dialog even though the
  // window counts as closed.
  plugin_->user_interface_open = 0;
  delete plugin_;
  // Keeps TearDown from deleting the object a second time.
  plugin_ = nullptr;
  EXPECT_EQ(shownDialogs(), 0);
}

// A second start replaces the dialog, and the program's windows stay held
// under the one that replaces it until the end; an end after the parameter
// window closed still gives them back; a progress out of 0 to 1 (a plug-in's
// own figure) sets the meter to its nearer end.
TEST_F(SmallSuitesTest, TheWindowsStayHeldUntilTheEndAndAWildProgressSetsTheMeterToAnEnd) {
  const OfxProgressSuiteV1& progress = *PlumeOfx_ProgressSuite();
  // A visible, enabled top-level window of this thread stands for the program's own. STATIC is a
  // class of the system, so nothing has to be registered.
  HWND program = CreateWindowExW(0, L"STATIC", L"the program's window", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(program, nullptr);
  plugin_->user_interface_open = 1;
  ASSERT_EQ(progress.progressStart(plugin_, "First"), kOfxStatOK);
  EXPECT_FALSE(IsWindowEnabled(program)) << "the first dialog left the program's window taking input";
  // Replacing the dialog must neither release the held windows in between nor forget which ones to
  // release, or the program window would stay disabled after the end.
  ASSERT_EQ(progress.progressStart(plugin_, "Second"), kOfxStatOK);
  EXPECT_FALSE(IsWindowEnabled(program)) << "the second dialog left the program's window taking input";
  HWND dialog = FindWindowW(kProgressMeterDialogClass, nullptr);
  ASSERT_NE(dialog, nullptr);
  // Taken after the second start, because the controls of the first dialog are gone with it.
  HWND meter = GetDlgItem(dialog, kProgressMeterBarId);
  struct WildProgress {
    double progress;
    LRESULT shown;
  };
  // The limit has to be applied before converting to an integer: 1e12 as percent is 1e14, beyond a
  // 32-bit int, and such a conversion is undefined in C++. NaN fails every ordered comparison, so
  // it needs a path that leads to 0.
  const WildProgress kWild[] = {{1e12, 100}, {-1e12, 0}, {2.0, 100}, {-0.5, 0}, {std::nan(""), 0}};
  for (const WildProgress& w : kWild) {
    EXPECT_EQ(progress.progressUpdate(plugin_, w.progress), kOfxStatOK) << w.progress;
    EXPECT_EQ(SendMessageW(meter, PBM_GETPOS, 0, 0), w.shown) << w.progress;
  }
  EXPECT_EQ(progress.progressEnd(plugin_), kOfxStatFailed);
  EXPECT_TRUE(IsWindowEnabled(program)) << "the end left the program's window held";
  // The parameter window closed while the plug-in worked: its end still closes the dialog.
  ASSERT_EQ(progress.progressStart(plugin_, "Window closes"), kOfxStatOK);
  // The flag changes between start and end, so the end has to go by whether a dialog exists and
  // not by the flag.
  plugin_->user_interface_open = 0;
  EXPECT_EQ(progress.progressEnd(plugin_), kOfxStatFailed);
  EXPECT_EQ(FindWindowW(kProgressMeterDialogClass, nullptr), nullptr) << "the dialog outlived the plug-in's end";
  EXPECT_TRUE(IsWindowEnabled(program)) << "the end after the window closed left the program's window held";
  DestroyWindow(program);
}

// An update pumps only the dialog's own messages: a close posted to the
// program's frame meanwhile (one that would free the plug-in under its work)
// waits for the program's loop, while a click on Cancel still reaches the dialog.
LRESULT CALLBACK ProgressTestFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Notes the close as a property on the window and swallows it. The default handling would
  // destroy the frame, and the test could no longer ask it whether the message had arrived.
  if (message == WM_CLOSE) {
    SetPropW(window, L"closed", reinterpret_cast<HANDLE>(1));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(SmallSuitesTest, AnUpdateLeavesTheProgramsPostedMessagesForItsLoop) {
  const OfxProgressSuiteV1& progress = *PlumeOfx_ProgressSuite();
  WNDCLASSW frameClass{};
  frameClass.lpfnWndProc = ProgressTestFrameProc;
  frameClass.hInstance = GetModuleHandleW(nullptr);
  frameClass.lpszClassName = L"Tavro.ProgressTestFrame";
  RegisterClassW(&frameClass);
  HWND frame = CreateWindowExW(0, frameClass.lpszClassName, L"the program's frame", WS_POPUP | WS_VISIBLE, 0, 0, 80,
                               40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(frame, nullptr);
  plugin_->user_interface_open = 1;
  ASSERT_EQ(progress.progressStart(plugin_, "Working"), kOfxStatOK);
  HWND cancel = GetDlgItem(FindWindowW(kProgressMeterDialogClass, nullptr), IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  // The close is posted ahead of the click, so it lies first in the queue. The update must pass
  // over it to reach the click, which a pump that simply took messages in order would not do.
  PostMessageW(frame, WM_CLOSE, 0, 0);
  PostMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(progress.progressUpdate(plugin_, 0.5), kOfxStatReplyNo) << "the Cancel click did not reach the dialog";
  // Checked before the loop below runs, while the close should still be waiting.
  EXPECT_EQ(GetPropW(frame, L"closed"), nullptr) << "the update ran the frame's close under the plug-in's work";
  EXPECT_EQ(progress.progressEnd(plugin_), kOfxStatFailed);
  // Plays the part of the program's loop once the progress has ended, taking messages for the
  // frame alone.
  MSG message;
  while (PeekMessageW(&message, frame, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_NE(GetPropW(frame, L"closed"), nullptr) << "the close was lost, not left for the program's loop";
  // A property should be removed before its window is destroyed, and the class can be unregistered
  // only when no window of it is left, hence this order.
  RemovePropW(frame, L"closed");
  DestroyWindow(frame);
  UnregisterClassW(frameClass.lpszClassName, GetModuleHandleW(nullptr));
}

}  // namespace
