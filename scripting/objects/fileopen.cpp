#include "scripting/objects/fileopen.h"

#include <new>
#include <string>

#include "interchange/open/openlist.h"
#include "model/services/timelineview.h"
#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/scriptprogram.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

enum : DISPID {
  kAddFile = kFirstMemberId,
  kHasMediaFiles,
  kHasProjectFiles,
  kSink,
  kOpenFiles,
  kFileCount,
};

constexpr ScriptMember kFileOpenMembers[] = {
    {L"AddFile", kAddFile},   {L"HasMediaFiles", kHasMediaFiles}, {L"HasProjectFiles", kHasProjectFiles},
    {L"Sink", kSink},         {L"OpenFiles", kOpenFiles},         {L"FileCount", kFileCount},
};

// An optional whole-number argument.
HRESULT OptionalLong(const ScriptArgs& args, UINT index, LONG* out) {
  if (!args.Has(index)) return S_OK;
  return args.Long(index, out);
}

}  // namespace

ScriptFileOpenObject* ScriptFileOpenObject::Create(ScriptRoot* root) {
  return new (std::nothrow) ScriptFileOpenObject(root);
}

ScriptFileOpenObject::~ScriptFileOpenObject() {
  OpenList_Free(list_);
  if (sink_) sink_->Release();
}

const ScriptMember* ScriptFileOpenObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kFileOpenMembers) / sizeof(kFileOpenMembers[0]));
  return kFileOpenMembers;
}

HRESULT ScriptFileOpenObject::AddFile(const ScriptArgs& args) {
  std::wstring path;
  HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (FAILED(hr)) return hr;
  LONG option = option_;
  if (FAILED(hr = OptionalLong(args, 1, &option))) return hr;
  if (FAILED(hr = OpenList_Add(&list_, path.c_str()))) return hr;
  option_ = option;
  types_ = OpenList_Classify(list_);
  return S_OK;
}

HRESULT ScriptFileOpenObject::SetSink(const ScriptArgs& args) {
  IDispatch* sink = nullptr;
  // Null (or Nothing) clears the sink; anything else must be an object.
  if (!args.IsNothing(0)) {
    const HRESULT hr = args.Object(0, &sink);
    if (FAILED(hr)) return hr;
  }
  if (sink_) sink_->Release();
  sink_ = sink;
  return S_OK;
}

// What the list holds decides the open: media only join the project; a
// project replaces it, so the run's undo step (on the project that goes)
// is closed first.
HRESULT ScriptFileOpenObject::BeforeOpen() {
  mediaOnly_ = false;
  replacesProject_ = false;
  types_ = OpenList_Classify(list_);
  if (option_ != 0 || !(types_ & kFileOpenProjectTypes)) {
    if (!(types_ & kFileOpenMediaTypes)) return E_UNEXPECTED;
    // Media join the current project: a change as any other.
    if (!Root()->UndoOpen() && !ScriptEdits_AllowedOutsideUndo()) return E_UNEXPECTED;
    mediaOnly_ = true;
    return S_OK;
  }
  replacesProject_ = true;
  reopenStep_ = Root()->UndoOpen();
  if (reopenStep_) {
    const HRESULT hr = Root()->EndUndoBlock(false);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void ScriptFileOpenObject::Report(const wchar_t* path, int type, HRESULT status) {
  DISPID member = DISPID_VALUE;
  LPOLESTR name = const_cast<LPOLESTR>(kFileOpenSinkMember);
  if (FAILED(sink_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &member))) member = DISPID_VALUE;
  VARIANT arguments[3];  // last argument first
  for (VARIANT& v : arguments) VariantInit(&v);
  arguments[2].vt = VT_BSTR;
  arguments[2].bstrVal = SysAllocString(path);
  arguments[1].vt = VT_I4;
  arguments[1].lVal = type;
  arguments[0].vt = VT_I4;
  arguments[0].lVal = status;
  DISPPARAMS params{arguments, nullptr, 3, 0};
  VARIANT ignored;
  VariantInit(&ignored);
  // What the sink answers changes nothing: the files are open.
  sink_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &ignored, nullptr, nullptr);
  VariantClear(&ignored);
  for (VARIANT& v : arguments) VariantClear(&v);
}

void ScriptFileOpenObject::AfterOpen(HRESULT result) {
  if (SUCCEEDED(result) && mediaOnly_) NotifyChange();
  if (sink_ && list_) {
    // The sink may add files while it hears of these: it hears of the ones opened.
    const std::vector<OpenListEntry> opened = list_->entries;
    for (const OpenListEntry& entry : opened) Report(entry.path, entry.type, entry.status);
  }
  if (replacesProject_) {
    ScriptProgram().WaitForJobs();
    // The run goes on in one step, now on the new project.
    if (reopenStep_) Root()->BeginUndoBlock(nullptr);
    reopenStep_ = false;
  }
}

HRESULT ScriptFileOpenObject::OpenFiles(const ScriptArgs& args) {
  LONG openWord = 0, option = option_;
  HRESULT hr = OptionalLong(args, 0, &openWord);
  if (SUCCEEDED(hr)) hr = OptionalLong(args, 1, &option);
  if (FAILED(hr)) return hr;
  if (!ScriptProgram().FrameWindow()) return E_UNEXPECTED;
  option_ = option;
  if (OpenList_IsEmpty(list_)) return E_UNEXPECTED;
  if (FAILED(hr = BeforeOpen())) return hr;
  // The main timeline's selection is the events' own flags again, so the
  // open's new selection replaces what the script selected, as the user's does.
  if (auto* timeline = static_cast<TrackViewContext*>(TrackView_Current)) TrackView_SyncSelectedEvents(timeline);
  const HRESULT opened = OpenList_OpenFiles(list_);
  AfterOpen(opened);
  return opened;
}

HRESULT ScriptFileOpenObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT || flags == DISPATCH_PROPERTYPUTREF;
  switch (id) {
    case kAddFile:
      return AddFile(args);
    case kHasMediaFiles:
      return ScriptResult_Bool(result, (types_ & kFileOpenMediaTypes) != 0);
    case kHasProjectFiles:
      return ScriptResult_Bool(result, (types_ & kFileOpenProjectTypes) != 0);
    case kSink:
      if (!put) return ScriptResult_Object(result, sink_ ? (sink_->AddRef(), sink_) : nullptr);
      return SetSink(args);
    case kOpenFiles: {
      const HRESULT hr = OpenFiles(args);
      // 1: the list opened nothing; the script reads it as a failure to open.
      return FAILED(hr) ? hr : ScriptResult_Bool(result, hr == S_OK);
    }
    case kFileCount:
      return ScriptResult_Long(result, list_ ? static_cast<LONG>(list_->entries.size()) : 0);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
