#!/usr/bin/env bash
# Four machines while 2 % of the packets between the host and each client are lost,
# each way: TCP sends them again, and five rounds end with every trace identical.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
steady_battle "2 % loss both ways" lose_on h 2
