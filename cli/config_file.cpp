/*
 * Turns the config file into ordinary arguments for one verb. Which options exist, and whether
 * each takes a value, are read from the verb's help text. Where the arguments go is read from the
 * verb's synopsis, so the file accepts exactly what the help lists. applyConfig collects the
 * values of lines outside any section and of the verb's own section, with the section winning. It
 * then inserts them after the leading arguments, so options that come later on the command line
 * override them.
 */
#include "config_file.h"

#include "help.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace cli {

namespace {

// Strips spaces, tabs and carriage returns from both ends; a line that is all blanks gives an
// empty string.
std::string trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// The options a verb's help lists ("  --name VALUE  text" or "  --name  text"): name -> takes a value.
std::map<std::string, bool> optionsOf(std::string_view verb)
{
    std::map<std::string, bool> options;
    const char* help = verbHelp(verb);
    std::string_view text = help ? help : "";
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (!line.starts_with("  --"))
            continue;
        // The term runs from after the two-space indent to the next double space, so "  --out
        // FOLDER  text" gives "--out FOLDER", and its single space marks an option that takes a
        // value.
        const std::string_view term = line.substr(2, line.find("  ", 2) - 2);
        const size_t space = term.find(' ');
        options[std::string(term.substr(0, space))] = space != std::string_view::npos;
    }
    return options;
}

// How many arguments the verb takes before its options (LETTER TRACKS for rip); a list (IN...) may stand
// anywhere, so it counts none.
size_t leadingArguments(std::string_view verb)
{
    const std::string synopsis = verbSynopsis(verb);
    // Starts at the first space to skip the verb name; for "rip LETTER TRACKS [...]" it counts
    // LETTER and TRACKS, stops at "[" and gives 2.
    size_t count = 0, at = synopsis.find(' ');
    while (at != std::string::npos) {
        const size_t end = synopsis.find(' ', at + 1);
        // When no space follows, npos is passed as the length, meaning the rest of the synopsis.
        const std::string word = synopsis.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (word.empty() || word[0] == '-' || word[0] == '[' || word.ends_with("..."))
            break;
        ++count;
        at = end;
    }
    return count;
}

bool isVerb(std::string_view name)
{
    for (std::size_t i = 0; i < kVerbHelpCount; ++i)
        if (name == kVerbHelp[i].name)
            return true;
    return false;
}

} // namespace

std::string defaultConfigPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/vellora/vellora-cli.conf";
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.config/vellora/vellora-cli.conf" : std::string();
}

bool applyConfig(std::string_view verb, std::vector<std::string>& args, std::string& error)
{
    std::string path;
    bool named = false;
    // Every --config pair is taken out of args; when it is given more than once, the last file
    // named is used.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--config")
            continue;
        if (i + 1 >= args.size()) {
            error = "--config needs a file";
            return false;
        }
        path = args[i + 1];
        named = true;
        args.erase(
            args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // Steps back so that the loop's ++i lands on the element that moved into slot i; at i 0
        // the unsigned wrap is undone by the increment.
        --i;
    }
    if (!named)
        path = defaultConfigPath();
    if (path.empty())
        return true;
    std::ifstream in(path);
    if (!in) {
        // Only a file named by --config must exist; a missing default file just means there are no
        // defaults.
        if (!named)
            return true; // no file: no defaults
        error = path + ": cannot be read";
        return false;
    }

    const std::map<std::string, bool> options = optionsOf(verb);
    // Per option its last value, the verb's own section winning over the lines for every verb; a flag's
    // value says whether it is set.
    std::map<std::string, std::string> common, own;
    std::string section; // empty: every verb's
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const std::string line = trim(raw);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // A line starting with "[" but not ending with "]" is checked as an empty name. Lines
            // after a header belong to that section until the next header, and there is no way
            // back to the common part.
            section = line.back() == ']' ? trim(std::string_view(line).substr(1, line.size() - 2)) : "";
            if (!isVerb(section)) {
                error = where + "\"" + line + "\" names no verb";
                return false;
            }
            continue;
        }
        const size_t equals = line.find('=');
        std::string name = trim(std::string_view(line).substr(0, equals));
        const std::string value
            = equals == std::string::npos ? "" : trim(std::string_view(line).substr(equals + 1));
        if (name.starts_with("--"))
            name.erase(0, 2);
        if (equals == std::string::npos || name.empty()) {
            error = where + "expected \"option = value\"";
            return false;
        }
        // Lines in other verbs' sections have passed the syntax checks above, so a malformed line
        // anywhere fails every verb. Their option names are not checked against this verb.
        if (!section.empty() && section != verb)
            continue;
        const auto option = options.find("--" + name);
        if (option == options.end()) {
            // A line for every verb is for those that have the option.
            if (section.empty())
                continue;
            error = where + std::string(verb) + " has no option --" + name;
            return false;
        }
        auto& into = section.empty() ? common : own;
        if (option->second) {
            // "~/Music" as a shell would read it: the file is no shell.
            const char* home = std::getenv("HOME");
            // With HOME=/home/u, "~/Music" becomes "/home/u/Music"; only a leading "~/" is
            // expanded, and only while HOME is set.
            into[option->first] = value.starts_with("~/") && home ? home + value.substr(1) : value;
            continue;
        }
        static const std::set<std::string> yes { "yes", "true", "on", "1" }, no { "no", "false", "off", "0" };
        if (!yes.count(value) && !no.count(value)) {
            error = where + name + " takes yes or no";
            return false;
        }
        // A flag is stored as "yes" or as an empty string, so a "no" in the verb's section can
        // switch off a common "yes".
        into[option->first] = yes.count(value) ? "yes" : "";
    }
    for (const auto& [name, value] : own)
        common[name] = value;
    std::vector<std::string> defaults;
    for (const auto& [name, value] : common) {
        // at() finds every name, since each key in common came from options.
        if (!options.at(name)) {
            if (!value.empty())
                defaults.push_back(name);
            continue;
        }
        defaults.push_back(name);
        defaults.push_back(value);
    }
    const size_t leading = leadingArguments(verb);
    // Example: args {A, B, --x} with two leading arguments get the defaults inserted at index 2,
    // before --x.
    if (args.size() < leading)
        return true; // a usage error the verb reports as it would without the file
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(leading), defaults.begin(), defaults.end());
    return true;
}

} // namespace cli
