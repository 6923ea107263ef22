// CUploadStatusEntry: the upload state of one file queued in this run, owned by
// the client's status map and guarded by its StatusMapLock.
//
// UploadStatus: -2 queued, -1 uploading, 0 succeeded, 1 to 7 failures reported
// by the server, 8 on the server with the final result still to come. 0 and 8
// count as success, 0 and above as finished.
#pragma once

#include "platform/base/CString.h"

class CUploadStatusEntry
{
public:
    CStringA m_strKey;        // the file's MD5 key
    float m_fProgress = 0.0f; // percent
    int m_nStatus = -2;
};
