#pragma once
// <windows.h> for the serial backend. It names the line-error flags as
// macros, which would rewrite the component's own constants of the same
// names (CommTypes.h); they are taken out here, once their values have been
// checked to be the component's.
#include <windows.h>

namespace serial::win32 {
inline constexpr DWORD kApiLineErrors[] = {CE_RXOVER, CE_OVERRUN, CE_RXPARITY, CE_FRAME, CE_BREAK};
}

#undef CE_RXOVER
#undef CE_OVERRUN
#undef CE_RXPARITY
#undef CE_FRAME
#undef CE_BREAK

#include "serial/CommTypes.h"

namespace serial::win32 {
static_assert(kApiLineErrors[0] == CE_RXOVER && kApiLineErrors[1] == CE_OVERRUN && kApiLineErrors[2] == CE_RXPARITY &&
              kApiLineErrors[3] == CE_FRAME && kApiLineErrors[4] == CE_BREAK);
}
