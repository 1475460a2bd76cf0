#include "preview/previewobject/previewwait.h"

DWORD PreviewWait_AnsweringSentMessages(HANDLE handle) {
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0 + 1) return result;
    // A peek that takes nothing answers the messages sent to the thread.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}
