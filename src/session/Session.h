// The session as the frame loop and the scenes see it, host or client alike: the
// lockstep's two steps of every frame, and the one reset of every way into a battle.
#pragma once

// Frame loop, first thing in a frame: while a round runs, waits until the inputs of the
// previous frame are complete (or the battle ended), dropping silent clients (host) or
// giving up on a silent host (client) meanwhile; then flips to the next frame's half.
// A machine that runs ahead waits only while its input is not due and no set is there.
void AwaitFrameInputs();
// Frame loop, after the buttons are read: a client sends its input, the host files its
// own and sends every set that is complete; then what has arrived is handled.
void SendLocalInput();

// Everything a battle leaves behind, forgotten: the lockstep's tables and scheduled
// changes, the host's deferred work and introductions, the client's held packets, the
// slots and the round's flags. Every way into a battle (host, client, practice) begins
// with it, so nothing of an earlier battle can reach the next.
void ResetSession();
