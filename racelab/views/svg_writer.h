#pragma once

// The pieces of an SVG document as text: elements with their attributes,
// text escaped for XML 1.0. The picture (svg.h) is written with these.

#include <initializer_list>
#include <string>
#include <string_view>

namespace racelab::svg {

// The parts appended one after another. Strings are put together by
// appending, never from "literal" + std::string(...), which GCC 12 warns
// about falsely.
template <class... Parts>
std::string Cat(const Parts&... parts)
{
    std::string text;
    ((text += parts), ...);
    return text;
}

// The text with &, <, > and " as references, and without the control
// characters that XML 1.0 has no place for (line ends among them).
std::string Escaped(std::string_view text);

struct Attribute {
    Attribute(const char* name, const char* value) : name(name), value(value) {}
    Attribute(const char* name, std::string value) : name(name), value(std::move(value)) {}
    Attribute(const char* name, int value) : name(name), value(std::to_string(value)) {}
    const char* name;
    std::string value;
};

// An element's start tag without its closing ">": "<rect x="1"".
std::string Open(std::string_view tag, std::initializer_list<Attribute> attributes);

// An element without content, on a line of its own.
std::string Element(std::string_view tag, std::initializer_list<Attribute> attributes);

// An element holding text, on a line of its own.
std::string TextElement(std::string_view tag, std::initializer_list<Attribute> attributes,
                        std::string_view text);

}  // namespace racelab::svg
