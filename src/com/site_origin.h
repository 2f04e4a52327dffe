#pragma once
#include <string>

#include "com/com_windows.h"

namespace kolvane::com {

// The page a site puts the object in. A browser's site leads to the browser (the site's service
// provider gives IWebBrowser2), whose LocationURL is the page's URL; a script host's site (as
// cscript and wscript give one) leads to no browser and so to no page.
struct SitePage {
  bool browser = false;
  std::string url;  // UTF-8; empty when the browser gave none
};

SitePage PageOfSite(IUnknown* site);

}  // namespace kolvane::com
