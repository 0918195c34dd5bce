#include "start/error_handler.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/file_rights.h"
#include "platform/macro/stdlib.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "start/table_thread.h"
#include "start/wait_notice.h"

namespace zev::start {

using namespace zev::literals;

const char* const kErrorLogFile = "fehler.log";

std::string errorLogEntry(const ErrorInfo& e) {
    std::string t = "Fehler am " + dtos(today()) + " um " + timeString() + "\r\n";
    t += "Programm: " + macro::appName() + "\r\n";
    t += "Beschreibung: " + e.description + "\r\n";
    if (!e.operation.empty()) t += "Operation: " + e.operation + "\r\n";
    if (!e.fileName.empty()) t += "Datei: " + e.fileName + "\r\n";
    t += "Subsystem: " + e.subSystem + "  Code: " + std::to_string(e.genCode) + "/" +
         std::to_string(e.subCode) + "  Betriebssystem: " + std::to_string(e.osCode) + "\r\n";
    for (size_t i = 0; i < e.args.size(); ++i)
        t += "Argument " + std::to_string(i + 1) + ": " + macro::displayText(e.args[i]) + "\r\n";
    return t + "\r\n";
}

bool writeErrorLog(const ErrorInfo& e, const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return false;
    std::string entry = errorLogEntry(e);
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    return static_cast<bool>(out.flush());
}

namespace {
// The message's lines (parted by " ; ", an empty line by " ; ; ") joined by `joint`.
std::string joinedLines(std::string messageText, const std::string& joint) {
    for (size_t at; (at = messageText.find(" ; ")) != std::string::npos;) messageText.replace(at, 3, joint);
    if (joint == " ") return messageText;
    const std::string emptyLine = joint + "; ";
    for (size_t at; (at = messageText.find(emptyLine)) != std::string::npos;)
        messageText.replace(at, emptyLine.size(), joint + joint);
    return messageText;
}
}  // namespace

std::string logLine(std::string messageText) { return joinedLines(std::move(messageText), " "); }

std::string boxLines(std::string messageText) { return joinedLines(std::move(messageText), "\n"); }

bool logNotice(const std::string& operation, const std::string& messageText, const std::string& fileName, int osCode) {
    ErrorInfo e;
    e.subSystem = "ZEV";
    e.operation = operation;
    e.description = logLine(messageText);
    e.fileName = fileName;
    e.osCode = osCode;
    return writeErrorLog(e);
}

namespace {

// A file this account may not open or write (another account made it under a narrow umask):
// said in plain words, with what to do about it.
bool missingRight(const ErrorInfo& e) { return !e.fileName.empty() && isMissingRight(e.osCode); }

std::string missingRightLines(const ErrorInfo& e) {
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    return "Die Datei " + std::filesystem::path(e.fileName).filename().string() + " im Arbeitsverzeichnis " + dir +
           "\nkann nicht geöffnet werden: "_cp + unopenedFileReason(e.fileName, e.osCode) + ".\n\n" +
           boxLines(rightsAdvice());
}

}  // namespace

const char* errorTitle(const ErrorInfo& e) { return missingRight(e) ? "Fehlendes Zugriffsrecht" : "Laufzeitfehler"; }

std::string errorLines(const ErrorInfo& e) {
    if (missingRight(e)) return missingRightLines(e);
    std::string t = e.description;
    if (!e.operation.empty()) t += ": " + e.operation;
    if (!e.fileName.empty()) t += " (" + e.fileName + ")";
    if (!e.expression.empty()) t += "\nAusdruck: " + e.expression;
    return t;
}

namespace {

// The stored program running now (innermost), so that the question about an error inside it
// offers to give up that program instead of the whole one.
const std::string* storedProgram = nullptr;

// Thrown through the stored program's code when the clerk gives it up at the question.
struct StoredProgramGivenUp : std::exception {};

}  // namespace

Value programErrorHandler(const ErrorInfo& e) {
    onWindowThread([&] {
        const std::string question = storedProgram ? *storedProgram + " abbrechen?" : "Programm beenden?";
        int answer = xbp::ConfirmBox(xbp::appWindow(), errorLines(e) + "\n\n" + question, errorTitle(e),
                                     xbp::XBPMB_YESNO, xbp::XBPMB_WARNING);
        if (answer == xbp::XBPMB_RET_YES) {
            writeErrorLog(e);
            if (storedProgram) throw StoredProgramGivenUp();
            throw QuitProgram(1);
        }
    });
    return Value();
}

void reportFatalError(const ErrorInfo& e) {
    writeErrorLog(e);
    xbp::MsgBox(errorLines(e) + "\n\nDas Programm wird beendet.", errorTitle(e));
}

void reportStoppedProgram(const ErrorInfo& e, const std::string& what) {
    writeErrorLog(e);
    xbp::MsgBox(errorLines(e) + "\n\n" + what + " wurde abgebrochen.", errorTitle(e));
}

bool runStoredProgram(const std::function<void()>& program, const std::string& what) {
    const std::string* outer = std::exchange(storedProgram, &what);
    struct Back {
        const std::string* outer;
        ~Back() { storedProgram = outer; }
    } back{outer};
    try {
        program();
        return true;
    } catch (const StoredProgramGivenUp&) {
        return false;  // asked and logged where it arose
    } catch (const RtError& e) {
        // A wait the clerk gave up is no failure: the screen that waited goes on by itself.
        if (waitGivenUp(e)) throw;
        reportStoppedProgram(e.info(), what);
        return false;
    }
}

}  // namespace zev::start
