// What the lister needs to know about its terminal.
#ifndef KYV_TOOLS_LISTER_TERMINAL_H
#define KYV_TOOLS_LISTER_TERMINAL_H

namespace kyv_lister {

// True when standard error is a terminal (so a progress line may be drawn).
bool StandardErrorIsTerminal();

}  // namespace kyv_lister

#endif
