// Add as Non-Real-Time Event FX of an effect drop's menu: the dropped
// plug-ins' graph goes to take render's non-real-time effects dialog and
// render for the event once the drop has returned (the dialog, the Render
// As dialog and their error boxes are modal and must not run inside the OLE
// drop, which holds the dragging source's loop).
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;
class CQzAudioGraph;

// Queues the dialog for the event with the graph's effects (referenced until
// it runs); a request still queued gives way to this one.
HRESULT NonRealTimeFxDrop_Post(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph);
// The strip goes (its project closed): a request queued for it is dropped
// and its graph freed; S_FALSE when none was queued for it.
HRESULT NonRealTimeFxDrop_Forget(TrackViewContext* ctx);
