#pragma once

// The learner's name that play's receipts carry: asked once, or given with
// --name, and kept in the settings folder (launch.h) between runs.

#include <optional>
#include <string>

namespace racelab {

// The name kept; empty when none is.
std::string KeptName();

// Keeps the name (as receipts carry it: receipts/receipt.h); why it could
// not, in a sentence, or nothing when it could.
std::optional<std::string> KeepName(const std::string& name);

// Asks for the name at the terminal, on standard output, and reads a line
// of standard input; empty when none was typed.
std::string AskName();

}  // namespace racelab
