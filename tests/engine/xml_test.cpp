/*
 * Checks the XML reader from both sides: one well-formed sample is parsed and queried, and a table
 * of broken inputs must be refused with a message saying where. The first three tests parse the
 * same text through ParseOk and then walk from the root by name, attribute and text. Lookups that
 * find nothing are expected to give empty results, so callers can tell absence from an empty value
 * only through HasAttribute or an element's truth test.
 */
#include "engine/xml.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The declaration directly follows the opening parenthesis because XML allows nothing before it,
// not even a newline. Changing the stops or their order breaks the counts and indices used below.
const char* const kLine = R"(<?xml version="1.0"?>
<line number="7" colour="">
  <!-- stops in driving order -->
  <stop name="Depot">Depot Road</stop>
  <depot/>
  <stop name="Market"><![CDATA[Market & Square]]></stop>
  <stop name="Bridge">Bridge St</stop>
</line>
)";

// EXPECT only records a failure and carries on, so a null document can be returned; each caller
// must ASSERT on it before dereferencing.
std::unique_ptr<XmlDocument> ParseOk(std::string_view text) {
    std::string error;
    auto doc = XmlDocument::Parse(text, &error);
    EXPECT_TRUE(doc) << error;
    EXPECT_TRUE(error.empty());
    return doc;
}

}  // namespace

TEST(Xml, RootNameAttributesAndText) {
    auto doc = ParseOk(kLine);
    ASSERT_TRUE(doc);
    const XmlElement root = doc->Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.Name(), "line");
    EXPECT_EQ(root.Attribute("number"), "7");
    EXPECT_TRUE(root.HasAttribute("number"));
    // Present but empty is not the same as absent.
    EXPECT_TRUE(root.HasAttribute("colour"));
    EXPECT_EQ(root.Attribute("colour"), "");
    EXPECT_FALSE(root.HasAttribute("length"));
    EXPECT_EQ(root.Attribute("length"), "");

    const XmlElement first = root.Child("stop");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Attribute("name"), "Depot");
    EXPECT_EQ(first.Text(), "Depot Road");
    EXPECT_TRUE(root.Child("depot"));
    EXPECT_EQ(root.Child("depot").Text(), "");
}

TEST(Xml, ChildrenByNameInDocumentOrder) {
    auto doc = ParseOk(kLine);
    ASSERT_TRUE(doc);
    const auto stops = doc->Root().Children("stop");
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0].Attribute("name"), "Depot");
    EXPECT_EQ(stops[1].Text(), "Market & Square");  // CDATA counts as text
    EXPECT_EQ(stops[2].Text(), "Bridge St");
    // Without a name: every element child, but not the comment.
    const auto all = doc->Root().Children();
    // Depot, depot, Market and Bridge make four, so the whitespace between tags is not counted
    // either.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].Name(), "depot");
    EXPECT_TRUE(doc->Root().Children("tram").empty());
}

TEST(Xml, MissingChildIsEmptyAndChainsSafely) {
    auto doc = ParseOk(kLine);
    ASSERT_TRUE(doc);
    const XmlElement missing = doc->Root().Child("timetable");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Name(), "");
    EXPECT_EQ(missing.Text(), "");
    EXPECT_FALSE(missing.HasAttribute("name"));
    EXPECT_TRUE(missing.Children().empty());
    const XmlElement deeper = missing.Child("entry").Child("time");
    EXPECT_FALSE(deeper);
    EXPECT_EQ(deeper.Attribute("at"), "");
    EXPECT_FALSE(XmlElement());
}

TEST(Xml, BadDocumentsReportWhereTheyBreak) {
    struct Case {
        const char* text;
        const char* where;  // expected position in the message
    };
    // In the last row the first element fills offsets 0 to 6, so the second starts at 7.
    const Case cases[] = {
        {"<line>\n  <stop>\n</line>", "line 3"},   // mismatched end tag
        {"<line a=\"1>\n</line>", "offset"},       // unterminated attribute
        {"", "offset 0"},                          // nothing at all
        {"<!-- only a comment -->", "offset"},     // no element
        {"<a></a><b></b>", "offset 7"},            // two top-level elements
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(XmlDocument::Parse(c.text, &error), nullptr);
        EXPECT_NE(error.find("XML error"), std::string::npos) << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        // The error pointer is optional, and refusal must not depend on it.
        EXPECT_EQ(XmlDocument::Parse(c.text, nullptr), nullptr);
    }
}
