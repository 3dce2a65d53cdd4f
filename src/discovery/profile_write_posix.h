// The stand-in for WritePrivateProfileString's write of the file. A write
// keeps the file whole through a crash, and its owner, group, mode and
// links. A file that a new one can stand in for exactly is replaced (the new
// file renamed over it); any other is rewritten in place after a whole copy
// and a record of the change were put beside it. The next write starts from
// that copy only when the file is still what the cut-short rewrite left of
// it (rewrite_record.h); a file changed since is kept.
#ifndef KYV_DISCOVERY_PROFILE_WRITE_POSIX_H
#define KYV_DISCOVERY_PROFILE_WRITE_POSIX_H

namespace kyv {

// Sets key in section of the INI file at target to value, creating the file
// as needed, under the lock of its folder (file_posix.h). True when written.
// REQUIRES: target is no symbolic link, or one to be replaced by the file.
bool WriteProfileFile(const char *target, const char *section, const char *key,
                      const char *value);

}  // namespace kyv

#endif
