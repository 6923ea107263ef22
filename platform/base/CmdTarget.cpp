#include "platform/base/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    constexpr UINT kCommand = 0x0111; // WM_COMMAND
    constexpr UINT kNotify = 0x004E;  // WM_NOTIFY
    const bool byControl = message == kCommand || message == kNotify;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnThunk; ++e) {
            if (e->nMessage != message) continue;
            if (byControl) {
                UINT last = e->nLastID ? e->nLastID : e->nID;
                if (e->nCode != code || id < e->nID || id > last) continue;
            }
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchMapEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
    if (!e) return FALSE;
    LRESULT r = e->pfnThunk(this, message, wParam, lParam, e);
    if (result) *result = r;
    return TRUE;
}
