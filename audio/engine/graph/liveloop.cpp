/*
 * Holds one loop record for the whole program behind a reader/writer lock, so a reader copies out
 * a complete record and never a half-written one.
 */
#include "audio/engine/graph/liveloop.h"

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
QzTransportLoop g_loop = QZT_NO_LOOP;

}  // namespace

void LiveLoop_Set(const QzTransportLoop& loop) {
  AcquireSRWLockExclusive(&g_lock);
  g_loop = loop;
  ReleaseSRWLockExclusive(&g_lock);
}

bool LiveLoop_Get(QzTransportLoop* loop) {
  QzTransportLoop record;
  AcquireSRWLockShared(&g_lock);
  record = g_loop;
  ReleaseSRWLockShared(&g_lock);
  if (loop) *loop = record;
  return QzTransportLoop_IsOn(record);
}

// Without a transport QZT_NO_LOOP is still stored, so an older loop never lingers in the record.
void LiveLoop_TakeFromTransport() {
  QzTransportLoop loop = QZT_NO_LOOP;
  IQzInternalTransport* transport = nullptr;
  if (SUCCEEDED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))) &&
      transport && FAILED(transport->GetLoop(&loop)))
    loop = QZT_NO_LOOP;
  LiveLoop_Set(loop);
}
