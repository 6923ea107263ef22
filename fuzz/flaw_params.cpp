// Random and mutated R8Flaw.ini images: every field that divides, indexes a
// table or sizes a buffer comes out in range, the six referenced critical values
// and the use-referenced word within their rows of the settings' limits, every
// name is one path component (or the empty component name of the factory
// settings), and the clamped block writes an image that reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "flaw/data/FlawPara.h"
#include "framework/DataNames.h"
#include "framework/SettingLimits.h"
#include "fuzz/ParamRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFlawPara para;
    para.ReadImage(data, size);

    bool lengthOk = para.m_nSampleLength == 512 || para.m_nSampleLength == 1024 || para.m_nSampleLength == 2048 ||
                    para.m_nSampleLength == 4096;
    if (!lengthOk) std::abort();
    if (para.m_nLines < 1 || para.m_nLines > 50 || para.m_nPointsPerLine < 1 || para.m_nPointsPerLine > 50)
        std::abort();
    if (!(para.m_fInterval >= 0.02f && para.m_fInterval <= 410.0f)) std::abort();
    if (para.m_nChannel < 1 || para.m_nChannel > 2 || para.m_nOrder > 3 || para.m_nStorage != 0) std::abort();
    if (!IsValidDataName(para.m_szProject, sizeof para.m_szProject)) std::abort();
    if (para.m_szComponent[0] != 0 && !IsValidDataName(para.m_szComponent, sizeof para.m_szComponent)) std::abort();
    using namespace settinglimits;
    const struct {
        float value;
        Setting row;
    } critical[] = {
        {para.m_fRefVc1, kFlawRefVelocity},  {para.m_fRefVc2, kFlawRefVelocity},  {para.m_fRefAc1, kFlawRefAmplitude},
        {para.m_fRefAc2, kFlawRefAmplitude}, {para.m_fRefFc1, kFlawRefFrequency}, {para.m_fRefFc2, kFlawRefFrequency},
    };
    for (const auto& c : critical)
        if (!Holds(c.row, c.value)) std::abort();
    if (!Holds(kFlawUseReferenced, para.m_nUseReferenced)) std::abort();

    r8fuzz::CheckImageRoundTrip(para);
    return 0;
}
