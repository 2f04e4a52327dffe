#pragma once
#include <optional>
#include <string>

#include "com/com_windows.h"

namespace kolvane::com {

// The URL of the page that a browser sited the object in, as UTF-8: the site's service
// provider gives the browser (IWebBrowser2), whose LocationURL is the page's. None when the
// site offers no browser or the browser no URL.
std::optional<std::string> PageUrlOfSite(IUnknown* site);

}  // namespace kolvane::com
