#pragma once
// The IUnknown part of a COM class, written once from the list of the interfaces it answers for.
#include <objbase.h>

#include <type_traits>

namespace kolvane::platform::windows {

// One interface of a class and the identifiers it answers to: its own and those of the
// interfaces it derives from. Each identifier is the address of an IID or of a function that
// returns one. IUnknown is answered by the class's first interface.
template <typename Interface, auto... Ids>
struct ComInterface {
  using Type = Interface;
};

// How a class counts its references.
enum class ComCounting {
  Apartment,    // a plain counter (one thread); the object deletes itself at zero
  Interlocked,  // reachable from several threads; deletes itself at zero
  Borrowed,     // counted, but lives where it was made (a stack object of a test)
};

namespace com_detail {

template <auto Id>
const IID& IidOf() {
  if constexpr (std::is_function_v<std::remove_pointer_t<decltype(Id)>>)
    return Id();
  else
    return *Id;
}

template <typename Entry>
struct Lookup;
template <typename Interface, auto... Ids>
struct Lookup<ComInterface<Interface, Ids...>> {
  template <typename Object>
  static IUnknown* Find(Object* object, REFIID riid) {
    if (!(IsEqualIID(riid, IidOf<Ids>()) || ...)) return nullptr;
    return static_cast<Interface*>(object);
  }
};

template <ComCounting Counting>
class Count {
 public:
  explicit Count(ULONG refs) : m_refs(refs) {}
  ULONG Add() { return ++m_refs; }
  ULONG Drop() { return --m_refs; }
  ULONG Get() const { return m_refs; }

 private:
  ULONG m_refs;
};
template <>
class Count<ComCounting::Interlocked> {
 public:
  explicit Count(ULONG refs) : m_refs(static_cast<LONG>(refs)) {}
  ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG Drop() { return static_cast<ULONG>(InterlockedDecrement(&m_refs)); }
  ULONG Get() const { return static_cast<ULONG>(m_refs); }

 private:
  volatile LONG m_refs;
};

}  // namespace com_detail

// The interfaces of a class, and the lookup of one of them by identifier.
template <typename First, typename... Rest>
class ComInterfaces : public First::Type, public Rest::Type... {
 protected:
  ComInterfaces() = default;
  virtual ~ComInterfaces() = default;
  ComInterfaces(const ComInterfaces&) = delete;
  ComInterfaces& operator=(const ComInterfaces&) = delete;

  // The interface `riid` names, without a reference added; IUnknown is `identity`. Null when
  // the class has no such interface.
  IUnknown* FindInterface(REFIID riid, IUnknown* identity) {
    if (IsEqualIID(riid, IID_IUnknown)) return identity;
    IUnknown* found = com_detail::Lookup<First>::Find(this, riid);
    ((found = found ? found : com_detail::Lookup<Rest>::Find(this, riid)), ...);
    return found;
  }
  IUnknown* Identity() { return static_cast<typename First::Type*>(this); }

  // The QueryInterface answer from a found interface.
  static ::HRESULT Answer(IUnknown* found, void** ppv) {
    *ppv = found;
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
  }
};

// A class that is never aggregated: its interfaces' IUnknown methods are its own.
template <ComCounting Counting, typename... Entries>
class ComObject : public ComInterfaces<Entries...> {
 public:
  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    return this->Answer(this->FindInterface(riid, this->Identity()), ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = m_count.Drop();
    if constexpr (Counting != ComCounting::Borrowed) {
      if (left == 0) delete this;
    }
    return left;
  }
  ULONG Refs() const { return m_count.Get(); }

 protected:
  // `refs`: the references the maker holds at once.
  explicit ComObject(ULONG refs = 0) : m_count(refs) {}

 private:
  com_detail::Count<Counting> m_count;
};

// A class an outer object may aggregate, on one thread: its interfaces' IUnknown methods go to
// the outer unknown (its own inner one when not aggregated), and only the inner unknown answers
// for the object itself, counts its references and deletes it.
template <typename... Entries>
class AggregatableComObject : public ComInterfaces<Entries...> {
 public:
  ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return m_outer->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_outer->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return m_outer->Release(); }

  // The object's own IUnknown: the one an outer object holds, and the object's identity.
  IUnknown* Inner() { return &m_inner; }

 protected:
  explicit AggregatableComObject(IUnknown* outer) : m_outer(outer ? outer : &m_inner) {}

 private:
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(AggregatableComObject& object) : m_object(object) {}
    ::HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      if (ppv == nullptr) return E_POINTER;
      return m_object.Answer(m_object.FindInterface(riid, this), ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --m_refs;
      if (left == 0) delete &m_object;
      return left;
    }

   private:
    AggregatableComObject& m_object;
    ULONG m_refs = 0;
  };

  InnerUnknown m_inner{*this};
  IUnknown* m_outer;
};

}  // namespace kolvane::platform::windows
