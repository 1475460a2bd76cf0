/*
 * Answers the root's three main-frame members by dispatch id: arguments are read here, the work is
 * handed to ScriptProgram(), and its HRESULT goes back unchanged.
 */
#include "scripting/rootframe.h"

#include <iterator>

#include "scripting/bstr.h"
#include "scripting/scriptprogram.h"

// Named, not anonymous: the library compiles its files in batches.
namespace root_frame {

enum : DISPID {
  kLoadWindowLayout = kRootFrameFirstId,
  kShowHelp,
  kRebuildPlugInLists,
  // Has to stay equal to the last id, since ScriptRootFrame_Owns tests the range up to it.
  kLastId = kRebuildPlugInLists,
};

constexpr ScriptMember kMembers[] = {
    {L"LoadWindowLayout", kLoadWindowLayout},
    {L"ShowHelp", kShowHelp},
    {L"RebuildPlugInLists", kRebuildPlugInLists},
};

HRESULT LoadWindowLayout(const ScriptArgs& args) {
  BSTR path = nullptr;
  const HRESULT read = args.Text(0, &path);
  if (FAILED(read)) return read;
  const BstrBuffer buffer(path);
  // Freed before the empty test, so that both ways out release the BSTR that Text handed over.
  SysFreeString(path);
  if (buffer.Empty()) return E_INVALIDARG;
  return ScriptProgram().LoadWindowLayout(buffer.Text());
}

HRESULT ShowHelp(const ScriptArgs& args) {
  LONG topic = 0;
  const HRESULT hr = args.Long(0, &topic);
  return FAILED(hr) ? hr : ScriptProgram().ShowHelp(nullptr, static_cast<int>(topic));
}

}  // namespace root_frame

const ScriptMember* ScriptRootFrame_Members(int* count) {
  using namespace root_frame;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptRootFrame_Owns(DISPID id) {
  using namespace root_frame;
  return id >= kRootFrameFirstId && id <= kLastId;
}

HRESULT ScriptRootFrame_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT*) {
  using namespace root_frame;
  if (flags == DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kLoadWindowLayout:
      return LoadWindowLayout(args);
    case kShowHelp:
      return ShowHelp(args);
    default:
      // Any id other than the two above ends here, so ids have to pass ScriptRootFrame_Owns before
      // this call.
      return ScriptProgram().RebuildPlugInLists();
  }
}
