#pragma once
// The child that the kit walk's power-cut tests start at every step: it runs the kit args[0]
// into the installation folder args[1], then the power goes.
#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/FaultInjection.h"
#include "common/RecordingHost.h"
#include "patch/KitWalk.h"

namespace pellorin::test {

inline constexpr const char* kKitWalkPowerCutChild = "KitWalkPowerCut.Run";

inline const ChildBodyRegistration kitWalkPowerCutChild(kKitWalkPowerCutChild, [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  RunPatchKit(host);
  PowerCutNow();
});

}  // namespace pellorin::test
