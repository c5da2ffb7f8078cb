// Defaults from a file, so a daily rip needs no long command line: vellora-cli.conf in
// $XDG_CONFIG_HOME/vellora (default ~/.config/vellora), or the file --config names. Lines "option = value"
// (a flag takes yes/no, true/false, on/off or 1/0), "[verb]" starts the options of one verb, "#" and ";"
// start comments. Options before any section go to every verb that has them. What the command line says
// wins over the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The default file's path; empty when neither XDG_CONFIG_HOME nor HOME says where it is.
std::string defaultConfigPath();

// Takes --config FILE out of args (a verb's arguments) and puts the file's options for the verb among them,
// after the verb's leading arguments, so the command line's own come later and win. A missing default file
// is no error; a missing --config file, a line that cannot be read or an option the verb has not are: false
// with the reason ("FILE:LINE: ...") in error.
bool applyConfig(std::string_view verb, std::vector<std::string>& args, std::string& error);

} // namespace cli
