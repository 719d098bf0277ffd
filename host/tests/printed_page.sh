#!/bin/sh
# Prints a sample report on the test set-up's PDF printer (print_sample) and
# leaves its first page as a picture, screenshots/printed_page_1.png in the
# build folder, with the PDF and its text beside it.
# Usage: printed_page.sh BUILD_DIR, with Wine, the display and the printer
# set up as for the tests (scripts/env.sh: vx_start_runtime).
set -eu
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out="$build/screenshots"
mkdir -p "$out"
for tool in pdftoppm pdftotext; do
  command -v $tool >/dev/null 2>&1 || { echo "printed_page: $tool is missing (poppler-utils)"; exit 1; }
done

# The mark tells this job's PDF from the others in the printer's folders.
mark="vexsample-$$-$(date +%s%N)"
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
# The program's libraries lie in the product tree.
: "${WINEPATH:=$(winepath -w "$build/Vexlane" 2>/dev/null)}"
export WINEPATH
# Wine lists the printers of the CUPS daemon again in every process that
# loads its spooler. A daemon that has gone meanwhile (it serves the whole
# machine, and others stop it) is started again and the print tried again.
for attempt in 1 2 3 4; do
  rc=0
  "$source_dir/scripts/wine-run" "$build/test-bin/print_sample.exe" "$mark" || rc=$?
  if [ $rc -eq 3 ] && [ $attempt -lt 4 ]; then
    bash -c 'source "$1/scripts/env.sh" && vx_start_printer' _ "$source_dir" || true
    sleep 2
    continue
  fi
  [ $rc -eq 0 ] || { echo "printed_page: print_sample ended with $rc"; exit 1; }
  break
done

# The PDF printer writes the job into the printing user's folder, or its
# anonymous one, a moment after the job ends.
pdf=""
for _ in $(seq 300); do
  for f in $(find "$HOME/PDF" /root/PDF /var/spool/cups-pdf/ANONYMOUS -name '*.pdf' -newer "$stamp" 2>/dev/null); do
    if pdftotext "$f" - 2>/dev/null | grep -q "$mark"; then
      pdf=$f
      break 2
    fi
  done
  sleep 0.2
done
if [ -z "$pdf" ]; then
  echo "printed_page: no PDF carries $mark after 60 s"
  exit 1
fi
mv "$pdf" "$out/printed_page.pdf"
pdftotext -layout "$out/printed_page.pdf" "$out/printed_page.txt"
rm -f "$out/printed_page_1.png"
pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$out/printed_page.pdf" "$out/printed_page_1"
for text in "Vexlanes sample report" "Page 1 of 1"; do
  grep -q "$text" "$out/printed_page.txt" || { echo "printed_page: the page lacks \"$text\""; exit 1; }
done
[ -s "$out/printed_page_1.png" ] || { echo "printed_page: no picture"; exit 1; }
echo "printed page: $out/printed_page_1.png"
