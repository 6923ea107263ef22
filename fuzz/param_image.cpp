// Random and mutated R8Strength.ini images: every field that indexes a table,
// divides or sizes a buffer comes out in range, every name is one path
// component, and the clamped block writes an image that reads back unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/DataNames.h"
#include "fuzz/ParamRoundTrip.h"
#include "strength/data/TestPara.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CTestPara para;
    para.ReadImage(data, size, 0);

    bool lengthOk = para.m_nSampleLength == 512 || para.m_nSampleLength == 1024 || para.m_nSampleLength == 2048 ||
                    para.m_nSampleLength == 4096;
    if (!lengthOk) std::abort();
    if (para.m_nPointsPerArea < 1 || para.m_nPointsPerArea > 16) std::abort();
    if (para.m_nAreaCount < 1 || para.m_nAreaCount > 50) std::abort();
    if (!(para.m_fInterval >= 0.02f && para.m_fInterval <= 410.0f)) std::abort();
    if (para.m_nChannel < 1 || para.m_nChannel > 2 || para.m_nRule > 12 || para.m_nAngleIndex > 8) std::abort();
    if (para.m_nSurface > 2 || para.m_nTestMethod > 2 || para.m_nGradeIndex > 18) std::abort();
    if (para.m_nAggregate > 1 || para.m_nCementType > 1 || para.m_nStorage != 0) std::abort();
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject) ||
        !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent) ||
        !IsValidDataName(para.m_szCurveFile, sizeof para.m_szCurveFile))
        std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
