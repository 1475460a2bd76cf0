/*
 * Mirrors the kernel mixer's objects in three lists of referenced pointers held by the project's
 * audio properties. A rebuild releases the old lists, walks the mixer's channel set once, sorts
 * the objects into channels, output ports and input ports, and then hands the result on to be
 * indexed, named, counted, ordered and tied to bus tracks. View contexts hang on the channel
 * objects themselves, so they outlive a rebuild as long as the engine still has the channel. After
 * a device reset the routing is also read back from the engine, with port numbers held to the
 * ports that now exist. The bus-track order stream matches positions to channels purely by list
 * order.
 */
#include "model/mixer/channellist.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/channelviews.h"
#include "model/core/project.h"
#include "framework/appprefs.h"
#include "framework/streampeek.h"
#include "framework/engineprefs.h"
#include "kernel/vocabulary/changecodes.h"

// While this is TRUE a rebuild still indexes, names, counts and sorts the channels; just the
// bus-track step is left out.
BOOL g_suppressBusTrackUpdates = FALSE;

namespace {

// Change mask for reporting a vanished channel to the control surfaces. Zero means no report,
// which is the case for the master and the video bus.
uint32_t RemovedMask(int32_t kind) {
  switch (kind) {
    case kMixerBus: return kChangeClassBus | kChangeObjectBus;
    case kMixerFxSend: return kChangeClassFxSend | kChangeObjectBus;
    case kMixerSoftSynth: return kChangeObjectMidiOutput;
    case kMixerInputBus: return kChangeClassInputBus | kChangeObjectBus;
    default: return 0;
  }
}

// Kinds that belong in the channel list. Ports go to lists of their own, and an object of any
// other kind is left out of the mirror.
bool IsListedKind(int32_t kind) {
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerFxSend || kind == kMixerSoftSynth ||
         kind == kMixerVideoBus || kind == kMixerInputBus;
}

// Tells each view context of the channel about a change. A channel without a context list is
// passed over silently. With `setOwner` the context's owner is set before OnChange runs, so the
// handler already sees the right channel.
void NotifyContexts(MixerChannel* channel, QZPROJECT* project, int32_t code, bool setOwner) {
  tQZLIST* contexts = nullptr;
  if (FAILED(channel->GetContextList(&contexts)) || !contexts) return;
  for (int32_t i = 0; i < contexts->count; ++i) {
    SProjBusContext* context = *QzList_Item<SProjBusContext*>(contexts, i);
    if (!context) continue;
    if (setOwner) context->owner = channel;
    context->OnChange(project, code);
  }
}

// Drops the one reference the list holds on each object, then the list itself, and nulls the
// caller's pointer so that a second call does nothing.
void ReleaseList(tQZLIST*& list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (MixerChannel* object = *QzList_Item<MixerChannel*>(list, i)) object->Release();
  QzList_Destroy(list);
  list = nullptr;
}

// Formats a name with a letter for a zero-based counter: 0 gives A, 25 gives Z, 26 goes on with a.
std::wstring Letter(const wchar_t* format, int32_t counter) {
  const wchar_t letter = static_cast<wchar_t>(counter < 26 ? L'A' + counter : L'a' + counter - 26);
  return QzFormat(format, letter);
}

MixerChannel* Item(tQZLIST* list, int32_t i) { return *QzList_Item<MixerChannel*>(list, i); }

}  // namespace

int32_t Project_ReleaseChannelLists(QZPROJECT* project, int32_t changeCode, BOOL destroyContexts) {
  if (!project || !project->audioProps) return 1;
  QZAUDIOPROPS* props = project->audioProps;
  tQZLIST* channels = props->channels;
  // The list is detached before the loop, so code reached through the notifications below finds no
  // channel list rather than one with released entries.
  props->channels = nullptr;
  const int32_t result = channels ? 0 : 1;
  if (channels) {
    for (int32_t i = 0; i < channels->count; ++i) {
      MixerChannel* channel = Item(channels, i);
      if (!channel) continue;
      // An engine handle of -1 marks a channel the engine has dropped. A channel that is still
      // alive keeps its view contexts, and the following rebuild picks them up again.
      if (channel->GetEngineHandle() == -1 || destroyContexts) {
        const uint32_t mask = RemovedMask(channel->GetKind());
        // The removal is reported while the channel still has its components and the list's
        // reference, so receivers get a usable object. A teardown with `destroyContexts` reports
        // nothing.
        if (!destroyContexts && changeCode == kChannelChangeVanished && mask)
          ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeRemoved, mask, channel);
        Channel_DestroyComponents(channel);
      }
      channel->Release();
    }
    QzList_Destroy(channels);
  }
  ReleaseList(props->inputPorts);
  ReleaseList(props->outputPorts);
  return result;
}

HRESULT Project_BuildChannelLists(QZPROJECT* project, int32_t changeCode) {
  if (!project || !project->audioProps) return E_POINTER;
  HostMixerEngineRef mixer;
  // The mixer and its channel set are obtained before the old lists go, so a missing mixer leaves
  // the project's lists as they were. Past the release, a failure leaves the project with no lists
  // at all.
  if (FAILED(mixer.hr)) return mixer.hr;
  QzMixer* set = mixer.engine->GetChannelSet();
  if (!set) return E_UNEXPECTED;
  Project_ReleaseChannelLists(project, changeCode, FALSE);

  QZAUDIOPROPS* props = project->audioProps;
  tQZLIST* lists[3] = {};  // channels, output ports, input ports
  HRESULT hr = S_OK;
  for (tQZLIST*& list : lists)
    if (SUCCEEDED(hr)) hr = QzList_CreateEx(&list, sizeof(void*), 16, 16, QZLIST_F_ZEROED);
  for (int32_t i = 0; SUCCEEDED(hr) && i < set->GetObjectCount(); ++i) {
    MixerChannel* object = set->GetObject(i);
    if (!object || object->GetEngineHandle() == -1) continue;
    const int32_t kind = object->GetKind();
    if (kind == kMixerOutputPort) {
      hr = QzList_InsertList(lists[1], -1, &object, 1);
      // The reference is taken after the insert has succeeded, so the cleanup below releases
      // exactly the objects the lists hold.
      if (FAILED(hr)) break;
      object->AddRef();
      object->SetTimelinePosition(-1);
    } else if (kind == kMixerInputPort) {
      hr = QzList_InsertList(lists[2], -1, &object, 1);
      if (FAILED(hr)) break;
      object->AddRef();
    } else if (IsListedKind(kind)) {
      hr = QzList_InsertList(lists[0], -1, &object, 1);
      if (FAILED(hr)) break;
      object->AddRef();
      tQZLIST* contexts = nullptr;
      if (SUCCEEDED(object->GetContextList(&contexts))) {
        // A channel seen before already has a context list, and its contexts are pointed at it and
        // told the change code. A new channel gets an empty list for views to join later.
        if (contexts) {
          NotifyContexts(object, project, changeCode, true);
        } else if (SUCCEEDED(QzList_CreateEx(&contexts, sizeof(void*), 4, 4, QZLIST_F_ZEROED))) {
          object->SetContextList(contexts);
        }
      }
    }
  }
  if (FAILED(hr)) {
    for (tQZLIST*& list : lists) ReleaseList(list);
    return hr;
  }
  props->channels = lists[0];
  props->outputPorts = lists[1];
  props->inputPorts = lists[2];
  Project_NameAndSortChannels(props->channels, props->inputPorts, project, props->outputPorts, changeCode);

  if (changeCode == kChannelChangeEngineSync) {
    const int32_t listed = props->channels->count;
    // The 2 stands for the master and the video bus, which have no counter of their own: 3 buses,
    // 2 FX sends, 1 soft synth and no input bus make 8 listed channels. On a mismatch the engine's
    // counts replace the stored ones, provided they add up to the list's length.
    if (listed != props->busCount + props->fxSendCount + props->softSynthCount + props->inputBusCount + 2) {
      const int32_t kinds[6] = {kMixerMaster, kMixerBus, kMixerVideoBus, kMixerFxSend, kMixerSoftSynth,
                                kMixerInputBus};
      int32_t counts[6], sum = 0;
      for (int k = 0; k < 6; ++k) sum += counts[k] = mixer.engine->CountChannels(kinds[k]);
      if (sum == listed) {
        props->busCount = counts[1];
        props->fxSendCount = counts[3];
        props->softSynthCount = counts[4];
        props->inputBusCount = counts[5];
      }
    }
  }
  return S_OK;
}

int32_t Project_NameAndSortChannels(tQZLIST* channels, tQZLIST* inputPorts, QZPROJECT* project,
                                    tQZLIST* outputPorts, int32_t changeCode) {
  if (!project || !project->audioProps || !channels) return 0;
  QZAUDIOPROPS* props = project->audioProps;
  int32_t buses = 0, fxSends = 0, synths = 0, inputBuses = 0;
  // There is no increment in the loop head because deleting an entry moves the next one into slot
  // `i`; the step at the bottom runs for kept channels.
  for (int32_t i = 0; i < channels->count;) {
    MixerChannel* channel = Item(channels, i);
    int32_t index = 0;
    std::wstring name;
    switch (channel ? channel->GetKind() : 0) {
      case kMixerMaster: {
        const UINT id = props->masterBusMode == 1   ? IDS_MASTER_STEREO
                         : props->masterBusMode == 2 ? IDS_MASTER_SURROUND
                                                     : IDS_MASTER_OTHER;
        name = QzGetString(nullptr, id);
        index = 0;
        break;
      }
      case kMixerBus:
        // Bus indexes start at 1 while the letter counter starts at 0, so the first bus has index
        // 1 and letter A. FX sends, soft synths and input buses are indexed from 0; of these, FX
        // sends and soft synths show a number one higher than their index.
        index = buses + 1;
        name = Letter(QzGetString(nullptr, IDS_BUS_NAME), buses++);
        break;
      case kMixerFxSend:
        index = fxSends;
        name = QzFormat(QzGetString(nullptr, IDS_FX_SEND_NAME), ++fxSends);
        break;
      case kMixerSoftSynth:
        index = synths;
        name = QzFormat(QzGetString(nullptr, IDS_SOFT_SYNTH_NAME), ++synths);
        break;
      case kMixerVideoBus:
        name = QzGetString(nullptr, IDS_VIDEO_BUS_CHANNEL);
        channel->SetTimelinePosition(-1);
        index = -1;
        break;
      case kMixerInputBus:
        index = inputBuses;
        name = Letter(QzGetString(nullptr, IDS_INPUT_BUS_NAME), inputBuses++);
        break;
      default:
        if (channel) channel->Release();
        QzList_DeleteList(channels, i, 1, 0);
        continue;
    }
    channel->SetIndex(index);
    channel->SetDefaultName(name.c_str());
    // Code 0 follows the rebuild's own code, so contexts are called once more when index and
    // default name are in place.
    NotifyContexts(channel, project, 0, true);
    ++i;
  }
  props->busCount = buses;
  props->fxSendCount = fxSends;
  props->softSynthCount = synths;
  props->inputBusCount = inputBuses;
  // Sorting comes after numbering: indexes follow the order in which the channels arrived, not the
  // sorted order. The bus-track calls below work on the sorted list.
  AudioProps_SortChannelList(channels);
  if (!g_suppressBusTrackUpdates) {
    Project_RenumberBusTracks(project, channels);
    Project_PlaceBusTracks(project, channels, changeCode == kChannelChangeVanished ? 0x40000001u : 1u);
  }
  for (tQZLIST* ports : {inputPorts, outputPorts})
    if (ports)
      for (int32_t i = 0; i < ports->count; ++i)
        if (MixerChannel* port = Item(ports, i)) port->SetIndex(i);
  MixerWindow_NotifyChannelsChanged(changeCode);
  return 0;
}

HRESULT Project_SyncMixerGraph(QZPROJECT* project, int32_t code) {
  return Project_ResetMixerFromEngine(project, 0, code);
}

HRESULT Project_ResetMixerFromEngine(QZPROJECT* project, int32_t /*ignored*/, int32_t changeCode) {
  HRESULT hr = Project_BuildChannelLists(project, changeCode);
  // The rest is for a device reset, when the number of ports may have changed. Other codes end
  // with the rebuilt lists.
  if (FAILED(hr) || changeCode != kChannelChangeDeviceReset) return hr;
  ControlSurface_RefreshChannelList();
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  QZAUDIOPROPS* props = project->audioProps;
  const int32_t ports = mixer.engine->GetChannelSet()->CountOfKind(kMixerOutputPort);
  int32_t* defaults[3] = {&g_appPrefs.defaultMasterPort, &g_appPrefs.defaultCenterLfePort,
                          &g_appPrefs.defaultRearSurroundPort};
  // A preferred port that no longer exists falls back to the first one: with 2 output ports a
  // preference of 3 becomes 0. This must precede the loop below, which uses these values as
  // replacements.
  for (int32_t* pref : defaults)
    if (*pref >= ports) *pref = 0;
  MixerChannel* master = nullptr;
  if (SUCCEEDED(mixer.engine->GetChannel(kMixerMaster, 0, &master))) {
    const uint32_t masks[3] = {3, 12, 48};
    for (int k = 0; k < 3; ++k) {
      const int32_t out = master->GetOutput(masks[k]);
      // An output the engine reports as unset or beyond the last port is replaced by the
      // preference for the same pair.
      props->masterOutputs[k] = out < 0 || out >= ports ? *defaults[k] : out;
    }
    master->Release();
  }
  // Capped at kMaxBuses because the loop stores one word per bus in `busOutputs`.
  const int32_t buses = std::min(mixer.engine->CountChannels(kMixerBus), kMaxBuses);
  for (int32_t n = 0; n < buses; ++n) {
    MixerChannel* bus = nullptr;
    if (FAILED(mixer.engine->GetChannel(kMixerBus, n, &bus))) break;
    props->busOutputs[n] = static_cast<uint32_t>(bus->GetOutput(3));
    bus->Release();
  }
  props->busCount = buses;
  MixerChannel* video = nullptr;
  if (SUCCEEDED(mixer.engine->GetChannel(kMixerVideoBus, 0, &video))) {
    props->videoBusOutput = video->GetOutput(3);
    video->Release();
  }
  const int32_t inputs = mixer.engine->GetChannelSet()->CountOfKind(kMixerInputPort);
  // The record port moves to the last input port, or to 0 without inputs: with 2 inputs a
  // preference of 5 becomes 1.
  if (g_appPrefs.defaultRecordPort > inputs - 1) g_appPrefs.defaultRecordPort = std::max(inputs - 1, 0);
  return hr;
}

HRESULT Project_ApplyBusTrackOrder(QZPROJECT* project, IStream* stream) {
  if (!project || !project->audioProps || !stream) return E_POINTER;
  int32_t count = 0;
  ULONG got = 0;
  HRESULT hr = stream->Read(&count, sizeof count, &got);
  if (FAILED(hr)) return hr;
  if (got != sizeof count) return QZ_E_SHORTRECORD;
  if (count <= 0) return S_OK;
  if (count > 0x100000) return QZ_E_MALFORMED;
  uint64_t left = 0;
  hr = Stream_BytesLeft(stream, &left);
  if (FAILED(hr)) return hr;
  // The count comes from the stream, so it is checked against the bytes really left before memory
  // is allocated for it. A count of 10 needs 40 bytes.
  if (sizeof(int32_t) * static_cast<uint64_t>(count) > left) return QZ_E_SHORTRECORD;
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED, sizeof(int32_t) * static_cast<SIZE_T>(count));
  if (!memory) return E_OUTOFMEMORY;
  int32_t* positions = static_cast<int32_t*>(memory);
  hr = stream->Read(positions, sizeof(int32_t) * count, &got);
  if (SUCCEEDED(hr) && got != sizeof(int32_t) * static_cast<ULONG>(count)) hr = QZ_E_SHORTRECORD;
  if (FAILED(hr)) {
    GlobalFree(memory);
    return hr;
  }
  tQZLIST* channels = project->audioProps->channels;
  // Surplus positions in the stream are ignored, and channels beyond the stored count keep their
  // position.
  const int32_t n = std::min(count, channels ? channels->count : 0);
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    MixerChannel* channel = Item(channels, i);
    if (!channel || FAILED(channel->SetTimelinePosition(positions[i]))) continue;
    any = true;
    const int32_t kind = channel->GetKind();
    if (kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 11)
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPosition, channel);
  }
  // The project is marked changed and the UI refreshed once for the whole order, and not at all
  // when no position was taken.
  if (any) {
    Project_SetChanged(project, QZCHANGE_TRACK_LIST);
    RefreshFlags_Or(REFRESH_WORD_UI, 0x1000);
  }
  GlobalFree(memory);
  return S_OK;
}

HRESULT Project_WriteBusTrackOrder(QZPROJECT* project, IStream* stream) {
  if (!project || !project->audioProps || !stream) return E_POINTER;
  tQZLIST* channels = project->audioProps->channels;
  const int32_t count = channels ? channels->count : 0;
  HRESULT hr = stream->Write(&count, sizeof count, nullptr);
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MixerChannel* channel = Item(channels, i);
    // An empty slot is written as -1, which keeps the later positions lined up with their
    // channels.
    const int32_t position = channel ? channel->GetTimelinePosition() : -1;
    hr = stream->Write(&position, sizeof position, nullptr);
  }
  return hr;
}
