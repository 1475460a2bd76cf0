/*
 * Forwards the bus rows' menu requests to an implementation installed at run time, so the timeline
 * code needs no direct tie to the mixer window. The free functions check the project and channel
 * first and then call through g_menus, with NoMenus as the fallback while nothing is installed. An
 * implementation therefore gets neither pointer as null from here.
 */
#include "timeline/edit/busrows/busmenuservice.h"

#include "kernel/base/qzservice.h"

namespace {

// Without the mixer side there are no mixer menus.
class NoMenus final : public ITimelineBusMenus {
 public:
  HMENU CreateOutputMenu(QZPROJECT*, MixerChannel*, uint32_t) override { return nullptr; }
  HRESULT ApplyOutputChoice(QZPROJECT*, MixerChannel*, UINT, uint32_t) override { return S_FALSE; }
  HMENU CreateInputMenu(QZPROJECT*, MixerChannel*) override { return nullptr; }
  HMENU CreateSubBusMenu(QZPROJECT*, MixerChannel*, wchar_t* title, int size) override {
    if (title && size > 0) title[0] = 0;
    return nullptr;
  }
  UINT ShowFxMenu(QZPROJECT*, MixerChannel*, HWND, POINT, const RECT*) override { return 0; }
};

QzService<ITimelineBusMenus, NoMenus> g_menus;

}  // namespace

ITimelineBusMenus* TimelineBusMenus_Install(ITimelineBusMenus* menus) { return g_menus.Install(menus); }

BOOL TimelineBusMenus_Installed() { return g_menus.Installed() ? TRUE : FALSE; }

HMENU TimelineBusMenus_CreateOutputMenu(QZPROJECT* project, MixerChannel* channel, uint32_t mask) {
  return project && channel ? g_menus->CreateOutputMenu(project, channel, mask) : nullptr;
}

HRESULT TimelineBusMenus_ApplyOutputChoice(QZPROJECT* project, MixerChannel* channel, UINT command, uint32_t mask) {
  // Unlike this failure, the fallback's S_FALSE passes SUCCEEDED, so a caller that must know
  // whether the routing changed has to compare with S_OK.
  if (!project || !channel) return E_POINTER;
  return g_menus->ApplyOutputChoice(project, channel, command, mask);
}

HMENU TimelineBusMenus_CreateInputMenu(QZPROJECT* project, MixerChannel* channel) {
  return project && channel ? g_menus->CreateInputMenu(project, channel) : nullptr;
}

HMENU TimelineBusMenus_CreateSubBusMenu(QZPROJECT* project, MixerChannel* synth, wchar_t* title, int size) {
  // Cleared before the pointer check, so the title is an empty string even when the project or
  // synth is null.
  if (title && size > 0) title[0] = 0;
  return project && synth ? g_menus->CreateSubBusMenu(project, synth, title, size) : nullptr;
}

UINT TimelineBusMenus_ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button) {
  return project && channel ? g_menus->ShowFxMenu(project, channel, window, screen, button) : 0;
}
