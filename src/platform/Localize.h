#pragma once
// Texts shown to the user are looked up by their English text. The core uses
// the English text unless the application installs its translator.
#include <functional>
#include <string>

namespace fyrnel {

std::string localized(const std::string& english);
void setTranslator(std::function<std::string(const std::string&)> translator);

}  // namespace fyrnel
