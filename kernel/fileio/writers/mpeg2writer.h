// The MPEG-2 writer: the project's video coded by the installed MPEG-2
// encoder (kernel/fileio/mpeg2codecservice.h) into an elementary stream, a
// program stream or a transport stream by the output's extension
// (kernel/fileio/writers/mpegmux.h), at the template's size, rate, aspect and
// field order and the bit rate, buffer and profile/level of its size.
// Program and transport streams carry the project's sound at 48 kHz as well
// (16-bit LPCM in a program stream, 384 kbit/s Layer II in a transport
// stream); an elementary stream holds the pictures only. A DVD's template
// (QZCONTAINER_DVD) writes its program stream as a DVD video object through
// the installed DVD multiplexer (kernel/fileio/dvdmuxservice.h): groups of
// 12 or 15 pictures, each a unit with its navigation pack.
#pragma once

#include "kernel/fileio/mpeg2codecservice.h"
#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT QzMpeg2Writer_Create(const QZTEMPLATE* format, IQzRenderFile** file);
// S_OK when an encoder is installed, else QZ_E_NOCODEC.
HRESULT QzMpeg2Writer_CheckEncoder();
// The stream settings of a template: bit rate, decoder buffer and
// profile/level by its picture size (Main level up to 720 x 576, High-1440
// up to 1440 wide, High beyond).
QzMpeg2VideoSettings QzMpeg2_TemplateSettings(const QZTEMPLATE& format);
// Pictures a group of pictures holds: a DVD's video object (QZCONTAINER_DVD)
// 12 at PAL's rates and 15 at NTSC's, a unit of its own each; one otherwise.
int QzMpeg2_GroupLength(const QZTEMPLATE& format);
