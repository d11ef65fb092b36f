#include "engine/xml.h"

#include <fmt/format.h>

namespace engine {

std::string XmlElement::Name() const {
    return node_.name();
}

std::string XmlElement::Text() const {
    return node_.text().get();
}

std::string XmlElement::Attribute(const std::string& name) const {
    return node_.attribute(name.c_str()).value();
}

bool XmlElement::HasAttribute(const std::string& name) const {
    return static_cast<bool>(node_.attribute(name.c_str()));
}

XmlElement XmlElement::Child(const std::string& name) const {
    return XmlElement(node_.child(name.c_str()));
}

std::vector<XmlElement> XmlElement::Children(const std::string& name) const {
    std::vector<XmlElement> result;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (!name.empty() && name != child.name()) continue;
        result.push_back(XmlElement(child));
    }
    return result;
}

namespace {

// pugixml reports a byte offset; line and column make the message usable for
// someone editing the file by hand.
std::string ErrorAt(std::string_view text, std::ptrdiff_t at, const char* what) {
    const std::size_t offset = at < 0 ? 0 : static_cast<std::size_t>(at);
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("XML error at offset {} (line {}, column {}): {}", offset, line, column, what);
}

}  // namespace

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view text, std::string* error) {
    std::unique_ptr<XmlDocument> document(new XmlDocument());
    const pugi::xml_parse_result result = document->doc_.load_buffer(text.data(), text.size());
    if (!result) {
        if (error) *error = ErrorAt(text, result.offset, result.description());
        return nullptr;
    }
    // pugixml accepts several top-level elements; XML allows one, and a
    // second one is almost always a file pasted together by mistake.
    int elements = 0;
    for (pugi::xml_node node = document->doc_.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || ++elements == 1) continue;
        // offset_debug points at the name, one past the "<".
        if (error) *error = ErrorAt(text, node.offset_debug() - 1, "more than one top-level element");
        return nullptr;
    }
    return document;
}

XmlElement XmlDocument::Root() const {
    return XmlElement(doc_.document_element());
}

}  // namespace engine
