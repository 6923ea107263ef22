// CStrengthSample: the strength program's acquisition thread. It is the shared
// CSample with the strength program's parameter block: the block programs the
// board (it has no trigger mode: 0), the baseline found goes back into it, and
// a point is named by area and point within the area and takes the block's
// distances (under rule 11 every second point of an area the second one).
//
// Lifecycle and threads as CSample; the main dialog hands over the block with
// SetTestPara before the thread runs and whenever it hands over a component.
#pragma once

#include "acquisition/Sample.h"

class CTestPara;

class CStrengthSample : public CSample
{
    DECLARE_DYNCREATE(CStrengthSample)
public:
    void SetTestPara(CTestPara* pTestPara) { m_pTestPara = pTestPara; }

protected:
    SamplingSnapshot ReadSamplingBlock() override;
    void StoreBlockBaseline(SHORT nBaseline) override;
    void FillPointPlace(CSonicPoint& p, int nPointCounter, int nRule) override;

private:
    CTestPara* m_pTestPara = nullptr;
};
