// The stored forms of event sub-records: fades, audio settings and takes.
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZEVENT;
struct QZTAKE;
struct QZFADERECORD;
struct QZAUDIOEVENTREC;

// The 72-byte fade form.
HRESULT Event_PersistFadeRecord(const QZFADERECORD* record, IStream* stream);
// Reads the fade form into the event's fade record; 0x8004E008 for another
// size or a short read, the record then unchanged.
HRESULT Event_LoadFadeRecord(IStream* stream, QZEVENT* event);

// The audio settings form, followed by the graph when `withGraph` and the
// record has one with plug-ins.
HRESULT Event_PersistAudioRecord(const QZAUDIOEVENTREC* record, IStream* stream, BOOL withGraph);
// Reads any stored audio settings form. With `withGraph` the record's graph is
// replaced by the stored one or cleared. On failure the record is unchanged.
HRESULT Event_LoadAudioRecord(IStream* stream, BOOL withGraph, QZAUDIOEVENTREC* record);

// The 42-byte take form of the project file, then the name.
HRESULT Take_PersistForFile(const QZTAKE* take, IStream* stream);
// The 44-byte take form of undo records, then the name and the media path.
HRESULT Take_PersistForUndo(const QZTAKE* take, IStream* stream);
