// Random and mutated R8Crack.ini images: every number of the block comes out
// within the row the tests' table gives its place (the channel, sample length
// and interval among the offered values, and every other), the project and
// component are one path component each, and the clamped block writes an
// image that reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crack/data/CrackPara.h"
#include "framework/DataNames.h"
#include "fuzz/ParamRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCrackPara para;
    para.ReadImage(data, size);

    r8fuzz::CheckEveryRowHeld(para, r8test::CrackBlockRows());
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject) ||
        !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent))
        std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
