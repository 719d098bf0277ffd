// Stops C++ exceptions at a DLL's C boundary. An exported function is
// written as a function-try-block ending in the barrier:
//
//   int WINAPI Foo(int a) try {
//     ...
//   } VXW_EXPORT_BARRIER(OnExportFailure, 0)
//
// An exception that leaves the body (out of memory, mostly) runs
// on_failure(__func__), which records why where the library's callers read
// its last error, and the function returns its failure value (leave it out
// for a void function). No exception ever reaches the caller's frames,
// where it would end the host.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vxw {

// Inside a catch block: "<function>: out of memory" for std::bad_alloc,
// "<function>: <what()>" for another standard exception, else
// "<function>: unexpected failure", cut to size. Never throws.
void DescribeCurrentException(const char* function, char* text, size_t size) noexcept;

// Inside a catch block: sets the thread's system last error to
// ERROR_NOT_ENOUGH_MEMORY for std::bad_alloc, else ERROR_INTERNAL_ERROR,
// for callers that ask GetLastError after a failed call. Never throws.
void SetLastErrorFromException(const char* function) noexcept;

}  // namespace vxw

#define VXW_EXPORT_BARRIER(on_failure, ...) \
  catch (...) {                             \
    on_failure(__func__);                   \
    return __VA_ARGS__;                     \
  }

// The barrier of our libraries' exports: the caller reads the reason with
// GetLastError, as after any failed system call.
#define VXW_BARRIER(...) VXW_EXPORT_BARRIER(vxw::SetLastErrorFromException, __VA_ARGS__)
