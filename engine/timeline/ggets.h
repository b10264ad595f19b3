// Reading whole lines of any length from a stream.
#pragma once

#include <cstdio>

// Reads one line into a newly allocated, terminated buffer stored in *ln,
// which the caller frees. The line feed that ends the line is consumed and
// not stored; a last line without a line feed is still a line.
// Returns 0 with a line; -1 at the end of the file when nothing at all could
// be read (*ln is then null); 1 when memory ran out, with the part read so
// far in *ln (null if not even that could be stored).
int fggets(char** ln, FILE* f);
