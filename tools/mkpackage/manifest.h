#ifndef MKPACKAGE_MANIFEST_H
#define MKPACKAGE_MANIFEST_H

#include <stdexcept>
#include <string>

class CSetupInfo;

// A manifest that cannot be read or holds something the stream cannot
// carry. The message starts with the place: "FILE:LINE:COLUMN: KEY: ".
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills info from the TOML manifest at strPath. Throws ManifestError.
void LoadManifest(const std::string& strPath, CSetupInfo& info);

// The manifest text of info; LoadManifest of it rebuilds the same stream.
std::string DumpManifest(const CSetupInfo& info);

#endif
