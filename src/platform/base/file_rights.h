// Why a file of the working directory could not be opened or asked about, in the clerk's
// words: the account this program runs as, the right it lacks and who made the file. Shared
// working directories are used by several accounts (one group, see the README): a file made
// by one account under a narrow umask is a file the others may not read or write.
#pragma once

#include <sys/types.h>

#include <string>

namespace zev {

// The file mode creation mask of this process (read without leaving it changed).
mode_t currentUmask();
// True when files this process makes are not readable and writable by their group: desks of
// other accounts in that group (the README's setup of a shared directory) could not use them.
bool umaskNarrowsGroup();

// The account this program runs as ("Benutzer 1001" when it has no name).
std::string accountName();

// Why the file at `path` could not be opened or probed, with the error `err` (errno of the
// open or of the lock question; 0: the name leads to something that is no plain file), as a
// clause (cp850): 'dem Benutzerkonto "bob" fehlt das Leserecht auf die Datei r_1042.dbf
// (angelegt von Benutzerkonto "alice", Rechte rw-------)'.
std::string unopenedFileReason(const std::string& path, int err);
// True for the errors unopenedFileReason names as a missing right.
bool isMissingRight(int err);

// A name of the program's (a journal, a note, a work copy) that leads to something that is no
// plain file, of the kind `mode` (st_mode: a FIFO, a directory, a link, a device): the
// program leaves it alone. The message's lines (" ; " parts, cp850).
std::string noPlainFileText(const std::string& path, unsigned mode);

// What the README says to do about missing rights, as the lines of a message (" ; " parts).
std::string rightsAdvice();

}  // namespace zev
