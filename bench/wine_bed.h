#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kolvane::bench {

// The windows section's own 32-bit Wine prefix below the Windows build folder, made with the Wine
// tests' helpers: the stand-in winscard.dll in its system directory, Kolvane.DLL registered and
// the test master key set as the operation tests set them. Its wineserver stays up while the bed
// lives, so that no measured process starts one, and is ended with it.
class WineBed {
 public:
  // `build`: the Windows build folder (Kolvane.DLL and the stand-in in bin/, the bench's
  // programs in bench/windows/).
  explicit WineBed(const std::string& build);
  ~WineBed();
  WineBed(const WineBed&) = delete;
  WineBed& operator=(const WineBed&) = delete;

  // The command line that runs one of the bench's Windows programs under Wine.
  std::vector<std::string> Command(const std::string& program,
                                   const std::vector<std::string>& args) const;
  // The environment of a Windows program in the prefix whose one reader's card connects at
  // `port`, with `extra` added.
  std::map<std::string, std::string> Env(uint16_t port,
                                         const std::map<std::string, std::string>& extra) const;
  // Wine's name of a Linux path (drive Z: is the root).
  static std::string WindowsPath(const std::string& path);

 private:
  std::map<std::string, std::string> PrefixEnv() const;
  // Ends the prefix's wineserver and what still runs there.
  void EndServer() const;

  std::string m_wine;
  std::string m_build;
  std::string m_root;
  std::string m_prefix;
};

// A loopback port nobody listens on now.
uint16_t FreeLoopbackPort();

}  // namespace kolvane::bench
