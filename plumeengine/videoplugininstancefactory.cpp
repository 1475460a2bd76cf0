#include "plumeengine/videoplugininstancefactory.h"

CVideoPluginInstance* VideoPluginInstance_CreatePlume(const VideoPlugInDescriptor*, HRESULT* result) {
  if (result) *result = E_NOTIMPL;
  return nullptr;
}

CVideoPluginInstance* VideoPluginInstance_CreateDXTransform(const VideoPlugInDescriptor*, HRESULT* result) {
  if (result) *result = E_NOTIMPL;
  return nullptr;
}

CVideoPluginInstance* VideoPluginInstance_ReadUplift(const VideoPlugInDescriptor*, IStream*, DWORD, HRESULT* result) {
  if (result) *result = E_NOTIMPL;
  return nullptr;
}

CVideoPluginInstance* VideoPluginInstance_ReadPlume(IStream*, DWORD, HRESULT* result, wchar_t* name, int nameSize) {
  if (result) *result = E_NOTIMPL;
  if (name && nameSize > 0) name[0] = 0;
  return nullptr;
}

CVideoPluginInstance* VideoPluginInstance_ReadDXTransform(IStream*, DWORD, HRESULT* result, wchar_t* name,
                                                          int nameSize) {
  if (result) *result = E_NOTIMPL;
  if (name && nameSize > 0) name[0] = 0;
  return nullptr;
}
