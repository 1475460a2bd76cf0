// Fills a project's channel and port lists from a kernel mixer's objects:
// all of them sorted by kind with the counts, or a new list of the objects
// of the kinds a test takes.
#pragma once

#include <gtest/gtest.h>

#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"

inline void AttachMixerLists(QZAUDIOPROPS* props, QzMixer* mixer) {
  for (tQZLIST** list : {&props->channels, &props->inputPorts, &props->outputPorts})
    ASSERT_EQ(QzList_CreateEx(list, sizeof(void*), 0, 8, QZLIST_F_ZEROED), S_OK);
  props->busCount = props->fxSendCount = props->softSynthCount = props->inputBusCount = 0;
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    MixerChannel* object = mixer->GetObject(i);
    tQZLIST* list = object->GetKind() == kMixerOutputPort  ? props->outputPorts
                    : object->GetKind() == kMixerInputPort ? props->inputPorts
                                                           : props->channels;
    object->AddRef();
    ASSERT_EQ(QzList_InsertList(list, -1, &object, 1), S_OK);
    props->busCount += object->GetKind() == kMixerBus;
    props->fxSendCount += object->GetKind() == kMixerFxSend;
    props->softSynthCount += object->GetKind() == kMixerSoftSynth;
    props->inputBusCount += object->GetKind() == kMixerInputBus;
  }
  ASSERT_EQ(AudioProps_SortChannelList(props->channels), S_OK);
}

// A new list in `list` holding the mixer's objects in their order (those
// `take` takes by kind, when given), each with a reference of the list's.
inline void ListMixerObjects(tQZLIST** list, QzMixer* mixer, bool (*take)(int32_t kind) = nullptr) {
  ASSERT_EQ(QzList_CreateEx(list, sizeof(void*), 0, 8, QZLIST_F_ZEROED), S_OK);
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    MixerChannel* object = mixer->GetObject(i);
    if (take && !take(object->GetKind())) continue;
    object->AddRef();
    ASSERT_EQ(QzList_InsertList(*list, -1, &object, 1), S_OK);
  }
}

// The kinds of a project's bus rows: buses, the master and the video bus.
inline bool IsBusRowKind(int32_t kind) { return kind == kMixerBus || kind == kMixerMaster || kind == kMixerVideoBus; }
