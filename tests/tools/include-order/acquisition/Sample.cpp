#include "acquisition/Sample.h"

#include "devaccess/Device.h"
#include "matrix/Matrix.h"
#include "records/Record.h"

static const int table[] = {1, 2}; // [ a bracket left open; a semicolon
#include <strength/data/TestPara.h>
#include "framework/ParamImage.h"
