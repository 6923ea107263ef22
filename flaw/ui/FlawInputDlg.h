// CFlawInputDlg: the flaw program's point-value input, the framework's
// CPointInputDlg (dialog 147). A tap on a value cell of the result grid opens
// it for that point: it shows the point's distance for the soft keyboard and
// carries its sound time, amplitude and frequency through (kinds 0 to 3; the
// flaw program asks for no text). A distance outside 1 to 5000 mm is refused;
// the distance is the component's own until all its test lines' points are
// measured.
//
// Lifecycle: on the caller's stack for one modal run. UI thread only.
#pragma once

#include "framework/PointInputDlg.h"

class CFlawInputDlg : public CPointInputDlg
{
    DECLARE_DYNAMIC(CFlawInputDlg)
public:
    explicit CFlawInputDlg(CWnd* pParent = nullptr);

protected:
    int PointsState() const override;
};
