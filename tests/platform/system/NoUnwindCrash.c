/* Built without unwind tables, apart from the test programs' other units: a
   crash in code that the stack walker has no unwind entry for, as in most of
   the C library on armhf. */
#include "tests/platform/system/NoUnwindCrash.h"

__attribute__((noinline)) void R8StoreWithoutUnwindTables(volatile int* where)
{
    *where = 1;
}
