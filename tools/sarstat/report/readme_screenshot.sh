#!/usr/bin/env bash
# Makes the README's picture of a report, tools/sarstat/report/pca_report.png:
# the scores and loadings of `sarstat pca` on the demo set, from a screenshot
# of the whole page in headless Chromium, cut to those plots and reduced to
# 64 colours (Debian's python3-pil).
# Usage: tools/sarstat/report/readme_screenshot.sh [SARSTAT]   (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/../../.."
sarstat=${1:-build/release/tools/sarstat}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sarstat" pca tools/demo-data/chembl_demo.csv --response pAct --classes potency \
  --report "$work/pca.html" >/dev/null
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars --virtual-time-budget=30000)
if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi
chromium "${flags[@]}" --user-data-dir="$work/profile" --window-size=1400,2400 \
  --screenshot="$work/page.png" "file://$work/pca.html" 2>/dev/null
/usr/bin/python3 - "$work/page.png" tools/sarstat/report/pca_report.png <<'PY'
import sys
from PIL import Image
page = Image.open(sys.argv[1]).convert("RGB")
# The "Scores and loadings" section: its two plots of PC1 and PC2.
page.crop((20, 1020, 1240, 1515)).quantize(64).save(sys.argv[2], optimize=True)
PY
echo "wrote tools/sarstat/report/pca_report.png"
