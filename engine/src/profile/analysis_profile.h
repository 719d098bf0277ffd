// The analysis profile record (exported in quillan_profile.h).
#pragma once

#include "quillan_profile.h"
