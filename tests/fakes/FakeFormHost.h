#pragma once
// A form host that records what the form asks of its window.

#include <string>
#include <utility>
#include <vector>

#include "platform/FormHost.h"

namespace qf::testing {

class FakeFormHost : public FormHost {
 public:
  void Invalidate(const Rect& area) override { invalidated.push_back(area); }
  void RepaintNow(const Rect& area) override { repainted.push_back(area); }
  void Close() override { ++closeCalls; }
  void SetBusyReason(const std::string& reason) override { busyReasons.push_back(reason); }
  void ElementChanged(std::size_t index, ElementChange change) override {
    changes.emplace_back(index, change);
  }
  // Six pixels a shown character, 13 high: enough to tell texts apart by width.
  Size TextExtent(FontKind, const std::string& text) override {
    return {6 * static_cast<int>(ShownLength(text)), 13};
  }

  // "&x" shows x underlined, "&&" shows one "&".
  static std::size_t ShownLength(const std::string& text) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&' && i + 1 < text.size()) ++i;
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++shown;  // count UTF-8 characters
    }
    return shown;
  }

  std::vector<Rect> invalidated;
  std::vector<Rect> repainted;
  int closeCalls = 0;
  std::vector<std::string> busyReasons;  // every change, in order; "" when a sequence ended
  std::vector<std::pair<std::size_t, ElementChange>> changes;
};

}  // namespace qf::testing
