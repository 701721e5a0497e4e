#!/usr/bin/env bash
# The matchmaking server's check from outside, on the loopback of a namespace of its
# own: a host that can be reached is listed as reachable and told so; a host whose game
# port drops the server's connections (a router that forwards nothing) is listed as
# unreachable and says that players on the internet cannot reach it; an announcement of
# a port nobody listens on is listed as unreachable, and its next announcement is
# answered with the reach record of what the check found (the first, before the check, with
# a reach record of unchecked). `--find-games` shows which is which.
. "$(dirname "$0")/lib.sh"
make_namespaces 1
export NS=$NS_1
LOBBY=$((PORT + 10))
OPEN=$((PORT + 1)) DROPPED=$((PORT + 2)) NOBODY=$((PORT + 3))

# The host at DROPPED: new connections to its port are dropped, as before a router that
# forwards nothing (its own connections out, to the server, are not touched).
ip netns exec "$NS" nft -f - <<NFT || { echo "skipped: nftables cannot filter here"; exit 0; }
table inet reach {
  chain input { type filter hook input priority 0; policy accept; tcp dport $DROPPED tcp flags & (syn | ack) == syn drop; }
}
NFT

ip netns exec "$NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
PID_lobby=$!
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server does not listen"

started=$(now_ms)
for port in "$OPEN" "$DROPPED"; do
  ip netns exec "$NS" "$GAME" --headless --host --port "$port" --lobby "127.0.0.1:$LOBBY" >"$WORK/h$port.log" 2>&1 &
  PIDS+=($!)
done
logged() { grep -q "game $1: 127.0.0.1 $2 " "$WORK/lobby.log"; }
wait_for 60 logged reachable "$OPEN" || fail "the open host was never found reachable"
reachable_ms=$(($(now_ms) - started))
wait_for 60 logged unreachable "$DROPPED" || fail "the host behind dropped connections was never found unreachable"
unreachable_ms=$(($(now_ms) - started))
logged unreachable "$OPEN" && fail "the open host was found unreachable"
logged reachable "$DROPPED" && fail "the host behind dropped connections was found reachable"

# The hosts learn it from the server's reply to their next announcement.
told() { grep -q "$2" "$WORK/h$1.log"; }
wait_for 30 told "$DROPPED" "players on the internet cannot reach it" || fail "the unreachable host was never told"
wait_for 30 told "$OPEN" "reaches this game from outside" || fail "the reachable host was never told"
told_ms=$(($(now_ms) - started))
told "$OPEN" "cannot reach" && fail "the reachable host was told it cannot be reached"
[ "$(grep -c "cannot reach this game" "$WORK/h$DROPPED.log")" = 1 ] || fail "the unreachable host was told more than once"
for port in "$OPEN" "$DROPPED"; do told "$port" "keeps connecting" && fail "a host refused the server's checks"; done

# announce PORT: one announcement of a game at PORT as a host sends it ("fake", one
# player, open); prints the kind and reach bytes of the server's reply (nothing when
# it closes without a word).
announce() {
  ip netns exec "$NS" bash -c 'exec 5<>"/dev/tcp/127.0.0.1/$1" || exit 1
    { printf "KBLM\x01\x03\x00\x00\x00\x00\x00\x00\x$(printf %02x $(($2 & 255)))\x$(printf %02x $(($2 >> 8)))\x01\x00fake"
      head -c 44 /dev/zero; } >&5
    timeout 10 head -c 64 <&5 | od -An -tu1 -v | tr -s " \n" "  " | cut -d" " -f7,8' announce "$LOBBY" "$1"
}
# Before its check, the reply says only that: unchecked (with the address it came from).
first=$(announce "$NOBODY")
[ "$first" = "8 0" ] || fail "a game announced for the first time was answered with \"$first\", not a reach record of unchecked"
wait_for 30 logged unreachable "$NOBODY" || fail "the port nobody listens on was never found unreachable"
second=$(announce "$NOBODY")
[ "$second" = "8 2" ] || fail "the next announcement was answered with \"$second\", not a reach record of unreachable"

in_ns "$GAME" --find-games 2 --port 1 --lobby "127.0.0.1:$LOBBY" >"$WORK/found.txt" 2>/dev/null || fail "--find-games failed"
listed() { grep -Eq "^127\.0\.0\.1 $1 1 open $2 .+" "$WORK/found.txt"; }
listed "$OPEN" reachable || fail "the open host is not listed reachable: $(cat "$WORK/found.txt")"
listed "$DROPPED" unreachable || fail "the host behind dropped connections is not listed unreachable: $(cat "$WORK/found.txt")"
listed "$NOBODY" unreachable || fail "the port nobody listens on is not listed unreachable: $(cat "$WORK/found.txt")"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
echo "ok: from Host to listed reachable ${reachable_ms} ms (the host told by ${told_ms} ms), to unreachable ${unreachable_ms} ms; $(wc -l <"$WORK/found.txt") games listed with their reach"
