// Which side of the progress call an exception came from.
//
// ProgressMonitor::UpdateProgress calls into the host, and it allocates
// around that call (the status text's BSTR, the error object of a failing
// HRESULT). An engine must let the host's exceptions pass through it but must
// turn its own allocation failures into a status. The monitor marks the span
// of the host's ReportProgress call on the calling thread; an exception that
// leaves the span open was thrown by the host.
#ifndef SARSTAT_FOUNDATION_PROGRESS_HOST_HPP
#define SARSTAT_FOUNDATION_PROGRESS_HOST_HPP

namespace sarstat::foundation {

/// Forgets any span left open by an earlier exception; call before a
/// progress update whose exceptions are to be told apart.
void ForgetHostReport() noexcept;

/// True when the last progress update on this thread entered the host's
/// ReportProgress and did not return from it: the exception in flight came
/// from the host.
bool HostReportUnfinished() noexcept;

}  // namespace sarstat::foundation

#endif  // SARSTAT_FOUNDATION_PROGRESS_HOST_HPP
