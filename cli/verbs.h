// The verbs of vellora-cli; each gets the arguments after its name and returns the exit code.
#pragma once

int verbDrives(int argc, char** argv);
int verbToc(int argc, char** argv);
int verbRip(int argc, char** argv);
int verbConvert(int argc, char** argv);
int verbLookup(int argc, char** argv);
// lookup with the metadata options: argv holds the options after the drive.
int verbLookupMetadata(char drive, int argc, char** argv);
int verbPlay(int argc, char** argv);
int verbOffset(int argc, char** argv);
int verbVerify(int argc, char** argv);

// 'D', 'd', 'D:' -> 'D'; 0 when the text names no drive.
char parseDriveLetter(const char* text);

// True when the drive exists; otherwise says so on stderr and names the drives there are.
bool driveExists(char letter);
