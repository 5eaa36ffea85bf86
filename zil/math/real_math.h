// Everything of real in one include: the type, its constants and its functions.
#pragma once

#include "zil/math/real.h"
#include "zil/math/real_constants.h"
#include "zil/math/real_exp_log.h"
#include "zil/math/real_trig.h"
