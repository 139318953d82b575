#pragma once
#include <string>

namespace qf {

// The default error report's text: a "." is added when the message's last character sorts
// after "." (a letter, a digit, "?"), but not after "'", ")", "!" or ".".
inline std::string ErrorReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace qf
