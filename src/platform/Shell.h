#pragma once

#include <QString>

#include <functional>

// Hands a file or an address to the desktop, which opens it with the user's program for it.
namespace Shell {
// False when the desktop refused it or the file does not exist: the caller then tells the user where it is.
bool open(const QString& fileOrAddress);

// Receives what open() is given instead of the desktop and answers for it, so that a test starts no browser or mail
// program and can play a desktop that refuses; an empty handler restores the desktop.
void setHandlerForTesting(std::function<bool(const QString&)> handler);
} // namespace Shell
