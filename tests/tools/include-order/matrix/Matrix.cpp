#include "matrix/Matrix.h"

#include "base/Numbers.h"
#include "acquisition/NumCalc.h"
