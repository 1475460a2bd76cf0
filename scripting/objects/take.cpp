/*
 * Reads and changes the takes of a timeline event on behalf of scripts. A call names its take
 * afresh through its first three arguments, so the object holds no take between calls. Call
 * resolves the take, then handles the writable members, Name and Offset, and after that the reads
 * and SetChannels. Changes check their arguments, open a ScriptEventsChange on the track, write,
 * mark the track's events as changed and notify, in that order.
 */
#include "scripting/objects/take.h"

#include <new>

#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "scripting/bstr.h"
#include "scripting/objectkeys.h"

namespace {

enum : DISPID {
  kTakeName = kFirstMemberId,
  kMediaPath,
  kMediaId,
  kStreamIndex,
  kOffset,
  kTakeLength,
  kIsActive,
  kMediaLength,
  kMediaChannels,
  kFirstChannel,
  kChannelCount,
  kSetChannels,
};

constexpr ScriptMember kTakeMembers[] = {
    {L"Name", kTakeName},         {L"MediaPath", kMediaPath}, {L"MediaId", kMediaId}, {L"StreamIndex", kStreamIndex},
    {L"Offset", kOffset},     {L"Length", kTakeLength},       {L"IsActive", kIsActive},
    {L"MediaLength", kMediaLength}, {L"MediaChannels", kMediaChannels}, {L"FirstChannel", kFirstChannel},
    {L"ChannelCount", kChannelCount}, {L"SetChannels", kSetChannels},
};

// The audio stream a take of an audio event plays; null for any other.
const MediaStream* AudioStreamOf(const QZEVENT* event, const QZTAKE* take) {
  // The event's type is tested first, so a take of a video event gives null even if its stream is
  // audio.
  if (event->type != QZTRACK_AUDIO) return nullptr;
  const MediaStream* stream = Take_GetMediaStream(take);
  return stream && stream->type == QZTRACK_AUDIO ? stream : nullptr;
}

}  // namespace

ScriptTakeObject* ScriptTakeObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptTakeObject(root); }

const ScriptMember* ScriptTakeObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kTakeMembers) / sizeof(kTakeMembers[0]));
  return kTakeMembers;
}

HRESULT ScriptTakeObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  // Other writes are refused before the arguments are read, so the put branch below deals with
  // Name and Offset alone.
  if (put && id != kTakeName && id != kOffset) return DISP_E_MEMBERNOTFOUND;
  ScriptEventKey key;
  HRESULT hr = key.Find(args);
  if (FAILED(hr)) return hr;
  LONG index = 0;
  if (FAILED(hr = args.Long(2, &index))) return hr;
  // Argument 2 picks the take: -1 gives the active one, which may be null and then fails below.
  QZTAKE* take = index < 0 ? key.event->activeTake : Event_GetTake(key.event, index);
  if (!take) return E_FAIL;
  if (put) {
    BSTR text = nullptr;
    int64_t offset = 0;
    if (id == kTakeName ? FAILED(hr = args.Text(3, &text)) : FAILED(hr = args.Int64(3, &offset))) return hr;
    const BstrBuffer buffer(text);
    // For an Offset write text is still null, which SysFreeString accepts.
    SysFreeString(text);
    if (id == kOffset && offset < 0) return E_INVALIDARG;
    // Opened after the argument checks, so a bad argument fails first; it stays in scope until the
    // change is marked and notified.
    ScriptEventsChange change(key.track);
    if (FAILED(change.Result())) return change.Result();
    hr = id == kTakeName ? Take_SetName(take, buffer.Text()) : Event_SetTakeRange(key.event, take, &offset, nullptr);
    if (FAILED(hr)) return hr;
    ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
    return NotifyChange();
  }
  switch (id) {
    case kSetChannels: {
      // SetChannels(t, e, k, first, count): a multichannel medium's channels
      // the take plays; a negative first or a count of 0 or less keeps that word.
      LONG first = 0, count = 0;
      if (FAILED(hr = args.Long(3, &first)) || FAILED(hr = args.Long(4, &count))) return hr;
      if (!AudioStreamOf(key.event, take)) return E_FAIL;
      // Both words are stored in 16 bits, where 65536 would wrap to 0. A negative value passes
      // here and is skipped by the tests below, so first -1 with count 2 changes the count alone.
      if (first > UINT16_MAX || count > UINT16_MAX) return E_INVALIDARG;
      ScriptEventsChange change(key.track);
      if (FAILED(change.Result())) return change.Result();
      if (first >= 0) take->firstChannel = static_cast<uint16_t>(first);
      if (count > 0) take->channelCount = static_cast<uint16_t>(count);
      ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
      return NotifyChange();
    }
    case kMediaLength: {
      // The stream's length at the event's playback rate.
      int64_t start = 0, length = 0;
      // The call fills start as well, but just the length is returned. The Length member, in
      // contrast, gives the take's stored field.
      if (FAILED(hr = Event_GetTakeRange(key.project, key.event, take, &start, &length, TRUE))) return hr;
      return ScriptResult_Int64(result, length);
    }
    case kMediaChannels:
    case kFirstChannel:
    case kChannelCount: {
      const MediaStream* stream = AudioStreamOf(key.event, take);
      if (!stream) return E_FAIL;
      // MediaChannels comes from the stream and the other two from the take, yet all three fail
      // when the take has no audio stream.
      const LONG value = id == kMediaChannels ? stream->channels : id == kFirstChannel ? take->firstChannel : take->channelCount;
      return ScriptResult_Long(result, value);
    }
    case kTakeName:
      return ScriptResult_Text(result, take->name);
    case kMediaPath:
      return ScriptResult_Text(result, take->media ? take->media->path : nullptr);
    case kMediaId:
      // A take with no media reads as id -1.
      return ScriptResult_Long(result, take->media ? take->media->id : -1);
    case kStreamIndex:
      return ScriptResult_Long(result, take->streamIndex);
    case kOffset:
      return ScriptResult_Int64(result, take->offset);
    case kTakeLength:
      return ScriptResult_Int64(result, take->length);
    case kIsActive:
      // Compared by address, so a take reached through a negative index reads true.
      return ScriptResult_Bool(result, take == key.event->activeTake);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
