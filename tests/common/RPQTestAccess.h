#pragma once
// The door of the tests and benchmarks to the private steps and fields of RPQ.
#include "archive/RPQImpl.h"

namespace pellorin {

struct RPQTestAccess {
  static std::int32_t AllocHashSlot(RPQ& rpq, std::string_view name, RPQHashEntry*& entry, std::uint32_t& slot) {
    return rpq.impl->AllocHashSlot(name, entry, slot);
  }
  static std::int32_t WriteBlockTable(RPQ& rpq) { return rpq.impl->WriteBlockTable(); }
  static RPQHeader& Header(RPQ& rpq) { return rpq.impl->header; }
  static RPQHashEntry& Slot(RPQ& rpq, std::uint32_t slot) { return rpq.impl->hashTable[slot]; }
  static std::uint32_t ListCapacity(const RPQ& rpq) { return rpq.impl->listCapacity; }
  static const std::uint8_t* ListBuffer(const RPQ& rpq) { return rpq.impl->listBuffer.get(); }
  // The list text as it stands in memory (fileSize bytes of listBuffer).
  static std::string ListText(RPQ& rpq) {
    const RPQBlockEntry* list = rpq.FindBlock(kListFileName);
    if (list == nullptr || !rpq.Updating()) return {};
    return std::string(reinterpret_cast<const char*>(rpq.impl->listBuffer.get()), list->fileSize);
  }
  // The list text ForeseeList foresaw, empty when none.
  static std::string ForeseenListText(const RPQ& rpq) {
    const std::unique_ptr<RPQ::Impl::ForeseenList>& foreseen = rpq.impl->foreseenList;
    if (foreseen == nullptr) return {};
    return std::string(foreseen->text.begin(), foreseen->text.end());
  }
};

}  // namespace pellorin
