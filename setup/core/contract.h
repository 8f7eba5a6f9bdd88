#ifndef SETUP_CORE_CONTRACT_H
#define SETUP_CORE_CONTRACT_H

// What setup.exe and its uninstaller promise the world outside them, in
// one place: the exit codes administrators' scripts branch on, and the
// keys of the system's registry that setup writes and the uninstaller
// removes.

// Process exit codes, the same for the wizard, the unattended install and
// the uninstaller.
enum SetupExitCode : int {
    EXIT_INSTALLED = 0,
    EXIT_USAGE = 1,           // unknown or malformed option
    EXIT_CANCELLED = 2,       // cancelled or declined before anything was installed
    EXIT_REFUSED = 3,         // the system checks refused
    EXIT_FAILED = 4,          // something could not be installed (or removed)
    EXIT_RESTART_NEEDED = 5,  // done; replacements or deletions wait for the next start
    // The uninstaller's names of the same codes.
    EXIT_REMOVED = EXIT_INSTALLED,
    EXIT_DECLINED = EXIT_CANCELLED,
};

// Keys below HKEY_LOCAL_MACHINE.
const char KEY_CURRENT_VERSION[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// One key per program file, named after it.
const char KEY_APP_PATHS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// One count per shared file, named by its full path.
const char KEY_SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The list of installed programs: one key per product, named by its
// display name ("Product major.minor").
const char KEY_UNINSTALL_LIST[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The value of a product's entry there with the SHA-256 (hexadecimal) of
// the uninstall data file setup wrote.
const char UNINSTALL_DATA_DIGEST_VALUE[] = "UninstallDataSHA256";

// The uninstaller's switch for a removal without questions.
const char UNINSTALL_SILENT_SWITCH[] = "/S";

#endif
