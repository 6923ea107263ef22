// CPropertyPage as the programs use it: a child dialog made from its template
// (never inside a sheet; the caption id and size are kept, not used), which the
// programs move between parents with SetParent.
#pragma once

#include "platform/ui/Dialog.h"

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = 0);
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged; }

    UINT m_nIDCaption = 0;
    BOOL m_bModified = FALSE;
};
