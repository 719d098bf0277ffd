# The product tree the proxy benches run in, sourced by them:
#   proxy_bench_tree TREE  copies the installed product to TREE; its proxy
#   template uses every section, and the web engine looks nothing up.
proxy_bench_tree() {
  local tree=$1
  rm -rf "$tree" && cp -r "$VX_BUILD_DIR/Vexlane" "$tree"
  mkdir -p "$tree/vxm_prox/template" "$tree/vxm_log/datfiles"
  {
    printf '<HTML>\r\n'
    for s in TopWeekdays TopHours TopExtensions TopSuffixes TopCountries TopForms TopDownloads TopDocuments \
      TopDirectory TopCompanies TopVisitedSites TopReferers TopBrowsers TopPlatforms TopCities TopStates TopVisitors \
      TopServerErrors TopClientErrors TopFormErrors GeneralStats TechnicalStats ActivityStats TopSpiders TopNetscape \
      TopExplorer TopUploads TopAuthUsers TopBandwidth TopUsers TopSearchEngines TopSearchKeywords \
      DetailedProxyStatus SummaryProxyStatus; do
      printf '%%%%%sBeginChapter%%%%\r\n%%%%%sBeginSection[TABLE, {%s <%s>}]%%%%\r\n' "$s" "$s" "$s" "$s"
      printf '<TABLE><TR><TD>%%%%%sLabel[50]%%%%</TD></TR></TABLE>\r\n%%%%%sEndSection%%%%\r\n%%%%%sEndChapter%%%%\r\n' \
        "$s" "$s" "$s"
    done
    printf '</HTML>\r\n'
  } >"$tree/vxm_prox/template/template.var"
  python3 - "$tree/vxm_log/vxm_log.ini" <<'PY'
import sys, re
p = sys.argv[1]
s = open(p, newline="").read()
s = re.sub(r"(\[Defaults\]\r?\n)", r"\1DisableServerLookup=1\r\n", s, count=1, flags=re.I)
open(p, "w", newline="").write(s)
PY
}
