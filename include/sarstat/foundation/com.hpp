// Minimal COM stand-ins: HRESULT, BSTR, VARIANT, IUnknown/IDispatch layouts,
// the reference-owning TevComPtr, the counted string TevBSTR and TevVariant.
//
// The library runs in hosts that speak COM. These types give the same binary
// shapes (an interface is a pointer to a table of virtual functions whose
// first three entries are QueryInterface, AddRef and Release) without any
// platform header. A BSTR here is UTF-8 text with a 32-bit byte count stored
// just before the first character and a terminating NUL.
#ifndef SARSTAT_FOUNDATION_COM_HPP
#define SARSTAT_FOUNDATION_COM_HPP

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "sarstat/export.h"
#include "sarstat/foundation/tev_result.hpp"

namespace TevCom {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;
using BSTR = char*;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;  // all 16 bits set
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};

/// Slots 0-2 of every interface.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

/// Slots 3-6: the automation methods. The library never calls them.
class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** info) = 0;
  virtual HRESULT GetIDsOfNames(const GUID& iid, char** names, std::uint32_t count,
                                std::uint32_t locale, std::int32_t* ids) = 0;
  virtual HRESULT Invoke(std::int32_t id, const GUID& iid, std::uint32_t locale,
                         std::uint16_t flags, void* params, void* result, void* excepInfo,
                         std::uint32_t* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct VARIANT {
  VARTYPE vt;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint16_t reserved3;
  union {
    std::int32_t lVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    void* byref;
    void* parray;
  };
};

}  // namespace TevCom

/// The host compatibility library's string and variant functions.
namespace HaskExports {
/// A new BSTR holding a copy of `text`; throws std::bad_alloc on failure.
SARSTAT_API TevCom::BSTR SysAllocString(std::string_view text);
/// Byte count of a BSTR (0 for null).
SARSTAT_API std::uint32_t SysStringLen(TevCom::BSTR text) noexcept;
/// Frees a BSTR made by SysAllocString; null is allowed.
SARSTAT_API void SysFreeString(TevCom::BSTR text) noexcept;
/// Sets the tag VT_EMPTY.
SARSTAT_API void VariantInit(TevCom::VARIANT* variant) noexcept;
/// Releases what the variant owns (strings freed, interfaces released;
/// by-reference values are not owned) and sets VT_EMPTY.
SARSTAT_API TevCom::HRESULT VariantClear(TevCom::VARIANT* variant) noexcept;
}  // namespace HaskExports

/// Owns one reference to a COM interface. Copying takes another reference
/// (AddRef), destruction and replacement give one back (Release).
template <class I>
class TevComPtr {
 public:
  TevComPtr() noexcept = default;
  /// Takes a new reference to `p` (AddRef).
  explicit TevComPtr(I* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  TevComPtr(const TevComPtr& other) noexcept : TevComPtr(other.p_) {}
  TevComPtr(TevComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~TevComPtr() { Reset(); }

  TevComPtr& operator=(const TevComPtr& other) noexcept {
    I* old = p_;
    p_ = other.p_;
    if (p_) p_->AddRef();  // take the new reference first: self-assignment is safe
    if (old) old->Release();
    return *this;
  }
  TevComPtr& operator=(TevComPtr&& other) noexcept {
    if (this != &other) {
      I* old = std::exchange(p_, std::exchange(other.p_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }

  /// Adopts a reference the caller already owns (no AddRef).
  void Attach(I* p) noexcept {
    I* old = std::exchange(p_, p);
    if (old) old->Release();
  }
  /// Gives up the reference without releasing it.
  [[nodiscard]] I* Detach() noexcept { return std::exchange(p_, nullptr); }
  /// Releases the reference, leaving the pointer empty.
  void Reset() noexcept {
    if (I* old = std::exchange(p_, nullptr)) old->Release();
  }

  I* Get() const noexcept { return p_; }
  /// Checks the pointer with Tev::CheckNullDereference before every call.
  I* operator->() const {
    Tev::CheckNullDereference(p_);
    return p_;
  }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

/// A counted, shared string for passing text to COM.
class SARSTAT_API TevBSTR {
 public:
  /// The shared, reference-counted storage of a TevBSTR.
  class SARSTAT_API BSTRData {
   public:
    explicit BSTRData(std::string_view text);
    BSTRData(const BSTRData&) = delete;
    BSTRData& operator=(const BSTRData&) = delete;
    void AddRef() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the last one frees the data.
    void Release() noexcept;
    TevCom::BSTR Get() const noexcept { return text_; }

   private:
    ~BSTRData();
    std::atomic<long> count_{1};
    TevCom::BSTR text_;
  };

  explicit TevBSTR(const std::string& text);
  TevBSTR(const TevBSTR& other) noexcept;
  TevBSTR& operator=(const TevBSTR& other) noexcept;
  ~TevBSTR();

  TevCom::BSTR Get() const noexcept { return data_->Get(); }
  std::string Text() const;

 private:
  BSTRData* data_;
};

/// A VARIANT that clears itself. Created VT_EMPTY.
class SARSTAT_API TevVariant {
 public:
  TevVariant() noexcept;
  TevVariant(const TevVariant&) = delete;
  TevVariant& operator=(const TevVariant&) = delete;
  ~TevVariant();

  /// Holds a copy of the string (VT_BSTR), after clearing what it held.
  void Set(const TevBSTR& text);
  /// Releases the value by its type and resets the tag to VT_EMPTY: a BSTR
  /// through HaskExports::SysFreeString, VT_DISPATCH and VT_UNKNOWN through
  /// Release, by-reference and array values through HaskExports::VariantClear;
  /// other types are only reset. Lets no exception out.
  void Clear() noexcept;

  const TevCom::VARIANT& Get() const noexcept { return value_; }
  TevCom::VARIANT* Ptr() noexcept { return &value_; }

 private:
  TevCom::VARIANT value_;
};

#endif  // SARSTAT_FOUNDATION_COM_HPP
