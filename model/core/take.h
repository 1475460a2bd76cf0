// Takes: the media an event can play, one of them active.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZEVENT;
struct QZMEDIA;
struct MediaStream;
struct MediaList;
struct tQZVIDEOEXTENSION;

constexpr uint32_t QZTAKE_TAG = 0x10;

struct QZTAKE {
  uint32_t tag;
  QZEVENT* event;
  int64_t offset;     // event start in the media, timeline units at the event's rate
  int64_t length;     // span of the media, same units
  QZMEDIA* media;
  int32_t streamIndex;
  uint16_t firstChannel;
  uint16_t channelCount;
  wchar_t* name;      // null: unnamed
};

int Event_GetTakeCount(const QZEVENT* event);
QZTAKE* Event_GetTake(const QZEVENT* event, int index);
int Event_GetActiveTakeIndex(const QZEVENT* event);
HRESULT Take_SetName(QZTAKE* take, const wchar_t* text);
// Tells the event's owner, and the video engine for a video event, that the
// media the event plays changed.
void Event_NotifyTakeChange(QZEVENT* event);
HRESULT Take_CreateCopy(QZEVENT* event, QZMEDIA* media, const QZTAKE* templateTake, QZTAKE** take);
HRESULT Event_DeleteTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take);
HRESULT Event_DropTakeListIfSingle(QZPROJECT* project, QZEVENT* event);
HRESULT Event_GetTakeRange(QZPROJECT* project, const QZEVENT* event, const QZTAKE* take, int64_t* offset,
                           int64_t* length, BOOL fromMedia);
double Event_GetTakeVideoFormat(QZPROJECT* project, const QZEVENT* event, int takeIndex, int* pixelType,
                                tQZVIDEOEXTENSION* extension, SIZE* frameSize);
double Event_GetEffectiveRate(const QZEVENT* event);

// The stream of the take's media for the event's type, or null.
MediaStream* Take_GetStream(const QZTAKE* take);
// The media list that holds the references of the event's takes.
MediaList* Event_GetMediaList(const QZEVENT* event);
// The media length in timeline units at the event's effective rate: stream
// length / rate + 0.5, truncated; 0 without a stream.
int64_t Take_MediaSpan(const QZEVENT* event, const QZTAKE* take);
// The zeroed record of a new take; Take_Free frees it.
QZTAKE* Take_AllocRecord();
// Frees a take and its heap name (no media reference is touched).
void Take_Free(QZTAKE* take);
// Take records made and not yet freed.
int32_t Take_LiveCount();
