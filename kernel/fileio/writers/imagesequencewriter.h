// The image-sequence writer: one PNG or JPEG file per frame through the
// imaging component, named by the output path with a four-digit frame
// number before the extension ("shot.png" gives "shot0000.png", ...). The
// frames are written under temporary names and renamed once all are whole.
#pragma once

#include <string>

#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT QzImageSequenceWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
// The file name of frame `frame` of the sequence at `path`.
std::wstring QzImageSequence_FramePath(const std::wstring& path, int64_t frame);
