#include "platform/host/ReplaceableOutput.h"

#include <sys/stat.h>

#include "platform/host/ShownText.h"

const char* DescribeFileKind(mode_t mode)
{
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

bool IsReplaceableOutput(const std::filesystem::path& target, std::string* error)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
    if (error)
        *error = host::ShownText(target.string()) + ": " + DescribeFileKind(info.st_mode) +
                 ", not a regular file; it is left as it is";
    return false;
}
