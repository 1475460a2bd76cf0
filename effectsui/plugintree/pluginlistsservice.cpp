/*
 * Puts the plug-in list functions behind two interfaces, each served by one object of static
 * lifetime that holds no state, so the accessors hand out pointers that callers must not delete.
 */
#include "effectsui/plugintree/pluginlistsservice.h"

#include "effectsui/plugintree/pluginlists.h"

namespace {

class ExplorerLists final : public IPlugInLists {
 public:
  BOOL Build(void*, const PlugInListsBuild& build) override {
    // The order of the options is fixed: skip DirectX, rescan, skip VST, VST rescan; any nonzero
    // value counts as set.
    return PlugInLists_Init(build.options[0] != 0, build.options[1] != 0, build.options[2] != 0,
                            build.options[3] != 0) != 0;
  }
  BOOL Rebuild() override { return PlugInLists_Rescan() != 0; }
  BOOL Free(void*) override { return PlugInLists_Free() != 0; }
};

ExplorerLists g_lists;

class DxTableFilter final : public IVideoFilterTableFilter {
 public:
  void Filter(tQZLIST* table) override { VideoDxList_Filter(table); }
};

DxTableFilter g_dxTableFilter;

}  // namespace

IPlugInLists* PlugInLists_Service() { return &g_lists; }

IVideoFilterTableFilter* VideoDxList_TableFilter() { return &g_dxTableFilter; }
