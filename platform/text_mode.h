#pragma once

// Text mode: what a program reads of a file is the file's bytes
// with every carriage return (byte 13) removed wherever it stands, up to but
// not including the first byte 26, which ends the input. Every other byte is
// delivered unchanged and in order; no character set or locale is involved.

#include <cstddef>

namespace runtime {

// Applies the text-mode rules to one block read from a file, in place: cuts
// the block at the first byte 26, setting `ended`, and removes every carriage
// return. Gives the number of bytes kept at the front of the block.
std::size_t ApplyTextMode(char* block, std::size_t size, bool& ended);

}  // namespace runtime
