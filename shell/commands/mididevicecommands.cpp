// Options > MIDI Devices: the MIDI device editor over the frame.
#include "midi/devices/deviceeditor.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/app/framecontext.h"

HRESULT MidiCommand_EditDevices(CommandCall*) {
  const HRESULT hr = MIDIDeviceDialog_Run(Frame_GetWindow(), nullptr);
  // Without a device manager there is nothing to edit; that is no failure.
  return hr == E_UNEXPECTED ? S_FALSE : hr;
}
