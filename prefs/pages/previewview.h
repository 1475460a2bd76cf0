// The Video Preview window's view options as the Video page edits them: the
// window's background and its device aspect switch, read from the window's
// options when the sheet opens and handed to the window when a commit
// follows a change, as the window's own menu commands set them.
#pragma once

struct PrefsSheetContext;

// The sheet context takes the window's current choices.
void PreviewView_TakeFromWindow(PrefsSheetContext* context);
// The window takes the context's choices (its options alone without a window).
void PreviewView_GiveToWindow(const PrefsSheetContext& context);
