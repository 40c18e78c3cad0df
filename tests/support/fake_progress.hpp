// A recording fake of the host's progress interface, shared by every suite
// that drives progress (the foundation tests and the engines' cancel tests).
#ifndef SARSTAT_TESTS_FAKE_PROGRESS_HPP
#define SARSTAT_TESTS_FAKE_PROGRESS_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sarstat/foundation/progress.hpp"

namespace sarstat_test {

/// One ReportProgress call as the host saw it.
struct ProgressCall {
  std::int32_t percent;
  std::int32_t total;
  TevCom::VARTYPE type;
  std::string text;  // the BSTR's text when type is VT_BSTR
  TevCom::VARIANT_BOOL answerOnEntry;
};

/// Counts references exactly and records every ReportProgress call. `answer`
/// is written to the answer word (nothing is written when it is empty),
/// except that from call number `stopAtCall` on (counted from 1; 0 = never)
/// the answer is 0, "stop"; `result` is returned; `onReport` runs before
/// returning (it may throw, or change `result`).
/// Created with one reference held by the creator; deletes itself when the
/// count reaches 0 only if `selfDelete` is set, so tests on the stack can
/// inspect the count afterwards.
class FakeProgress final : public ISBProgressMonitor {
 public:
  std::vector<ProgressCall> calls;
  std::optional<TevCom::VARIANT_BOOL> answer = TevCom::VARIANT_TRUE;
  TevCom::HRESULT result = 0;
  std::function<void(const ProgressCall&)> onReport;
  long stopAtCall = 0;
  long references = 1;
  long addRefs = 0;
  long releases = 0;

  TevCom::HRESULT QueryInterface(const TevCom::GUID&, void** object) override {
    *object = nullptr;
    return static_cast<TevCom::HRESULT>(0x80004002u);  // E_NOINTERFACE
  }
  TevCom::ULONG AddRef() override {
    ++addRefs;
    return static_cast<TevCom::ULONG>(++references);
  }
  TevCom::ULONG Release() override {
    ++releases;
    return static_cast<TevCom::ULONG>(--references);
  }
  TevCom::HRESULT GetTypeInfoCount(std::uint32_t*) override { return 0; }
  TevCom::HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void**) override { return 0; }
  TevCom::HRESULT GetIDsOfNames(const TevCom::GUID&, char**, std::uint32_t, std::uint32_t,
                                std::int32_t*) override {
    return 0;
  }
  TevCom::HRESULT Invoke(std::int32_t, const TevCom::GUID&, std::uint32_t, std::uint16_t, void*,
                         void*, void*, std::uint32_t*) override {
    return 0;
  }
  TevCom::HRESULT ReportProgress(std::int32_t percent, std::int32_t total, TevCom::VARIANT status,
                                 TevCom::VARIANT_BOOL* answerWord) override {
    ProgressCall call{percent, total, status.vt, {}, *answerWord};
    if (status.vt == TevCom::VT_BSTR) {
      call.text.assign(status.bstrVal, HaskExports::SysStringLen(status.bstrVal));
    }
    calls.push_back(call);
    if (stopAtCall > 0 && static_cast<long>(calls.size()) >= stopAtCall) {
      *answerWord = 0;
    } else if (answer) {
      *answerWord = *answer;
    }
    if (onReport) onReport(call);
    return result;
  }
};

/// Hands `fake` to `monitor` the way a host does: a new reference moved in.
inline void Attach(ProgressMonitor& monitor, FakeProgress& fake) {
  monitor.SetProgressMonitor(TevComPtr<ISBProgressMonitor>(&fake));
}

}  // namespace sarstat_test

#endif  // SARSTAT_TESTS_FAKE_PROGRESS_HPP
