#include "crack/Crack.h"

#include "acquisition/Sample.h"
