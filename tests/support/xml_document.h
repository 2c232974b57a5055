#pragma once

// A strict reader of well-formed XML 1.0, for the tests of what the suite
// writes as XML: it refuses what an XML parser must refuse (tags that do
// not nest, attributes unquoted or given twice, a bare "<" or "&", text
// outside the one root element, bytes that are not UTF-8 or characters that
// XML does not allow) and gives the element tree to query. It reads no
// document type definitions: a document that has one is refused.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;  // values with references replaced
    std::vector<XmlElement> children;
    std::string text;  // the character data of the element itself, references replaced

    // The attribute's value, or "" when it has none.
    std::string Attribute(const std::string& attribute) const;
    // Whether the class attribute lists the name.
    bool HasClass(const std::string& name) const;
    // The text of the element, then that of its descendants.
    std::string AllText() const;
};

struct XmlReading {
    std::optional<XmlElement> root;  // none when the document is not well formed
    std::string fault;               // then why, and at which byte
};

XmlReading ReadXml(const std::string& document);

// Every element of the tree, the root first, that the test accepts.
std::vector<const XmlElement*> FindAll(const XmlElement& root,
                                       const std::function<bool(const XmlElement&)>& accepts);

}  // namespace testing_support
