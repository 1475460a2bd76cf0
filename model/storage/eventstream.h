// Events and takes on streams: the payload of the project file's event
// chunks (shallow form) and of undo records and the clipboard (deep form).
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZTAKE;
struct QZVIDEOEVENTREC;
struct VideoMotionRecord;
struct PanCropData;

constexpr UINT IDS_TAKE_MEDIA_MISSING = 1561;
constexpr UINT IDS_LABEL_TRANSITION = 1562;
constexpr UINT IDS_LABEL_EVENT_FILTER = 1563;

// Header, name and fades; when `deep`, the takes, envelopes and type settings.
HRESULT Event_PersistRecord(const QZEVENT* event, IStream* stream, BOOL deep);
// Reads an event record. The event at `index` of the track, when there is
// one, is replaced in place (undo); otherwise a new event joins the track.
// Nothing changes on failure. A record marked as skipped creates no event
// (*event null) and gives the read result.
HRESULT Event_LoadRecord(IStream* stream, BOOL deep, QZPROJECT* project, QZTRACK* track, int index,
                         QZEVENT** event, int* activeTake);

// Puts a track's events in the order they were read: reading places each at
// its sorted place, but a list is stored as it stood, and it may stand out of
// that order until its editor re-sorts (an event just added or trimmed). The
// events must be exactly those of the list; otherwise E_INVALIDARG and the
// list is left as it is.
HRESULT Track_PlaceEventsAsRead(QZTRACK* track, QZEVENT* const* events, int count);

HRESULT VideoEvent_PersistSettings(const QZVIDEOEVENTREC* settings, IStream* stream, BOOL deep);
// Reads the video settings of `event`; on failure the settings are unchanged.
HRESULT VideoEvent_LoadSettings(IStream* stream, BOOL deep, QZPROJECT* project, QZVIDEOEVENTREC* settings,
                                QZEVENT* event);

// Reads a take and adds it to the event. A take whose media cannot be found
// is reported in the error details and skipped (result 1).
HRESULT Event_LoadTake(IStream* stream, BOOL deep, QZPROJECT* project, QZEVENT* event, BOOL useGlobalList,
                       BOOL isActive);
// Reads one take record of any stored form into a new take that holds one
// use of its media. S_FALSE with no take when an undo take's media is gone.
HRESULT Take_LoadRecord(IStream* stream, QZPROJECT* project, BOOL useGlobalList, QZTAKE** take);

// The video-motion record (132-byte header) and the pan/crop data of an
// event. Keyframes are the motion code's: records with keyframes give E_NOTIMPL.
HRESULT VideoMotionData_Persist(const VideoMotionRecord* record, IStream* stream);
HRESULT VideoMotionData_Load(IStream* stream, VideoMotionRecord* record, void* owner);
HRESULT PanCropData_Persist(const PanCropData* data, IStream* stream, int parts);
HRESULT PanCropData_Load(PanCropData* data, IStream* stream, QZEVENT* event);
