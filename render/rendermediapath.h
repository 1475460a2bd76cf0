// Whether a render's output path names a media file of the project (the
// render would replace what the project plays): the paths compared as whole
// paths in their long form, so that a medium kept under another spelling of
// the same path (doubled separators, a relative or short name) is found too.
#pragma once

struct QZPROJECT;

bool Render_PathIsProjectMedia(const QZPROJECT* project, const wchar_t* path);
// Whether the two paths, compared that way, name the same file.
bool Render_PathsNameSameFile(const wchar_t* first, const wchar_t* second);
