/*
 * Keeps one take per engine input port for the length of a recording pass. A begin fills the
 * shared list, points the kernel's recording input at the takes and starts it; the end stops that
 * input, writes the takes and empties the list. A list with ports in it marks a pass as running,
 * so a second begin is turned away until the end.
 */
#include "midi/midirecording.h"

#include <memory>
#include <mutex>
#include <new>

#include "kernel/midi/qzmidirecordin.h"
#include "kernel/midi/qzmidisystemin.h"
#include "midi/midiinput.h"
#include "midi/miditake.h"
#include "model/core/folderpaths.h"

namespace {

struct PortTake {
  std::wstring name;
  GUID identity;
  std::unique_ptr<MidiTake> take;
};

struct Takes {
  std::mutex lock;  // the begin and the end (the transport's thread and the GUI's)
  std::vector<PortTake> ports;
};
Takes& TakesState() {
  static Takes takes;
  return takes;
}

// The caller holds the lock. Targets are unset before the takes are destroyed, because the kernel
// input holds plain pointers to them.
void LetGoOfTakes(Takes& t) {
  for (const PortTake& p : t.ports) QzMidiRecordIn_SetTarget(p.identity, nullptr);
  t.ports.clear();
}

}  // namespace

namespace {

// A take for each port the engine listens to, recorded from `time` on (over
// the loop, or on the timeline for a punch-in).
HRESULT BeginTakes(int64_t time, const MidiRecordLoop& loop, bool punch) {
  Takes& t = TakesState();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!t.ports.empty() || !MidiInput_IsStarted() || QzMidiRecordIn_IsRecording()) return S_FALSE;
  try {
    for (const std::wstring& name : QzMidiSystemIn_EngineDevices()) {
      PortTake p{name, QzMidiSystemIn_IdentityOf(name.c_str()), std::make_unique<MidiTake>()};
      t.ports.push_back(std::move(p));
    }
  } catch (const std::bad_alloc&) {
    // No target has been set yet, so there is nothing to detach.
    t.ports.clear();
    return E_OUTOFMEMORY;
  }
  for (const PortTake& p : t.ports) {
    const HRESULT hr = QzMidiRecordIn_SetTarget(p.identity, p.take.get());
    if (FAILED(hr)) {
      LetGoOfTakes(t);
      return hr;
    }
  }
  const HRESULT hr = punch ? QzMidiRecordIn_BeginPunch(time) : QzMidiRecordIn_Begin(time, loop);
  // S_FALSE counts here too: takes kept after a refused start would block the next begin.
  if (hr != S_OK) LetGoOfTakes(t);
  return hr;
}

}  // namespace

HRESULT MidiRecording_Begin(int64_t time, const MidiRecordLoop& loop) { return BeginTakes(time, loop, false); }

HRESULT MidiRecording_BeginPunch(int64_t time) { return BeginTakes(time, MidiRecordLoop{}, true); }

HRESULT MidiRecording_End(QZPROJECT* project, std::vector<std::wstring>* written) {
  Takes& t = TakesState();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.ports.empty()) return S_FALSE;
  QzMidiRecordIn_End();  // no port's thread reaches a take after this
  HRESULT result = S_OK;
  wchar_t folder[MAX_PATH] = {};
  const bool haveFolder =
      project && SUCCEEDED(Project_GetFolderPath(folder, MAX_PATH, project, TRUE, QZFOLDER_RECORD)) && folder[0];
  for (const PortTake& p : t.ports) {
    // Without a folder nothing is written, and the takes are still dropped below.
    if (p.take->Empty() || !haveFolder) continue;
    const std::wstring path = MidiTake_FreePath(folder, p.name);
    const HRESULT hr = p.take->Write(path);
    // The first failure is kept as the result, and the remaining takes are still written.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    if (SUCCEEDED(hr) && written) {
      // Running out of memory here loses only the path from the list; the file is already written.
      try {
        written->push_back(path);
      } catch (const std::bad_alloc&) {
      }
    }
  }
  LetGoOfTakes(t);
  return result;
}
