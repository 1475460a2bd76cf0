// The Trimmer and a render that writes the file it shows: the Trimmer
// remembers and unloads the file and its record closes its readers before
// the render writes, and once the render has ended the record reads the file
// as the render left it and the Trimmer shows it again. GUI thread only.
#pragma once

struct QZMEDIA;
struct QZPROJECT;
struct RenderRequest;

// When one of the request's files (its own path or a pass's) is the one the
// Trimmer shows, lets go of it and returns its record (to hand to
// TrimmerShowAgain); else null.
QZMEDIA* TrimmerLetGoOfRequest(QZPROJECT* project, const RenderRequest* request);
// When the Trimmer shows the file at the path, lets go of it; its record, else null.
QZMEDIA* TrimmerLetGoOf(QZPROJECT* project, const wchar_t* path);
// Rereads the record let go of and has the Trimmer show it again (null: nothing).
void TrimmerShowAgain(QZPROJECT* project, QZMEDIA* shown);
