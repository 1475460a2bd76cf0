// The missing-media dialog (235), the found-elsewhere question (237) and the
// media-error dialog (249) that the resolution of a project's missing media
// asks (interchange/open/missingmedia.h).
#pragma once

#include "interchange/open/missingmedia.h"

constexpr UINT kMissingMediaDialog = 235;
constexpr UINT kFoundElsewhereDialog = 237;
constexpr int kMissingMediaPathControl = 1200;
constexpr int kMissingMediaLocateControl = 1201;
constexpr int kMissingMediaLeaveControl = 1202;
constexpr int kMissingMediaLeaveAllControl = 1203;
constexpr int kMissingMediaRecaptureControl = 1204;
constexpr int kMissingMediaRecaptureAllControl = 1205;
constexpr int kMissingMediaSearchControl = 1206;
constexpr int kFoundElsewhereTextControl = 1210;
constexpr UINT kMediaErrorDialog = 249;
constexpr int kMediaErrorPathControl = 1250;
constexpr int kMediaErrorTextControl = 1251;
constexpr int kMediaErrorQuestionControl = 1252;
constexpr int kMediaErrorReplaceControl = 1253;
constexpr int kMediaErrorLeaveControl = 1254;
constexpr int kMediaErrorIgnoreAllControl = 1255;
constexpr UINT IDS_FOUND_ELSEWHERE = 16958;  // "Media file '%s' was also found in '%s'. ..."
constexpr UINT IDS_MEDIA_MISSING_NO_UI = 1887;  // "Error: some media files could not be found ..."
constexpr UINT IDS_MEDIA_STAY_OFFLINE = 16959;  // "Some media files of the project %s stay offline."

// The questions as dialogs over the frame.
IMissingMediaQuestions& MissingMediaDialogs();
