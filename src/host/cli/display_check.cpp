/*
 * Finds out whether the display the dialogs would use can be reached, and says why when it cannot.
 * CheckDisplay asks the dialogs' own chooser for the kind of display and makes a trial connection,
 * through libxcb for X or straight to the socket for Wayland, which is closed again at once. Other
 * platforms are named but not tried.
 */
#include "host/cli/display_check.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dialogs/display_platform.h"
#include "platform/posix/trusted_file.h"

namespace kolvane::cli {
namespace {

// libxcb, as Qt's X plugin opens the display: the same parsing of DISPLAY and authorization.
// Loaded by its soname only here, so that the CLI does not need it for anything else.
struct XcbConnection;
using XcbConnect = XcbConnection* (*)(const char*, int*);
using XcbHasError = int (*)(XcbConnection*);
using XcbDisconnect = void (*)(XcbConnection*);

// The numbers are libxcb's connection error codes, written out because its header is not included.
std::string XcbErrorText(int error) {
  switch (error) {
    case 1:
      return "no X server answers there, or it refused the connection";
    case 5:
      return "DISPLAY cannot be parsed";
    case 6:
      return "the server has no such screen";
    default:
      return "the connection failed (xcb error " + std::to_string(error) + ")";
  }
}

DisplayCheck CheckX() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return {};
  // Starts out as Failed, so an early return needs just a reason; a connection without error is
  // what changes it to Opened.
  DisplayCheck check{DisplayCheck::Outcome::Failed, std::string("the X display '") + name + "'",
                     ""};
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) {
    check.why = std::string("libxcb cannot be loaded: ") + dlerror();
    return check;
  }
  auto connect = reinterpret_cast<XcbConnect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<XcbHasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<XcbDisconnect>(dlsym(xcb, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) {
    check.why = "libxcb lacks xcb_connect";
  } else {
    // The first null makes libxcb read DISPLAY itself; the second says the screen number is not
    // wanted. libxcb returns an object even on failure, so it is asked for its error and
    // disconnected either way.
    XcbConnection* connection = connect(nullptr, nullptr);
    if (int error = hasError(connection); error != 0)
      check.why = XcbErrorText(error);
    else
      check.outcome = DisplayCheck::Outcome::Opened;
    disconnect(connection);
  }
  // Comes last, since the three function pointers lead into the library.
  dlclose(xcb);
  return check;
}

DisplayCheck CheckWayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  DisplayCheck check{DisplayCheck::Outcome::Failed,
                     std::string("the Wayland display '") + name + "'", ""};
  std::string path = name;
  // An absolute name is the socket's path itself; others are under the runtime folder, so
  // wayland-1 with /run/user/1000 gives /run/user/1000/wayland-1.
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') {
      check.why = "XDG_RUNTIME_DIR, which holds its socket, is not set";
      return check;
    }
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero byte, which the copy below includes: with the
  // 108 bytes Linux has here, 107 characters fit.
  if (path.size() >= sizeof address.sun_path) {
    check.why = "its socket's path is too long";
    return check;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  platform::UniqueFd socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socketFd ||
      connect(socketFd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    check.why = path + ": " + std::strerror(errno);
  else
    check.outcome = DisplayCheck::Outcome::Opened;
  return check;
}

}  // namespace

DisplayCheck CheckDisplay() {
  switch (dialogs::ChooseDisplayPlatform().kind) {
    case dialogs::DisplayKind::Wayland:
      return CheckWayland();
    case dialogs::DisplayKind::X:
      return CheckX();
    case dialogs::DisplayKind::Other:
      break;
  }
  // Counts on Other being chosen just when the variable is set, since a std::string cannot be made
  // from a null pointer.
  return {DisplayCheck::Outcome::Other,
          "QT_QPA_PLATFORM's '" + std::string(std::getenv("QT_QPA_PLATFORM")) + "'", ""};
}

}  // namespace kolvane::cli
