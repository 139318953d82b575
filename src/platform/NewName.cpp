#include "platform/NewName.h"

namespace qf {

std::string NewName(int tries, const std::function<std::string(int attempt)>& nameFor,
                    const std::function<NameTry(const std::string& name)>& tryName) {
  for (int attempt = 1; attempt <= tries; ++attempt) {
    const std::string name = nameFor(attempt);
    if (name.empty()) return {};
    switch (tryName(name)) {
      case NameTry::kMade:
        return name;
      case NameTry::kTaken:
        continue;
      case NameTry::kStop:
        return {};
    }
  }
  return {};
}

std::string RandomHex(RandomSource& random, int digits, bool upperCase) {
  std::uint64_t bits = 0;
  if (digits <= 0 || digits > 16 || !random.Bits64(bits)) return {};
  const char* symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, bits >>= 4) text[static_cast<std::size_t>(i)] = symbols[bits & 0xF];
  return text;
}

}  // namespace qf
