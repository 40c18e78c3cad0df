// Compounds to which a result is applied: the table of new compounds that pca
// projects onto its components, or of the queries whose neighbours are looked
// up among the compounds analysed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host_table.hpp"
#include "scaling.hpp"

namespace sarstat_cli {

// Reads the file through the same path as the analysed table, with the same
// missing-value tokens (those of `reading`, the analysed table's options) but
// no column dropped, and takes from it, by name, the columns `reference` was
// analysed with (after its drops), in its order. Its compounds are named by
// the column of the same name as the reference's identifier column, or
// numbered when the reference's rows were (--id none). The reference's
// response and classes columns are read too where the file has them. Rows
// with a missing value in one of the columns are dropped and recorded as for
// the analysed table; the warnings about the compound names go to `err`; at
// least one row must be left for `use` (the command and option, for the
// message). Throws InputError naming every column the file lacks, then for a
// missing identifier column.
HostTable LoadNewCompounds(const std::string& path, const HostTable& reference,
                           const TableOptions& reading, const std::string& use, std::ostream& err);

// The values of `table` scaled as `reference` was: (value - offset) / scale
// with the reference's offset and scale of each column, rows × columns,
// column-major. Throws InputError naming the compound and column of a value
// whose scaled form is above 1e150 in magnitude, too large for the sums of
// squares computed with it.
std::vector<double> ScaleLikeReference(const HostTable& table, const ScaledColumns& reference,
                                       const std::string& referenceFile);

}  // namespace sarstat_cli
