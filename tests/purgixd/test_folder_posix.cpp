#include "test_folder.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

int removeEntry(const char *szPath, const struct stat *, int, struct FTW *)
{
    chmod(szPath, 0700);
    return remove(szPath);
}

void check(bool bOk, const std::string &what)
{
    if (!bOk)
        throw std::runtime_error("test folder: " + what);
}

} // namespace

Folder::Folder()
{
    const char *szTemp = getenv("TMPDIR");
    std::string pattern = std::string(szTemp != nullptr && *szTemp != '\0' ? szTemp : "/tmp") + "/purgixd-test.XXXXXX";
    check(mkdtemp(&pattern[0]) != nullptr, "mkdtemp");
    m_root = pattern;
}

Folder::~Folder()
{
    nftw(m_root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Folder::path(const std::string &name) const
{
    return m_root + "/" + name;
}

std::string Folder::write(const std::string &name, const std::string &contents)
{
    std::ofstream out(path(name), std::ios::binary);
    out << contents;
    check(out.good(), "write " + name);
    return path(name);
}

std::string Folder::mkdir(const std::string &name)
{
    check(::mkdir(path(name).c_str(), 0755) == 0, "mkdir " + name);
    return path(name);
}

std::string Folder::read(const std::string &name) const
{
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

bool Folder::exists(const std::string &name) const
{
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

// Hidden is a name starting with a dot here; nothing to set.
void Folder::makeHidden(const std::string &) {}

void Folder::symlink(const std::string &target, const std::string &name)
{
    check(::symlink(target.c_str(), path(name).c_str()) == 0, "symlink " + name);
}

void Folder::mkfifo(const std::string &name)
{
    check(::mkfifo(path(name).c_str(), 0644) == 0, "mkfifo " + name);
}

ScopedDrive::ScopedDrive(char cLetter, const std::string &folder) : m_variable("PURGIXD_DRIVE_")
{
    m_variable += cLetter;
    setenv(m_variable.c_str(), folder.c_str(), 1);
}

ScopedDrive::~ScopedDrive()
{
    unsetenv(m_variable.c_str());
}

} // namespace test
