// Ids of the vx_ui tests' own resources.
#pragma once

#define IDS_TEST_TEXT 101
#define IDS_TEST_FILTER 102
#define IDS_TEST_MISSING 199
