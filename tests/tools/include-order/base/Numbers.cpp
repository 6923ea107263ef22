#include "base/Numbers.h"

#include "platform/base/Win32Types.h"
#include "records/SonicFile.h"
