/*
 * Answers the calls a script makes on the root object and keeps the frame of a run around them.
 * BeginScriptRun shows the busy state and opens one undo step; calls then arrive by dispatch id in
 * Call, which handles them, creates a service object or passes the id to a group of members kept
 * elsewhere; EndScriptRun closes the step and gives back what the run took. Edits report to
 * MarkModified, and the flags modified_ and saved_ decide in EndUndoBlock how the step leaves the
 * project. That state belongs to one root, while the count of running scripts is shared by all
 * roots.
 */
#include "scripting/application.h"

#include <new>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/host.h"
#include "scripting/rootfolders.h"
#include "scripting/rootframe.h"
#include "scripting/rootsettings.h"
#include "scripting/rootsnapshot.h"
#include "scripting/paths.h"
#include "scripting/project.h"
#include "scripting/rootservices.h"
#include "scripting/rootslots.h"
#include "scripting/rootview.h"
#include "scripting/runcancel.h"
#include "scripting/scriptfactories.h"
#include "scripting/scriptoutput.h"
#include "scripting/scriptprogram.h"

namespace {

// Changed with interlocked calls only. BeginScriptRun adds one after the undo step is open, so a
// refused run has nothing to take back here.
LONG g_runningScripts = 0;

// The ids count up from kFirstMemberId in this order, so an entry put in the middle shifts those
// after it. A new member needs its id here, its name in kMembers, and either a case in Call or a
// place in kObjectMembers; without the last it falls to Call's default branch.
enum : DISPID {
  kProject = kFirstMemberId,
  kAllowEditsOutsideUndo,
  kBeginUndo,
  kEndUndo,
  kIsUndoOpen,
  kSaveProject,
  kSaveProjectAs,
  kArguments,
  kInterfaceVersion,
  kIsRunning,
  kReportError,
  kWaitForJobs,
  kWriteOutput,
  kClearOutput,
  kTrack,
  kEvent,
  kTake,
  kMedia,
  kGroup,
  kBins,
  kRenderer,
  kPlugIns,
  kFileOpen,
  kNewProject,
  kBus,
  kIsProjectClean,
  kCreateDockWindow,
  kSetPostRunActions,
  kPostRunActions,
  kVideoMotion,
  kCancelBackgroundJob,
  kRunScriptFile,
  kRunScriptText,
  kSuspendEngine,
  kResumeEngine,
  kIsEngineHeld,
};

// Pairs each id with the name a script writes. Call also reads the table the other way, from id to
// name, for the ids in kObjectMembers, because ScriptFactories_Create takes the name.
constexpr ScriptMember kMembers[] = {
    {L"Project", kProject},
    {L"AllowEditsOutsideUndo", kAllowEditsOutsideUndo},
    {L"BeginUndo", kBeginUndo},
    {L"EndUndo", kEndUndo},
    {L"IsUndoOpen", kIsUndoOpen},
    {L"SaveProject", kSaveProject},
    {L"SaveProjectAs", kSaveProjectAs},
    {L"Arguments", kArguments},
    {L"InterfaceVersion", kInterfaceVersion},
    {L"IsRunning", kIsRunning},
    {L"ReportError", kReportError},
    {L"WaitForJobs", kWaitForJobs},
    {L"WriteOutput", kWriteOutput},
    {L"ClearOutput", kClearOutput},
    {L"Track", kTrack},
    {L"Event", kEvent},
    {L"Take", kTake},
    {L"Media", kMedia},
    {L"Group", kGroup},
    {L"Bins", kBins},
    {L"Renderer", kRenderer},
    {L"PlugIns", kPlugIns},
    {L"FileOpen", kFileOpen},
    {L"NewProject", kNewProject},
    {L"Bus", kBus},
    {L"IsProjectClean", kIsProjectClean},
    {L"CreateDockWindow", kCreateDockWindow},
    {L"SetPostRunActions", kSetPostRunActions},
    {L"PostRunActions", kPostRunActions},
    {L"VideoMotion", kVideoMotion},
    {L"CancelBackgroundJob", kCancelBackgroundJob},
    {L"RunScriptFile", kRunScriptFile},
    {L"RunScriptText", kRunScriptText},
    {L"SuspendEngine", kSuspendEngine},
    {L"ResumeEngine", kResumeEngine},
    {L"IsEngineHeld", kIsEngineHeld},
};

// The service objects a script makes through the root, each a new object
// that names what it works on with every call (scripting/scriptfactories.h).
constexpr DISPID kObjectMembers[] = {kTrack,   kEvent,    kTake,    kMedia, kGroup,
                                     kBins,    kRenderer, kPlugIns, kFileOpen, kBus, kCreateDockWindow,
                                     kVideoMotion};

// The marker lists a script's step records, so that its marker changes undo too.
constexpr int kMarkerListKinds[] = {kUndoKindMarkers, kUndoKindCommandMarkers, kUndoKindKeyframeMarkers};

}  // namespace

ScriptRoot* ScriptRoot::Create() { return new (std::nothrow) ScriptRoot(); }

// Both faces are members that carry a pointer back to this object, so they live exactly as long as
// the root does.
ScriptRoot::ScriptRoot()
    : ScriptObject(nullptr),
      tavroCom_{ScriptRootSlots_TavroCom(), this},
      fileUtilities_{ScriptRootSlots_FileUtilities(), this} {}

// Two interface ids are answered with a face inside this object instead of the object itself; the
// others go to the base class. The reference is counted on the root, so whoever holds a face keeps
// the whole root alive.
STDMETHODIMP ScriptRoot::QueryInterface(REFIID iid, void** out) {
  ScriptSlotFace* face = iid == kIidTavroCom ? &tavroCom_ : iid == kIidFileUtilities ? &fileUtilities_ : nullptr;
  if (!face) return ScriptObject::QueryInterface(iid, out);
  if (!out) return E_POINTER;
  *out = face;
  AddRef();
  return S_OK;
}

// Exchanging 0 for 0 never changes the counter, which makes this an atomic read.
LONG ScriptRoot::RunningCount() { return InterlockedCompareExchange(&g_runningScripts, 0, 0); }

// Busy starts before the undo step and is taken back when the step is refused, for instance with
// E_FAIL because a step from BeginUndo is still open. The run's state is reset only once the step
// is open, so a refused call leaves the earlier post-run actions and event counters as they were.
HRESULT ScriptRoot::BeginScriptRun(const wchar_t* name) {
  IScriptProgram& program = ScriptProgram();
  program.WaitForJobs();
  if (running_ || !program.FrameWindow()) return E_UNEXPECTED;
  program.BeginBusy();
  const HRESULT hr = BeginUndoBlock(name);
  if (FAILED(hr)) {
    program.EndBusy();
    return hr;
  }
  ScriptCancel_Reset();
  InterlockedIncrement(&g_runningScripts);
  running_ = true;
  errorReported_ = false;
  postRunActions_ = 0;
  ClearSubscriptions();
  return S_OK;
}

// A script may have closed the step itself; EndUndoBlock then answers S_FALSE, which is no failure
// here. A step that fails to close does not cut the end short either: the counter, the busy state
// and the flags are still put back, and the failure is returned last.
HRESULT ScriptRoot::EndScriptRun() {
  if (!running_) return S_FALSE;
  // A script that held the engine and did not let it go leaves it running.
  while (engineSuspensions_ > 0) ResumeEngine();
  const HRESULT hr = EndUndoBlock(false);
  InterlockedDecrement(&g_runningScripts);
  IScriptProgram& program = ScriptProgram();
  program.EndBusy();
  program.AfterRun();
  // The flag falls only after AfterRun, so a BeginScriptRun on this root from inside AfterRun is
  // refused. Whoever runs the script must ask ErrorReported before the end, since it is cleared
  // here; postRunActions_ stays readable until the next run begins.
  running_ = false;
  errorReported_ = false;
  ClearSubscriptions();
  return FAILED(hr) ? hr : S_OK;
}

// Only a plain S_OK adds a level, so the count holds just what the transport granted. Two suspends
// bring it to 2, and two resumes are needed to get back to 0.
HRESULT ScriptRoot::SuspendEngine() {
  const HRESULT hr = TransportClient_Suspend();
  if (hr != S_OK) return FAILED(hr) ? hr : E_UNEXPECTED;  // no transport to suspend
  ++engineSuspensions_;
  return S_OK;
}

// The level is counted down before the transport is asked, so a failing resume uses it up too;
// this is what guarantees that the loop in EndScriptRun ends. Other success codes become S_OK,
// which leaves S_FALSE to mean that no level was held.
HRESULT ScriptRoot::ResumeEngine() {
  if (engineSuspensions_ == 0) return S_FALSE;
  --engineSuspensions_;
  const HRESULT hr = TransportClient_ResumeHeld();
  return FAILED(hr) ? hr : S_OK;
}

// All checks come before the first change, so a refused call leaves the flags and the project
// alone. A name of 128 characters passes and one of 129 is refused; null and the empty text both
// give the unnamed operation.
HRESULT ScriptRoot::BeginUndoBlock(const wchar_t* name) {
  if (undoOpen_) return E_FAIL;
  if (name && lstrlenW(name) > kScriptUndoNameChars) return E_INVALIDARG;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_UNEXPECTED;
  const bool named = name && *name;
  const HRESULT hr = UndoBegin(project, named ? kUndoOpScriptNamed : kUndoOpScriptRun, named ? name : nullptr);
  if (FAILED(hr)) return hr;
  // The marker lists are recorded up front, before the script can touch a marker inside this step.
  for (int kind : kMarkerListKinds) UndoRecordMarker(project, nullptr, kind);
  undoOpen_ = true;
  modified_ = false;
  saved_ = false;
  return S_OK;
}

// The step is marked modified while still open, then closed, and only then may a save clear the
// buffer's modifiedFlag. Edit, save, end: modified_ and saved_ are both true and the flag is
// cleared. Edit, save, edit, end: the second edit has reset saved_, so the flag is left alone. A
// rollback leaves it alone too, since the state gone back to need not be the one saved.
HRESULT ScriptRoot::EndUndoBlock(bool rollback) {
  if (!undoOpen_) return S_FALSE;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_UNEXPECTED;
  if (modified_) UndoMarkModified(project);
  const HRESULT hr = UndoEnd(project, rollback ? TRUE : FALSE);
  // Saved inside the step: the step the save was part of leaves the project clean.
  if (saved_ && !rollback && project->undoBuffer) project->undoBuffer->modifiedFlag = 0;
  // Cleared whatever UndoEnd answered, so after a failed close the root still counts the step as
  // gone and can open another.
  undoOpen_ = false;
  modified_ = false;
  saved_ = false;
  return FAILED(hr) ? hr : S_OK;
}

// An edit makes an earlier save in the step out of date, so saved_ falls as modified_ rises.
// Outside a step the flags stay untouched and the answer only tells whether the edit is allowed.
HRESULT ScriptRoot::MarkModified() {
  if (undoOpen_) {
    saved_ = false;
    modified_ = true;
    return S_OK;
  }
  return ScriptEdits_AllowedOutsideUndo() ? S_OK : E_UNEXPECTED;
}

// The list is joined on the first call and then shared by all roots. It is static and const, so
// its storage never moves and the pointer handed out stays valid.
const ScriptMember* ScriptRoot::Members(int* count) const {
  // The root's own members, then those of the main timeline and the frame,
  // then those of the program around the script.
  static const std::vector<ScriptMember> all = [] {
    std::vector<ScriptMember> joined(std::begin(kMembers), std::end(kMembers));
    int viewCount = 0;
    const ScriptMember* view = ScriptRootView_Members(&viewCount);
    joined.insert(joined.end(), view, view + viewCount);
    int servicesCount = 0;
    const ScriptMember* services = ScriptRootServices_Members(&servicesCount);
    joined.insert(joined.end(), services, services + servicesCount);
    int foldersCount = 0;
    const ScriptMember* folders = ScriptRootFolders_Members(&foldersCount);
    joined.insert(joined.end(), folders, folders + foldersCount);
    int settingsCount = 0;
    const ScriptMember* settings = ScriptRootSettings_Members(&settingsCount);
    joined.insert(joined.end(), settings, settings + settingsCount);
    int frameCount = 0;
    const ScriptMember* frame = ScriptRootFrame_Members(&frameCount);
    joined.insert(joined.end(), frame, frame + frameCount);
    int snapshotCount = 0;
    const ScriptMember* snapshot = ScriptRootSnapshot_Members(&snapshotCount);
    joined.insert(joined.end(), snapshot, snapshot + snapshotCount);
    return joined;
  }();
  *count = static_cast<int>(all.size());
  return all.data();
}

// SaveProject([path], [mode], [option], [wait]): the save waits for its job
// whatever the wait flag says, and no save option changes what it writes
// (only 0 is taken).
HRESULT ScriptRoot::SaveProject(const ScriptArgs& args, VARIANT* result) {
  if (!ScriptPath_CurrentProject()) return E_FAIL;
  LONG mode = kScriptSaveInPlace, option = 0;
  bool wait = true;
  if (args.Has(1) && FAILED(args.Long(1, &mode))) return DISP_E_TYPEMISMATCH;
  if (args.Has(2) && FAILED(args.Long(2, &option))) return DISP_E_TYPEMISMATCH;
  if (args.Has(3) && FAILED(args.Bool(3, &wait))) return DISP_E_TYPEMISMATCH;
  if (option != 0) return E_INVALIDARG;
  // The path is read after the other arguments, so the refusals above have no BSTR to free.
  BSTR path = nullptr;
  if (args.Has(0) && FAILED(args.Text(0, &path))) return DISP_E_TYPEMISMATCH;
  const BstrBuffer buffer(path);
  SysFreeString(path);
  if (mode == kScriptSaveNamedPath && buffer.Empty()) return E_INVALIDARG;
  IScriptProgram& program = ScriptProgram();
  const HRESULT hr = mode == kScriptSaveChosen ? program.SaveProjectAsChosen() : program.SaveProject(buffer.Text());
  // A cancelled save is an answer, false, and not a script error, so it is picked out before the
  // general failure test.
  if (hr == QZ_E_CANCELLED) return ScriptResult_Bool(result, false);
  if (FAILED(hr)) return hr;
  ScriptProgram().WaitForJobs();
  // Set only once the jobs are done, and only inside a step, because EndUndoBlock is what uses the
  // flag up.
  if (undoOpen_) saved_ = true;
  return ScriptResult_Bool(result, true);
}

// Unlike in SaveProject the path is required, and a cancelled save is not turned into false: the
// failure code itself reaches the script. An empty path and a missing project both give E_FAIL
// before the program is asked to save.
HRESULT ScriptRoot::SaveProjectAs(const ScriptArgs& args, VARIANT* result) {
  BSTR path = nullptr;
  const HRESULT read = args.Text(0, &path);
  if (FAILED(read)) return read;
  const BstrBuffer buffer(path);
  SysFreeString(path);
  if (buffer.Empty() || !ScriptPath_CurrentProject()) return E_FAIL;
  const HRESULT hr = ScriptProgram().SaveProjectAs(buffer.Text());
  // A failed save leaves the project as it was; the script hears why.
  if (FAILED(hr)) return hr;
  ScriptProgram().WaitForJobs();
  if (undoOpen_) saved_ = true;
  return ScriptResult_Bool(result, true);
}

// A new project in place of the current one: a run's step closes on the
// project that goes and opens again on the new one, so that the run goes on
// in one step; a step opened by BeginUndo refuses.
HRESULT ScriptRoot::NewProject(const ScriptArgs& args, VARIANT* result) {
  bool ask = true;
  if (args.Has(0) && FAILED(args.Bool(0, &ask))) return DISP_E_TYPEMISMATCH;
  IScriptProgram& program = ScriptProgram();
  program.WaitForJobs();
  // Inside a run an open step is closed here and reopened below; outside a run an open step is a
  // refusal. With no step open there is nothing to carry over, which is also the case in a run
  // whose script has ended its step.
  const bool reopen = running_ && undoOpen_;
  if (reopen) {
    const HRESULT closed = EndUndoBlock(false);
    if (FAILED(closed)) return closed;
  } else if (undoOpen_) {
    return E_UNEXPECTED;
  }
  const HRESULT hr = program.NewProject(ask);
  // Done whatever NewProject answered, so when the old project stays the run goes on in a fresh
  // step on it. The new step is unnamed even if the run had a name.
  if (reopen) BeginUndoBlock(nullptr);
  program.AfterRun();
  if (FAILED(hr)) return E_FAIL;
  // A success code other than S_OK answers false without raising an error.
  return ScriptResult_Bool(result, hr == S_OK);
}

// RunScriptFile(path, [arguments]) and RunScriptText(text, language,
// [compile only], [arguments]): inside this run, the script's failure the
// caller's error.
HRESULT ScriptRoot::RunScript(DISPID id, const ScriptArgs& args) {
  // The arguments text stands at index 1 for a file and at index 3 for a script text. From here hr
  // carries the first failure past the remaining reads to the one exit, where both BSTRs are freed
  // in every case.
  const bool file = id == kRunScriptFile;
  const UINT argumentsAt = file ? 1 : 3;
  BSTR script = nullptr, arguments = nullptr;
  LONG language = 0;
  bool compileOnly = false;
  HRESULT hr = args.Text(0, &script);
  if (SUCCEEDED(hr) && !file) hr = args.Long(1, &language);
  if (SUCCEEDED(hr) && !file && args.Has(2)) hr = args.Bool(2, &compileOnly);
  if (SUCCEEDED(hr) && args.Has(argumentsAt)) hr = args.Text(argumentsAt, &arguments);
  // The texts whole: a script's text may be longer than the root's other texts.
  const wchar_t* text = script ? script : L"";
  const wchar_t* argumentText = arguments ? arguments : L"";
  if (SUCCEEDED(hr)) {
    // An empty path is refused here, while an empty script text is passed on.
    if (file && !*text) {
      hr = E_INVALIDARG;
    } else {
      hr = file ? ScriptingHost_RunScriptPathInRun(this, text, argumentText)
                : ScriptingHost_RunScriptTextInRun(this, text, language, compileOnly, argumentText);
    }
  }
  SysFreeString(script);
  SysFreeString(arguments);
  return hr;
}

// An id is tried against the service objects first, then the switch, then the member groups in its
// default branch. `put` is true only when flags is exactly DISPATCH_PROPERTYPUT; branches use it
// to refuse an assignment or, for AllowEditsOutsideUndo, to tell writing from reading.
HRESULT ScriptRoot::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  for (DISPID object : kObjectMembers) {
    if (object != id) continue;
    if (put) return DISP_E_MEMBERNOTFOUND;
    // Turns the id back into its name. An id listed in kObjectMembers but absent from kMembers
    // would find no match and run on into the switch.
    for (const ScriptMember& member : kMembers)
      if (member.id == id) return ScriptFactories_Create(member.name, this, args, result);
  }
  switch (id) {
    case kProject: {
      if (put) return DISP_E_MEMBERNOTFOUND;
      ScriptProjectObject* project = ScriptProjectObject::Create(this);
      if (!project) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, project);
    }
    case kAllowEditsOutsideUndo: {
      if (!put) return ScriptResult_Bool(result, ScriptEdits_AllowedOutsideUndo());
      bool allow = false;
      const HRESULT hr = args.Bool(0, &allow);
      if (SUCCEEDED(hr)) ScriptEdits_AllowOutsideUndo(allow);
      return hr;
    }
    case kBeginUndo: {
      BSTR name = nullptr;
      if (args.Has(0) && FAILED(args.Text(0, &name))) return DISP_E_TYPEMISMATCH;
      // SysStringLen counts past a null inside the name, while lstrlenW in BeginUndoBlock stops at
      // it: 200 characters with a null at index 10 are refused here, though BeginUndoBlock would
      // see only 10. The check also comes before BstrBuffer could cut a very long name.
      const UINT length = name ? SysStringLen(name) : 0;
      const HRESULT hr = length > static_cast<UINT>(kScriptUndoNameChars) ? E_INVALIDARG : [&] {
        const BstrBuffer buffer(name);
        return BeginUndoBlock(buffer.Text());
      }();
      SysFreeString(name);
      return hr;
    }
    case kEndUndo: {
      bool rollback = false;
      if (args.Has(0) && FAILED(args.Bool(0, &rollback))) return DISP_E_TYPEMISMATCH;
      return EndUndoBlock(rollback);
    }
    case kIsUndoOpen:
      return ScriptResult_Bool(result, undoOpen_);
    case kSaveProject:
      return SaveProject(args, result);
    case kSaveProjectAs:
      return SaveProjectAs(args, result);
    case kArguments:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptResult_Text(result, arguments_.c_str());
    case kInterfaceVersion:
      return ScriptResult_Long(result, kScriptInterfaceVersion);
    case kIsRunning:
      return ScriptResult_Bool(result, running_);
    case kReportError: {
      BSTR text = nullptr;
      const HRESULT hr = args.Text(0, &text);
      if (FAILED(hr)) return hr;
      const BstrBuffer buffer(text);
      SysFreeString(text);
      // Reporting does not stop the script: the text goes to the error details, this flag tells
      // whoever runs the script, and the member itself succeeds.
      errorReported_ = true;
      QzErrorHandler_DetailsAddString(kScriptReportedError, buffer.Text());
      return S_OK;
    }
    case kWaitForJobs:
      ScriptProgram().WaitForJobs();
      return S_OK;
    case kCancelBackgroundJob:  // as the progress window's Cancel: whether a job was running to cancel
      return ScriptResult_Bool(result, ScriptProgram().CancelRunningJob());
    case kWriteOutput: {
      BSTR text = nullptr;
      if (args.Has(0) && FAILED(args.Text(0, &text))) return DISP_E_TYPEMISMATCH;
      const BstrBuffer buffer(text);
      SysFreeString(text);
      return ScriptOutput_Write(buffer.Text());
    }
    case kClearOutput:
      return ScriptOutput_Clear();
    case kIsProjectClean: {
      // Saved by the run, or nothing changed by it nor before it.
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      // saved_ is asked first because modified_ stays true after a save inside the step. Edit and
      // save gives true; one more edit resets saved_ and gives false.
      return ScriptResult_Bool(result, saved_ || (!modified_ && !Project_IsDirty(project)));
    }
    case kNewProject:
      return put ? DISP_E_MEMBERNOTFOUND : NewProject(args, result);
    case kSetPostRunActions: {
      LONG mask = 0;
      bool on = true;
      HRESULT hr = args.Long(0, &mask);
      if (SUCCEEDED(hr) && args.Has(1)) hr = args.Bool(1, &on);
      if (FAILED(hr)) return hr;
      // Only a run has an end to act at.
      if (!running_) return S_FALSE;
      // Bits add up over several calls: 0x2 and then 0x4 give 0x6, and switching 0x2 off leaves
      // 0x4.
      postRunActions_ = on ? (postRunActions_ | mask) : (postRunActions_ & ~mask);
      return S_OK;
    }
    case kPostRunActions:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptResult_Long(result, postRunActions_);
    case kRunScriptFile:
    case kRunScriptText:
      return put ? DISP_E_MEMBERNOTFOUND : RunScript(id, args);
    case kSuspendEngine:
      return put ? DISP_E_MEMBERNOTFOUND : SuspendEngine();
    case kResumeEngine:  // false when the script held no level to let go
      // A resume that fails in the transport answers false as well, although its level has been
      // counted down.
      return put ? DISP_E_MEMBERNOTFOUND : ScriptResult_Bool(result, ResumeEngine() == S_OK);
    case kIsEngineHeld:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptResult_Bool(result, HostMixer_IsHeld() != FALSE);

    default:
      // Four groups say themselves which ids are theirs and are asked first. Whatever they leave
      // is split by one bound, so an id that nobody knows still ends in the services or the view,
      // which must answer for it.
      if (ScriptRootFolders_Owns(id)) return ScriptRootFolders_Call(id, flags, args, result);
      if (ScriptRootSettings_Owns(id)) return ScriptRootSettings_Call(id, flags, args, result);
      if (ScriptRootFrame_Owns(id)) return ScriptRootFrame_Call(id, flags, args, result);
      if (ScriptRootSnapshot_Owns(id)) return ScriptRootSnapshot_Call(id, flags, args, result);
      return id >= kRootServicesFirstId ? ScriptRootServices_Call(id, flags, args, result, &services_)
                                        : ScriptRootView_Call(id, flags, args, result);
  }
}

// Meant for steps of one: at a count of 0 a step of -1 is dropped and the call still answers S_OK,
// so an unsubscribe too many does no harm to a later subscribe. Codes 0 and 24 pass, -1 and 25 are
// refused before the array is touched.
HRESULT ScriptRoot::ChangeSubscription(LONG code, LONG step) {
  if (code < 0 || code >= kScriptAppEventCodes) return E_INVALIDARG;
  LONG& count = subscriptions_[code];
  if (step > 0 || count > 0) count += step;
  return S_OK;
}

// S_FALSE is a success code, so a caller has to compare with S_OK; SUCCEEDED would not tell a
// subscribed code from one nobody subscribes to.
HRESULT ScriptRoot::IsEventIgnored(LONG code) const {
  if (code < 0 || code >= kScriptAppEventCodes) return E_INVALIDARG;
  return subscriptions_[code] == 0 ? S_FALSE : S_OK;
}

void ScriptRoot::ClearSubscriptions() {
  for (LONG& count : subscriptions_) count = 0;
}
