#include "sarstat/foundation/com.hpp"

#include <cstring>
#include <limits>
#include <new>

namespace {

// A BSTR's storage: the byte count, then the text and a NUL. The BSTR points
// at the text.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* Header(TevCom::BSTR text) noexcept {
  return reinterpret_cast<std::uint32_t*>(text - kPrefix);
}

}  // namespace

namespace HaskExports {

TevCom::BSTR SysAllocString(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - kPrefix - 1) {
    throw std::bad_alloc();
  }
  char* block = static_cast<char*>(::operator new(kPrefix + text.size() + 1));
  const auto length = static_cast<std::uint32_t>(text.size());
  std::memcpy(block, &length, kPrefix);
  if (!text.empty()) std::memcpy(block + kPrefix, text.data(), text.size());
  block[kPrefix + text.size()] = '\0';
  return block + kPrefix;
}

std::uint32_t SysStringLen(TevCom::BSTR text) noexcept {
  if (text == nullptr) return 0;
  std::uint32_t length;
  std::memcpy(&length, Header(text), kPrefix);
  return length;
}

void SysFreeString(TevCom::BSTR text) noexcept {
  if (text != nullptr) ::operator delete(static_cast<void*>(Header(text)));
}

void VariantInit(TevCom::VARIANT* variant) noexcept {
  std::memset(variant, 0, sizeof *variant);
  variant->vt = TevCom::VT_EMPTY;
}

TevCom::HRESULT VariantClear(TevCom::VARIANT* variant) noexcept {
  if (variant == nullptr) return static_cast<TevCom::HRESULT>(TevCode::kInvalidArg);
  const TevCom::VARTYPE vt = variant->vt;
  // By-reference values point at storage the variant does not own, and this
  // stand-in has no safe arrays of its own: both are only reset.
  if ((vt & (TevCom::VT_BYREF | TevCom::VT_ARRAY)) == 0) {
    switch (vt) {
      case TevCom::VT_BSTR: SysFreeString(variant->bstrVal); break;
      case TevCom::VT_UNKNOWN:
        if (variant->punkVal) variant->punkVal->Release();
        break;
      case TevCom::VT_DISPATCH:
        if (variant->pdispVal) variant->pdispVal->Release();
        break;
      default: break;
    }
  }
  VariantInit(variant);
  return 0;
}

}  // namespace HaskExports

TevBSTR::BSTRData::BSTRData(std::string_view text) : text_(HaskExports::SysAllocString(text)) {}

TevBSTR::BSTRData::~BSTRData() {
  HaskExports::SysFreeString(text_);
}

void TevBSTR::BSTRData::Release() noexcept {
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

TevBSTR::TevBSTR(const std::string& text) : data_(new BSTRData(text)) {}

TevBSTR::TevBSTR(const TevBSTR& other) noexcept : data_(other.data_) {
  data_->AddRef();
}

TevBSTR& TevBSTR::operator=(const TevBSTR& other) noexcept {
  other.data_->AddRef();
  data_->Release();
  data_ = other.data_;
  return *this;
}

TevBSTR::~TevBSTR() {
  data_->Release();
}

std::string TevBSTR::Text() const {
  return std::string(Get(), HaskExports::SysStringLen(Get()));
}

TevVariant::TevVariant() noexcept {
  HaskExports::VariantInit(&value_);
}

TevVariant::~TevVariant() {
  Clear();
}

void TevVariant::Set(const TevBSTR& text) {
  TevCom::BSTR copy = HaskExports::SysAllocString(
      std::string_view(text.Get(), HaskExports::SysStringLen(text.Get())));
  Clear();
  value_.vt = TevCom::VT_BSTR;
  value_.bstrVal = copy;
}

void TevVariant::Clear() noexcept {
  try {
    const TevCom::VARTYPE vt = value_.vt;
    if ((vt & (TevCom::VT_BYREF | TevCom::VT_ARRAY)) != 0) {
      HaskExports::VariantClear(&value_);
    } else if (vt == TevCom::VT_BSTR) {
      HaskExports::SysFreeString(value_.bstrVal);
    } else if (vt == TevCom::VT_DISPATCH) {
      if (value_.pdispVal) value_.pdispVal->Release();
    } else if (vt == TevCom::VT_UNKNOWN) {
      if (value_.punkVal) value_.punkVal->Release();
    }
  } catch (...) {
    // A Release that throws must not escape a destructor: the failure is
    // turned into a result whose text is taken and dropped.
    try {
      (void)Tev::CurrentExceptionAsResult().Description();
    } catch (...) {
    }
  }
  HaskExports::VariantInit(&value_);
}
