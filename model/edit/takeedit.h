// Take edits: adding and choosing takes, their media ranges, replacing their
// media and reversing an event's take.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;
struct QZTAKE;
struct QZMEDIA;

HRESULT Event_InsertTake(QZPROJECT* project, QZEVENT* event, QZTAKE* take, BOOL atEnd, BOOL makeActive);
HRESULT Event_AddTake(QZPROJECT* project, QZEVENT* event, QZMEDIA* media, const QZTAKE* templateTake, BOOL atEnd,
                      BOOL makeActive);
HRESULT Event_SetActiveTake(QZPROJECT* project, QZEVENT* event, int index);
HRESULT Event_SetTakeRange(QZEVENT* event, QZTAKE* take, int64_t* offset, int64_t* length);
HRESULT Take_ReplaceMedia(QZTAKE* take, QZMEDIA* media);
HRESULT Event_Reverse(QZPROJECT* project, QZEVENT* event);
// Inside an open undo step: every event but `except` whose active take plays
// oldMedia gets a new active take of newMedia over the range it uses.
HRESULT Project_ReplaceMediaInEvents(QZPROJECT* project, QZMEDIA* oldMedia, QZMEDIA* newMedia, QZEVENT* except);
// Every take of the project (active or not) that plays `from` plays `to`
// instead, without undo: a relinked file, the same material, so each take
// keeps its range, stream and framing. QZ_E_STREAMNOTFOUND and nothing
// changed when `to` lacks a stream of the type of an event that plays
// `from`; S_FALSE when no take plays it.
HRESULT Project_ReplaceMediaInTakes(QZPROJECT* project, QZMEDIA* from, QZMEDIA* to);

