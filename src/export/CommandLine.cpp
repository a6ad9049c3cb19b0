/*
 * Cuts a command line into arguments inside its own buffer, writing zeros over separators and
 * closing quotes, so the table stays valid only as long as the buffer.
 */
#include "export/CommandLine.h"

namespace fyrnel {
namespace {
bool isSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int splitCommandLine(char* buffer, char** table) {
  int count = 0;
  char* p = buffer;
  for (;;) {
    while (isSeparator(*p)) ++p;
    if (*p == '\0' || count == kArgumentTableSize - 1) break;
    bool quoted = false;
    if (*p == '"') {
      quoted = true;
      ++p;
    }
    table[count++] = p;
    bool lineEnded = false;
    for (;;) {
      char* scanStart = p;
      while (*p != '\0' && !isSeparator(*p)) ++p;
      // The p > scanStart test keeps an opening quote followed by a space from being taken for its
      // own closing quote; "" still gives an empty argument.
      if (p > scanStart && quoted && p[-1] == '"') {
        // Closing quote: the argument ends before it.
        p[-1] = '\0';
        break;
      }
      if (isSeparator(*p) && quoted) {
        ++p;  // a separator inside quotes belongs to the argument
        continue;
      }
      if (isSeparator(*p)) {
        *p++ = '\0';
        break;
      }
      lineEnded = true;
      break;
    }
    if (lineEnded) break;
  }
  table[count] = nullptr;
  return count;
}

}  // namespace fyrnel
