// Crafted .QSW files taken where File -> open and the recalculation take them:
// load, the block's fetch, the strength calculation on the national curve and
// the block applied back. Nothing crashes, and a document the program goes on
// with saves to bytes that load again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/MemoryFile.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/RebCurve.h"
#include "strength/data/StrengthCalc.h"
#include "strength/data/TestPara.h"

namespace
{

// The national curve by its formula; the correction tables stay empty.
CRebCurve& Curve()
{
    static CRebCurve* curve = [] {
        auto* c = new CRebCurve;
        c->m_bFormula = 1;
        c->m_fA = 0.034488f;
        c->m_fB = 1.94f;
        c->m_fC = -0.0173f;
        return c;
    }();
    return *curve;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CProjectDoc* doc = new CProjectDoc;
    CTestPara para;
    const auto start = [&para](CProjectDoc& d) { d.NewDocument(para); };
    if (!r8fuzz::LoadDocument(std::string(reinterpret_cast<const char*>(data), size), *doc, start)) return 0;
    if (para.FetchFromDocument(doc, u"GJ-1") != 1) return 0;
    CStrengthCalc calc;
    calc.m_pCurveRecord = &doc->m_StrengthData.m_CurveRecord;
    calc.m_pRebCurve = &Curve();
    calc.CalcComponentStrength(doc->m_SonicFile, doc->m_StrengthData);
    if (para.ApplyToDocument(doc) != 1) std::abort();
    if (!r8fuzz::LoadDocument(r8fuzz::SaveDocument(*doc), *doc, start)) std::abort();
    return 0;
}
