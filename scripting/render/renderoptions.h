// The choices a script hands a render beside its path and range: an object
// of the script's own (a JScript object, a VBScript class instance) whose
// properties name them, as the Render As dialog's boxes do:
//   StretchToFrame    the video fills the output's frame, whatever its shape
//                     (no black bars); off when the object does not name it.
//   LoopRegionOnly    the timeline's time selection is rendered, not the
//                     call's range (no selection: the whole project); off.
//   EmbedProjectPath  the file names the project it was rendered from (a
//                     project never saved has no path to name); off.
//   Wait              the call returns once the render has ended; on. Off:
//                     once the render is queued (Tavro.WaitForJobs waits).
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "scripting/scriptprogram.h"

// The options the object names (null: every default). A property the
// object does not have keeps its default; one it has that is no truth
// value, or a property that fails to read, gives that failure.
HRESULT ScriptRenderOptions_Read(IDispatch* object, ScriptRenderOptions* options);
