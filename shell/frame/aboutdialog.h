// The about box: a dialog with three pages on tabs: the program (the
// splash picture above its name, version and maker), the report of its
// components, and what the CD and DVD drive library says of the drives.
#pragma once

#include <windows.h>

enum : int {
  IDC_ABOUT_TABS = 1101,
  IDC_ABOUT_PROGRAM = 1102,   // the program page's text
  IDC_ABOUT_REPORT = 1103,    // the components page's text
  IDC_ABOUT_DRIVES = 1104,    // the drives page's text
  IDC_ABOUT_PICTURE = 1105,   // the program page's picture
};
constexpr int kAboutPageCount = 3;

struct QZDIB;

struct AboutBoxDescription {
  const wchar_t* title;
  const wchar_t* programText;  // name, version and maker: one line each
  const wchar_t* report;       // the component report
  const wchar_t* drivesText;   // the drive page
  QZDIB* picture;              // the splash picture (null: none; drawn from, not changed)
};

// Shows the box modally over `owner` on its program page; IDOK when closed,
// -1 when the dialog could not be made.
INT_PTR AboutBox_Show(HWND owner, const AboutBoxDescription& description);
// Answers the box in its place (the frame's tests): it gets what the box
// would show and returns what the box would. Installing null brings the
// box back; the answers replaced are returned.
struct IAboutBoxAnswers {
  virtual INT_PTR AnswerAboutBox(const AboutBoxDescription& description) = 0;

 protected:
  ~IAboutBoxAnswers() = default;
};
IAboutBoxAnswers* AboutBox_InstallAnswers(IAboutBoxAnswers* answers);

// The control ids of each page's text, in tab order.
int AboutBox_PageTextId(int page);
// The picture's size on a page `width` pixels wide and `height` high: the
// picture's own size, shrunk (keeping its shape) to the width and to at
// most two thirds of the height, so that the texts keep their lines.
SIZE AboutBox_PictureSize(int pictureWidth, int pictureHeight, int width, int height);
