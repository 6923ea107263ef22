// CCrackInputDlg: the crack program's input dialog, the framework's
// CPointInputDlg (dialog 147): a crack number of 1 to 6 characters (kind 5)
// or a point's values (kinds 0 to 3), the distance taken as typed. The
// distance box is enabled only once the current crack holds all the points
// the parameters ask for.
//
// Lifecycle: on the caller's stack for one modal run. UI thread only.
#pragma once

#include "framework/PointInputDlg.h"

class CCrackInputDlg : public CPointInputDlg
{
public:
    static constexpr int kMaxNameLength = 6;

    explicit CCrackInputDlg(CWnd* pParent = nullptr);

    // TRUE when a typed crack number has an acceptable length.
    static BOOL IsAcceptableName(const CString& text);

protected:
    int PointsState() const override;
};
