#include "posix/PosixRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace qf {

bool PosixRandom::Bits64(std::uint64_t& bits) {
  bits = 0;
  ssize_t got = -1;
  do {
    got = getrandom(&bits, sizeof bits, 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof bits);
}

}  // namespace qf
