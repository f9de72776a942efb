#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// String |id| of the program's resources, with %1, %2, ... replaced by |inserts| in
// order; an insert is put in as it is, so a path holding a percent sign stays whole.
std::string ResourceText(UINT id, std::initializer_list<std::string> inserts = {});
