// Random and mutated R8Strength.ini images: every number of the block comes
// out within the row the tests' table gives its place (those that index a
// table, divide or size a buffer and every other), every name is one path
// component, and the clamped block writes an image that reads back unchanged.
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

    r8fuzz::CheckEveryRowHeld(para, r8test::StrengthBlockRows());
    if (para.m_nStorage != 0) std::abort();
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject) ||
        !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent) ||
        !IsValidDataName(para.m_szCurveFile, sizeof para.m_szCurveFile))
        std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
