// CStringArray: CArray of CString with the same checks; Add and SetAt take a
// CString or any text that converts to one.
#pragma once

#include "platform/base/CArray.h"
#include "platform/base/CString.h"

class CStringArray : public CArray<CString, const CString&>
{
};
