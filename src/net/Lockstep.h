// The lockstep exchange of inputs while a round runs: every machine applies the
// buttons of all players of frame N in frame N + 1.
#pragma once

// Frame loop, first thing in a frame: while a round runs, waits until the inputs of
// the previous frame are complete (or the connection ended), then flips the parity.
void AwaitFrameInputs();
// Frame loop, after the buttons are read: a client sends its input; everyone pumps once.
void SendLocalInput();
