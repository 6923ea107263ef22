/*
 * Draws one sonic record's waveform into the plot window's memory bitmap (m_dcMem with m_bmpMem)
 * and answers the view's mouse and WM_WAVE_* messages. Redraw first pulls everything from m_pInfo,
 * m_pComponent and m_pPoint through UpdateScales. It then draws in a fixed order: zero line,
 * trace, threshold lines, marker, gain bar, and last the readout strip and start label. Each
 * drawing step reports the rectangles it drew, and DrawReadouts uses them to redraw only strip
 * boxes whose text or colour changed or whose pixels were drawn over; other boxes are copied back
 * from a kept bitmap. The cursor is an XOR cross-hair, a pick writes back into m_pPoint, and while
 * sampling a drag changes delay and gain in m_pSample.
 */
#include "acquisition/WaveView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/Sample.h"
#include "acquisition/WaveMessages.h"
#include "base/NumericHelpers.h"
#include "platform/gdi/Pen.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

// Sends each custom WM_WAVE_* number to its handler; both reserved numbers go to OnReserved, which
// only answers 1.
BEGIN_MESSAGE_MAP(CWaveView, CPlotWnd)
ON_WM_CREATE()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_WAVE_REDRAW, OnRedraw)
ON_MESSAGE(WM_WAVE_RESET, OnReset)
ON_MESSAGE(WM_WAVE_PICK, OnWavePick)
ON_MESSAGE(WM_WAVE_CURSOR_LEFT, OnCursorLeft)
ON_MESSAGE(WM_WAVE_CURSOR_RIGHT, OnCursorRight)
ON_MESSAGE(WM_WAVE_CURSOR_UP, OnCursorUp)
ON_MESSAGE(WM_WAVE_CURSOR_DOWN, OnCursorDown)
ON_MESSAGE(WM_WAVE_PAN_FORWARD, OnPanForward)
ON_MESSAGE(WM_WAVE_PAN_BACK, OnPanBack)
ON_MESSAGE(WM_WAVE_RESERVED1, OnReserved)
ON_MESSAGE(WM_WAVE_RESERVED2, OnReserved)
END_MESSAGE_MAP()

namespace
{

// Also the height of the readout strip and of the rows the start time's label takes.
constexpr int kFontHeight = 22;
// 88 pixels for the caption box at the left of the strip.
constexpr int kCaptionWidth = 4 * kFontHeight;
// COLORREF values are 0x00BBGGRR, so this is pure red and the next is pure blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kTextWhite = 0xFFFFFF;
constexpr COLORREF kGainGreen = 0x00DA00;
constexpr int kGainBarWidth = 7;
constexpr int kGainBarInset = 3;
// The bottom-right square of the data area, this many pixels on a side, opens the button panel
// instead of placing the cursor.
constexpr int kButtonCorner = 80;
constexpr int kShortMarker = 50; // pixels on a 600-pixel-wide screen at zoom 1
constexpr int kMarkerScreen = 600;
// Only used until UpdateScales derives the count from the plot's width and the zoom.
constexpr int kInitialVisible = 512;
// Used when the shared threshold lies outside 1..2048, and on reset.
constexpr SHORT kDefaultThreshold = 256;
constexpr SHORT kResetGain = 80;
// Three ticks above and three below the zero line, each kZeroTickLength pixels long.
constexpr int kZeroTicks = 3;
constexpr int kZeroTickLength = 4;
constexpr int kStartLabelX = 5; // the start time's label, from the plot's top-left corner
constexpr int kStartLabelY = 2;
// A sound time within ±1e-7 counts as zero: no velocity is divided out and the velocity slot shows
// V∞.
constexpr float kTimeEpsilon = 1e-7f;
constexpr float kCursorTimeEpsilon = 0.001f;

// Values from files (an interval of 0, a huge reading) never make the
// conversion undefined: they saturate.
int SaturatingInt(double v)
{
    // NaN maps to 0 and anything at or past the int range sticks to its end. For example, 3e9
    // gives 2147483647.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Saturates to int first, then to the SHORT range. For example, 40000.0 gives 32767 and -1e12
// gives -32768.
SHORT SaturatingShort(double v)
{
    const int n = SaturatingInt(v);
    return static_cast<SHORT>(std::clamp(n, -32768, 32767));
}

// The pixels of a line from (x0, y0) to (x1, y1) drawn with a pen reaching
// `reach` pixels beside it.
CRect LineBox(int x0, int y0, int x1, int y1, int reach = 0)
{
    // Right and bottom are exclusive, hence the +1. For example, LineBox(10, 5, 20, 5) is (10, 5,
    // 21, 6), and with reach 4 it is (6, 1, 25, 10).
    return CRect(std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
                 std::max(y0, y1) + reach + 1);
}

} // namespace

// The cursor starts at (-2, -2), off the data area, so the first MoveCursor's erasing XOR draw is
// skipped by DrawCrossHair. The sample buffer starts zeroed, and m_pPoint and m_pBuffer belong to
// this view.
CWaveView::CWaveView(int nColorScheme)
    : CPlotWnd(nColorScheme), m_pInfo(nullptr), m_pComponent(nullptr), m_pSample(nullptr), m_hButtonPanel(nullptr),
      m_nGainBarFull(200), m_bKeepCaptionOnReset(FALSE), m_pPoint(new CSonicPoint), m_pBuffer(new float[kBufferSize]()),
      m_nFirst(0), m_nPan(0), m_nVisible(kInitialVisible), m_fZoom(1.0f), m_ptCursor(-2, -2), m_nSubstep(1),
      m_ptDrag(0, 0), m_nSampleCount(0), m_nGain(0), m_nOnset(0), m_nPeak(0), m_nPickIndex(0), m_nPickAmplitude(0),
      m_nBaseline(0), m_nDelay(0), m_bManualPick(0), m_nValid(1), m_nThreshold(kDefaultThreshold), m_fSoundTime(0.0f),
      m_fVelocity(0.0f), m_fAmplitude(0.0f), m_fFrequency(0.0f), m_fZeroTime(0.0f), m_fCursorTime(0.0f),
      m_fCursorVelocity(0.0f), m_fCursorAmplitude(0.0f), m_bShow{0, 0, 0, 0}, m_nState(0), m_bDataTaken(0)
{
    // Set before any drawing; m_clrBack also fills the strip's boxes and is part of what
    // KeepsStrip compares.
    m_nMargin = 1;
    m_clrBack = m_clr[1];
}

CWaveView::~CWaveView()
{
    // Frees what the constructor allocated.
    delete m_pPoint;
    delete[] m_pBuffer;
}

int CWaveView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Fonts are made only after the base window exists; a failed base creation fails this one too.
    if (CPlotWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_fontArial.CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, _T("Arial"));
    // The bold font is used for the caption box and is the strip's starting font.
    m_fontSong.CreateFont(kFontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, _T("宋体"));
    m_brush.CreateSolidBrush(kRed);
    return 0;
}

HBRUSH CWaveView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The base handler runs for its effect on pDC, but its brush is replaced: every child
    // control's background is the solid red brush.
    CPlotWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

void CWaveView::DrawBackground()
{
    CPlotWnd::DrawBackground();
    // A picture filled whole draws its strip's boxes anew from their texts.
    m_rcKeptStrip.SetRectEmpty();
}

BOOL CWaveView::InPlot(int x, int y) const
{
    // PtInRect leaves out the right and bottom edges, so a point on m_rcData.right is not in the
    // plot.
    return m_rcData.PtInRect(CPoint(x, y));
}

void CWaveView::Redraw()
{
    // The vertical zoom is always 1 on a full redraw. The layers are drawn bottom to top, with the
    // readouts last so the start label lies over the trace and markers.
    m_fZoomY = 1.0f;
    UpdateScales();
    // A label of another text leaves nothing of the old one.
    if (StartText() != m_strShownStart) NoteCovered(m_rcShownStart);
    FillCovered();
    DrawZeroLine();
    DrawWaveTrace();
    DrawThresholdLines();
    DrawOnsetMarker();
    DrawGainBar();
    DrawReadouts(FALSE);
    // FALSE: the window repaints from the memory bitmap without erasing first.
    Invalidate(FALSE);
}

void CWaveView::TakeSamplingState()
{
    // m_nState and m_bDataTaken decide which actions the mouse handlers and pick allow, so each
    // handler takes them afresh before deciding.
    if (m_pInfo == nullptr) return;
    m_nState = m_pInfo->m_nState;
    m_bDataTaken = m_pInfo->m_bDataTaken;
}

void CWaveView::UpdateScales()
{
    // With any source missing or no samples, nothing is recomputed and the last frame's scales,
    // window and readouts stay.
    if (m_pPoint == nullptr || m_pComponent == nullptr || m_pInfo == nullptr || m_pPoint->m_arrSamples.GetSize() == 0)
        return;
    TakeSamplingState();
    m_bShow[0] = m_pInfo->m_bShowTime;
    m_bShow[1] = m_pInfo->m_bShowVelocity;
    m_bShow[2] = m_pInfo->m_bShowAmplitude;
    m_bShow[3] = m_pInfo->m_bShowFrequency;
    m_strStatus = m_pInfo->m_strStatus;
    m_fZoom = m_pInfo->m_fZoom;
    m_bManualPick = m_pPoint->m_bManualPick;
    m_nValid = m_pPoint->m_nValid;
    m_nSampleCount = m_pPoint->m_nSampleCount;
    const int n = m_nSampleCount;
    const int width = m_rcData.Width();

    // Samples across the plot: width × zoom. For example, 600 pixels at zoom 2 gives 1200 samples,
    // two per pixel.
    m_nVisible = SaturatingShort(width * static_cast<double>(m_fZoom));
    // The record's middle, where the automatic search puts the arrival, with 100
    // samples before it.
    m_nFirst = static_cast<SHORT>(n / 2 < m_nVisible ? 0 : n / 2 - 100);
    // Pan applies only when the component has points: state 0 clamps it and shifts m_nFirst, any
    // other state zeroes it and leaves m_nFirst at the centred value.
    if (m_pComponent->m_nPointCount > 0) {
        if (m_nState == 0)
            ClampPan();
        else
            m_nPan = 0;
    }

    // Pixels per time unit across the window; a zero interval or empty window yields 0 rather than
    // a division by zero.
    const double span = static_cast<double>(m_nVisible) * m_pInfo->m_fInterval;
    m_dScaleX = span > 0.0 ? width / span : 0.0;
    // 4096 sample counts span the data area's full height. For example, 400 pixels gives about
    // 0.0977 pixels per count.
    m_dScaleY = m_rcData.Height() / 4096.0;

    // Narrowing casts: values outside the SHORT range are not clamped here.
    m_nOnset = static_cast<SHORT>(m_pPoint->m_nOnset);
    m_nPeak = m_pPoint->m_nPeak;
    m_nPickIndex = static_cast<SHORT>(m_pPoint->m_nPickIndex);
    m_nPickAmplitude = static_cast<SHORT>(m_pPoint->m_nPickAmplitude);
    m_nBaseline = m_pPoint->m_nBaseline;
    m_nDelay = m_pPoint->m_nDelay;
    m_nGain = static_cast<SHORT>(m_pPoint->m_nGain);
    m_nThreshold = m_pInfo->m_nThreshold >= 1 && m_pInfo->m_nThreshold <= 2048
                       ? static_cast<SHORT>(m_pInfo->m_nThreshold)
                       : kDefaultThreshold;
    // ConvertSamples must run before the window below copies from m_pBuffer.
    if (m_pPoint->m_arrSamples.GetSize() > 0) ConvertSamples();

    // The values from one sample before f, read only inside the buffer.
    const int v = std::max<int>(m_nVisible, 0);
    m_window.assign(static_cast<std::size_t>(v), 0.0f);
    for (int j = 0; j < v; ++j) {
        int pos = m_nFirst - 1 + j;
        // At the record's start the slot for "one before" repeats sample 0 instead of reading
        // index -1; positions past the record or the buffer stay 0.
        if (pos == -1 && m_nFirst == 0) pos = 0;
        if (pos >= 0 && pos < n && pos < kBufferSize) m_window[static_cast<std::size_t>(j)] = m_pBuffer[pos];
    }
    // Only the ones digit sets the pen width. For example, 13 gives 3.
    m_trace.nPenWidth = m_pInfo->m_nLineWidth % 10;
    m_trace.crColor = TraceColor();
    m_trace.nMode = 0;
    m_trace.nWidth = width;
    m_trace.nCount = v;
    // The trace points into m_window's storage, which the next assign may move, so the trace is
    // valid only until UpdateScales runs again.
    m_trace.pValues = m_window.data();

    UpdateReadouts();
    // Off the plot, so the next MoveCursor does not XOR an old cross-hair that this frame no
    // longer contains.
    m_ptCursor = CPoint(-2, -2);
}

// With up to 512 samples the pan is the first visible sample itself, held in [0, n − v]. For
// longer records it is an offset added to the centred m_nFirst, bounded so that n/4 + pan lies in
// [0, n − v]. For example, n = 2048 and v = 1200 allow a pan of -512 to 336.
void CWaveView::ClampPan()
{
    const int n = m_nSampleCount;
    const int v = m_nVisible;
    int p = m_nPan;
    if (n <= 512) {
        if (p < 0) p = 0;
        if (p > n - v) p = n - v;
        m_nPan = static_cast<SHORT>(p);
        m_nFirst = static_cast<SHORT>(p);
    } else {
        if (n / 4 + p < 0)
            p = -n / 4;
        else if (n / 4 + p > n - v)
            p = n - v - n / 4;
        m_nPan = static_cast<SHORT>(p);
        m_nFirst = static_cast<SHORT>(m_nFirst + p);
    }
}

void CWaveView::ConvertSamples()
{
    // At most kBufferSize samples are copied, each shifted by the baseline. For example, 2100 with
    // baseline -2048 becomes 52. The rest of the buffer is zeroed so a shorter record leaves no
    // old values.
    const int n = static_cast<int>(std::min<INT_PTR>(m_pPoint->m_arrSamples.GetSize(), kBufferSize));
    const WORD* samples = m_pPoint->m_arrSamples.GetData();
    const int baseline = m_pPoint->m_nBaseline;
    for (int i = 0; i < n; ++i)
        m_pBuffer[i] = static_cast<float>(samples[i] + baseline);
    std::fill(m_pBuffer + n, m_pBuffer + kBufferSize, 0.0f);
}

void CWaveView::UpdateReadouts()
{
    const float fInterval = m_pComponent->m_fInterval;
    // For example, an interval of 0.1, a delay of 100 and a first sample of 924 give 102.4.
    // Outside state 4 the component's zero time is subtracted, so a zero time of 2.4 gives 100.0.
    const float fStart = fInterval * static_cast<float>(m_nDelay + m_nFirst);
    m_axis.fStartValue = m_nState == 4 ? fStart : fStart - m_pComponent->m_fZeroTime;
    m_fZeroTime = m_pInfo->m_fZeroTime;
    m_fSoundTime = m_nState == 4 ? m_pPoint->m_fArrivalTime : m_pPoint->m_fSoundTime;
    // A near-zero time keeps the previous velocity instead of dividing by it.
    if (m_fSoundTime > kTimeEpsilon || m_fSoundTime < -kTimeEpsilon) m_fVelocity = m_pPoint->m_fDistance / m_fSoundTime;
    m_fAmplitude = m_pPoint->m_fAmplitude;
    m_fFrequency = m_pPoint->m_fFrequency;
    // The name array need not end in a NUL, so its length is bounded by the array's size.
    m_strCaption =
        CString(CStringA(m_pPoint->m_szName, static_cast<int>(strnlen(m_pPoint->m_szName, sizeof m_pPoint->m_szName))));
}

void CWaveView::DrawZeroLine()
{
    // Without a memory DC nothing is drawn or reported.
    if (m_dcMem.GetSafeHdc() == nullptr) return;
    m_axis.crLine = AxisColor();
    m_axis.crText = AxisColor();
    const int c = Center();
    // Tick spacing is a seventh of the height. For example, 350 pixels gives ticks at ±50, ±100
    // and ±150 around the centre.
    const int step = m_rcData.Height() / 7;
    CPen pen(PS_SOLID, 1, AxisColor());
    // Every drawing step selects the picture and its pen, then restores both, so the steps can run
    // in any order.
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    m_dcMem.MoveTo(m_rcData.left, c);
    m_dcMem.LineTo(m_rcData.right, c);
    // The same pixels in every picture: only what they cover is told.
    NoteTouched(LineBox(m_rcData.left, c, m_rcData.right, c));
    // A tick in the rows of the start time's label would stand just before its
    // first digit and read as a minus sign.
    const int labelTop = m_rcData.top + kStartLabelY;
    for (int k = 1; k <= kZeroTicks; ++k)
        for (int y : {c - k * step, c + k * step}) {
            if (y >= labelTop && y < labelTop + kFontHeight) continue;
            m_dcMem.MoveTo(m_rcData.left, y);
            m_dcMem.LineTo(m_rcData.left + kZeroTickLength, y);
            NoteTouched(LineBox(m_rcData.left, y, m_rcData.left + kZeroTickLength, y));
        }
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
}

void CWaveView::DrawWaveTrace()
{
    // A zero-width plot draws no trace and avoids the division below.
    if (m_trace.nWidth <= 0) return;
    // Integer division: the dense drawer is used only from two samples per pixel. For example,
    // 1200/600 is 2 and uses it, while 900/600 is 1 and does not.
    if (m_nVisible / m_trace.nWidth > 1)
        DrawTraceDense(m_trace);
    else
        DrawTrace(m_trace);
}

void CWaveView::DrawThresholdLines()
{
    if (m_dcMem.GetSafeHdc() == nullptr) return;
    const int c = Center();
    // Lines at ±threshold counts from the centre, truncated to pixels. For example, 256 counts on
    // 400 pixels is about 25 pixels each way.
    const int y1 = static_cast<int>(c + m_nThreshold * m_dScaleY);
    const int y2 = static_cast<int>(c - m_nThreshold * m_dScaleY);
    CPen pen(PS_DOT, 1, AxisColor());
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    for (int y : {y1, y2}) {
        m_dcMem.MoveTo(m_rcData.left, y);
        m_dcMem.LineTo(m_rcData.right, y);
        NoteCovered(LineBox(m_rcData.left, y, m_rcData.right, y));
    }
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
}

void CWaveView::DrawOnsetMarker()
{
    if (m_dcMem.GetSafeHdc() == nullptr || m_pPoint == nullptr || m_pPoint->m_arrSamples.GetSize() == 0 ||
        m_nVisible <= 0)
        return;
    // A manual pick replaces the automatic onset and peak as the marker's place.
    const int index = m_bManualPick ? m_nPickIndex : m_nOnset;
    const int amplitude = m_bManualPick ? m_nPickAmplitude : m_nPeak;
    const int width = m_rcData.Width();
    const int height = m_rcData.Height();
    const int c = Center();
    // Rounded pixel of the sample index relative to the first visible sample. For example, left
    // 10, width 600, 1200 visible, index 1524 and first 924 give 310. Only a marker at or past the
    // right edge is skipped.
    const int x = SaturatingInt(m_rcData.left + static_cast<double>(index - m_nFirst) * width / m_nVisible + 0.5);
    const int y = SaturatingInt(c - amplitude * m_dScaleY + 0.5);
    if (x >= m_rcData.right) return;

    CPen pen(PS_SOLID, 1, MarkerColor());
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    // The vertical line covers the middle third of the height and is left out when the index is 0.
    if (index > 0) {
        m_dcMem.MoveTo(x, m_rcData.top + height / 3);
        m_dcMem.LineTo(x, m_rcData.bottom - height / 3);
        NoteCovered(LineBox(x, m_rcData.top + height / 3, x, m_rcData.bottom - height / 3));
    }
    // 50 pixels scaled by the screen's width over 600 and divided by the zoom. For example, a
    // 1920-pixel screen at zoom 2 gives 80; the line is cut at the plot's right edge.
    const double reach = static_cast<double>(kShortMarker) * GetSystemMetrics(SM_CXSCREEN) / kMarkerScreen / m_fZoom;
    const int end = std::min(SaturatingInt(x + reach), static_cast<int>(m_rcData.right));
    m_dcMem.MoveTo(m_rcData.left, y);
    m_dcMem.LineTo(end, y);
    NoteCovered(LineBox(m_rcData.left, y, end, y));
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
}

void CWaveView::DrawGainBar()
{
    if (m_dcMem.GetSafeHdc() == nullptr || m_nGainBarFull <= 0) return;
    const int x = m_rcData.right - kGainBarInset;
    const int bottom = m_rcData.bottom - 1;
    // Gain as a share of m_nGainBarFull, in pixels. For example, gain 80, height 401 and full 200
    // give 160.
    int length = m_nGain * (m_rcData.Height() - 1) / m_nGainBarFull;
    // A bar shorter than m_nGainBarShortest is drawn with no length.
    if (length < m_nGainBarShortest) length = 0;
    CPen pen(PS_SOLID, kGainBarWidth, kGainGreen);
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    m_dcMem.MoveTo(x, bottom);
    m_dcMem.LineTo(x, bottom - length);
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
    // Round ends half the pen's width beyond the line, and a pixel more.
    NoteCovered(LineBox(x, bottom, x, bottom - length, kGainBarWidth / 2 + 1));
}

void CWaveView::DrawReadouts(BOOL bCursor)
{
    // Invalid data draws the readouts in red, unless a cursor is being read.
    const bool bValid = m_nValid >= 1;
    const bool bNoTime = m_fSoundTime <= kTimeEpsilon && m_fSoundTime >= -kTimeEpsilon;
    // A slot's text is formatted again only when what it is made of changed
    // (most frames change one readout or none): its kind, its value's bits
    // and the status text.
    if (m_strStatus != m_strSlotStatus) {
        m_strSlotStatus = m_strStatus;
        for (SlotSource& source : m_slotSources)
            source.kind = SlotSource::kNone;
    }
    // The float is compared by its bits: 0.0 and -0.0 count as different and a NaN counts as
    // unchanged, so a readout is reformatted only when its kind or exact value changes.
    auto put = [this](int i, int kind, float value, auto format) {
        SlotSource& source = m_slotSources[i];
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (source.kind == kind && source.value == bits) return;
        source.kind = kind;
        source.value = bits;
        format(m_strSlots[i]);
    };
    const CString& status = m_strStatus;
    if (bCursor) {
        // Cursor mode fills the first three slots with the cursor's readings and leaves the shown
        // flags aside.
        put(0, SlotSource::kCursorTime, m_fCursorTime, [this](CString& s) { s.Format(_T("T%.2f"), m_fCursorTime); });
        put(1, SlotSource::kCursorVelocity, m_fCursorVelocity,
            [this](CString& s) { s.Format(_T("V%.3f"), m_fCursorVelocity); });
        put(2, SlotSource::kCursorAmplitude, m_fCursorAmplitude,
            [this](CString& s) { s.Format(_T("A%.2f"), m_fCursorAmplitude); });
    } else {
        // The shown readouts in order, in the slots before the start time's.
        int slot = 0;
        // Shown readouts take slots in flag order, so with time hidden, velocity in slot 0 and
        // amplitude in slot 1. Flags left over once the slots before the last are full are not
        // shown.
        for (int flag = 0; flag < kSlots && slot < kSlots - 1; ++flag) {
            if (!m_bShow[flag]) continue;
            const int i = slot++;
            switch (flag) {
            case 0:
                put(i, bValid ? SlotSource::kTime : SlotSource::kTimeInvalid, m_fSoundTime, [&](CString& s) {
                    if (bValid)
                        s.Format(_T("T%-.2f"), m_fSoundTime);
                    else
                        s.Format(_T("T%-.2f %s"), m_fSoundTime, status.GetString());
                });
                break;
            case 1:
                // Without a usable time the velocity slot shows V∞ instead of dividing.
                if (bNoTime)
                    put(i, bValid ? SlotSource::kNoVelocity : SlotSource::kNoVelocityInvalid, 0.0f,
                        [&](CString& s) { s = bValid ? CString(_T("V∞")) : CString(_T("V∞")) + status; });
                else
                    put(i, bValid ? SlotSource::kVelocity : SlotSource::kVelocityInvalid, m_fVelocity, [&](CString& s) {
                        if (bValid)
                            s.Format(_T("V%-.3f"), m_fVelocity);
                        else
                            s.Format(_T("V%-.3f%s"), m_fVelocity, status.GetString());
                    });
                break;
            case 2:
                put(i, bValid ? SlotSource::kAmplitude : SlotSource::kAmplitudeInvalid, m_fAmplitude, [&](CString& s) {
                    if (bValid)
                        s.Format(_T("A%-.2f"), m_fAmplitude);
                    else
                        s.Format(_T("A%-.2f %s"), m_fAmplitude, status.GetString());
                });
                break;
            default:
                put(i, bValid ? SlotSource::kFrequency : SlotSource::kFrequencyInvalid, m_fFrequency, [&](CString& s) {
                    if (bValid)
                        s.Format(_T("F%-.2f"), m_fFrequency);
                    else
                        s.Format(_T("F%-.2f %s"), m_fFrequency, status.GetString());
                });
                break;
            }
        }
        // Slots left over are emptied so an earlier readout does not remain there.
        for (; slot < kSlots - 1; ++slot)
            put(slot, SlotSource::kEmpty, 0.0f, [](CString& s) { s.Empty(); });
    }
    // The last slot always shows the zero time, in both modes.
    put(kSlots - 1, SlotSource::kZeroTime, m_fZeroTime, [this](CString& s) { s.Format(_T("T0 %.2f"), m_fZeroTime); });

    // The slot texts above are updated even without a DC, so the next frame compares against
    // current values.
    if (m_dcMem.GetSafeHdc() == nullptr) return;
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CFont* pOldFont = m_dcMem.SelectObject(&m_fontSong);
    const int nOldMode = m_dcMem.SetBkMode(TRANSPARENT);

    // The strip: the caption box, four readout boxes, each a column range of
    // its own with its text cut to it, and what is left at the right.
    const CRect strip(m_rcPlot.left, m_rcClient.bottom - kFontHeight, m_rcPlot.right, m_rcClient.bottom);
    const CRect caption(strip.left, strip.top, strip.left + kCaptionWidth, strip.bottom);
    // Integer division, so a few columns may be left at the strip's right; they are the rest box
    // below.
    const int boxWidth = (strip.right - caption.right) / kSlots;
    // The same colour for every slot; a colour change counts as a change for each box.
    const COLORREF crSlots = bValid || bCursor ? AxisColor() : kRed;
    CRect drawn(0, 0, 0, 0); // what the boxes drawn again cover
    // Too narrow for boxes: everything is drawn at once and nothing is kept, since a kept copy
    // would not match.
    if (boxWidth < 1) {
        DrawStripWhole(strip, !(bValid || bCursor));
        drawn = strip;
        m_rcKeptStrip.SetRectEmpty();
    } else {
        // A box is all its own pixels (filled, its text cut to it): one that
        // only something else reached is put back as it was last drawn.
        const bool keeps = KeepsStrip(strip);
        const bool captionChanged = m_strCaption != m_strShownCaption;
        // The caption is redrawn when its text changed or something drew over it. If only drawn
        // over and a kept copy exists, that copy is put back.
        if (captionChanged || Touched(caption)) {
            if (!captionChanged && keeps && m_bKeptCaption) {
                PutBackBox(strip, caption);
            } else {
                DrawCaptionBox(caption);
                if (keeps) KeepBox(strip, caption);
                m_bKeptCaption = keeps;
            }
            drawn.UnionRect(&drawn, &caption);
        }
        for (int i = 0; i < kSlots; ++i) {
            const CRect box(caption.right + i * boxWidth, strip.top, caption.right + (i + 1) * boxWidth, strip.bottom);
            // A box with the same text and colour that nothing drew over is left as it is.
            const bool changed = m_strSlots[i] != m_strShownSlots[i] || crSlots != m_crShownSlots[i];
            if (!changed && !Touched(box)) continue;
            if (!changed && keeps && m_bKeptSlots[i]) {
                PutBackBox(strip, box);
            } else {
                DrawSlotBox(i, box, crSlots);
                if (keeps) KeepBox(strip, box);
                m_bKeptSlots[i] = keeps;
            }
            drawn.UnionRect(&drawn, &box);
        }
        const CRect rest(caption.right + kSlots * boxWidth, strip.top, strip.right, strip.bottom);
        // The leftover columns are only filled again when something drew over them.
        if (!rest.IsRectEmpty() && Touched(rest)) {
            m_dcMem.FillSolidRect(&rest, m_clrBack);
            drawn.UnionRect(&drawn, &rest);
        }
    }
    // What is now shown is recorded even on the whole-strip path, so the next frame compares
    // against it.
    m_strShownCaption = m_strCaption;
    for (int i = 0; i < kSlots; ++i) {
        m_strShownSlots[i] = m_strSlots[i];
        m_crShownSlots[i] = crSlots;
    }

    // The start time's label over everything (a cursor's readouts draw it again
    // in any case, over the cross-hair).
    const CString& start = StartText();
    CRect crossed;
    // The label is redrawn in cursor mode, when its text changed, when something drew over it, or
    // when a box just redrawn overlapped where it last stood.
    if (bCursor || start != m_strShownStart || Touched(m_rcShownStart) ||
        crossed.IntersectRect(&drawn, &m_rcShownStart)) {
        m_dcMem.SelectObject(&m_fontArial);
        m_dcMem.SetTextColor(AxisColor());
        const int x = m_rcData.left + kStartLabelX;
        const int y = m_rcData.top + kStartLabelY;
        m_dcMem.TextOut(x, y, start);
        // A glyph may reach past its advance by up to a cell's height.
        const CSize size = m_dcMem.GetTextExtent(start);
        m_rcShownStart = CRect(x - size.cy, y, x + size.cx + size.cy, y + size.cy);
        m_strShownStart = start;
    }
    // The record of drawn rectangles empties here, so the next frame starts with none.
    m_touched.clear();

    m_dcMem.SetBkMode(nOldMode);
    m_dcMem.SelectObject(pOldFont);
    m_dcMem.SelectObject(pOldBitmap);
    Invalidate(FALSE);
}

const CString& CWaveView::StartText()
{
    // The label is formatted only when the start value changes. For example, 100.0 gives
    // "100.00µs". A NaN never compares equal, so it is formatted every time.
    if (m_strStart.IsEmpty() || !(m_axis.fStartValue == m_fStartFormatted)) {
        m_strStart.Format(_T("%.2fµs"), m_axis.fStartValue);
        m_fStartFormatted = m_axis.fStartValue;
    }
    return m_strStart;
}

BOOL CWaveView::Touched(const CRect& rect) const
{
    CRect both;
    // IntersectRect is nonzero only for a non-empty overlap, so rectangles that merely share an
    // edge do not count.
    for (const CRect& r : m_touched)
        if (both.IntersectRect(&r, &rect)) return TRUE;
    return FALSE;
}

bool CWaveView::KeepsStrip(const CRect& strip)
{
    // The kept copies stay valid only for the same strip rectangle, background and axis colour.
    if (strip == m_rcKeptStrip && m_clrBack == m_crKeptBack && AxisColor() == m_crKeptAxis) return true;
    // Another strip or other colours: nothing kept stands for it.
    m_bKeptCaption = false;
    std::fill(std::begin(m_bKeptSlots), std::end(m_bKeptSlots), false);
    m_rcKeptStrip.SetRectEmpty();
    // A memory DC compatible with the window is made once and reused.
    if (m_dcKept.GetSafeHdc() == nullptr) {
        CDC* pDC = GetDC();
        // Any failure returns false with m_rcKeptStrip empty, so the next call tries again.
        if (pDC == nullptr) return false;
        const BOOL made = m_dcKept.CreateCompatibleDC(pDC);
        ReleaseDC(pDC);
        if (!made) return false;
    }
    BITMAP kept{};
    // The kept bitmap is made again only when missing or of another size than the strip.
    if (m_bmpKept.GetSafeHandle() == nullptr || m_bmpKept.GetBitmap(&kept) == 0 || kept.bmWidth != strip.Width() ||
        kept.bmHeight != strip.Height()) {
        CBitmap picture;
        if (!picture.CreateCompatibleBitmap(&m_dcKept, strip.Width(), strip.Height())) return false;
        // The new picture is selected first so the old bitmap is no longer in m_dcKept when it is
        // deleted; Attach then hands the handle to m_bmpKept.
        m_dcKept.SelectObject(&picture);
        if (m_bmpKept.GetSafeHandle() != nullptr) m_bmpKept.DeleteObject();
        m_bmpKept.Attach(picture.Detach());
    }
    m_rcKeptStrip = strip;
    m_crKeptBack = m_clrBack;
    m_crKeptAxis = AxisColor();
    return true;
}

void CWaveView::KeepBox(const CRect& strip, const CRect& box)
{
    // Copies the box from the memory picture into the kept bitmap at the same place relative to
    // the strip's top-left corner. m_bmpMem must be selected in m_dcMem, as DrawReadouts does
    // first.
    m_dcKept.BitBlt(box.left - strip.left, box.top - strip.top, box.Width(), box.Height(), &m_dcMem, box.left, box.top,
                    SRCCOPY);
}

void CWaveView::PutBackBox(const CRect& strip, const CRect& box)
{
    // The reverse of KeepBox: the kept pixels go back to the box's place in the memory picture.
    m_dcMem.BitBlt(box.left, box.top, box.Width(), box.Height(), &m_dcKept, box.left - strip.left, box.top - strip.top,
                   SRCCOPY);
}

// The strip as one drawing, where it has no room for four boxes.
void CWaveView::DrawStripWhole(const CRect& strip, BOOL bRed)
{
    // Everything is refilled first, since nothing kept is reused on this path.
    m_dcMem.FillSolidRect(&strip, m_clrBack);
    CRect caption(strip.left, strip.top, strip.left + kCaptionWidth, strip.bottom);
    m_dcMem.FillSolidRect(&caption, kBlue);
    m_dcMem.SetTextColor(kTextWhite);
    m_dcMem.SelectObject(&m_fontSong);
    m_dcMem.DrawText(m_strCaption, &caption, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);

    m_dcMem.SelectObject(&m_fontArial);
    CPen pen(PS_SOLID, 1, AxisColor());
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    const int boxWidth = (strip.right - caption.right) / kSlots;
    for (int i = 0; i < kSlots; ++i) {
        CRect box(caption.right + i * boxWidth, strip.top, caption.right + (i + 1) * boxWidth, strip.bottom);
        // Dividers stand at each box's left edge except the first, which follows the caption.
        if (i > 0) {
            m_dcMem.MoveTo(box.left, box.top);
            m_dcMem.LineTo(box.left, box.bottom);
        }
        // Red marks invalid data.
        m_dcMem.SetTextColor(bRed ? kRed : AxisColor());
        m_dcMem.DrawText(m_strSlots[i], &box, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    }
    m_dcMem.SelectObject(pOldPen);
}

void CWaveView::DrawCaptionBox(const CRect& box)
{
    // DrawText takes a non-const rectangle, so the text is drawn through a copy.
    CRect text = box;
    m_dcMem.FillSolidRect(&box, kBlue);
    m_dcMem.SetTextColor(kTextWhite);
    m_dcMem.SelectObject(&m_fontSong);
    m_dcMem.DrawText(m_strCaption, &text, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
}

void CWaveView::DrawSlotBox(int i, const CRect& box, COLORREF crText)
{
    CRect text = box;
    m_dcMem.FillSolidRect(&box, m_clrBack);
    // The first slot follows the caption's edge and gets no divider.
    if (i > 0) {
        CPen pen(PS_SOLID, 1, AxisColor());
        CPen* pOldPen = m_dcMem.SelectObject(&pen);
        m_dcMem.MoveTo(box.left, box.top);
        m_dcMem.LineTo(box.left, box.bottom);
        m_dcMem.SelectObject(pOldPen);
    }
    m_dcMem.SelectObject(&m_fontArial);
    m_dcMem.SetTextColor(crText);
    m_dcMem.DrawText(m_strSlots[i], &text, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
}

void CWaveView::ComputeCursorReading(int x, int dy)
{
    if (m_pComponent == nullptr || m_pPoint == nullptr || m_rcData.Width() <= 0) return;
    // Sample offset under pixel x. For example, width 600 and 1200 visible at x = 100 give 199.
    const int k = SaturatingInt(static_cast<double>(x) * m_nVisible / m_rcData.Width() - 0.5);
    // For example, at zoom 2 with substep 1, 199 + 924 + 100 - 2 + 1 = 1222. An interval of 0.1
    // then gives a time of 122.2 less the zero time.
    const int samples = k + m_nFirst + m_nDelay - static_cast<int>(m_fZoom) + m_nSubstep;
    m_fCursorTime = m_pComponent->m_fInterval * static_cast<float>(samples) - m_pComponent->m_fZeroTime;
    // A time within ±0.001 keeps the previous cursor velocity instead of dividing.
    if (std::fabs(m_fCursorTime) > kCursorTimeEpsilon) m_fCursorVelocity = m_pPoint->m_fDistance / m_fCursorTime;
    // Pixels above the centre become counts; a zero scale gives 0.
    const int counts = m_dScaleY > 0.0 ? SaturatingInt(dy / m_dScaleY) : 0;
    m_fCursorAmplitude = AmplitudeToDecibels(m_nGain, static_cast<float>(counts), m_pComponent->m_nAmplitudeMode);
}

void CWaveView::DrawCrossHair(CPoint pt)
{
    if (!InPlot(pt.x, pt.y) || m_dcMem.GetSafeHdc() == nullptr) return;
    CPen pen(PS_SOLID, 1, CursorColor());
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CPen* pOldPen = m_dcMem.SelectObject(&pen);
    // XOR: drawing the same cross twice restores the pixels under it. The lines stay one pixel
    // inside the data area's edges.
    const int nOldRop = m_dcMem.SetROP2(R2_XORPEN);
    m_dcMem.MoveTo(pt.x, m_rcData.top + 1);
    m_dcMem.LineTo(pt.x, m_rcData.bottom - 1);
    m_dcMem.MoveTo(m_rcData.left + 1, pt.y);
    m_dcMem.LineTo(m_rcData.right - 1, pt.y);
    NoteCovered(LineBox(pt.x, m_rcData.top + 1, pt.x, m_rcData.bottom - 1));
    NoteCovered(LineBox(m_rcData.left + 1, pt.y, m_rcData.right - 1, pt.y));
    m_dcMem.SetROP2(nOldRop);
    m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldBitmap);
}

void CWaveView::MoveCursor(int x, int y)
{
    if (!InPlot(x, y)) return;
    DrawCrossHair(m_ptCursor); // XOR: drawing the old one again erases it
    DrawCrossHair(CPoint(x, y));
    m_ptCursor = CPoint(x, y);
    // dy is positive above the centre line, as amplitude counts.
    ComputeCursorReading(x, Center() - y);
    DrawReadouts(TRUE);
}

BOOL CWaveView::MoveCursorTo(int x, int y)
{
    if (!InPlot(x, y)) return FALSE;
    MoveCursor(x, y);
    return TRUE;
}

LRESULT CWaveView::OnCursorLeft(WPARAM, LPARAM)
{
    int x = m_ptCursor.x;
    // The substep walks 1..int(zoom) within one pixel. For example, at zoom 3 going left gives
    // substeps 3, 2, 1, then the next press moves a pixel left and starts again at 3.
    if (--m_nSubstep < 1) {
        m_nSubstep = static_cast<SHORT>(m_fZoom);
        --x;
    }
    return MoveCursorTo(x, m_ptCursor.y);
}

LRESULT CWaveView::OnCursorRight(WPARAM, LPARAM)
{
    int x = m_ptCursor.x;
    // Going right wraps after int(zoom) substeps to substep 1 on the next pixel.
    if (++m_nSubstep > static_cast<int>(m_fZoom)) {
        m_nSubstep = 1;
        ++x;
    }
    return MoveCursorTo(x, m_ptCursor.y);
}

LRESULT CWaveView::OnCursorUp(WPARAM, LPARAM)
{
    return MoveCursorTo(m_ptCursor.x, m_ptCursor.y - 1);
}
LRESULT CWaveView::OnCursorDown(WPARAM, LPARAM)
{
    return MoveCursorTo(m_ptCursor.x, m_ptCursor.y + 1);
}

LRESULT CWaveView::OnPanForward(WPARAM, LPARAM)
{
    // Pan moves 10 samples per zoom step. For example, zoom 2 moves 20. Redraw passes the new pan
    // through ClampPan before the readouts are taken again.
    m_nPan = SaturatingShort(m_nPan + 10.0f * m_fZoom);
    Redraw();
    ComputeCursorReading(m_ptCursor.x, Center() - m_ptCursor.y);
    DrawReadouts(TRUE);
    return 1;
}

LRESULT CWaveView::OnPanBack(WPARAM, LPARAM)
{
    m_nPan = SaturatingShort(m_nPan - 10.0f * m_fZoom);
    Redraw();
    ComputeCursorReading(m_ptCursor.x, Center() - m_ptCursor.y);
    DrawReadouts(TRUE);
    return 1;
}

LRESULT CWaveView::OnWavePick(WPARAM, LPARAM)
{
    TakeSamplingState();
    // Only in state 0 with the cursor on the plot is the pick written into the point.
    if (m_nState == 0 && InPlot(m_ptCursor.x, m_ptCursor.y) && m_pComponent != nullptr && m_pPoint != nullptr) {
        const float fZero = m_pComponent->m_fZeroTime;
        // Inverts the cursor time: (time + zero) / interval - delay, rounded. For example, 120.0,
        // 2.2, 0.1 and delay 100 give 1122.
        const double index = (m_fCursorTime + fZero) / static_cast<double>(m_pComponent->m_fInterval) - m_nDelay + 0.5;
        m_pPoint->m_nPickIndex = static_cast<WORD>(SaturatingInt(index));
        const int dy = Center() - m_ptCursor.y;
        m_pPoint->m_nPickAmplitude = static_cast<WORD>(m_dScaleY > 0.0 ? SaturatingInt(dy / m_dScaleY + 0.5) : 0);
        m_pPoint->m_bManualPick = 1;
        m_pPoint->m_fAmplitude = m_fCursorAmplitude;
        m_pPoint->m_fSoundTime = m_fCursorTime;
        m_pPoint->m_fArrivalTime = m_fCursorTime + fZero;
    }
    // The owner is told in every case, stored pick or not.
    if (m_pInfo != nullptr) ::PostMessage(m_pInfo->m_hOwnerWnd, WM_WAVE_PICK, 0, 0);
    return 1;
}

LRESULT CWaveView::OnRedraw(WPARAM, LPARAM)
{
    Redraw();
    return 0;
}

LRESULT CWaveView::OnReset(WPARAM, LPARAM)
{
    ResetView();
    return 0;
}

LRESULT CWaveView::OnReserved(WPARAM, LPARAM)
{
    return 1;
}

void CWaveView::OnLButtonDown(UINT, CPoint point)
{
    TakeSamplingState();
    // Clicks below the data area, on the strip, do nothing.
    if (point.y > m_rcData.bottom) return;
    if (point.x > m_rcData.right - kButtonCorner && point.y > m_rcData.bottom - kButtonCorner) {
        ::PostMessage(m_hButtonPanel, WM_SHOW_BUTTON_PANEL, 0, 0);
        return;
    }
    // The cursor is placed only in state 0 once data has been taken, starting again at the first
    // substep of the pixel.
    if (m_nState == 0 && m_bDataTaken == 1) {
        m_nSubstep = 1;
        MoveCursor(point.x, point.y);
    }
}

void CWaveView::OnMouseMove(UINT nFlags, CPoint point)
{
    TakeSamplingState();
    // A drag does something only while sampling, with the left button down, inside the plot.
    if (!Sampling() || !(nFlags & MK_LBUTTON) || !m_rcPlot.PtInRect(point)) return;
    const int dx = m_ptDrag.x - point.x;
    const int dy = m_ptDrag.y - point.y;
    if (std::abs(dy) <= 1 && std::abs(dx) <= 5) {
        // A jitter of the stylus: only the reference moves.
    } else if (std::abs(dx) < 18 && std::abs(dy) < std::abs(dx)) {
        if (m_pSample != nullptr && m_rcData.Width() > 0) {
            const float delay = static_cast<float>(m_pSample->GetDelay()) +
                                static_cast<float>(dx) * m_nVisible / m_rcData.Width() + 0.5f;
            m_pSample->SetDelay(SaturatingInt(delay));
        }
    } else if (std::abs(dy) < 18) {
        if (m_pSample != nullptr) {
            int gain = m_pSample->GetGain() + dy / 2;
            gain = std::clamp(gain, static_cast<int>(CSample::kMinGain), static_cast<int>(m_pSample->m_nGainLimit));
            m_pSample->SetGain(static_cast<SHORT>(gain));
        }
    }
    // The reference follows every move, so each step is measured from the last one.
    m_ptDrag = point;
}

void CWaveView::OnLButtonUp(UINT, CPoint point)
{
    TakeSamplingState();
    // Releasing sets the reference, so the next drag is measured from here.
    if (Sampling()) m_ptDrag = point;
}

// Double clicks are caught here and ignored.
void CWaveView::OnLButtonDblClk(UINT, CPoint) {}

// Clearing m_pComponent makes UpdateScales return early until a component is set again. The cursor
// goes off the plot, the gain is 80, and the caption is kept only when m_bKeepCaptionOnReset is
// set.
void CWaveView::ResetView()
{
    m_nSampleCount = 0;
    m_nThreshold = kDefaultThreshold;
    m_nGain = kResetGain;
    m_nOnset = 0;
    m_nPeak = 0;
    m_nPickIndex = 0;
    m_nPickAmplitude = 0;
    m_nDelay = 0;
    m_fSoundTime = 0.0f;
    m_fVelocity = 0.0f;
    if (!m_bKeepCaptionOnReset) m_strCaption = _T("001-01");
    m_trace.nCount = 0;
    m_axis.fStartValue = 0.0f;
    m_axis.ptStart = CPoint(0, 0);
    m_axis.ptEnd = CPoint(0, 0);
    m_pComponent = nullptr;
    m_fZoom = 1.0f;
    m_fZoomY = 1.0f;
    m_nPan = 0;
    m_fZeroTime = 0.0f;
    m_fCursorTime = 0.0f;
    m_fCursorVelocity = 0.0f;
    m_fCursorAmplitude = 0.0f;
    m_ptCursor = CPoint(-1, -1);
    // The full background comes first; it empties the kept strip so the readouts are drawn anew
    // from their texts.
    DrawBackground();
    DrawZeroLine();
    DrawReadouts(TRUE);
    Invalidate(FALSE);
}
