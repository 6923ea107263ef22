// CResultDataDlg: the borderless child panel (dialog 145) that shows a row of
// result readings, label and value pairs, over the main screen. A double-
// buffered picture: everything is drawn into a memory image of the client size,
// which WM_PAINT copies to the window, so the panel keeps its last picture
// between repaints.
//
// Fifteen label and value slots; the row shows entries 0..3 (Vm, Vc, Am, Ac),
// each label in the text colour and each value in a colour of its own, with
// vertical separators in the device context's current pen (the default black
// pen, in both colour schemes) unless m_bSeparatorsInTextColour asks for the
// text colour. A pair whose label is empty keeps its separators and shows no
// text. Entries 4..11 are held but not drawn here.
//
// Lifecycle: the main dialog constructs it with itself, creates the window as
// its child (Create(IDD, this)) and hides it; OnInitDialog fits it to the UI
// state's m_rcResultPane and builds the image. The strength program never shows
// it or changes its values afterwards. The colour scheme is g_UiState's
// m_nColorScheme when the object is constructed. UI thread only.
#pragma once

#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Dialog.h"

class CResultDataDlg : public CDialog
{
    DECLARE_DYNAMIC(CResultDataDlg)
public:
    enum { IDD = 145 };
    static constexpr int kSlotCount = 15;
    static constexpr int kValueCount = 12; // entries with a value format
    static constexpr int kShownPairs = 4;

    explicit CResultDataDlg(CWnd* pParent = nullptr);

    // Fits the panel, takes the client rectangle and builds the image; FALSE
    // (nothing drawn) when the client is smaller than 2 x 2 pixels.
    BOOL OnInitDialog() override;
    // Background and values into the image, then the window repainted; nothing
    // while the client is smaller than 2 x 2.
    void Refresh();
    // The twelve values back to zero in their formats, then Refresh.
    void ClearValues();
    // A one-pixel frame in the text colour around the client, into the image.
    void DrawFrame();
    // The image's background and values (the image is selected for the call).
    void DrawBackground();
    void DrawValues();

    CRect m_rcClient;
    CRect m_rcDraw;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    COLORREF m_clrBack;
    COLORREF m_clrText; // labels and frame
    COLORREF m_clrMark; // red; not drawn with in the strength program
    COLORREF m_clrBack2;
    int m_nFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER; // 37
    int m_nFormat2 = DT_SINGLELINE | DT_VCENTER | DT_LEFT;  // 36; unused here
    // The slots shown in the boxes, left to right: 0, 1, 2, 3; with
    // m_bEnglishDropsMean set and an English system (language 1 or the English
    // edition) 0, 1, 3 (the mean amplitude is left out).
    std::vector<int> ShownSlots() const;
    BOOL m_bEnglishDropsMean = FALSE; // the flaw program's layout
    // Separators in m_clrText (the flaw and crack panes, which are shown in
    // either scheme) instead of the default black pen.
    BOOL m_bSeparatorsInTextColour = FALSE;
    CString m_strLabel[kSlotCount];
    CString m_strValue[kSlotCount];

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    BOOL CanDraw() const { return m_rcDraw.Width() >= 2 && m_rcDraw.Height() >= 2; }
};
