#include "devaccess/Device.h"

#include "matrix/Matrix.h"
#include "platform/files/File.h"
