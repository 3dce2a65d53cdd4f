// What the discovery tests set up for the plug-in to find: the registry key
// with its home directory, and a scratch folder for the mail program's
// files. One implementation per platform: the real registry and a mapped
// drive under Windows, the stand-ins' registry file and a temporary folder
// natively.
#ifndef KYV_TESTS_DISCOVERY_INSTALLATION_H
#define KYV_TESTS_DISCOVERY_INSTALLATION_H

#include <memory>
#include <string>

namespace kyv_test {

// The scratch folder as the plug-in's paths name it, with its trailing
// separator: "D:\" under Windows, a fresh temporary folder natively.
const std::string &ScratchRoot();

// The separator of paths on this platform.
char PathSeparator();

// Removes everything inside the scratch folder.
void ClearScratch();

// Creates the key HKEY_LOCAL_MACHINE\SOFTWARE\Ostrevel\Quenrix with the
// value "HomeDir" holding text.
void SetHomeDir(const std::string &text);

// Creates the key without a "HomeDir" value.
void SetKeyWithoutHomeDir();

// Removes the key; other keys stay.
void RemoveKey();

// Keeps the plug-in from writing the file at path while it lives: under
// Windows by holding the file open without sharing, natively by taking away
// its write permissions.
class WriteBlocker {
 public:
  explicit WriteBlocker(const std::string &path);
  ~WriteBlocker();
  WriteBlocker(const WriteBlocker &) = delete;
  WriteBlocker &operator=(const WriteBlocker &) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kyv_test

#endif
