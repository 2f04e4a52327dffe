#pragma once
#include <string>
#include <vector>

#include "com/com_windows.h"
#include "platform/settings.h"

namespace kolvane::com {

// The object's scripting-safety answers, with a site lock. An object in no page (created by a
// host the user runs: cscript, wscript, a desktop program, whose site, if any, leads to no
// browser) is safe for untrusted callers and data. An object that a browser sites in a page is
// so only when a bank lists the page's origin (the object then serves that bank); otherwise it
// supports no safety option and its members refuse to run, so that the page cannot script it even
// where the browser asked about safety before it gave the site. Once a host has enabled a safety
// option (its callers are untrusted, as a browser's are) the members also wait for a site that
// shows an allowed page.
class ScriptingSafety {
 public:
  enum class Trust { NoSite, AllowedPage, RefusedPage };

  explicit ScriptingSafety(const platform::Settings& settings)
      : m_settings(settings), m_bank(&settings.MainBank()) {}

  // `answer`: the object's QueryInterface result for the interface asked about.
  HRESULT GetOptions(HRESULT answer, DWORD* supported, DWORD* enabled) const;
  HRESULT SetOptions(HRESULT answer, DWORD mask, DWORD enabled);

  // A site given to the object: the page's origin decides. Taking the site away again keeps the
  // decision, so that a page can never make the object its user's again, and a refusal stays.
  void Sited(IUnknown* site);
  // A host that enabled a safety option says its callers are untrusted, as a browser does
  // before it sites the object in a page: until a site shows an allowed page, nothing runs.
  bool MembersMayRun() const {
    return m_trust == Trust::AllowedPage || (m_trust == Trust::NoSite && m_dwCurrentSafety == 0);
  }
  Trust CurrentTrust() const { return m_trust; }
  // The bank that lists the object's page; the main settings' own while it is in none.
  const platform::Bank& PageBank() const { return *m_bank; }

 private:
  const platform::Settings& m_settings;
  const platform::Bank* m_bank;
  Trust m_trust = Trust::NoSite;
  DWORD m_dwCurrentSafety = 0;
};

}  // namespace kolvane::com
