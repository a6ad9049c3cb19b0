#pragma once
// Splitting a tool command line into arguments, in place.
//
// Arguments are separated by runs of spaces and tabs. An argument that begins
// with a double quote runs, separators included, up to the first double quote
// that is followed by a separator or by the end of the line, and both quotes
// are removed; a quoted argument without its closing quote runs to the end of
// the line. A double quote anywhere else is an ordinary character.
#include <cstddef>

namespace fyrnel {

// The command buffer of one tool run, and the argument table pointing into it.
inline constexpr std::size_t kCommandBufferSize = 1024;
inline constexpr int kArgumentTableSize = 100;  // at most 99 arguments and a null

// Splits the zero-terminated line in `buffer` (changing it) and fills `table`
// (kArgumentTableSize slots) with pointers to the arguments, followed by a
// null pointer. Returns the number of arguments; words beyond the 99th are
// left out.
int splitCommandLine(char* buffer, char** table);

}  // namespace fyrnel
