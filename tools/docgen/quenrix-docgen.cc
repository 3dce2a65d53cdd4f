// quenrix-docgen man|completion PROGRAM: writes the manual page or the bash
// completion of quenrix-sessions or quenrix-genlog to standard output, made
// from the program's option table. Run at build time, never installed.
#include <cstdio>
#include <cstring>
#include <string>

#include "docgen/command_doc.h"
#include "docgen/command_docs.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fputs("usage: quenrix-docgen man|completion PROGRAM\n", stderr);
    return 2;
  }
  kyv_docgen::CommandDoc doc;
  if (std::strcmp(argv[2], "quenrix-sessions") == 0) {
    doc = kyv_docgen::ListerDoc();
  } else if (std::strcmp(argv[2], "quenrix-genlog") == 0) {
    doc = kyv_docgen::GenlogDoc();
  } else {
    std::fprintf(stderr, "quenrix-docgen: no such program: %s\n", argv[2]);
    return 2;
  }
  std::string text;
  if (std::strcmp(argv[1], "man") == 0) {
    text = kyv_docgen::ManPage(doc);
  } else if (std::strcmp(argv[1], "completion") == 0) {
    text = kyv_docgen::BashCompletion(doc);
  } else {
    std::fprintf(stderr, "quenrix-docgen: man or completion, not %s\n",
                 argv[1]);
    return 2;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fflush(stdout) != 0) {
    std::perror("quenrix-docgen");
    return 1;
  }
  return 0;
}
