#pragma once
// The record as the install found it, taken just before the install marks it "not installed"
// (InstallationRecord::MarkNotInstalled). The archive's check runs beside the extraction, so an
// archive that is not the distribution's is known only after the mark: the record is then put
// back as it was, as if the install had never begun. The mark changes only the game key's
// "Installed" and makes the game key (and the maker key above it) when they are missing.

#include <cstdint>
#include <vector>

#include "platform/RegistryApi.h"

namespace qf {

struct RecordBeforeMark {
  bool makerKey = false;   // the maker key was there
  bool gameKey = false;    // the game key was there
  bool installed = false;  // and held "Installed", of this type and these bytes:
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// Reads what the mark will change, in the record's view.
RecordBeforeMark ReadRecordBeforeMark(RegistryApi& registry);

// Puts back what the mark changed: "Installed" as it was (of its type and bytes, or none), or the
// keys the mark made deleted again (only when nothing was put below them meanwhile). False when the
// system refused a step: the record then says "not installed", as after an install cut off.
bool PutBackRecord(RegistryApi& registry, const RecordBeforeMark& before);

}  // namespace qf
