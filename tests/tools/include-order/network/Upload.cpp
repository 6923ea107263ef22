#include "network/Upload.h"

#include "framework/Dialog.h"
#include "keyboard/Keys.h"
#include "strength/Program.h"
