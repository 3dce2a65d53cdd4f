#!/usr/bin/env bash
# The HTML report in a real browser: headless Chromium renders the sample
# log's report, and a probe (added to a copy, never to the report) reads
# what it laid out: one bar per day and per hour with that group's figure,
# bar lengths in proportion to the figures, no horizontal scrolling at a
# phone's width, nothing loaded, and a page that prints. The reports of a
# 93-year log and of one whose stamps run back 11,000 times stay under
# 2 MiB; in none of them is a chart's label cut at either edge.
# usage: html_browser_test.sh LISTER CHROMIUM WORK_DIR
set -uo pipefail
lister=$1 chromium=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
browser_flags=(--headless --disable-gpu --disable-quic --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --hide-scrollbars --user-data-dir="$work/profile")
# The sandbox needs user namespaces that root does not get.
[[ $(id -u) == 0 ]] && browser_flags+=(--no-sandbox)
browser() { timeout 120 "$chromium" "${browser_flags[@]}" "$@" 2>>"$work/browser.err"; }

# A long log name, as a deep folder gives: the report names it, and must
# wrap it rather than widen the page.
long_name="$work/a-log-kept-in-a-deep-folder-with-a-long-name-$(printf 'x%.0s' {1..60}).log"
cp "$sample" "$long_name" || exit 1
TZ=UTC0 "$lister" --html "$work/report.html" "$long_name" || exit 1
TZ=UTC0 "$lister" --csv "$sample" | tail -n +2 >"$work/listing.csv" || exit 1

# log_of < DAYS: a dialled session of 20 hours at 10:00 on each "DD.MM"
# read from standard input, with remotes long and short in turn.
log_of() {
  awk 'BEGIN { split("2:5020/1@fidonet 2:5020/1234.5678@fidonet 2:463/68@fidonet", r, " ") }
    { remote = r[NR % 3 + 1]
      printf "%s 10:00:00 Dial: %s (555-0100) |\nCONNECT 33600/ARQ\n", $1, remote
      printf "%s 10:00:01 Remote system:\n%s 10:00:01 %s Hub, Sysop A\n", $1, $1, remote
      printf "%s 06:00:00 End EMSI session: 45/218\n", $1 }'
}
# 93 years (1934 to 2026), three days a month; stamps that run back 11,000
# times (1 July, then 1 January).
for ((y = 0; y < 93; ++y)); do
  for m in 01 02 03 04 05 06 07 08 09 10 11 12; do printf '01.%s\n11.%s\n21.%s\n' $m $m $m; done
done | log_of >"$work/93_years.log"
for ((i = 0; i < 11000; ++i)); do printf '01.07\n01.01\n'; done | log_of >"$work/out_of_order.log"
for log in 93_years out_of_order; do
  TZ=UTC0 "$lister" --end-date 2026-12-31 --html "$work/$log.html" "$work/$log.log" \
    2>"$work/$log.err" || fail "$log: the lister failed: $(cat "$work/$log.err")"
  size=$(wc -c <"$work/$log.html")
  ((size < 2 * 1024 * 1024)) || fail "$log: the page is $size bytes"
done
[[ $(grep -c 'out of order' "$work/out_of_order.err") == 1 ]] ||
  fail "out of order: not said once: $(cat "$work/out_of_order.err")"

# The probe: for every bar of every chart, the chart, its key, its figure,
# the lengths of its parts as laid out, and the figure written on it; each
# text of a chart that reaches past the chart's edges. It runs inside a frame of the width tried (a headless window is at least 500
# pixels wide) and writes into the page around the frame.
cat >"$work/probe.js" <<'EOF'
<script>
(function () {
  var lines = ['page ' + document.documentElement.scrollWidth + ' ' +
               window.innerWidth,
               'resources ' + performance.getEntriesByType('resource').length];
  document.querySelectorAll('section').forEach(function (section) {
    section.querySelectorAll('g.bar').forEach(function (bar) {
      var high = 0, wide = 0;
      bar.querySelectorAll('rect').forEach(function (rect) {
        var box = rect.getBoundingClientRect();
        high += box.height;
        wide += box.width;
      });
      var figure = bar.querySelector('text.figure');
      lines.push(['bar', section.id, bar.dataset.key, bar.dataset.value,
                  high.toFixed(2), wide.toFixed(2),
                  figure ? figure.textContent : '-'].join(' '));
    });
    section.querySelectorAll('svg').forEach(function (svg) {
      var frame = svg.viewBox.baseVal;
      svg.querySelectorAll('text').forEach(function (text) {
        var box = text.getBBox();
        if (box.x < frame.x - 0.5 || box.y < frame.y - 0.5 ||
            box.x + box.width > frame.x + frame.width + 0.5 ||
            box.y + box.height > frame.y + frame.height + 0.5) {
          lines.push(['cut', section.id, JSON.stringify(text.textContent),
                      box.x.toFixed(1), box.width.toFixed(1)].join(' '));
        }
      });
    });
  });
  var out = parent.document.createElement('pre');
  out.id = 'probe';
  out.textContent = lines.join(String.fromCharCode(10));
  parent.document.body.appendChild(out);
})();
</script>
EOF
# probe REPORT NAME: REPORT with the probe, rendered at a phone's width and
# at a desktop's, each probe's lines in $work/probe_NAME_WIDTH.
probe() {
  local report=$1 name=$2 framed width
  # The report with the probe, as the frame's document.
  framed=$({
    grep -v -e '^</body>$' -e '^</html>$' "$report"
    cat "$work/probe.js"
    printf '</body>\n</html>\n'
  } | sed 's/&/\&amp;/g; s/"/\&quot;/g')
  for width in 360 1000; do
    printf '<!DOCTYPE html>\n<body style="margin:0"><iframe width="%s" height="3000" srcdoc="%s"></iframe></body>\n' \
      "$width" "$framed" >"$work/probed_${name}_$width.html"
    browser --window-size=1100,3100 --dump-dom "file://$work/probed_${name}_$width.html" \
      >"$work/dom_${name}_$width.html"
    sed -n '/<pre id="probe">/,/<\/pre>/p' "$work/dom_${name}_$width.html" |
      sed 's/<pre id="probe">//; s|</pre>.*||' >"$work/probe_${name}_$width"
    grep -q '^bar ' "$work/probe_${name}_$width" ||
      { fail "$name, width $width: the browser rendered no bars"; continue; }
    read -r _ page viewport < <(grep '^page ' "$work/probe_${name}_$width")
    ((page <= viewport && viewport == width)) ||
      fail "$name, width $width: the page is $page pixels wide in a $viewport-pixel frame"
    grep -qx 'resources 0' "$work/probe_${name}_$width" ||
      fail "$name, width $width: the report loaded something: $(grep resources "$work/probe_${name}_$width")"
    ! grep -q '^cut ' "$work/probe_${name}_$width" ||
      fail "$name, width $width: labels cut: $(grep '^cut ' "$work/probe_${name}_$width" | head -5)"
  done
}
probe "$work/report.html" sample
probe "$work/93_years.html" 93_years
probe "$work/out_of_order.html" out_of_order
probe=$work/probe_sample_360

# One bar per day, carrying the day's sessions, as the listing counts them.
cut -c1-10 "$work/listing.csv" | uniq -c | awk '{ print $2, $1 }' >"$work/want_days"
awk '$2 == "sessions-per-day" { print $3, $4 }' "$probe" >"$work/got_days"
cmp -s "$work/want_days" "$work/got_days" ||
  fail "sessions per day: $(diff "$work/want_days" "$work/got_days" | head -5)"
awk '$2 == "sessions-per-day" && $7 != $4 { print }' "$probe" >"$work/bad"
[[ ! -s $work/bad ]] || fail "bars whose figure is not their count: $(cat "$work/bad")"
# Twenty-four hours, each with its calls.
cut -c12-13 "$work/listing.csv" | sort | uniq -c | awk '{ print $2, $1 }' >"$work/hours"
awk '$2 == "calls-by-hour" { print $3, $4 }' "$probe" >"$work/got_hours"
[[ $(wc -l <"$work/got_hours") == 24 ]] || fail "not 24 hour bars"
grep -v ' 0$' "$work/got_hours" | cmp -s "$work/hours" - ||
  fail "calls by hour: $(grep -v ' 0$' "$work/got_hours" | diff "$work/hours" - | head -5)"
# Lengths as laid out in proportion to the figures: the same pixels per
# session (per second online) in each chart, within the rounding.
for chart in sessions-per-day calls-by-hour online-per-day top-remotes; do
  awk -v chart="$chart" '
    $2 != chart || $4 == 0 { next }
    { size = chart == "top-remotes" ? $6 : $5; r = size / $4
      if (size <= 0) bad = bad " " $3 " not drawn"
      if (min == "" || r < min) min = r; if (r > max) max = r; n++ }
    END { if (n == 0) print chart ": no bars"
          else if (bad != "") print chart ":" bad
          else if ((max - min) * 400 > max) print chart ": lengths out of proportion", min, max }
  ' "$probe" >"$work/bad"
  [[ ! -s $work/bad ]] || fail "$(cat "$work/bad")"
done
# The remotes with the most sessions come first.
awk '$2 == "top-remotes" { print $4 }' "$probe" >"$work/remotes"
sort -rn "$work/remotes" | cmp -s - "$work/remotes" || fail "remotes not by sessions"
[[ $(head -1 "$work/remotes") == 8 ]] || fail "the top remote has not 8 sessions"

# It prints, and the picture is there to look at.
browser --print-to-pdf="$work/report.pdf" "file://$work/report.html" >/dev/null
[[ $(head -c 4 "$work/report.pdf" 2>/dev/null) == %PDF ]] || fail "no PDF printed"
# (the frame of 360 pixels, in a window of the smallest width)
browser --window-size=500,1600 --screenshot="$work/phone.png" \
  "file://$work/probed_sample_360.html" >/dev/null
[[ -s $work/phone.png ]] || fail "no screenshot"

if ((failures != 0)); then
  echo "browser messages:"
  tail -5 "$work/browser.err"
fi
((failures == 0)) && echo "all browser checks passed"
((failures == 0))
