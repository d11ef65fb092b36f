/*
 * Reads the text of an input script into actions and errors, one line at a time. SplitWords cuts a
 * line into a time, an action, an object name and numbers, and ParseInputScript checks them by the
 * kind of action. A bad line adds an error with its line number and is skipped, so the rest is
 * still read. Actions come out in file order, not sorted by time.
 */
#include "tramline/InputScript.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace tramline {

namespace {

// A finite number written out in full: "nan" and "inf" would never come up
// in a run and would break the ordering of the actions.
bool ParseNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    // The whole word must be used up: for "1.5s" reading stops at the s and the word is refused.
    // out may have been written by then, so callers drop the action on false.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Splits on white space; a double-quoted word may hold spaces.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            // There is no escape character; the next quote ends the word.
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "unclosed quote";
                return false;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The object name is the words between the action and its `numbers` trailing numbers.
std::string JoinName(const std::vector<std::string>& w, size_t first, size_t last) {
    std::string name;
    // Unquoted words are joined by single spaces, so a name with two spaces in a row has to be
    // quoted.
    for (size_t i = first; i < last; ++i) name += (i > first ? " " : "") + w[i];
    return name;
}

}  // namespace

engine::KeyCode ScriptKey(const std::string& name) {
    if (name == "back") return engine::KeyCode::Escape;
    if (name == "left") return engine::KeyCode::LeftArrow;
    if (name == "right") return engine::KeyCode::RightArrow;
    // None also stands for "unknown", which is how the parser refuses a key name.
    return engine::KeyCode::None;
}

InputScript ParseInputScript(const std::string& text) {
    InputScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& why) { script.errors.push_back("line " + std::to_string(number) + ": " + why); };
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        std::vector<std::string> w;
        std::string error;
        if (!SplitWords(line, w, error)) {
            fail(error);
            continue;
        }
        InputAction a;
        a.line = number;
        // The count is tested first, so w[0] and w[1] exist from here on.
        if (w.size() < 2 || !ParseNumber(w[0], a.time) || a.time < 0) {
            fail("expected a time in seconds and an action");
            continue;
        }
        a.action = w[1];
        // Handled apart because it names no object: its two numbers follow the action directly.
        if (a.action == "look") {
            if (w.size() != 4 || !ParseNumber(w[2], a.a) || !ParseNumber(w[3], a.b)) {
                fail("'look' needs two numbers, DX and DY");
                continue;
            }
            script.actions.push_back(a);
            continue;
        }
        size_t numbers = 0;
        if (a.action == "slider") numbers = 1;
        else if (a.action == "drag") numbers = 2;
        else if (a.action == "tap" || a.action == "release" || a.action == "key") numbers = 0;
        else {
            fail("unknown action '" + a.action + "'");
            continue;
        }
        // 3 stands for the time, the action and at least one word of the name, so a drag needs
        // five words.
        if (w.size() < 3 + numbers) {
            fail("'" + a.action + "' needs " + (numbers == 0 ? std::string("an object") : "an object and " + std::to_string(numbers) + " number(s)"));
            continue;
        }
        // The numbers are counted from the end, so a name may have several words. "2.5 drag Driver
        // Stick 40 0" has six words: nameEnd is 4, the name is "Driver Stick" and the numbers are
        // 40 and 0.
        size_t nameEnd = w.size() - numbers;
        a.object = JoinName(w, 2, nameEnd);
        bool ok = true;
        if (numbers >= 1) ok = ParseNumber(w[nameEnd], a.a);
        if (ok && numbers == 2) ok = ParseNumber(w[nameEnd + 1], a.b);
        if (!ok) {
            fail("'" + a.action + "' expects numbers after the object name");
            continue;
        }
        // Checked while parsing, so the mistake is reported with its line before the replay
        // starts.
        if (a.action == "key" && ScriptKey(a.object) == engine::KeyCode::None) {
            fail("unknown key '" + a.object + "' (back, left or right)");
            continue;
        }
        script.actions.push_back(a);
    }
    return script;
}

}  // namespace tramline
