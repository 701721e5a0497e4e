#!/usr/bin/env bash
# Four machines over a link whose round trip is 60 ms, give or take 5: five rounds with
# every machine's trace identical.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
steady_battle "60 ms round trip, 5 ms jitter" delay_link h 30 2.5
