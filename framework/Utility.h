// The utility module of the testing programs: one include for the free helper
// functions, each theme in its own file.
#pragma once

#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "framework/FileHelpers.h"
#include "framework/PathText.h"
#include "framework/SystemFacts.h"
#include "framework/TextNumbers.h"
