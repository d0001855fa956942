// The user's profile: wxFileConfig under vendor "QUORLAN", program "TVK", kept
// in $XDG_CONFIG_HOME/QUORLAN/TVK.conf (~/.config when the variable is unset).
// Group "Setting", key "Target": the chosen target 0 to 3.
#pragma once

#include <string>

// The profile file's path.
std::string ProfilePath();
// The stored target, default 0. A stored value other than 0 to 3 selects VR-1
// and is written back corrected.
int ReadProfileTarget();
void WriteProfileTarget(int target);
