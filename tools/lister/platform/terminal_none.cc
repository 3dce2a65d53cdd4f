// A Linux build without ncurses: no terminal view.
#include "lister/platform/terminal.h"

namespace kyv_lister {

std::unique_ptr<Terminal> OpenTerminal(std::string *error) {
  *error = "this lister was built without ncurses, so it has no --top";
  return nullptr;
}

}  // namespace kyv_lister
