#pragma once

#include <string>

// What the command needs of the console and the process that the platforms give apart.

// Readies the standard streams before anything is printed: on Windows, no translation of
// line ends, so that every platform prints the same bytes, and a console that shows the
// UTF-8 text as characters.
void PrepareConsole();

// Makes |folder| the current directory; false with the reason in |why|.
bool ChangeFolder(const std::string& folder, std::string& why);

// The current directory, as the platform writes it.
std::string CurrentFolder();

// True when something (a file, a folder, anything) is at |path|, or it cannot be told.
bool SomethingIsAt(const std::string& path);

// True when standard output (input) is a terminal, where a person reads (types): hints
// and questions go there, never into a pipe or a file.
bool StandardOutputIsTerminal();
bool StandardInputIsTerminal();
