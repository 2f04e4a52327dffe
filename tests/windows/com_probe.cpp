// Plays the browser and the desktop program against Kolvane.DLL under Wine: creation through
// the registry and through the DLL's own exports, the interface table and identity, the
// scripting-safety answers with and without a site, the site lock at allowed and refused page
// URLs (AllowedOrigins is set by the test), aggregation, the unload answer and the failure
// codes of the class factory. Prints "PASS com_probe" last and exits 0 only when all held.
#include <cstdio>
#include <cwchar>
#include <string>

#include <objsafe.h>
#include <ocidl.h>
#include "com/ivorn.h"
#include "com_ids.h"
#include "fake_browser.h"

using kolvane::com::ClsidVorn;
using kolvane::com::IidIVorn;
using kolvane::com::IVorn;

namespace {

// One count for the whole run. A failed check adds to it and the run goes on, so one run can
// report several failures; main turns the total into the exit status.
int g_failures = 0;

// Silent when the check holds; a failure prints its name and is counted.
void Check(const std::string& what, bool held) {
  if (held) return;
  std::printf("FAIL %s\n", what.c_str());
  ++g_failures;
}

// Compares the exact code, not just success or failure: S_FALSE where S_OK is wanted is a failure
// here, although both are success codes.
void CheckHr(const std::string& what, HRESULT got, HRESULT want) {
  if (got == want) return;
  std::printf("FAIL %s: got 0x%08lX, want 0x%08lX\n", what.c_str(), static_cast<unsigned long>(got),
              static_cast<unsigned long>(want));
  ++g_failures;
}

// The DLL as COM loaded it, and its exports.
struct Module {
  // GetModuleHandleA finds a DLL that is already loaded and neither loads it nor adds a reference,
  // so an object must have been created before this. The handle is declared first because members
  // are initialised in declaration order and both lookups below use it.
  HMODULE handle = GetModuleHandleA("Kolvane.DLL");
  using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  // The step through void* avoids a compiler warning about casting between unlike function pointer
  // types.
  CanUnloadFn canUnload = reinterpret_cast<CanUnloadFn>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllCanUnloadNow")));
  GetClassObjectFn getClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllGetClassObject")));
};

// Creates the object through the registry, as a host does. The caller owns the one reference
// returned. Asking for IUnknown gives the pointer that stands for the object's identity, which
// InterfaceTable compares with.
IUnknown* NewObject() {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(ClsidVorn(), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&object));
  CheckHr("CoCreateInstance", hr, S_OK);
  return object;
}

// Drops the HRESULT: a refused interface shows as a null pointer. An answer that is not null
// carries a reference the caller must release.
template <typename T>
T* Query(IUnknown* object, REFIID riid) {
  T* answer = nullptr;
  object->QueryInterface(riid, reinterpret_cast<void**>(&answer));
  return answer;
}

// Reads ErrCode, DISPID 9, late bound as a script would, and returns what Invoke itself answers,
// so that a refusal by the object reaches the caller as E_ACCESSDENIED. The result is initialised
// here, so callers may pass a raw VARIANT.
HRESULT ErrCodeThroughDispatch(IUnknown* object, VARIANT& result) {
  IDispatch* dispatch = Query<IDispatch>(object, IID_IDispatch);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(&result);
  HRESULT hr = dispatch->Invoke(9, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &result, nullptr, nullptr);
  dispatch->Release();
  return hr;
}

void InterfaceTable() {
  IUnknown* object = NewObject();
  // The interfaces the object must answer, followed by those it must refuse with exactly
  // E_NOINTERFACE.
  const struct {
    const char* name;
    const IID& iid;
    HRESULT want;
  } cases[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"IDispatch", IID_IDispatch, S_OK},
      {"IVorn", IidIVorn(), S_OK},
      {"IObjectSafety", IID_IObjectSafety, S_OK},
      {"IObjectWithSite", IID_IObjectWithSite, S_OK},
      {"IPersistStream", IID_IPersistStream, E_NOINTERFACE},
      {"IConnectionPointContainer", IID_IConnectionPointContainer, E_NOINTERFACE},
      {"IProvideClassInfo", IID_IProvideClassInfo, E_NOINTERFACE},
      {"ISupportErrorInfo", IID_ISupportErrorInfo, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    IUnknown* answer = nullptr;
    HRESULT hr = object->QueryInterface(c.iid, reinterpret_cast<void**>(&answer));
    CheckHr(std::string("QueryInterface ") + c.name, hr, c.want);
    // A refused interface leaves the pointer null, and then there is no identity to compare and
    // nothing to release.
    if (answer == nullptr) continue;
    // COM requires that asking for IUnknown through any interface of an object gives the same
    // pointer. It holds a reference of its own, released before the interface's.
    IUnknown* identity = Query<IUnknown>(answer, IID_IUnknown);
    Check(std::string("identity through ") + c.name, identity == object);
    identity->Release();
    answer->Release();
  }

  // The dual interface's table is the type library's: a put through IDispatch reads back
  // through the table, and the names give the DISPIDs.
  IVorn* vorn = Query<IVorn>(object, IidIVorn());
  IDispatch* dispatch = Query<IDispatch>(object, IID_IDispatch);
  VARIANT color;
  VariantInit(&color);
  V_VT(&color) = VT_I4;
  V_I4(&color) = -123456;
  // Automation wants the new value of a property put as a named argument whose name is
  // DISPID_PROPERTYPUT. That is why the parameters below count one argument and one named
  // argument.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS args = {&color, &put, 1, 1};
  CheckHr("FontColor put through IDispatch",
          dispatch->Invoke(11, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &args, nullptr,
                           nullptr, nullptr),
          S_OK);
  long value = 0;
  CheckHr("FontColor get", vorn->get_FontColor(&value), S_OK);
  Check("FontColor read back", value == -123456);
  // Listed in DISPID order, so the name at index i must give i + 1: ErrCode stands at index 8 and
  // has DISPID 9, the number ErrCodeThroughDispatch uses.
  const wchar_t* names[] = {L"GenerateTAC", L"Issuer",         L"Comment", L"OutAxno", L"TrancNo",
                            L"TAC",         L"TACMAC",         L"PCode",   L"ErrCode", L"GetErrMsg",
                            L"FontColor",   L"DigestWinSCard", L"Login",   L"Transact"};
  for (int i = 0; i < 14; ++i) {
    // Starts at -1, which is no member's DISPID, so a lookup that fails cannot pass for a match or
    // keep the previous name's answer.
    DISPID id = -1;
    // GetIDsOfNames takes names through a pointer that is not const; the cast only fits the
    // signature.
    LPOLESTR name = const_cast<LPOLESTR>(names[i]);
    dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    Check("DISPID of member " + std::to_string(i + 1), id == i + 1);
  }
  UINT count = 0;
  dispatch->GetTypeInfoCount(&count);
  Check("one type info", count == 1);

  // The digest's null pointers: S_FALSE and ErrCode 87.
  CheckHr("DigestWinSCard with null pointers", vorn->DigestWinSCard(nullptr, nullptr), S_FALSE);
  vorn->get_ErrCode(&value);
  Check("ErrCode after null pointers", value == 87);
  dispatch->Release();
  vorn->Release();
  object->Release();
}

// DigestWinSCard's [out] argument through IDispatch, in each form a script may pass it: a
// variable by reference gets the digest (VT_BYREF|VT_VARIANT, VT_BYREF|VT_BSTR); an argument by
// value stays the caller's, neither freed nor overwritten.
void DigestArguments() {
  IUnknown* object = NewObject();
  IVorn* vorn = Query<IVorn>(object, IidIVorn());
  IDispatch* dispatch = Query<IDispatch>(object, IID_IDispatch);
  VARIANT direct;
  VariantInit(&direct);
  VARIANT_BOOL ok = VARIANT_FALSE;
  CheckHr("DigestWinSCard through the interface", vorn->DigestWinSCard(&direct, &ok), S_OK);
  Check("the system's winscard.dll is digested", ok == VARIANT_TRUE && V_VT(&direct) == VT_BSTR);
  const std::wstring digest = V_VT(&direct) == VT_BSTR ? V_BSTR(&direct) : L"";

  BSTR caller = SysAllocString(L"left over");
  BSTR referenced = SysAllocString(L"left over");
  VARIANT variable;
  VariantInit(&variable);
  V_VT(&variable) = VT_BSTR;
  V_BSTR(&variable) = SysAllocString(L"left over");
  enum class Want { Unchanged, DigestInString, DigestInVariable };
  struct Case {
    const char* name;
    VARTYPE vt;
    Want want;
  } cases[] = {
      {"a string by value", VT_BSTR, Want::Unchanged},
      {"a number by value", VT_I4, Want::Unchanged},
      {"a string by reference", VT_BYREF | VT_BSTR, Want::DigestInString},
      {"a variable by reference", VT_BYREF | VT_VARIANT, Want::DigestInVariable},
  };
  for (const Case& c : cases) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = c.vt;
    if (c.vt == VT_BSTR) V_BSTR(&argument) = caller;
    if (c.vt == VT_I4) V_I4(&argument) = 42;
    if (c.vt == (VT_BYREF | VT_BSTR)) V_BSTRREF(&argument) = &referenced;
    if (c.vt == (VT_BYREF | VT_VARIANT)) V_VARIANTREF(&argument) = &variable;
    DISPPARAMS args = {&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    const std::string what = std::string("DigestWinSCard with ") + c.name;
    CheckHr(what,
            dispatch->Invoke(12, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &args, &result,
                             nullptr, nullptr),
            S_OK);
    Check(what + ": the result is true",
          V_VT(&result) == VT_BOOL && V_BOOL(&result) == VARIANT_TRUE);
    Check(what + ": the argument's type stays", V_VT(&argument) == c.vt);
    switch (c.want) {
      case Want::Unchanged:
        Check(what + ": the argument stays the caller's",
              c.vt == VT_I4 ? V_I4(&argument) == 42
                            : V_BSTR(&argument) == caller && std::wstring(caller) == L"left over");
        break;
      case Want::DigestInString:
        Check(what + ": the string is the digest", referenced && referenced == digest);
        break;
      case Want::DigestInVariable:
        Check(what + ": the variable is the digest",
              V_VT(&variable) == VT_BSTR && V_BSTR(&variable) == digest);
        break;
    }
  }
  SysFreeString(caller);
  SysFreeString(referenced);
  VariantClear(&variable);
  VariantClear(&direct);
  dispatch->Release();
  vorn->Release();
  object->Release();
}

// Returns a member's name or its help string, or those of the type itself for MEMBERID_NIL.
// GetDocumentation allocates both strings, so both are freed once the wanted one is copied. A null
// string becomes an empty one, and SysFreeString accepts null.
std::wstring Documentation(ITypeInfo* info, MEMBERID id, bool helpString) {
  BSTR name = nullptr, help = nullptr;
  info->GetDocumentation(id, &name, &help, nullptr, nullptr);
  std::wstring text = (helpString ? help : name) ? (helpString ? help : name) : L"";
  SysFreeString(name);
  SysFreeString(help);
  return text;
}

// The module's type library: KOLVANELib 1.0 with Vorn and the dual IVorn, each member's DISPID,
// kind and help string.
void TypeLibrary() {
  wchar_t path[MAX_PATH];
  // Takes the path from the loaded module, so the library read below is the one inside the very
  // DLL under test.
  GetModuleFileNameW(GetModuleHandleA("Kolvane.DLL"), path, MAX_PATH);
  ITypeLib* lib = nullptr;
  // REGKIND_NONE loads the library without registering it, so the check leaves the registry as it
  // was.
  CheckHr("LoadTypeLibEx of the module", LoadTypeLibEx(path, REGKIND_NONE, &lib), S_OK);
  if (lib == nullptr) return;
  BSTR name = nullptr, help = nullptr;
  // The index -1 asks for the documentation of the library itself, not of one of its types.
  lib->GetDocumentation(-1, &name, &help, nullptr, nullptr);
  Check("library name", name && std::wstring(name) == L"KOLVANELib");
  Check("library help string", help && std::wstring(help) == L"Kolvane 1.0 Type Library");
  SysFreeString(name);
  SysFreeString(help);
  TLIBATTR* libAttr = nullptr;
  lib->GetLibAttr(&libAttr);
  Check("library version 1.0", libAttr->wMajorVerNum == 1 && libAttr->wMinorVerNum == 0);
  // Attribute structures belong to the type library and go back through their own release call,
  // before the interface they came from is released.
  lib->ReleaseTLibAttr(libAttr);

  ITypeInfo* coclass = nullptr;
  CheckHr("the Vorn class", lib->GetTypeInfoOfGuid(ClsidVorn(), &coclass), S_OK);
  if (coclass) {
    Check("class name", Documentation(coclass, MEMBERID_NIL, false) == L"Vorn");
    Check("class help string", Documentation(coclass, MEMBERID_NIL, true) == L"Vorn Class");
    TYPEATTR* attr = nullptr;
    coclass->GetTypeAttr(&attr);
    Check("the class is creatable", (attr->wTypeFlags & TYPEFLAG_FCANCREATE) != 0);
    coclass->ReleaseTypeAttr(attr);
    coclass->Release();
  }

  ITypeInfo* info = nullptr;
  CheckHr("IVorn", lib->GetTypeInfoOfGuid(IidIVorn(), &info), S_OK);
  if (info) {
    Check("IVorn help string", Documentation(info, MEMBERID_NIL, true) == L"IVorn Interface");
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    Check("IVorn is dual", (attr->wTypeFlags & TYPEFLAG_FDUAL) != 0);
    // What each entry of the interface's table must say. FontColor stands twice, once to get and
    // once to put, both under DISPID 11, so 14 DISPIDs make 15 entries.
    const struct {
      const wchar_t* name;
      MEMBERID id;
      INVOKEKIND kind;
      short params;  // besides the return value
    } members[] = {
        {L"GenerateTAC", 1, INVOKE_FUNC, 7},       {L"Issuer", 2, INVOKE_PROPERTYGET, 0},
        {L"Comment", 3, INVOKE_PROPERTYGET, 0},    {L"OutAxno", 4, INVOKE_PROPERTYGET, 0},
        {L"TrancNo", 5, INVOKE_PROPERTYGET, 0},    {L"TAC", 6, INVOKE_PROPERTYGET, 0},
        {L"TACMAC", 7, INVOKE_PROPERTYGET, 0},     {L"PCode", 8, INVOKE_PROPERTYGET, 0},
        {L"ErrCode", 9, INVOKE_PROPERTYGET, 0},    {L"GetErrMsg", 10, INVOKE_FUNC, 1},
        {L"FontColor", 11, INVOKE_PROPERTYGET, 0}, {L"FontColor", 11, INVOKE_PROPERTYPUT, 1},
        {L"DigestWinSCard", 12, INVOKE_FUNC, 1},   {L"Login", 13, INVOKE_FUNC, 2},
        {L"Transact", 14, INVOKE_FUNC, 7},
    };
    // In the dual interface's own table (not its dispatch view) the members follow IDispatch's
    // seven entries in this order.
    ITypeInfo* table = info;
    // For a dual interface, GetTypeInfoOfGuid gives the dispatch view. Implemented type -1 leads
    // from there to the view that describes the table. If either step fails, the dispatch view
    // stays in use and the checks below judge that.
    HREFTYPE ref = 0;
    ITypeInfo* vtableInfo = nullptr;
    if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref)) &&
        SUCCEEDED(info->GetRefTypeInfo(ref, &vtableInfo)))
      table = vtableInfo;
    TYPEATTR* tableAttr = nullptr;
    table->GetTypeAttr(&tableAttr);
    Check("IVorn has 15 members", tableAttr->cFuncs == 15);
    Check("IVorn's table is an automation interface",
          tableAttr->typekind == TKIND_INTERFACE &&
              (tableAttr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) != 0);
    // The second bound keeps the index inside members when the library has more entries than the
    // table above; the count check has then already recorded the failure.
    for (UINT i = 0; i < tableAttr->cFuncs && i < 15; ++i) {
      FUNCDESC* desc = nullptr;
      if (FAILED(table->GetFuncDesc(i, &desc))) continue;
      const auto& want = members[i];
      std::string which = "member " + std::to_string(i + 1);
      Check(which + ": DISPID", desc->memid == want.id);
      Check(which + ": kind", desc->invkind == want.kind);
      // The offset is in bytes, at 4 bytes for a 32-bit pointer. IUnknown has three entries and
      // IDispatch four, so the first member lies at 7 * 4 = 28 and the fifteenth at 21 * 4 = 84.
      Check(which + ": slot after IDispatch", desc->oVft == static_cast<short>((7 + i) * 4));
      // In the table view the return value is the last parameter, and a put has none. GenerateTAC
      // thus has 8 parameters here and 7 in the list, a property get has 1 and 0, and the
      // FontColor put has 1 in both.
      short params = desc->cParams - (want.kind == INVOKE_PROPERTYPUT ? 0 : 1);
      Check(which + ": parameters", params == want.params);
      std::wstring wantHelp =
          std::wstring(want.kind == INVOKE_FUNC ? L"method " : L"property ") + want.name;
      // Looked up by DISPID, so both FontColor entries ask for the same name and help text, and
      // the table above expects the same for both.
      Check(which + ": name", Documentation(table, desc->memid, false) == want.name);
      Check(which + ": help string", Documentation(table, desc->memid, true) == wantHelp);
      table->ReleaseFuncDesc(desc);
    }
    table->ReleaseTypeAttr(tableAttr);
    // The table pointer is an alias that holds no reference of its own. The table view is released
    // through the pointer that received it, and the dispatch view separately below.
    if (vtableInfo) vtableInfo->Release();
    info->ReleaseTypeAttr(attr);
    info->Release();
  }
  lib->Release();
}

// The module's version information: one US English, Unicode string table.
void VersionInformation() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(GetModuleHandleA("Kolvane.DLL"), path, MAX_PATH);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  Check("version information present", size != 0);
  if (size == 0) return;
  // A plain byte buffer for the version resource. VerQueryValueW hands out pointers into it, so it
  // must outlive every use of the fixed block and the strings below.
  std::string block(size, '\0');
  GetFileVersionInfoW(path, 0, size, block.data());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
  // Each half packs two 16-bit numbers, the first in the high word: 0x00010000 is 1, 0 and
  // 0x00010006 is 1, 6.
  Check("numeric file version 1, 0, 1, 6",
        fixed && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00010006);
  Check("numeric product version 1, 0, 1, 6", fixed && fixed->dwProductVersionMS == 0x00010000 &&
                                                  fixed->dwProductVersionLS == 0x00010006);
  Check("a DLL for Win32",
        fixed && fixed->dwFileType == VFT_DLL && fixed->dwFileOS == VOS__WINDOWS32);
  // Without braces.
  const wchar_t clsid[] = L"" KOLVANE_CLSID_TEXT;
  const struct {
    const wchar_t* key;
    const wchar_t* value;
  } strings[] = {
      {L"FileVersion", L"1, 0, 1, 6"},         {L"ProductVersion", L"1, 0, 1, 6"},
      {L"FileDescription", L"Kolvane Module"}, {L"InternalName", L"Kolvane"},
      {L"OriginalFilename", L"Kolvane.DLL"},   {L"OLESelfRegister", clsid},
  };
  for (const auto& entry : strings) {
    wchar_t* value = nullptr;
    // The path names the string table by language 0409, US English, and code page 04B0, which is
    // 1200 in decimal, Unicode.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.key;
    VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length);
    // The key is narrowed character by character, which loses nothing because the keys above are
    // plain ASCII.
    Check(std::string("version string ") + std::string(entry.key, entry.key + wcslen(entry.key)),
          value && std::wstring(value) == entry.value);
  }
}

// Walks one object through its safety options in order. Nothing is enabled at first, then one
// option is, then a refused change must leave that as it is. While an option is enabled, a member
// is refused until a site shows an allowed page. Each step relies on the state the one before it
// left.
void SafetyWithoutSite() {
  IUnknown* object = NewObject();
  IObjectSafety* safety = Query<IObjectSafety>(object, IID_IObjectSafety);
  const struct {
    const char* name;
    const IID& iid;
    HRESULT want;
    // The options as bits: 1 for untrusted callers and 2 for untrusted data, so 3 is both.
    DWORD supported;
  } cases[] = {
      {"IDispatch", IID_IDispatch, S_OK, 3},
      {"IVorn", IidIVorn(), S_OK, 3},
      {"IUnknown", IID_IUnknown, S_OK, 3},
      {"IPersistStream", IID_IPersistStream, E_NOINTERFACE, 0},
  };
  for (const auto& c : cases) {
    // 99 is no valid answer, so these checks also prove that both values were written, even where
    // the interface is refused.
    DWORD supported = 99, enabled = 99;
    CheckHr(std::string("GetInterfaceSafetyOptions ") + c.name,
            safety->GetInterfaceSafetyOptions(c.iid, &supported, &enabled), c.want);
    Check(std::string("supported for ") + c.name, supported == c.supported);
    Check(std::string("enabled for ") + c.name, enabled == 0);
  }
  DWORD supported = 0, enabled = 0;
  CheckHr("GetInterfaceSafetyOptions, null supported",
          safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
  CheckHr("GetInterfaceSafetyOptions, null enabled",
          safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, nullptr), E_POINTER);
  // The arguments are the mask of options to change and then their new values: 3 and 1 touch both
  // options, enable the first and leave the second off.
  CheckHr("SetInterfaceSafetyOptions 3/1", safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 1),
          S_OK);
  safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
  Check("enabled after 3/1", enabled == 1);
  // Bit 4 is not among the supported options, so the whole call must fail and change nothing.
  CheckHr("SetInterfaceSafetyOptions mask 4",
          safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
  safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
  Check("enabled unchanged after mask 4", enabled == 1);
  CheckHr("SetInterfaceSafetyOptions for IPersistStream",
          safety->SetInterfaceSafetyOptions(IID_IPersistStream, 3, 3), E_NOINTERFACE);

  // With a safety option enabled the host's callers are untrusted: the members wait for a site
  // that shows an allowed page.
  VARIANT result;
  CheckHr("a member with a safety option enabled and no site",
          ErrCodeThroughDispatch(object, result), E_ACCESSDENIED);
  // Both live on the stack, the browser first because the site points at it. The object must let
  // go of the site, through SetSite(nullptr) below, before they are destroyed.
  probe::FakeBrowser browser(L"https://bank.example/");
  probe::FakeSite site(&browser);
  IObjectWithSite* withSite = Query<IObjectWithSite>(object, IID_IObjectWithSite);
  withSite->SetSite(&site);
  CheckHr("a member once sited at an allowed page", ErrCodeThroughDispatch(object, result), S_OK);
  withSite->SetSite(nullptr);
  withSite->Release();
  CheckHr("SetInterfaceSafetyOptions 3/0", safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 0),
          S_OK);
  safety->Release();
  object->Release();
}

// Sites a new object with `site` (a browser at `url`, or none) and says what it answers.
struct SiteCase {
  const char* name;
  const wchar_t* url;  // null: a site that leads to no browser
  // Whether the object may be scripted there. This one flag decides the supported options (3 or
  // 0), the member call (S_OK or E_ACCESSDENIED), the change of options (S_OK or E_FAIL) and
  // whether the re-siting step runs.
  bool scriptable;
};

// Gives each case an object of its own, because a refusal stays with the object for good and would
// spoil the cases after it.
void SiteLock() {
  const SiteCase cases[] = {
      {"an allowed origin", L"https://bank.example/login?x=1", true},
      {"an allowed origin, default port and other case", L"HTTPS://Bank.Example:443/", true},
      {"the second allowed origin", L"http://localhost:8080/page.html", true},
      {"another host", L"https://evil.example/", false},
      {"another port", L"https://bank.example:8443/", false},
      {"another scheme", L"http://bank.example/", false},
      {"user info before the host", L"https://bank.example@evil.example/", false},
      {"a file", L"file:///C:/page.html", false},
      {"a browser without URL", L"", false},
      {"a script host's site (no browser)", nullptr, true},
  };
  for (const auto& c : cases) {
    probe::FakeBrowser browser(c.url ? c.url : L"");
    // Without a URL the site gets no browser at all. That differs from a browser whose URL is
    // empty, which must be refused.
    probe::FakeSite site(c.url ? &browser : nullptr);
    IUnknown* object = NewObject();
    IObjectWithSite* withSite = Query<IObjectWithSite>(object, IID_IObjectWithSite);
    IObjectSafety* safety = Query<IObjectSafety>(object, IID_IObjectSafety);
    // SetSite succeeds even at a refused page; the refusal shows in the calls that follow.
    CheckHr(std::string("SetSite: ") + c.name, withSite->SetSite(&site), S_OK);
    DWORD supported = 99, enabled = 99;
    safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    Check(std::string("supported options: ") + c.name, supported == (c.scriptable ? 3u : 0u));
    VARIANT result;
    CheckHr(std::string("a member through IDispatch: ") + c.name,
            ErrCodeThroughDispatch(object, result), c.scriptable ? S_OK : E_ACCESSDENIED);
    CheckHr(std::string("SetInterfaceSafetyOptions: ") + c.name,
            safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), c.scriptable ? S_OK : E_FAIL);
    IUnknown* back = nullptr;
    CheckHr(std::string("GetSite: ") + c.name,
            withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    // GetSite's answer counts as a reference on the site and would upset the final count if it
    // were kept.
    if (back) back->Release();
    if (!c.scriptable) {
      // Neither a later site at an allowed page nor taking the site away undoes a refusal.
      probe::FakeBrowser allowed(L"https://bank.example/");
      probe::FakeSite allowedSite(&allowed);
      // The second site goes out of scope at the end of this block, so it is taken away again
      // before that, which also gives the second half of the check.
      withSite->SetSite(&allowedSite);
      withSite->SetSite(nullptr);
      IVorn* vorn = Query<IVorn>(object, IidIVorn());
      long value = 0;
      // Called through the interface's own table this time, so the refusal is seen to cover direct
      // calls as well as IDispatch.
      CheckHr(std::string("a member after re-siting: ") + c.name, vorn->get_ErrCode(&value),
              E_ACCESSDENIED);
      vorn->Release();
    }
    withSite->SetSite(nullptr);
    safety->Release();
    withSite->Release();
    object->Release();
    // Read after the object's last release. A count above 1 would mean that a reference taken on
    // the site was never given back.
    Check(std::string("the object let its site go: ") + c.name, site.Refs() == 1);
  }
}

// An outer object that aggregates the Vorn object and hands out its IVorn.
class Outer final : public probe::Unknown<IUnknown> {
 public:
  // The aggregated object's own unknown, null until the factory fills it in. The holder owns this
  // reference and must release it by hand, as the test does. Asking the outer object for anything
  // but IUnknown needs it set.
  IUnknown* inner = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // The outer object answers for IUnknown itself, which makes it the identity of the whole;
    // everything else is passed to the inner object.
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
};

// Calls the DLL's exports directly and follows its unload answer through each kind of use. The
// order matters: every answer of S_OK depends on the objects and locks of the steps before being
// gone.
void ClassFactoryAndUnload() {
  Module module;
  Check("the DLL is loaded and exports its entry points",
        module.handle && module.canUnload && module.getClassObject);
  if (!module.handle || !module.canUnload || !module.getClassObject) return;
  // Also catches leaks from the earlier checks, since an object they failed to release would make
  // this S_FALSE.
  CheckHr("DllCanUnloadNow with no object", module.canUnload(), S_OK);

  IClassFactory* factory = nullptr;
  // The factory stays held until the end, yet S_OK is expected in between: a held factory does not
  // keep the DLL loaded, while live objects and LockServer do.
  CheckHr("DllGetClassObject",
          module.getClassObject(ClsidVorn(), IID_IClassFactory, reinterpret_cast<void**>(&factory)),
          S_OK);
  CheckHr("DllGetClassObject, null out pointer",
          module.getClassObject(ClsidVorn(), IID_IClassFactory, nullptr), E_POINTER);
  void* none = reinterpret_cast<void*>(1);
  // An interface's id serves here as a class id the DLL does not offer.
  CheckHr("DllGetClassObject, another class",
          module.getClassObject(IID_IPersistStream, IID_IClassFactory, &none),
          CLASS_E_CLASSNOTAVAILABLE);
  if (factory == nullptr) return;

  CheckHr("CreateInstance, null out pointer", factory->CreateInstance(nullptr, IidIVorn(), nullptr),
          E_POINTER);
  Outer outer;
  // Starts as a pointer that is not null, so that the check below can see the failed call clear
  // it.
  void* out = reinterpret_cast<void*>(1);
  // COM lets an aggregated object be created only by asking for IUnknown, since the outer object
  // needs the inner's own unknown. Any other interface must be refused.
  CheckHr("CreateInstance, outer unknown and IVorn",
          factory->CreateInstance(&outer, IidIVorn(), &out), CLASS_E_NOAGGREGATION);
  Check("out pointer cleared", out == nullptr);
  CheckHr("CreateInstance of an interface the object lacks",
          factory->CreateInstance(nullptr, IID_IPersistStream, &out), E_NOINTERFACE);
  // The failed creation must leave no object behind, or the DLL would count it forever and never
  // agree to unload.
  CheckHr("DllCanUnloadNow after the failed creation", module.canUnload(), S_OK);

  IVorn* vorn = nullptr;
  CheckHr("CreateInstance",
          factory->CreateInstance(nullptr, IidIVorn(), reinterpret_cast<void**>(&vorn)), S_OK);
  CheckHr("DllCanUnloadNow while an object lives", module.canUnload(), S_FALSE);
  vorn->Release();
  CheckHr("DllCanUnloadNow after its release", module.canUnload(), S_OK);
  factory->LockServer(TRUE);
  CheckHr("DllCanUnloadNow under LockServer", module.canUnload(), S_FALSE);
  factory->LockServer(FALSE);
  CheckHr("DllCanUnloadNow after LockServer(FALSE)", module.canUnload(), S_OK);

  // Aggregated: the inner unknown is the object's own, the interfaces go through the outer.
  CheckHr("CreateInstance aggregated",
          factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
          S_OK);
  Check("an inner unknown apart from the outer", outer.inner && outer.inner != &outer);
  if (outer.inner) {
    IVorn* aggregated = Query<IVorn>(&outer, IidIVorn());
    Check("IVorn through the outer", aggregated != nullptr);
    // Taken while the aggregated IVorn is already held, so the check below measures just the one
    // reference the next query adds.
    ULONG outerRefs = outer.Refs();
    IUnknown* identity = Query<IUnknown>(aggregated, IID_IUnknown);
    Check("IUnknown of the aggregated IVorn is the outer", identity == &outer);
    Check("references go to the outer", outer.Refs() == outerRefs + 1);
    identity->Release();
    IObjectSafety* safety = Query<IObjectSafety>(aggregated, IID_IObjectSafety);
    Check("the outer answers the object's interfaces", safety != nullptr);
    if (safety) safety->Release();
    long value = 0;
    aggregated->get_FontColor(&value);
    // No colour was put on this object, so this is the value a new one starts with.
    Check("the aggregated object works", value == 0x000066FF);
    aggregated->Release();
    CheckHr("DllCanUnloadNow while aggregated", module.canUnload(), S_FALSE);
    // The interfaces handed out were counted on the outer object and are released already, so this
    // drops the inner object itself. The pointer is cleared so that the outer cannot forward to an
    // object that is gone.
    outer.inner->Release();
    outer.inner = nullptr;
  }
  factory->Release();
  CheckHr("DllCanUnloadNow at the end", module.canUnload(), S_OK);
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  InterfaceTable();
  DigestArguments();
  TypeLibrary();
  VersionInformation();
  SafetyWithoutSite();
  SiteLock();
  ClassFactoryAndUnload();
  CoFreeUnusedLibraries();
  CoUninitialize();
  if (g_failures == 0) std::printf("PASS com_probe\n");
  return g_failures == 0 ? 0 : 1;
}
