// CFlawSample: the flaw program's acquisition thread. It is the shared CSample
// with the flaw program's settings: the flaw parameter block programs the
// board (its trigger mode and option choose the board's mode, its register-8
// setting and channel are taken as they stand), the gain stops at 199, the
// walk back to the wave start stops below a magnitude of 3, and a point is
// named by test line and point within the line.
//
// Lifecycle and threads as CSample; the main dialog hands over the parameter
// block with SetFlawPara before the thread runs. The frame lock is the
// application's, taken by AcquireFrame as in the other programs.
#pragma once

#include "acquisition/Sample.h"

class CFlawPara;

class CFlawSample : public CSample
{
    DECLARE_DYNCREATE(CFlawSample)
public:
    static constexpr SHORT kFlawGainLimit = 199;

    CFlawSample();

    void SetFlawPara(CFlawPara* pPara) { m_pFlawPara = pPara; }
    CFlawPara* GetFlawPara() const { return m_pFlawPara; }

    // The board's mode number (as SetMode takes it) for a trigger mode and a
    // trigger option taken as a signed 16-bit value.
    static WORD ModeNumber(WORD nTriggerMode, SHORT nTriggerOption);
    // "%03d-%02d" of the point the next accepted reading becomes: line and
    // point within the line for nMeasured points taken of nLines x nPerLine
    // (the last one again when all are taken).
    static void NamePoint(CSonicPoint& p, int nMeasured, int nLines, int nPerLine);
    // NamePoint's line and point within the line.
    static void PlaceOf(int nMeasured, int nLines, int nPerLine, int& nLine, int& nPoint);

protected:
    SamplingSnapshot ReadSamplingBlock() override;
    void StoreBlockBaseline(SHORT nBaseline) override;
    void FillPointPlace(CSonicPoint& p, int nPointCounter, int nRule) override;
    void FillComponentModes(CSonicComponent& c, const SamplingSnapshot& block) override;

private:
    CFlawPara* m_pFlawPara = nullptr;
};
