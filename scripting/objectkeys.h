// The keys script objects name project objects by, and the ways a call finds
// them again: tracks by their 32-bit id, events by their track's id and the
// event's 64-bit identity, media by their 32-bit id. Nothing is kept between
// calls, so a key stays good across deletes that an undo brings back.
//
// Event identities carry the track type in their top bits: as a script
// number (a double) they would lose their low bits, so they cross to scripts
// as decimal text ("-1" for none). A number is taken as well, exact below 2^53.
#pragma once

#include <windows.h>

#include <cstdint>

#include "scripting/objectbase.h"
#include "scripting/paths.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;

constexpr int64_t kScriptNoEvent = -1;
// The bus key of the video bus, and the bus number of the master where a
// track's output is named (audio buses are 0 up, as Tavro.Bus names them).
constexpr LONG kScriptVideoBus = -2;
constexpr LONG kScriptMasterBus = -1;

// DISP_E_TYPEMISMATCH for a text that is no whole number.
HRESULT ScriptArgs_EventId(const ScriptArgs& args, UINT index, int64_t* id);
HRESULT ScriptResult_EventId(VARIANT* result, int64_t id);

// Null when the project has no track of the id.
QZTRACK* ScriptKey_Track(const QZPROJECT* project, LONG trackId);
// The event of the identity on the track of the id; null when either is gone.
QZEVENT* ScriptKey_Event(const QZPROJECT* project, LONG trackId, int64_t eventId);
QZMEDIA* ScriptKey_Media(QZPROJECT* project, LONG mediaId);

// The track id and event identity every event call starts with; E_FAIL
// when the event is not there (or no project is current).
struct ScriptEventKey {
  LONG trackId = 0;
  int64_t eventId = 0;
  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
  QZEVENT* event = nullptr;
  // Reads the first two arguments and finds the event.
  HRESULT Find(const ScriptArgs& args);
};

// A change of a track's events: the script's change path (undo step or
// edits outside undo, modify lock), and the track's events recorded into
// the open step once, so that undo brings back every event as it was.
class ScriptEventsChange {
 public:
  explicit ScriptEventsChange(QZTRACK* track);
  HRESULT Result() const { return change_.Result(); }
  QZPROJECT* Project() const { return change_.Project(); }
  // Records a second track (a move or copy target).
  HRESULT Also(QZTRACK* track);

 private:
  ScriptProjectChange change_;
};

// What every committed event change ends with: the track marked changed,
// the project's change word, the views' refresh. The root's MarkModified
// follows through the object's NotifyChange.
void ScriptKey_MarkEventsChanged(QZPROJECT* project, QZTRACK* track, uint32_t changeBits);
