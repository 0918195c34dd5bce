#include "platform/base/file_rights.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/base/cp850.h"

namespace zev {

using namespace zev::literals;

namespace {

std::string accountOf(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
    return "Benutzer " + std::to_string(uid);
}

// "rw-r-----": the file's rights for its owner, its group and everyone else.
std::string rightsText(mode_t mode) {
    std::string t;
    for (int shift = 6; shift >= 0; shift -= 3) {
        t += mode & (04 << shift) ? 'r' : '-';
        t += mode & (02 << shift) ? 'w' : '-';
        t += mode & (01 << shift) ? 'x' : '-';
    }
    return t;
}

// Which right this account lacks on the file, as far as the system tells it; an account that
// may do anything (the system's own) is told nothing by access(): then both are named.
std::string missingRight(const std::string& path) {
    const bool read = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    const bool write = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    if (!read && !write) return "das Lese- und Schreibrecht";
    if (!read) return "das Leserecht";
    if (!write) return "das Schreibrecht";
    return "das Lese- oder Schreibrecht";
}

}  // namespace

// The mask can only be read by setting it, so two threads at once could leave it at 0.
mode_t currentUmask() {
    static std::mutex m;
    std::lock_guard<std::mutex> guard(m);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool umaskNarrowsGroup() { return (currentUmask() & 0060) != 0; }

std::string accountName() { return accountOf(::geteuid()); }

bool isMissingRight(int err) { return err == EACCES || err == EPERM || err == EROFS; }

std::string unopenedFileReason(const std::string& path, int err) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (err == 0) return "unter dem Namen " + name + " steht keine gewöhnliche Datei"_cp;
    if (err == EMFILE || err == ENFILE)
        return "das Programm kann keine weitere Datei öffnen (zu viele offene Dateien), auch nicht "_cp + name;
    if (err == ENOLCK)
        return "das System beantwortet keine Frage nach den Sperren der Datei " + name +
               " (der Sperrdienst des Dateiservers antwortet nicht)";
    if (err == EROFS) return "die Datei " + name + " liegt auf einem schreibgeschützten Datenträger"_cp;
    if (!isMissingRight(err))
        return "Systemfehler " + std::to_string(err) + " bei der Datei " + name + " (" + std::strerror(err) + ")";
    std::string t = "dem Benutzerkonto \"" + accountName() + "\" fehlt " + missingRight(path) + " auf die Datei " + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        t += " (angelegt von Benutzerkonto \"" + accountOf(st.st_uid) + "\", Rechte " + rightsText(st.st_mode) + ")";
    return t;
}

std::string rightsAdvice() {
    return "Bitte lassen Sie Ihren Systembetreuer allen Benutzerkonten der Arbeitsplätze ; "
           "Lese- und Schreibrecht auf das Arbeitsverzeichnis und alle seine Dateien geben ; "
           "(eine gemeinsame Gruppe, das Verzeichnis mit setgid-Bit) und die Arbeitsplätze ; "
           "mit der umask 002 starten (siehe README)."_cp;
}

namespace {
std::string fileKindText(unsigned mode) {
    if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
    if (S_ISLNK(mode)) return "ein Verweis (symbolischer Link)";
    if (S_ISDIR(mode)) return "ein Verzeichnis";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "eine Gerätedatei"_cp;
    if (S_ISSOCK(mode)) return "ein Socket";
    return "eine Datei anderer Art";
}
}  // namespace

std::string noPlainFileText(const std::string& path, unsigned mode) {
    const std::filesystem::path p(path);
    const std::string dir = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    return "Unter dem Namen " + p.filename().string() + " ; im Arbeitsverzeichnis " + dir +
           " ; liegt keine gewöhnliche Datei, sondern "_cp + fileKindText(mode) + ". ; ; " +
           "Das Programm lässt diesen Eintrag unbeachtet und löscht ihn nicht. ; "_cp +
           "Bitte lassen Sie ihn von Ihrem Systembetreuer entfernen.";
}

}  // namespace zev
