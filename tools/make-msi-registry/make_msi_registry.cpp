// Writes Kolvane.DLL's COM registration as the installer's own registry rows (WiX includes of
// RegistryValue elements): the registry script's entries, which regsvr32 applies through the
// DLL, and the type library's keys as the system's RegisterTypeLib writes them. One source for
// both, so that the two cannot drift.
//
// make_msi_registry --script RGS --typelib TLB --libid GUID --lib-name TEXT
//                   --interface GUID=NAME... --file FILE_ID --folder FORMATTED --out PREFIX
//
// Three includes, by where 64-bit Windows keeps the keys for a 32-bit server: PREFIX.wxi the
// class and the library (CLSID, redirected to the 32-bit view, and Typelib, shared),
// PREFIX-progids.wxi the ProgIDs (shared: the package writes them through the 64-bit view there,
// where regsvr32's land), PREFIX-interfaces.wxi the interfaces (RegisterTypeLib writes them in
// both views).
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/markup_text.h"
#include "com/registry_grammar.h"
#include "type_library_header.h"

namespace {

using kolvane::com::RegistryEntry;
using kolvane::com::RemovalRule;

// One row of the Registry table under HKEY_CLASSES_ROOT. `name`: empty for the default value,
// "*" for a key made at installation and removed with its subtree at removal, "+" for a key
// made at installation (removed when empty).
struct Row {
  std::string key;
  std::string name;
  std::string value;
};

// The installer's formatted text for `data`: brackets escaped, %MODULE% the DLL's file.
std::string Formatted(const std::string& data, const std::string& fileId) {
  static const std::string kModule = "%MODULE%";
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data.compare(i, kModule.size(), kModule) == 0) {
      out += "[#" + fileId + "]";
      i += kModule.size() - 1;
    } else if (data[i] == '[' || data[i] == ']') {
      out += std::string("[\\") + data[i] + "]";
    } else {
      out += data[i];
    }
  }
  return out;
}

void AddScriptRows(const std::vector<RegistryEntry>& entries, const std::string& fileId,
                   std::vector<Row>& rows) {
  for (const RegistryEntry& entry : entries) {
    if (entry.data) {
      rows.push_back({entry.key, entry.valueName, Formatted(*entry.data, fileId)});
      continue;
    }
    // A key of its own, without a default value: a force key goes whole at removal, a
    // NoRemove key is the system's (CLSID) and is neither made nor removed.
    if (entry.rule == RemovalRule::Force)
      rows.push_back({entry.key, "*", ""});
    else if (entry.rule != RemovalRule::Never)
      rows.push_back({entry.key, "+", ""});
  }
}

// RegisterTypeLib's entries: Typelib\{LIBID}\MAJOR.MINOR with the library's name, its file
// for the locale and system kind, its flags and its folder; Interface\{IID} for each
// interface, marshalled by the OLE Automation proxy (dual and oleautomation interfaces).
void AddTypeLibraryRows(const kolvane::tools::TypeLibraryHeader& header, const std::string& libid,
                        const std::string& libName,
                        const std::vector<std::pair<std::string, std::string>>& interfaces,
                        const std::string& fileId, const std::string& folder,
                        std::vector<Row>& rows) {
  static const char* const kSysKinds[] = {"win16", "win32", "mac", "win64"};
  const std::string version =
      std::to_string(header.majorVersion) + "." + std::to_string(header.minorVersion);
  const std::string lib = "Typelib\\{" + libid + "}\\" + version;
  std::ostringstream lcid;
  lcid << std::hex << header.lcid;
  rows.push_back({lib, "", libName});
  rows.push_back(
      {lib + "\\" + lcid.str() + "\\" + kSysKinds[header.sysKind & 3], "", "[#" + fileId + "]"});
  rows.push_back({lib + "\\FLAGS", "", std::to_string(header.flags)});
  rows.push_back({lib + "\\HELPDIR", "", folder});
  static const std::string kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";
  for (const auto& [iid, name] : interfaces) {
    const std::string key = "Interface\\{" + iid + "}";
    rows.push_back({key, "", name});
    rows.push_back({key + "\\ProxyStubClsid", "", kAutomationProxy});
    rows.push_back({key + "\\ProxyStubClsid32", "", kAutomationProxy});
    rows.push_back({key + "\\TypeLib", "", "{" + libid + "}"});
    rows.push_back({key + "\\TypeLib", "Version", version});
  }
}

// The part of the registry `key` belongs to, named by the include's suffix.
std::string Part(const std::string& key) {
  const std::string top = key.substr(0, key.find('\\'));
  if (top == "CLSID" || top == "Typelib") return "";
  if (top == "Interface") return "-interfaces";
  return "-progids";
}

void Write(std::ostream& out, const std::vector<Row>& rows) {
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- Written by make_msi_registry from the DLL's registry script and type library. "
         "-->\n"
         "<Include xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n";
  for (const Row& row : rows) {
    out << "  <RegistryValue Root=\"HKCR\" Key=\"" << kolvane::base::MarkupEscaped(row.key) << "\"";
    if (!row.name.empty()) out << " Name=\"" << kolvane::base::MarkupEscaped(row.name) << "\"";
    out << " Value=\"" << kolvane::base::MarkupEscaped(row.value) << "\" Type=\"string\"/>\n";
  }
  out << "</Include>\n";
}

int Usage() {
  std::cerr << "usage: make_msi_registry --script RGS --typelib TLB --libid GUID --lib-name TEXT "
               "--interface GUID=NAME... --file FILE_ID --folder FORMATTED --out PREFIX\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<std::pair<std::string, std::string>> interfaces;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--interface") {
      const size_t equals = value.find('=');
      if (equals == std::string::npos) return Usage();
      interfaces.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else {
      options[name] = value;
    }
  }
  for (const char* required :
       {"--script", "--typelib", "--libid", "--lib-name", "--file", "--folder", "--out"})
    if (!options.contains(required)) return Usage();
  if (argc % 2 != 1 || interfaces.empty()) return Usage();

  std::ifstream scriptFile(options["--script"], std::ios::binary);
  std::stringstream script;
  script << scriptFile.rdbuf();
  std::vector<RegistryEntry> entries;
  if (!scriptFile || !kolvane::com::ParseRegistryScript(script.str(), entries)) {
    std::cerr << "make_msi_registry: " << options["--script"] << ": no registry script\n";
    return 1;
  }
  const auto header = kolvane::tools::ReadTypeLibraryHeader(options["--typelib"]);
  if (!header) {
    std::cerr << "make_msi_registry: " << options["--typelib"] << ": no type library\n";
    return 1;
  }
  std::vector<Row> rows;
  AddScriptRows(entries, options["--file"], rows);
  AddTypeLibraryRows(*header, options["--libid"], options["--lib-name"], interfaces,
                     options["--file"], options["--folder"], rows);
  std::map<std::string, std::vector<Row>> parts{{"", {}}, {"-progids", {}}, {"-interfaces", {}}};
  for (const Row& row : rows) parts[Part(row.key)].push_back(row);
  for (const auto& [suffix, partRows] : parts) {
    const std::string path = options["--out"] + suffix + ".wxi";
    std::ofstream out(path, std::ios::binary);
    Write(out, partRows);
    if (!out.flush()) {
      std::cerr << "make_msi_registry: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
