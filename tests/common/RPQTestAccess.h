#pragma once
// The door of the tests and benchmarks to the private steps and fields of RPQ.
#include "archive/RPQ.h"

namespace pellorin {

struct RPQTestAccess {
  static std::int32_t AllocHashSlot(RPQ& rpq, std::string_view name, RPQHashEntry*& entry, std::uint32_t& slot) {
    return rpq.AllocHashSlot(name, entry, slot);
  }
  static std::int32_t WriteBlockTable(RPQ& rpq) { return rpq.WriteBlockTable(); }
  static RPQHeader& Header(RPQ& rpq) { return *rpq.header; }
  static RPQHashEntry& Slot(RPQ& rpq, std::uint32_t slot) { return rpq.hashTable[slot]; }
  static std::uint32_t ListCapacity(const RPQ& rpq) { return rpq.listCapacity; }
  static const std::uint8_t* ListBuffer(const RPQ& rpq) { return rpq.listBuffer.get(); }
  // The list text as it stands in memory (fileSize bytes of listBuffer).
  static std::string ListText(RPQ& rpq) {
    const RPQBlockEntry* list = rpq.FindBlock(kListFileName);
    if (list == nullptr || !rpq.Updating()) return {};
    return std::string(reinterpret_cast<const char*>(rpq.listBuffer.get()), list->fileSize);
  }
  // The list text ForeseeList foresaw, empty when none.
  static std::string ForeseenListText(const RPQ& rpq) {
    if (rpq.foreseenList == nullptr) return {};
    return std::string(rpq.foreseenList->text.begin(), rpq.foreseenList->text.end());
  }
};

}  // namespace pellorin
