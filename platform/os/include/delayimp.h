// Delay loading: the failure hook and its notification record.
#pragma once

#include "os/delay_load.h"
