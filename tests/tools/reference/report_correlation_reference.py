# The correlation matrix that report_test.cpp expects of describe's report on
# its fixture table (kTable there): Pearson's r by numpy over the rows with a
# value in every column (the row "c""4""" lacks one), the response last.
# Run with Debian's /usr/bin/python3 (python3-numpy).
import numpy as np

rows = [  # Mol&Wt, log "P", </script><!--x, ΔHf, pIC50 <µM>
    (301.7, 2.31, 0.137, -12.9, 5.13),
    (288.4, 1.87, 0.411, -10.3, 6.02),
    (412.9, 3.05, 0.255, -15.1, 7.41),
    (356.2, 2.66, 0.390, -11.7, 5.88),
    (275.3, 1.42, 0.178, -9.6, 4.97),
    (398.8, 3.71, 0.301, -14.2, 7.06),
    (333.1, 2.02, 0.469, -13.3, 6.35),
    (367.5, 2.94, 0.222, -12.1, 6.71),
]
r = np.corrcoef(np.array(rows).T)
for row in r:
    print(", ".join(f"{v:.17g}" for v in row) + ",")
