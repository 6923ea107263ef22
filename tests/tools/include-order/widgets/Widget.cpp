#include "widgets/Widget.h"
