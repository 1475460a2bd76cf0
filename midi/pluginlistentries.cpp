/*
 * Forwards plug-in list requests to whichever implementation is installed and maps its BOOL
 * answers to result codes.
 */
#include "midi/pluginlistentries.h"

#include "kernel/base/qzservice.h"

namespace {

// Without the explorer's lists nothing is built, rebuilt or freed: FALSE.
struct NoLists final : IPlugInLists {
  BOOL Build(void*, const PlugInListsBuild&) override { return FALSE; }
  BOOL Rebuild() override { return FALSE; }
  BOOL Free(void*) override { return FALSE; }
};
QzService<IPlugInLists, NoLists> g_lists;

}  // namespace

IPlugInLists* PlugInTree_InstallLists(IPlugInLists* lists) { return g_lists.Install(lists); }

HRESULT PlugInTree_Build(void* context, uint32_t skipVideo, uint32_t rescanVideo, uint32_t skipVst, uint32_t rescanVst) {
  // Position matters: skipVst lands in options[2], rescanVst in options[3].
  const PlugInListsBuild build = {context, {skipVideo, rescanVideo, skipVst, rescanVst}};
  // FALSE for whatever reason becomes E_OUTOFMEMORY, so that code need not mean memory ran out.
  return g_lists->Build(context, build) ? S_OK : E_OUTOFMEMORY;
}

// Zero means success, the reverse of the BOOL.
int PlugInTree_Rebuild() { return g_lists->Rebuild() ? 0 : 1; }

int PlugInTree_Free(void* pointer) { return g_lists->Free(pointer) ? 0 : 1; }
