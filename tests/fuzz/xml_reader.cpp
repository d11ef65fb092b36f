// The XML layer that reads the remote configuration documents.

#include "FuzzSupport.h"
#include "engine/xml.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto document = engine::XmlDocument::Parse(fuzz::Text(data, size), &error);
    if (!document) return 0;
    // Visit every element without recursion, reading what a reader reads.
    std::vector<engine::XmlElement> open{document->Root()};
    std::size_t read = 0;
    while (!open.empty()) {
        engine::XmlElement e = open.back();
        open.pop_back();
        read += e.Name().size() + e.Text().size() + e.Attribute("id").size() + e.Child("item").Name().size();
        for (auto& child : e.Children()) open.push_back(child);
    }
    return read == static_cast<std::size_t>(-1);
}
