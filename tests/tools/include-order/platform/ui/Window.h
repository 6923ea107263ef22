#pragma once

#include <QtWidgets/QWidget>

#include "platform/base/CString.h"
#include "framework/UiState.h"
