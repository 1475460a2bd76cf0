#include "shell/tests/journeys/harness/journeyaudioplugins.h"

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzdmoscan.h"

namespace journey {

JourneyAudioPlugIns::JourneyAudioPlugIns() {
  int count = 0;
  ok = SUCCEEDED(QzPlugIn_CreateList(nullptr, QZPLUGINLIST_SCAN, nullptr, 0, &count)) &&
       QzPlugIn_FindNode(kTestGainClass) != nullptr;
}

JourneyAudioPlugIns::~JourneyAudioPlugIns() { QzPlugIn_FreeList(); }

}  // namespace journey
