#include "interchange/open/aafprobe.h"

#include "kernel/fileio/formats/qzquicksignature.h"

bool AAF_IsAAFFile(HANDLE file, const wchar_t* path) {
  return QzIsQuicklyIdentifiableMediaFileFormat(file, path, 0) == QZQUICK_STRUCTUREDSTORAGE;
}
