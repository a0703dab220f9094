#pragma once

#include <QString>

namespace vemo {

// What Vemo keeps (titles, URLs, settings, the command it runs at login) is the user's alone:
// the folders it makes get mode 0700 and its files 0600, whatever the process's umask.
// Folders and files that exist already keep their mode.

// Makes `folder` and every missing folder above it. False when one cannot be made; errno then
// says why.
bool makePrivateFolders(const QString& folder);

// Makes `path` an empty file when it is missing; false (errno set) when it cannot be made.
bool makePrivateFile(const QString& path);

} // namespace vemo
