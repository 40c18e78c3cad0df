#!/usr/bin/env bash
# Checks the dynamic symbol table of libsarstat.so: the public interface is
# there, the internal helpers are not. Argument: path to libsarstat.so.
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt)

fail=0
for wanted in UpdateMajorProgress UpdateMinorProgress updatemajorprogress updateminorprogress \
              'ProgressMonitor::UpdateProgress' 'TevResult::LastError' 'TevFormat::TevFormat' \
              'okr::MemoryPool::GetPool' 'HaskExports::VariantClear' \
              'StatsDataArray::GetColumnsUsed' 'CompleteDataArray::GetDataColumnMajor' \
              'CompleteDataArray::InsertColumns' 'vtable for CompleteDataArray' \
              'IncompleteDataArray::GetDataColumnMajor' 'CompleteStringArray::SetColumnData' \
              'StatsDataInput::GetDerivationParameters' 'StatsDataFactoryResults::Copy' \
              'UniqueNameGenerator::UniqueName' PCAnal PlsAnl SetEngineThreads "$@"; do
  [ "$wanted" = "$lib" ] && continue
  if ! grep -qF -- "$wanted" <<<"$symbols"; then
    echo "missing export: $wanted"; fail=1
  fi
done
# Internal code lives in sarstat::engine, in anonymous namespaces or in
# detail namespaces of our own; none of it may be visible.
if leaked=$(grep -E '^sarstat::|\(anonymous namespace\)|^okr::PoolRegistry|^okr::detail::Pool' <<<"$symbols" \
            | grep -vE '^okr::detail::Pool(Allocate|Deallocate)\(' ); then
  echo "internal symbols exported:"; echo "$leaked"; fail=1
fi
exit $fail
