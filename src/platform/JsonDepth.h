#pragma once
// JSON read with a bound on nesting. Every reader of outside JSON goes through
// parseJsonBounded: a document nested deeper than the bound (arrays and objects
// inside each other) is treated as damaged instead of exhausting the stack in
// the code that walks, copies or prints it. Pure functions; any thread.
#include <string_view>

namespace fyrnel {

// Far above what Fyrnel writes (its archives nest fewer than ten levels).
inline constexpr int kMaxJsonDepth = 64;

// True when no array or object in the text lies more than maxDepth levels
// deep (brackets inside strings do not count; the text ends at a NUL byte,
// as it does for the parser). Linear, no recursion.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Json::parse without exceptions; a discarded value for text that is not JSON
// or nests too deeply.
template <class Json, class Text>
Json parseJsonBounded(const Text& bytes, int maxDepth = kMaxJsonDepth) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!jsonNestingWithin(text, maxDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace fyrnel
