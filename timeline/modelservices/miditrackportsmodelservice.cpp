/*
 * Forwards the model's MIDI port requests unchanged to the MidiTrackPorts functions, so their
 * checks and result codes apply here too. One static object without state serves all callers.
 */
#include "timeline/modelservices/miditrackportsmodelservice.h"

#include "timeline/miditrackports.h"

namespace {

class TimelineMidiTrackPorts final : public IModelMidiTrackPorts {
 public:
  void RereadPort(QZTRACK* track) override { MidiTrackPorts_Reread(track); }
  HRESULT RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL search, BOOL undo) override {
    return MidiTrackPorts_RecordTracksOnPort(project, port, search, undo);
  }
};

}  // namespace

IModelMidiTrackPorts* MidiTrackPorts_ModelService() {
  static TimelineMidiTrackPorts ports;
  return &ports;
}
