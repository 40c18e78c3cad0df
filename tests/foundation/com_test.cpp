/*
 * Checks the COM helpers by counting: a fake interface records its references, and each step
 * compares the count with the number of live owners. Smart pointers, strings and variants are
 * copied, moved, replaced and cleared, often inside an inner block so that the checks after it see
 * the effect of the destructors. The variant tests also plant raw values to see which types are
 * released when cleared.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_progress.hpp"
#include "sarstat/foundation/com.hpp"

namespace {

using sarstat_test::FakeProgress;

TEST(TevComPtr, CountsReferencesExactly) {
  FakeProgress fake;  // one reference held by the test
  {
    TevComPtr<ISBProgressMonitor> a(&fake);
    EXPECT_EQ(fake.references, 2);
    TevComPtr<ISBProgressMonitor> b(a);  // copy: AddRef
    EXPECT_EQ(fake.references, 3);
    // The reference passes from b to c, so the count stays at 3 and b is left empty for the
    // assignment further down.
    TevComPtr<ISBProgressMonitor> c(std::move(b));  // move: no AddRef
    EXPECT_EQ(fake.references, 3);
    EXPECT_FALSE(b);
    c = c;  // self-assignment keeps the count
    EXPECT_EQ(fake.references, 3);
    b = a;  // assignment to empty: AddRef
    EXPECT_EQ(fake.references, 4);
    b = TevComPtr<ISBProgressMonitor>();  // replacement: Release
    EXPECT_EQ(fake.references, 3);
    // From here until d adopts it, only raw carries this reference; without the Attach below it
    // would never be released and the final count would stay above 1.
    ISBProgressMonitor* raw = c.Detach();  // gives the reference up without Release
    EXPECT_EQ(fake.references, 3);
    TevComPtr<ISBProgressMonitor> d;
    d.Attach(raw);  // adopts it without AddRef
    EXPECT_EQ(fake.references, 3);
  }
  // a and d each release one reference at the end of the block, taking the count from 3 to 1.
  EXPECT_EQ(fake.references, 1);
  EXPECT_EQ(fake.addRefs, fake.releases);
}

TEST(TevComPtr, CallThroughEmptyPointerThrows) {
  TevComPtr<ISBProgressMonitor> empty;
  EXPECT_THROW((void)empty->AddRef(), TevResult);
}

TEST(TevBSTR, SharesOneCountedCopyOfTheText) {
  // The explicit length, 6 + 1 + 4 = 11, keeps the text after the embedded null, which a plain C
  // string would cut off.
  TevBSTR a(std::string("status\0text", 11));
  TevBSTR b(a);
  // Equal pointers, not just equal text, show that the copy shares the buffer.
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(HaskExports::SysStringLen(a.Get()), 11u);
  EXPECT_EQ(b.Text(), std::string("status\0text", 11));
  TevBSTR c("other");
  c = a;
  EXPECT_EQ(c.Get(), a.Get());
}

TEST(TevVariant, HoldsItsOwnCopyOfAString) {
  TevVariant v;
  EXPECT_EQ(v.Get().vt, TevCom::VT_EMPTY);
  {
    // text is destroyed before v is read, so v passes only with a string of its own.
    TevBSTR text("Regression");
    v.Set(text);
  }
  ASSERT_EQ(v.Get().vt, TevCom::VT_BSTR);
  EXPECT_STREQ(v.Get().bstrVal, "Regression");
  v.Set(TevBSTR("again"));  // the first string is freed (the leak checker sees it otherwise)
  EXPECT_STREQ(v.Get().bstrVal, "again");
  v.Clear();
  EXPECT_EQ(v.Get().vt, TevCom::VT_EMPTY);
}

// A fake interface whose Release can be told to throw.
struct Counted final : TevCom::IUnknown {
  long references = 1;
  bool throwOnRelease = false;
  TevCom::HRESULT QueryInterface(const TevCom::GUID&, void**) override { return -1; }
  TevCom::ULONG AddRef() override { return static_cast<TevCom::ULONG>(++references); }
  TevCom::ULONG Release() override {
    // Counts down before throwing, so a failed release still shows in references. Nothing is
    // deleted at zero because the tests keep these objects on the stack.
    --references;
    if (throwOnRelease) throw std::runtime_error("release failed");
    return static_cast<TevCom::ULONG>(references);
  }
};

TEST(TevVariant, ClearReleasesByTypeAndLetsNothingOut) {
  struct Case {
    TevCom::VARTYPE vt;
    long referencesAfter;
  };
  // An interface is released; a by-reference or array value, or a plain
  // number, is not owned and only reset.
  for (const Case c : {Case{TevCom::VT_UNKNOWN, 1}, Case{TevCom::VT_DISPATCH, 1},
                       Case{TevCom::VT_UNKNOWN | TevCom::VT_BYREF, 2},
                       Case{TevCom::VT_I4 | TevCom::VT_ARRAY, 2}, Case{TevCom::VT_I4, 2}}) {
    Counted unknown;
    unknown.references = 2;
    TevVariant v;
    // Writing through Ptr() skips Set and adds no reference, so the variant takes over one of the
    // two counted above.
    v.Ptr()->vt = c.vt;
    v.Ptr()->punkVal = &unknown;
    v.Clear();
    EXPECT_EQ(v.Get().vt, TevCom::VT_EMPTY) << c.vt;
    EXPECT_EQ(unknown.references, c.referencesAfter) << c.vt;
  }
  Counted throwing;
  throwing.references = 2;
  throwing.throwOnRelease = true;
  TevVariant v;
  v.Ptr()->vt = TevCom::VT_UNKNOWN;
  v.Ptr()->punkVal = &throwing;
  EXPECT_NO_THROW(v.Clear());
  EXPECT_EQ(v.Get().vt, TevCom::VT_EMPTY);
  // The count fell from 2 to 1 before the throw, and the type was still reset.
  EXPECT_EQ(throwing.references, 1);
}

TEST(HaskExports, VariantClearFreesStringsAndReleasesInterfaces) {
  TevCom::VARIANT v;
  HaskExports::VariantInit(&v);
  v.vt = TevCom::VT_BSTR;
  v.bstrVal = HaskExports::SysAllocString("abc");
  EXPECT_EQ(HaskExports::VariantClear(&v), 0);
  EXPECT_EQ(v.vt, TevCom::VT_EMPTY);
  Counted unknown;
  v.vt = TevCom::VT_UNKNOWN;
  v.punkVal = &unknown;
  unknown.references = 2;
  HaskExports::VariantClear(&v);
  EXPECT_EQ(unknown.references, 1);
  // A null string is accepted: freeing it does nothing and its length is 0.
  HaskExports::SysFreeString(nullptr);
  EXPECT_EQ(HaskExports::SysStringLen(nullptr), 0u);
}

}  // namespace
