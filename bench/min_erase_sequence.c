/* The floor for erasing a tree of small files: the least sequence of calls
 * the erasure needs, and nothing else. For each file: open, overwrite its
 * 32 KiB granule once with random data, commit it, cut it to nothing, set its
 * times to zero, seven renames; then for each folder one commit, the
 * deletions, one more commit. No listing, no checks, no output.
 * min_erase_sequence FOLDER... : the files directly in each FOLDER. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { GRANULE = 32768, RENAMES = 7, MAX_FILES = 100000 };

static char *names[MAX_FILES];

static int eraseFolder(const char *szFolder, const unsigned char *pData)
{
    int iFolder = open(szFolder, O_RDONLY | O_DIRECTORY);
    DIR *pDir = iFolder >= 0 ? fdopendir(dup(iFolder)) : NULL;
    if (pDir == NULL)
        return 1;
    size_t uCount = 0;
    for (struct dirent *pEntry; (pEntry = readdir(pDir)) != NULL && uCount < MAX_FILES;) {
        if (pEntry->d_type == DT_REG)
            names[uCount++] = strdup(pEntry->d_name);
    }
    closedir(pDir);
    const struct timespec aZero[2] = { { 0, 0 }, { 0, 0 } };
    for (size_t i = 0; i < uCount; ++i) {
        int iFile = openat(iFolder, names[i], O_RDWR);
        if (iFile < 0 || pwrite(iFile, pData, GRANULE, 0) != GRANULE || fdatasync(iFile) != 0 || ftruncate(iFile, 0) != 0
            || futimens(iFile, aZero) != 0 || close(iFile) != 0)
            return 1;
        char szName[64];
        for (int iStep = 0; iStep < RENAMES; ++iStep) {
            snprintf(szName, sizeof szName, "z%zu-%d", i, iStep);
            if (renameat(iFolder, names[i], iFolder, szName) != 0)
                return 1;
            free(names[i]);
            names[i] = strdup(szName);
        }
    }
    if (fsync(iFolder) != 0)
        return 1;
    for (size_t i = 0; i < uCount; ++i) {
        if (unlinkat(iFolder, names[i], 0) != 0)
            return 1;
        free(names[i]);
    }
    const int iResult = fsync(iFolder) != 0;
    close(iFolder);
    return iResult;
}

int main(int argc, char **argv)
{
    static unsigned char aData[GRANULE];
    FILE *pRandom = fopen("/dev/urandom", "rb");
    if (pRandom == NULL || fread(aData, 1, sizeof aData, pRandom) != sizeof aData)
        return 1;
    fclose(pRandom);
    for (int i = 1; i < argc; ++i) {
        if (eraseFolder(argv[i], aData) != 0) {
            perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
