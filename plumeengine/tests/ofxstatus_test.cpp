// The two status/HRESULT tables and the status names.
#include <gtest/gtest.h>

#include "plumeengine/plumeofxstatus.h"

namespace {

// One expected row: a status, the HRESULT it converts to and the text of its name.
struct StatusRow {
  OfxStatus status;
  HRESULT hr;
  const char* name;
};

// Several statuses share an HRESULT, so the conversion loses detail: a bad index and a bad value
// both become E_INVALIDARG. The last two rows lie just outside the range of defined statuses, 15
// above and -1 below, and must get the fallback result and name.
const StatusRow kStatusRows[] = {
    {kOfxStatOK, S_OK, "kOfxStatOK"},
    {kOfxStatFailed, E_FAIL, "kOfxStatFailed"},
    {kOfxStatErrFatal, E_ABORT, "kOfxStatErrFatal"},
    {kOfxStatErrUnknown, E_FAIL, "kOfxStatErrUnknown"},
    {kOfxStatErrMissingHostFeature, E_NOINTERFACE, "kOfxStatErrMissingHostFeature"},
    {kOfxStatErrUnsupported, E_NOTIMPL, "kOfxStatErrUnsupported"},
    {kOfxStatErrExists, S_FALSE, "kOfxStatErrExists"},
    {kOfxStatErrFormat, E_FAIL, "kOfxStatErrFormat"},
    {kOfxStatErrMemory, E_OUTOFMEMORY, "kOfxStatErrMemory"},
    {kOfxStatErrBadHandle, E_HANDLE, "kOfxStatErrBadHandle"},
    {kOfxStatErrBadIndex, E_INVALIDARG, "kOfxStatErrBadIndex"},
    {kOfxStatErrValue, E_INVALIDARG, "kOfxStatErrValue"},
    {kOfxStatReplyYes, S_OK, "kOfxStatReplyYes"},
    {kOfxStatReplyNo, S_FALSE, "kOfxStatReplyNo"},
    {kOfxStatReplyDefault, S_OK, "kOfxStatReplyDefault"},
    {15, E_FAIL, "UnknownOfxStatus"},
    {-1, E_FAIL, "UnknownOfxStatus"},
};

// The trace adds the status to a failure message, since the loop would otherwise not show which
// row failed.
TEST(OfxStatusTest, EveryStatusMapsToItsHResultAndName) {
  for (const StatusRow& row : kStatusRows) {
    SCOPED_TRACE(row.status);
    EXPECT_EQ(PlumeStatus_ToHResult(row.status), row.hr);
    EXPECT_STREQ(PlumeStatus_Name(row.status), row.name);
  }
  // "Reply no" is a success to callers that test with SUCCEEDED.
  EXPECT_TRUE(SUCCEEDED(PlumeStatus_ToHResult(kOfxStatReplyNo)));
}

// The way back is not the inverse of the other table. A bad index becomes E_INVALIDARG and returns
// as a value error; E_ABORT, which stands for a fatal error there, returns as plain failed.
// S_FALSE also returns as failed although it is a success code, so a "no" does not survive the
// round trip.
TEST(OfxStatusTest, HResultsMapBackToStatuses) {
  const struct {
    HRESULT hr;
    OfxStatus status;
  } rows[] = {{S_OK, kOfxStatOK},           {E_NOTIMPL, kOfxStatErrUnsupported}, {E_NOINTERFACE, kOfxStatErrMissingHostFeature},
              {E_HANDLE, kOfxStatErrBadHandle}, {E_OUTOFMEMORY, kOfxStatErrMemory}, {E_INVALIDARG, kOfxStatErrValue},
              {E_FAIL, kOfxStatFailed},     {S_FALSE, kOfxStatFailed},          {E_ABORT, kOfxStatFailed}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hr);
    EXPECT_EQ(PlumeHResult_ToStatus(row.hr), row.status);
  }
}

}  // namespace
