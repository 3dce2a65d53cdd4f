// UTF-8 and Windows' wide characters, for file names and the command line.
// Windows only: wide_text_windows.cc.
#ifndef KYV_TOOLS_HOST_WIDE_TEXT_H
#define KYV_TOOLS_HOST_WIDE_TEXT_H

#include <string>

namespace kyv_host {

std::string Utf8FromWide(const wchar_t *text);
std::wstring WideFromUtf8(const std::string &text);

}  // namespace kyv_host

#endif
