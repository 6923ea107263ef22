// CSamplingSettingsDlg: what the testing programs' advanced settings dialogs
// (dialog 137) share: the sampling group (the SamplingFields: interval,
// length, voltage, channel and zero time), Zero (the zero-time calibration)
// and Reset (the factory settings), OK, Cancel and Reset along the bottom, the
// look. Zero, once the calibration is confirmed, stores the sampling fields
// into the block and ends the dialog as cancelled with g_UiState's zero
// request set; Reset, once confirmed, ends it as cancelled with the reset
// request set. While data is taken Zero and Reset are off, and so are the
// sampling fields unless the settings dialog lets them stay open.
//
// A program's dialog derives from it, says how its block gives and takes the
// sampling fields, and adds its own fields and OK.
//
// Lifecycle: on the settings dialog's stack for one modal run. UI thread only.
#pragma once

#include "framework/FieldInput.h"
#include "framework/SamplingFields.h"
#include "platform/ui/Dialog.h"

class CDC;

class CSamplingSettingsDlg : public CDialog, public CTouchedFields
{
    DECLARE_DYNAMIC(CSamplingSettingsDlg)
public:
    enum { IDD = 137 };
    enum { IDC_RESET = 3, IDC_ZERO = 1004 };

    explicit CSamplingSettingsDlg(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;

    // The zero time: the block's (or a picked channel's) with all its digits
    // until the user types one; the field shows at most six.
    float m_fZeroTime = 0.0f;
    // A new name was given: the sampling fields stay open after data were taken.
    int m_bKeepEditable = 0;

protected:
    // Language texts, the controls scaled into `area` (each taking the second
    // font with bChildFonts), OK, Cancel and Reset placed.
    void OpenOn(const CRect& area, BOOL bChildFonts);
    // The block's sampling fields shown, and locked as the data taken asks.
    void ShowSampling();
    // The sampling values as the fields hold them (the block's where no field
    // gives one).
    SamplingFields SamplingOfFields();
    // The sampling fields read back into the block.
    void StoreSampling();
    // A tap on a sampling field: its chooser or the pad. TRUE when consumed.
    BOOL TapSampling(const MSG* pMsg);
    void OnZero();
    void OnReset();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    // ---- what the program adds ----
    // The block's sampling fields, and the fields stored into the block
    // (under the sampling block lock).
    virtual SamplingFields BlockSampling() const = 0;
    virtual void StoreBlockSampling(const SamplingFields& fields) = 0;
    // Zero confirmed, the sampling fields stored, before the dialog ends.
    virtual void OnZeroConfirmed() {}

    DECLARE_MESSAGE_MAP()
};
