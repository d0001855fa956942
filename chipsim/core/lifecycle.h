// The body of Hw_Terminate, for callers inside the library. Calling the exported
// symbol from inside could reach another loaded copy of the library instead.
#pragma once

void terminate_device();
