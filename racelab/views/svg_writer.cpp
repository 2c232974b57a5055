/*
 * Builds SVG markup as strings: Escaped makes text fit for XML 1.0, Open writes a start tag with
 * every attribute value escaped, and Element and TextElement finish that tag either as an empty
 * element or around escaped text.
 */
#include "views/svg_writer.h"

namespace racelab::svg {

std::string Escaped(std::string_view text)
{
    std::string escaped;
    // Reserving the input's size covers text with nothing to escape; each reference written grows
    // the string past it.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        // Line ends are dropped, not replaced by references, so "a\nb" becomes "ab".
        case '\r':
        case '\n':
            break;
        default:
            // XML 1.0 has no other control characters.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                escaped += c;
        }
    }
    return escaped;
}

std::string Open(std::string_view tag, std::initializer_list<Attribute> attributes)
{
    std::string text = Cat("<", tag);
    for (const Attribute& attribute : attributes)
        text += Cat(" ", attribute.name, "=\"", Escaped(attribute.value), "\"");
    return text;
}

std::string Element(std::string_view tag, std::initializer_list<Attribute> attributes)
{
    return Cat(Open(tag, attributes), "/>\n");
}

std::string TextElement(std::string_view tag, std::initializer_list<Attribute> attributes,
                        std::string_view text)
{
    return Cat(Open(tag, attributes), ">", Escaped(text), "</", tag, ">\n");
}

}  // namespace racelab::svg
