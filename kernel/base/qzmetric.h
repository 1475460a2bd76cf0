// The settings store: numbered values (metrics) under a product's key in the
// user's registry hive. Values are named by their decimal id.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZMETRICKEY;
typedef QZMETRICKEY* HQZMETRIC;

// Opens (creating) "Software\<product>\<major>.<minor>[\<subKey>]" for the user;
// `version` holds the major version in its top byte and the minor in the next.
HRESULT QzMetric_Open(const wchar_t* product, DWORD version, const wchar_t* subKey, HQZMETRIC* key);
HRESULT QzMetric_OpenSubKey(HQZMETRIC parent, const wchar_t* name, HQZMETRIC* key);
void QzMetric_Close(HQZMETRIC key);
// Deletes every value and key of the product's version.
HRESULT QzMetric_DeleteUserMetrics(const wchar_t* product, DWORD version);
// The registry path of an open key below HKEY_CURRENT_USER.
const wchar_t* QzMetric_GetPath(HQZMETRIC key);

// 32-bit values: out of [minimum, maximum] or missing gives the default (and
// QZ_E_NOTFOUND from the Ex form when missing).
HRESULT QzGetMetricEx(HQZMETRIC key, int id, int32_t* value, int32_t defaultValue, int32_t minimum,
                      int32_t maximum);
int32_t QzGetMetric(HQZMETRIC key, int id, int32_t defaultValue);
HRESULT QzSetMetric(HQZMETRIC key, int id, int32_t value);

// Raw bytes; `size` is the capacity in, the bytes read out.
HRESULT QzGetMetricBinary(HQZMETRIC key, int id, void* data, DWORD* size);
HRESULT QzSetMetricBinary(HQZMETRIC key, int id, const void* data, DWORD size);

// Text, cut and terminated to capacity. A stored text of more than
// kMetricTextMaxChars characters (the longest path a setting holds) is not
// read: the default with STRSAFE_E_INSUFFICIENT_BUFFER.
constexpr DWORD kMetricTextMaxChars = 32767;
HRESULT QzGetMetricStringEx(HQZMETRIC key, int id, wchar_t* buffer, int capacity, const wchar_t* defaultText);
HRESULT QzSetMetricString(HQZMETRIC key, int id, const wchar_t* text);

BOOL QzDoesMetricExist(HQZMETRIC key, int id);
HRESULT QzDeleteMetric(HQZMETRIC key, int id);

// A window placement stored as metric `id`; kind 1 and 2 are two stored forms
// of the same record (kind 2 also keeps the monitor-independent normal rect).
// S_OK for a normal window, S_FALSE (1) when the window was maximised.
HRESULT QzLoadWindowPlacement(HQZMETRIC key, int id, int kind, WINDOWPLACEMENT* placement);
HRESULT QzSaveWindowPlacement(HQZMETRIC key, int id, int kind, const WINDOWPLACEMENT* placement);
