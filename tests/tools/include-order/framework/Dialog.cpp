#include "framework/Dialog.h"

#include "acquisition/Sample.h"
#include "strength/Program.h"
