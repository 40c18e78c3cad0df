#!/usr/bin/env bash
# Opens the demo set's HTML reports in headless Chromium and checks that every
# plot was drawn: the page's own error hook stayed silent (data-report-errors
# is 0 once data-report-state is "done") and each plot's element holds an SVG
# with drawn marks (data-drawn, set by the page after vega-embed finished).
# Takes a screenshot of each report beside it. Exits 77 (skipped) when there
# is no Chromium or the program was built without the plotting scripts.
# Usage: report_browser_test.sh SARSTAT DEMO_CSV OUTPUT_DIR
set -uo pipefail

sarstat=$1 demo=$2 out=$3
browser=""
for candidate in chromium chromium-browser; do
  if command -v "$candidate" >/dev/null 2>&1; then browser=$(command -v "$candidate"); break; fi
done
if [ -z "$browser" ]; then
  echo "SKIPPED: no Chromium on this machine (scripts/install-deps.sh test installs it)"
  exit 77
fi

rm -rf "$out" && mkdir -p "$out"
# Ten compounds of the demo set, renamed, as new compounds and queries.
head -n 1 "$demo" >"$out/new.csv"
sed -n '2~100p' "$demo" | head -n 10 | sed 's/^/new-/' >>"$out/new.csv"

probe=$("$sarstat" describe "$demo" --report "$out/probe.html" 2>&1 >/dev/null)
if [[ $probe == *"--report is not available"* ]]; then
  echo "SKIPPED: $sarstat was built without the plotting scripts: $probe"
  exit 77
fi
rm -f "$out/probe.html"

run() {  # NAME ARGS...: writes NAME.html
  local name=$1
  shift
  if ! "$sarstat" "$@" --report "$out/$name.html" >"$out/$name.txt" 2>"$out/$name.err"; then
    echo "FAIL: sarstat $* --report: $(cat "$out/$name.err")"
    return 1
  fi
}
failed=0
run describe describe "$demo" --response pAct --classes potency || failed=1
run pca pca "$demo" --response pAct --classes potency --project "$out/new.csv" || failed=1
run neighbors neighbors "$demo" --exclude pAct,potency || failed=1
run neighbors-query neighbors "$demo" --exclude pAct,potency --query "$out/new.csv" || failed=1
# Five validation groups rather than leave-one-out keep the sanitized build quick.
run mlr mlr "$demo" --response pAct --exclude potency --validate groups:5 || failed=1
run pls pls "$demo" --response pAct --classes potency --auto-components --validate groups:5 ||
  failed=1
run da da "$demo" --response pAct --classes potency --select forward --validate groups:5 ||
  failed=1
# Names that break a page whose escaping is wrong: a column "</script><!--x",
# compounds with quotes, ampersands, U+2028 and non-ASCII letters.
printf '%s\n' 'id,pIC50 <µM>,class,Mol&Wt,"log ""P""",</script><!--x,ΔHf' \
  '<b>c&1</b>,5.13,a<b,301.7,2.31,0.137,-12.9' 'c2 </script><!--,6.02,ß&",288.4,1.87,0.411,-10.3' \
  $'α\u2028β,7.41,a<b,412.9,3.05,0.255,-15.1' '"c""4""",6.50,ß&",320.0,2.50,0.333,-11.0' \
  "O'Brien-5,5.88,a<b,356.2,2.66,0.390,-11.7" 'c6 & co,4.97,ß&",275.3,1.42,0.178,-9.6' \
  'c7,7.06,a<b,398.8,3.71,0.301,-14.2' >"$out/awkward-names.csv"
run awkward-names pca "$out/awkward-names.csv" --response 'pIC50 <µM>' --classes class || failed=1
((failed)) && exit 1

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars --virtual-time-budget=30000)
if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi

# Each report's DOM after drawing, and its screenshot, all at once.
pids=()
for html in "$out"/*.html; do
  name=$(basename "$html" .html)
  (timeout 120 "$browser" "${flags[@]}" --user-data-dir="$(mktemp -d)" --dump-dom \
     "file://$html" >"$out/$name.dom" 2>"$out/$name.chromium.log") &
  pids+=($!)
  (timeout 120 "$browser" "${flags[@]}" --user-data-dir="$(mktemp -d)" --window-size=1400,2400 \
     --screenshot="$out/$name.png" "file://$html" >/dev/null 2>>"$out/$name.chromium.log") &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

for html in "$out"/*.html; do
  name=$(basename "$html" .html)
  dom="$out/$name.dom"
  plots=$(grep -o 'id="plot-[^"]*"' "$html" | wc -l)
  drawn=$(grep -o 'data-drawn="[1-9][0-9]*"' "$dom" | wc -l)
  svgs=$(grep -o 'id="plot-[^"]*" data-drawn="[0-9]*"><div class="chart-wrapper"[^>]*><svg' "$dom" |
         wc -l)
  state=$(grep -o 'data-report-state="[a-z]*"' "$dom" | head -n 1)
  errors=$(grep -o 'data-report-errors="[0-9]*"' "$dom" | head -n 1)
  size=$(stat -c %s "$html")
  shot=$([ -s "$out/$name.png" ] && echo "$out/$name.png" || echo "none")
  if [ "$state" != 'data-report-state="done"' ] || [ "$errors" != 'data-report-errors="0"' ] ||
     [ "$plots" -eq 0 ] || [ "$drawn" -ne "$plots" ] || [ "$svgs" -ne "$plots" ] ||
     [ "$shot" = none ]; then
    echo "FAIL: $name: $state $errors, $drawn of $plots plots drawn, $svgs SVGs, screenshot $shot"
    grep -o '<p id="report-errors"[^<]*' "$dom" | head -n 5
    failed=1
  elif [ "$name" = awkward-names ] && ! grep -q '<td>&lt;/script&gt;&lt;!--x</td>' "$dom"; then
    echo "FAIL: $name: the column </script><!--x is not in the loadings table as text"
    failed=1
  else
    echo "ok: $name: $plots plots drawn, $size bytes, screenshot $shot"
  fi
done
exit $failed
