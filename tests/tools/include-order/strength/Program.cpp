#include "strength/Program.h"

#include "framework/Dialog.h"
#include "network/Upload.h"
#include "crack/Crack.h"
