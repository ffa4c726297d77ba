#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The name of a model, or an empty text for a number past the model table.
std::string ModelName(std::uint8_t model);

}  // namespace qv
