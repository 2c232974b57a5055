#pragma once

// The files that racelab writes (pictures, schedules, receipts, tables):
// where a picture goes is checked before the work, so that a path that
// cannot be written is refused at once, and it is written after it.

#include <optional>
#include <string>

namespace racelab {

// Why a file cannot be written at `path`, in one sentence; nothing when it
// can. Leaves no file behind that was not there.
std::optional<std::string> CannotWrite(const std::string& path);

// Why files cannot be written into `directory`; nothing when they can.
// Makes it, and the directories above it, when missing.
std::optional<std::string> CannotWriteInto(const std::string& directory);

// Writes the text to `path`, replacing what was there; why it could not,
// or nothing when it could.
std::optional<std::string> WriteFile(const std::string& path, const std::string& text);
// Adds the line to the end of the file at `path`, making it when missing.
std::optional<std::string> AppendLine(const std::string& path, const std::string& line);

}  // namespace racelab
