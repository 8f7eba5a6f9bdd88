// A temporary folder for tests that work on real files; removed with all it
// holds when the test ends.
#ifndef PURGIXD_TESTS_TEST_FOLDER_H
#define PURGIXD_TESTS_TEST_FOLDER_H

#include <string>

namespace test {

class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const std::string &root() const { return m_root; }
    // name may hold separators; the result is the full path.
    std::string path(const std::string &name) const;
    std::string write(const std::string &name, const std::string &contents);
    std::string mkdir(const std::string &name);
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    void makeHidden(const std::string &fullPath);
    void symlink(const std::string &target, const std::string &name);
    void mkfifo(const std::string &name);

private:
    std::string m_root;
};

// Maps a drive letter to a folder for the life of the object.
class ScopedDrive {
public:
    ScopedDrive(char cLetter, const std::string &folder);
    ~ScopedDrive();
    ScopedDrive(const ScopedDrive &) = delete;
    ScopedDrive &operator=(const ScopedDrive &) = delete;

private:
    std::string m_variable;
};

} // namespace test

#endif
