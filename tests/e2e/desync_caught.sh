#!/usr/bin/env bash
# A host and one client of ours on loopback, over IPv4 and then IPv6; the client is the
# test build that flips one bit of its state after frame 45 of its first round. Both say
# on stderr that the client no longer agrees with the host, the client within 2 s of the
# flip; the battle goes on to its end. Frames are paced, so the times are the game's; each
# is seen by polling the logs from the moment the flip is.
. "$(dirname "$0")/lib.sh"
BITFLIP=$(dirname "$GAME")/kerblam_bitflip
[ -x "$BITFLIP" ] || fail "no $BITFLIP"

for address in 127.0.0.1 "[::1]"; do
  tag=$(echo "$address" | tr -d '[]:.')
  start_paced "host$tag" --host --clients 1 --bot 1 --rounds 1
  wait_for 30 listening || fail "host does not listen"
  KERBLAM_FLIP_FRAME=45 "$BITFLIP" --headless --port "$PORT" --join "$address" --bot 11 >"$WORK/flip$tag.log" 2>&1 &
  watch_game "flip$tag" $!
  host_pid=$(eval echo "\$PID_host$tag")
  flip_pid=$(eval echo "\$PID_flip$tag")
  wait_for 60 grep -q "bitflip: one bit" "$WORK/flip$tag.log" || fail "$address: the bit never flipped"
  flipped=$(now_ms)
  host_ms= client_ms=
  while [ -z "$host_ms" ] || [ -z "$client_ms" ]; do
    elapsed=$(($(now_ms) - flipped))
    [ $elapsed -gt 10000 ] && fail "$address: not told within 10 s (host: ${host_ms:-no}, client: ${client_ms:-no})"
    [ -z "$host_ms" ] && grep -q "slot 1 no longer agrees with this machine" "$WORK/host$tag.log" && host_ms=$elapsed
    [ -z "$client_ms" ] && grep -q "this machine no longer agrees with the host" "$WORK/flip$tag.log" && client_ms=$elapsed
    sleep 0.02
  done
  [ "$client_ms" -le 2000 ] || fail "$address: the client was told $client_ms ms after the flip"
  ended_ok "$LIMIT" "$host_pid" "$flip_pid"
  grep -q "slot 1 no longer agrees" "$WORK/flip$tag.log" && fail "$address: the client took itself for the host"
  echo "ok: $address: seen on stderr $host_ms ms after the flip on the host, $client_ms ms on the client (polled every 20 ms)"
done
