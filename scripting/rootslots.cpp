/*
 * Fills two COM method tables, one for the root's own interface and one for IFileUtilities, with
 * free functions that take the face as their `this`. A function either turns its typed arguments
 * into a call of a root member by name, through SlotCall or SlotPut, or goes straight to the
 * ScriptRoot behind the face, to ScriptProgram(), or to an engine or system function. Callers
 * reach a function by its position alone, so the order of the tables, the signatures and the
 * calling convention have to stay as they are. The tables are constant and hold nothing of a
 * single object; what belongs to one is found through the face.
 */
#include "scripting/rootslots.h"

#include <float.h>
#include <objbase.h>
#include <shlobj.h>
#include <string.h>

#include "audio/transportoperations.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "scripting/application.h"
#include "scripting/host.h"
#include "scripting/paths.h"
#include "scripting/projectslots.h"
#include "scripting/rootsettings.h"
#include "scripting/rootsnapshot.h"
#include "scripting/scriptprogram.h"

namespace {

using Face = ScriptSlotFace;

// The owner is cast without a check, so these functions may only serve faces whose owner is a
// ScriptRoot.
ScriptRoot* Root(Face* face) { return static_cast<ScriptRoot*>(face->owner); }
// The answer travels in the HRESULT. S_FALSE passes SUCCEEDED too, so a caller has to compare with
// S_OK.
HRESULT Flag(bool value) { return value ? S_OK : S_FALSE; }
HRESULT Method(Face* f, const wchar_t* member) { return SlotCall(f, member).Run(); }
// Reads a property by its name; the type of `out` picks the Run that converts the value. The name
// is looked up at run time, so a misspelt one still compiles.
template <class T>
HRESULT Get(Face* f, const wchar_t* member, T* out) {
  return SlotCall(f, member, DISPATCH_PROPERTYGET).Run(out);
}
// For members that answer an object: `iid` says which interface of it the caller wants in `out`.
HRESULT Make(Face* f, const wchar_t* member, REFIID iid, void** out) { return SlotCall(f, member).Run(iid, out); }
// Two values read by two separate gets. Both pointers are tested first, so nothing is read when
// one is null; when only the second get fails, `a` may already have its value.
HRESULT Pair(Face* f, const wchar_t* first, const wchar_t* second, int64_t* a, int64_t* b) {
  if (!a || !b) return E_POINTER;
  const HRESULT hr = Get(f, first, a);
  return FAILED(hr) ? hr : Get(f, second, b);
}

HRESULT STDMETHODCALLTYPE BeginScript(Face* f) { return Root(f)->BeginScriptRun(nullptr); }
HRESULT STDMETHODCALLTYPE EndScript(Face* f) { return Root(f)->EndScriptRun(); }
// The busy state belongs to the program and not to one root, so the face is not used.
HRESULT STDMETHODCALLTYPE BeginBusy(Face*) { ScriptProgram().BeginBusy(); return S_OK; }
HRESULT STDMETHODCALLTYPE EndBusy(Face*) { ScriptProgram().EndBusy(); return S_OK; }
HRESULT STDMETHODCALLTYPE WaitForJobs(Face* f) { return Method(f, L"WaitForJobs"); }
HRESULT STDMETHODCALLTYPE ExitProgram(Face* f) { return Method(f, L"ExitProgram"); }
HRESULT STDMETHODCALLTYPE IsRunning(Face* f) { return Flag(Root(f)->Running()); }
HRESULT STDMETHODCALLTYPE SetPostRunActions(Face* f, LONG mask, LONG on) {
  return SlotCall(f, L"SetPostRunActions").Long(mask).Bool(on).Run();
}
HRESULT STDMETHODCALLTYPE GetPostRunActions(Face* f, LONG* out) { return Get(f, L"PostRunActions", out); }
HRESULT STDMETHODCALLTYPE SetAllowEdits(Face* f, LONG value) { return SlotPut(f, L"AllowEditsOutsideUndo").Bool(value).Run(); }
HRESULT STDMETHODCALLTYPE WasErrorReported(Face* f) { return Flag(Root(f)->ErrorReported()); }
// 1 when clean, 0 when not (the answer itself, not an out).
HRESULT STDMETHODCALLTYPE IsProjectClean(Face* f) {
  LONG clean = 0;
  const HRESULT hr = Get(f, L"IsProjectClean", &clean);
  // As numbers this is the reverse of Flag: clean is 1, the value of S_FALSE, and not clean is 0,
  // the value of S_OK. Only a negative answer is a failure.
  return FAILED(hr) ? hr : (clean ? 1 : 0);
}
HRESULT STDMETHODCALLTYPE MarkModified(Face* f) { return Root(f)->MarkModified(); }
HRESULT STDMETHODCALLTYPE VersionText(Face* f, BSTR* out) { return Get(f, L"VersionText", out); }
HRESULT STDMETHODCALLTYPE TempFolder(Face* f, BSTR* out) { return Get(f, L"TempFolder", out); }
// The program's folder for a special-folder id (CSIDL).
HRESULT STDMETHODCALLTYPE SpecialFolder(Face* f, LONG id, BSTR* out) {
  return SlotCall(f, L"SpecialFolder").Long(id).Run(out);
}
// The stored folders by index (0 or 1), the stored path, text and option.
HRESULT STDMETHODCALLTYPE GetStoredFolder(Face* f, LONG index, BSTR* out) {
  // `out` is cleared before the index is looked at, so a refused index leaves null there and not
  // an old pointer that the caller might free.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index < 0 || index >= kScriptStoredFolders) return E_INVALIDARG;
  return SlotCall(f, L"StoredFolder", DISPATCH_PROPERTYGET).Long(index).Run(out);
}
HRESULT STDMETHODCALLTYPE SetStoredFolder(Face* f, LONG index, BSTR path) {
  // The index is tested before the path: index 2 with a null path answers E_INVALIDARG, not
  // E_POINTER.
  if (index < 0 || index >= kScriptStoredFolders) return E_INVALIDARG;
  if (!path) return E_POINTER;
  return SlotPut(f, L"StoredFolder").Long(index).Text(path).Run();
}
// The member's name is a template argument, so that each instance is a plain function with exactly
// the slot's parameters and one body serves both the path and the text.
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE GetStoredText(Face* f, BSTR* out) { return Get(f, Member, out); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE SetStoredText(Face* f, BSTR text) {
  // Only a null BSTR is refused here; an empty one that is not null goes on to the member.
  if (!text) return E_POINTER;
  return SlotPut(f, Member).Text(text).Run();
}
// Named arrays, because a string literal cannot be a template argument.
constexpr wchar_t kStoredPath[] = L"StoredPath", kStoredText[] = L"StoredText";
// Has no setter beside it: the root's settings refuse a put of this member with
// DISP_E_MEMBERNOTFOUND.
HRESULT STDMETHODCALLTYPE StoredOption(Face* f, LONG* out) { return Get(f, L"StoredOption", out); }
HRESULT STDMETHODCALLTYPE Play(Face* f) { return Method(f, L"Play"); }
HRESULT STDMETHODCALLTYPE PlayFromStart(Face* f) { return Method(f, L"PlayFromStart"); }
HRESULT STDMETHODCALLTYPE Stop(Face* f) { return Method(f, L"Stop"); }
HRESULT STDMETHODCALLTYPE Pause(Face* f) { return Method(f, L"Pause"); }
HRESULT STDMETHODCALLTYPE IsPlaying(Face* f, LONG* out) { return Get(f, L"IsPlaying", out); }
HRESULT STDMETHODCALLTYPE IsLoopOn(Face* f, LONG* out) { return Get(f, L"LoopOn", out); }
HRESULT STDMETHODCALLTYPE SetLoop(Face* f, LONG on) { return SlotPut(f, L"LoopOn").Bool(on).Run(); }
HRESULT STDMETHODCALLTYPE GetCursor(Face* f, int64_t* out) { return Get(f, L"Cursor", out); }
HRESULT STDMETHODCALLTYPE SetCursor(Face* f, int64_t time) { return SlotPut(f, L"Cursor").Int64(time).Run(); }
HRESULT STDMETHODCALLTYPE PlayPosition(Face* f, int64_t* out) { return Get(f, L"PlayPosition", out); }
HRESULT STDMETHODCALLTYPE ShowCursor(Face* f, LONG centre) { return SlotCall(f, L"ShowCursor").Bool(centre).Run(); }
HRESULT STDMETHODCALLTYPE ZoomToSelection(Face* f) { return Method(f, L"ZoomToSelection"); }
HRESULT STDMETHODCALLTYPE GetSelection(Face* f, int64_t* start, int64_t* length) {
  return Pair(f, L"SelectionStart", L"SelectionLength", start, length);
}
HRESULT STDMETHODCALLTYPE SetSelection(Face* f, int64_t start, int64_t length, LONG mode) {
  return SlotCall(f, L"SetSelection").Int64(start).Int64(length).Long(mode).Run();
}
HRESULT STDMETHODCALLTYPE GetLoopRegion(Face* f, int64_t* start, int64_t* length) {
  return Pair(f, L"LoopStart", L"LoopLength", start, length);
}
// Modes 1 and 2 take the loop region's length or start.
HRESULT STDMETHODCALLTYPE ShowRange(Face* f, int64_t start, int64_t length, LONG mode) {
  return SlotCall(f, L"ShowRange").Int64(start).Int64(length).Long(mode).Run();
}
// The project's capture (kind 0) and render (kind 1) folders.
// The frame at a time saved to a file or copied; the status goes out.
HRESULT STDMETHODCALLTYPE SaveSnapshot(Face*, BSTR path, LONG format, int64_t time, LONG* status) {
  // A null BSTR is the usual form of an empty text, so the two are made the same before the call.
  return ScriptSnapshot_Save(path ? path : L"", format, time, status);
}
HRESULT STDMETHODCALLTYPE ProjectFolder(Face* f, LONG kind, LONG create, BSTR* out) {
  return SlotCall(f, L"ProjectFolder").Long(kind).Bool(create).Run(out);
}
HRESULT STDMETHODCALLTYPE RawProjectFolder(Face* f, LONG kind, LONG create, BSTR* out) {
  return SlotCall(f, L"RawProjectFolder").Long(kind).Bool(create).Run(out);
}
HRESULT STDMETHODCALLTYPE SetProjectFolder(Face* f, LONG kind, BSTR path) {
  return SlotCall(f, L"SetProjectFolder").Long(kind).Text(path).Run();
}
HRESULT STDMETHODCALLTYPE PostCommand(Face* f, LONG id) { return SlotCall(f, L"PostCommand").Long(id).Run(); }
HRESULT STDMETHODCALLTYPE PostNamedCommand(Face* f, BSTR context, BSTR name) {
  return SlotCall(f, L"PostNamedCommand").Text(context).Text(name).Run();
}
HRESULT STDMETHODCALLTYPE LoadWindowLayout(Face* f, BSTR path) {
  // Null and empty are both refused, with the same code the root's LoadWindowLayout member gives
  // for an empty path.
  if (!path || !path[0]) return E_INVALIDARG;
  return SlotCall(f, L"LoadWindowLayout").Text(path).Run();
}
// Inside a run: the script runs in it (as the root's RunScriptFile and RunScriptText).
HRESULT STDMETHODCALLTYPE RunScriptFile(Face* f, BSTR path, BSTR arguments) {
  // Does not go through a member by name: the host gets the root itself, as the run the script
  // joins is that root's. Missing arguments become an empty text.
  return ScriptingHost_RunScriptPathInRun(Root(f), path, arguments ? arguments : L"");
}
HRESULT STDMETHODCALLTYPE RunScriptText(Face* f, BSTR text, LONG language, LONG compileOnly, BSTR arguments) {
  // Any value other than 0 asks for compiling only, not just 1.
  return ScriptingHost_RunScriptTextInRun(Root(f), text ? text : L"", language, compileOnly != 0,
                                          arguments ? arguments : L"");
}
HRESULT STDMETHODCALLTYPE IsFxBypassed(Face* f, LONG* out) { return Get(f, L"AudioFxBypassed", out); }
HRESULT STDMETHODCALLTYPE SetFxBypass(Face* f, LONG on) { return SlotPut(f, L"AudioFxBypassed").Bool(on).Run(); }
// The second argument has no counterpart in the program's New: it is not read.
HRESULT STDMETHODCALLTYPE NewProject(Face* f, LONG ask, LONG, LONG* created) {
  return SlotCall(f, L"NewProject").Bool(ask).Run(created);
}
// The mode, the save option and the wait flag as the root's SaveProject takes them.
HRESULT STDMETHODCALLTYPE SaveProject(Face* f, BSTR path, LONG mode, LONG option, LONG wait, LONG* saved) {
  return SlotCall(f, L"SaveProject").Text(path).Long(mode).Long(option).Bool(wait).Run(saved);
}
HRESULT STDMETHODCALLTYPE SaveProjectAs(Face* f, BSTR path, LONG* saved) {
  // The project is tested before `saved`, so without one the answer is E_FAIL even when `saved` is
  // null as well.
  if (!path || !ScriptPath_CurrentProject()) return E_FAIL;
  if (!saved) return E_POINTER;
  const HRESULT hr = SlotCall(f, L"SaveProjectAs").Text(path).Run(saved);
  // A caller therefore learns the outcome from `saved`; the HRESULT does not tell a failed save
  // from a good one.
  return FAILED(hr) ? S_OK : hr;  // a failed save: out 0 (the project stays as it was)
}
HRESULT STDMETHODCALLTYPE CreateFileOpen(Face* f, IUnknown** out) {
  return Make(f, L"FileOpen", IID_IUnknown, reinterpret_cast<void**>(out));
}
HRESULT STDMETHODCALLTYPE CreateMemoryStream(Face*, IStream** out) {
  if (!out) return E_POINTER;
  // With a null handle the stream allocates its own memory and starts empty; TRUE makes the last
  // Release free that memory.
  return CreateStreamOnHGlobal(nullptr, TRUE, out);
}
HRESULT STDMETHODCALLTYPE RefreshViews(Face* f) { return Method(f, L"RefreshViews"); }
HRESULT STDMETHODCALLTYPE WriteOutput(Face* f, BSTR text) { return SlotCall(f, L"WriteOutput").Text(text).Run(); }
HRESULT STDMETHODCALLTYPE ClearOutput(Face* f) { return Method(f, L"ClearOutput"); }
HRESULT STDMETHODCALLTYPE CreateDockWindow(Face* f, IUnknown* control, BSTR title, LONG kind, LONG modal) {
  if (!control) return E_POINTER;
  return SlotCall(f, L"CreateDockWindow").Object(control).Text(title).Long(kind).Bool(modal).Run();
}
HRESULT STDMETHODCALLTYPE ProgramPath(Face* f, BSTR* out) { return Get(f, L"ProgramPath", out); }
HRESULT STDMETHODCALLTYPE ResetFloatingPoint(Face*) {
  // Puts the calling thread's floating-point control word back to the C runtime's default, undoing
  // rounding, precision or exception masks that other code left changed. Other threads keep
  // theirs.
  _fpreset();
  return S_OK;
}
// The seven words before the text are not read.
HRESULT STDMETHODCALLTYPE ReportError(Face* f, LONG, LONG, LONG, LONG, LONG, LONG, LONG, BSTR text) {
  return SlotCall(f, L"ReportError").Text(text).Run();
}
HRESULT STDMETHODCALLTYPE AddErrorDetail(Face* f, BSTR text) { return SlotCall(f, L"AddErrorDetail").Text(text).Run(); }
HRESULT STDMETHODCALLTYPE ShowMessage(Face* f, BSTR text, BSTR detail) {
  if (!text) return E_POINTER;
  SlotCall call(f, L"ShowMessage");
  call.Text(text);
  // The detail is added only when there is one, so the member sees a single argument otherwise and
  // shows the text without blank lines below it.
  if (detail) call.Text(detail);
  return call.Run();
}
// The flag (the kernel's option of the text) is the time texts' own here: not read.
HRESULT STDMETHODCALLTYPE FormatTime(Face* f, int64_t time, LONG code, LONG, BSTR* out) {
  return SlotCall(f, L"TimeToText").Int64(time).Long(code).Run(out);
}
// As in FormatTime, the LONG after the code is not read.
HRESULT STDMETHODCALLTYPE ParseTime(Face* f, BSTR text, LONG code, LONG, int64_t* out) {
  return SlotCall(f, L"TextToTime").Text(text).Long(code).Run(out);
}
HRESULT STDMETHODCALLTYPE TimeToFrames(Face* f, int64_t time, int64_t* out) {
  return SlotCall(f, L"TimeToFrames").Int64(time).Run(out);
}
HRESULT STDMETHODCALLTYPE FramesToTime(Face* f, int64_t frames, int64_t* out) {
  return SlotCall(f, L"FramesToTime").Int64(frames).Run(out);
}
HRESULT STDMETHODCALLTYPE CreatePlugInNode(Face* f, LONG kind, IUnknown** out) {
  return SlotCall(f, L"PlugIns").Long(kind).Run(IID_IUnknown, reinterpret_cast<void**>(out));
}
// A node of the plug-in tree found by its class id ("{...}") or its name
// (without case) under the kind's folder; none: out null, S_FALSE.
HRESULT STDMETHODCALLTYPE FindPlugInNode(Face* f, LONG kind, BSTR nameOrId, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!nameOrId || !nameOrId[0]) return E_INVALIDARG;
  IDispatch* walk = nullptr;
  // First the kind's folder as an object, then the search inside it. When this call fails there is
  // nothing to release yet.
  HRESULT hr = SlotCall(f, L"PlugIns").Long(kind).Run(IID_IDispatch, reinterpret_cast<void**>(&walk));
  if (FAILED(hr)) return hr;
  CLSID id{};
  // The brace is tested first because CLSIDFromString can also resolve a ProgID, and a plain name
  // must not be taken for one. A text such as "{Warm} EQ" has the brace but does not parse, so it
  // is searched as a name. The parsed id serves only this choice; the member gets the text itself.
  const bool byId = nameOrId[0] == L'{' && SUCCEEDED(CLSIDFromString(nameOrId, &id));
  // Only `found` is cleared at the end. Clearing `argument` would free the BSTR, which still
  // belongs to the caller.
  VARIANT argument, found;
  V_VT(&argument) = VT_BSTR;
  V_BSTR(&argument) = nameOrId;  // borrowed for the call
  VariantInit(&found);
  // The cast is not checked: it relies on the PlugIns member answering one of the program's own
  // ScriptObject instances and not some other IDispatch.
  hr = static_cast<ScriptObject*>(walk)->CallMember(byId ? L"FindByClassId" : L"FindByName", DISPATCH_METHOD,
                                                    &argument, 1, &found);
  // The folder can go now, before the result is looked at, since the variant holds its own
  // reference to the node.
  walk->Release();
  if (SUCCEEDED(hr)) {
    IDispatch* node = V_VT(&found) == VT_DISPATCH ? V_DISPATCH(&found) : nullptr;
    // QueryInterface adds the reference the caller will own, so the VariantClear below gives back
    // only the variant's. A result that is no object, or a null one, counts as not found, and
    // `out` stays null.
    hr = node ? node->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out)) : S_FALSE;
  }
  // Reached after a failed search too; VariantInit above is what makes clearing valid when nothing
  // was written.
  VariantClear(&found);
  return hr;
}
HRESULT STDMETHODCALLTYPE CreateShellLink(Face*, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Needs COM initialised on the calling thread; otherwise the creation fails and that HRESULT is
  // the answer.
  return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(out));
}
// Not an instance of Factory below, because it asks for the project's own interface where those
// ask for IUnknown.
HRESULT STDMETHODCALLTYPE CreateProject(Face* f, void** out) { return Make(f, L"Project", kIidProjectCom, out); }
// One body for the object kinds that differ only in the member's name. `out` receives an IUnknown,
// so the caller has to query it for the interface it needs.
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE Factory(Face* f, void** out) {
  return Make(f, Member, IID_IUnknown, out);
}
constexpr wchar_t kBus[] = L"Bus", kTrack[] = L"Track", kEvent[] = L"Event", kTake[] = L"Take", kMedia[] = L"Media",
                  kBins[] = L"Bins", kGroup[] = L"Group", kRenderer[] = L"Renderer", kVideoMotion[] = L"VideoMotion";
HRESULT STDMETHODCALLTYPE RebuildPlugInLists(Face* f) { return SlotCall(f, L"RebuildPlugInLists").Run(); }
HRESULT STDMETHODCALLTYPE LanguageId(Face* f, LONG* out) { return Get(f, L"LanguageId", out); }
// The colour itself is the answer (0 for an index past the table).
HRESULT STDMETHODCALLTYPE InterfaceColour(Face* f, LONG index) {
  // The call's own HRESULT is dropped, since the return value is taken by the colour. The member
  // sets the top byte to FF, so a known colour is negative as an HRESULT: 0x00F0F0F0 comes back as
  // 0xFFF0F0F0. Callers must not test the answer with FAILED.
  LONG colour = 0;
  SlotCall(f, L"InterfaceColor").Long(index).Run(&colour);
  return colour;
}
HRESULT STDMETHODCALLTYPE BeginUndo(Face* f, BSTR name) { return SlotCall(f, L"BeginUndo").Text(name).Run(); }
HRESULT STDMETHODCALLTYPE IsUndoOpen(Face* f) { return Flag(Root(f)->UndoOpen()); }
HRESULT STDMETHODCALLTYPE EndUndo(Face* f, LONG rollback) { return SlotCall(f, L"EndUndo").Bool(rollback).Run(); }
// The context is the window the help is for (null: the main frame).
HRESULT STDMETHODCALLTYPE ShowHelp(Face*, HWND context, LONG topic) {
  // Goes past the root's ShowHelp member, which takes only a topic and passes null for the window;
  // the context would be lost there.
  return ScriptProgram().ShowHelp(context, static_cast<int>(topic));
}
HRESULT STDMETHODCALLTYPE InterfaceVersion(Face* f, LONG* out) { return Get(f, L"InterfaceVersion", out); }

// IFileUtilities. The owner window is always the main frame here.
HRESULT SelectFile(Face* f, const wchar_t* member, BSTR title, BSTR filter, BSTR initial, BSTR* out, LONG* type) {
  if (!out) return E_FAIL;
  const HRESULT hr = SlotCall(f, member).Text(title).Text(filter).Text(initial).Long(type ? *type : 0).Run(out);
  // The member answers only the path, so the type is fetched by a second get. It has to follow at
  // once, because FilterIndex keeps just the last dialog's choice. Example: a start type of 2 is
  // the dialog's 3; if the user picks the first type, the dialog's 1 is kept as 0 and `type`
  // becomes 0. After a cancel `type` keeps the caller's value.
  if (hr == S_OK && *out && type) return Get(f, L"FilterIndex", type);
  return hr;
}
HRESULT STDMETHODCALLTYPE SelectFileToOpen(Face* f, HWND, BSTR title, BSTR filter, BSTR initial, BSTR* out, LONG* type) {
  return SelectFile(f, L"SelectFileToOpen", title, filter, initial, out, type);
}
HRESULT STDMETHODCALLTYPE SelectFileForSaving(Face* f, HWND, BSTR title, BSTR filter, BSTR initial, BSTR* out,
                                              LONG* type) {
  return SelectFile(f, L"SelectFileForSaving", title, filter, initial, out, type);
}
// Neither the window nor the LONG is read: the member takes just the title and the initial folder.
HRESULT STDMETHODCALLTYPE SelectFolder(Face* f, HWND, BSTR title, BSTR initial, LONG, BSTR* out) {
  return SlotCall(f, L"SelectFolder").Text(title).Text(initial).Run(out);
}
// In bytes, and what the calling user may still take: under a disk quota this can be less than the
// disk has free.
HRESULT STDMETHODCALLTYPE FreeDiskSpace(Face* f, BSTR path, int64_t* out) {
  return SlotCall(f, L"FreeDiskSpace").Text(path).Run(out);
}
HRESULT STDMETHODCALLTYPE TotalDiskSpace(Face* f, BSTR path, int64_t* out) {
  return SlotCall(f, L"TotalDiskSpace").Text(path).Run(out);
}

// The audio engine: held for the script, one level a call, and let go
// (only levels the script took; the run's end lets go the rest); the
// recording and held states.
HRESULT STDMETHODCALLTYPE SuspendEngine(Face* f) { return Root(f)->SuspendEngine(); }
HRESULT STDMETHODCALLTYPE ResumeEngine(Face* f) { return Root(f)->ResumeEngine(); }
// Unlike Flag, this puts the answer in `out` and leaves the HRESULT for errors. Any true BOOL
// becomes exactly 1.
HRESULT Answer(LONG* out, BOOL value) {
  if (!out) return E_POINTER;
  *out = value ? 1 : 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE IsRecording(Face*, LONG* out) { return Answer(out, TransportClient_IsRecording()); }
HRESULT STDMETHODCALLTYPE IsEngineHeld(Face*, LONG* out) { return Answer(out, HostMixer_IsHeld()); }

// Subscribing and unsubscribing are the same call on the root, with a step of 1 or -1.
HRESULT STDMETHODCALLTYPE SubscribeAppEvent(Face* f, LONG code) { return Root(f)->ChangeSubscription(code, 1); }
HRESULT STDMETHODCALLTYPE UnsubscribeAppEvent(Face* f, LONG code) { return Root(f)->ChangeSubscription(code, -1); }
HRESULT STDMETHODCALLTYPE IsAppEventIgnored(Face* f, LONG code) { return Root(f)->IsEventIgnored(code); }

// The file-format classes the disc output renders with; a class matches on
// its first ten bytes.
constexpr GUID kDiscRenderClasses[] = {
    {0x09962742, 0x9D17, 0x4602, {0xA2, 0x79, 0x17, 0x54, 0x99, 0x1E, 0x54, 0x6D}},
    {0x144AA77F, 0xD7EB, 0x4F0B, {0xAC, 0xD5, 0x61, 0xF0, 0x3B, 0xDE, 0xFC, 0x36}},
    {0xADFA6A4B, 0xA99B, 0x42E3, {0xAE, 0x1F, 0x08, 0x11, 0x23, 0xAD, 0xA0, 0x4B}},
    {0x6529C198, 0xA432, 0x409F, {0x8A, 0x91, 0x3F, 0x62, 0x19, 0x8B, 0x0E, 0x1A}},
};
// Ten bytes cover the first three fields of a GUID (4 + 2 + 2) and two bytes of the last, so the
// final six are free: {09962742-9D17-4602-A279-000000000000} still matches the first class above.
constexpr size_t kDiscClassBytesCompared = 10;
HRESULT STDMETHODCALLTYPE IsDiscRenderClass(Face*, const GUID* id, LONG* out) {
  if (!id || !out) return E_POINTER;
  BOOL found = FALSE;
  for (const GUID& disc : kDiscRenderClasses) found |= memcmp(&disc, id, kDiscClassBytesCompared) == 0;
  return Answer(out, found);
}

// Fills a place whose function is not offered. The entry must not be left out, as every later slot
// would move up by one and callers would reach the wrong function.
const ScriptSlot kNone = AsSlot(&ScriptSlot_NotImplemented);

// One line per slot, in the interface's order.
const ScriptSlot kTavroCom[] = {
    AsSlot(&ScriptSlot_QueryInterface), AsSlot(&ScriptSlot_AddRef), AsSlot(&ScriptSlot_Release),  // 0-2
    AsSlot(&BeginScript),          // 3
    AsSlot(&EndScript),            // 4
    AsSlot(&BeginBusy),            // 5
    AsSlot(&EndBusy),              // 6
    AsSlot(&WaitForJobs),          // 7
    AsSlot(&ExitProgram),          // 8
    AsSlot(&IsRunning),            // 9
    AsSlot(&SetPostRunActions),    // 10
    AsSlot(&GetPostRunActions),    // 11
    AsSlot(&SetAllowEdits),        // 12
    AsSlot(&WasErrorReported),     // 13
    AsSlot(&IsProjectClean),       // 14
    AsSlot(&MarkModified),         // 15
    AsSlot(&VersionText),          // 16
    kNone, kNone, kNone,           // 17-19 kept for their places
    AsSlot(&TempFolder),           // 20
    AsSlot(&SpecialFolder),        // 21
    AsSlot(&GetStoredFolder),      // 22
    AsSlot(&SetStoredFolder),      // 23
    AsSlot(&GetStoredText<kStoredPath>),  // 24
    AsSlot(&SetStoredText<kStoredPath>),  // 25
    AsSlot(&ProjectFolder),        // 26
    AsSlot(&RawProjectFolder),     // 27
    AsSlot(&SetProjectFolder),     // 28
    AsSlot(&Play),                 // 29
    AsSlot(&PlayFromStart),        // 30
    AsSlot(&Stop),                 // 31
    AsSlot(&Pause),                // 32
    AsSlot(&SuspendEngine),        // 33
    AsSlot(&ResumeEngine),         // 34
    AsSlot(&IsPlaying),            // 35
    AsSlot(&IsRecording),          // 36
    AsSlot(&IsEngineHeld),         // 37
    AsSlot(&IsLoopOn),             // 38
    AsSlot(&SetLoop),              // 39
    AsSlot(&GetCursor),            // 40
    AsSlot(&SetCursor),            // 41
    AsSlot(&PlayPosition),         // 42
    AsSlot(&ShowCursor),           // 43
    AsSlot(&ZoomToSelection),      // 44
    AsSlot(&GetSelection),         // 45
    AsSlot(&SetSelection),         // 46
    AsSlot(&GetLoopRegion),        // 47
    AsSlot(&ShowRange),            // 48
    AsSlot(&PostCommand),          // 49
    AsSlot(&PostNamedCommand),     // 50
    AsSlot(&LoadWindowLayout),     // 51
    AsSlot(&RunScriptFile),        // 52
    AsSlot(&RunScriptText),        // 53
    AsSlot(&IsFxBypassed),         // 54
    AsSlot(&SetFxBypass),          // 55
    AsSlot(&NewProject),           // 56
    AsSlot(&SaveProject),          // 57
    AsSlot(&SaveProjectAs),        // 58
    AsSlot(&CreateFileOpen),       // 59
    kNone, kNone,                  // 60, 61 render, render template
    AsSlot(&CreateMemoryStream),   // 62
    AsSlot(&SaveSnapshot),         // 63
    AsSlot(&RefreshViews),         // 64
    AsSlot(&WriteOutput),          // 65
    AsSlot(&ClearOutput),          // 66
    AsSlot(&SubscribeAppEvent),    // 67
    AsSlot(&UnsubscribeAppEvent),  // 68
    AsSlot(&IsAppEventIgnored),    // 69
    AsSlot(&CreateDockWindow),     // 70
    AsSlot(&ProgramPath),          // 71
    AsSlot(&ResetFloatingPoint),   // 72
    kNone,                         // 73 managed job
    AsSlot(&RebuildPlugInLists),   // 74
    kNone, kNone,                  // 75, 76 job procedure, kept for its place
    AsSlot(&IsDiscRenderClass),    // 77
    kNone,                         // 78 device controller
    AsSlot(&GetStoredText<kStoredText>),  // 79
    AsSlot(&SetStoredText<kStoredText>),  // 80
    AsSlot(&ReportError),          // 81
    AsSlot(&AddErrorDetail),       // 82
    AsSlot(&ShowMessage),          // 83
    AsSlot(&FormatTime),           // 84
    AsSlot(&ParseTime),            // 85
    AsSlot(&TimeToFrames),         // 86
    AsSlot(&FramesToTime),         // 87
    AsSlot(&CreatePlugInNode),     // 88
    AsSlot(&FindPlugInNode),       // 89
    AsSlot(&CreateProject),        // 90
    AsSlot(&Factory<kBus>),        // 91
    AsSlot(&Factory<kTrack>),      // 92
    AsSlot(&Factory<kEvent>),      // 93
    AsSlot(&Factory<kTake>),       // 94
    AsSlot(&Factory<kMedia>),      // 95
    AsSlot(&Factory<kBins>),       // 96
    AsSlot(&Factory<kGroup>),      // 97
    AsSlot(&Factory<kRenderer>),   // 98
    AsSlot(&Factory<kVideoMotion>),  // 99
    AsSlot(&LanguageId),           // 100
    kNone, kNone, kNone, kNone,    // 101-104 command images, meter scale, key bindings, image lists
    AsSlot(&InterfaceColour),      // 105
    kNone,                         // 106 frame size override
    AsSlot(&BeginUndo),            // 107
    AsSlot(&IsUndoOpen),           // 108
    AsSlot(&EndUndo),              // 109
    AsSlot(&InterfaceVersion),     // 110
    kNone,                         // 111 attached file names
    AsSlot(&CreateShellLink),      // 112
    AsSlot(&ShowHelp),             // 113
    AsSlot(&StoredOption),         // 114
};
// Checks the count but not the order: two swapped lines still compile, because all entries have
// the one type ScriptSlot. A new line has to be checked against the slot numbers beside it.
static_assert(sizeof(kTavroCom) / sizeof(kTavroCom[0]) == kTavroComSlots, "one line per slot");

// Works on the same kind of face as the table above, so its functions also reach the root's
// members through the owner. The three IUnknown entries come first, as COM requires of an
// interface.
const ScriptSlot kFileUtilities[] = {
    AsSlot(&ScriptSlot_QueryInterface), AsSlot(&ScriptSlot_AddRef), AsSlot(&ScriptSlot_Release),  // 0-2
    AsSlot(&SelectFileToOpen),     // 3
    AsSlot(&SelectFileForSaving),  // 4
    AsSlot(&SelectFolder),         // 5
    AsSlot(&FreeDiskSpace),        // 6
    AsSlot(&TotalDiskSpace),       // 7
};
static_assert(sizeof(kFileUtilities) / sizeof(kFileUtilities[0]) == kFileUtilitiesSlots, "one line per slot");

}  // namespace

// The table is static: the pointer stays valid while the program runs and is not to be freed. Its
// length is kTavroComSlots.
const ScriptSlot* ScriptRootSlots_TavroCom() { return kTavroCom; }
const ScriptSlot* ScriptRootSlots_FileUtilities() { return kFileUtilities; }
