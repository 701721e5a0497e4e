# The rate of a battle's running rounds, read from the host's trace, which grows only
# while a round runs. Shared by the lockstep benchmarks.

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
