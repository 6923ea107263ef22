// Internal calls shared by the grid's source files.
#pragma once

#include <memory>

#include "platform/ui/WindowApi.h"

namespace platform::grid
{

// A notification's handler may delete the grid or destroy its window.
inline bool Gone(const std::weak_ptr<int>& life, HWND hwnd)
{
    return life.expired() || !::IsWindow(hwnd);
}

} // namespace platform::grid
