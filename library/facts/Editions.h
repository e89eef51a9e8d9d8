// The editions table's one question.
#pragma once

#include <cstdint>

#include <zorvik/Machine.h>

namespace zorvik::detail {

// The edition of a GetProductInfo value: its name, channel and kinds; "" and scNone for a value
// that names none.
TEdition EditionOf(std::uint32_t product);

}  // namespace zorvik::detail
