// The managed side's stand-in: the root's and the project object's faces
// called slot by slot through their tables, as the managed script host binds
// to them, against a real project with its undo store.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/mixerhold.h"
#include "audio/transportmodelservice.h"
#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"
#include "media/metadataitems.h"
#include "kernel/transport/qztransportsuspend.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/services/transport.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "persistence/undocommands.h"
#include "scripting/application.h"
#include "scripting/host.h"
#include "scripting/project.h"
#include "scripting/projectslots.h"
#include "scripting/rootsettings.h"
#include "scripting/rootslots.h"
#include "scripting/scriptoutput.h"
#include "scripting/scriptprogram.h"
#include "scripting/tests/scriptprojectfixture.h"
#include "timeline/headers/trackgroup.h"

namespace {

using scripttest::Narrow;

// Takes over a BSTR a slot handed out: copies it by its stored length and frees it. A null gives
// the empty string, so where null and empty must be told apart the rows look at the pointer
// itself. The caller's variable still holds the freed address afterwards, so it has to be
// overwritten or set to null before anything else frees it.
std::wstring Take(BSTR text) {
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  return out;
}

// Owns one BSTR for the length of a call. A temporary in a CallSlot argument list lives until the
// whole expression ends, so the text is still there while the slot runs and is freed right after.
// One object stands for one allocation, which is why it travels by const reference.
class Bstr {
 public:
  // The length is passed explicitly, so an empty text becomes a real zero-length BSTR and not a
  // null. Rows that want a null argument write static_cast<BSTR>(nullptr) instead, and several
  // slots answer the two differently.
  explicit Bstr(const std::wstring& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(text_); }
  // Lends the pointer without giving it up; the destructor still frees it.
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

// A text argument goes to the slot as the BSTR itself.
template <class T>
T Pass(const T& value) {
  return value;
}
// A plain function wins over the template for an equal match, so a Bstr is turned into its pointer
// here. Through the template the wrapper class itself would become a parameter type of the slot's
// signature.
inline BSTR Pass(const Bstr& text) { return text; }

// Builds the function type from the argument types alone, so nothing checks a row against the
// slot's real signature. The types at the call must therefore be exact: 0L for a LONG, 0LL or
// kSecond for a 64-bit time, and a cast null for a pointer, since a bare nullptr or 0 would
// produce another signature. Results are read as HRESULT, also where the slot answers a count or a
// plain number.
template <class... A>
HRESULT CallTyped(void* face, int slot, A... args) {
  using Fn = HRESULT(STDMETHODCALLTYPE*)(void*, A...);
  // A COM interface pointer points at an object whose first field is the address of its function
  // table, hence the two levels of indirection.
  const ScriptSlot* table = *static_cast<const ScriptSlot* const*>(face);
  // The face goes along as the first argument because it is the method's this pointer; a face must
  // be called through its own table, not another's.
  return reinterpret_cast<Fn>(table[slot])(face, args...);
}

// Slot `slot` of the interface at `face`, called with its own signature.
template <class... A>
HRESULT CallSlot(void* face, int slot, const A&... args) {
  return CallTyped(face, slot, Pass(args)...);
}

// Collects what scripts print, so that a row can compare it. The fixture owns it as a member and
// installs its address, and TearDown installs the former output again before the member is gone.
struct RecordingOutput final : IScriptOutput {
  HRESULT Write(const wchar_t* text) override {
    printed += text;
    return S_OK;
  }
  HRESULT Clear() override {
    printed.clear();
    return S_OK;
  }
  std::wstring printed;
};

// One row: the slot, its call, the result it answers and what it did.
struct SlotCase {
  // The number is used for the failure trace alone; the slot really called is the one written
  // inside the lambda, so the two have to be changed together.
  int slot;
  const char* what;
  // Deferred until RunCases reaches the row. The lambdas capture the test's locals by reference,
  // so a row can use an id or a text that an earlier row stored.
  std::function<HRESULT()> call;
  // Evaluated while the table is being built, before the first row runs. A slot call written here,
  // as for colour 3 in the colour 5 row, therefore happens ahead of the calls in the rows.
  HRESULT expected;
  // Runs after the call, and may call further slots to read a change back; null when the result
  // says enough.
  std::function<void()> effect;
};

// Typed constants, because CallTyped derives the slot's parameters from them: times go as 64 bits,
// track kinds as LONG. Ten million units make one second, so 3 * kSecond is 30000000.
constexpr int64_t kSecond = 10000000;
constexpr LONG kAudio = 2, kVideo = 3;

// Holds one root and three faces for a test: the root's two, and the project's, which is a
// separate object. The tests reach them by slot number, where 0, 1 and 2 are QueryInterface,
// AddRef and Release as on any COM interface. Each pointer here carries one reference of its own,
// which TearDown gives back.
class SlotOrderTest : public scripttest::ScriptProjectTest {
 protected:
  // The base class comes first. The live count is read before the root is made, so that TearDown
  // can expect exactly this number again once the root and what hangs on it are released.
  void SetUp() override {
    ScriptProjectTest::SetUp();
    liveBefore_ = ScriptObject::LiveCount();
    savedOutput_ = ScriptOutput_Install(&output);
    root = ScriptRoot::Create();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->QueryInterface(kIidTavroCom, &tavro), S_OK);
    ASSERT_EQ(root->QueryInterface(kIidFileUtilities, &files), S_OK);
    // The project object as scripts get it (Tavro.Project), asked for its face.
    VARIANT got;
    ASSERT_EQ(root->CallMember(L"Project", DISPATCH_PROPERTYGET, nullptr, 0, &got), S_OK);
    // ASSERT, because the next line reads the union as a dispatch pointer, which holds just for
    // this variant type.
    ASSERT_EQ(V_VT(&got), VT_DISPATCH);
    ASSERT_EQ(V_DISPATCH(&got)->QueryInterface(kIidProjectCom, &proj), S_OK);
    // Drops the reference the property call returned; proj keeps the one its own QueryInterface
    // took.
    VariantClear(&got);
  }
  // Also runs when an ASSERT in SetUp stopped half way, hence the null checks. The faces and the
  // root are released before the live count is compared, and the comparison comes before the base
  // class takes the project down. An object a test forgot to release shows up here and not in the
  // test body.
  void TearDown() override {
    if (proj) CallSlot(proj, 2);
    if (files) CallSlot(files, 2);
    if (tavro) CallSlot(tavro, 2);
    if (root) root->Release();
    EXPECT_EQ(ScriptObject::LiveCount(), liveBefore_) << "a slot left an object behind";
    ScriptOutput_Install(savedOutput_);
    ScriptProjectTest::TearDown();
  }
  // Runs the rows in table order against one shared state, so moving or removing a row can change
  // what later rows see. The trace puts slot number and description on failures inside the effect
  // too. A failed result does not stop the run: the row's effect and the following rows still
  // execute, and an ASSERT inside an effect leaves just that lambda.
  void RunCases(const std::vector<SlotCase>& cases) {
    for (const SlotCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "slot " << c.slot << ": " << c.what);
      EXPECT_EQ(c.call(), c.expected);
      if (c.effect) c.effect();
    }
  }
  // Reads through the project face's slot 16, so it also shows what a script would see. A failed
  // read is reported and gives 0.
  LONG Width() {
    LONG width = 0;
    EXPECT_EQ(CallSlot(proj, 16, &width), S_OK);
    return width;
  }
  // Reads the project's summary directly instead of through slot 57, so that the write through
  // slot 58 is checked independently. A project without a summary, or one without this item, gives
  // the empty string.
  std::wstring Title() {
    const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr;
    return title ? title : L"";
  }
  // The next command posted to the frame, 0 for none.
  UINT PostedCommand() {
    MSG message{};
    // The loop drains this thread's queue of WM_COMMAND messages for all its windows. With several
    // waiting, the id of the last one is returned, and the next row starts with an empty queue.
    UINT command = 0;
    while (PeekMessageW(&message, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) command = LOWORD(message.wParam);
    return command;
  }

  // Comes from Create with one reference, given back last of the four in TearDown.
  ScriptRoot* root = nullptr;
  void* tavro = nullptr;
  void* files = nullptr;
  void* proj = nullptr;
  RecordingOutput output;

 private:
  LONG liveBefore_ = 0;
  IScriptOutput* savedOutput_ = nullptr;
};

// COM's identity rules, tried from both faces of the root: either face leads to the other, both
// give the same IUnknown pointer, and their counts are one count. What slot 0 hands out is
// released at once through slot 2, otherwise the live count in TearDown would not match.
TEST_F(SlotOrderTest, FacesShareTheRootsIdentityAndCounts) {
  void* other = nullptr;
  IUnknown* identity = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  for (void* face : {tavro, files}) {
    EXPECT_EQ(CallSlot(face, 0, &kIidFileUtilities, &other), S_OK);
    EXPECT_EQ(other, files);
    CallSlot(other, 2);
    EXPECT_EQ(CallSlot(face, 0, &kIidTavroCom, &other), S_OK);
    EXPECT_EQ(other, tavro);
    CallSlot(other, 2);
    EXPECT_EQ(CallSlot(face, 0, &IID_IUnknown, &other), S_OK);
    // Comparing IUnknown pointers is how COM clients decide whether two interfaces belong to the
    // same object, so the address has to be equal from either face.
    EXPECT_EQ(other, identity);
    CallSlot(other, 2);
    EXPECT_EQ(CallSlot(face, 0, &kIidProjectCom, &other), E_NOINTERFACE);
    // The variable still held the IUnknown address from the step before, so a null shows that the
    // refused query wrote its out argument.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CallSlot(face, 0, &kIidTavroCom, static_cast<void**>(nullptr)), E_POINTER);
  }
  identity->Release();
  // AddRef and Release through either face count the one object.
  const ULONG up = CallSlot(files, 1);
  // AddRef answers the count after adding, so the matching Release through the other face must
  // answer one less.
  EXPECT_EQ(static_cast<ULONG>(CallSlot(tavro, 2)), up - 1);
  // The project face: its own identifier and IUnknown; not the root's.
  EXPECT_EQ(CallSlot(proj, 0, &kIidTavroCom, &other), E_NOINTERFACE);
  // Scripts talk to the project object through IDispatch, so its face must lead there as well as
  // to its own identifier.
  EXPECT_EQ(CallSlot(proj, 0, &IID_IDispatch, &other), S_OK);
  CallSlot(other, 2);
  EXPECT_EQ(CallSlot(proj, 0, &kIidProjectCom, static_cast<void**>(nullptr)), E_POINTER);
}

// Two kinds of refusal: slots that answer E_NOTIMPL, and the stored folder slots 22 and 23, which
// check their arguments although no settings store was set up here.
TEST_F(SlotOrderTest, SlotsWithoutAnOperationHereAnswerNotImplemented) {
  const int rootSlots[] = {17, 18, 19, 60, 61, 73, 75, 76, 78, 101, 102, 103, 104, 106, 111};
  for (int slot : rootSlots) EXPECT_EQ(CallSlot(tavro, slot), E_NOTIMPL) << "root slot " << slot;
  // The stored folders' index is checked before the store is looked at.
  BSTR folder = SysAllocString(L"stale");
  // The valid indexes are 0 and 1, so 2 is the first one past the end. The out text starts as a
  // non-null pointer to show that it is cleared on this failure too.
  EXPECT_EQ(CallSlot(tavro, 22, 2L, &folder), E_INVALIDARG);
  EXPECT_EQ(folder, nullptr);
  // With a valid index the null out pointer is what gets refused, which gives E_POINTER instead of
  // E_INVALIDARG.
  EXPECT_EQ(CallSlot(tavro, 22, 0L, static_cast<BSTR*>(nullptr)), E_POINTER);
  // Both arguments are bad; the answer E_INVALIDARG shows that the index is judged before the
  // path. With a valid index a null path gives E_POINTER.
  EXPECT_EQ(CallSlot(tavro, 23, -1L, static_cast<BSTR>(nullptr)), E_INVALIDARG);
}

// A run as the managed host drives it, slot by slot, in order.
TEST_F(SlotOrderTest, ARunsSlotsOpenOneStepAndCloseIt) {
  // The counts and the width before the run; the checks are relative to them, so the fixture may
  // start with steps of its own.
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  const LONG width = Width();
  LONG value = -1;
  // One character above the accepted length. Dropping the first character with substr(1) gives the
  // longest accepted name, 128.
  const std::wstring longName(129, L'n');
  // The rows are one story and depend on their order. Slot 3 opens the run and its undo step, the
  // title and width changes fall into that step, and slot 4 closes both. The post-run flags add
  // up: 0x6 switched on, then 0x4 switched off, leaves 2. Width 5000 is held to 4096 and width 3
  // to 8. After the run, changes are refused until slot 12 allows them or slot 107 opens a step by
  // name, which slot 109 with 1 then rolls back.
  const std::vector<SlotCase> cases = {
      {9, "no run yet", [&] { return CallSlot(tavro, 9); }, S_FALSE, nullptr},
      {4, "end without a run", [&] { return CallSlot(tavro, 4); }, S_FALSE,
       [&] { EXPECT_EQ(ScriptRoot::RunningCount(), 0); }},
      {10, "post-run actions outside a run", [&] { return CallSlot(tavro, 10, 0x2L, 1L); }, S_FALSE,
       [&] { EXPECT_EQ(root->PostRunActions(), 0); }},
      {3, "begin", [&] { return CallSlot(tavro, 3); }, S_OK,
       [&] { EXPECT_EQ(ScriptRoot::RunningCount(), 1); EXPECT_TRUE(root->UndoOpen()); }},
      {3, "begin twice", [&] { return CallSlot(tavro, 3); }, E_UNEXPECTED,
       [&] { EXPECT_EQ(ScriptRoot::RunningCount(), 1); EXPECT_TRUE(root->Running()); }},
      {9, "running", [&] { return CallSlot(tavro, 9); }, S_OK, nullptr},
      {108, "the run's step is open", [&] { return CallSlot(tavro, 108); }, S_OK, nullptr},
      {107, "a second step", [&] { return CallSlot(tavro, 107, static_cast<BSTR>(nullptr)); }, E_FAIL, nullptr},
      {52, "a missing script file inside the run", [&] { return CallSlot(tavro, 52, Bstr(L"x.js"), Bstr(L"")); },
       HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
      {53, "a text compiled inside the run", [&] { return CallSlot(tavro, 53, Bstr(L"var a = 1;"), 5L, 1L, Bstr(L"")); },
       S_OK, nullptr},
      {53, "a language of no engine", [&] { return CallSlot(tavro, 53, Bstr(L"var a = 1;"), 4L, 0L, Bstr(L"")); },
       E_INVALIDARG, nullptr},
      {10, "play again and leave", [&] { return CallSlot(tavro, 10, 0x6L, 1L); }, S_OK, nullptr},
      {10, "not leave after all", [&] { return CallSlot(tavro, 10, 0x4L, 0L); }, S_OK, nullptr},
      {11, "the actions", [&] { return CallSlot(tavro, 11, &value); }, S_OK, [&] { EXPECT_EQ(value, 2); }},
      {67, "subscribe code 3 in the run", [&] { return CallSlot(tavro, 67, 3L); }, S_OK, nullptr},
      {11, "null out", [&] { return CallSlot(tavro, 11, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {57, "saved in the run", [&] { return CallSlot(tavro, 57, Bstr(L""), 0L, 0L, 1L, &value); }, S_OK,
       [&] { EXPECT_EQ(value, 1); }},
      {14, "clean after the save", [&] { return CallSlot(tavro, 14); }, 1, nullptr},
      {58, "project: a title", [&] { return CallSlot(proj, 58, 0L, Bstr(L"Slots")); }, S_OK,
       [&] { EXPECT_EQ(Title(), L"Slots"); }},
      {17, "project: width 5000", [&] { return CallSlot(proj, 17, 5000L); }, S_OK,
       [&] { EXPECT_EQ(Width(), 4096); }},
      {14, "changed", [&] { return CallSlot(tavro, 14); }, 0, nullptr},
      {15, "mark modified", [&] { return CallSlot(tavro, 15); }, S_OK, nullptr},
      {81, "report an error", [&] { return CallSlot(tavro, 81, 1L, 2L, 3L, 4L, 5L, 6L, 7L, Bstr(L"bad input")); }, S_OK,
       [&] { EXPECT_NE(Details().find(L"bad input"), std::wstring::npos); }},
      {13, "the error is known", [&] { return CallSlot(tavro, 13); }, S_OK, nullptr},
      {4, "end", [&] { return CallSlot(tavro, 4); }, S_OK,
       [&] {
         EXPECT_EQ(ScriptRoot::RunningCount(), 0);
         // Title and width were two changes, but they were made inside the run's one step, so the
         // count rises by one.
         EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
       }},
      {69, "the subscription went with the run", [&] { return CallSlot(tavro, 69, 3L); }, S_FALSE, nullptr},
      {13, "the error flag went with the run", [&] { return CallSlot(tavro, 13); }, S_FALSE, nullptr},
      {108, "no step", [&] { return CallSlot(tavro, 108); }, S_FALSE, nullptr},
      {15, "a change outside a step", [&] { return CallSlot(tavro, 15); }, E_UNEXPECTED, nullptr},
      {17, "project: width outside a step", [&] { return CallSlot(proj, 17, 640L); }, E_UNEXPECTED,
       [&] { EXPECT_EQ(Width(), 4096); }},
      {12, "allow edits outside undo", [&] { return CallSlot(tavro, 12, 1L); }, S_OK, nullptr},
      {15, "now allowed", [&] { return CallSlot(tavro, 15); }, S_OK, nullptr},
      {12, "and off again", [&] { return CallSlot(tavro, 12, 0L); }, S_OK, nullptr},
      {107, "a 129-character name", [&] { return CallSlot(tavro, 107, Bstr(longName)); }, E_INVALIDARG,
       [&] { EXPECT_EQ(CallSlot(tavro, 108), S_FALSE); }},
      {107, "a 128-character name", [&] { return CallSlot(tavro, 107, Bstr(longName.substr(1))); }, S_OK, nullptr},
      {17, "project: width 3 in the step", [&] { return CallSlot(proj, 17, 3L); }, S_OK,
       [&] { EXPECT_EQ(Width(), 8); }},
      {109, "rolled back", [&] { return CallSlot(tavro, 109, 1L); }, S_OK,
       [&] {
         // The rollback takes back just its own step: the width goes from 8 to the 4096 the
         // finished run left, not to the width from before the run.
         EXPECT_EQ(Width(), 4096);
         // A step that was rolled back leaves nothing to undo, so the count is still the one from
         // after the run.
         EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
       }},
      {109, "nothing to close", [&] { return CallSlot(tavro, 109, 0L); }, S_FALSE, nullptr},
  };
  RunCases(cases);
  // The run's step takes back all it did.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // One undo takes back both changes, which it could not if the run had stored them as separate
  // steps.
  EXPECT_EQ(Width(), width);
  EXPECT_NE(Title(), L"Slots");
}

// Walks the remaining root slots outside a run. Most rows stand alone, but some form chains:
// suspend, resume and one resume too many; subscribe, ask and unsubscribe; write and clear the
// output. Rows that need a main timeline expect E_UNEXPECTED, since the fixture has none.
TEST_F(SlotOrderTest, TheRootsOtherSlotsReachTheProgram) {
  LONG value = 0;
  int64_t time = 0, frames = 0, other = 0;
  BSTR text = nullptr;
  IUnknown* made = nullptr;
  IStream* stream = nullptr;
  // The depth may already be above 0, so the suspend and resume rows compare with this value:
  // depth + 1 after slot 33, depth after slot 34. A second resume answers S_FALSE and leaves the
  // depth alone, because a script gives back just the levels it took.
  const LONG depth = Transport_GetSuspendDepth();
  // The engine slots hold the program's transport.
  ModelServices_SetTransport(TransportClient_ModelService());
  // Its destructor clears the transport service when the test body is left, which is before the
  // fixture's TearDown runs.
  struct TransportBack {
    ~TransportBack() { ModelServices_SetTransport(nullptr); }
  } transportBack;
  // One of the disc output's classes with its last six bytes changed, and
  // with its tenth byte changed.
  const GUID discNear = {0x09962742, 0x9D17, 0x4602, {0xA2, 0x79, 0, 0, 0, 0, 0, 0}};
  // The tenth byte is the second of the last eight: 4 + 2 + 2 bytes come before them. It is 0x78
  // here against 0x79 above. Together the two rows show that slot 77 compares the first ten bytes
  // and leaves the last six out.
  const GUID discFar = {0x09962742, 0x9D17, 0x4602, {0xA2, 0x78, 0x17, 0x54, 0x99, 0x1E, 0x54, 0x6D}};
  // The rows on slot 20 write the temporary folder into the global preferences, so the startup
  // part is kept here and put back after the table has run.
  const AppStartupPrefs savedStartup = g_appPrefs.startup;
  // The locals above are shared by the rows: a value is overwritten by the next slot that answers
  // into it, so a row checks its result in its own effect. Posting slots are checked through
  // PostedCommand, which also empties the queue for the next row.
  const std::vector<SlotCase> cases = {
      {16, "version text", [&] { return CallSlot(tavro, 16, &text); }, S_OK, [&] { Take(text); }},
      {16, "null out", [&] { return CallSlot(tavro, 16, static_cast<BSTR*>(nullptr)); }, E_POINTER, nullptr},
      {71, "program path", [&] { return CallSlot(tavro, 71, &text); }, S_OK,
       [&] { EXPECT_NE(Take(text).find(L".exe"), std::wstring::npos); }},
      {110, "interface version", [&] { return CallSlot(tavro, 110, &value); }, S_OK, [&] { EXPECT_EQ(value, 128); }},
      {110, "null out", [&] { return CallSlot(tavro, 110, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {100, "language", [&] { return CallSlot(tavro, 100, &value); }, S_OK, nullptr},
      {105, "colour 5 is colour 3", [&] { return CallSlot(tavro, 105, 5L); }, CallSlot(tavro, 105, 3L), nullptr},
      {105, "colour 15", [&] { return CallSlot(tavro, 105, 15L); }, 0, nullptr},
      {29, "play", [&] { return CallSlot(tavro, 29); }, S_OK, [&] { EXPECT_EQ(PostedCommand(), CMD_TRANSPORT_PLAY); }},
      {8, "exit", [&] { return CallSlot(tavro, 8); }, S_OK, [&] { EXPECT_EQ(PostedCommand(), CMD_FILE_EXIT); }},
      {49, "post a command", [&] { return CallSlot(tavro, 49, 31002L); }, S_OK,
       [&] { EXPECT_EQ(PostedCommand(), 31002u); }},
      {50, "a name no context has", [&] { return CallSlot(tavro, 50, Bstr(L"Main"), Bstr(L"No.Such")); }, S_FALSE,
       [&] { EXPECT_EQ(PostedCommand(), 0u); }},
      {40, "the cursor without a main timeline", [&] { return CallSlot(tavro, 40, &time); }, E_UNEXPECTED, nullptr},
      {40, "null out", [&] { return CallSlot(tavro, 40, static_cast<int64_t*>(nullptr)); }, E_POINTER, nullptr},
      {41, "set the cursor", [&] { return CallSlot(tavro, 41, kSecond); }, E_UNEXPECTED, nullptr},
      {45, "a null selection out", [&] { return CallSlot(tavro, 45, &time, static_cast<int64_t*>(nullptr)); },
       E_POINTER, nullptr},
      {46, "set the selection", [&] { return CallSlot(tavro, 46, 0LL, kSecond, 0L); }, E_UNEXPECTED, nullptr},
      {39, "loop", [&] { return CallSlot(tavro, 39, 1L); }, E_UNEXPECTED, nullptr},
      {84, "a time as seconds", [&] { return CallSlot(tavro, 84, 3 * kSecond, 3L, 0L, &text); }, S_OK,
       [&] {
         // Take frees the text of slot 84 and this wraps a fresh copy, which slot 85 reads back
         // with the same format arguments. The trip from time to text and back must give exactly 3
         // * kSecond.
         const Bstr seconds(Take(text));
         EXPECT_EQ(CallSlot(tavro, 85, static_cast<BSTR>(seconds), 3L, 0L, &time), S_OK);
         EXPECT_EQ(time, 3 * kSecond);
       }},
      {86, "frames of a time", [&] { return CallSlot(tavro, 86, 2 * kSecond, &frames); }, S_OK,
       [&] {
         // Without this, a slot that answers 0 for everything would pass the round trip below.
         EXPECT_GT(frames, 0);
         EXPECT_EQ(CallSlot(tavro, 87, frames, &other), S_OK);
         EXPECT_EQ(CallSlot(tavro, 86, other, &time), S_OK);
         // The trip is closed on the frame count and not on the time, because a time need not fall
         // on a frame's edge: converting 2 seconds to frames may round, while a frame's own start
         // must lead back to the same frame.
         EXPECT_EQ(time, frames);
       }},
      {65, "write output", [&] { return CallSlot(tavro, 65, Bstr(L"hello")); }, S_OK,
       [&] { EXPECT_EQ(output.printed, L"hello"); }},
      {66, "clear output", [&] { return CallSlot(tavro, 66); }, S_OK, [&] { EXPECT_EQ(output.printed, L""); }},
      {82, "an error detail", [&] { return CallSlot(tavro, 82, Bstr(L"detail line")); }, S_OK,
       [&] {
         EXPECT_NE(Details().find(L"detail line"), std::wstring::npos);
         // A detail line is text alone. It does not raise the error flag that slot 13 reports,
         // unlike the full error report of slot 81 in the run's test.
         EXPECT_EQ(CallSlot(tavro, 13), S_FALSE);
       }},
      {83, "a null message", [&] { return CallSlot(tavro, 83, static_cast<BSTR>(nullptr), static_cast<BSTR>(nullptr)); },
       E_POINTER, nullptr},
      {70, "a null control", [&] { return CallSlot(tavro, 70, static_cast<IUnknown*>(nullptr), Bstr(L"t"), 0L, 0L); },
       E_POINTER, nullptr},
      {62, "a memory stream", [&] { return CallSlot(tavro, 62, &stream); }, S_OK,
       [&] {
         // Leaves the lambda before the null would be used; the rows after this one still run.
         ASSERT_NE(stream, nullptr);
         ULONG written = 0;
         EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
         // The stream must be writable and take the bytes in full, as scripts use it as a buffer.
         EXPECT_EQ(written, 3u);
         stream->Release();
       }},
      {62, "null out", [&] { return CallSlot(tavro, 62, static_cast<IStream**>(nullptr)); }, E_POINTER, nullptr},
      {72, "floating point reset", [&] { return CallSlot(tavro, 72); }, S_OK, nullptr},
      {59, "a file-open object", [&] { return CallSlot(tavro, 59, &made); }, S_OK,
       [&] { ASSERT_NE(made, nullptr); made->Release(); }},
      {56, "new project, null out", [&] { return CallSlot(tavro, 56, 1L, 0L, static_cast<LONG*>(nullptr)); }, E_POINTER,
       nullptr},
      {56, "new project the program refuses", [&] { return CallSlot(tavro, 56, 0L, 0L, &value); }, E_FAIL,
       [&] { EXPECT_EQ(App_CurrentProject, project); }},
      {57, "save", [&] { return CallSlot(tavro, 57, Bstr(L""), 0L, 0L, 1L, &value); }, S_OK,
       [&] { EXPECT_EQ(value, 1); }},
      {58, "save as a null path", [&] { return CallSlot(tavro, 58, static_cast<BSTR>(nullptr), &value); }, E_FAIL,
       nullptr},
      {58, "save as", [&] { return CallSlot(tavro, 58, Bstr(L"C:\\x.tvp"), &value); }, S_OK,
       [&] { EXPECT_EQ(value, 1); }},
      {53, "a script text of language 4", [&] { return CallSlot(tavro, 53, Bstr(L"1"), 4L, 0L, Bstr(L"")); },
       E_INVALIDARG, nullptr},
      {53, "a script text", [&] { return CallSlot(tavro, 53, Bstr(L"Tavro.Project.Width = 720"), 5L, 0L, Bstr(L"")); },
       S_OK, [&] { EXPECT_EQ(Width(), 720) << Narrow(Details()); }},
      {33, "suspend the engine", [&] { return CallSlot(tavro, 33); }, S_OK,
       [&] { EXPECT_EQ(Transport_GetSuspendDepth(), depth + 1); EXPECT_TRUE(HostMixerEngine_IsHeld()); }},
      {34, "resume the engine", [&] { return CallSlot(tavro, 34); }, S_OK,
       [&] { EXPECT_EQ(Transport_GetSuspendDepth(), depth); EXPECT_FALSE(HostMixerEngine_IsHeld()); }},
      {34, "resume a level the script did not take", [&] { return CallSlot(tavro, 34); }, S_FALSE,
       [&] { EXPECT_EQ(Transport_GetSuspendDepth(), depth); }},
      {36, "not recording", [&] { return CallSlot(tavro, 36, &value); }, S_OK, [&] { EXPECT_EQ(value, 0); }},
      {36, "null out", [&] { return CallSlot(tavro, 36, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {37, "engine not held", [&] { return CallSlot(tavro, 37, &value); }, S_OK, [&] { EXPECT_EQ(value, 0); }},
      {37, "null out", [&] { return CallSlot(tavro, 37, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {69, "no one subscribes yet", [&] { return CallSlot(tavro, 69, 24L); }, S_FALSE, nullptr},
      {68, "unsubscribe a counter at 0", [&] { return CallSlot(tavro, 68, 24L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 69, 24L), S_FALSE); }},
      {67, "subscribe code 24", [&] { return CallSlot(tavro, 67, 24L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 69, 24L), S_OK); }},
      {68, "unsubscribe code 24", [&] { return CallSlot(tavro, 68, 24L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 69, 24L), S_FALSE); }},
      {67, "code 25", [&] { return CallSlot(tavro, 67, 25L); }, E_INVALIDARG, nullptr},
      {68, "code -1", [&] { return CallSlot(tavro, 68, -1L); }, E_INVALIDARG, nullptr},
      {69, "code 25", [&] { return CallSlot(tavro, 69, 25L); }, E_INVALIDARG, nullptr},
      {77, "a disc class, last bytes differing", [&] { return CallSlot(tavro, 77, &discNear, &value); }, S_OK,
       [&] { EXPECT_EQ(value, 1); }},
      {77, "a class differing in byte 10", [&] { return CallSlot(tavro, 77, &discFar, &value); }, S_OK,
       [&] { EXPECT_EQ(value, 0); }},
      {77, "null out", [&] { return CallSlot(tavro, 77, &discNear, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {88, "plug-in node, null out", [&] { return CallSlot(tavro, 88, 1L, static_cast<IUnknown**>(nullptr)); },
       E_POINTER, nullptr},
      {89, "a plug-in no one has", [&] { made = reinterpret_cast<IUnknown*>(1);
         // The pointer was just set to the impossible address 1, so the null in the effect shows
         // that the slot clears its out argument even when it answers S_FALSE. It must not be
         // released in between.
         return CallSlot(tavro, 89, 1L, Bstr(L"No Such Plug-In"), &made); }, S_FALSE,
       [&] { EXPECT_EQ(made, nullptr); }},
      {89, "a class id no one has",
       [&] { return CallSlot(tavro, 89, 1L, Bstr(L"{00000000-0000-0000-0000-00000000000A}"), &made); }, S_FALSE, nullptr},
      {89, "a null name", [&] { return CallSlot(tavro, 89, 1L, static_cast<BSTR>(nullptr), &made); }, E_INVALIDARG,
       nullptr},
      {89, "null out", [&] { return CallSlot(tavro, 89, 1L, Bstr(L"x"), static_cast<IUnknown**>(nullptr)); }, E_POINTER,
       nullptr},
      // The program's GUI thread has COM started; the test's starts it for this row.
      {112, "a shell link", [&] { CoInitialize(nullptr); return CallSlot(tavro, 112, &made); }, S_OK,
       [&] {
         ASSERT_NE(made, nullptr);
         // A second interface on the same object, with a reference of its own, so both link and
         // made are released.
         IShellLinkW* link = nullptr;
         EXPECT_EQ(made->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&link)), S_OK);
         if (link) link->Release();
         made->Release();
         // Balances the CoInitialize in this row's call, and comes after the releases because the
         // object must be gone before COM is shut down on this thread.
         CoUninitialize();
       }},
      {112, "null out", [&] { return CallSlot(tavro, 112, static_cast<IUnknown**>(nullptr)); }, E_POINTER, nullptr},
      {20, "the temporary folder preference", [&] {
         // A preference that is set wins over the system's folder and comes back as written; the
         // next row empties it and expects what GetTempPathW gives.
         lstrcpyW(g_appPrefs.startup.tempFolder, L"C:\\scratch\\");
         return CallSlot(tavro, 20, &text); }, S_OK, [&] { EXPECT_EQ(Take(text), L"C:\\scratch\\"); }},
      {20, "none set: the system's", [&] { g_appPrefs.startup.tempFolder[0] = 0; return CallSlot(tavro, 20, &text); },
       S_OK, [&] { wchar_t temp[MAX_PATH]; GetTempPathW(MAX_PATH, temp); EXPECT_EQ(Take(text), temp); }},
      {21, "my documents", [&] { return CallSlot(tavro, 21, static_cast<LONG>(CSIDL_PERSONAL), &text); }, S_OK,
       [&] {
         wchar_t folder[MAX_PATH] = {};
         // The expected folder is asked of the shell here, so the row holds on any machine and for
         // any user.
         SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder);
         EXPECT_EQ(Take(text), folder);
       }},
      {21, "application data: a folder of the program's inside", [&] {
         return CallSlot(tavro, 21, static_cast<LONG>(CSIDL_APPDATA), &text); }, S_OK,
       [&] {
         wchar_t folder[MAX_PATH] = {};
         SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
         // Taken once into a local, since Take frees the text and both checks below need it.
         const std::wstring got = Take(text);
         // rfind with position 0 can match at the start alone, so a result of 0 means that the
         // answer begins with the application data folder.
         EXPECT_EQ(got.rfind(folder, 0), 0u) << Narrow(got);
         // The folder has to exist by the time the slot answers, so a script can write into it
         // without making it first.
         EXPECT_NE(GetFileAttributesW(got.c_str()), INVALID_FILE_ATTRIBUTES);
       }},
      {21, "an id with flag bits", [&] { return CallSlot(tavro, 21, static_cast<LONG>(CSIDL_FLAG_CREATE), &text); },
       E_INVALIDARG, nullptr},
  };
  RunCases(cases);
  // Has to come after RunCases, because the lambdas change the preferences when they run and not
  // when the table is built.
  g_appPrefs.startup = savedStartup;
}

// The ten slots from 90 to 99 share one shape: a single out pointer, refused when null, and
// otherwise a new object with one reference.
TEST_F(SlotOrderTest, TheFactorySlotsMakeOneObjectEach) {
  for (int slot = 90; slot <= 99; ++slot) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    void* made = nullptr;
    EXPECT_EQ(CallSlot(tavro, slot, static_cast<void**>(nullptr)), E_POINTER);
    // ASSERT, since the object is used right after; a failure ends the test instead of calling
    // through a null table.
    ASSERT_EQ(CallSlot(tavro, slot, &made), S_OK);
    ASSERT_NE(made, nullptr);
    // The project comes as its face, its table already bound.
    if (slot == 90) {
      // No count can be -1, so the 0 read below was really written by the slot. Calling slot 6 on
      // the new object also shows that it is a usable project face.
      LONG tracks = -1;
      EXPECT_EQ(CallSlot(made, 6, &tracks), S_OK);
      EXPECT_EQ(tracks, 0);
    }
    // Release answers the references left. A 0 means the slot kept none for itself, and the live
    // count in TearDown depends on that.
    EXPECT_EQ(CallSlot(made, 2), 0) << "the caller holds the one reference";
  }
}

// The dialog slots 3 to 5 are tried with a null out pointer alone, which is refused with an error
// and needs nobody to answer a dialog. Slots 3 and 4 answer E_FAIL and slot 5 E_POINTER, so the
// codes are not interchangeable.
TEST_F(SlotOrderTest, FileUtilitiesCheckOutsAndMeasureDisks) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Filled by the rows for slots 6 and 7 in this order; the total is compared with the free space
  // of the row before, so the free row must stay ahead.
  int64_t free = 0, total = 0;
  LONG type = -5;
  const std::vector<SlotCase> cases = {
      {3, "open, null out", [&] { return CallSlot(files, 3, HWND{}, Bstr(L""), Bstr(L"All|*.*"), Bstr(L""),
                                                  static_cast<BSTR*>(nullptr), &type); }, E_FAIL, nullptr},
      {4, "save, null out", [&] { return CallSlot(files, 4, HWND{}, Bstr(L""), Bstr(L""), Bstr(L""),
                                                  static_cast<BSTR*>(nullptr), &type); }, E_FAIL, nullptr},
      {5, "folder, null out", [&] { return CallSlot(files, 5, HWND{}, Bstr(L""), Bstr(L""), 0L,
                                                    static_cast<BSTR*>(nullptr)); }, E_POINTER, nullptr},
      {6, "free space", [&] { return CallSlot(files, 6, Bstr(temp), &free); }, S_OK, [&] { EXPECT_GT(free, 0); }},
      {7, "total space", [&] { return CallSlot(files, 7, Bstr(temp), &total); }, S_OK,
       [&] { EXPECT_GE(total, free); }},
      {6, "null out", [&] { return CallSlot(files, 6, Bstr(temp), static_cast<int64_t*>(nullptr)); }, E_POINTER, nullptr},
  };
  RunCases(cases);
}

// Runs the project face's slots inside one open undo step, mostly as pairs: a write through one
// slot, then a read back through its neighbour in the row's effect. Out-of-range input is either
// held to a limit, as height 5000 to 4096 and pixel aspect 10 to 4, or refused with the old value
// kept, depending on the slot.
TEST_F(SlotOrderTest, TheProjectSlotsReadAndChangeTheProject) {
  // These carry values between rows. a first takes the untitled answer, then the id of the first
  // audio track that slot 9 removes; c keeps the video track's id until the row that reads the
  // first track has compared it, and is reused after that.
  LONG a = 0, b = 0, c = 0, d = 0;
  int64_t time = -1;
  double real = 0;
  float amount = 0;
  // Starts non-null so that the path row can show the slot writing null for an untitled project.
  BSTR text = SysAllocString(L"stale");
  IUnknown* made = nullptr;
  // Longer than a title may be; the row on slot 58 still succeeds and stores the first 1023
  // characters.
  const std::wstring longText(5000, L'x');
  // Opens the step by hand. Without it the changing slots would answer E_UNEXPECTED, as the run's
  // test shows for the width.
  ASSERT_EQ(CallSlot(tavro, 107, static_cast<BSTR>(nullptr)), S_OK);
  // The track rows build on each other. The audio track comes first; the video track with index -1
  // goes to 0, in front of it; index 99 is cut to the end, 2. That makes three tracks with the
  // video track first, and slot 9 brings them back to two.
  const std::vector<SlotCase> cases = {
      {3, "length", [&] { return CallSlot(proj, 3, &time); }, S_OK, [&] { EXPECT_EQ(time, 0); }},
      {3, "null out", [&] { return CallSlot(proj, 3, static_cast<int64_t*>(nullptr)); }, E_POINTER, nullptr},
      {4, "untitled", [&] { return CallSlot(proj, 4, &a); }, S_OK, [&] { EXPECT_EQ(a, 1); }},
      {5, "an untitled project's path", [&] { return CallSlot(proj, 5, &text); }, S_OK, [&] { EXPECT_EQ(text, nullptr); }},
      {8, "an audio track", [&] { return CallSlot(proj, 8, kAudio, static_cast<LONG*>(nullptr), &a); }, S_OK,
       [&] { EXPECT_EQ(project->tracks->count, 1); }},
      {8, "a video track without an index", [&] { b = -1; return CallSlot(proj, 8, kVideo, &b, &c); }, S_OK,
       [&] { EXPECT_EQ(b, 0); }},
      {8, "an index past the end", [&] { b = 99; return CallSlot(proj, 8, kAudio, &b, &d); }, S_OK,
       [&] { EXPECT_EQ(b, 2); }},
      {6, "count", [&] { return CallSlot(proj, 6, &b); }, S_OK, [&] { EXPECT_EQ(b, 3); }},
      {7, "the first track", [&] { return CallSlot(proj, 7, 0L, &b, &d); }, S_OK,
       [&] { EXPECT_EQ(b, c); EXPECT_EQ(d, kVideo); }},
      {7, "past the end", [&] { return CallSlot(proj, 7, 3L, &b, &d); }, E_FAIL, nullptr},
      {7, "a null out", [&] { return CallSlot(proj, 7, 0L, &b, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {9, "remove the first audio track", [&] { return CallSlot(proj, 9, a); }, S_OK,
       [&] { EXPECT_EQ(project->tracks->count, 2); }},
      {9, "an id no track has", [&] { return CallSlot(proj, 9, 999999L); }, E_FAIL, nullptr},
      {10, "the video bus", [&] { return CallSlot(proj, 10, 3L, &b); }, S_OK, [&] { EXPECT_EQ(b, 1); }},
      {10, "a kind of bus there is not", [&] { return CallSlot(proj, 10, 9L, &b); }, E_UNEXPECTED, nullptr},
      {12, "a bus of kind 7", [&] { return CallSlot(proj, 12, 7L, 0UL, 0UL, 0UL, 0UL, &b, &d); }, E_NOTIMPL, nullptr},
      {15, "frame rate 25", [&] { return CallSlot(proj, 15, 25.0); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 14, &real), S_OK); EXPECT_DOUBLE_EQ(real, 25.0); }},
      {19, "height 5000", [&] { return CallSlot(proj, 19, 5000L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 18, &b), S_OK); EXPECT_EQ(b, 4096); }},
      {21, "pixel aspect 10", [&] { return CallSlot(proj, 21, 10.0); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 20, &real), S_OK); EXPECT_DOUBLE_EQ(real, 4.0); }},
      {23, "field order 2", [&] { return CallSlot(proj, 23, 2L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 22, &b), S_OK); EXPECT_EQ(b, 2); }},
      {25, "rotation 1", [&] { return CallSlot(proj, 25, 1L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 24, &b), S_OK); EXPECT_EQ(b, 1); }},
      {44, "audio 1000 Hz", [&] { return CallSlot(proj, 44, 1000L, 16L); }, E_INVALIDARG, nullptr},
      {43, "the audio format", [&] { return CallSlot(proj, 43, &b, &d); }, S_OK,
       [&] { EXPECT_GE(b, 2000); EXPECT_TRUE(d == 8 || d == 16 || d == 24) << d; }},
      {43, "a null out", [&] { return CallSlot(proj, 43, &b, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {46, "master bus mode 3", [&] { return CallSlot(proj, 46, 3L); }, E_FAIL, nullptr},
      {56, "tempo 300", [&] { return CallSlot(proj, 56, 1L, 0LL, 300.0, 4L, 4L); }, E_FAIL, nullptr},
      {56, "a time format", [&] { return CallSlot(proj, 56, 6L, 0LL, 90.0, 3L, 4L); }, S_OK,
       [&] {
         // Reads all five parts of the time format at once, as slot 55 refuses the call if one out
         // pointer is null. c is overwritten here, so the video track's id is no longer needed at
         // this point.
         EXPECT_EQ(CallSlot(proj, 55, &b, &time, &real, &c, &d), S_OK);
         EXPECT_EQ(b, 6);
         EXPECT_DOUBLE_EQ(real, 90.0);
         EXPECT_EQ(c, 3);
       }},
      {55, "a null out", [&] { return CallSlot(proj, 55, &b, &time, &real, &c, static_cast<LONG*>(nullptr)); }, E_FAIL,
       nullptr},
      {58, "a 5,000-character title", [&] { return CallSlot(proj, 58, 0L, Bstr(longText)); }, S_OK,
       [&] {
         EXPECT_EQ(CallSlot(proj, 57, 0L, &text), S_OK);
         EXPECT_EQ(Take(text).size(), 1023u);
         // Take has freed the text. The pointer is cleared because the variable is freed once more
         // after the table.
         text = nullptr;
       }},
      {62, "first CD track 100", [&] { return CallSlot(proj, 62, 100L); }, E_FAIL, nullptr},
      {62, "first CD track 5", [&] { return CallSlot(proj, 62, 5L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 61, &b), S_OK); EXPECT_EQ(b, 5); }},
      {60, "a catalog text", [&] { return CallSlot(proj, 60, Bstr(L"0123456789012")); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 59, &text), S_OK); EXPECT_EQ(Take(text), L"0123456789012"); text = nullptr; }},
      {64, "an empty recorded-files folder", [&] { return CallSlot(proj, 64, Bstr(L"")); }, S_OK, nullptr},
      {65, "insert time without a main timeline", [&] { return CallSlot(proj, 65, 0LL, kSecond, 1L); }, E_FAIL, nullptr},
      {66, "a copy to a null path", [&] { return CallSlot(proj, 66, static_cast<BSTR>(nullptr), 0L, &b); }, E_POINTER,
       nullptr},
      {66, "a copy", [&] { return CallSlot(proj, 66, Bstr(L"C:\\copy.tvp"), 0L, &b); }, S_OK, [&] { EXPECT_EQ(b, 1); }},
      {71, "event groups", [&] { return CallSlot(proj, 71, &b); }, S_OK, [&] { EXPECT_EQ(b, 0); }},
      {76, "markers, null out", [&] { return CallSlot(proj, 76, 1L, static_cast<void**>(nullptr)); }, E_FAIL, nullptr},
      {76, "regions", [&] { return CallSlot(proj, 76, 2L, &made); }, S_OK,
       [&] { ASSERT_NE(made, nullptr); made->Release(); }},
      {78, "3-D mode 2", [&] { return CallSlot(proj, 78, 2L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 77, &b), S_OK); EXPECT_EQ(b, 2); }},
      {80, "swap in mode 2", [&] { return CallSlot(proj, 80, 2L, 1L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 79, 2L, &b), S_OK); EXPECT_EQ(b, 1); }},
      {82, "crosstalk in mode 2", [&] { return CallSlot(proj, 82, 2L, 0.5f); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 81, 2L, &amount), S_OK); EXPECT_FLOAT_EQ(amount, 0.5f); }},
      {84, "crosstalk on in mode 2", [&] { return CallSlot(proj, 84, 2L, 1L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 83, 2L, &b), S_OK); EXPECT_EQ(b, 1); }},
  };
  RunCases(cases);
  // Null by now if the rows went as expected, which SysFreeString accepts and ignores.
  SysFreeString(text);
  // The 1 asks slot 109 for a rollback instead of a normal close, so the project is as before the
  // test.
  EXPECT_EQ(CallSlot(tavro, 109, 1L), S_OK);
  // The project may have no track list at all after the rollback; that counts as no tracks.
  EXPECT_EQ(project->tracks ? project->tracks->count : 0, 0) << "the rolled-back step takes the tracks back";
}

// The layout, help and plug-in list slots reach the program around the
// scripts; what the frame does with them is the program's (the script
// journeys check it).
TEST_F(SlotOrderTest, LayoutHelpAndPlugInListSlotsAskTheProgram) {
  // An invented handle value. The fixture's program records it for the comparison and no window
  // needs to stand behind it.
  const HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
  // Differs from the slot's own refusals, so the row shows that the program's error code reaches
  // the caller unchanged.
  const HRESULT damaged = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  // The fixture's program records what it is asked, and its lists grow over the rows. After one
  // good path the list has one entry, and it must still have one after the empty and the null
  // path, which are refused before the program is asked. Rows that make the program fail set the
  // good result again in their effect, because later rows and the calls by name rely on it.
  const std::vector<SlotCase> cases = {
      {51, "a layout file", [&] { return CallSlot(tavro, 51, Bstr(L"C:\\a.TavroWindowLayout")); }, S_OK,
       [&] { EXPECT_EQ(program_.layoutPaths, std::vector<std::wstring>{L"C:\\a.TavroWindowLayout"}); }},
      {51, "the empty path", [&] { return CallSlot(tavro, 51, Bstr(L"")); }, E_INVALIDARG,
       [&] { EXPECT_EQ(program_.layoutPaths.size(), 1u) << "nothing asked"; }},
      {51, "a null path", [&] { return CallSlot(tavro, 51, static_cast<BSTR>(nullptr)); }, E_INVALIDARG,
       [&] { EXPECT_EQ(program_.layoutPaths.size(), 1u) << "nothing asked"; }},
      {51, "a load that failed", [&] { program_.layoutResult = damaged; return CallSlot(tavro, 51, Bstr(L"b")); },
       damaged, [&] { program_.layoutResult = S_OK; }},
      {113, "a topic over a window", [&] { return CallSlot(tavro, 113, owner, 4260L); }, S_OK, [&] {
         EXPECT_EQ(program_.helpOwner, owner);
         EXPECT_EQ(program_.helpTopics, std::vector<int>{4260});
       }},
      {113, "no window: the frame's", [&] { return CallSlot(tavro, 113, static_cast<HWND>(nullptr), 3647L); }, S_OK,
       [&] { EXPECT_EQ(program_.helpOwner, nullptr); }},
      {113, "nowhere to show it", [&] {
         // The frame is taken away for this one call and put back before the row returns. With
         // neither an owner nor a frame the slot answers S_FALSE, not an error.
         const HWND frame = program_.frame;
         program_.frame = nullptr;
         const HRESULT hr = CallSlot(tavro, 113, static_cast<HWND>(nullptr), 1L);
         program_.frame = frame;
         return hr;
       }, S_FALSE, nullptr},
      {74, "a rebuild of the plug-in lists", [&] { return CallSlot(tavro, 74); }, S_OK,
       [&] { EXPECT_EQ(program_.rebuilds, 1); }},
      {74, "a rebuild that failed", [&] { program_.rebuildResult = E_FAIL; return CallSlot(tavro, 74); }, E_FAIL,
       [&] { EXPECT_EQ(program_.rebuilds, 2); program_.rebuildResult = S_OK; }},
  };
  RunCases(cases);
  // By name, as scripts call them.
  VARIANT argument, got;
  // The argument variant gets its type and value by assignment below, while got is handed to the
  // calls and must be a valid empty variant from the start.
  VariantInit(&got);
  V_VT(&argument) = VT_BSTR;
  V_BSTR(&argument) = SysAllocString(L"");
  EXPECT_EQ(root->CallMember(L"LoadWindowLayout", DISPATCH_METHOD, &argument, 1, &got), E_INVALIDARG);
  // Frees the BSTR before the same variant is reused for a number; overwriting the type first
  // would lose the string.
  VariantClear(&argument);
  V_VT(&argument) = VT_I4;
  V_I4(&argument) = 77;
  EXPECT_EQ(root->CallMember(L"ShowHelp", DISPATCH_METHOD, &argument, 1, &got), S_OK);
  EXPECT_EQ(program_.helpTopics.back(), 77);
  // With the topic as the one argument, the program gets no owner, the same as when slot 113 is
  // given a null window.
  EXPECT_EQ(program_.helpOwner, nullptr);
  EXPECT_EQ(root->CallMember(L"RebuildPlugInLists", DISPATCH_METHOD, nullptr, 0, &got), S_OK);
  // The third rebuild: two came from the rows of the table, the failed one included.
  EXPECT_EQ(program_.rebuilds, 3);
}

// Gives the settings slots a store of their own and checks them from both sides: through the
// slots, and through the store's functions for what was written. The folders 0 and 1, the path,
// the text and the option are kept apart from each other.
TEST_F(SlotOrderTest, StoredSettingsSlotsKeepTheirValuesInTheSettingsStore) {
  constexpr wchar_t kProduct[] = L"Tavro Slot Order Test";
  constexpr DWORD kVersion = 0x01000000;
  // Clears what an earlier run that stopped before its end may have left, as the first row expects
  // nothing to be stored.
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
  HQZMETRIC key = nullptr;
  ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &key), S_OK);
  // From here the settings slots read and write under this key. It must stay open until the key is
  // taken away again below.
  ScriptStoredSettings_UseKey(key);
  BSTR text = nullptr;
  // Starts at -1 so that the 0 for a missing option is seen to be written.
  LONG option = -1;
  const std::wstring longPath(300, L'p');
  // Rows that refuse a null also show that the stored value stays, as with C:\\kept.txt. A path of
  // 300 characters is accepted and cut to 259, which is MAX_PATH less the terminating null. The
  // option is written through the store's own function and read through slot 114.
  const std::vector<SlotCase> cases = {
      {22, "nothing stored yet", [&] { return CallSlot(tavro, 22, 0L, &text); }, S_OK,
       [&] { EXPECT_EQ(Take(text), L""); }},
      {23, "the second folder", [&] { return CallSlot(tavro, 23, 1L, Bstr(L"C:\\media")); }, S_OK,
       [&] {
         EXPECT_EQ(CallSlot(tavro, 22, 1L, &text), S_OK);
         EXPECT_EQ(Take(text), L"C:\\media");
         EXPECT_EQ(CallSlot(tavro, 22, 0L, &text), S_OK);
         // Writing index 1 must not reach index 0, which a store with one shared entry would get
         // wrong.
         EXPECT_EQ(Take(text), L"") << "the first stays";
       }},
      {23, "a 300-character path", [&] { return CallSlot(tavro, 23, 0L, Bstr(longPath)); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 22, 0L, &text), S_OK); EXPECT_EQ(Take(text).size(), 259u); }},
      {23, "a null path", [&] { return CallSlot(tavro, 23, 0L, static_cast<BSTR>(nullptr)); }, E_POINTER, nullptr},
      {25, "the stored path", [&] { return CallSlot(tavro, 25, Bstr(L"C:\\kept.txt")); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 24, &text), S_OK); EXPECT_EQ(Take(text), L"C:\\kept.txt"); }},
      {25, "a null path", [&] { return CallSlot(tavro, 25, static_cast<BSTR>(nullptr)); }, E_POINTER,
       [&] { EXPECT_EQ(CallSlot(tavro, 24, &text), S_OK); EXPECT_EQ(Take(text), L"C:\\kept.txt"); }},
      {80, "the stored text", [&] { return CallSlot(tavro, 80, Bstr(L"one line")); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 79, &text), S_OK); EXPECT_EQ(Take(text), L"one line"); }},
      {80, "a null text", [&] { return CallSlot(tavro, 80, static_cast<BSTR>(nullptr)); }, E_POINTER, nullptr},
      {79, "null out", [&] { return CallSlot(tavro, 79, static_cast<BSTR*>(nullptr)); }, E_POINTER, nullptr},
      {114, "no option stored", [&] { return CallSlot(tavro, 114, &option); }, S_OK, [&] { EXPECT_EQ(option, 0); }},
      {114, "an option stored", [&] { QzSetMetric(key, kMetricScriptOption, 7); return CallSlot(tavro, 114, &option); },
       S_OK, [&] { EXPECT_EQ(option, 7); }},
  };
  RunCases(cases);
  // What a run stored is there for the next: read through the store itself.
  wchar_t stored[64] = {};
  // The empty default differs from the expected text, so a missing entry would make the comparison
  // fail.
  QzGetMetricStringEx(key, kMetricScriptText, stored, 64, L"");
  EXPECT_STREQ(stored, L"one line");
  // The slots let go of the key before it is closed, otherwise the next call would use a closed
  // key.
  ScriptStoredSettings_UseKey(nullptr);
  // Without a key the slot answers an error instead of an empty text, so a script can tell a
  // missing store from a missing value.
  EXPECT_EQ(CallSlot(tavro, 79, &text), E_UNEXPECTED) << "no settings store without the program";
  QzMetric_Close(key);
  // Comes after the close, and leaves no trace of the test's product name in the user's settings.
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
}

// A memory stream holding the bytes, at its start.
IStream* StreamOf(const void* bytes, ULONG size) {
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory at the last Release, so the caller has just the stream
  // to release. A failure gives null, which the test checks before use.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  if (size) stream->Write(bytes, size, &written);
  const LARGE_INTEGER start{};
  // Writing leaves the position behind the last byte. A slot reading from there would find
  // nothing, so the stream is wound back.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Reads the whole stream wherever its position stands, and leaves the position at the end. The
// size comes from the stream, so zero bytes inside the data are kept.
std::string BytesOf(IStream* stream) {
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out, which would otherwise have to be freed here.
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  const LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  return bytes;
}

// Follows one metadata item through write, read back, a failed write, a script's write by name and
// the rollback. Slot 75 reads a given number of bytes from a stream into the item, and slot 74
// writes the item's bytes to a stream, or answers S_FALSE when there is none.
TEST_F(SlotOrderTest, ProjectMetadataSlotsMoveAnItemsBytesThroughStreams) {
  // One key as the four words the slots take, and as a script names it.
  const GUID key = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
  DWORD words[4] = {};
  // Copies the GUID as it lies in memory. On a little-endian machine the words are 0x11223344,
  // 0x77885566, 0xCCBBAA99 and 0x00FFEEDD, so the second and third do not read like the text form.
  memcpy(words, &key, sizeof(words));
  const DWORD w0 = words[0], w1 = words[1], w2 = words[2], w3 = words[3];
  const std::wstring keyText = L"{11223344-5566-7788-99AA-BBCCDDEEFF00}";
  // Cuts the sink to nothing and winds it back, so a row sees the bytes of its own call and none
  // of an earlier one. It returns the stream so that it can stand directly in the argument list.
  const auto emptied = [](IStream* stream) {
    const ULARGE_INTEGER none{};
    stream->SetSize(none);
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return stream;
  };
  IStream* sink = StreamOf(nullptr, 0);
  IStream* source = StreamOf("abcd", 4);
  // Two bytes, while its row asks for ten. The slot must report the short read before it touches
  // the stored item.
  IStream* shortSource = StreamOf("xy", 2);
  ASSERT_TRUE(sink && source && shortSource);
  // Metadata writes need an open step as well; the last checks of this test show the answer
  // without one.
  ASSERT_EQ(CallSlot(tavro, 107, static_cast<BSTR>(nullptr)), S_OK);
  // The good write consumes source, so its position stands at the end afterwards. The later rows
  // that pass it again are refused for another reason and do not depend on its content.
  const std::vector<SlotCase> cases = {
      {74, "no item yet", [&] { return CallSlot(proj, 74, w0, w1, w2, w3, emptied(sink)); }, S_FALSE,
       [&] { EXPECT_EQ(BytesOf(sink), ""); }},
      {75, "four bytes", [&] { return CallSlot(proj, 75, w0, w1, w2, w3, 4L, source); }, S_OK, nullptr},
      {74, "read back", [&] { return CallSlot(proj, 74, w0, w1, w2, w3, emptied(sink)); }, S_OK,
       [&] { EXPECT_EQ(BytesOf(sink), "abcd"); }},
      {75, "a source shorter than its length", [&] { return CallSlot(proj, 75, w0, w1, w2, w3, 10L, shortSource); },
       QZ_E_SHORTREAD, [&] {
         // Had the two bytes that could be read been stored, this would give them instead of the
         // four from the earlier row.
         EXPECT_EQ(CallSlot(proj, 74, w0, w1, w2, w3, emptied(sink)), S_OK);
         EXPECT_EQ(BytesOf(sink), "abcd") << "the item stays";
       }},
      {75, "a negative length", [&] { return CallSlot(proj, 75, w0, w1, w2, w3, -1L, source); }, E_INVALIDARG, nullptr},
      {75, "null source", [&] { return CallSlot(proj, 75, w0, w1, w2, w3, 4L, static_cast<IStream*>(nullptr)); },
       E_POINTER, nullptr},
      {74, "null sink", [&] { return CallSlot(proj, 74, w0, w1, w2, w3, static_cast<IStream*>(nullptr)); }, E_POINTER,
       nullptr},
      {74, "a script's text item", [&] {
         // The key goes at index 0 and the new value at index 1 for CallMember, that is, in the
         // order a script writes them.
         VARIANT args[2], got;
         V_VT(&args[0]) = VT_BSTR;
         V_BSTR(&args[0]) = SysAllocString(keyText.c_str());
         V_VT(&args[1]) = VT_BSTR;
         V_BSTR(&args[1]) = SysAllocString(L"hi");
         VariantInit(&got);
         IDispatch* object = nullptr;
         static_cast<IUnknown*>(proj)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
         // The IDispatch pointer is the script object itself, so it can be cast down to reach
         // CallMember. QueryInterface added a reference, which is released right after the call.
         const HRESULT put = static_cast<ScriptObject*>(object)->CallMember(L"Metadata", DISPATCH_PROPERTYPUT, args, 2, &got);
         object->Release();
         VariantClear(&args[0]);
         VariantClear(&args[1]);
         EXPECT_EQ(put, S_OK);
         // Reads by the four words what was written by the text key, which shows that both name
         // the same item. The text is stored as UTF-16 without a terminator: two characters give
         // the four bytes h, 0, i, 0.
         return CallSlot(proj, 74, w0, w1, w2, w3, emptied(sink)); }, S_OK,
       [&] { EXPECT_EQ(BytesOf(sink), std::string("h\0i\0", 4)); }},
  };
  RunCases(cases);
  EXPECT_EQ(CallSlot(tavro, 109, 1L), S_OK);
  // The step was closed by the rollback above, so this write is refused even though its arguments
  // are the ones that worked before.
  EXPECT_EQ(CallSlot(proj, 75, w0, w1, w2, w3, 4L, source), E_UNEXPECTED) << "no undo step open";
  EXPECT_EQ(CallSlot(proj, 74, w0, w1, w2, w3, emptied(sink)), S_FALSE) << "the rolled-back step takes the item back";
  sink->Release();
  source->Release();
  shortSource->Release();
}

// Covers the pixel format, the preview's size and quality, and the surround filter settings. Some
// of these live in the project's video context and come back with the undo step, while the
// window's size mode sits in global preferences that the test restores itself.
TEST_F(SlotOrderTest, ThePreviewAndSurroundFilterSlots) {
  LONG a = 0, b = 0;
  double real = 0;
  const PreviewPrefs savedPrefs = g_previewPrefs;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  // Looks the context up anew and returns a copy of its settings, so each check sees the state
  // after the latest slot call.
  const auto settings = [&] { return Project_GetVideoContext(project, active)->settings; };
  // Divisors for the preview's width and height: 2 means half size and 1 full size.
  const int32_t halves[2] = {2, 2}, whole[2] = {1, 1};
  // A stored cutoff of 0 reads as "none stored" when a step is taken back: start from one.
  project->outputFilterSettings[1] = 120;
  // Opened after the cutoff of 120 was set, so the rollback leads back to 120.
  ASSERT_EQ(CallSlot(tavro, 107, static_cast<BSTR>(nullptr)), S_OK);
  // The size rows share their setup: the first sets width 1920, field order 2 and full size, and
  // the fields row relies on it. The height row then switches to half size, which gives 1920 / 2 =
  // 960 for the width and no fields, since dropping lines leaves no interlaced picture. Refused
  // formats, qualities and size modes leave the setting as it was. Size mode 2 is refused although
  // 0 and 4 are accepted, so the valid values are not one range.
  const std::vector<SlotCase> cases = {
      {27, "float pixels", [&] { return CallSlot(proj, 27, 1L); }, S_OK,
       [&] { EXPECT_EQ(settings().pixelFormat, kQzPixelFormatFloat); }},
      {26, "read back", [&] { return CallSlot(proj, 26, &a); }, S_OK, [&] { EXPECT_EQ(a, 1); }},
      {27, "a format 2", [&] { return CallSlot(proj, 27, 2L); }, E_UNEXPECTED,
       [&] { EXPECT_EQ(settings().pixelFormat, kQzPixelFormatFloat); }},
      {27, "8-bit pixels", [&] { return CallSlot(proj, 27, 0L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 26, &a), S_OK); EXPECT_EQ(a, 0); }},
      {26, "null out", [&] { return CallSlot(proj, 26, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
      {29, "preview width at full size", [&] {
         // Width and field order are set first because the preview values read by this row and the
         // next derive from them.
         CallSlot(proj, 17, 1920L);
         CallSlot(proj, 23, 2L);
         Project_SetPreviewScale(project, active, whole, settings().playbackQuality, 0);
         return CallSlot(proj, 29, &a); }, S_OK, [&] { EXPECT_EQ(a, 1920); }},
      {32, "fields at full size", [&] { return CallSlot(proj, 32, &a); }, S_OK, [&] { EXPECT_EQ(a, 2); }},
      {30, "preview height at half size", [&] {
         Project_SetPreviewScale(project, active, halves, settings().playbackQuality, 0);
         // The expected height is computed from the context's own height, with 8 as the lowest
         // value.
         return CallSlot(proj, 30, &a); }, S_OK, [&] { EXPECT_EQ(a, std::max(8, settings().height / 2)); }},
      {29, "preview width at half size", [&] { return CallSlot(proj, 29, &a); }, S_OK, [&] { EXPECT_EQ(a, 960); }},
      {32, "no fields at half size", [&] { return CallSlot(proj, 32, &a); }, S_OK, [&] { EXPECT_EQ(a, 0); }},
      {28, "preview rate", [&] { return CallSlot(proj, 28, &real); }, S_OK,
       [&] { EXPECT_DOUBLE_EQ(real, settings().format.frameRate / std::max(1, settings().rateDivisor)); }},
      {31, "preview aspect", [&] { return CallSlot(proj, 31, &real); }, S_OK,
       [&] { EXPECT_DOUBLE_EQ(real, settings().format.pixelAspect); }},
      {33, "quality of kind 3", [&] { return CallSlot(proj, 33, 3L, &a); }, E_FAIL, nullptr},
      {34, "the context's quality: good", [&] { return CallSlot(proj, 34, 1L, 3L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 33, 1L, &a), S_OK); EXPECT_EQ(a, 3); }},
      {34, "the window's quality: best", [&] { return CallSlot(proj, 34, 2L, 4L); }, S_OK,
       [&] {
         EXPECT_EQ(CallSlot(proj, 33, 2L, &a), S_OK);
         EXPECT_EQ(a, 4);
         // The quality for the window also lands in the context as its playback quality, together
         // with the flag that puts it to use.
         EXPECT_EQ(settings().playbackQuality, 4);
         EXPECT_EQ(settings().usePlaybackQuality, 1);
         // Still 2 from the half-size row: changing the quality must not reset the preview's
         // scale.
         EXPECT_EQ(settings().scaleX, 2) << "the divisors stay";
       }},
      {34, "quality 9", [&] { return CallSlot(proj, 34, 1L, 9L); }, E_INVALIDARG, nullptr},
      {36, "size 2", [&] { b = g_previewPrefs.sizeMode; return CallSlot(proj, 36, 2L); }, E_INVALIDARG,
       [&] { EXPECT_EQ(g_previewPrefs.sizeMode, b); }},
      {36, "size -1", [&] { return CallSlot(proj, 36, -1L); }, E_INVALIDARG, nullptr},
      {36, "size 5", [&] { return CallSlot(proj, 36, 5L); }, E_INVALIDARG, nullptr},
      {36, "size quarter", [&] { return CallSlot(proj, 36, 4L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 35, &a), S_OK); EXPECT_EQ(a, 4); }},
      {36, "size full", [&] { return CallSlot(proj, 36, 0L); }, S_OK, [&] { EXPECT_EQ(g_previewPrefs.sizeMode, 0); }},
      {50, "LFE low-pass on", [&] { return CallSlot(proj, 50, 1L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 49, &a), S_OK); EXPECT_EQ(a, 1); }},
      {52, "cutoff 500 Hz, as given", [&] { return CallSlot(proj, 52, 500L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 51, &a), S_OK); EXPECT_EQ(a, 500); }},
      {54, "filter quality 7, as given", [&] { return CallSlot(proj, 54, 7L); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(proj, 53, &a), S_OK); EXPECT_EQ(a, 7); }},
      {53, "null out", [&] { return CallSlot(proj, 53, static_cast<LONG*>(nullptr)); }, E_POINTER, nullptr},
  };
  RunCases(cases);
  // Written back by hand, as the rows changed the global size mode.
  g_previewPrefs = savedPrefs;
  EXPECT_EQ(CallSlot(tavro, 109, 1L), S_OK);
  // The active context's width and the project's width as slot 16 reads it must agree again after
  // the 1920 is taken back.
  EXPECT_EQ(settings().width, Width()) << "rolled back";
  EXPECT_EQ(project->outputFilterSettings[1], 120) << "the rolled-back step takes the cutoff back";
  EXPECT_EQ(project->outputFilterSettings[0], 0);
  App_CurrentProject = nullptr;
  // The pixel format belongs to the project, so without a current one the read fails, while the
  // size mode below can still be answered.
  EXPECT_EQ(CallSlot(proj, 26, &a), E_FAIL);
  EXPECT_EQ(CallSlot(proj, 35, &a), S_OK) << "the window's size needs no project";
  // Set again before the fixture is taken down.
  App_CurrentProject = project;
}

// The program's Channel Mapping as slot 73 reaches it: the owner and the
// current project handed over, the dialog's answer returned.
class MappingProgram final : public IScriptProgram {
 public:
  HRESULT SaveProject(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT SaveProjectAs(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT SaveProjectCopy(const wchar_t*) override { return E_NOTIMPL; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void WaitForJobs() override {}
  void AfterRun() override {}
  HWND FrameWindow() override { return nullptr; }
  HRESULT Render(const wchar_t*, const QZTEMPLATE*, int64_t, int64_t, const ScriptRenderOptions&) override { return E_NOTIMPL; }
  HRESULT NewProject(bool) override { return E_NOTIMPL; }
  int AskSaveScript(const wchar_t*) override { return IDNO; }
  HRESULT ShowMultichannelBuses(HWND owner, QZPROJECT* shown) override {
    ++calls;
    seenOwner = owner;
    seenProject = shown;
    return answer;
  }
  // Set by the test before each call, so that the answer can be followed back through the slot.
  HRESULT answer = S_OK;
  int calls = 0;
  HWND seenOwner = nullptr;
  QZPROJECT* seenProject = nullptr;
};

TEST_F(SlotOrderTest, BusMappingSlotShowsTheProgramsDialogOnTheCurrentProject) {
  MappingProgram program;
  // The program is a local object, so the saved one must be installed again before this function
  // returns.
  IScriptProgram* saved = ScriptProgram_Install(&program);
  const HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
  // S_FALSE counts as success too, so a slot that reduced the answer to success or failure would
  // lose the difference. Both codes must come back as they are.
  for (HRESULT answer : {S_OK, S_FALSE}) {
    program.answer = answer;
    EXPECT_EQ(CallSlot(proj, 73, owner), answer);
    EXPECT_EQ(program.seenOwner, owner);
    EXPECT_EQ(program.seenProject, project);
  }
  App_CurrentProject = nullptr;
  // The slot refuses before it reaches the program, which the unchanged call count of 2 below
  // confirms.
  EXPECT_EQ(CallSlot(proj, 73, owner), E_UNEXPECTED) << "no project, no dialog";
  EXPECT_EQ(program.calls, 2);
  App_CurrentProject = project;
  ScriptProgram_Install(saved);
}

// Track groups and the render and capture folders, with no main timeline and, at the end, no
// current project. Three audio tracks are made first inside an open step, which the rollback
// removes again.
TEST_F(SlotOrderTest, TrackGroupAndFolderSlots) {
  LONG a = 0, b = 0, first = 0, group = -1;
  BSTR text = nullptr;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps two test processes running at once from using the same
  // folder.
  const std::wstring unmade = std::wstring(temp) + L"tavro-slot-renders-" + std::to_wstring(GetCurrentProcessId());
  // Removes an empty folder left by an earlier process with the same id, since the rows expect it
  // not to exist at first. It fails harmlessly when there is none.
  RemoveDirectoryW(unmade.c_str());
  ASSERT_EQ(CallSlot(tavro, 107, static_cast<BSTR>(nullptr)), S_OK);
  // The first pass stores its id in first, which the group's header is compared with; the other
  // two ids go to a and are not needed.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CallSlot(proj, 8, kAudio, static_cast<LONG*>(nullptr), i ? &a : &first), S_OK);
  // The group spans track indexes 0 to 1, both included, and slot 68 answers the first track's id
  // as its header. An index without a group gives S_FALSE and sets the id to 0. For the folders,
  // slot 28 stores a path, slot 27 reads it with a backslash added at the end, and slot 26
  // resolves it, making the folder when its second argument is 1.
  const std::vector<SlotCase> cases = {
      {67, "no groups", [&] { return CallSlot(proj, 67, &a); }, S_OK, [&] { EXPECT_EQ(a, 0); }},
      {68, "past the end", [&] { a = 7; return CallSlot(proj, 68, 0L, &a); }, S_FALSE, [&] { EXPECT_EQ(a, 0); }},
      {67, "one group of the first two", [&] {
         TrackGroup_MakeRange(project, 0, 1);
         return CallSlot(proj, 67, &a); }, S_OK, [&] { EXPECT_EQ(a, 1); }},
      {68, "its header", [&] { return CallSlot(proj, 68, 0L, &group); }, S_OK, [&] { EXPECT_EQ(group, first); }},
      {68, "a second group", [&] { return CallSlot(proj, 68, 1L, &b); }, S_FALSE, [&] { EXPECT_EQ(b, 0); }},
      {68, "a negative index", [&] { return CallSlot(proj, 68, -1L, &b); }, S_FALSE, nullptr},
      {69, "group without a main timeline", [&] { return CallSlot(proj, 69, &a); }, E_UNEXPECTED, nullptr},
      {70, "ungroup without a main timeline", [&] { return CallSlot(proj, 70); }, E_UNEXPECTED, nullptr},
      {28, "the render folder", [&] { return CallSlot(tavro, 28, 1L, Bstr(L"C:\\renders")); }, S_OK,
       [&] { EXPECT_EQ(CallSlot(tavro, 27, 1L, 0L, &text), S_OK); EXPECT_EQ(Take(text), L"C:\\renders\\"); }},
      {26, "as the program resolves it", [&] { return CallSlot(tavro, 26, 1L, 0L, &text); }, S_OK,
       [&] { EXPECT_EQ(Take(text), L"C:\\renders\\"); }},
      {28, "a render folder not made yet", [&] { return CallSlot(tavro, 28, 1L, Bstr(unmade.c_str())); }, S_OK,
       [&] {
         EXPECT_EQ(CallSlot(tavro, 26, 1L, 0L, &text), S_OK);
         Take(text);
         // Neither storing the path nor resolving it with 0 may create the folder; the next row
         // asks for that explicitly.
         EXPECT_EQ(GetFileAttributesW(unmade.c_str()), INVALID_FILE_ATTRIBUTES) << "not asked to make it";
       }},
      {26, "the folder made when asked", [&] { return CallSlot(tavro, 26, 1L, 1L, &text); }, S_OK,
       [&] {
         Take(text);
         EXPECT_NE(GetFileAttributesW(unmade.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
         // Takes away the folder the slot made, so that nothing stays in the temporary directory.
         RemoveDirectoryW(unmade.c_str());
       }},
      {28, "an empty path", [&] { return CallSlot(tavro, 28, 0L, Bstr(L"")); }, E_INVALIDARG, nullptr},
      {26, "the capture folder", [&] { return CallSlot(tavro, 26, 0L, 0L, &text); }, S_OK, [&] { Take(text); }},
      {26, "kind 2", [&] { text = nullptr; return CallSlot(tavro, 26, 2L, 0L, &text); }, E_INVALIDARG,
       [&] { EXPECT_EQ(text, nullptr); }},
      {27, "null out", [&] { return CallSlot(tavro, 27, 0L, 0L, static_cast<BSTR*>(nullptr)); }, E_POINTER, nullptr},
      {48, "show a range without a main timeline", [&] { return CallSlot(tavro, 48, 0LL, kSecond, 0L); }, E_UNEXPECTED,
       nullptr},
      {63, "a snapshot without a main timeline",
       [&] { a = 0; return CallSlot(tavro, 63, Bstr(L"shot.png"), 1L, kSecond, &a); }, E_UNEXPECTED,
       [&] { EXPECT_EQ(a, -1) << "no answer"; }},
      {63, "a snapshot without a status out",
       [&] { return CallSlot(tavro, 63, Bstr(L"shot.png"), 1L, kSecond, static_cast<LONG*>(nullptr)); }, E_FAIL,
       nullptr},
  };
  RunCases(cases);
  // Takes back the tracks and the group.
  EXPECT_EQ(CallSlot(tavro, 109, 1L), S_OK);
  App_CurrentProject = nullptr;
  // The codes differ without a project: counting groups answers E_INVALIDARG, resolving the render
  // folder E_FAIL.
  EXPECT_EQ(CallSlot(proj, 67, &a), E_INVALIDARG);
  EXPECT_EQ(CallSlot(tavro, 26, 1L, 0L, &text), E_FAIL);
  App_CurrentProject = project;
}

// Takes the current project away while the project face is still held, and shows that its slots
// answer with an error. They look up the current project at each call, so a face stays callable
// when the project is gone and works again when it returns.
TEST_F(SlotOrderTest, WithoutAProjectReadsFailAndUndoIsUnexpected) {
  App_CurrentProject = nullptr;
  LONG value = 0;
  int64_t time = 0;
  EXPECT_EQ(CallSlot(proj, 3, &time), E_FAIL);
  EXPECT_EQ(CallSlot(proj, 6, &value), E_FAIL);
  EXPECT_EQ(CallSlot(proj, 16, &value), E_FAIL);
  // E_FAIL here, while the same call with a project but no open step answers E_UNEXPECTED: the
  // project is looked for before the step.
  EXPECT_EQ(CallSlot(proj, 17, 640L), E_FAIL);
  EXPECT_EQ(CallSlot(tavro, 107, static_cast<BSTR>(nullptr)), E_UNEXPECTED);
  // The same path is saved successfully in the root's test, so the missing project is what makes
  // this fail.
  EXPECT_EQ(CallSlot(tavro, 58, Bstr(L"C:\\x.tvp"), &value), E_FAIL);
  // Put back before TearDown, which releases the faces and takes the project down.
  App_CurrentProject = project;
}

}  // namespace
