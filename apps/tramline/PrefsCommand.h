#pragma once
// The `tramline prefs` command: shows, changes and resets the preference store
// from the command line.

#include <cstdio>
#include <string>
#include <vector>

namespace tramline {

// args are the words after "prefs":
//   list                    KEY<TAB>int|string<TAB>VALUE per entry, sorted by key;
//                           backslash, tab, CR and newline print as \\ \t \r \n
//   get KEY                 the value as stored, on one line
//   set KEY VALUE [--int]   a string value, or with --int a 32-bit integer
//   reset --yes             removes every entry
// "--" ends the options, so a string value may start with "--".
// Returns the exit code: 0 done; 1 the key is absent or the file cannot be
// used; 2 bad arguments, or reset without --yes.
int RunPrefsCommand(const std::vector<std::string>& args, const std::string& prefsPath,
                    std::FILE* out, std::FILE* err);

}  // namespace tramline
