/*
 * Fills the process's plug-in list by a scan and builds effect chains from it. The list lives as
 * long as the JourneyAudioPlugIns object, which therefore has to be up before a chain is made. A
 * chain is handed over with a reference the caller releases.
 */
#include "shell/tests/journeys/harness/journeyaudioplugins.h"

#include <objbase.h>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzdmoscan.h"
#include "model/mixer/trackfx.h"

namespace journey {

JourneyAudioPlugIns::JourneyAudioPlugIns() {
  // The scan makes each object it lists, as the program's start-up does on its thread.
  com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  int count = 0;
  ok = SUCCEEDED(QzPlugIn_CreateList(nullptr, QZPLUGINLIST_SCAN, nullptr, 0, &count)) &&
       QzPlugIn_FindNode(kTestGainClass) != nullptr;
}

// The list is freed while COM is still up, in the reverse of the constructor's order.
// CoUninitialize is called only for a CoInitializeEx that succeeded, as COM wants the two paired.
JourneyAudioPlugIns::~JourneyAudioPlugIns() {
  QzPlugIn_FreeList();
  if (com_) CoUninitialize();
}

CQzAudioGraph* MakeTestGainChain(double gain) {
  CQzAudioGraph* chain = nullptr;
  if (QzAudio_CreateGraphObject(&chain) != S_OK) return nullptr;
  IQzAudioFilter* plugin = nullptr;
  IMediaParams* params = nullptr;
  // The steps stop at the first failure, so either pointer below may still be null. The gain is
  // set as the plug-in's own value: a gain of 1 is sent as 0.5.
  const bool made = chain->Init() == S_OK && chain->AddByClassId(kTestGainClass, kTestGainName, 0) == S_OK &&
                    chain->Commit() == S_OK && Graph_GetPlugIn(chain, &plugin, 0) == S_OK &&
                    plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)) == S_OK &&
                    params->SetParam(0, static_cast<MP_DATA>(TestGainValue(gain))) == S_OK;
  if (params) params->Release();
  if (plugin) plugin->Release();
  if (!made) {
    chain->Release();
    return nullptr;
  }
  return chain;
}

}  // namespace journey
