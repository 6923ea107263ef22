// Random and mutated R8Crack.ini images: the channel, sample length and
// interval come out among the offered values, the project and component are
// one path component each, and the clamped block writes an image that reads
// back unchanged.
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

    bool lengthOk = para.m_nSampleLength == 512 || para.m_nSampleLength == 1024 || para.m_nSampleLength == 2048 ||
                    para.m_nSampleLength == 4096;
    if (!lengthOk) std::abort();
    if (!(para.m_fInterval >= 0.02f && para.m_fInterval <= 410.0f)) std::abort();
    if (para.m_nChannel < 1 || para.m_nChannel > 2) std::abort();
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject) ||
        !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent))
        std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
