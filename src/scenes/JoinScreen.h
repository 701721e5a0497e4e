// The join screen: the user types the host's address and connects.
#pragma once

#include <string>

// The scene function of scJoin.
void JoinFrame();
// bNameChange on the join screen: starts a connection attempt to the typed address.
void JoinNameButtonClick();

// The status line under the prompt; empty when there is nothing to say.
extern std::string JoinStatus;
