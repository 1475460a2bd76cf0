/*
 * Brings the plug-in host up in steps (filter table, table filter, plug-in list, generator host)
 * and takes it down again. The table pointer doubles as the sign that the host is running.
 */
#include "plumeengine/videopluginhost.h"

#include "kernel/base/qzservice.h"
#include "kernel/videofx/qzvideofilters.h"
#include "media/readers/videogenerator.h"
#include "plumeengine/mediageneratorhost.h"
#include "plumeengine/transformfactory.h"
#include "plumeengine/videopluginlist.h"

namespace {
tQZLIST* g_filterTable = nullptr;
// Leaves the table whole.
struct WholeTable final : IVideoFilterTableFilter {
  void Filter(tQZLIST*) override {}
};
QzService<IVideoFilterTableFilter, WholeTable> g_tableFilter;
}  // namespace

IVideoFilterTableFilter* VideoPlugInHost_InstallTableFilter(IVideoFilterTableFilter* filter) {
  return g_tableFilter.Install(filter);
}

HRESULT VideoPlugInHost_Startup(const IPlumePlugInCatalog* catalog) {
  // A second start changes nothing: the list built from the first catalog stays.
  if (g_filterTable) return S_FALSE;
  HRESULT hr = QzVideoPlugin_EnumeratePlugins(&g_filterTable, nullptr);
  if (SUCCEEDED(hr)) g_tableFilter->Filter(g_filterTable);
  if (SUCCEEDED(hr)) hr = VideoPlugInList_Startup(g_filterTable, catalog);
  // Generated media draw through the list's generator plug-ins from now on.
  if (SUCCEEDED(hr)) GeneratedMedia_SetGeneratorHost(MediaGeneratorHost_Get());
  // A start that fails halfway undoes itself and clears g_filterTable, so it can be tried again.
  if (FAILED(hr)) VideoPlugInHost_Shutdown();
  return hr;
}

void VideoPlugInHost_Shutdown() {
  // Another host installed in the meantime stays.
  IMediaVideoGeneratorHost* installed = GeneratedMedia_SetGeneratorHost(nullptr);
  if (installed != MediaGeneratorHost_Get()) GeneratedMedia_SetGeneratorHost(installed);
  // The list goes before the table, as its descriptors were made from the table's records.
  VideoPlugInList_Shutdown();
  VideoFx_ReleaseTransformFactory();
  QzVideoPlugin_FreePlugins(g_filterTable);
  g_filterTable = nullptr;
}
