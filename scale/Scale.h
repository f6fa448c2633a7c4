#pragma once

// Axis scaling: axis records and value mapping, nice ranges, sub-division rules, tick values and
// tick labels.
#include "scale/AxisRecord.h"
#include "scale/NiceRange.h"
#include "scale/SubDivision.h"
#include "scale/Ticks.h"
