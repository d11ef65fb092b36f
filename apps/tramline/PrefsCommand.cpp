/*
 * Lists, reads, writes and clears the stored preferences from the command line. RunPrefsCommand
 * checks the words completely before it opens the store, so a mistyped command never touches the
 * file. Changes are read back, because the exit code has to tell whether they took effect. It
 * returns 0 when done, 1 when the store or a key fails, and 2 for bad arguments or an unconfirmed
 * reset.
 */
#include "tramline/PrefsCommand.h"

#include "engine/prefs.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tramline {
namespace {

constexpr const char* kUsage = "usage: tramline prefs list | get KEY | set KEY VALUE [--int] | reset --yes";

int BadArguments(std::FILE* err, const std::string& problem) {
    fmt::print(err, "prefs: {}; {}\n", problem, kUsage);
    return 2;
}

// The words after the subcommand, split into the options it knows and the rest.
struct Words {
    std::vector<std::string> positional;
    bool flag = false;
    std::string unknownOption;
};

// Starts at 1 because args[0] is the subcommand. An empty flagName means that the subcommand has
// no flag, so any word starting with two dashes is then unknown. A bare -- ends the options, which
// lets a key or value begin with dashes; a single dash, as in -5, is positional anyway.
Words Split(const std::vector<std::string>& args, const std::string& flagName) {
    Words words;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && !flagName.empty() && word == flagName) {
            words.flag = true;
        } else if (!optionsEnded && word.size() > 2 && word.starts_with("--")) {
            // Only the first unknown option is kept, as the error message names just one.
            if (words.unknownOption.empty()) words.unknownOption = word;
        } else {
            words.positional.push_back(word);
        }
    }
    return words;
}

// The whole text must be a decimal number in range: -5 passes, while 5x, +5, an empty string and
// 2147483648 give nullopt.
std::optional<std::int32_t> ParseInt32(const std::string& text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Keeps one entry on one line whatever its bytes.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Doubling the backslash keeps the output unambiguous: a real tab prints as \t, but a
            // backslash followed by the letter t prints as \\t.
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // The cast to unsigned matters where char is signed: UTF-8 bytes from 0x80 up would be
            // negative, pass for control bytes and be escaped. An escape byte, 27, comes out as
            // \x1b.
            default:
                // Other control bytes (NUL among them) would garble a terminal or a pipe.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
                else out += c;
        }
    }
    return out;
}

std::string ValueText(const engine::PrefEntry& entry) {
    return entry.kind == engine::PrefKind::Int ? std::to_string(entry.intValue) : entry.stringValue;
}

// Writes by length and not up to a terminator, so a value containing a NUL byte comes out whole.
void WriteRaw(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, const std::string& prefsPath,
                    std::FILE* out, std::FILE* err) {
    if (args.empty()) return BadArguments(err, "missing subcommand");
    const std::string& command = args[0];

    std::string flagName = command == "set" ? "--int" : command == "reset" ? "--yes" : "";
    std::size_t wanted;
    if (command == "list") wanted = 0;
    else if (command == "get") wanted = 1;
    else if (command == "set") wanted = 2;
    else if (command == "reset") wanted = 0;
    else return BadArguments(err, fmt::format("unknown subcommand '{}'", command));

    Words words = Split(args, flagName);
    if (!words.unknownOption.empty())
        return BadArguments(err, fmt::format("unknown option '{}' for {}", words.unknownOption, command));
    if (words.positional.size() != wanted)
        return BadArguments(err, fmt::format("{} takes {} argument{}, got {}", command, wanted,
                                             wanted == 1 ? "" : "s", words.positional.size()));

    std::optional<std::int32_t> intValue;
    if (command == "set" && words.flag) {
        intValue = ParseInt32(words.positional[1]);
        if (!intValue)
            return BadArguments(err, fmt::format("'{}' is not a 32-bit integer ({} to {})", words.positional[1],
                                                 INT32_MIN, INT32_MAX));
    }

    // Open hands back a store even when the file cannot be used, one held in memory. Going on with
    // it would report success for changes that are lost on exit.
    auto store = engine::PreferenceStore::Open(prefsPath);
    if (store->inMemory()) {
        fmt::print(err, "prefs: cannot use the preference file '{}'\n", prefsPath);
        return 1;
    }

    if (command == "list") {
        for (const auto& entry : store->List()) {
            const char* kind = entry.kind == engine::PrefKind::Int ? "int" : "string";
            WriteRaw(out, fmt::format("{}\t{}\t{}\n", Escape(entry.key), kind, Escape(ValueText(entry))));
        }
        return 0;
    }
    if (command == "get") {
        const std::string& key = words.positional[0];
        auto entries = store->List();
        auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.key == key; });
        if (found == entries.end()) {
            fmt::print(err, "prefs: no preference '{}'\n", key);
            return 1;
        }
        // Unlike list, get prints the value unescaped, so a script receives its exact bytes plus
        // one newline.
        WriteRaw(out, ValueText(*found) + "\n");
        return 0;
    }
    if (command == "set") {
        const std::string& key = words.positional[0];
        const std::string& value = words.positional[1];
        // Read back: a failed write is only logged by the store.
        bool saved;
        if (intValue) {
            store->SetInt(key, *intValue);
            // The fallback is the bitwise complement, which differs from the number for every
            // input, so a missing key cannot look like a successful write. For 5 the fallback is
            // -6.
            saved = store->GetInt(key, ~*intValue) == *intValue;
        } else {
            store->SetString(key, value);
            // The added question mark serves the same purpose: the fallback can never equal the
            // value.
            saved = store->GetString(key, value + "?") == value;
        }
        if (!saved) {
            fmt::print(err, "prefs: could not save '{}' to '{}'\n", key, prefsPath);
            return 1;
        }
        return 0;
    }
    // reset
    std::size_t count = store->List().size();
    if (!words.flag) {
        fmt::print(err, "prefs: reset would remove all {} preferences from '{}'; run it with --yes to do so\n",
                   count, prefsPath);
        return 2;
    }
    store->ResetAll();
    // Success is judged by what the store still lists, not by the call having returned.
    if (!store->List().empty()) {
        fmt::print(err, "prefs: could not reset '{}'\n", prefsPath);
        return 1;
    }
    fmt::print(out, "removed {} preferences from '{}'\n", count, prefsPath);
    return 0;
}

}  // namespace tramline
