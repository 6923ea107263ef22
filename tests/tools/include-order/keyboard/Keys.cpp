#include "keyboard/Keys.h"

#include "platform/ui/Window.h"
#include "framework/Dialog.h"
