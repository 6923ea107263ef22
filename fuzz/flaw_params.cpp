// Random and mutated R8Flaw.ini images: every number of the block comes out
// within the row the tests' table gives its place (those that divide, index a
// table or size a buffer, the referenced critical values, the use-referenced
// word and every other), every name is one path component (or the empty
// component name of the factory settings), and the clamped block writes an
// image that reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "flaw/data/FlawPara.h"
#include "framework/DataNames.h"
#include "fuzz/ParamRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFlawPara para;
    para.ReadImage(data, size);

    r8fuzz::CheckEveryRowHeld(para, r8test::FlawBlockRows());
    if (para.m_nStorage != 0) std::abort();
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject)) std::abort();
    if (para.m_szComponent[0] != 0 && !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent)) std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
