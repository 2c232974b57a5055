#pragma once

// The environment for a program that takes two sections in opposite orders
// on purpose, as kreuz does to show a deadlock. ThreadSanitizer would report
// that order in every run and end the program with a status of its own, so
// its deadlock detection is off there; its race detection stays on.

#include <string>
#include <vector>

namespace testing_support {

inline const std::vector<std::string> kOppositeLockOrders{"TSAN_OPTIONS=detect_deadlocks=0"};

}  // namespace testing_support
