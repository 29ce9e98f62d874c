// Profile (INI) files with the Windows profile semantics: section and key names compared
// without case, the default for a missing file, section or key, everything else kept when
// a key is written. The file name is found in its own folder without regard to case, the
// exact name first; only a regular file of the person's own or root's is read (never through
// a link, never waiting on a pipe), and a key is written into the file read, through the one
// placement. Files are read as UTF-8 when valid, else as GBK, and written back in the
// encoding read.
#pragma once

#include <string>

namespace rt::ini {

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def);
// The value as an integer (leading digits), def when missing or not a number.
long long profileInt(const std::string& file, const std::string& section, const std::string& key,
                     long long def);
// Writes key=value into section, creating the file or section when missing; the file is
// replaced through a temporary file. False (with the reason in *error) when it fails, or when
// something that is not such a file stands under the name and no such file does.
bool setProfileString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value, std::string* error = nullptr);

}  // namespace rt::ini
