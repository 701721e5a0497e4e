#!/usr/bin/env bash
# Four machines over a link whose round trip is 20 ms, give or take 5: five rounds with
# every machine's trace identical.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
# The host's link alone is delayed, 10 ms each way, so each client's round trip is 20.
steady_battle "20 ms round trip, 5 ms jitter" delay_link h 10 2.5
