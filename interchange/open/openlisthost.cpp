/*
 * Holds the one host through which the open list reaches the program; until one is installed, a
 * quiet default answers, with no frame or settings key and every open refused.
 */
#include "interchange/open/openlisthost.h"

#include "kernel/base/qzservice.h"

namespace {

// Without a program: no frame, no settings, nothing opens.
struct QuietOpenListHost final : IOpenListHost {
  HWND Frame() override { return nullptr; }
  HRESULT OpenProject(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT AddMediaToProject(const wchar_t*) override { return E_NOTIMPL; }
  HQZMETRIC SettingsKey() override { return nullptr; }
};

QzService<IOpenListHost, QuietOpenListHost> g_host;

}  // namespace

IOpenListHost* OpenList_InstallHost(IOpenListHost* host) { return g_host.Install(host); }
IOpenListHost& OpenList_Host() { return g_host.Get(); }
