// What an export's barrier records about the exception it stopped.
#include "vx_win_barrier.h"

#include <cstdio>
#include <exception>
#include <new>

namespace vxw {

void DescribeCurrentException(const char* function, char* text, size_t size) noexcept {
  if (!text || size == 0) return;
  const char* name = function ? function : "?";
  try {
    // Rethrows the exception being handled so that the typed handlers can sort it; with none
    // active this would end the process. std::bad_alloc comes first because it is also a
    // std::exception.
    throw;
  } catch (const std::bad_alloc&) {
    snprintf(text, size, "%s: out of memory", name);
  } catch (const std::exception& e) {
    snprintf(text, size, "%s: %s", name, e.what());
  } catch (...) {
    snprintf(text, size, "%s: unexpected failure", name);
  }
}

void SetLastErrorFromException(const char*) noexcept {
  try {
    // Same rethrow, so this too may run only while an exception is being handled.
    throw;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INTERNAL_ERROR);
  }
}

}  // namespace vxw
