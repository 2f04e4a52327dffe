#pragma once
#include <string>

namespace kolvane::platform::windows {

// The ANSI code page of the calling thread's locale (950 on Traditional Chinese systems).
int ThreadAnsiCodePage();

// "%s\winscard.dll" with the system directory; empty when the directory cannot be read (the
// system's code is then in the last error).
std::string SystemPcscLibraryPath();

// A line for whoever watches the debugger output: the component has no log of its own.
void DebugMessage(const std::string& text);

}  // namespace kolvane::platform::windows
