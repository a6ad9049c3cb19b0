// splitCommandLine: any line up to the command buffer's size splits inside
// the buffer, into at most 99 zero-terminated arguments and a null.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "export/CommandLine.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The line ends at its first zero byte or at the buffer's last byte.
  std::size_t len = 0;
  while (len < size && len + 1 < kCommandBufferSize && data[len] != 0) ++len;
  // Exactly as large as the line, so the sanitizer sees any read past it.
  auto buffer = std::make_unique<char[]>(len + 1);
  std::memcpy(buffer.get(), data, len);
  buffer[len] = '\0';
  const std::string original(buffer.get(), len);

  char* table[kArgumentTableSize];
  const int count = splitCommandLine(buffer.get(), table);
  FUZZ_CHECK(count >= 0 && count < kArgumentTableSize);
  FUZZ_CHECK(table[count] == nullptr);
  const char* begin = buffer.get();
  const char* end = begin + len;
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(table[i] >= begin && table[i] <= end);
    const std::size_t n = std::strlen(table[i]);
    FUZZ_CHECK(table[i] + n <= end);
    // Arguments keep their order and never contain an unquoted separator.
    if (i > 0) FUZZ_CHECK(table[i] > table[i - 1]);
    if (table[i] == begin || table[i][-1] != '"') {
      FUZZ_CHECK(std::strpbrk(table[i], " \t") == nullptr);
    }
  }
  // Without any quote the line is split at every run of separators.
  if (original.find('"') == std::string::npos && count < kArgumentTableSize - 1) {
    std::string joined;
    for (int i = 0; i < count; ++i) joined += std::string(table[i]) + " ";
    std::string words;
    bool gap = true;
    for (char c : original) {
      if (c == ' ' || c == '\t') {
        if (!gap) words += ' ';
        gap = true;
      } else {
        words += c;
        gap = false;
      }
    }
    if (!gap) words += ' ';
    FUZZ_CHECK(joined == words);
  }
  return 0;
}
