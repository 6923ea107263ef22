/* A store through `where`, in a function the stack walker has no unwind entry for. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void R8StoreWithoutUnwindTables(volatile int* where);

#ifdef __cplusplus
}
#endif
