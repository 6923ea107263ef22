// A comment naming "framework/ParamImage.h" is no include.
#include "records/Record.h"

#include <json/json.h>

#include "base/Numbers.h"
  #  include "acquisition/Sample.h"
#include "../framework/ParamImage.h"
