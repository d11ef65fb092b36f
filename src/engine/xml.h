#pragma once
// Read-only access to an XML document (level files, feeds): a thin value-type
// layer over pugixml so callers never touch the parser's types.

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One element of a parsed document. It is a small handle, cheap to copy, and
// only valid while its XmlDocument lives. A default-constructed element, or one
// returned for something absent, is "empty": it tests false and every query on
// it answers empty (no name, no text, no attributes, no children), so lookups
// can be chained without checks: doc->Root().Child("a").Child("b").Attribute("c").
class XmlElement {
public:
    XmlElement() = default;

    explicit operator bool() const { return static_cast<bool>(node_); }

    std::string Name() const;
    // The element's first text (or CDATA) content, e.g. "Main St" for
    // <stop>Main St</stop>; empty when it has none.
    std::string Text() const;

    // The attribute's value, or empty when the attribute is absent.
    std::string Attribute(const std::string& name) const;
    bool HasAttribute(const std::string& name) const;

    // First child element with this name, or an empty element.
    XmlElement Child(const std::string& name) const;
    // Every child element with this name, in document order; with an empty
    // name, every child element.
    std::vector<XmlElement> Children(const std::string& name = {}) const;

private:
    friend class XmlDocument;
    explicit XmlElement(pugi::xml_node node) : node_(node) {}
    pugi::xml_node node_;
};

// A parsed document; owns the memory its elements point into.
class XmlDocument {
public:
    // Parses text. On bad XML returns null and, when error is given, a message
    // with the byte offset, line and column of the fault.
    static std::unique_ptr<XmlDocument> Parse(std::string_view text, std::string* error);

    // The document (top-level) element.
    XmlElement Root() const;

private:
    XmlDocument() = default;
    pugi::xml_document doc_;
};

}  // namespace engine
