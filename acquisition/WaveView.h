// CWaveView: the waveform window of a testing program's main dialog. It shows
// one measuring point (m_pPoint, owned): the record around its first arrival,
// the zero and threshold lines, the arrival marker with its peak, the gain bar,
// and in the strip under the plot the point's name and its readouts. While idle
// a cross-hair cursor reads time, velocity and amplitude and can be taken as a
// manual reading (WM_WAVE_PICK); while sampling, drags change the acquisition's
// delay and gain.
//
// "The plot" here is the plot window's data rectangle m_rcData: widths, heights,
// its vertical centre c and the scale height / 4096 all refer to it.
//
// The display reads the point's samples into a 4096-value buffer and shows v
// values from one sample before the first shown sample f; positions outside the
// point's samples show 0 (also when the pan arithmetic takes the window past
// either end), and f = 0 shows value 0 first.
//
// Lifecycle: the main dialog builds it with itself, creates it as child 99 and
// sets m_pInfo, m_pComponent, m_pSample (the acquisition thread the drags reach)
// and m_hButtonPanel. UI thread only; the acquisition thread's FillWaveRecord
// writes m_pPoint on this thread under the frame lock.
//
// A redraw fills again only what the last picture drew over the background
// (CPlotWnd's m_covered) and draws the point name, each readout box and the
// start time's label only when its text or colour changed or other drawing
// reached it (m_touched): the picture is the one a whole fill and a whole
// drawing give, at a fraction of the cost a frame.
//
// Variants: m_nGainBarFull (199 in the flaw program), m_nGainBarShortest (the
// flaw program draws no bar shorter than 2 pixels), m_bKeepCaptionOnReset (the
// crack program's ResetView keeps the caption).
#pragma once

#include <cstdint>
#include <vector>

#include "acquisition/PlotWnd.h"
#include "acquisition/WaveInfo.h"
#include "platform/gdi/Brush.h"

class CSample;
class CSonicComponent;
class CSonicPoint;

class CWaveView : public CPlotWnd
{
public:
    static constexpr int kBufferSize = 4096;
    static constexpr int kSlots = 4;

    explicit CWaveView(int nColorScheme = 0);
    ~CWaveView() override;

    void DrawBackground() override;
    void Redraw() override;
    void ResetView();

    void UpdateScales();
    void UpdateReadouts();
    // The sampling state and data-taken flag as the owner holds them now: input
    // is handled by them, not by the copy of the last redraw (Stop redraws nothing).
    void TakeSamplingState();
    void ClampPan();
    void ConvertSamples();
    void MoveCursor(int x, int y);
    void ComputeCursorReading(int x, int dy);
    void DrawZeroLine();
    void DrawWaveTrace();
    void DrawThresholdLines();
    void DrawOnsetMarker();
    void DrawGainBar();
    void DrawReadouts(BOOL bCursor);

    // Set by the owner.
    CWaveInfo* m_pInfo;
    CSonicComponent* m_pComponent;
    CSample* m_pSample;
    HWND m_hButtonPanel;
    SHORT m_nGainBarFull;
    // A bar shorter than this many pixels is not drawn (0: every bar is).
    SHORT m_nGainBarShortest = 0;
    BOOL m_bKeepCaptionOnReset;

    CSonicPoint* m_pPoint;
    float* m_pBuffer;            // kBufferSize values: samples + baseline
    std::vector<float> m_window; // the v values the trace shows
    CPlotTrace m_trace;
    CPlotAxis m_axis;
    CPlotLabel m_label;

    SHORT m_nFirst; // f
    SHORT m_nPan;
    SHORT m_nVisible; // v
    float m_fZoom;
    CPoint m_ptCursor;
    SHORT m_nSubstep;
    CPoint m_ptDrag;

    // Copies of the shown point.
    SHORT m_nSampleCount;
    SHORT m_nGain;
    SHORT m_nOnset;
    SHORT m_nPeak;
    SHORT m_nPickIndex;
    SHORT m_nPickAmplitude;
    SHORT m_nBaseline;
    SHORT m_nDelay;
    WORD m_bManualPick;
    SHORT m_nValid;
    SHORT m_nThreshold;

    // Point readouts, cursor readouts, display flags.
    float m_fSoundTime;
    float m_fVelocity;
    float m_fAmplitude;
    float m_fFrequency;
    float m_fZeroTime;
    CString m_strCaption;
    float m_fCursorTime;
    float m_fCursorVelocity;
    float m_fCursorAmplitude;
    SHORT m_bShow[kSlots]; // time, velocity, amplitude, frequency
    int m_nState;
    int m_bDataTaken;
    CString m_strStatus;

    CString m_strSlots[kSlots]; // the texts DrawReadouts wrote last
    CFont m_fontArial;
    CFont m_fontSong;
    CBrush m_brush;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnRedraw(WPARAM wParam, LPARAM lParam);
    LRESULT OnReset(WPARAM wParam, LPARAM lParam);
    LRESULT OnWavePick(WPARAM wParam, LPARAM lParam);
    LRESULT OnCursorLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnCursorRight(WPARAM wParam, LPARAM lParam);
    LRESULT OnCursorUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnCursorDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnPanForward(WPARAM wParam, LPARAM lParam);
    LRESULT OnPanBack(WPARAM wParam, LPARAM lParam);
    LRESULT OnReserved(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int Center() const { return m_rcData.top + m_rcData.Height() / 2; }
    BOOL InPlot(int x, int y) const;
    BOOL Sampling() const { return m_nState == 1 || m_nState == 3 || m_nState == 4; }
    void DrawCrossHair(CPoint pt);
    BOOL MoveCursorTo(int x, int y);
    const CString& StartText();
    BOOL Touched(const CRect& rect) const;
    void DrawStripWhole(const CRect& strip, BOOL bRed);
    void DrawCaptionBox(const CRect& box);
    void DrawSlotBox(int i, const CRect& box, COLORREF crText);
    // The strip's boxes kept as drawn (see DrawReadouts): whether the kept
    // pixels still stand for the strip as it is now, made ready if not; the
    // box's pixels kept, and put back.
    bool KeepsStrip(const CRect& strip);
    void KeepBox(const CRect& strip, const CRect& box);
    void PutBackBox(const CRect& strip, const CRect& box);

    // What the strip and the start time's label show (see above).
    CString m_strShownCaption;
    CString m_strShownSlots[kSlots];
    COLORREF m_crShownSlots[kSlots] = {};
    // What each of m_strSlots was formatted from (see DrawReadouts).
    struct SlotSource {
        enum Kind {
            kNone,
            kEmpty,
            kTime,
            kTimeInvalid,
            kVelocity,
            kVelocityInvalid,
            kNoVelocity,
            kNoVelocityInvalid,
            kAmplitude,
            kAmplitudeInvalid,
            kFrequency,
            kFrequencyInvalid,
            kCursorTime,
            kCursorVelocity,
            kCursorAmplitude,
            kZeroTime
        };
        int kind = kNone;
        std::uint32_t value = 0; // the float's bits
    };
    SlotSource m_slotSources[kSlots];
    CString m_strSlotStatus; // the status text they were formatted with
    // The strip's boxes as they were last drawn, in a picture of the strip's
    // size, for the strip and colours they were drawn with; whether the
    // caption's and each slot's box is kept there.
    CBitmap m_bmpKept;
    CDC m_dcKept; // holds m_bmpKept
    CRect m_rcKeptStrip{0, 0, 0, 0};
    COLORREF m_crKeptBack = 0;
    COLORREF m_crKeptAxis = 0;
    bool m_bKeptCaption = false;
    bool m_bKeptSlots[kSlots] = {};
    CString m_strShownStart;
    CRect m_rcShownStart{0, 0, 0, 0}; // its glyphs lie inside
    float m_fStartFormatted = 0.0f;   // StartText's value
    CString m_strStart;
};
