/*
 * Checks a whole document and builds its element tree in one pass. Read first scans every byte
 * with FirstBadCharacter; Document then descends through Misc, Element, AttributeValue and
 * Reference by recursive calls, each advancing at_ through the text and returning false on a
 * fault. Fail keeps only the first reason, with its byte offset, so every caller just passes false
 * upward. FindAll and the XmlElement queries then work on the finished tree, which holds its own
 * strings.
 */
#include "xml_document.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace testing_support {

namespace {

// Built by appending: GCC 12 warns falsely about "literal" + std::string.
std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (const std::string_view part : parts)
        joined += part;
    return joined;
}

bool IsXmlChar(std::uint32_t c)
{
    // Allowed are tab, LF, CR and everything from U+0020 on, except the surrogates U+D800..U+DFFF,
    // U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
        (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The byte at which the document stops being UTF-8 of XML characters, or
// npos.
std::size_t FirstBadCharacter(const std::string& text)
{
    // Decodes one sequence per pass; a byte below 0x80 stands for itself with length 1. The lead
    // bytes C0, C1 and F5..FF fall through to the 0x80 test and are refused.
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        std::uint32_t c = lead;
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
            least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0x80) {
            return at;
        }
        // A sequence cut off by the end of the text is refused at its lead byte.
        if (at + length > text.size())
            return at;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0u) != 0x80u)
                return at;
            // Example: C3 A9 starts with c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3Fu);
        }
        // least refuses overlong forms: E0 80 80 decodes to 0, below 0x800. IsXmlChar then refuses
        // ED A0 80 (0xD800) and F4 90 80 80 (0x110000).
        if (c < least || !IsXmlChar(c))
            return at;
        at += length;
    }
    return std::string::npos;
}

void AppendUtf8(std::string& out, std::uint32_t c)
{
    // The inverse of the decoding above, for a code point already checked by IsXmlChar: 0xE9
    // becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Letters, "_" and ":" begin a name, and any byte of a character beyond
// ASCII (its validity is checked with the whole document); digits, "-" and
// "." may follow.
bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    // The whole text is checked before any parsing, so the readers below may take every byte of
    // 0x80 or more as part of a valid character.
    XmlReading Read()
    {
        XmlReading reading;
        if (const std::size_t bad = FirstBadCharacter(text_); bad != std::string::npos) {
            reading.fault = Joined({"no XML character in UTF-8 at byte ", std::to_string(bad)});
            return reading;
        }
        XmlElement root;
        if (Document(root))
            reading.root = std::move(root);
        else
            reading.fault = fault_;
        return reading;
    }

private:
    // The offset recorded is where at_ stands when the fault arises. Later calls made while
    // unwinding change nothing.
    bool Fail(const std::string& why)
    {
        if (fault_.empty())
            fault_ = Joined({why, " at byte ", std::to_string(at_)});
        return false;
    }

    // compare clips at the end of the text, so near the end a longer literal reads as absent. at_
    // must not pass text_.size().
    bool At(const char* literal) const
    {
        return text_.compare(at_, std::char_traits<char>::length(literal), literal) == 0;
    }

    bool Skip(const char* literal)
    {
        if (!At(literal))
            return false;
        at_ += std::char_traits<char>::length(literal);
        return true;
    }

    bool SkipSpace()
    {
        const std::size_t from = at_;
        while (at_ < text_.size() && IsSpace(text_[at_]))
            ++at_;
        return at_ > from;
    }

    bool Name(std::string& name)
    {
        if (at_ >= text_.size() || !IsNameStart(text_[at_]))
            return Fail("a name expected");
        const std::size_t from = at_;
        while (at_ < text_.size() && IsNameChar(text_[at_]))
            ++at_;
        name = text_.substr(from, at_ - from);
        return true;
    }

    bool Document(XmlElement& root)
    {
        // The declaration counts only at byte 0 and with a space after "<?xml", so
        // "<?xml-stylesheet" goes to Misc as an instruction. The declaration's content is skipped
        // unread up to "?>".
        if (At("<?xml") && at_ + 5 < text_.size() && IsSpace(text_[at_ + 5])) {
            const std::size_t end = text_.find("?>", at_);
            if (end == std::string::npos)
                return Fail("an unclosed XML declaration");
            at_ = end + 2;
        }
        if (!Misc())
            return false;
        if (!At("<"))
            return Fail("the root element expected");
        if (!Element(root) || !Misc())
            return false;
        // Fail returns false, so this is true only when the text ends right after the trailing
        // Misc.
        return at_ == text_.size() || Fail("more than the root element");
    }

    // Space, comments and processing instructions outside the root.
    bool Misc()
    {
        // Loops until the next byte starts none of these. SkipSpace at the head also lets the text
        // end here, leaving the caller to decide.
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                if (!Comment())
                    return false;
            } else if (At("<?")) {
                if (!Instruction())
                    return false;
            } else if (At("<!DOCTYPE")) {
                return Fail("a document type definition, which this reader does not read");
            } else {
                return true;
            }
        }
    }

    bool Comment()
    {
        // This steps past "<!--". The first "--" after it must begin "-->", so "<!-- a -- b -->"
        // is refused. at_ is moved to that "--", or to the end, before Fail so the fault names
        // that byte.
        at_ += 4;
        const std::size_t end = text_.find("--", at_);
        if (end == std::string::npos || text_.compare(end, 3, "-->") != 0) {
            at_ = end == std::string::npos ? text_.size() : end;
            return Fail("a comment with \"--\" inside, or unclosed");
        }
        at_ = end + 3;
        return true;
    }

    bool Instruction()
    {
        at_ += 2;
        std::string target;
        if (!Name(target))
            return false;
        // Targets spelled xml in any mix of cases are refused; (c | 0x20) lowers an ASCII letter.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return Fail("an XML declaration that is not at the start");
        const std::size_t end = text_.find("?>", at_);
        if (end == std::string::npos)
            return Fail("an unclosed processing instruction");
        at_ = end + 2;
        return true;
    }

    // After "&": a character reference or one of the five entities.
    bool Reference(std::string& out)
    {
        // This steps past "&". Digits run up to ";": "&#x41;" and "&#65;" both give 0x41, appended
        // as "A".
        ++at_;
        if (Skip("#")) {
            const bool hex = Skip("x");
            std::uint32_t c = 0;
            const std::size_t from = at_;
            for (; at_ < text_.size() && text_[at_] != ';'; ++at_) {
                const char d = text_[at_];
                int digit = -1;
                if (d >= '0' && d <= '9')
                    digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                // Stopping once c exceeds 0x10FFFF keeps c * 16 + 15 within 32 bits, so the value
                // cannot wrap round into an allowed character.
                if (digit < 0 || c > 0x10FFFF)
                    return Fail("a character reference with a bad digit");
                c = c * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
            }
            // at_ == from refuses "&#;" and "&#x;". A missing ";" leaves at_ at the end, where
            // Skip fails.
            if (at_ == from || !Skip(";") || !IsXmlChar(c))
                return Fail("a character reference to no XML character");
            AppendUtf8(out, c);
            return true;
        }
        std::string name;
        if (!Name(name) || !Skip(";"))
            return Fail("an entity reference without its \";\"");
        // Only the five predefined entities exist, since no document type definition is read.
        static const std::map<std::string, char> entities{
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        const auto entity = entities.find(name);
        if (entity == entities.end())
            return Fail(Joined({"an undeclared entity &", name, ";"}));
        out += entity->second;
        return true;
    }

    bool AttributeValue(std::string& value)
    {
        if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
            return Fail("an attribute value without quotes");
        // The opening quote, double or single, must also close the value; the other kind may
        // appear inside it.
        const char quote = text_[at_++];
        while (at_ < text_.size() && text_[at_] != quote) {
            if (text_[at_] == '<')
                return Fail("\"<\" in an attribute value");
            if (text_[at_] == '&') {
                if (!Reference(value))
                    return false;
                continue;
            }
            value += text_[at_++];
        }
        if (at_ >= text_.size())
            return Fail("an unclosed attribute value");
        ++at_;
        return true;
    }

    bool Element(XmlElement& element)
    {
        // The caller has already seen "<" with At, so this only steps over it.
        ++at_;  // "<"
        if (!Name(element.name))
            return false;
        for (;;) {
            // This runs after the name and after each attribute. "/>" ends an empty element with
            // no text or children, and ">" opens the content. Example: <a b="1"c="2"> fails at c
            // for lack of space.
            const bool spaced = SkipSpace();
            if (Skip("/>"))
                return true;
            if (Skip(">"))
                break;
            if (!spaced)
                return Fail("no space before an attribute");
            std::string name;
            std::string value;
            if (!Name(name))
                return false;
            SkipSpace();
            if (!Skip("="))
                return Fail("an attribute without \"=\"");
            SkipSpace();
            if (!AttributeValue(value))
                return false;
            // emplace leaves the map unchanged when the name is already present, so a repeated
            // attribute becomes a fault rather than an overwrite.
            if (!element.attributes.emplace(name, value).second)
                return Fail(Joined({"the attribute ", name, " given twice"}));
        }
        // Content is read into text byte by byte until the matching end tag. Comments and
        // instructions add nothing, and CDATA is copied without reference replacement. Each child
        // is read recursively and kept apart from this element's text.
        for (;;) {
            if (at_ >= text_.size())
                return Fail(Joined({"<", element.name, "> not closed"}));
            if (Skip("</")) {
                std::string name;
                if (!Name(name))
                    return false;
                SkipSpace();
                // Space is allowed before ">" in an end tag, as in "</a >". Any name other than
                // the open one is a fault naming both.
                if (name != element.name || !Skip(">"))
                    return Fail(Joined({"</", name, "> closing <", element.name, ">"}));
                return true;
            }
            if (At("<!--")) {
                if (!Comment())
                    return false;
            } else if (Skip("<![CDATA[")) {
                const std::size_t end = text_.find("]]>", at_);
                if (end == std::string::npos)
                    return Fail("an unclosed CDATA section");
                element.text += text_.substr(at_, end - at_);
                at_ = end + 3;
            } else if (At("<?")) {
                if (!Instruction())
                    return false;
            } else if (At("<")) {
                XmlElement child;
                if (!Element(child))
                    return false;
                element.children.push_back(std::move(child));
            } else if (At("&")) {
                if (!Reference(element.text))
                    return false;
            } else if (At("]]>")) {
                // A stray "]]>" is refused, while one that ends a CDATA section was already
                // consumed above.
                return Fail("\"]]>\" in character data");
            } else {
                element.text += text_[at_++];
            }
        }
    }

    // Refers to the caller's string, which must outlive the Reader.
    const std::string& text_;
    std::size_t at_ = 0;
    std::string fault_;
};

// An element is tested before its children, so matches come in document order with the root first.
void Collect(const XmlElement& element, const std::function<bool(const XmlElement&)>& accepts,
             std::vector<const XmlElement*>& found)
{
    if (accepts(element))
        found.push_back(&element);
    for (const XmlElement& child : element.children)
        Collect(child, accepts, found);
}

}  // namespace

std::string XmlElement::Attribute(const std::string& attribute) const
{
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? std::string() : found->second;
}

bool XmlElement::HasClass(const std::string& name) const
{
    // Padding both sides with spaces matches only whole space-separated names. For class="btn
    // big", " btn big " contains " big ", but a search for "bi" finds " bi " nowhere.
    return Joined({" ", Attribute("class"), " "}).find(Joined({" ", name, " "})) !=
        std::string::npos;
}

std::string XmlElement::AllText() const
{
    // An element's text holds all its own character data, including the parts between children. So
    // <a>x<b>y</b>z</a> gives "xz" then "y", which is "xzy".
    std::string all = text;
    for (const XmlElement& child : children)
        all += child.AllText();
    return all;
}

XmlReading ReadXml(const std::string& document)
{
    return Reader(document).Read();
}

std::vector<const XmlElement*> FindAll(const XmlElement& root,
                                       const std::function<bool(const XmlElement&)>& accepts)
{
    std::vector<const XmlElement*> found;
    Collect(root, accepts, found);
    return found;
}

}  // namespace testing_support
