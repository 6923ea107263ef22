// CCrackSample: the crack program's acquisition thread. It is the shared
// CSample with the crack program's settings: the crack parameter block
// programs the board (register 8 always 100, mode 0), the walk back to the
// wave start stops below a magnitude of 3, a point is named by record and
// point ("%03d-%02d") and placed at start + (n - 1) x step.
//
// Lifecycle and threads as CSample; the main dialog hands over the block with
// SetCrackPara and the current record with SetCurrentRecord before the thread
// runs and while it is not sampling.
#pragma once

#include "acquisition/Sample.h"

class CCrackPara;

class CCrackSample : public CSample
{
    DECLARE_DYNCREATE(CCrackSample)
public:
    CCrackSample();

    void SetCrackPara(CCrackPara* pPara) { m_pCrackPara = pPara; }
    // The index of the record whose points are named (0 the NonCross record).
    void SetCurrentRecord(int nIndex) { m_nRecord = nIndex; }

protected:
    SamplingSnapshot ReadSamplingBlock() override;
    void StoreBlockBaseline(SHORT nBaseline) override;
    void FillPointPlace(CSonicPoint& p, int nPointCounter, int nRule) override;

private:
    CCrackPara* m_pCrackPara = nullptr;
    int m_nRecord = 0;
};
