// Bringing in the pages of a fresh block of memory in one call.
//
// A block that is about to be filled item by item would otherwise take one
// page fault per page as the items reach it; under Wine on our machines a
// fault costs about as much as writing the page many times over, and one
// call that maps them all costs half as much per page.
#pragma once

#include <cstddef>

// Maps in the whole pages inside [block, block + bytes), which the caller
// owns and is going to write. Changes no byte; where the system refuses
// (a locking quota), the pages come in one by one as before.
void PrefaultPages(void* block, size_t bytes);
