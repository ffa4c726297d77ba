/*
 * Holds the converter window's shared state; a reset reapplies the struct's member defaults.
 */
#include "state/converter_window_state.h"

namespace qv {

StyleConverterWindowState StyleConverterWindow;

void ResetStyleConverterWindowState() { StyleConverterWindow = StyleConverterWindowState{}; }

}  // namespace qv
