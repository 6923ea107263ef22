#include "platform/ui/LayerTexts.h"

#include "platform/resources/ResourceModule.h"

void r8RegisterLayerResources();

namespace platform::ui
{

CString LayerText(UINT id)
{
    static bool registered = [] {
        r8RegisterLayerResources();
        return true;
    }();
    (void)registered;
    const CString* s = res::FindStringResource(res::LayerModule(), id);
    return s ? *s : CString();
}

} // namespace platform::ui
