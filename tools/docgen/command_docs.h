// The command lines of quenrix-sessions and quenrix-genlog, read from their
// option tables.
#ifndef KYV_TOOLS_DOCGEN_COMMAND_DOCS_H
#define KYV_TOOLS_DOCGEN_COMMAND_DOCS_H

#include "docgen/command_doc.h"

namespace kyv_docgen {

CommandDoc ListerDoc();
CommandDoc GenlogDoc();

}  // namespace kyv_docgen

#endif
