// Pasting events that play generated media: the question whether each
// pasted event gets a generator of its own (a copy of the medium under a new
// media number) or shares the medium with the events it was copied from,
// and the cloning itself. The last answer is kept for the next question.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/view/layout/trackviewtypes.h"

struct tQZLIST;
struct QZEVENT;

// Whether an event item of the list has a take playing generated media.
bool EventClipboard_PlaysGeneratedMedia(const tQZLIST* list);
// Asks when the list's events play generated media, starting from the stored
// answer and storing the new one. *clone gets 1 when the pasted events are to
// get media of their own. S_OK after asking, S_FALSE when there was nothing
// to ask (*clone 0), QZ_E_CANCELLED, E_FAIL when the dialog failed.
HRESULT EventClipboard_AskGeneratedMedia(HWND owner, const tQZLIST* list, int32_t* clone);
// Inside an undo step with the project's modify lock: every take of the
// event that plays generated media plays a copy of its own, under a new
// media number, listed in the project's media list (recorded as added).
HRESULT Event_CloneGeneratedMedia(TrackViewContext* ctx, QZEVENT* event);
