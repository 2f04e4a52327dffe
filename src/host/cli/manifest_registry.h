#pragma once
// Where the browsers of Windows look for the native messaging host manifests: a key per browser
// (native_host_keys.h) whose default value is the manifest's full path, in the 64-bit view of
// HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
#include <optional>
#include <string>

#include "host/cli/native_host_keys.h"
#include "platform/windows/win32.h"

namespace kolvane::cli {

struct RegistryRoot {
  HKEY key;
  const char* name;  // HKEY_CURRENT_USER, as reg.exe and the messages write it
};
inline const RegistryRoot kUserRoot = {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"};
inline const RegistryRoot kMachineRoot = {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"};

// The manifest the browser's key names, when the key is there (an empty text when it has no
// string default value).
std::optional<std::string> RegisteredManifest(const RegistryRoot& root, const HostKey& key);

// The key, made where missing, with `manifestPath` as its default value; false with the system's
// reason.
bool WriteHostKey(const RegistryRoot& root, const HostKey& key, const std::string& manifestPath,
                  std::string& error);

// Deletes the key, then the keys above it below Software that are left with nothing in them
// (register made them); false with the system's reason.
bool DeleteHostKey(const RegistryRoot& root, const HostKey& key, std::string& error);

// The manifest of `key` for the host at `hostPath`: in the host's folder.
std::string ManifestPathFor(const HostKey& key, const std::string& hostPath);

// A file's contents (at most `limit` bytes); none when it cannot be opened.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit = 64 * 1024);

// Writes the file whole or not at all: a new file created exclusively beside it, then moved
// over it. False with the reason.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// Whether `path` is a file (not a folder) here.
bool IsFile(const std::string& path);

// A UTF-8 text as the wide Win32 calls take it.
std::wstring Wide(const std::string& utf8);

// The system's text for a Win32 error code.
std::string SystemReason(DWORD code);

}  // namespace kolvane::cli
