/*
 * Feeds short scripts to ParseInputScript and checks the actions and errors it returns. A good
 * line becomes an action holding its object, numbers and source line; a bad one adds an error and
 * no action, and the rest of the script is still parsed.
 */
#include "tramline/InputScript.h"

#include <gtest/gtest.h>

using namespace tramline;

TEST(InputScript, ParsesEveryActionAndNamesWithSpaces) {
    InputScript s = ParseInputScript(
        "# a comment\n"
        "\n"
        "0.5 slider Verticle Slider 50\n"
        "1 tap \"Pause Button\"\n"
        "2 drag Stick 80 -10\n"
        "2.5 release Stick\n"
        "3 key back\n"
        "4 key left\n"
        "4 key right\n");
    EXPECT_TRUE(s.errors.empty());
    // Stops the test here on a wrong count, since the checks below index into the list.
    ASSERT_EQ(s.actions.size(), 7u);
    // An unquoted name may contain spaces: the last word, 50, is the number and what precedes it
    // is the object.
    EXPECT_EQ(s.actions[0].object, "Verticle Slider");
    EXPECT_EQ(s.actions[0].a, 50);
    EXPECT_EQ(s.actions[0].line, 3);
    EXPECT_EQ(s.actions[1].object, "Pause Button");
    EXPECT_EQ(s.actions[2].a, 80);
    EXPECT_EQ(s.actions[2].b, -10);
    EXPECT_EQ(s.actions[4].action, "key");
    // Key names stay as text in the action until ScriptKey maps them; "back" gives Escape.
    EXPECT_EQ(ScriptKey(s.actions[4].object), engine::KeyCode::Escape);
    EXPECT_EQ(ScriptKey(s.actions[5].object), engine::KeyCode::LeftArrow);
    EXPECT_EQ(ScriptKey(s.actions[6].object), engine::KeyCode::RightArrow);
}

TEST(InputScript, BadLinesAreReportedWithTheirNumbers) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"x tap A", "line 1: expected a time"},
        {"1 wiggle A", "line 1: unknown action 'wiggle'"},
        {"1 slider A", "line 1: 'slider' needs an object and 1 number(s)"},
        {"1 drag A 5", "line 1: 'drag' needs an object and 2 number(s)"},
        {"1 slider A fast", "line 1: 'slider' expects numbers"},
        {"1 key menu", "line 1: unknown key 'menu'"},
        {"1 tap \"A", "line 1: unclosed quote"},
        {"-1 tap A", "line 1: expected a time"},
        {"nan tap A", "line 1: expected a time"},
        {"inf tap A", "line 1: expected a time"},
        {"1 slider A nan", "line 1: 'slider' expects numbers"},
        {"1 drag A 5 -inf", "line 1: 'drag' expects numbers"},
    };
    for (auto& c : cases) {
        InputScript s = ParseInputScript(c.line);
        EXPECT_TRUE(s.actions.empty()) << c.line;
        ASSERT_EQ(s.errors.size(), 1u) << c.line;
        // Matches only the start of the message, so the parser may append detail.
        EXPECT_EQ(s.errors[0].rfind(c.error, 0), 0u) << s.errors[0];
    }
}

TEST(InputScript, LookTakesTwoNumbersAndNoObject) {
    InputScript s = ParseInputScript("1.5 look 120 -40\n2 look 5\n3 look Cam 1 2\n");
    // Only the first line survives: "look 5" lacks DY and "look Cam 1 2" names an object.
    ASSERT_EQ(s.actions.size(), 1u);
    EXPECT_EQ(s.actions[0].action, "look");
    EXPECT_EQ(s.actions[0].a, 120);
    EXPECT_EQ(s.actions[0].b, -40);
    EXPECT_TRUE(s.actions[0].object.empty());
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0], "line 2: 'look' needs two numbers, DX and DY");
    EXPECT_EQ(s.errors[1].rfind("line 3:", 0), 0u);
}
