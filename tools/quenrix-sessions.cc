// quenrix-sessions: lists the sessions of Quenrix logs. It loads the
// plug-in from beside itself, as a host does, and walks each log with it.
#include <cstdio>

#include "lister/command/run.h"
#include "lister/platform/console.h"

int main(int argc, char **argv) {
  kyv_lister::PrepareStandardStreams();
  return kyv_lister::RunLister(kyv_lister::CommandLineArguments(argc, argv),
                               stdout, stderr);
}
