#pragma once
// Whether a test can hold the process's resident memory to a bound. Under AddressSanitizer it
// cannot: freed blocks wait in quarantine, every allocation carries red zones and shadow memory,
// and the allocator reserves address space far beyond what it hands out, so resident sizes and
// address-space limits say nothing about the program's own use there.

namespace bv::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool memory_is_measured = false;
#else
inline constexpr bool memory_is_measured = true;
#endif

} // namespace bv::test
