/*
 * Dumps JSON without throwing on strings that are not valid UTF-8.
 */
#include "platform/JsonText.h"

namespace fyrnel {

std::string jsonText(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace fyrnel
