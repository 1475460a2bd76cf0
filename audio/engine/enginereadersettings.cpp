/*
 * Copies the reader's fields from g_enginePrefs one for one into a DiskReaderSettings; the values
 * pass through as stored, with no conversion on the way.
 */
#include "audio/engine/enginereadersettings.h"

#include "framework/engineprefs.h"

DiskReaderSettings EngineReader_Settings() {
  const AppEnginePrefs& prefs = g_enginePrefs;
  // Returned by value, so a later change of the preferences alters no settings already handed out.
  DiskReaderSettings settings;
  settings.maxOutstanding = prefs.readerMaxOutstanding;
  settings.bufferBytes = prefs.readerBufferBytes;
  settings.renderBufferBytes = prefs.readerRenderBufferBytes;
  settings.poolMinBytes = prefs.readerPoolMinBytes;
  settings.poolGrowBytes = prefs.readerPoolGrowBytes;
  settings.poolLimitBytes = prefs.readerPoolLimitBytes;
  settings.renderPoolLimitBytes = prefs.readerRenderPoolLimitBytes;
  settings.disableOverlappedIO = prefs.readerDisableOverlappedIO;
  settings.allowMultipleReadsPerStream = prefs.readerMultipleReadsPerStream;
  return settings;
}
