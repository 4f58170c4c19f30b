// What an uncaught C++ exception does in the programs: abort at once. The
// programs report failures as values and throw nothing themselves; only the
// standard library throws, when memory runs out. The runtime's own default
// handler prints the exception's type first, and with it links its name
// demangler, some 45 KiB of code that the kernel would map in with its
// neighbours on every run. This definition takes that default's place.
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}  // namespace __cxxabiv1
