// Portuguese texts of the grid and editor suite, set once at start-up by the
// grid unit's initialization.
#pragma once

// Replaces the suite's English built-in texts (595 resource strings) by
// Portuguese ones, in a fixed order; independent of user and locale.
void TraduzTextosCx();
