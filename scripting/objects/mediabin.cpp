/*
 * Lets scripts walk and edit the tree of media bins of the current project. Call resolves the
 * project, its root bin and then the bin named by argument 0, answers the reads itself and hands
 * whatever edits the tree to Change. Change checks its arguments before it opens the project
 * change, records undo, edits, flags a refresh and notifies, in that order. No tree pointer is
 * kept between calls: a script holds only numbers, which are looked up anew each time.
 */
#include "scripting/objects/mediabin.h"

#include <new>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "mediapool/mediabins.h"
#include "model/core/project.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kRoot = kFirstMemberId,
  kChildCount,
  kParent,
  kChildId,
  kChildKind,
  kFind,
  kMediaBinCreate,
  kMediaBinDelete,
  kAddMedia,
  kRemoveMedia,
  kMediaBinName,
};

// An entry here only makes a name known; its id also needs a branch in Call, and one in Change if
// it edits the tree.
constexpr ScriptMember kMediaBinMembers[] = {
    {L"Root", kRoot},         {L"ChildCount", kChildCount}, {L"Parent", kParent}, {L"ChildId", kChildId},
    {L"ChildKind", kChildKind}, {L"Find", kFind},           {L"Create", kMediaBinCreate}, {L"Delete", kMediaBinDelete},
    {L"AddMedia", kAddMedia}, {L"RemoveMedia", kRemoveMedia}, {L"Name", kMediaBinName},
};

// A child's id as scripts see it: a bin's entry id, a reference's media id.
LONG ChildKey(const MediaBinEntry* child) {
  // The cast keeps the bits, so an id of 0xFFFFFFFE reads as -2 in a script; the casts back to
  // uint32_t below undo this.
  return static_cast<LONG>(child->kind == kMediaBinKindBin ? child->id : child->mediaId);
}

// Compares entries by pointer, not by media id, so two references to the same media in one bin are
// told apart. Gives -1 when the entry is not a direct child.
int IndexOf(const MediaBinEntry* bin, const MediaBinEntry* child) {
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i)
    if (MediaBins_ChildAt(bin, i) == child) return i;
  return -1;
}

}  // namespace

ScriptMediaBinObject* ScriptMediaBinObject::Create(ScriptRoot* root) {
  return new (std::nothrow) ScriptMediaBinObject(root);
}

const ScriptMember* ScriptMediaBinObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kMediaBinMembers) / sizeof(kMediaBinMembers[0]));
  return kMediaBinMembers;
}

// For kMediaBinName this is always the rename, since Call answers the read itself. Returning early
// on a failed edit skips the refresh and the notification.
HRESULT ScriptMediaBinObject::Change(DISPID id, QZPROJECT* project, MediaBinEntry* bin, const ScriptArgs& args,
                                     VARIANT* result) {
  HRESULT hr = S_OK;
  BSTR text = nullptr;
  LONG mediaId = 0, index = -1;
  if (id == kMediaBinCreate || id == kMediaBinName) {
    if (FAILED(hr = args.Text(1, &text))) return hr;
  } else if (id == kAddMedia || id == kRemoveMedia) {
    if (FAILED(hr = args.Long(1, &mediaId))) return hr;
    if (id == kAddMedia && args.Has(2) && FAILED(hr = args.Long(2, &index))) return hr;
  }
  const BstrBuffer name(text);
  SysFreeString(text);
  if (id == kAddMedia && !ScriptKey_Media(project, mediaId)) return E_FAIL;
  MediaBinEntry* reference = nullptr;
  // Found before the change opens, so a miss records no undo. Only direct children count, and the
  // first match is taken: with references to media 5 at places 1 and 3, the one at 1 goes.
  if (id == kRemoveMedia) {
    for (int i = 0; i < MediaBins_ChildCount(bin) && !reference; ++i) {
      MediaBinEntry* child = MediaBins_ChildAt(bin, i);
      if (child->kind == kMediaBinKindRef && child->mediaId == static_cast<uint32_t>(mediaId)) reference = child;
    }
    if (!reference) return E_FAIL;
  }
  // The root bin stays.
  if (id == kMediaBinDelete && bin == Project_GetMediaBins(project)) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Must come before the switch, while the tree is still as undo should restore it.
  if (ScriptPath_UndoOpen(project)) UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  LONG answer = 0;
  switch (id) {
    case kMediaBinCreate: {
      MediaBinEntry* made = nullptr;
      // A second bin of the same name under one parent is refused.
      if (FAILED(MediaPool_CreateBin(project, bin, name.Text(), &made)) || !made) return E_FAIL;
      answer = static_cast<LONG>(made->id);
      break;
    }
    case kMediaBinDelete:
      if (FAILED(hr = MediaPool_DeleteBin(project, bin))) return hr;
      break;
    case kAddMedia: {
      MediaBinEntry* made = nullptr;
      // Any negative place is passed as -1, the same as leaving the argument out: -7 becomes -1.
      if (FAILED(MediaPool_AddMediaRef(project, bin, index < 0 ? -1 : index, static_cast<uint32_t>(mediaId), &made)) ||
          !made)
        return E_FAIL;
      // The answer is the place the reference really got, read back from the tree, not the place
      // asked for.
      answer = IndexOf(bin, made);
      break;
    }
    case kRemoveMedia:
      if (FAILED(hr = MediaPool_FreeMediaRef(project, reference))) return hr;
      break;
    case kMediaBinName:
      if (FAILED(MediaPool_SetBinName(project, bin, name.Text()))) return E_FAIL;
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  if (FAILED(hr = NotifyChange())) return hr;
  // Delete, RemoveMedia and a rename leave the result untouched.
  return id == kMediaBinCreate || id == kAddMedia ? ScriptResult_Long(result, answer) : S_OK;
}

HRESULT ScriptMediaBinObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kMediaBinName) return DISP_E_MEMBERNOTFOUND;
  QZPROJECT* project = ScriptPath_CurrentProject();
  MediaBinEntry* root = project ? Project_GetMediaBins(project) : nullptr;
  if (!root) return E_FAIL;
  if (id == kRoot) return ScriptResult_Long(result, static_cast<LONG>(root->id));
  LONG binId = 0;
  HRESULT hr = args.Long(0, &binId);
  if (FAILED(hr)) return hr;
  MediaBinEntry* bin = MediaPool_FindBinById(project, root, static_cast<uint32_t>(binId));
  if (!bin || bin->kind != kMediaBinKindBin) return E_FAIL;
  // A put can only be Name here, so testing it sends the rename to Change while reading Name falls
  // through to the switch.
  if (put || id == kMediaBinCreate || id == kMediaBinDelete || id == kAddMedia || id == kRemoveMedia)
    return Change(id, project, bin, args, result);
  switch (id) {
    case kChildCount:
      return ScriptResult_Long(result, MediaBins_ChildCount(bin));
    case kParent:
      // A bin without a parent, such as the root, answers 0.
      return ScriptResult_Long(result, bin->parent ? static_cast<LONG>(bin->parent->id) : 0);
    case kChildId:
    case kChildKind: {
      LONG index = 0;
      if (FAILED(hr = args.Long(1, &index))) return hr;
      const MediaBinEntry* child = MediaBins_ChildAt(bin, index);
      if (!child || (child->kind != kMediaBinKindBin && child->kind != kMediaBinKindRef)) return E_FAIL;
      return ScriptResult_Long(result, id == kChildId ? ChildKey(child) : child->kind);
    }
    case kFind: {
      LONG key = 0, kind = 0;
      if (FAILED(hr = args.Long(1, &key)) || FAILED(hr = args.Long(2, &kind))) return hr;
      for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
        const MediaBinEntry* child = MediaBins_ChildAt(bin, i);
        // The kind must match too, as bin ids and media ids are separate numbers that may
        // coincide: with bin 7 at place 0 and a reference to media 7 at place 1, asking for 7 as a
        // reference gives 1.
        if (child->kind == kind && ChildKey(child) == key) return ScriptResult_Long(result, i);
      }
      // Not there, or a kind that is neither: -1, not a failure.
      return ScriptResult_Long(result, -1);
    }
    case kMediaBinName:
      return ScriptResult_Text(result, bin->name);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
