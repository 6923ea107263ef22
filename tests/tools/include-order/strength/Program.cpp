#include "strength/Program.h"

#include "framework/Dialog.h"
