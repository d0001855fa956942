// The build number that Hw_GetInfo type 0 answers, read from the version record
// of the library file.
#pragma once

// The decimal "PrivateBuild" value of the version record of this library's file,
// or -1 when the file is not named libchipsim.so or the value cannot be read.
int read_build_number();
