#ifndef MKPACKAGE_ANSI_H
#define MKPACKAGE_ANSI_H

#include <string>

// Manifests are UTF-8 text; the stream holds ANSI (Windows-1252) bytes.
// Every byte has one code point, so any stream string survives a dump and
// a new build.

// Converts UTF-8 to Windows-1252. Returns false and names the offending
// character in *pError when the text is not valid UTF-8 or has a character
// outside the code page.
bool Utf8ToAnsi(const std::string& strUtf8, std::string& strAnsi, std::string* pError);

// A TOML basic string (with quotes) holding the ANSI text, escaping what
// TOML requires.
std::string AnsiToTomlString(const std::string& strAnsi);

#endif
