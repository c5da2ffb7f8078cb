// The settings store and the folder helpers. Every setting is one value under one key of the current
// user: the registry's "SOFTWARE\Vellora\" on Windows, a file of our own format in the user's config
// folder elsewhere. Each call opens the key, does its one read or write and closes it again.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

// Raised by the store for a value of the wrong type ("Invalid data type for '%s'") and for a write that
// does not reach the store ("Failed to set data for '%s'"). The action that asked stops; the
// application's standard error box shows the text.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True and the text when the value exists; false, output untouched, when it does not or the key cannot
// be opened. A number stored under the name raises ERegistryException.
bool ReadText(QString& out, const char* name);

// As ReadText, copying the 8-bit text with its terminator into the caller's buffer. A text that does not
// fit (size bytes, terminator included) is reported as not found and nothing is written.
bool ReadTextInto(char* buffer, std::size_t size, const char* name);

// True and the number when the value exists; false, output untouched, otherwise. A text stored under the
// name raises ERegistryException.
bool ReadNumber(int32_t& out, const char* name);

// Create or replace a text or number value. A write that cannot be saved raises ERegistryException.
void WriteText(const QString& text, const char* name);
void WriteNumber(int32_t value, const char* name);

// Where the store keeps its values on this machine (the file, or the registry key's path).
QString SettingsLocation();

// The folder that holds the program file, without a trailing separator (kept for the life of the process).
QString ProgramFolder();
// The folder part of a program file name: cut at its last separator, or the whole name when it has none.
QString FolderOfProgramFile(const QString& fileName);

// The folder browser: file-system folders only, owned by the given window (the active one when null),
// opening at start (PickerStartFolder of an empty text when none is given). True and the path when the
// user confirms; false and an empty path when the user cancels.
bool PickFolder(const QString& title, QString& path, QWidget* owner = nullptr, const QString& start = {});

// A folder text as the user means it: "~" alone or at the start of "~/..." stands for the home folder
// (not on Windows, where "~" is an ordinary character of a name).
QString ExpandHomeFolder(const QString& text);
// Where a folder or file picker opens: the folder the text names when it exists, else the user's Music
// folder when that exists, else the home folder.
QString PickerStartFolder(const QString& text);

// Tests answer the folder browser instead of a user: a folder, or nullopt for Cancel. Returns the seam
// installed before; an empty function removes it.
using PickFolderSeam = std::function<std::optional<QString>(const QString& title)>;
PickFolderSeam SetPickFolderSeam(PickFolderSeam seam);

// True when the path names an existing directory.
bool FolderExists(const QString& path);
