# The rate of a battle's running rounds, read from the host's trace, which grows only
# while a round runs; and the own response, read from a machine's --shown-log. Shared by
# the lockstep benchmarks and the runs over a simulated network.

# sample_trace SLICE SECONDS|- PID TRACE: prints "TIME LINES" every SLICE seconds, for
# SECONDS or while PID runs.
sample_trace() {
  local until=$((SECONDS + ${2/-/100000}))
  while kill -0 "$3" 2>/dev/null && [ $SECONDS -lt $until ]; do
    echo "$EPOCHREALTIME $(wc -l <"$4" 2>/dev/null || echo 0)"
    sleep "$1"
  done
}

# frames_per_second_while_running SAMPLES: within each stretch of samples in which the
# trace grew, leaves out the first and the last interval (they straddle a round's start
# or end), so what remains is the rate of the exchange itself, apart from joining,
# start-up and the round menus. Prints the rate, or nothing when no round ran long
# enough to measure.
frames_per_second_while_running() {
  awk 'function close_stretch() { if (n >= 3) { busy += sum - first_d - last_d; got += gsum - first_g - last_g } n = 0; sum = gsum = 0 }
    NR > 1 { d = $1 - t; g = $2 - lines
      if (g > 0) { if (n == 0) { first_d = d; first_g = g } last_d = d; last_g = g; sum += d; gsum += g; ++n }
      else close_stretch() }
    { t = $1; lines = $2 }
    END { close_stretch(); if (busy > 0) printf "%.2f %d %.2f\n", got / busy, got, busy }' "$1"
}

# responses LOG...: one line per press measured in the shown logs (--shown-log), the
# frames it took: from the frame in which a direction key is first read after the
# character stood still in the picture to the first frame that shows it moved, counting
# that frame (1: the first frame drawn after the press shows it). A press that never
# shows before the key changes (a wall in the way) is not counted.
responses() {
  awk 'FNR == 1 { n = 0 }
    { ++n; r[n] = $1; d[n] = $4 % 16; p[n] = $5 " " $6 " " $7 }
    FNR > 2 && d[n] != 0 && d[n - 1] == 0 && p[n - 1] == p[n - 2] && r[n] == r[n - 2] { open[n] = 1 }
    { for (k in open) {
        if (r[n] != r[k] || d[n] != d[k]) { delete open[k]; continue }
        if (p[n] != p[k - 1]) { print n - k + 1; delete open[k] } } }' "$@"
}
# median_most: "MEDIAN MOST" of the numbers on standard input, or "- -".
median_most() {
  sort -n | awk '{ v[++n] = $1 } END { if (n) printf "%s %s\n", v[int((n + 1) / 2)], v[n]; else print "- -" }'
}
