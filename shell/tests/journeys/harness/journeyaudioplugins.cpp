#include "shell/tests/journeys/harness/journeyaudioplugins.h"

#include <objbase.h>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzdmoscan.h"

namespace journey {

JourneyAudioPlugIns::JourneyAudioPlugIns() {
  // The scan makes each object it lists, as the program's start-up does on its thread.
  com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  int count = 0;
  ok = SUCCEEDED(QzPlugIn_CreateList(nullptr, QZPLUGINLIST_SCAN, nullptr, 0, &count)) &&
       QzPlugIn_FindNode(kTestGainClass) != nullptr;
}

JourneyAudioPlugIns::~JourneyAudioPlugIns() {
  QzPlugIn_FreeList();
  if (com_) CoUninitialize();
}

}  // namespace journey
